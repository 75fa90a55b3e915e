#include "samplepub/SamplePublisher.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

#include <httplib.h>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// ok is set only when a response arrives. On a refused connection, a timeout or a body cut short,
// every field keeps its default.
struct Reply
{
    bool ok = false; // a complete response arrived
    int status = 0;
    QByteArray body;
    QString contentType;
    QString lastModified;
};

Reply fetch(const SamplePublisher& pub, const QString& pathWithQuery)
{
    // Each fetch builds its own client, so every call uses a new connection to the publisher's
    // current port.
    httplib::Client client("127.0.0.1", pub.port());
    // Ten seconds is longer than the 3500 ms delay in slowResponses. The one-minute wait in
    // stopEndsWaitingResponse uses its own client instead.
    client.set_read_timeout(10);
    Reply reply;
    // httplib's result is false when no complete response came back, and cutBody and
    // stopEndsWaitingResponse depend on that.
    if (auto res = client.Get(pathWithQuery.toStdString())) {
        reply.ok = true;
        reply.status = res->status;
        reply.body = QByteArray::fromStdString(res->body);
        reply.contentType = QString::fromStdString(res->get_header_value("Content-Type"));
        // get_header_value gives an empty string for an absent header, so lastModified is empty
        // when the publisher sends none.
        reply.lastModified = QString::fromStdString(res->get_header_value("Last-Modified"));
    }
    return reply;
}

QString unescape(QString text)
{
    // &amp; is replaced last, so "&amp;lt;" becomes "&lt;" and not "<". For example, "Tom &amp;
    // Jerry" becomes "Tom & Jerry". Only these three entities are turned back.
    return text.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&amp;"_s, u"&"_s);
}

// What the collector reads of a page: its title, the SPANs and the links in document order.
struct PageShape
{
    QString title;
    // spanClasses and spans run in parallel, filled from the same match. An entry is empty when
    // that SPAN has no class attribute.
    QStringList spanClasses;
    QStringList spans;
    // hrefs and linkTexts run in parallel. hrefs are unescaped but link texts are kept raw, so a
    // text like "next &raquo;" keeps its entity.
    QStringList hrefs;
    QStringList linkTexts;

    // Returns the first href that contains part, compared case-sensitively, or an empty string
    // when none does.
    QString firstHrefHolding(const QString& part) const
    {
        for (const QString& h : hrefs) {
            if (h.contains(part))
                return h;
        }
        return {};
    }
    // The match is case-sensitive, so "next" and "Next" find different links. The href
    // out-parameter is written only on a match, so the caller's empty string stays when nothing is
    // found.
    QString firstLinkTextHolding(const QString& part, QString* href = nullptr) const
    {
        for (qsizetype i = 0; i < linkTexts.size(); ++i) {
            if (linkTexts.at(i).contains(part)) {
                if (href)
                    *href = hrefs.at(i);
                return linkTexts.at(i);
            }
        }
        return {};
    }
};

PageShape readPage(const QByteArray& html)
{
    const QString text = QString::fromUtf8(html);
    // With this option, .*? also crosses line breaks inside a title, SPAN or link.
    const auto opts = QRegularExpression::DotMatchesEverythingOption;
    PageShape shape;
    shape.title =
        unescape(QRegularExpression(u"<title>(.*?)</title>"_s, opts).match(text).captured(1));
    auto spans =
        QRegularExpression(u"<span(?: class=\"([^\"]*)\")?>(.*?)</span>"_s, opts).globalMatch(text);
    while (spans.hasNext()) {
        const auto m = spans.next();
        shape.spanClasses << m.captured(1);
        shape.spans << m.captured(2);
    }
    // Only anchors whose one attribute is href are seen.
    auto links = QRegularExpression(u"<a href=\"([^\"]*)\">(.*?)</a>"_s, opts).globalMatch(text);
    while (links.hasNext()) {
        const auto m = links.next();
        shape.hrefs << unescape(m.captured(1));
        shape.linkTexts << m.captured(2);
    }
    return shape;
}

} // namespace

