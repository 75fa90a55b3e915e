/*
 * Checks, one function at a time, the calendar arithmetic of the archive, the address checks made
 * against the publisher's host and port, the reading of a day page from a PageSnapshot, the stored
 * form of its texts, the reading of free date text and of a Retry-After header. Most cases are
 * data-driven: a slot ending in _data adds columns and named rows, and QtTest runs the slot of the
 * same name once per row, which fetches the columns and compares one function's result. The cases
 * share the fixed Today and the dayPage() snapshot, and they pass the day explicitly wherever a
 * function takes one, so no result depends on the clock.
 */
#include "base/ArchiveCalendar.h"
#include "harvest/DateTextReader.h"
#include "harvest/HarvestProgress.h"
#include "harvest/PageReader.h"
#include "harvest/PageSnapshot.h"
#include "harvest/RetryAfter.h"
#include "store/PhotoFileName.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// A fixed day that stands for the current one. It is passed as the today argument of
// NextHarvestDate and CheckedPickerDate, and one day after it is the newest date handed to
// DayToRecord.
const QDate Today{2026, 12, 13};

// A day page as the browser would give it: the six SPANs and the links in document order.
PageSnapshot dayPage(const QString& sixthClass = u"titlesbody"_s)
{
    // Each part of the page is chosen to test one rule. The title's double quotes test the stored
    // encoding, and the sixth span's class decides whether the related text is read.
    PageSnapshot page;
    page.title = u"Harbour \"light\""_s;
    // Only the first span has the "date" class, and the middle spans have an empty class. The
    // fifth span holds a '#', a dash and letters outside ASCII so that the stored form of the
    // description can be checked byte by byte.
    page.spans = {{u"Tuesday, March 13, 2001"_s, u"date"_s},
                  {u"Lisbon, <i>Portugal</i>"_s, QString(u""_s)},
                  {u"Dawn"_s, QString(u""_s)},
                  {u"Ana's boat"_s, QString(u""_s)},
                  {u"No. #1 — café 港"_s, QString(u""_s)},
                  {u"See also <a href=\"x\">this</a>"_s, sixthClass}};
    // The photo link is second, so the first-match rules for links are tested. The next link has
    // "next" inside markup, so the link text is matched as HTML rather than as plain text.
    page.links = {{u"http://h/pod/index.html"_s, u"Index"_s},
                  {u"http://h/pod/pictures/sm_wallpaper/20010313_harbour.jpg"_s, u"<img>"_s},
                  {u"http://h/cgi-bin/pod/PhotoOfTheDay.cgi?month=04&day=21&year=01"_s,
                   u"<b>next</b> day"_s}};
    return page;
}

} // namespace

// Every private slot is one test case. A slot with a _data partner runs once for each row that
// partner adds.
class tst_HarvestCore : public QObject
{
    Q_OBJECT
private slots:
    void archiveDayCount_data();
    void archiveDayCount();
    void nextHarvestDate_data();
    void nextHarvestDate();
    void checkedPickerDate_data();
    void checkedPickerDate();
    void dayPageUrl_data();
    void dayPageUrl();
    void urlFilter_data();
    void urlFilter();
    void redirectTargets_data();
    void redirectTargets();
    void publisherSiteForms_data();
    void publisherSiteForms();
    void hostAndPort_data();
    void hostAndPort();
    void dayOfPageUrl_data();
    void dayOfPageUrl();
    void newestDateOnEarth_data();
    void newestDateOnEarth();
    void dayToRecord_data();
    void dayToRecord();
    // This case has no rows. It checks both the raw texts read from dayPage() and the form in
    // which they are stored.
    void readsDayPage();
    void relatedNeedsExactClass_data();
    void relatedNeedsExactClass();
    void unreadablePages_data();
    void unreadablePages();
    void linkRules_data();
    void linkRules();
    void plainFileName_data();
    void plainFileName();
    void snapshotFromScriptResult();
    void dateText_data();
    void dateText();
    void retryAfter_data();
    void retryAfter();
};

// The dates show where the gap lies. FirstArchiveDay is 13 March 2001, taken from the
// month=03&day=13&year=01 address below. ArchiveResumeDay is followed by 22 April, so it is 21
// April. Any day from FirstArchiveDay through 20 April therefore jumps to ArchiveResumeDay.
void tst_HarvestCore::nextHarvestDate_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDate>("expected");
    // BeforeFirstArchiveDay stands for the latest day of a table with no rows, so the harvest
    // begins at the archive's first day.
    QTest::newRow("empty table") << BeforeFirstArchiveDay << FirstArchiveDay;
    QTest::newRow("first day skips the gap") << FirstArchiveDay << ArchiveResumeDay;
    QTest::newRow("inside the gap") << QDate(2001, 4, 1) << ArchiveResumeDay;
    QTest::newRow("last gap day") << QDate(2001, 4, 20) << ArchiveResumeDay;
    QTest::newRow("after the gap") << ArchiveResumeDay << QDate(2001, 4, 22);
    QTest::newRow("year end") << QDate(2009, 12, 31) << QDate(2010, 1, 1);
    QTest::newRow("leap day") << QDate(2004, 2, 28) << QDate(2004, 2, 29);
    // The result is capped at today. The day before today gives today, and today itself or any
    // later day also gives today.
    QTest::newRow("yesterday") << Today.addDays(-1) << Today;
    QTest::newRow("today stays") << Today << Today;
    QTest::newRow("future comes back") << Today.addDays(10) << Today;
}

