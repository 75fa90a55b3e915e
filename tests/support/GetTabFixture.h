#pragma once

#include "get/GetTab.h"
#include "harvest/HarvestEngine.h"
#include "support/ContextFixture.h"

// The Get tab under test with the harvest engine it drives and no window, built with a started
// context whose boxes are recorded; the tab owns the boxes. Build it inside a working folder.
class GetTabFixture : public ContextFixture
{
public:
    explicit GetTabFixture(const PodOptions& options = PodOptions());

    HarvestEngine harvest;
    GetTab tab;
};