class tst_SamplePublisher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dayPage_data();
    void dayPage();
    void statuses_data();
    void statuses();
    void photos_data();
    void photos();
    void photosAreTheSameOnEveryThread();
    void lastModifiedSetting();
    void archiveTexts();
    void missingAndTransient();
    void cutBody();
    void pageFaults();
    void slowResponses();
    void stopEndsWaitingResponse();
    void busyPortRefused();

private:
    std::unique_ptr<SamplePublisher> pub;
};

// QTest runs init before each test function, so each test starts with a fresh publisher with no
// faults and an archive ending 2001-04-25.
void tst_SamplePublisher::init()
{
    pub = std::make_unique<SamplePublisher>(QDate(2001, 4, 25));
    QVERIFY(pub->start());
    QVERIFY(pub->port() != 0);
    QCOMPARE(pub->hostPort(), u"127.0.0.1:"_s + QString::number(pub->port()));
}

void tst_SamplePublisher::cleanup()
{
    // Destroying the publisher frees its port before the next init.
    pub.reset();
}

void tst_SamplePublisher::dayPage_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDate>("next"); // invalid: no next link
    QTest::addColumn<bool>("trap");  // a link "Next ..." that leads elsewhere
    // The archive is 2001-03-13, then a gap, then 04-21 to 04-25. That is why the first day's next
    // link jumps to 04-21.
    QTest::newRow("first day jumps the gap") << QDate(2001, 3, 13) << QDate(2001, 4, 21) << false;
    QTest::newRow("day after the gap") << QDate(2001, 4, 21) << QDate(2001, 4, 22) << true;
    QTest::newRow("ordinary day") << QDate(2001, 4, 22) << QDate(2001, 4, 23) << false;
    QTest::newRow("day before the last") << QDate(2001, 4, 24) << QDate(2001, 4, 25) << false;
    QTest::newRow("last day") << QDate(2001, 4, 25) << QDate() << true;
}

void tst_SamplePublisher::dayPage()
{
    QFETCH(QDate, day);
    QFETCH(QDate, next);
    QFETCH(bool, trap);
    const Reply r = fetch(*pub, SamplePublisher::dayPagePath(day));
    QVERIFY(r.ok);
    QCOMPARE(r.status, 200);
    QVERIFY(r.contentType.startsWith(u"text/html"_s));
    QVERIFY(r.body.contains("<meta charset=\"utf-8\">"));

    const SampleDay t = SamplePublisher::dayFor(day);
    const PageShape page = readPage(r.body);
    QCOMPARE(page.title, t.title);
    // The five fixed texts are followed by a sixth SPAN, whose class tells whether it holds
    // related text.
    QVERIFY(page.spans.size() >= 6);
    const QStringList expected = {t.dateText, t.where, t.when, t.who, t.description};
    QCOMPARE(page.spans.mid(0, 5), expected);
    // at(5) is reachable because at least six SPANs were checked above. The class is "titlesbody"
    // exactly when the day has related text.
    QCOMPARE(page.spanClasses.at(5) == u"titlesbody"_s, !t.related.isEmpty());
    if (!t.related.isEmpty())
        QCOMPARE(page.spans.at(5), t.related);

    const QString photoHref = page.firstHrefHolding(u"sm_wallpaper"_s);
    // Keeps what follows the last slash; for example, "…/sm_wallpaper/NAME" gives NAME.
    QCOMPARE(photoHref.mid(photoHref.lastIndexOf(u'/') + 1), t.photoFileName);

    QString nextHref;
    page.firstLinkTextHolding(u"next"_s, &nextHref);
    // On the last day next is invalid, so no lowercase "next" link may exist and nextHref stays
    // empty.
    QCOMPARE(nextHref, next.isValid() ? SamplePublisher::dayPagePath(next) : QString());
    // The capitalised "Next" link is found only on trap rows, because the search is
    // case-sensitive.
    const QString trapText = page.firstLinkTextHolding(u"Next"_s);
    QCOMPARE(!trapText.isEmpty(), trap);
    if (trap && next.isValid())
        QVERIFY(page.linkTexts.indexOf(trapText) < page.linkTexts.indexOf(u"next &raquo;"_s));
}