void tst_HarvestCore::nextHarvestDate()
{
    QFETCH(QDate, day);
    QFETCH(QDate, expected);
    // NextHarvestDate takes today as its second argument, so the cap is always the fixed Today
    // here.
    QCOMPARE(NextHarvestDate(day, Today), expected);
}

// A date in the gap or before the archive falls back to FirstArchiveDay and is marked as refused.
// A date after today is moved to today without being refused.
void tst_HarvestCore::checkedPickerDate_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("expected");
    QTest::addColumn<bool>("refused");
    QTest::newRow("first day") << FirstArchiveDay << FirstArchiveDay << false;
    QTest::newRow("resume day") << ArchiveResumeDay << ArchiveResumeDay << false;
    QTest::newRow("in the gap") << QDate(2001, 4, 1) << FirstArchiveDay << true;
    QTest::newRow("last gap day") << QDate(2001, 4, 20) << FirstArchiveDay << true;
    QTest::newRow("before the archive") << QDate(2000, 1, 1) << FirstArchiveDay << true;
    QTest::newRow("ordinary day") << QDate(2005, 6, 1) << QDate(2005, 6, 1) << false;
    QTest::newRow("today") << Today << Today << false;
    // Tomorrow becomes Today, but refused stays false. Only dates before the archive or in its gap
    // count as refused.
    QTest::newRow("tomorrow") << Today.addDays(1) << Today << false;
}

void tst_HarvestCore::checkedPickerDate()
{
    QFETCH(QDate, date);
    QFETCH(QDate, expected);
    QFETCH(bool, refused);
    // The result carries both the date to show and whether the typed date was refused, and both
    // are compared.
    const PickerDateCheck check = CheckedPickerDate(date, Today);
    QCOMPARE(check.date, expected);
    QCOMPARE(check.refused, refused);
}

void tst_HarvestCore::dayPageUrl_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("expected");
    const QString path = u"/cgi-bin/pod/PhotoOfTheDay.cgi?"_s;
    QTest::newRow("first day") << FirstArchiveDay << u"pub.example"_s
                               << u"http://pub.example"_s + path + u"month=03&day=13&year=01"_s;
    QTest::newRow("two digits") << QDate(2004, 11, 5) << u"pub.example"_s
                                << u"http://pub.example"_s + path + u"month=11&day=05&year=04"_s;
    QTest::newRow("2010") << QDate(2010, 1, 31) << u"127.0.0.1:8471"_s
                          << u"http://127.0.0.1:8471"_s + path + u"month=01&day=31&year=10"_s;
}

void tst_HarvestCore::dayPageUrl()
{
    QFETCH(QDate, day);
    QFETCH(QString, host);
    QFETCH(QString, expected);
    QCOMPARE(DayPageUrl(day, host), expected);
}

// IsPublisherPageUrl accepts only http on exactly the given host and port. Within that, it accepts
// either the day script with some query or the index page with no query, and the path comparison
// is case-sensitive.
void tst_HarvestCore::urlFilter_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    const QString day = u"/cgi-bin/pod/PhotoOfTheDay.cgi?month=03&day=13&year=01"_s;
    QTest::newRow("day page") << u"http://h:81"_s + day << true;
    QTest::newRow("day page, other query")
        << u"http://h:81/cgi-bin/pod/PhotoOfTheDay.cgi?x"_s << true;
    QTest::newRow("index") << u"http://h:81/pod/index.html"_s << true;
    QTest::newRow("index with query") << u"http://h:81/pod/index.html?a=1"_s << false;
    QTest::newRow("index, other case") << u"http://h:81/pod/Index.html"_s << false;
    // The day script without a query is refused, since it names no day.
    QTest::newRow("day script without query")
        << u"http://h:81/cgi-bin/pod/PhotoOfTheDay.cgi"_s << false;
    QTest::newRow("other path") << u"http://h:81/pod/pictures/normal/a.jpg"_s << false;
    // Host, port and scheme must all match the publisher. Changing any one of them refuses the
    // address, including moving to https.
    QTest::newRow("other host") << u"http://other:81"_s + day << false;
    QTest::newRow("other port") << u"http://h:82"_s + day << false;
    QTest::newRow("https") << u"https://h:81"_s + day << false;
    QTest::newRow("blank") << u"about:blank"_s << false;
    // An empty string is refused the same way a non-http address like about:blank is.
    QTest::newRow("empty") << QString() << false;
}

