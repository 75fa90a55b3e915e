#pragma once

#include "store/DayTexts.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <array>

// What a photo's sidecar says about its day: plain text as the user reads it.
struct DayCaption
{
    QString title;
    // The description, then the related notes and the "when" text, each on a line of its own.
    QString description;
    QString creator;  // the "who" text, in the publisher's words ("Photo by ...")
    QString location; // the "where" text
    QString date;     // the archive day (the day it was published), yyyy-MM-dd
    QString source;   // the day page's address

    bool operator==(const DayCaption&) const = default;
};

// How a text is kept in XMP: a language alternative (its "x-default" entry), an ordered array
// of one entry, or a simple text.
enum class XmpForm { LangAlt, Seq, Text };

// One property of the sidecar: Exiv2's key, the property as other programs name it, its form
// and the caption's text it holds.
struct CaptionProperty
{
    const char* key;
    const char* property;
    XmpForm form;
    QString DayCaption::*text;
};

// The one table of what the sidecar holds (the README lists it too). An empty text is left out.
inline const std::array<CaptionProperty, 6> CaptionProperties{{
    {"Xmp.dc.title", "dc:title", XmpForm::LangAlt, &DayCaption::title},
    {"Xmp.dc.description", "dc:description", XmpForm::LangAlt, &DayCaption::description},
    {"Xmp.dc.creator", "dc:creator", XmpForm::Seq, &DayCaption::creator},
    {"Xmp.iptc.Location", "Iptc4xmpCore:Location", XmpForm::Text, &DayCaption::location},
    {"Xmp.dc.date", "dc:date", XmpForm::Seq, &DayCaption::date},
    {"Xmp.dc.source", "dc:source", XmpForm::Text, &DayCaption::source},
}};

// The caption of a recorded day from its row (stored forms): each text decoded and then as the
// program shows it (ShownDayText: the title as it stands, the other texts with their markup
// removed and references resolved), white space tidied, and characters that XML cannot carry
// or that control a terminal dropped. A text whose stored form does not
// decode is taken as it stands.
DayCaption CaptionOfDay(const DayTexts& stored, const QDate& day, const QString& publisherHost);

// `text` without control characters (line breaks are kept when `keepLineBreaks`), unpaired
// surrogates and the non-characters U+FFFE and U+FFFF: what an XML document can hold.
QString XmlSafeText(QStringView text, bool keepLineBreaks = false);