void tst_SamplePublisher::statuses_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    const QString cgi = u"/cgi-bin/pod/PhotoOfTheDay.cgi?"_s;
    QTest::newRow("index") << u"/pod/index.html"_s << 200;
    QTest::newRow("home") << u"/"_s << 200;
    QTest::newRow("donate") << u"/donate.htm"_s << 200;
    QTest::newRow("endonate") << u"/endonate.htm"_s << 200;
    // These rows sit at the archive's edges: the day before the first, both ends of the gap, and
    // the day after init's last. Then come an impossible date, a month that is not a number, and a
    // query with no year. Years are given as two digits.
    QTest::newRow("day before the archive") << cgi + u"month=03&day=12&year=01"_s << 404;
    QTest::newRow("gap start") << cgi + u"month=03&day=14&year=01"_s << 404;
    QTest::newRow("gap end") << cgi + u"month=04&day=20&year=01"_s << 404;
    QTest::newRow("after the last day") << cgi + u"month=04&day=26&year=01"_s << 404;
    QTest::newRow("no such date") << cgi + u"month=02&day=30&year=01"_s << 404;
    QTest::newRow("not a number") << cgi + u"month=4x&day=21&year=01"_s << 404;
    QTest::newRow("missing year") << cgi + u"month=04&day=21"_s << 404;
    QTest::newRow("unknown path") << u"/pod/other.html"_s << 404;
    QTest::newRow("unknown photo") << u"/pod/pictures/normal/20010421_nothing.jpg"_s << 404;
    // 2001-04-01 falls inside the gap.
    QTest::newRow("photo of a gap day") << u"/pod/pictures/normal/20010401_fox.jpg"_s << 404;
    QTest::newRow("unknown picture folder")
        << u"/pod/pictures/huge/"_s + SamplePublisher::dayFor(QDate(2001, 4, 21)).photoFileName
        << 404;
}

void tst_SamplePublisher::statuses()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    const Reply r = fetch(*pub, path);
    QVERIFY(r.ok);
    QCOMPARE(r.status, status);
    // Even a 404 answer carries a body.
    QVERIFY(!r.body.isEmpty());
    // Each test function gets a new publisher, so the requested path has been counted exactly
    // once.
    QCOMPARE(pub->requestCount(path), 1);
}

void tst_SamplePublisher::photos_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QSize>("size");
    QTest::newRow("normal") << u"normal"_s << QSize(640, 427);
    QTest::newRow("large") << u"lg_wallpaper"_s << QSize(1600, 1000);
    QTest::newRow("small") << u"sm_wallpaper"_s << QSize(800, 500);
}

void tst_SamplePublisher::photos()
{
    QFETCH(QString, folder);
    QFETCH(QSize, size);
    const QString name = SamplePublisher::dayFor(QDate(2001, 3, 13)).photoFileName;
    const QString path = u"/pod/pictures/"_s + folder + u'/' + name;
    const Reply r = fetch(*pub, path);
    QVERIFY(r.ok);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.contentType, u"image/jpeg"_s);
    // By default Last-Modified is noon GMT of the photo's day, in HTTP date form.
    QCOMPARE(r.lastModified, u"Tue, 13 Mar 2001 12:00:00 GMT"_s);
    QImage image;
    QVERIFY(image.loadFromData(r.body, "JPEG"));
    QCOMPARE(image.size(), size);
    // The same bytes again, and a different day gives a different picture.
    QCOMPARE(fetch(*pub, path).body, r.body);
    const QString other = SamplePublisher::dayFor(QDate(2001, 4, 21)).photoFileName;
    QVERIFY(fetch(*pub, u"/pod/pictures/"_s + folder + u'/' + other).body != r.body);
}

