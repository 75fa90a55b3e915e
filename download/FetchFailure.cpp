#include "download/FetchFailure.h"

bool IsTransientFailure(const FetchFailure& failure)
{
    switch (failure.Reason) {
    case frCutShort:
    case frTooSlow:
    case frNetwork:
    case frHostNotFound:
    case frConnectionRefused:
    case frNotSaved:
        return true;
    case frHttpStatus:
        return failure.Status == 408 || failure.Status == 429 || failure.Status >= 500;
    default:
        return false;
    }
}
