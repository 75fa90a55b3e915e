/*
 * Picks the singular or the plural message, then fills in the count.
 */
#include "base/CountText.h"

#include "base/PodContext.h"

QString CountText(const PodContext& context, int count, int one, int many)
{
    return context.MessageText(count == 1 ? one : many).arg(count);
}