void tst_SamplePublisher::photosAreTheSameOnEveryThread()
{
    // Two publishers (each with a cache of its own) draw the same large photos at once on two
    // threads, in opposite orders, while a third draws the other sizes: every photo comes out
    // with the same bytes, and the same as drawn on the main thread.
    const QDate last(2001, 7, 9);
    const QList<QDate> days = SamplePublisher::archiveDays(last);
    QVERIFY(days.size() >= 80);
    // None of the three publishers is started; photoBytes is called directly, without HTTP.
    SamplePublisher first(last);
    SamplePublisher second(last);
    SamplePublisher third(last);
    const auto path = [](const QString& folder, const QDate& day) -> QString {
        return u"/pod/pictures/"_s + folder + u'/' + SamplePublisher::dayFor(day).photoFileName;
    };
    // Both lists are sized in advance, so thread a writes only forward and thread b only backward.
    // Neither is read before the joins.
    QList<QByteArray> forward(days.size());
    QList<QByteArray> backward(days.size());
    std::thread a([&] {
        for (qsizetype i = 0; i < days.size(); ++i)
            forward[i] = first.photoBytes(path(u"lg_wallpaper"_s, days.at(i)));
    });
    std::thread b([&] {
        for (qsizetype i = days.size() - 1; i >= 0; --i)
            backward[i] = second.photoBytes(path(u"lg_wallpaper"_s, days.at(i)));
    });
    std::thread c([&] {
        for (const QDate& day : days) {
            third.photoBytes(path(u"normal"_s, day));
            third.photoBytes(path(u"sm_wallpaper"_s, day));
        }
    });
    a.join();
    b.join();
    c.join();
    QStringList differing;
    for (qsizetype i = 0; i < days.size(); ++i) {
        QVERIFY(!forward.at(i).isEmpty());
        if (forward.at(i) != backward.at(i) ||
            (i % 10 == 0 && third.photoBytes(path(u"lg_wallpaper"_s, days.at(i))) != forward.at(i)))
            differing << days.at(i).toString(Qt::ISODate);
    }
    QVERIFY2(differing.isEmpty(), qPrintable(differing.join(u' ')));
}

void tst_SamplePublisher::lastModifiedSetting()
{
    const QString path =
        u"/pod/pictures/normal/"_s + SamplePublisher::dayFor(QDate(2001, 4, 22)).photoFileName;
    QCOMPARE(fetch(*pub, path).lastModified, u"Sun, 22 Apr 2001 12:00:00 GMT"_s);
    // An invalid QDateTime drops the header altogether. resetFaults brings back the per-day
    // default, so this setting counts among the faults.
    pub->setLastModified(QDateTime(QDate(2003, 1, 5), QTime(8, 9, 10), Qt::UTC));
    QCOMPARE(fetch(*pub, path).lastModified, u"Sun, 05 Jan 2003 08:09:10 GMT"_s);
    pub->setLastModified(QDateTime());
    const Reply bare = fetch(*pub, path);
    QCOMPARE(bare.status, 200);
    QCOMPARE(bare.lastModified, QString());
    pub->resetFaults();
    QCOMPARE(fetch(*pub, path).lastModified, u"Sun, 22 Apr 2001 12:00:00 GMT"_s);
}

