/*
 * Sorts a kept failure in two ways: whether another attempt in this run may help, and whether the
 * publisher said the file is gone.
 */
#include "download/FetchFailure.h"

bool IsTransientFailure(const FetchFailure& failure)
{
    switch (failure.Reason) {
    case TFailReason::frCutShort:
    case TFailReason::frTooSlow:
    case TFailReason::frNetwork:
    case TFailReason::frHostNotFound:
    case TFailReason::frConnectionRefused:
    case TFailReason::frNotSaved:
        return true;
    case TFailReason::frHttpStatus:
        // Only 408, 429 and statuses from 500 up count as passing.
        return failure.Status == 408 || failure.Status == 429 || failure.Status >= 500;
    default:
        return false;
    }
}

bool IsNotFound(const FetchFailure& failure)
{
    return failure.Reason == TFailReason::frNotFound;
}