void tst_HarvestCore::urlFilter()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    // Every row is checked against the publisher "h:81".
    QCOMPARE(IsPublisherPageUrl(url, u"h:81"_s), allowed);
}

// Where the publisher may send a request for one of its pages on: its own site over http, any
// path; its host over https. Anywhere else is off the site.
void tst_HarvestCore::redirectTargets_data()
{
    // A redirect may go to any path over http on the same host and port, or to any port over https
    // on the same host. The second column asks something stricter: whether the address is a day
    // page over either scheme.
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed"); // as a redirect's target
    QTest::addColumn<bool>("dayPage"); // as a page the browser loads
    const QString day = u"/cgi-bin/pod/PhotoOfTheDay.cgi?month=03&day=13&year=01"_s;
    QTest::newRow("day page, a parameter added")
        << u"http://h:81"_s + day + u"&c=1"_s << true << true;
    QTest::newRow("moved path") << u"http://h:81/days/2001-03-13.html"_s << true << false;
    // With https the port is not compared. The host is matched without regard to case, so "H:8443"
    // passes.
    QTest::newRow("https, same host") << u"https://h"_s + day << true << true;
    QTest::newRow("https, same host, other port") << u"https://H:8443"_s + day << true << true;
    QTest::newRow("https, other host") << u"https://other"_s + day << false << false;
    QTest::newRow("http, other port") << u"http://h:82"_s + day << false << false;
    QTest::newRow("http, other host") << u"http://other:81"_s + day << false << false;
    QTest::newRow("file") << u"file:///etc/passwd"_s << false << false;
    QTest::newRow("ftp, same host") << u"ftp://h:81/a"_s << false << false;
    // Here "h" is only the user part and the host is "evil", so the address is refused.
    QTest::newRow("user part") << u"https://h@evil"_s + day << false << false;
    // A user part is refused even when the host itself is the publisher's.
    QTest::newRow("https with a user on the host") << u"https://u@h"_s + day << false << false;
}

void tst_HarvestCore::redirectTargets()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QFETCH(bool, dayPage);
    QCOMPARE(IsPublisherRedirectTarget(url, u"h:81"_s), allowed);
    QCOMPARE(IsPublisherPageUrlOverWeb(url, u"h:81"_s), dayPage);
}

// Host matching works on normal forms. It ignores case and a trailing dot, takes a missing port as
// 80 on either side, and keeps the brackets of IPv6. It compares the URL's own host and port, so
// the publisher's address appearing inside a path or query does not match.
void tst_HarvestCore::publisherSiteForms_data()
{
    QTest::addColumn<QString>("publisher"); // as given on the command line
    QTest::addColumn<QString>("url");       // as the browser reports it
    QTest::addColumn<bool>("allowed");
    const QString day = u"/cgi-bin/pod/PhotoOfTheDay.cgi?month=03&day=13&year=01"_s;
    QTest::newRow("host in upper case")
        << u"Publisher.EXAMPLE"_s << u"http://publisher.example"_s + day << true;
    QTest::newRow("default port written out")
        << u"publisher.example:80"_s << u"http://publisher.example"_s + day << true;
    QTest::newRow("default port in the address")
        << u"publisher.example"_s << u"http://publisher.example:80"_s + day << true;
    QTest::newRow("trailing dot") << u"publisher.example.:8471"_s
                                  << u"http://publisher.example:8471/pod/index.html"_s << true;
    QTest::newRow("address in upper case") << u"h:81"_s << u"HTTP://H:81"_s + day << true;
    QTest::newRow("IPv6") << u"[::1]:81"_s << u"http://[::1]:81"_s + day << true;
    QTest::newRow("port 80 is not 8080")
        << u"publisher.example:80"_s << u"http://publisher.example:8080"_s + day << false;
    QTest::newRow("day-page address in another host's query")
        << u"h:81"_s << u"http://other:81/go?to=http://h:81"_s + day << false;
    QTest::newRow("day-page address in another port's path")
        << u"h:81"_s << u"http://h:82/x/http://h:81"_s + day << false;
    // A host that merely begins with the publisher's name is a different host.
    QTest::newRow("host as a prefix of another")
        << u"h:81"_s << u"http://h.evil:81"_s + day << false;
    QTest::newRow("user part") << u"h:81"_s << u"http://h:81@evil:81"_s + day << false;
}

void tst_HarvestCore::publisherSiteForms()
{
    QFETCH(QString, publisher);
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    // Each row is checked twice, once with the publisher as given and once with its normal form.
    // Both calls must agree.
    QCOMPARE(IsPublisherPageUrl(url, publisher), allowed);
    // The normal form of the host names the same site.
    QCOMPARE(IsPublisherPageUrl(url, NormalHostAndPort(publisher)), allowed);
}