// Over a few months the texts hold what real pages hold, and both kinds of sixth SPAN occur.
void tst_SamplePublisher::archiveTexts()
{
    const QList<QDate> days = SamplePublisher::archiveDays(QDate(2001, 6, 30));
    QCOMPARE(days.first(), QDate(2001, 3, 13));
    QCOMPARE(days.at(1), QDate(2001, 4, 21));
    QCOMPARE(days.last(), QDate(2001, 6, 30));
    // One first day plus April 21–30 (10), May (31) and June (30) gives 1 + 71.
    QCOMPARE(days.size(), 1 + 71);
    // A last day before the first archive day gives no days.
    QVERIFY(SamplePublisher::archiveDays(QDate(2001, 3, 12)).isEmpty());

    QString all;
    int related = 0;
    QSet<QString> names;
    for (const QDate& d : days) {
        const SampleDay t = SamplePublisher::dayFor(d);
        // dayFor gives the same texts for the same date every time.
        QCOMPARE(SamplePublisher::dayFor(d).description, t.description);
        QCOMPARE(t.date, d);
        QVERIFY(t.photoFileName.startsWith(d.toString(u"yyyyMMdd_"_s)));
        QVERIFY(!t.title.isEmpty() && !t.where.isEmpty() && !t.when.isEmpty());
        QVERIFY(!t.who.isEmpty() && !t.description.isEmpty());
        names.insert(t.photoFileName);
        related += t.related.isEmpty() ? 0 : 1;
        all += t.title + t.where + t.when + t.who + t.description + t.related;
    }
    QCOMPARE(names.size(), days.size());
    QVERIFY(related > 0 && related < days.size());
    // Each needle must occur somewhere in the months' texts.
    for (const QString& needle : {u"\""_s, u"'"_s, u"#"_s, u"<i>"_s, u"<b>"_s, u"<a href="_s,
                                  u"é"_s, u"ü"_s, u"東京"_s, u"&amp;"_s})
        QVERIFY2(all.contains(needle), qPrintable(needle));
    QCOMPARE(SamplePublisher::dayFor(QDate(2001, 3, 13)).dateText, u"Tuesday, March 13, 2001"_s);

    // Pages of days without related text carry a sixth SPAN of another class, or of none.
    QSet<QString> otherClasses;
    // lastDay is 2001-04-25 here, so five pages are fetched.
    for (const QDate& d : SamplePublisher::archiveDays(pub->lastDay())) {
        const PageShape page = readPage(fetch(*pub, SamplePublisher::dayPagePath(d)).body);
        if (SamplePublisher::dayFor(d).related.isEmpty())
            otherClasses.insert(page.spanClasses.value(5, u"absent"_s));
    }
    // An empty class means a sixth SPAN with no class attribute.
    QVERIFY(otherClasses.contains(QString()));
    QVERIFY(otherClasses.size() >= 2);
    QVERIFY(!otherClasses.contains(u"titlesbody"_s));
}

void tst_SamplePublisher::missingAndTransient()
{
    const QString name = SamplePublisher::dayFor(QDate(2001, 4, 21)).photoFileName;
    const QString normal = u"/pod/pictures/normal/"_s + name;
    const QString large = u"/pod/pictures/lg_wallpaper/"_s + name;
    const QString small = u"/pod/pictures/sm_wallpaper/"_s + name;

    // Without the second argument only the large folder gives 404; with true the small folder does
    // too.
    pub->setMissingLarge(name);
    QCOMPARE(fetch(*pub, large).status, 404);
    QCOMPARE(fetch(*pub, small).status, 200);
    QCOMPARE(fetch(*pub, normal).status, 200);
    pub->setMissingLarge(name, true);
    QCOMPARE(fetch(*pub, large).status, 404);
    QCOMPARE(fetch(*pub, small).status, 404);

    const QString page = SamplePublisher::dayPagePath(QDate(2001, 4, 22));
    // Only this exact day page is missing; the next day is still served.
    pub->setMissingPath(page);
    QCOMPARE(fetch(*pub, page).status, 404);
    QCOMPARE(fetch(*pub, SamplePublisher::dayPagePath(QDate(2001, 4, 23))).status, 200);

    pub->resetFaults();
    QCOMPARE(fetch(*pub, large).status, 200);
    QCOMPARE(fetch(*pub, page).status, 200);

    // The next three requests for the normal photo get 503, then it is served again. The page gets
    // a single 500.
    pub->setTransientErrors(normal, 3);
    pub->setTransientErrors(page, 1, 500);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(fetch(*pub, normal).status, 503);
    const Reply recovered = fetch(*pub, normal);
    QCOMPARE(recovered.status, 200);
    QVERIFY(QImage::fromData(recovered.body).width() == 640);
    QCOMPARE(fetch(*pub, page).status, 500);
    QCOMPARE(fetch(*pub, page).status, 200);

    // The normal photo: one early request, three 503s and the recovery, five in all. The bare CGI
    // path counts all five day-page requests, from both days. All paths together make fifteen.
    QCOMPARE(pub->requestCount(normal), 5);
    QCOMPARE(pub->requestCount(u"/cgi-bin/pod/PhotoOfTheDay.cgi"_s), 5);
    QCOMPARE(pub->totalRequests(), 15);
}

