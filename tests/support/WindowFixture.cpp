/*
 * Holds the main window on the heap and sends its message boxes to the recorder; `start` runs the
 * window's start-up.
 */
#include "support/WindowFixture.h"

WindowFixture::WindowFixture(const PodOptions& options)
    : m_window(std::make_unique<TfmMain>(options))
{
    boxes.attach(m_window->context().seams);
}

WindowFixture::~WindowFixture() = default;

bool WindowFixture::start()
{
    return m_window->FormCreate();
}