// NormalHostAndPort lower-cases the host, drops a trailing dot and keeps any port. It returns an
// empty string for anything that is not a bare host with an optional port in the range 1 to 65535,
// and that empty result is what marks a refusal here.
void tst_HarvestCore::hostAndPort_data()
{
    QTest::addColumn<QString>("hostPort");
    QTest::addColumn<QString>("normal"); // empty: refused
    QTest::newRow("name") << u"publisher.example"_s << u"publisher.example"_s;
    QTest::newRow("name and port") << u"Publisher.Example.:80"_s << u"publisher.example:80"_s;
    QTest::newRow("address and port") << u"127.0.0.1:8471"_s << u"127.0.0.1:8471"_s;
    QTest::newRow("IPv6 and port") << u"[::1]:8080"_s << u"[::1]:8080"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("scheme") << u"http://publisher.example"_s << QString();
    QTest::newRow("path") << u"publisher.example/pod"_s << QString();
    QTest::newRow("query") << u"publisher.example?a=1"_s << QString();
    QTest::newRow("user") << u"me@publisher.example"_s << QString();
    QTest::newRow("blank") << u"publisher example"_s << QString();
    QTest::newRow("port not a number") << u"publisher.example:http"_s << QString();
    QTest::newRow("port too large") << u"publisher.example:65536"_s << QString();
    QTest::newRow("port zero") << u"publisher.example:0"_s << QString();
    QTest::newRow("colon without port") << u"publisher.example:"_s << QString();
    QTest::newRow("port alone") << u":8471"_s << QString();
}

void tst_HarvestCore::hostAndPort()
{
    QFETCH(QString, hostPort);
    QFETCH(QString, normal);
    // IsHostAndPort must be true exactly when the normal form is non-empty.
    QCOMPARE(IsHostAndPort(hostPort), !normal.isEmpty());
    QCOMPARE(NormalHostAndPort(hostPort), normal);
}

// DayOfPageUrl reads the month, day and year parameters in any order, with one or two digits each.
// A two-digit year is read in the 2000s, so year=10 gives 2010. If a parameter is missing, is not
// a number or names an impossible day, the result is an invalid QDate.
void tst_HarvestCore::dayOfPageUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QDate>("day");
    const QString page = u"http://h/cgi-bin/pod/PhotoOfTheDay.cgi?"_s;
    QTest::newRow("day page") << page + u"month=04&day=21&year=01"_s << QDate(2001, 4, 21);
    QTest::newRow("other order, one digit")
        << page + u"year=10&day=5&month=3"_s << QDate(2010, 3, 5);
    QTest::newRow("no year") << page + u"month=04&day=21"_s << QDate();
    QTest::newRow("not a number") << page + u"month=04&day=x1&year=01"_s << QDate();
    QTest::newRow("no such day") << page + u"month=02&day=30&year=01"_s << QDate();
    QTest::newRow("index") << u"http://h/pod/index.html"_s << QDate();
}

void tst_HarvestCore::dayOfPageUrl()
{
    QFETCH(QString, url);
    QFETCH(QDate, day);
    QCOMPARE(DayOfPageUrl(url), day);
}

// NewestDateOnEarth gives the calendar date at UTC+14. At 09:59 UTC it is 23:59 there, still the
// 13th. At 10:00 UTC it is 00:00 on the 14th there.
void tst_HarvestCore::newestDateOnEarth_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDate>("newest");
    const auto utc = [](int day, int hour, int minute) {
        return QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::UTC);
    };
    QTest::newRow("UTC morning: still the same day at UTC+14") << utc(13, 9, 59) << Today;
    QTest::newRow("10:00 UTC: the next day begins at UTC+14") << utc(13, 10, 0) << Today.addDays(1);
    // From 10:00 UTC on the 13th the newest date stays the 14th until the day ends.
    QTest::newRow("UTC evening") << utc(13, 23, 59) << Today.addDays(1);
    // The same moment, told in the far west (UTC-12, still the 12th there).
    QTest::newRow("a time in another zone")
        << QDateTime(QDate(2026, 12, 12), QTime(23, 0), Qt::OffsetFromUTC, -12 * 3600)
        << Today.addDays(1);
}

void tst_HarvestCore::newestDateOnEarth()
{
    QFETCH(QDateTime, now);
    QFETCH(QDate, newest);
    // Only the instant counts, not the offset it is written in. 23:00 at UTC-12 on the 12th is
    // 11:00 UTC on the 13th, which is 01:00 on the 14th at UTC+14.
    QCOMPARE(NewestDateOnEarth(now), newest);
}

