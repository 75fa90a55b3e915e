#pragma once

#include <QString>

class PodContext;

// A time span as the user reads it: "1 h 5 min", "12 min", "40 s".
QString DurationText(const PodContext& context, qint64 ms);
