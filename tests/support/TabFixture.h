#pragma once

#include "support/ContextFixture.h"

// One tab under test on its own, built with a started context whose boxes are recorded; the
// tab owns the boxes. Build it inside a working folder.
template <class Tab> class TabFixture : public ContextFixture
{
public:
    explicit TabFixture(const PodOptions& options = PodOptions())
        : ContextFixture(options), tab(context)
    {
        context.boxOwner = &tab;
    }

    Tab tab;
};