void tst_SamplePublisher::cutBody()
{
    const QString photo = u"/pod/pictures/lg_wallpaper/"_s +
                          SamplePublisher::dayFor(QDate(2001, 4, 24)).photoFileName;
    const QString page = SamplePublisher::dayPagePath(QDate(2001, 4, 24));
    // The photo is cut twice and the page once, matching the three reads in the loop. The photo's
    // fourth request then arrives whole.
    pub->setCutBodies(photo, 2);
    pub->setCutBodies(page, 1);

    for (const QString& path : {photo, photo, page}) {
        // A raw read shows the announced length and the short body.
        httplib::Client client("127.0.0.1", pub->port());
        std::string received;
        size_t announced = 0;
        auto res = client.Get(
            path.toStdString(),
            [&](const httplib::Response& response) {
                announced = std::stoul(response.get_header_value("Content-Length"));
                return true;
            },
            [&](const char* data, size_t length) {
                received.append(data, length);
                return true;
            });
        // Get fails because fewer bytes came than were announced.
        QVERIFY2(!res, qPrintable(path));
        QVERIFY(announced > 0);
        QVERIFY(received.size() < announced);
    }
    const Reply whole = fetch(*pub, photo);
    QVERIFY(whole.ok);
    QCOMPARE(QImage::fromData(whole.body).size(), QSize(1600, 1000));
    QVERIFY(fetch(*pub, page).ok);
}

void tst_SamplePublisher::pageFaults()
{
    const QDate day(2001, 4, 22);
    const QString path = SamplePublisher::dayPagePath(day);

    // The day gets only three SPANs, loses its next link, and has its date text replaced.
    pub->setTooFewSpans(day);
    pub->setNoNextLink(day);
    pub->setDateText(day, u"22.04.2001"_s);
    PageShape page = readPage(fetch(*pub, path).body);
    QCOMPARE(page.spans.size(), 3);
    QCOMPARE(page.spans.first(), u"22.04.2001"_s);
    QVERIFY(page.firstLinkTextHolding(u"next"_s).isEmpty());
    QVERIFY(!page.firstHrefHolding(u"sm_wallpaper"_s).isEmpty());

    // Clearing the two flags keeps the replaced date text.
    pub->setTooFewSpans(day, false);
    pub->setNoNextLink(day, false);
    page = readPage(fetch(*pub, path).body);
    QVERIFY(page.spans.size() >= 6);
    QCOMPARE(page.spans.first(), u"22.04.2001"_s);
    QVERIFY(!page.firstLinkTextHolding(u"next"_s).isEmpty());

    // Every text replaced, including a photo name that the photo folders then serve.
    SampleDay texts;
    texts.title = u"Tom & Jerry's \"day\""_s;
    texts.dateText = u"April 22, 2001"_s;
    texts.where = u"<b>here</b>"_s;
    texts.when = u"now"_s;
    texts.who = u"us"_s;
    texts.description = u"a <i>test</i> #1"_s;
    texts.related = u"see also"_s;
    texts.photoFileName = u"custom.jpg"_s;
    // Every text is replaced, the photo name included. After that the photo folders serve
    // custom.jpg, and the day's own photo name gives 404.
    pub->setPageTexts(day, texts);
    page = readPage(fetch(*pub, path).body);
    // The ampersand and quotes in the title come back unchanged once the page text is unescaped.
    QCOMPARE(page.title, texts.title);
    QCOMPARE(page.spans.mid(0, 6), (QStringList{texts.dateText, texts.where, texts.when, texts.who,
                                                texts.description, texts.related}));
    QCOMPARE(page.spanClasses.at(5), u"titlesbody"_s);
    QVERIFY(page.firstHrefHolding(u"sm_wallpaper"_s).endsWith(u"/custom.jpg"_s));
    QCOMPARE(fetch(*pub, u"/pod/pictures/normal/custom.jpg"_s).status, 200);
    QCOMPARE(
        fetch(*pub, u"/pod/pictures/normal/"_s + SamplePublisher::dayFor(day).photoFileName).status,
        404);

    // A shorter archive ends earlier.
    pub->setLastDay(QDate(2001, 4, 21));
    // After shortening the archive, 04-22 lies past the end. 04-21 becomes the last day, with no
    // next link.
    QCOMPARE(fetch(*pub, path).status, 404);
    page = readPage(fetch(*pub, SamplePublisher::dayPagePath(QDate(2001, 4, 21))).body);
    QVERIFY(page.firstLinkTextHolding(u"next"_s).isEmpty());

    pub->resetFaults();
    // Restores init's last day, then the default date text is checked.
    pub->setLastDay(QDate(2001, 4, 25));
    page = readPage(fetch(*pub, path).body);
    QCOMPARE(page.spans.first(), SamplePublisher::dayFor(day).dateText);
}

