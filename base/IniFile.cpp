/*
 * Looks up one key in INI text line by line, remembering whether the current line lies in the
 * wanted section, and returns the first matching key's cleaned value or the default; ReadIniString
 * only loads the file and hands its bytes to that parser.
 */
#include "base/IniFile.h"

#include <QFile>

namespace {

constexpr qsizetype MaxValueLength = 2047;

QString cleanValue(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2) {
        const QChar first = value.front();
        const QChar last = value.back();
        // Only a matching pair is dropped: "a" becomes a, while "a' and a lone quote stay as they
        // are.
        if ((first == u'"' || first == u'\'') && first == last)
            value = value.mid(1, value.size() - 2);
    }
    return value.left(MaxValueLength);
}

} // namespace

QString IniStringFromText(const QByteArray& text, const QString& section, const QString& key,
                          const QString& defaultValue)
{
    bool inSection = false;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray& raw : lines) {
        QString line = QString::fromUtf8(raw);
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            // A header without ']' takes the rest of the line as its name, so [Message still opens
            // section Message.
            const QString name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = trimmed.indexOf(u'=');
        if (eq < 0)
            continue;
        // The first match wins; a later duplicate of the key is never read.
        if (trimmed.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return cleanValue(trimmed.mid(eq + 1));
    }
    return defaultValue;
}

QString ReadIniString(const QString& path, const QString& section, const QString& key,
                      const QString& defaultValue)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return defaultValue;
    return IniStringFromText(file.readAll(), section, key, defaultValue);
}
