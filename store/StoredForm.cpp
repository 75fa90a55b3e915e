/*
 * Turns texts into their stored form and back. EncodeFieldText writes each UTF-8 byte as itself or
 * as "#" and three digits. DecodeFieldText rebuilds those bytes and reads them as UTF-8.
 * DecodedOrStored gives the stored text itself when decoding raises.
 */
#include "store/StoredForm.h"

#include "store/PodError.h"

using namespace Qt::StringLiterals;

QString EncodeFieldText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    QString out;
    out.reserve(bytes.size() + 16);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // For example, "é" is the bytes 0xC3 0xA9 and becomes "#195#169", and "'" becomes "#039".
        if (b == 0x22 || b == 0x23 || b == 0x27 || b >= 0x80)
            out += u'#' + QString::number(b).rightJustified(3, u'0');
        else
            out += QLatin1Char(static_cast<char>(b));
    }
    return out;
}

QString DecodeFieldText(const QString& text)
{
    // A text without "#" holds no escape and decodes to itself.
    if (!text.contains(u'#'))
        return text;
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype hash = text.indexOf(u'#', i);
        // The text up to the next escape goes over whole, so that letters outside the basic
        // plane (surrogate pairs) stay intact.
        bytes += QStringView(text).mid(i, (hash < 0 ? text.size() : hash) - i).toUtf8();
        if (hash < 0)
            break;
        i = hash + 1;
        if (i >= text.size())
            break; // a trailing "#" is dropped
        // At the end, mid takes fewer than three characters, so "#7" gives byte 7, while "#2x" or
        // "#300" throws.
        const QString digits = text.mid(i, 3);
        bool allDigits = true;
        for (const QChar ch : digits)
            allDigits = allDigits && ch >= u'0' && ch <= u'9';
        const int value = allDigits ? digits.toInt() : -1;
        if (value < 0 || value > 255)
            throw PodError(u"'"_s + digits + u"' is not a valid byte value"_s);
        bytes += static_cast<char>(value);
        // Advancing by the digits actually taken lets a short tail end the loop.
        i += digits.size();
    }
    return QString::fromUtf8(bytes);
}

QString DecodedOrStored(const QString& stored)
{
    if (!stored.contains(u'#'))
        return stored;
    try {
        return DecodeFieldText(stored);
    } catch (const PodError&) {
        return stored;
    }
}
