/*
 * Serves an imitation of a photo-of-the-day site over HTTP, with faults that can be switched on
 * for chosen paths. A cpp-httplib server on its own thread passes each GET to handle. handle reads
 * the knobs under m_mutex, applies delays, missing pages, failures and cut or slowed bodies, and
 * otherwise answers through answerFor. A day's texts come from fixed tables chosen by its archive
 * index, so they never vary unless setPageTexts overrides them; photos are painted on demand and
 * kept in a bounded cache under m_photoMutex. Knobs may be set while the server runs, and stop
 * wakes every pause in waitMs before joining the thread.
 */
#include "samplepub/SamplePublisher.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QUrlQuery>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <sys/socket.h>

using namespace Qt::StringLiterals;

namespace {

// The archive holds FirstDay alone, then a gap, then every day from ResumeDay up to the last day.
const QDate FirstDay{2001, 3, 13};
const QDate ResumeDay{2001, 4, 21};

const QString DayPagePath = u"/cgi-bin/pod/PhotoOfTheDay.cgi"_s;
const QString IndexPath = u"/pod/index.html"_s;
const QString PicturesPath = u"/pod/pictures/"_s;

// The three folders under /pod/pictures/ and the size each photo is painted at; label is added to
// the photo's date line.
struct PhotoSize
{
    const char* folder;
    int width;
    int height;
    const char* label;
};
constexpr PhotoSize PhotoSizes[] = {
    {"normal", 640, 427, "photo"},
    {"lg_wallpaper", 1600, 1000, "large wallpaper"},
    {"sm_wallpaper", 800, 500, "small wallpaper"},
};

// Position of a day in the archive (0 for its first day); any other day gets a position too, so
// that the texts of every date stay deterministic.
qint64 archiveIndex(const QDate& day)
{
    // FirstDay is 0, ResumeDay 1 and the day after it 2. A day in the gap or before FirstDay uses
    // its Julian day number, which bears no relation to the archive's positions.
    if (day == FirstDay)
        return 0;
    if (day >= ResumeDay)
        return ResumeDay.daysTo(day) + 1;
    return day.toJulianDay();
}

// A remainder that is never negative: pick(-1, 3) is ((-1 % 3) + 3) % 3 = 2, where -1 % 3 alone
// would be -1.
int pick(qint64 value, int count)
{
    return int(((value % count) + count) % count);
}

struct Subject
{
    const char* title;
    const char* slug;
};
// slug becomes the end of the photo's file name. Some titles hold quotes and an apostrophe, which
// escapeText leaves as they are.
constexpr Subject Subjects[] = {
    {"Harbour at Dawn", "harbour"},
    {"Red Fox in Fresh Snow", "fox"},
    {"Cherry Blossoms", "blossoms"},
    {"Lighthouse in a Gale", "lighthouse"},
    {"Salt Flats at Noon", "saltflats"},
    {"The \"Blue Hour\"", "bluehour"},
    {"Market Day", "market"},
    {"Emperor Penguins", "penguins"},
    {"Rice Terraces", "terraces"},
    {"Captain's Rock", "rock"},
    {"Desert Dunes", "dunes"},
    {"Night Train", "train"},
    {"Glacier Tongue", "glacier"},
};

struct Place
{
    const char* where; // inner HTML
    const char* name;  // plain text for the title
};
// where goes into pages as HTML and may hold tags; name is plain text, escaped wherever it enters
// HTML.
constexpr Place Places[] = {
    {"Saint-Malo, Brittany, France", "Saint-Malo"},
    {"Zürich, Switzerland", "Zürich"},
    {"Shinjuku, 東京, Japan", "東京"},
    {"Côte d'Azur, near Nice, France", "Côte d'Azur"},
    {"<i>Isla Isabela</i>, Galápagos, Ecuador", "Galápagos"},
    {"Old Town, Kraków, Poland", "Kraków"},
    {"West Lake, 杭州, China", "杭州"},
    {"Reykjavík, Iceland", "Reykjavík"},
    {"Namib-Naukluft Park, Namibia", "Namibia"},
    {"Lake Louise, Alberta, Canada", "Lake Louise"},
    {"São Miguel, the Azores", "São Miguel"},
};

// Inner HTML put into pages as it is, with entities, tags and quotes.
constexpr const char* Whens[] = {
    "Spring 1998",
    "June 12, 1999, 6:40 a.m.",
    "At dusk, in the \"golden hour\"",
    "Winter 2000 &amp; early 2001",
    "Frame #12 of a roll shot in August 1997",
    "Late autumn, around 4 o'clock",
    "<b>New Year's Eve</b>, 1999",
};

// Inner HTML put into pages as it is, with tags, quotes and non-ASCII letters.
constexpr const char* Whos[] = {
    "Photograph by Anne Müller",          "Photo by José García",
    "Photographer: 李明 (Li Ming)",       "Photo by Tom O'Neil",
    "<b>Staff photographer</b> Sam Park", "Photo by Zoë Brontë, \"Wanderlust\" collective",
};

// %1 = subject (inner HTML), %2 = place name, %3 = a small number.
constexpr const char* Descriptions[] = {
    "%1, photographed from the old sea wall of %2; the light changed every minute.",
    "Our reader writes: \"I waited three hours for this.\" It was worth it, wasn't it? "
    "<i>%1</i> near %2.",
    "See more in the <a href=\"/pod/index.html\">archive</a>. %1 is frame #%3 of the series.",
    "A quiet moment in %2 — <b>no filters</b>, no tricks; just patience &amp; luck.",
    "%1: the photographer's favourite view of %2, taken on a 1990s <i>Nikon F4</i> "
    "with a 300 mm lens.",
};

// Filled with the same three arguments as Descriptions; each pattern uses only some of them.
constexpr const char* Relateds[] = {
    "More from %2: <a href=\"/pod/index.html\">the photographer's other pictures</a>.",
    "Related: <i>%1</i> in the archive; see also issue #%3 of our newsletter.",
};

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// Replaces %1, %2 and %3 of `pattern` with `args`; a pattern may leave some of them out.
QString fillIn(const char* pattern, const QStringList& args)
{
    const QString text = u8(pattern);
    QString out;
    // A % is replaced only when the next character is a digit from 1 to the number of arguments.
    // With three arguments, "#%3" takes the third, while "%4" or a lone "%" is copied as it is;
    // inserted arguments are never scanned again.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int n = i + 1 < text.size() ? text.at(i + 1).digitValue() : -1;
        if (text.at(i) == u'%' && n >= 1 && n <= args.size()) {
            out += args.at(n - 1);
            ++i;
        } else {
            out += text.at(i);
        }
    }
    return out;
}

