/*
 * Turns a DayCaption into an XMP sidecar and back through Exiv2, driven by the CaptionProperties
 * table: each entry gives a key, a value form and a pointer to the caption's text member, so
 * writing and reading cover the same properties. Both entry points hold one process-wide lock and
 * set up the XMP toolkit once before touching Exiv2. Writing raises on a serialisation failure;
 * reading turns any Exiv2 failure or unreadable document into an empty result.
 */
#include "captions/SidecarXmp.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace {

// Exiv2's XMP toolkit is set up once and used by one thread at a time (the harvest and a
// repair may both write sidecars).
std::mutex& xmpLock()
{
    // A function-local static is built on first use, so both entry points share the one lock
    // whatever their order.
    static std::mutex lock;
    return lock;
}

void initialiseXmp()
{
    static std::once_flag once;
    // Called only under xmpLock; call_once still keeps the set-up to the very first call.
    std::call_once(once, [] {
        // Exiv2 would otherwise print its warnings about unreadable documents to stderr.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // The explicit length keeps every byte of the UTF-8 text, including any NUL inside it.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString exivText(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void addProperty(Exiv2::XmpData& data, const CaptionProperty& property, const std::string& text)
{
    const Exiv2::XmpKey key(property.key);
    switch (property.form) {
    case XmpForm::LangAlt: {
        Exiv2::LangAltValue value;
        // Only the "x-default" language entry is written, the one propertyText reads back.
        value.value_["x-default"] = text;
        data.add(key, &value);
        break;
    }
    case XmpForm::Seq: {
        Exiv2::XmpArrayValue value(Exiv2::xmpSeq);
        value.read(text); // one entry, taken as it is
        data.add(key, &value);
        break;
    }
    case XmpForm::Text: {
        // Set directly: read() would take a leading "type=" as a type.
        Exiv2::XmpTextValue value;
        value.value_ = text;
        data.add(key, &value);
        break;
    }
    }
}

QString propertyText(const Exiv2::Xmpdatum& datum, XmpForm form)
{
    const Exiv2::Value& value = datum.value();
    switch (form) {
    case XmpForm::LangAlt:
        if (const auto* alt = dynamic_cast<const Exiv2::LangAltValue*>(&value)) {
            const auto entry = alt->value_.find("x-default");
            // A language alternative without an "x-default" entry reads as empty; entries in other
            // languages are ignored.
            return entry == alt->value_.end() ? QString() : exivText(entry->second);
        }
        break;
    case XmpForm::Seq:
        // Only the first entry of a sequence is read, matching the single entry SidecarXmp writes.
        if (value.count() > 0)
            return exivText(value.toString(0));
        break;
    case XmpForm::Text:
        return exivText(value.toString());
    }
    // A value not of the expected form, such as a language alternative stored as plain text by
    // another program, gives its whole text instead.
    return exivText(value.toString());
}

} // namespace

QByteArray SidecarXmp(const DayCaption& caption)
{
    const std::lock_guard guard(xmpLock());
    initialiseXmp();
    Exiv2::XmpData data;
    for (const CaptionProperty& property : CaptionProperties) {
        // The member pointer picks which DayCaption field this property carries.
        const QString& text = caption.*property.text;
        // Empty texts are left out, so the document holds no empty property.
        if (!text.isEmpty())
            addProperty(data, property, utf8(text));
    }
    std::string packet;
    try {
        // The form Exiv2 gives a sidecar file of its own: no packet wrapper, compact RDF.
        if (Exiv2::XmpParser::encode(packet, data,
                                     Exiv2::XmpParser::omitPacketWrapper |
                                         Exiv2::XmpParser::useCompactFormat) != 0)
            throw std::runtime_error("Exiv2 could not serialise the XMP document");
    } catch (const Exiv2::AnyError& e) {
        // Exiv2's own errors are raised again as std::runtime_error, so callers catch a single
        // type.
        throw std::runtime_error(e.what());
    }
    // The sidecar starts with this declaration, followed directly by Exiv2's packet.
    QByteArray bytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    bytes.append(packet.data(), static_cast<qsizetype>(packet.size()));
    return bytes;
}

std::optional<DayCaption> ReadSidecarXmp(const QByteArray& bytes, bool* captionOnly)
{
    const std::lock_guard guard(xmpLock());
    initialiseXmp();
    Exiv2::XmpData data;
    try {
        // A non-zero result means the bytes are not readable XMP: nothing is returned and nothing
        // raised.
        if (Exiv2::XmpParser::decode(
                data, std::string(bytes.constData(), static_cast<size_t>(bytes.size()))) != 0)
            return std::nullopt;
        DayCaption caption;
        for (const CaptionProperty& property : CaptionProperties) {
            const auto datum = data.findKey(Exiv2::XmpKey(property.key));
            if (datum != data.end())
                caption.*property.text = propertyText(*datum, property.form);
        }
        if (captionOnly) {
            *captionOnly = std::all_of(data.begin(), data.end(), [](const Exiv2::Xmpdatum& d) {
                return std::any_of(CaptionProperties.begin(), CaptionProperties.end(),
                                   [&](const CaptionProperty& p) { return d.key() == p.key; });
            });
        }
        return caption;
    } catch (const Exiv2::AnyError&) {
        return std::nullopt;
    }
}
