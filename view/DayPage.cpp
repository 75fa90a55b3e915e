/*
 * Builds and writes the HTML page for one recorded day. ReadDayPage opens the store, checks that
 * the day is recorded, and fetches the stored rows from the day before to the day after. It
 * decodes those rows and sorts them into the previous, current and next entries of a DayPage.
 * PageFields turns a DayPage and its labels into placeholder and value pairs, escaping each value
 * for where it lands in the template. WriteDayPage measures the filled template, swaps in a
 * stripped page with a notice when it is too large, and writes the result beside the template.
 * Failures are thrown as PodError; an unrecorded day gives nullopt or false.
 */
#include "view/DayPage.h"

#include "base/ArchiveCalendar.h"
#include "base/DateText.h"
#include "base/SafeFileWrite.h"
#include "store/DateForms.h"
#include "store/PodError.h"
#include "store/RecordStore.h"
#include "store/StoredForm.h"
#include "view/PageAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {

// A day's row read back from its stored form; the photo file name is kept as the page gave it.
DayTexts decodedRow(const DayTexts& stored)
{
    DayTexts texts;
    texts.Title = DecodeFieldText(stored.Title);
    texts.Date = DecodeFieldText(stored.Date);
    texts.Where = DecodeFieldText(stored.Where);
    texts.When = DecodeFieldText(stored.When);
    texts.Who = DecodeFieldText(stored.Who);
    texts.Disc = DecodeFieldText(stored.Disc);
    texts.Related = DecodeFieldText(stored.Related);
    texts.Photo = stored.Photo;
    return texts;
}

// Checking error() after readAll catches a read that fails part way, which readAll would otherwise
// return as short text.
QByteArray readTemplate(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PodError(u"Cannot open file \""_s + path + u"\". "_s + file.errorString());
    QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw PodError(u"Cannot read file \""_s + path + u"\". "_s + file.errorString());
    return text;
}

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// A text for a double-quoted string of a style sheet inside the page's <style> element.
QByteArray cssString(const QString& text)
{
    // Quote and backslash get a backslash. A less-than sign or a line break becomes a hexadecimal
    // CSS escape ended by a space, so a following hex digit is not read into it. For example,
    // "a<b" becomes "a\3c b", and "</style>" cannot close the element.
    QString escaped;
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\') {
            escaped += u'\\';
            escaped += c;
        } else if (c == u'<' || c == u'\n' || c == u'\r') {
            escaped += u"\\%1 "_s.arg(c.unicode(), 0, 16);
        } else {
            escaped += c;
        }
    }
    return escaped.toUtf8();
}

// A link to a neighbour's page, or nothing when there is no recorded neighbour.
QByteArray dayLink(const QDate& day, const char* cssClass, const QString& text)
{
    // An invalid date marks a missing neighbour and yields an empty array, so the placeholder
    // disappears. The text is inserted as given, so callers pass it already escaped.
    if (!day.isValid())
        return {};
    return utf8(u"<a class=\""_s + QLatin1StringView(cssClass) + u"\" href=\""_s +
                PageFileName(day) + u"\">"_s + text + u"</a>"_s);
}

// The line shown in place of a day's texts that are too long for a page of `size` bytes.
QByteArray tooLongNotice(const PageLabels& labels, qsizetype size)
{
    // The size is shown in mebibytes with one decimal: 3355443 bytes gives "3.2".
    const QString megabytes = QString::number(double(size) / (1024 * 1024), 'f', 1);
    return utf8(u"<p class=\"too-long\">"_s + labels.textsTooLong.arg(megabytes).toHtmlEscaped() +
                u"</p>"_s);
}

} // namespace

// Usually the day before and the day after. FirstArchiveDay's range runs forward to
// ArchiveResumeDay, and ArchiveResumeDay's runs back to FirstArchiveDay.
std::pair<QDate, QDate> NeighbourRange(const QDate& day)
{
    QDate start = day.addDays(-1);
    QDate end = day.addDays(1);
    if (day == FirstArchiveDay)
        end = ArchiveResumeDay;
    if (day == ArchiveResumeDay)
        start = FirstArchiveDay;
    return {start, end};
}