// A claimed day no later than the newest date is kept. It is noted when it lies more than one day
// from the day in the address: one day apart is not noted, thirty days apart is. A claim past the
// newest date is replaced by the address's day, with a note, if that day is possible. If the
// address gives no day, or one that is also too new, the page cannot be read.
void tst_HarvestCore::dayToRecord_data()
{
    QTest::addColumn<QDate>("claimed");
    QTest::addColumn<QDate>("addressDay");
    QTest::addColumn<QDate>("day"); // invalid: the page is unreadable
    QTest::addColumn<bool>("noted");
    const QDate apr22(2001, 4, 22);
    const QDate ahead = Today.addYears(10);
    QTest::newRow("claim is the address's day") << apr22 << apr22 << apr22 << false;
    QTest::newRow("one day apart") << apr22 << apr22.addDays(1) << apr22 << false;
    QTest::newRow("no day in the address") << apr22 << QDate() << apr22 << false;
    QTest::newRow("the newest date on Earth is possible")
        << Today.addDays(1) << Today << Today.addDays(1) << false;
    QTest::newRow("years ahead, address's day instead") << ahead << apr22 << apr22 << true;
    // Today plus two is one day past the newest date, so the address's day (Today) is recorded
    // instead and the swap is noted.
    QTest::newRow("a day begun nowhere") << Today.addDays(2) << Today << Today << true;
    QTest::newRow("years ahead, no day in the address") << ahead << QDate() << QDate() << false;
    QTest::newRow("years ahead, address ahead as well") << ahead << ahead << QDate() << false;
    QTest::newRow("far from the address, in the past")
        << apr22.addDays(-30) << apr22 << apr22.addDays(-30) << true;
}

void tst_HarvestCore::dayToRecord()
{
    QFETCH(QDate, claimed);
    QFETCH(QDate, addressDay);
    QFETCH(QDate, day);
    QFETCH(bool, noted);
    // The newest date on Earth is the day after Today here.
    const RecordedDay recorded = DayToRecord(claimed, addressDay, Today.addDays(1));
    QCOMPARE(recorded.day, day);
    // The noted flag has meaning only when a day was recorded, so it is compared only for valid
    // days.
    if (day.isValid())
        QCOMPARE(recorded.noted, noted);
}

void tst_HarvestCore::readsDayPage()
{
    // The texts are read by position. The first span gives the date text, the second gives where,
    // the fourth gives who and the sixth gives related. The photo name is the last part of the
    // photo link's address.
    const std::optional<DayPageTexts> texts = ReadDayPageTexts(dayPage());
    QVERIFY(texts);
    QCOMPARE(texts->title, u"Harbour \"light\""_s);
    QCOMPARE(texts->dateText, u"Tuesday, March 13, 2001"_s);
    QCOMPARE(texts->where, u"Lisbon, <i>Portugal</i>"_s);
    QCOMPARE(texts->who, u"Ana's boat"_s);
    QCOMPARE(texts->related, u"See also <a href=\"x\">this</a>"_s);
    QCOMPARE(texts->photoFileName, u"20010313_harbour.jpg"_s);

    // Every text but the photo file name goes into the row in stored form.
    PageSnapshot odd = dayPage();
    // This photo address has an apostrophe and no /pod/ part; it is still found through its
    // sm_wallpaper segment.
    odd.links[1].href = u"http://h/sm_wallpaper/it's.jpg"_s;
    const DayTexts row = StoredDayTexts(*ReadDayPageTexts(odd));
    // The stored form turns a double quote into #034, an apostrophe into #039 and '#' into #035,
    // so "#1" becomes "#0351". It keeps '<' and '>' and writes each letter outside ASCII as
    // several #-codes. Only the photo name stays exactly as read.
    QCOMPARE(row.Title, u"Harbour #034light#034"_s);
    QCOMPARE(row.Date, u"Tuesday, March 13, 2001"_s);
    QCOMPARE(row.Where, u"Lisbon, <i>Portugal</i>"_s);
    QCOMPARE(row.Who, u"Ana#039s boat"_s);
    QCOMPARE(row.Disc, u"No. #0351 #226#128#148 caf#195#169 #230#184#175"_s);
    QCOMPARE(row.Related, u"See also <a href=#034x#034>this</a>"_s);
    QCOMPARE(row.Photo, u"it's.jpg"_s);

    // Texts longer than any day's are cut at recording (a letter outside the basic plane kept
    // whole or not at all), and named with their length on the page.
    DayPageTexts huge = *ReadDayPageTexts(dayPage());
    // When no text is too long, the list of overlong texts is empty.
    QCOMPARE(OverlongTexts(huge), QString());
    // "<b" repeated MaxDayTextChars times is twice the limit, so the cut keeps half as many
    // repeats. The report of 131072 for this title therefore puts the limit at 65536 UTF-16 units.
    huge.title = u"<b"_s.repeated(MaxDayTextChars);
    // The emoji takes two UTF-16 units, at positions limit minus one and limit. It would be split
    // by the cut, so it is dropped whole, leaving limit minus one letters. The report gives 65537
    // units.
    huge.who = QString(MaxDayTextChars - 1, u'a') + u"\U0001F600"_s;
    const DayTexts cut = StoredDayTexts(huge);
    QCOMPARE(cut.Title, u"<b"_s.repeated(MaxDayTextChars / 2));
    QCOMPARE(cut.Who, QString(MaxDayTextChars - 1, u'a'));
    // Each overlong text is named by its column and its length before the cut, and the entries are
    // joined with ", ".
    QCOMPARE(OverlongTexts(huge), u"Pod_Title 131072, Pod_Who 65537"_s);
}