void tst_SamplePublisher::slowResponses()
{
    const QString index = u"/pod/index.html"_s;
    const QString home = u"/"_s;
    // The slow page is asked for first and is still held while the other one is answered.
    pub->setPathDelayMs(index, 3500);
    QElapsedTimer timer;
    timer.start();
    std::atomic<int> slowStatus{0};
    // A status of 0 means the slow answer has not come yet.
    std::thread slow([this, &index, &slowStatus] { slowStatus = fetch(*pub, index).status; });
    // The guard joins the thread if a check returns early, because destroying a joinable
    // std::thread calls std::terminate.
    const auto joinSlow = qScopeGuard([&slow] {
        if (slow.joinable())
            slow.join();
    });
    // Waits until the server has counted the slow request, so the home page is asked for while
    // index is still held.
    QTRY_COMPARE(pub->requestCount(index), 1);
    QCOMPARE(fetch(*pub, home).status, 200);
    QCOMPARE(slowStatus.load(), 0);
    slow.join();
    QCOMPARE(slowStatus.load(), 200);
    QVERIFY(timer.elapsed() >= 3500);

    // setDelayMs delays every path.
    pub->setDelayMs(300);
    timer.restart();
    QCOMPARE(fetch(*pub, home).status, 200);
    QVERIFY(timer.elapsed() >= 300);
}

void tst_SamplePublisher::stopEndsWaitingResponse()
{
    // The client's 90 s read timeout is longer than the 60 s delay, so only stop can end the wait
    // sooner.
    pub->setDelayMs(60000);
    const quint16 port = pub->port();
    bool completed = true;
    std::thread client([port, &completed] {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(90);
        auto res = c.Get("/pod/index.html");
        // completed is false unless a full 200 answer arrives.
        completed = res && res->status == 200;
    });
    // Stop comes only after the server has taken the request.
    QTRY_COMPARE(pub->totalRequests(), 1);
    pub->stop();
    client.join();
    // The answer held for a minute was ended, not given.
    QVERIFY(!completed);
    QVERIFY(!pub->isRunning());
    QVERIFY(!fetch(*pub, u"/"_s).ok);

    // It serves again after a stop.
    pub->resetFaults();
    QVERIFY(pub->start());
    QCOMPARE(fetch(*pub, u"/"_s).status, 200);
}

void tst_SamplePublisher::busyPortRefused()
{
    SamplePublisher second;
    // A port in use refuses a second publisher. A running publisher refuses another start, and it
    // keeps serving.
    QVERIFY(!second.start(pub->port()));
    QVERIFY(!pub->start());
    QCOMPARE(fetch(*pub, u"/"_s).status, 200);
}

QTEST_MAIN(tst_SamplePublisher)
#include "tst_samplepublisher.moc"
