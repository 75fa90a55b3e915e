#pragma once

#include "app/TfmMain.h"
#include "support/BoxRecorder.h"

#include <memory>

// The main window under test, built in the current working folder, with its message boxes
// recorded. The window goes before the recorder.
class WindowFixture
{
public:
    explicit WindowFixture(const PodOptions& options = PodOptions());
    ~WindowFixture();

    // Runs the window's start-up; false when a check failed.
    bool start();

    TfmMain& window() const { return *m_window; }
    TfmMain* operator->() const { return m_window.get(); }

    BoxRecorder boxes;

private:
    std::unique_ptr<TfmMain> m_window;
};
