#include "store/StoredForm.h"

#include "app/PodError.h"

using namespace Qt::StringLiterals;

QString EncodeFieldText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    QString out;
    out.reserve(bytes.size() + 16);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x22 || b == 0x23 || b == 0x27 || b >= 0x80)
            out += u'#' + QString::number(b).rightJustified(3, u'0');
        else
            out += QLatin1Char(static_cast<char>(b));
    }
    return out;
}

QString DecodeFieldText(const QString& text)
{
    if (!text.contains(u'#'))
        return text;
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) != u'#') {
            bytes += text.mid(i, 1).toUtf8();
            ++i;
            continue;
        }
        ++i;
        if (i >= text.size())
            break;
        const QString digits = text.mid(i, 3);
        bool ok = false;
        const int value = digits.toInt(&ok);
        bool allDigits = !digits.isEmpty();
        for (const QChar ch : digits)
            allDigits = allDigits && ch.isDigit() && ch.unicode() < 128;
        if (!ok || !allDigits || value < 0 || value > 255)
            throw PodError(u"'"_s + digits + u"' is not a valid integer value"_s);
        bytes += static_cast<char>(value);
        i += digits.size();
    }
    return QString::fromUtf8(bytes);
}
