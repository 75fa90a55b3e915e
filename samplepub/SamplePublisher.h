#pragma once

// The sample publisher. (Being built.)
class SamplePublisher
{
};
