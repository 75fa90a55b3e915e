#pragma once

#include <QString>

// The HTTP status with its standard reason phrase ("404 Not Found"); the bare number for a
// status without a well-known phrase.
QString HttpStatusWithReason(int status);
