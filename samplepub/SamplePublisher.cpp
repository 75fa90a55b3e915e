#include "samplepub/SamplePublisher.h"