// Plain text as HTML text content. Quotes stay as they are, the way a browser writes text back
// as inner HTML; attribute values use toHtmlEscaped() instead.
QString escapeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            out += u"&amp;"_s;
        else if (c == u'<')
            out += u"&lt;"_s;
        else if (c == u'>')
            out += u"&gt;"_s;
        else
            out += c;
    }
    return out;
}

QString httpDate(const QDateTime& utc)
{
    // The C locale keeps day and month names in English, giving the fixed HTTP form such as "Mon,
    // 02 Jan ... GMT", always in UTC.
    return QLocale::c().toString(utc.toUTC(), u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s);
}

QDateTime noonOf(const QDate& day)
{
    // The Last-Modified of a day's photos in PerDay mode.
    return QDateTime(day, QTime(12, 0), Qt::UTC);
}

QString usLongDate(const QDate& day)
{
    // Always US English, whatever the system locale, so pages and photos come out the same on
    // every machine.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(day, u"dddd, MMMM d, yyyy"_s);
}

const char* PageStyle = R"(<style>
body { font-family: Georgia, "Times New Roman", serif; background: #f4f1ea; color: #222;
       margin: 0; }
.masthead { background: #1d3b53; color: #fff; padding: 10px 24px; font-family: Arial, sans-serif; }
.masthead a { color: #ffd166; text-decoration: none; margin-right: 16px; }
.page { max-width: 680px; margin: 0 auto; padding: 12px 20px 40px; background: #fff; }
h1 { font-size: 15px; letter-spacing: 2px; text-transform: uppercase; color: #8a6d3b; }
h2 { font-size: 24px; margin: 10px 0; }
.date { color: #666; }
table.facts th { text-align: left; padding-right: 12px; color: #555; font-weight: normal; }
.wallpaper, .nav { font-family: Arial, sans-serif; font-size: 14px; }
.nav a { margin: 0 6px; }
.footer { font-size: 12px; color: #888; border-top: 1px solid #ddd; padding-top: 8px; }
</style>)";

QByteArray htmlDocument(const QString& title, const QString& body)
{
    // Only the title is escaped here; body is taken as finished HTML. The page is encoded as
    // UTF-8, as its meta tag says.
    const QString page = u"<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                         "<title>"_s +
                         escapeText(title) + u"</title>\n"_s + u8(PageStyle) +
                         u"\n</head>\n<body>\n"_s + body + u"</body>\n</html>\n"_s;
    return page.toUtf8();
}

QString masthead()
{
    return u"<div class=\"masthead\"><a href=\"/\">Home</a><a href=\"/pod/index.html\">Photo of "
           "the Day</a><a href=\"/endonate.htm\">Support us</a></div>\n"_s;
}

QByteArray simplePage(const QString& title, const QString& content, const QString& lang = u"en"_s)
{
    QByteArray page =
        htmlDocument(title, masthead() + u"<div class=\"page\">\n"_s + content + u"</div>\n"_s);
    // Another language is put in by replacing the lang attribute htmlDocument wrote.
    if (lang != u"en"_s)
        page.replace("<html lang=\"en\">", QByteArray("<html lang=\"" + lang.toLatin1() + "\">"));
    return page;
}

QByteArray notFoundPage()
{
    // Also the default body in answerFor, so every unknown path gets this page with status 404.
    return simplePage(
        u"Not Found"_s,
        u"<h2>Not Found</h2>\n<p>The page you asked for is not in our archive.</p>\n"_s);
}

// Fills `text` left-aligned and centred top to bottom in `box` (cut at its edges) with the
// painter's brush. The letters are drawn as outlines, never from a glyph cache: large letters
// drawn from a cache come out with pixels that depend on what the drawing thread drew before,
// and a photo must be the same bytes every time it is made.
void drawTextOutline(QPainter& p, const QRectF& box, const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    const qreal baseline = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
    QPainterPath outline;
    outline.addText(box.left(), baseline, font, text);
    p.save();
    p.setClipRect(box);
    p.setPen(Qt::NoPen);
    p.drawPath(outline);
    p.restore();
}

// A day's photo: a sky-to-ground scene in the day's own colours with its date and title on it.
QByteArray makePhoto(const SampleDay& day, const PhotoSize& size)
{
    QImage image(size.width, size.height, QImage::Format_RGB32);
    // Every colour and shape comes from the day's Julian day number through pick, so the same day
    // and size always give the same image.
    const qint64 seed = day.date.toJulianDay();
    const QColor sky = QColor::fromHsv(pick(seed * 37, 360), 110 + pick(seed, 80), 230);
    const QColor horizon = QColor::fromHsv(pick(seed * 37 + 40, 360), 70, 250);
    const QColor ground = QColor::fromHsv(pick(seed * 53 + 120, 360), 150, 120);
    const qreal w = size.width;
    const qreal h = size.height;

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient skyFill(0, 0, 0, h * 0.65);
    skyFill.setColorAt(0, sky.darker(130));
    skyFill.setColorAt(1, horizon);
    p.fillRect(image.rect(), skyFill);

    // The sun's centre moves in steps of a tenth of the width, from 20% to 80%, following
    // pick(seed, 7).
    QRadialGradient sun(QPointF(w * (0.2 + pick(seed, 7) * 0.1), h * 0.3), h * 0.12);
    sun.setColorAt(0, QColor(255, 250, 220));
    sun.setColorAt(1, QColor(255, 200, 120, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(sun.center(), h * 0.12, h * 0.12);

    QPainterPath hills(QPointF(0, h));
    hills.lineTo(0, h * 0.62);
    // Three to five hills, each a quadratic curve between points on the line at 62% of the height,
    // with its control point between 45% and 60%.
    const int bumps = 3 + pick(seed, 3);
    for (int i = 0; i < bumps; ++i) {
        const qreal x0 = w * i / bumps;
        const qreal x1 = w * (i + 1) / bumps;
        hills.quadTo((x0 + x1) / 2, h * (0.45 + 0.05 * pick(seed + i, 4)), x1, h * 0.62);
    }
    hills.lineTo(w, h);
    hills.closeSubpath();
    QLinearGradient groundFill(0, h * 0.45, 0, h);
    groundFill.setColorAt(0, ground.lighter(120));
    groundFill.setColorAt(1, ground.darker(180));
    p.setBrush(groundFill);
    p.drawPath(hills);

    // Text needs fonts, which need a GUI application; without one the scene alone is drawn.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        p.setBrush(QColor(0, 0, 0, 120));
        const QRectF band(0, h * 0.76, w, h * 0.24);
        p.drawRect(band);
        QFont font(u"Sans Serif"_s);
        font.setPixelSize(qMax(10, int(h * 0.075)));
        font.setBold(true);
        p.setBrush(Qt::white);
        const qreal margin = w * 0.03;
        drawTextOutline(p, band.adjusted(margin, h * 0.02, -margin, -band.height() / 2), font,
                        day.title);
        font.setBold(false);
        font.setPixelSize(qMax(8, int(h * 0.05)));
        drawTextOutline(p, band.adjusted(margin, band.height() / 2, -margin, -h * 0.02), font,
                        usLongDate(day.date) + u"  ·  "_s + QString::fromLatin1(size.label));
    }
    p.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // These JPEG bytes, at quality 85, are what is served and cached.
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

int twoDigitParam(const QUrlQuery& query, const QString& key)
{
    // One or two characters that toInt reads, else -1: "7" and "07" both give 7, while "", "007"
    // and "ab" give -1.
    const QString text = query.queryItemValue(key);
    if (text.isEmpty() || text.size() > 2)
        return -1;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : -1;
}

} // namespace

// The answer as answerFor builds it, before handle applies any fault: 404 with an HTML body unless
// a path matched; lastModified stays invalid unless a photo sets it.
struct SamplePublisher::Answer
{
    int status = 404;
    QByteArray body;
    QByteArray contentType = "text/html; charset=utf-8";
    QDateTime lastModified;
};

SamplePublisher::SamplePublisher(const QDate& lastDay) : m_lastDay(lastDay) {}

SamplePublisher::~SamplePublisher()
{
    stop();
}

bool SamplePublisher::start(quint16 port, const QString& address)
{
    // Refused while a server exists; it also returns false when the address and port cannot be
    // bound. With port 0 the system chooses, and port() reads the choice back.
    if (m_server)
        return false;
    auto server = std::make_unique<httplib::Server>();
    // Enough threads for a browser's connections and five download workers at once.
    server->new_task_queue = [] { return new httplib::ThreadPool(24); };
    // Idle connections are closed soon, so that stopping does not wait long for them.
    server->set_keep_alive_timeout(1);
    server->set_keep_alive_max_count(1000);
    // An answer is written in pieces (headers, then body): without this the body of an answer
    // on a kept-alive connection waits for the client's delayed acknowledgement, about 40 ms.
    server->set_tcp_nodelay(true);
    // Reuse a port left in TIME_WAIT, but refuse one another server listens on (the library's
    // default would share it).
    server->set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // Every GET path, whatever it is, goes to handle.
    server->Get(".*",
                [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });

    const std::string host = address.toStdString();
    int bound = port;
    if (port == 0)
        bound = server->bind_to_any_port(host);
    else if (!server->bind_to_port(host, port))
        bound = -1;
    // A value of 0 or below from either kind of binding means the server does not start and
    // m_server stays empty.
    if (bound <= 0)
        return false;

    {
        // Cleared under the lock, so waitMs in a new run does not return at once because of an
        // earlier stop.
        std::lock_guard lock(m_stopMutex);
        m_stopping = false;
    }
    m_port = quint16(bound);
    m_address = address;
    httplib::Server* raw = server.get();
    m_server = std::move(server);
    // The raw pointer stays valid until stop joins this thread, which happens before m_server is
    // reset.
    m_thread = std::thread([raw] { raw->listen_after_bind(); });
    // stop() only reaches a server that has begun its accept loop: wait for that moment.
    while (!raw->is_running())
        std::this_thread::yield();
    return true;
}

void SamplePublisher::stop()
{
    // Nothing to do for a publisher never started or already stopped.
    if (!m_server)
        return;
    {
        std::lock_guard lock(m_stopMutex);
        m_stopping = true;
    }
    // Handlers sleeping in waitMs wake at once and give up, instead of sleeping out their delays
    // while the thread is joined.
    m_stopWake.notify_all();
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_server.reset();
    // The address is kept, so hostPort still names it after a stop.
    m_port = 0;
}

bool SamplePublisher::isRunning() const
{
    return m_server != nullptr;
}

quint16 SamplePublisher::port() const
{
    return m_port;
}

QString SamplePublisher::hostPort() const
{
    // An empty address is shown as 127.0.0.1.
    const QString address = m_address.isEmpty() ? u"127.0.0.1"_s : m_address;
    return address + u':' + QString::number(m_port);
}

void SamplePublisher::setLastDay(const QDate& day)
{
    std::lock_guard lock(m_mutex);
    m_lastDay = day;
}

QDate SamplePublisher::lastDay() const
{
    std::lock_guard lock(m_mutex);
    return m_lastDay;
}

SampleDay SamplePublisher::dayFor(const QDate& day)
{
    const qint64 idx = archiveIndex(day);
    // Each text uses its own multiple of the index, so one day's texts do not move in step. For
    // index 1 the subject is Subjects[1], the place Places[(1 * 7 + 3) % 11] = Places[10] and the
    // description Descriptions[1].
    const Subject& subject = Subjects[pick(idx, std::size(Subjects))];
    const Place& place = Places[pick(idx * 7 + 3, std::size(Places))];
    const QString subjectHtml = escapeText(u8(subject.title));
    // A number from 1 to 40, used as %3 in the patterns.
    const QString number = QString::number(pick(idx, 40) + 1);

    SampleDay d;
    d.date = day;
    d.title = u8(subject.title) + u", "_s + u8(place.name);
    d.dateText = usLongDate(day);
    d.where = u8(place.where);
    d.when = u8(Whens[pick(idx * 3 + 1, std::size(Whens))]);
    d.who = u8(Whos[pick(idx * 5 + 2, std::size(Whos))]);
    const QStringList args = {subjectHtml, escapeText(u8(place.name)), number};
    d.description = fillIn(Descriptions[pick(idx, std::size(Descriptions))], args);
    // Only days whose index is divisible by 3 get a related line; idx / 3 then alternates the two
    // patterns, so index 0 takes Relateds[0] and index 3 takes Relateds[1].
    if (pick(idx, 3) == 0) {
        d.related = fillIn(Relateds[pick(idx / 3, std::size(Relateds))], args);
    }
    // The date's eight digits, an underscore and the slug; photoDay later checks a requested name
    // against this.
    d.photoFileName =
        day.toString(u"yyyyMMdd"_s) + u'_' + QString::fromLatin1(subject.slug) + u".jpg"_s;
    return d;
}

bool SamplePublisher::isArchiveDay(const QDate& day, const QDate& lastDay)
{
    // An invalid date, a day after lastDay and a day in the gap are all outside the archive.
    if (!day.isValid() || day > lastDay)
        return false;
    return day == FirstDay || day >= ResumeDay;
}

QList<QDate> SamplePublisher::archiveDays(const QDate& lastDay)
{
    QList<QDate> days;
    // FirstDay is listed only when lastDay reaches it; the loop adds nothing when lastDay is
    // before ResumeDay.
    if (isArchiveDay(FirstDay, lastDay))
        days.append(FirstDay);
    for (QDate d = ResumeDay; d <= lastDay; d = d.addDays(1))
        days.append(d);
    return days;
}

QDate SamplePublisher::nextArchiveDay(const QDate& day, const QDate& lastDay)
{
    // Any day before ResumeDay, FirstDay included, is followed by ResumeDay. The result is an
    // invalid date when that next day lies past lastDay.
    QDate next = day < ResumeDay ? ResumeDay : day.addDays(1);
    return isArchiveDay(next, lastDay) ? next : QDate();
}

QString SamplePublisher::dayPagePath(const QDate& day)
{
    auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    // Each field has two digits and the year counts from 2000, so month 3 gives "03" and year 2012
    // gives "12", matching what twoDigitParam reads back.
    return DayPagePath + u"?month="_s + two(day.month()) + u"&day="_s + two(day.day()) +
           u"&year="_s + two(day.year() - 2000);
}

SampleDay SamplePublisher::pageTexts(const QDate& day) const
{
    std::lock_guard lock(m_mutex);
    // Texts from setPageTexts win over the generated ones, a text from setDateText wins over both,
    // and date is always the day asked for.
    SampleDay texts = m_pageTexts.contains(day) ? m_pageTexts.value(day) : dayFor(day);
    texts.date = day;
    if (m_dateText.contains(day))
        texts.dateText = m_dateText.value(day);
    return texts;
}

void SamplePublisher::setMissingLarge(const QString& photoFileName, bool smallMissingToo)
{
    std::lock_guard lock(m_mutex);
    // Missing entries are full request paths, so the large and small wallpapers of one name can be
    // missing while its normal photo is still served.
    m_missing.insert(PicturesPath + u"lg_wallpaper/"_s + photoFileName, true);
    if (smallMissingToo)
        m_missing.insert(PicturesPath + u"sm_wallpaper/"_s + photoFileName, true);
}

void SamplePublisher::setMissingPath(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_missing.insert(path, true);
}

void SamplePublisher::setTransientErrors(const QString& path, int count, int status,
                                         const QString& retryAfter)
{
    std::lock_guard lock(m_mutex);
    // The next count requests to the path get status instead of their answer, with Retry-After
    // when it is given; after that the path answers normally.
    m_transient.insert(path, {count, status, retryAfter});
}

void SamplePublisher::setCutBodies(const QString& path, int count)
{
    std::lock_guard lock(m_mutex);
    // The next count successful answers to the path announce the whole length and send only half.
    m_cut.insert(path, count);
}

void SamplePublisher::setDelayMs(int ms)
{
    std::lock_guard lock(m_mutex);
    // Added to every request; day pages add setPageDelayMs and chosen paths setPathDelayMs on top.
    m_delayMs = ms;
}

void SamplePublisher::setPageDelayMs(int ms)
{
    std::lock_guard lock(m_mutex);
    m_pageDelayMs = ms;
}

void SamplePublisher::setPathDelayMs(const QString& path, int ms)
{
    std::lock_guard lock(m_mutex);
    m_pathDelay.insert(path, ms);
}

void SamplePublisher::setTooFewSpans(const QDate& day, bool on)
{
    std::lock_guard lock(m_mutex);
    m_tooFewSpans.insert(day, on);
}

void SamplePublisher::setNoNextLink(const QDate& day, bool on)
{
    std::lock_guard lock(m_mutex);
    m_noNextLink.insert(day, on);
}

void SamplePublisher::setDateText(const QDate& day, const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_dateText.insert(day, text);
}

void SamplePublisher::setPageTexts(const QDate& day, const SampleDay& texts)
{
    {
        std::lock_guard lock(m_mutex);
        m_pageTexts.insert(day, texts);
        m_dateText.remove(day);
    }
    // The photos show the title, and the file name may have changed.
    std::lock_guard lock(m_photoMutex);
    m_photoCache.clear();
    m_photoCacheOrder.clear();
}

void SamplePublisher::setLastModified(const QDateTime& utc)
{
    std::lock_guard lock(m_mutex);
    // An invalid time turns Last-Modified off; resetFaults returns to one stamp per day.
    m_stampMode = utc.isValid() ? Stamp::Fixed : Stamp::None;
    m_stamp = utc;
}

void SamplePublisher::setNextLinkHref(const QDate& day, const QString& href)
{
    std::lock_guard lock(m_mutex);
    m_nextHref.insert(day, href);
}

void SamplePublisher::setDripMs(const QString& path, int ms)
{
    std::lock_guard lock(m_mutex);
    // The pause between the first half of a body and the rest.
    m_drip.insert(path, ms);
}

void SamplePublisher::setEveryPhotoFault(const std::optional<PhotoFault>& fault)
{
    std::lock_guard lock(m_mutex);
    m_everyPhotoFault = fault;
}

int SamplePublisher::photoRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_photoRequests;
}

void SamplePublisher::resetFaults()
{
    // Only the knobs are cleared: request counts and times, the total, the last day and the log
    // setting are kept. The photo cache is emptied only when page texts had changed photos.
    bool hadTexts = false;
    {
        std::lock_guard lock(m_mutex);
        m_missing.clear();
        m_transient.clear();
        m_cut.clear();
        m_pathDelay.clear();
        m_photoFaults.clear();
        m_everyPhotoFault.reset();
        m_pageFaults.clear();
        m_delayMs = 0;
        m_pageDelayMs = 0;
        m_tooFewSpans.clear();
        m_noNextLink.clear();
        m_dateText.clear();
        hadTexts = !m_pageTexts.isEmpty();
        m_pageTexts.clear();
        m_nextHref.clear();
        m_drip.clear();
        m_stampMode = Stamp::PerDay;
        m_stamp = QDateTime();
    }
    if (hadTexts) {
        std::lock_guard lock(m_photoMutex);
        m_photoCache.clear();
        m_photoCacheOrder.clear();
    }
}

int SamplePublisher::requestCount(const QString& pathWithQuery) const
{
    std::lock_guard lock(m_mutex);
    return m_counts.value(pathWithQuery);
}

int SamplePublisher::totalRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_total;
}

int SamplePublisher::mostDayPagesAtOnce() const
{
    std::lock_guard lock(m_mutex);
    return m_mostDayPages;
}

void SamplePublisher::setKeepRequestLog(bool keep)
{
    std::lock_guard lock(m_mutex);
    m_keepRequestLog = keep;
}

bool SamplePublisher::waitMs(int ms)
{
    std::unique_lock lock(m_stopMutex);
    // True when the whole pause passed, false as soon as stop is called, and at once when stop
    // came before the wait began.
    return !m_stopWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

void SamplePublisher::handle(const httplib::Request& req, httplib::Response& res)
{
    const QString target = QString::fromStdString(req.target);
    const qsizetype q = target.indexOf(u'?');
    // The path is what answers are built from, while the full target, query included, is what the
    // log counts.
    const QString path = q < 0 ? target : target.left(q);
    const QString query = q < 0 ? QString() : target.mid(q + 1);

    int delay = 0;
    bool missing = false;
    int failStatus = 0;
    QString failRetryAfter;
    bool cut = false;
    std::optional<PhotoFault> photoFault;
    std::optional<PageFault> pageFault;
    int drip = 0;
    // A day page is being answered until this returns.
    struct DayPageDone
    {
        SamplePublisher* publisher;
        // Runs on every return of handle, so the count of day pages being answered drops after a
        // fault or a cut-short wait too.
        ~DayPageDone()
        {
            if (publisher) {
                std::lock_guard lock(publisher->m_mutex);
                --publisher->m_dayPagesNow;
            }
        }
    } dayPageDone{path == DayPagePath ? this : nullptr};
    {
        std::lock_guard lock(m_mutex);
        ++m_total;
        if (m_keepRequestLog) {
            // With the log kept, a request with a query is counted and timed under its full target
            // and again under its bare path.
            ++m_counts[target];
            const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
            m_times[target].append(now);
            if (q >= 0) {
                ++m_counts[path];
                m_times[path].append(now);
            }
        }
        // m_mostDayPages records the highest number of day pages answered at the same moment.
        if (path == DayPagePath)
            m_mostDayPages = std::max(m_mostDayPages, ++m_dayPagesNow);
        // A knob set for the full target is used before one set for the bare path. A fault on the
        // day page path hits every day, while one set with a query hits only that day.
        auto knob = [&](auto& map) {
            return map.contains(target) ? map.find(target) : map.find(path);
        };
        delay = m_delayMs;
        if (path == DayPagePath)
            delay += m_pageDelayMs;
        if (auto it = knob(m_pathDelay); it != m_pathDelay.end())
            delay += it.value();
        if (auto it = knob(m_missing); it != m_missing.end())
            missing = it.value();
        // A transient failure is used up one request at a time; once remaining reaches 0, the path
        // answers normally.
        if (auto it = knob(m_transient); it != m_transient.end() && it->remaining > 0) {
            --it->remaining;
            failStatus = it->status;
            failRetryAfter = it->retryAfter;
        }
        if (auto it = knob(m_cut); it != m_cut.end() && it.value() > 0) {
            --it.value();
            cut = true;
        }
        // A photo fault with a count lasts that many requests in the same way.
        if (auto it = knob(m_photoFaults); it != m_photoFaults.end() && it->count > 0) {
            --it->count;
            photoFault = it.value();
        }
        if (auto it = knob(m_drip); it != m_drip.end())
            drip = it.value();
        if (path.startsWith(PicturesPath)) {
            ++m_photoRequests;
            // The fault for every photo applies only where no fault for the path was taken.
            if (m_everyPhotoFault && !photoFault)
                photoFault = m_everyPhotoFault;
        }
        if (auto it = knob(m_pageFaults); it != m_pageFaults.end())
            pageFault = it.value();
    }

    // A delay cut short by stop is answered with 503 and a closed connection.
    if (delay > 0 && !waitMs(delay)) {
        res.status = 503;
        res.set_header("Connection", "close");
        return;
    }

    // A photo fault applies only to an answer that would have been a JPEG; missing and transient
    // failures come first, and on any other path the request falls through.
    if (photoFault && !missing && failStatus == 0) {
        const Answer photo = answerFor(path, query);
        if (photo.status == 200 && photo.contentType == "image/jpeg") {
            answerWithFault(*photoFault, photo.body, req, res);
            return;
        }
    }

    if (pageFault && pageFault->kind == PageFault::Redirect) {
        // A page sent on to its canonical address is served there.
        if (pageFault->location.isEmpty() && query.split(u'&').contains(canonicalParam()))
            pageFault.reset();
    }
    if (pageFault && pageFault->kind == PageFault::Redirect && !missing && failStatus == 0) {
        const QString location = pageFault->location.isEmpty()
                                     ? target + (q < 0 ? u'?' : u'&') + canonicalParam()
                                     : pageFault->location;
        // A status outside 300 to 399 becomes 301.
        res.status = pageFault->status >= 300 && pageFault->status < 400 ? pageFault->status : 301;
        res.set_header("Cache-Control", "no-cache");
        res.set_header("Location", location.toStdString());
        res.set_content("<html><body>Moved</body></html>", "text/html");
        return;
    }
    if (pageFault && !missing && failStatus == 0) {
        // The other page faults wrap whatever body answerFor gave, its 404 page included.
        const Answer page = answerFor(path, query);
        answerWithPageFault(*pageFault, page.body, res);
        return;
    }

    Answer answer;
    if (missing) {
        answer.body = notFoundPage();
    } else if (failStatus != 0) {
        answer.status = failStatus;
        answer.body = simplePage(u"Service Unavailable"_s,
                                 u"<h2>Please try again</h2>\n<p>The server is busy.</p>\n"_s);
    } else {
        answer = answerFor(path, query);
    }

    res.status = answer.status;
    res.set_header("Cache-Control", "no-cache");
    // Retry-After is sent only with a transient failure that set it.
    if (failStatus != 0 && !failRetryAfter.isEmpty())
        res.set_header("Retry-After", failRetryAfter.toStdString());
    if (answer.lastModified.isValid())
        res.set_header("Last-Modified", httpDate(answer.lastModified).toStdString());
    const std::string type = answer.contentType.toStdString();
    // The provider writes half the body once and returns false, ending the transfer short of the
    // announced length: a 1000-byte photo sends 500.
    if (cut && answer.status == 200 && answer.body.size() > 1) {
        // Announce the whole length, send half of it and drop the connection.
        const auto body = std::make_shared<QByteArray>(answer.body);
        res.set_content_provider(size_t(body->size()), type,
                                 [body](size_t, size_t, httplib::DataSink& sink) {
                                     sink.write(body->constData(), size_t(body->size() / 2));
                                     return false;
                                 });
        return;
    }
    if (drip > 0 && answer.body.size() > 1) {
        // Half the body at once, the rest after the pause (unless the server is stopping).
        const auto body = std::make_shared<QByteArray>(answer.body);
        res.set_content_provider(
            size_t(body->size()), type,
            [this, body, drip](size_t offset, size_t, httplib::DataSink& sink) {
                const size_t half = size_t(body->size() / 2);
                if (offset == 0)
                    return sink.write(body->constData(), half);
                if (!waitMs(drip))
                    return false;
                return sink.write(body->constData() + offset, size_t(body->size()) - offset);
            });
        return;
    }
    res.set_content(answer.body.constData(), size_t(answer.body.size()), type);
}

void SamplePublisher::answerWithFault(const PhotoFault& fault, const QByteArray& photo,
                                      const httplib::Request& req, httplib::Response& res)
{
    res.set_header("Cache-Control", "no-cache");
    switch (fault.kind) {
    case PhotoFault::HtmlPage: {
        // 49 bytes, as a busy server's front sends them.
        const QByteArray page = "<html><body>Server is busy, sorry.</body></html>\n";
        res.status = 200;
        res.set_content(page.constData(), size_t(page.size()), "text/html");
        return;
    }
    case PhotoFault::CutWithoutLength:
    case PhotoFault::WithoutLength: {
        // No length is announced, so done() marks the end. CutWithoutLength ends after half the
        // photo as if it were complete; WithoutLength sends the whole photo.
        const auto body = std::make_shared<QByteArray>(
            fault.kind == PhotoFault::WithoutLength ? photo : photo.left(photo.size() / 2));
        res.status = 200;
        res.set_content_provider("image/jpeg", [body](size_t offset, httplib::DataSink& sink) {
            if (offset < size_t(body->size()))
                sink.write(body->constData() + offset, size_t(body->size()) - offset);
            sink.done();
            return true;
        });
        return;
    }
    case PhotoFault::CutWithLength: {
        // The length announced is that of the half, so the transfer is complete and only the file
        // is short.
        const QByteArray half = photo.left(photo.size() / 2);
        res.status = 200;
        res.set_content(half.constData(), size_t(half.size()), "image/jpeg");
        return;
    }
    case PhotoFault::Oversize: {
        // At least 4 bytes, so the first block has room for the four leading bytes it is given.
        // The rest are zeros sent 64 KiB at a time: 150000 bytes go as 65536, 65536 and 18928.
        const qint64 total = std::max<qint64>(fault.bytes, 4);
        res.status = 200;
        const auto chunk = [total](size_t offset, httplib::DataSink& sink) {
            QByteArray block(qint64(std::min<qint64>(64 * 1024, total - qint64(offset))), '\0');
            if (offset == 0)
                block.replace(0, 4, QByteArray("\xFF\xD8\xFF\xE0", 4));
            return sink.write(block.constData(), size_t(block.size()));
        };
        if (fault.withLength) {
            res.set_content_provider(size_t(total), "image/jpeg",
                                     [chunk](size_t offset, size_t, httplib::DataSink& sink) {
                                         return chunk(offset, sink);
                                     });
        } else {
            res.set_content_provider("image/jpeg",
                                     [total, chunk](size_t offset, httplib::DataSink& sink) {
                                         if (qint64(offset) >= total) {
                                             sink.done();
                                             return true;
                                         }
                                         return chunk(offset, sink);
                                     });
        }
        return;
    }
    case PhotoFault::RedirectLoop:
        // Points at the very target asked for, so following it never ends.
        res.status = 302;
        res.set_header("Location", req.target);
        res.set_content("<html><body>Moved</body></html>", "text/html");
        return;
    case PhotoFault::Redirect:
        // A status outside 300 to 399 becomes 302.
        res.status = fault.status >= 300 && fault.status < 400 ? fault.status : 302;
        res.set_header("Location", fault.location.toStdString());
        res.set_content("<html><body>Moved</body></html>", "text/html");
        return;
    case PhotoFault::RetryAfter:
        res.status = fault.status;
        res.set_header("Retry-After", fault.retryAfter.toStdString());
        res.set_content("<html><body>Too many requests</body></html>", "text/html");
        return;
    case PhotoFault::Trickle: {
        const auto body = std::make_shared<QByteArray>(photo);
        // step bytes go out every 100 ms: 2000 bytes per second gives 200 a pause, and any rate
        // below 20 still sends 1 byte.
        const int step = std::max(1, fault.bytesPerSecond / 10);
        res.status = 200;
        if (!fault.withLength) {
            res.set_content_provider(
                "image/jpeg", [this, body, step](size_t offset, httplib::DataSink& sink) {
                    if (offset >= size_t(body->size())) {
                        sink.done();
                        return true;
                    }
                    // Each piece waits first; stop makes the wait fail and ends the transfer.
                    if (!waitMs(100))
                        return false;
                    const size_t n = std::min(size_t(step), size_t(body->size()) - offset);
                    return sink.write(body->constData() + offset, n);
                });
            return;
        }
        res.set_content_provider(
            size_t(body->size()), "image/jpeg",
            [this, body, step](size_t offset, size_t, httplib::DataSink& sink) {
                if (!waitMs(100))
                    return false;
                const size_t n = std::min(size_t(step), size_t(body->size()) - offset);
                return sink.write(body->constData() + offset, n);
            });
        return;
    }
    }
}

QString SamplePublisher::canonicalParam()
{
    return u"canonical=1"_s;
}

void SamplePublisher::setPhotoFault(const QString& path, const PhotoFault& fault)
{
    std::lock_guard lock(m_mutex);
    m_photoFaults.insert(path, fault);
}

QList<qint64> SamplePublisher::requestTimesMs(const QString& pathWithQuery) const
{
    std::lock_guard lock(m_mutex);
    return m_times.value(pathWithQuery);
}

SamplePublisher::Answer SamplePublisher::answerFor(const QString& path, const QString& query) const
{
    Answer answer;
    // Unmatched paths keep this 404 page.
    answer.body = notFoundPage();

    if (path == u"/"_s) {
        answer.status = 200;
        answer.body = simplePage(
            u"Photo-of-the-day collector"_s,
            u"<h2>Photo-of-the-day collector</h2>\n"
            "<p>A small desktop program that keeps a publisher's photo of the day for you: it "
            "reads each day's page, records its texts, downloads the photos and lets you browse "
            "and search them offline.</p>\n"
            "<p>It is free. If it gives you pleasure, you may <a href=\"/endonate.htm\">support "
            "the author</a> (<a href=\"/donate.htm\">中文</a>).</p>\n"_s);
    } else if (path == u"/endonate.htm"_s) {
        answer.status = 200;
        answer.body = simplePage(
            u"Support the author"_s,
            u"<h2>Support the author</h2>\n<p>Thank you for using the collector! A small "
            "donation helps keep it maintained and free for everyone.</p>\n"
            "<p><a href=\"/\">Back to the home page</a></p>\n"_s);
    } else if (path == u"/donate.htm"_s) {
        answer.status = 200;
        answer.body = simplePage(u"支持作者"_s,
                                 u"<h2>支持作者</h2>\n<p>感谢您使用本程序！您的捐助将帮助它继续"
                                 "免费维护下去。</p>\n<p><a href=\"/\">返回主页</a></p>\n"_s,
                                 u"zh-CN"_s);
    } else if (path == IndexPath) {
        answer.status = 200;
        answer.body = indexPage();
    } else if (path == DayPagePath) {
        const QUrlQuery params(query);
        const int month = twoDigitParam(params, u"month"_s);
        const int dayOfMonth = twoDigitParam(params, u"day"_s);
        const int year = twoDigitParam(params, u"year"_s);
        // QDate refuses impossible dates such as month 13, giving an invalid day, which
        // isArchiveDay then rejects along with days outside the archive.
        const QDate day(2000 + year, month, dayOfMonth);
        if (year >= 0 && month > 0 && dayOfMonth > 0 && isArchiveDay(day, lastDay())) {
            answer.status = 200;
            answer.body = dayPage(day);
        }
    } else if (path.startsWith(PicturesPath)) {
        // A photo path is /pod/pictures/<folder>/<name>; slash > 0 refuses an empty folder, and
        // photoDay refuses a name that holds another slash.
        const QString rest = path.mid(PicturesPath.size());
        const qsizetype slash = rest.indexOf(u'/');
        if (slash > 0) {
            const QString folder = rest.left(slash);
            const QString name = rest.mid(slash + 1);
            const QDate day = photoDay(name);
            const QByteArray bytes = day.isValid() ? cachedPhoto(folder, name) : QByteArray();
            if (!bytes.isEmpty()) {
                answer.status = 200;
                answer.body = bytes;
                answer.contentType = "image/jpeg";
                // m_mutex is taken only after cachedPhoto has returned, since that call locks it
                // itself through photoDay and pageTexts.
                std::lock_guard lock(m_mutex);
                if (m_stampMode == Stamp::PerDay)
                    answer.lastModified = noonOf(day);
                else if (m_stampMode == Stamp::Fixed)
                    answer.lastModified = m_stamp;
            }
        }
    }
    return answer;
}

QDate SamplePublisher::photoDay(const QString& fileName) const
{
    if (fileName.isEmpty() || fileName.contains(u'/'))
        return {};
    QDate last;
    {
        std::lock_guard lock(m_mutex);
        // A name given by setPageTexts is matched first, whatever date it holds.
        for (auto it = m_pageTexts.cbegin(); it != m_pageTexts.cend(); ++it) {
            if (it->photoFileName == fileName)
                return it.key();
        }
        // The lock is released here because pageTexts below takes it again.
        last = m_lastDay;
    }
    const QDate day = QDate::fromString(fileName.left(8), u"yyyyMMdd"_s);
    // A generated name must begin with a valid archive day and equal that day's own file name, so
    // a right date with another slug is refused.
    if (!isArchiveDay(day, last) || pageTexts(day).photoFileName != fileName)
        return {};
    return day;
}

QByteArray SamplePublisher::cachedPhoto(const QString& folder, const QString& fileName) const
{
    const PhotoSize* size = nullptr;
    for (const PhotoSize& s : PhotoSizes) {
        if (folder == QLatin1StringView(s.folder))
            size = &s;
    }
    if (!size)
        return {};
    const QDate day = photoDay(fileName);
    if (!day.isValid())
        return {};
    // Read before m_photoMutex is taken, so the two locks are never held together here.
    const SampleDay texts = pageTexts(day);
    const QString key = folder + u'/' + fileName;
    std::lock_guard lock(m_photoMutex);
    auto it = m_photoCache.constFind(key);
    if (it != m_photoCache.constEnd())
        return it.value();
    const QByteArray bytes = makePhoto(texts, *size);
    m_photoCache.insert(key, bytes);
    m_photoCacheOrder.push_back(key);
    // At most MaxCachedPhotos stay; the one made first is dropped first, whether or not it was
    // used since.
    if (qsizetype(m_photoCacheOrder.size()) > MaxCachedPhotos) {
        m_photoCache.remove(m_photoCacheOrder.front());
        m_photoCacheOrder.pop_front();
    }
    return bytes;
}

QByteArray SamplePublisher::photoBytes(const QString& path) const
{
    if (!path.startsWith(PicturesPath))
        return {};
    const QString rest = path.mid(PicturesPath.size());
    const qsizetype slash = rest.indexOf(u'/');
    if (slash <= 0)
        return {};
    return cachedPhoto(rest.left(slash), rest.mid(slash + 1));
}

QByteArray SamplePublisher::dayPage(const QDate& day) const
{
    const SampleDay t = pageTexts(day);
    bool tooFew = false;
    bool noNext = false;
    QString nextHref;
    QDate last;
    {
        std::lock_guard lock(m_mutex);
        tooFew = m_tooFewSpans.value(day);
        noNext = m_noNextLink.value(day);
        nextHref = m_nextHref.value(day);
        last = m_lastDay;
    }
    const qint64 idx = archiveIndex(day);
    // On a page with too few SPANs the optional parts lose their SPAN, leaving only the date,
    // where and when SPANs.
    auto span = [&](const QString& cls, const QString& html) -> QString {
        if (tooFew)
            return html;
        if (cls.isEmpty())
            return u"<span>"_s + html + u"</span>"_s;
        return u"<span class=\""_s + cls + u"\">"_s + html + u"</span>"_s;
    };
    // Escaped as an attribute value, so the & between query fields becomes &amp;.
    auto href = [](const QString& path) { return path.toHtmlEscaped(); };
    const QString title = escapeText(t.title);
    const QString photo = t.photoFileName.toHtmlEscaped();

    QString body = masthead() + u"<div class=\"page\">\n<h1>Photo of the Day</h1>\n"_s;
    // The first three SPANs are always there; the rest go away on a page with too few SPANs.
    body += u"<p class=\"date\"><span class=\"date\">"_s + t.dateText + u"</span></p>\n"_s;
    body += u"<p class=\"photo\"><img src=\"/pod/pictures/normal/"_s + photo +
            u"\" width=\"640\" height=\"427\" alt=\""_s + t.title.toHtmlEscaped() + u"\"></p>\n"_s;
    body += u"<h2>"_s + title + u"</h2>\n<table class=\"facts\">\n"_s;
    body += u"<tr><th>Where</th><td><span class=\"where\">"_s + t.where + u"</span></td></tr>\n"_s;
    body += u"<tr><th>When</th><td><span class=\"when\">"_s + t.when + u"</span></td></tr>\n"_s;
    body += u"<tr><th>Who</th><td>"_s + span(u"who"_s, t.who) + u"</td></tr>\n</table>\n"_s;
    body += u"<p>"_s + span(u"desc"_s, t.description) + u"</p>\n"_s;
    // The closing paragraph is the related text when the day has one; otherwise even indexes get a
    // credit SPAN and odd ones a SPAN without a class.
    if (!t.related.isEmpty())
        body += u"<p>"_s + span(u"titlesbody"_s, t.related) + u"</p>\n"_s;
    else if (pick(idx, 2) == 0)
        body += u"<p class=\"credit\">"_s +
                span(u"credit"_s, u"All photographs are copyright of their authors."_s) +
                u"</p>\n"_s;
    else
        body += u"<p>"_s + span(QString(), u"Send this picture to a friend."_s) + u"</p>\n"_s;

    body += u"<p class=\"wallpaper\">Wallpaper: <a href=\"/pod/pictures/lg_wallpaper/"_s + photo +
            u"\">1600 × 1000</a> · <a href=\"/pod/pictures/sm_wallpaper/"_s + photo +
            u"\">800 × 500</a></p>\n"_s;

    body += u"<p class=\"nav\">"_s;
    // No previous link on FirstDay, and ResumeDay's previous link crosses the gap to FirstDay.
    if (day > FirstDay) {
        const QDate previous = day > ResumeDay ? day.addDays(-1) : FirstDay;
        body += u"<a href=\""_s + href(dayPagePath(previous)) + u"\">&laquo; previous</a> | "_s;
    }
    body += u"<a href=\"/pod/index.html\">index</a>"_s;
    // A link that starts with a capital "Next" but is not the way to the next day.
    if (pick(idx, 4) == 1)
        body += u" | <a href=\"/pod/index.html\">Next Generation photo contest</a>"_s;
    const QDate next = nextArchiveDay(day, last);
    // A next link set for the day wins even where noNext is set; otherwise the link appears only
    // when a next archive day exists.
    if (!nextHref.isEmpty())
        body += u" | <a href=\""_s + href(nextHref) + u"\">next &raquo;</a>"_s;
    else if (next.isValid() && !noNext)
        body += u" | <a href=\""_s + href(dayPagePath(next)) + u"\">next &raquo;</a>"_s;
    body += u"</p>\n"_s;
    body +=
        u"<p class=\"footer\">Photo of the Day archive · <a href=\"/\">Home</a></p>\n</div>\n"_s;
    return htmlDocument(t.title, body);
}

QByteArray SamplePublisher::indexPage() const
{
    const QList<QDate> days = archiveDays(lastDay());
    QString list;
    const qsizetype shown = qMin<qsizetype>(days.size(), 14);
    // Newest first, at most 14 days: with 20 days, indexes 19 down to 6 are listed.
    for (qsizetype i = days.size() - 1; i >= days.size() - shown; --i) {
        const SampleDay t = pageTexts(days.at(i));
        list += u"<li><a href=\""_s + dayPagePath(t.date).toHtmlEscaped() + u"\">"_s +
                escapeText(usLongDate(t.date)) + u"</a> — "_s + escapeText(t.title) + u"</li>\n"_s;
    }
    QString content =
        u"<h2>Photo of the Day</h2>\n<p>Recent pictures:</p>\n<ul>\n"_s + list + u"</ul>\n"_s;
    // An archive with no days yet lists nothing and has no first-day line.
    if (!days.isEmpty()) {
        content += u"<p>The archive begins on <a href=\""_s +
                   dayPagePath(days.first()).toHtmlEscaped() + u"\">"_s + usLongDate(days.first()) +
                   u"</a>.</p>\n"_s;
    }
    return simplePage(u"Photo of the Day — Archive"_s, content);
}

void SamplePublisher::setPageFault(const QString& path, const PageFault& fault)
{
    std::lock_guard lock(m_mutex);
    m_pageFaults.insert(path, fault);
}

void SamplePublisher::answerWithPageFault(const PageFault& fault, const QByteArray& page,
                                          httplib::Response& res)
{
    res.set_header("Cache-Control", "no-cache");
    switch (fault.kind) {
    case PageFault::Attachment:
        res.status = 200;
        res.set_header("Content-Disposition", "attachment; filename=\"day.html\"");
        res.set_content(page.constData(), size_t(page.size()), "text/html; charset=utf-8");
        return;
    case PageFault::OctetStream:
        res.status = 200;
        res.set_content(page.constData(), size_t(page.size()), "application/octet-stream");
        return;
    case PageFault::NoContent:
        res.status = 204;
        return;
    case PageFault::Status: {
        res.status = fault.status;
        // Only 401 gets a WWW-Authenticate challenge; every status carries the same refusal page.
        if (fault.status == 401)
            res.set_header("WWW-Authenticate", "Basic realm=\"archive\"");
        const QByteArray body = simplePage(u"Refused"_s, u"<h2>Not for you</h2>\n"_s);
        res.set_content(body.constData(), size_t(body.size()), "text/html; charset=utf-8");
        return;
    }
    case PageFault::Refresh:
    case PageFault::ScriptReload: {
        QByteArray body = page;
        // The meta refresh or the script goes right after "<head>\n", which htmlDocument always
        // writes.
        body.replace("<head>\n",
                     fault.kind == PageFault::Refresh
                         ? QByteArray("<head>\n<meta http-equiv=\"refresh\" content=\"0\">\n")
                         : QByteArray("<head>\n<script>location.reload();</script>\n"));
        res.status = 200;
        res.set_content(body.constData(), size_t(body.size()), "text/html; charset=utf-8");
        return;
    }
    case PageFault::Redirect:
        // Answered before this, where the address asked for is known.
        return;
    case PageFault::DeepNesting: {
        // Small on the wire, but every SPAN holds all the text of the ones inside it.
        QByteArray body = "<html><head><title>Nested</title></head><body>";
        // With depth 100 and textBytes 7000, 1000 copies of "nested " sit inside 100 SPANs: 7000
        // bytes of text plus 600 and 700 bytes of tags.
        body += QByteArray("<span>").repeated(fault.depth);
        body += QByteArray("nested ").repeated(qMax(1, fault.textBytes / 7));
        body += QByteArray("</span>").repeated(fault.depth);
        body += "</body></html>\n";
        res.status = 200;
        res.set_content(body.constData(), size_t(body.size()), "text/html; charset=utf-8");
        return;
    }
    }
}
