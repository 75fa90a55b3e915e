#include "view/PageAddress.h"

#include "store/DateForms.h"
#include "store/PodError.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

// A decimal number of one or more ASCII digits; anything else is a conversion error.
int decimalNumber(const QString& text)
{
    bool digits = !text.isEmpty();
    for (const QChar c : text)
        digits = digits && c >= u'0' && c <= u'9';
    if (!digits)
        throw PodError(u"'"_s + text + u"' is not a valid integer value"_s);
    return text.toInt();
}

} // namespace

QString PageFileName(const QDate& day)
{
    return u"POD"_s + CompactDateText(day) + u".HTM"_s;
}

QUrl LocalPageUrl(const QDate& day, const QString& folder)
{
    return QUrl::fromLocalFile(QDir(folder).absoluteFilePath(PageFileName(day)));
}

QDate PageDateFromAddress(const QString& address)
{
    const qsizetype cut = std::max(address.lastIndexOf(u'/'), address.lastIndexOf(u'\\'));
    const QString name = address.mid(cut + 1);
    // The same order as the date is read by hand: day, month, then year.
    const int day = decimalNumber(name.mid(9, 2));
    const int month = decimalNumber(name.mid(7, 2));
    const int year = decimalNumber(name.mid(3, 4));
    const QDate date(year, month, day);
    if (!date.isValid())
        throw PodError(u"Invalid argument to date encode: "_s + name.mid(3, 4) + u'-' +
                       name.mid(7, 2) + u'-' + name.mid(9, 2));
    return date;
}