// The sixth span counts as related only when its class is exactly "titlesbody", with the same case
// and no other class. Even when it does not count, the page is still readable and only related is
// empty.
void tst_HarvestCore::relatedNeedsExactClass_data()
{
    QTest::addColumn<QString>("sixthClass");
    QTest::addColumn<bool>("related");
    QTest::newRow("titlesbody") << u"titlesbody"_s << true;
    QTest::newRow("other case") << u"TitlesBody"_s << false;
    QTest::newRow("other class") << u"caption"_s << false;
    QTest::newRow("two classes") << u"titlesbody x"_s << false;
    QTest::newRow("no class") << u""_s << false;
}

void tst_HarvestCore::relatedNeedsExactClass()
{
    QFETCH(QString, sixthClass);
    QFETCH(bool, related);
    const std::optional<DayPageTexts> texts = ReadDayPageTexts(dayPage(sixthClass));
    QVERIFY(texts);
    QCOMPARE(!texts->related.isEmpty(), related);
}

// A page is unreadable if it has fewer than six spans, any span without text (the sixth included),
// or no title. Each row starts again from dayPage(), so it carries a single fault.
void tst_HarvestCore::unreadablePages_data()
{
    QTest::addColumn<PageSnapshot>("page");
    PageSnapshot page = dayPage();
    page.spans.removeLast();
    QTest::newRow("five spans") << page;
    QTest::newRow("no spans") << PageSnapshot();
    page = dayPage();
    page.spans[2].innerHtml = QString();
    QTest::newRow("a span without text") << page;
    page = dayPage();
    page.spans[5].innerHtml = QString();
    QTest::newRow("related without text") << page;
    page = dayPage();
    page.title = QString();
    QTest::newRow("no title") << page;
}

void tst_HarvestCore::unreadablePages()
{
    QFETCH(PageSnapshot, page);
    QVERIFY(!ReadDayPageTexts(page));
}

// The photo link is the first link whose address contains sm_wallpaper, and the photo name is the
// part after its last slash, which is empty for an address ending in a slash. The next link is the
// first whose inner HTML contains lower-case "next"; "Next" and "NEXT" do not count.
void tst_HarvestCore::linkRules_data()
{
    QTest::addColumn<QList<PageSnapshot::Link>>("links");
    QTest::addColumn<QString>("photo");
    QTest::addColumn<QString>("next");
    using L = QList<PageSnapshot::Link>;
    QTest::newRow("none") << L{} << QString() << QString();
    QTest::newRow("first of each wins") << L{{u"http://h/a/sm_wallpaper/one.jpg"_s, u"next"_s},
                                             {u"http://h/a/sm_wallpaper/two.jpg"_s, u"next"_s}}
                                        << u"one.jpg"_s << u"http://h/a/sm_wallpaper/one.jpg"_s;
    QTest::newRow("capital Next is not followed")
        << L{{u"http://h/p?1"_s, u"Next"_s}, {u"http://h/p?2"_s, u"NEXT day"_s}} << QString()
        << QString();
    QTest::newRow("next inside markup")
        << L{{u"http://h/p?1"_s, u"Next"_s}, {u"http://h/p?2"_s, u"<b>next</b> &gt;"_s}}
        << QString() << u"http://h/p?2"_s;
    // The link text "sm_wallpaper" does not make a photo link. Only the address does, even a
    // relative one with no slash.
    QTest::newRow("photo name is in the target, not the text")
        << L{{u"http://h/x.jpg"_s, u"sm_wallpaper"_s}, {u"sm_wallpaper.jpg"_s, u""_s}}
        << u"sm_wallpaper.jpg"_s << QString();
    QTest::newRow("photo link ending in a slash")
        << L{{u"http://h/pod/sm_wallpaper/"_s, u""_s}} << u""_s << QString();
}

void tst_HarvestCore::linkRules()
{
    QFETCH(QList<PageSnapshot::Link>, links);
    QFETCH(QString, photo);
    QFETCH(QString, next);
    PageSnapshot page = dayPage();
    page.links = links;
    // The result is used without a check because links do not affect whether a page is readable.
    // With six spans and a title, even the "none" row reads.
    QCOMPARE(ReadDayPageTexts(page)->photoFileName, photo);
    QCOMPARE(NextDayLink(page), next);
}

