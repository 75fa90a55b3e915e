#pragma once

#include "support/BoxRecorder.h"
#include "widgets/UiContext.h"

// What the window shares with its parts, as it is once the window has started (the user's
// language, start-up finished), with the message boxes recorded: for a tab or another part of
// the window under test without the window.
class ContextFixture
{
public:
    explicit ContextFixture(const PodOptions& options = PodOptions());

    BoxRecorder boxes;
    UiContext context;
};
