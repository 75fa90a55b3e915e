/*
 * Builds the harvest engine first, since the tab takes it, then makes the tab the owner of the
 * boxes.
 */
#include "support/GetTabFixture.h"

GetTabFixture::GetTabFixture(const PodOptions& options)
    : ContextFixture(options), harvest(context), tab(context, harvest)
{
    context.boxOwner = &tab;
}