// IsPlainPhotoFileName refuses an empty name, "." and "..", and any name with a slash, a backslash
// or a NUL character. Dots inside a name are allowed.
void tst_HarvestCore::plainFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("photo") << u"20010313_harbour.jpg"_s << true;
    QTest::newRow("dots inside") << u"a..b.jpg"_s << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("dot") << u"."_s << false;
    QTest::newRow("dot dot") << u".."_s << false;
    QTest::newRow("slash") << u"../x.jpg"_s << false;
    QTest::newRow("backslash") << u"..\\x.jpg"_s << false;
    QTest::newRow("NUL") << (u"x"_s + QChar(0) + u".jpg"_s) << false;
}

void tst_HarvestCore::plainFileName()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(IsPlainPhotoFileName(name), plain);
}

void tst_HarvestCore::snapshotFromScriptResult()
{
    // The script result is a map. Spans are given as [innerHtml, className] pairs and links as
    // [href, innerHtml] pairs.
    const QVariantMap result{
        {u"title"_s, u"T"_s},
        {u"spans"_s, QVariantList{QVariantList{u"a"_s, u"c"_s}, QVariantList{QVariant(), 5}}},
        {u"links"_s, QVariantList{QVariantList{u"http://h/x"_s, u""_s}}}};
    const PageSnapshot page = PageSnapshot::fromScriptResult(result);
    QCOMPARE(page.title, u"T"_s);
    QCOMPARE(page.spans.size(), 2);
    QCOMPARE(page.spans[0].innerHtml, u"a"_s);
    QCOMPARE(page.spans[0].className, u"c"_s);
    // A null variant and the number 5 both become null strings rather than text. An empty string
    // stays a non-null empty string, as the link shows.
    QVERIFY(page.spans[1].innerHtml.isNull());
    QVERIFY(page.spans[1].className.isNull());
    QCOMPARE(page.links.size(), 1);
    QCOMPARE(page.links[0].href, u"http://h/x"_s);
    QVERIFY(!page.links[0].innerHtml.isNull());
    // Anything other than a map gives an empty snapshot.
    QVERIFY(PageSnapshot::fromScriptResult(QVariant()).spans.isEmpty());
}

// ReadDateText accepts names and numbers in many orders, with English month names under any
// locale. Whole-number orders follow the locale: month first in en_US, day first in en_GB. When
// the locale's order gives an impossible date, the other order is tried.
void tst_HarvestCore::dateText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDate>("expected");
    const QDate d{2001, 3, 13};
    QTest::newRow("weekday, month day, year") << u"Tuesday, March 13, 2001"_s << u"en_US"_s << d;
    QTest::newRow("month day, year") << u"March 13, 2001"_s << u"en_US"_s << d;
    QTest::newRow("short month") << u"Mar 13 2001"_s << u"en_US"_s << d;
    QTest::newRow("short weekday and month") << u"Tue. 13-Mar-01"_s << u"en_US"_s << d;
    QTest::newRow("day month year") << u"13 March 2001"_s << u"en_US"_s << d;
    QTest::newRow("upper case, ordinal") << u"MARCH 13TH, 2001"_s << u"en_US"_s << d;
    QTest::newRow("year first with name") << u"2001 March 13"_s << u"en_US"_s << d;
    QTest::newRow("Sept") << u"Sept 9, 2002"_s << u"en_US"_s << QDate(2002, 9, 9);
    QTest::newRow("blanks around") << u"  \tMarch 13, 2001 "_s << u"en_US"_s << d;
    QTest::newRow("with a time") << u"3/13/2001 10:30:00 PM"_s << u"en_US"_s << d;
    QTest::newRow("US numbers") << u"03/13/2001"_s << u"en_US"_s << d;
    QTest::newRow("US two-digit year") << u"3/13/01"_s << u"en_US"_s << d;
    QTest::newRow("US order, swapped when needed") << u"13/03/2001"_s << u"en_US"_s << d;
    QTest::newRow("US order is month first") << u"04/01/2001"_s << u"en_US"_s << QDate(2001, 4, 1);
    QTest::newRow("UK order is day first") << u"04/01/2001"_s << u"en_GB"_s << QDate(2001, 1, 4);
    QTest::newRow("German") << u"Dienstag, 13. März 2001"_s << u"de_DE"_s << d;
    QTest::newRow("German numbers") << u"13.03.01"_s << u"de_DE"_s << d;
    QTest::newRow("English names under any locale") << u"13 March 2001"_s << u"de_DE"_s << d;
    QTest::newRow("Chinese") << u"2001年3月13日"_s << u"zh_CN"_s << d;
    QTest::newRow("ISO") << u"2001-03-13"_s << u"en_GB"_s << d;
    // A two-digit year can fall on either side of 2000: 99 is read as 1999 and 29 as 2029.
    QTest::newRow("year 1999") << u"12/31/99"_s << u"en_US"_s << QDate(1999, 12, 31);
    QTest::newRow("year 2029") << u"1/1/29"_s << u"en_US"_s << QDate(2029, 1, 1);
    // A lone number is a day count from 30 December 1899, so 0 gives that day and 36963 gives 13
    // March 2001. Any fraction is ignored, and a count too large gives an invalid date.
    QTest::newRow("serial") << u"36963"_s << u"en_US"_s << d;
    QTest::newRow("serial with a fraction") << u"36963.75"_s << u"en_US"_s << d;
    QTest::newRow("serial zero") << u"0"_s << u"en_US"_s << QDate(1899, 12, 30);
    QTest::newRow("empty") << u""_s << u"en_US"_s << QDate();
    QTest::newRow("words") << u"yesterday"_s << u"en_US"_s << QDate();
    // Any word that is not part of a date makes the whole text unreadable, and so do two month
    // names together.
    QTest::newRow("unknown word") << u"March 13, 2001 at noon"_s << u"en_US"_s << QDate();
    QTest::newRow("no such day") << u"February 30, 2001"_s << u"en_US"_s << QDate();
    QTest::newRow("no day") << u"March 2001"_s << u"en_US"_s << QDate();
    QTest::newRow("two months") << u"March May 13, 2001"_s << u"en_US"_s << QDate();
    QTest::newRow("neither order") << u"13/13/2001"_s << u"en_US"_s << QDate();
    QTest::newRow("four numbers") << u"1/2/3/4"_s << u"en_US"_s << QDate();
    QTest::newRow("serial too large") << u"99999999"_s << u"en_US"_s << QDate();
}

