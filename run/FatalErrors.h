#pragma once

#include <exception>
#include <functional>

// What happens to an exception that escapes an event handler: the application object hands it
// here. A collection session installs its handler while it is open; without one the error is
// written to standard error and the event loop ends with status 1.
using FatalErrorHandler = std::function<void(const std::exception&)>;

void SetFatalErrorHandler(FatalErrorHandler handler);
void HandleFatalError(const std::exception& e);
