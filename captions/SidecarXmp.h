#pragma once

#include "captions/DayCaption.h"

#include <QByteArray>
#include <optional>

// The bytes of a sidecar for the caption: an XMP document (UTF-8, with its XML declaration)
// serialised by Exiv2, holding the properties of CaptionProperties whose text is not empty.
// The texts should be XML-safe (CaptionOfDay makes them so). Raises std::runtime_error with
// Exiv2's reason when Exiv2 cannot serialise them.
QByteArray SidecarXmp(const DayCaption& caption);

// Reads a sidecar's bytes back into a caption through Exiv2; nothing when they are not XMP.
// `captionOnly`, when given, tells whether the document holds nothing but the properties of
// CaptionProperties (no other program has added to it).
std::optional<DayCaption> ReadSidecarXmp(const QByteArray& bytes, bool* captionOnly = nullptr);