void tst_HarvestCore::dateText()
{
    QFETCH(QString, text);
    QFETCH(QString, locale);
    QFETCH(QDate, expected);
    QCOMPARE(ReadDateText(text, QLocale(locale)), expected);
}

// RetryAfterSeconds reads either seconds, with blanks trimmed, or an HTTP date in GMT. A date
// gives the seconds left from now: 12:01:30 minus 12:00:00 is 90. A past date, a date without a
// zone, a negative number, a word or no header at all gives 0.
void tst_HarvestCore::retryAfter_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<qint64>("seconds");

    QTest::newRow("seconds") << QByteArray("120") << qint64(120);
    QTest::newRow("seconds with spaces") << QByteArray(" 5 ") << qint64(5);
    QTest::newRow("none") << QByteArray() << qint64(0);
    QTest::newRow("negative") << QByteArray("-3") << qint64(0);
    QTest::newRow("words") << QByteArray("soon") << qint64(0);
    QTest::newRow("date ahead") << QByteArray("Sun, 13 Dec 2026 12:01:30 GMT") << qint64(90);
    QTest::newRow("date gone by") << QByteArray("Sun, 13 Dec 2026 11:59:00 GMT") << qint64(0);
    QTest::newRow("date without zone") << QByteArray("Sun, 13 Dec 2026 12:01:30") << qint64(0);
}

void tst_HarvestCore::retryAfter()
{
    QFETCH(QByteArray, header);
    QFETCH(qint64, seconds);
    // The fixed moment 12:00 UTC makes the date rows exact.
    const QDateTime now(QDate(2026, 12, 13), QTime(12, 0), QTimeZone::utc());
    QCOMPARE(RetryAfterSeconds(header, now), seconds);
}

// This macro supplies main without creating an application object.
QTEST_APPLESS_MAIN(tst_HarvestCore)
void tst_HarvestCore::archiveDayCount_data()
{
    // ArchiveDayCount counts the archive days from first to last, both included, and leaves out
    // the gap. From 13 March to 25 April that is 1 plus the 21st to the 25th, so 6. A span lying
    // wholly inside the gap, or given backwards, counts 0.
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<int>("days");
    QTest::newRow("one day") << QDate(2001, 4, 21) << QDate(2001, 4, 21) << 1;
    QTest::newRow("across the gap") << QDate(2001, 3, 13) << QDate(2001, 4, 25) << 6;
    // Starting inside the gap counts only 21 and 22 April.
    QTest::newRow("from inside the gap") << QDate(2001, 4, 1) << QDate(2001, 4, 22) << 2;
    QTest::newRow("all inside the gap") << QDate(2001, 3, 14) << QDate(2001, 4, 20) << 0;
    QTest::newRow("a leap year") << QDate(2004, 1, 1) << QDate(2004, 12, 31) << 366;
    QTest::newRow("backwards") << QDate(2001, 4, 25) << QDate(2001, 4, 21) << 0;
}

void tst_HarvestCore::archiveDayCount()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(int, days);
    QCOMPARE(ArchiveDayCount(first, last), days);
}

#include "tst_harvestcore.moc"
