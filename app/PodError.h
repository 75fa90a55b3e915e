#pragma once

// The program's own error type lives with the store, the lowest layer, so that the store
// depends on nothing above it.
#include "store/PodError.h"