std::optional<DayPage> ReadDayPage(StoreConnection& connection, const QDate& day)
{
    connection.open();
    // The guard closes the connection on every return and when a PodError is thrown.
    const auto closeConnection = qScopeGuard([&connection] { connection.close(); });

    if (!IsDayRecorded(connection, day))
        return std::nullopt;
    const auto [start, end] = NeighbourRange(day);
    const QList<DayTexts> stored = StoredDaysBetween(connection, start, end);

    struct Row
    {
        QDate day;
        DayTexts texts;
    };
    QList<Row> rows;
    for (const DayTexts& row : stored) {
        // More than three rows in the range is treated as a store error before a fourth is
        // decoded.
        if (rows.size() == 3)
            throw PodError(u"Query Database Error!"_s);
        const DayTexts texts = decodedRow(row);
        rows.append({DateFromStoreText(texts.Date), texts});
    }

    DayPage page;
    page.day = day;
    auto takePrevious = [&page](const Row& row) {
        page.previousDay = row.day;
        page.previous = row.texts;
    };
    auto takeNext = [&page](const Row& row) {
        page.nextDay = row.day;
        page.next = row.texts;
    };
    // The cases read the rows as in date order. With two rows, the first is the day itself only
    // when it has no previous row. No rows, although the day is recorded, is an error.
    switch (rows.size()) {
    case 1:
        page.current = rows[0].texts;
        break;
    case 2:
        if (rows[0].day == day) {
            page.current = rows[0].texts;
            takeNext(rows[1]);
        } else {
            takePrevious(rows[0]);
            page.current = rows[1].texts;
        }
        break;
    case 3:
        takePrevious(rows[0]);
        page.current = rows[1].texts;
        takeNext(rows[2]);
        break;
    default:
        throw PodError(u"Query Database Error!"_s);
    }
    return page;
}

DayPage WithoutTexts(const DayPage& page)
{
    // Only the dates, the date text and a short photo name are kept. Every other text is left
    // empty, which keeps the page small.
    DayPage bare;
    bare.day = page.day;
    bare.previousDay = page.previousDay;
    bare.nextDay = page.nextDay;
    bare.current.Date = page.current.Date;
    // A photo name long enough to matter is no photo name.
    if (page.current.Photo.size() <= 255)
        bare.current.Photo = page.current.Photo;
    return bare;
}

QList<TemplateField> PageFields(const DayPage& page, const PageLabels& labels,
                                const QByteArray& description)
{
    const DayTexts& c = page.current;
    // Without a neighbour, #PRE# and #NEXT# point back at the day's own page.
    const QDate previous = page.previousDay.isValid() ? page.previousDay : page.day;
    const QDate next = page.nextDay.isValid() ? page.nextDay : page.day;
    const auto html = [](const QString& text) { return utf8(text.toHtmlEscaped()); };
    // Labels placed in style-sheet strings go through cssString, and labels placed in HTML text
    // are HTML-escaped. #DISC# takes description instead of the stored text whenever description
    // is not null; this is how the too-long notice gets in.
    return {
        // The page's own words come first, so a day's text never has its contents taken
        // for one of them.
        {"#LANG#", html(labels.language)},
        {"#PRELINK#",
         dayLink(page.previousDay, "pre", u"&#8592; "_s + labels.previousDay.toHtmlEscaped())},
        {"#NEXTLINK#",
         dayLink(page.nextDay, "next", labels.nextDay.toHtmlEscaped() + u" &#8594;"_s)},
        {"#LB_WHERE#", cssString(labels.where)},
        {"#LB_WHEN#", cssString(labels.when)},
        {"#LB_WHO#", cssString(labels.who)},
        {"#LB_RELATED#", cssString(labels.related)},
        {"#LB_NOPHOTO#", cssString(labels.photoNotDownloaded)},
        {"#LB_WALLPAPER#", html(labels.largeWallpaper)},
        {"#LB_OPENWALLPAPER#", html(labels.openLargeWallpaper)},
        // The title is plain text; the other texts are the page's own HTML.
        {"#TITLE#", utf8(c.Title.toHtmlEscaped())},
        {"#DATE#", utf8(DayPageDateText(labels.dateLocale, page.day))},
        {"#PRE#", utf8(PageFileName(previous))},
        {"#NEXT#", utf8(PageFileName(next))},
        {"#WHERE#", utf8(c.Where)},
        {"#WHEN#", utf8(c.When)},
        {"#WHO#", utf8(c.Who)},
        {"#DISC#", description.isNull() ? utf8(c.Disc) : description},
        {"#RELATED#", utf8(c.Related)},
        {"#FN#", utf8(c.Photo)},
    };
}

bool WriteDayPage(StoreConnection& connection, const QString& templatePath, const QDate& day,
                  const PageLabels& labels)
{
    // An unrecorded day returns false before the template is read or any file is touched.
    const std::optional<DayPage> page = ReadDayPage(connection, day);
    if (!page)
        return false;

    const QByteArray templateText = readTemplate(templatePath);
    // The page file is written in the template's folder.
    const QString pagePath = QDir(QFileInfo(templatePath).path()).filePath(PageFileName(page->day));
    QList<TemplateField> fields = PageFields(*page, labels);
    // The full page is measured first. When it is over MaxDayPageBytes, the fields are rebuilt
    // from the stripped page, and the notice reports the full size.
    const qsizetype size = FilledPageSize(templateText, fields);
    if (size > MaxDayPageBytes)
        fields = PageFields(WithoutTexts(*page), labels, tooLongNotice(labels, size));
    const QByteArray content = FillPageTemplate(templateText, fields);
    // A new file renamed into place: a link under the page's name is replaced, never followed.
    QString error;
    if (!WriteFileReplacing(pagePath, content, &error))
        throw PodError(u"Cannot create file \""_s + pagePath + u"\". "_s + error);
    return true;
}
