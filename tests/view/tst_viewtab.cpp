/*
 * Drives a shown ViewTab through its web view, date picker, address box and buttons. The tests
 * check which day pages it writes, which addresses it loads or refuses and which message boxes it
 * raises. A SamplePublisher started once for the whole run serves web pages and counts requests,
 * so the tests can see whether a page reaches the network. Each test gets a new
 * WorkingFolderFixture holding a small template, then a new TabFixture whose recorded boxes list
 * the messages shown. Tests record days straight into the store, trigger the tab by showing it, a
 * key, a click, a typed date or a script, and wait for loadFinished before checking the URL,
 * picker date and address text.
 */
#include "app/PodApplication.h"
#include "base/MessageIds.h"
#include "samplepub/SamplePublisher.h"
#include "store/RecordStore.h"
#include "store/StoredForm.h"
#include "support/TabFixture.h"
#include "support/TestSupport.h"
#include "view/PageAddress.h"
#include "view/ViewTab.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QToolButton>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The archive has a gap between 13 March and 21 April 2001, and these dates let tests cross it.
const QDate mar13(2001, 3, 13), apr21(2001, 4, 21), apr22(2001, 4, 22), apr23(2001, 4, 23);

// A small template that shows the day's date as the page title and has the three links a
// test follows by their ids.
QByteArray testTemplate(const QString& webAddress)
{
    // The address is spliced in as UTF-8 because the template is written as bytes. The #DATE#
    // title lets tests compare wbView->title(), e.g. with "April 22, 2001".
    return "<html><head><title>#DATE#</title></head><body>\n"
           "<h1>#TITLE#</h1><p>#WHO#</p>\n"
           "<a id=\"pre\" href=\"#PRE#\">previous</a> <a id=\"next\" href=\"#NEXT#\">next</a>\n"
           "<a id=\"web\" href=\"" +
           webAddress.toUtf8() + "\">web</a>\n</body></html>\n";
}

} // namespace

class tst_ViewTab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showingTabSelectsNewestDay();
    void emptyTableDisablesPicker();
    void arrowKeysWalkTheRecordedDays_data();
    void arrowKeysWalkTheRecordedDays();
    void recordedDaysAreBoldInTheCalendar();
    void typedDates_data();
    void typedDates();
    void backFromTheWallpaperToTheDay();
    void chineseLabelsOnTheShippedTemplate();
    void followLinks_data();
    void followLinks();
    void webLinkLeavesPickerAndAddress();
    void refusedAddresses_data();
    void refusedAddresses();
    void unrecordedDayWarnsAndWritesNothing();
    void openCalendarDefersRendering();
    void dateInGapMovesToFirstDay();
    void shippedTemplateShowsDay();
    void renderedPageStaysOffline();
    void recordedRefreshIsRefused_data();
    void recordedRefreshIsRefused();

private:
    void record(const QList<QDate>& days);
    // Runs the action and waits until the browser has loaded `url` completely.
    void loadPage(const std::function<void()>& action, const QUrl& url);
    void clickLink(const QString& id);
    // Records the sample publisher's days with their texts and normal and large photos.
    void recordSampleDays(const QList<QDate>& days);
    void useShippedTemplate();
    QString pageText();

    // Started in initTestCase and shared by every test. Its request count shows whether a page
    // went to the network.
    SamplePublisher m_publisher;
    // The publisher's page for 13 March, built into the web link of each test's template.
    QString m_webAddress;
    std::unique_ptr<WorkingFolderFixture> m_folder;
    // The boxes the tab has shown.
    const QList<RecordedBox>& boxes() const { return m_view->boxes.boxes; }

    // Built after the folder in init and reset before it in cleanup.
    std::unique_ptr<TabFixture<ViewTab>> m_view;
};

void tst_ViewTab::initTestCase()
{
    // Every template written in init embeds the address built here, so the publisher must run
    // before the first test.
    QVERIFY(m_publisher.start());
    m_webAddress = u"http://"_s + m_publisher.hostPort() + SamplePublisher::dayPagePath(mar13);
}

void tst_ViewTab::init()
{
    // The folder comes first so the template and the tab's store live in it. The tab is built only
    // after the template exists.
    m_folder = std::make_unique<WorkingFolderFixture>();
    WriteTextFile(u"pod.htt"_s, testTemplate(m_webAddress));
    m_view = std::make_unique<TabFixture<ViewTab>>();
    m_view->tab.resize(800, 560);
    // The tab is shown so that it can take focus and key events, as arrowKeysWalkTheRecordedDays
    // requires.
    m_view->tab.show();
}

void tst_ViewTab::cleanup()
{
    // The tab goes before the folder it works in.
    m_view.reset();
    m_folder.reset();
}

void tst_ViewTab::record(const QList<QDate>& days)
{
    StoreConnection connection;
    connection.open();
    for (const QDate& day : days) {
        DayTexts texts;
        texts.Title = EncodeFieldText(u"Title of "_s + day.toString(Qt::ISODate));
        // Who holds double quotes, a non-ASCII letter and a number sign, which the page must show
        // decoded. The photo is named after the day, e.g. 20010313.jpg.
        texts.Who = EncodeFieldText(u"Zoë \"Z\" #1"_s);
        texts.Photo = day.toString(u"yyyyMMdd"_s) + u".jpg"_s;
        InsertDay(connection, texts, day);
    }
}

void tst_ViewTab::loadPage(const std::function<void()>& action, const QUrl& url)
{
    // The spy exists before the action, so a load that finishes at once is still seen. Only a
    // successful last load counts, within 15 seconds.
    QSignalSpy loaded(m_view->tab.wbView, &QWebEngineView::loadFinished);
    action();
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() && loaded.last().at(0).toBool(), 15000);
    // Compares the URL the load ended at, so a navigation that went elsewhere fails here.
    QCOMPARE(m_view->tab.wbView->url(), url);
}

void tst_ViewTab::clickLink(const QString& id)
{
    // Runs in the application world, apart from the page's own scripts, so the click navigates as
    // a link followed from inside the page.
    m_view->tab.wbView->page()->runJavaScript(u"document.getElementById('"_s + id + u"').click()"_s,
                                              QWebEngineScript::ApplicationWorld);
}

void tst_ViewTab::recordSampleDays(const QList<QDate>& days)
{
    StoreConnection connection;
    connection.open();
    for (const QDate& d : days) {
        const SampleDay s = SamplePublisher::dayFor(d);
        // The aggregate follows DayTexts' member order. Its second member is left empty, and the
        // photo name is stored as is.
        DayTexts texts{EncodeFieldText(s.title),   QString(),
                       EncodeFieldText(s.where),   EncodeFieldText(s.when),
                       EncodeFieldText(s.who),     EncodeFieldText(s.description),
                       EncodeFieldText(s.related), s.photoFileName};
        InsertDay(connection, texts, d);
        for (const QString& folder : {u"normal/"_s, u"lg_wallpaper/"_s}) {
            // The publisher's URL path doubles as the relative file path once its leading slash is
            // dropped, e.g. pod/pictures/normal/ plus the photo name.
            const QString path = u"/pod/pictures/"_s + folder + s.photoFileName;
            WriteTextFile(path.mid(1), m_publisher.photoBytes(path));
        }
    }
}

void tst_ViewTab::useShippedTemplate()
{
    // QFile::copy does not overwrite an existing file, so the test template is removed first.
    QFile::remove(u"pod.htt"_s);
    QVERIFY(QFile::copy(u":/workfolder/pod.htt"_s, u"pod.htt"_s));
}

QString tst_ViewTab::pageText()
{
    QString text;
    bool answered = false;
    // The script answers asynchronously. The call waits up to 10 seconds and returns an empty
    // string if no answer came.
    m_view->tab.wbView->page()->runJavaScript(u"document.body ? document.body.innerText : ''"_s,
                                              QWebEngineScript::ApplicationWorld,
                                              [&](const QVariant& v) {
                                                  text = v.toString();
                                                  answered = true;
                                              });
    if (!QTest::qWaitFor([&answered] { return answered; }, 10000))
        return {};
    return text;
}

void tst_ViewTab::showingTabSelectsNewestDay()
{
    ViewTab& w = m_view->tab;
    record({mar13, apr21, apr22});
    // Showing the tab picks the newest recorded day, 22 April, and loads its local page.
    loadPage([&] { w.tsViewShow(); }, LocalPageUrl(apr22));
    QVERIFY(w.dtpView->isEnabled());
    QCOMPARE(w.dtpView->date(), apr22);
    // The picker cannot go past the newest recorded day.
    QCOMPARE(w.dtpView->maximumDate(), apr22);
    QCOMPARE(w.edFile->text(), LocalPageUrl(apr22).toString());
    QTRY_COMPARE(w.wbView->title(), u"April 22, 2001"_s);
    QVERIFY(boxes().isEmpty());

    // The page shows the texts decoded from their stored form.
    QString html;
    w.wbView->page()->toHtml([&html](const QString& text) { html = text; });
    QTRY_VERIFY(!html.isEmpty());
    // Zoë "Z" #1 reaches the page decoded, not in its stored form.
    QVERIFY2(html.contains(u"<p>Zoë \"Z\" #1</p>"_s), qPrintable(html));
    QVERIFY(html.contains(u"href=\"POD20010421.HTM\""_s));
    // 23 April is not recorded, so the next link names 22 April's own page.
    QVERIFY(html.contains(u"href=\"POD20010422.HTM\""_s));
}

void tst_ViewTab::emptyTableDisablesPicker()
{
    ViewTab& w = m_view->tab;
    // The spy exists before the tab is shown, so the short page's load is not missed.
    QSignalSpy loaded(w.wbView, &QWebEngineView::loadFinished);
    w.tsViewShow();
    // With no rows, the picker is disabled at once, before any page loads.
    QVERIFY(!w.dtpView->isEnabled());
    // A short page says so and points to the tab where days are collected.
    QVERIFY(loaded.wait(15000));
    QTRY_VERIFY(pageText().contains(m_view->context.MessageText(Msg::NothingCollected)));
    QVERIFY(pageText().contains(m_view->context.MessageText(32001)));
    // The short page leaves no address, no page files and no boxes, and Back stays disabled.
    QVERIFY(w.edFile->text().isEmpty());
    QVERIFY(QDir().entryList({u"POD*.HTM"_s}).isEmpty());
    QVERIFY(boxes().isEmpty());
    QVERIFY(!w.btnBack->isEnabled());
}

void tst_ViewTab::arrowKeysWalkTheRecordedDays_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QDate>("shown"); // where the tab ends up

    // An empty modifier set, used for plain arrow keys.
    const Qt::KeyboardModifiers none;
    QTest::newRow("right across the gap") << mar13 << int(Qt::Key_Right) << none << apr21;
    QTest::newRow("left across the gap") << apr21 << int(Qt::Key_Left) << none << mar13;
    // Alt skips every unrecorded day, here from 22 April to 13 March 2002.
    QTest::newRow("alt+right over unrecorded days")
        << apr22 << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::AltModifier)
        << mar13.addYears(1);
    QTest::newRow("alt+left") << apr22 << int(Qt::Key_Left)
                              << Qt::KeyboardModifiers(Qt::AltModifier) << apr21;
    // At either end the key changes nothing and starts no load.
    QTest::newRow("right on the newest day stays")
        << mar13.addYears(1) << int(Qt::Key_Right) << none << mar13.addYears(1);
    QTest::newRow("left on the first day stays") << mar13 << int(Qt::Key_Left) << none << mar13;
}

void tst_ViewTab::arrowKeysWalkTheRecordedDays()
{
    QFETCH(QDate, start);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QDate, shown);
    ViewTab& w = m_view->tab;
    record({mar13, apr21, apr22, mar13.addYears(1)});
    // tsViewShow lands on the newest day, so other starts are loaded afterwards with showDay.
    loadPage([&] { w.tsViewShow(); }, LocalPageUrl(mar13.addYears(1)));
    if (start != mar13.addYears(1))
        loadPage([&] { w.showDay(start); }, LocalPageUrl(start));
    // The keys go to the tab itself, so it needs focus.
    w.setFocus();
    QVERIFY(w.hasFocus());

    if (shown == start) {
        QSignalSpy started(w.wbView, &QWebEngineView::loadStarted);
        QTest::keyClick(&w, Qt::Key(key), modifiers);
        // No load within 500 ms is taken to mean the tab stayed put.
        QVERIFY(!started.wait(500));
    } else {
        loadPage([&] { QTest::keyClick(&w, Qt::Key(key), modifiers); }, LocalPageUrl(shown));
    }
    QCOMPARE(w.dtpView->date(), shown);
    QVERIFY(boxes().isEmpty());
}

void tst_ViewTab::recordedDaysAreBoldInTheCalendar()
{
    ViewTab& w = m_view->tab;
    record({mar13, apr22});
    loadPage([&] { w.tsViewShow(); }, LocalPageUrl(apr22));
    const QCalendarWidget* calendar = w.dtpView->calendarWidget();
    // Recorded days are bold in the calendar, and 21 April, not recorded here, is not.
    QCOMPARE(calendar->dateTextFormat(mar13).fontWeight(), int(QFont::Bold));
    QCOMPARE(calendar->dateTextFormat(apr22).fontWeight(), int(QFont::Bold));
    QVERIFY(calendar->dateTextFormat(apr21).fontWeight() != int(QFont::Bold));
}

void tst_ViewTab::backFromTheWallpaperToTheDay()
{
    ViewTab& w = m_view->tab;
    useShippedTemplate();
    recordSampleDays({mar13});
    QList<QUrl> opened;
    // The seam collects URLs instead of opening them and reports success.
    m_view->context.seams.openUrl = [&opened](const QUrl& url) {
        opened << url;
        return true;
    };

    loadPage([&] { w.ShowLocalPage(mar13); }, LocalPageUrl(mar13));
    // On a freshly shown day page there is nothing to go back to.
    QVERIFY(!w.btnBack->isEnabled());
    const QString large = QDir::current().absoluteFilePath(
        u"pod/pictures/lg_wallpaper/"_s + SamplePublisher::dayFor(mar13).photoFileName);
    // On the day's page, the viewer gets the large wallpaper.
    QTRY_VERIFY(w.btnImageViewer->isEnabled());
    w.btnImageViewer->click();
    // The viewer is handed the large wallpaper as an absolute local file URL.
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(large)});

    loadPage(
        [&] {
            // Follows the shipped template's wallpaper link, taking the browser off the day's page
            // and onto the image.
            w.wbView->page()->runJavaScript(u"document.querySelector('.wallpaper a').click()"_s,
                                            QWebEngineScript::ApplicationWorld);
        },
        QUrl::fromLocalFile(large));
    // Away from the day's page, Back becomes available.
    QTRY_VERIFY(w.btnBack->isEnabled());

    // Back returns to the day's page, sets the picker to it, and Back is disabled again.
    loadPage([&] { w.btnBack->click(); }, LocalPageUrl(mar13));
    QCOMPARE(w.dtpView->date(), mar13);
    QTRY_VERIFY(!w.btnBack->isEnabled());
    QVERIFY(boxes().isEmpty());
}

void tst_ViewTab::chineseLabelsOnTheShippedTemplate()
{
    ViewTab& w = m_view->tab;
    // The language is set before any page is written, so the labels come from the CHS messages.
    m_view->context.LanguageCode = u"CHS"_s;
    useShippedTemplate();
    recordSampleDays({mar13, apr21});

    loadPage([&] { w.ShowLocalPage(apr21); }, LocalPageUrl(apr21));
    const QString text = pageText();
    const QString file = QString::fromUtf8(ReadFileBytes(PageFileName(apr21)));
    for (int label : {Msg::PagePreviousDay, Msg::PageLargeWallpaper}) {
        const QString chinese = m_view->context.MessageText(label);
        // U+3400 is where the CJK ideograph blocks begin, so a label starting below it would still
        // be in another script.
        QVERIFY(!chinese.isEmpty() && chinese.front().unicode() >= 0x3400);
        QVERIFY2(text.contains(chinese), qPrintable(text));
    }
    // The fact labels are drawn by the style sheet.
    QVERIFY(file.contains(u".where::before { content: \""_s +
                          m_view->context.MessageText(Msg::PageWhere) + u"\"; }"_s));
    // The visible text holds none of the English labels, in any letter case.
    for (const QString& english : {u"Previous day"_s, u"Where"_s, u"Large wallpaper"_s})
        QVERIFY2(!text.contains(english, Qt::CaseInsensitive), qPrintable(text));
    QString language;
    w.wbView->page()->runJavaScript(u"document.documentElement.lang"_s,
                                    QWebEngineScript::ApplicationWorld,
                                    [&language](const QVariant& v) { language = v.toString(); });
    // The html element's lang attribute follows the language code.
    QTRY_COMPARE(language, u"zh-CN"_s);
}

void tst_ViewTab::followLinks_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QDate>("target");

    // Each target is the day the clicked link should bring up, across the gap included.
    QTest::newRow("next across the gap") << mar13 << u"next"_s << apr21;
    QTest::newRow("previous across the gap") << apr21 << u"pre"_s << mar13;
    QTest::newRow("next day") << apr21 << u"next"_s << apr22;
    // 23 April is not recorded, so next names 22 April's own page and loads it again.
    QTest::newRow("unrecorded neighbour shows the day again") << apr22 << u"next"_s << apr22;
}

void tst_ViewTab::followLinks()
{
    QFETCH(QDate, start);
    QFETCH(QString, link);
    QFETCH(QDate, target);
    ViewTab& w = m_view->tab;
    record({mar13, apr21, apr22});

    loadPage([&] { w.ShowLocalPage(start); }, LocalPageUrl(start));
    QCOMPARE(w.dtpView->date(), start);
    // The target page is written anew by the navigation.
    QFile::remove(PageFileName(target));

    // Following the link updates the picker and the address box and writes the target page.
    loadPage([&] { clickLink(link); }, LocalPageUrl(target));
    QCOMPARE(w.dtpView->date(), target);
    QCOMPARE(w.edFile->text(), LocalPageUrl(target).toString());
    QVERIFY(QFile::exists(PageFileName(target)));
    // The title is the #DATE# text, e.g. "April 21, 2001".
    QTRY_COMPARE(w.wbView->title(), target.toString(u"MMMM d, yyyy"_s));
    QVERIFY(boxes().isEmpty());
}

void tst_ViewTab::webLinkLeavesPickerAndAddress()
{
    ViewTab& w = m_view->tab;
    record({mar13});
    loadPage([&] { w.ShowLocalPage(mar13); }, LocalPageUrl(mar13));

    // A web page moves neither the picker nor the address box, which keep 13 March's local page.
    loadPage([&] { clickLink(u"web"_s); }, QUrl(m_webAddress));
    QCOMPARE(w.dtpView->date(), mar13);
    QCOMPARE(w.edFile->text(), LocalPageUrl(mar13).toString());
    // The title now comes from the publisher's page for 13 March.
    QTRY_COMPARE(w.wbView->title(), SamplePublisher::dayFor(mar13).title);
    QVERIFY(boxes().isEmpty());
}

void tst_ViewTab::refusedAddresses_data()
{
    QTest::addColumn<QList<QDate>>("recorded");
    QTest::addColumn<QString>("address"); // a page name stands for its local address

    const QList<QDate> days{mar13, apr21};
    QTest::newRow("about:blank") << days << u"about:blank"_s;
    QTest::newRow("mailto") << days << u"mailto:someone@example.org"_s;
    // 22 April is after the newest recorded day and 12 March before the first, so both are refused
    // even with well-formed names.
    QTest::newRow("after the newest day") << days << u"POD20010422.HTM"_s;
    QTest::newRow("before the first day") << days << u"POD20010312.HTM"_s;
    QTest::newRow("impossible date") << days << u"POD20010431.HTM"_s;
    // With nothing recorded, no page is shown first and the browser's URL stays empty.
    QTest::newRow("nothing recorded") << QList<QDate>{} << u"POD20010313.HTM"_s;
}

void tst_ViewTab::refusedAddresses()
{
    QFETCH(QList<QDate>, recorded);
    QFETCH(QString, address);
    ViewTab& w = m_view->tab;
    record(recorded);
    const bool local = address.startsWith(u"POD"_s);
    const QUrl url =
        local ? QUrl::fromLocalFile(QDir::currentPath() + u'/' + address) : QUrl(address);
    QUrl shown;
    if (!recorded.isEmpty()) {
        loadPage([&] { w.ShowLocalPage(mar13); }, LocalPageUrl(mar13));
        shown = LocalPageUrl(mar13);
    }
    const QDate pickerDate = w.dtpView->date();

    QSignalSpy loaded(w.wbView, &QWebEngineView::loadFinished);
    if (local) {
        w.wbView->load(url);
        // A local load goes through the tab's navigation check, which raises the one box.
        QTRY_COMPARE_WITH_TIMEOUT(boxes().size(), 1, 15000);
    } else {
        // The engine navigates to these without asking first; the handler refuses them.
        QVERIFY(!w.wbViewBeforeNavigate2(url));
        QCOMPARE(boxes().size(), 1);
    }
    // The box is a critical error whose text is the fixed message, CR LF, then a reason, so it is
    // longer than the message plus two characters.
    QCOMPARE(boxes().at(0).icon, QMessageBox::Critical);
    QCOMPARE(boxes().at(0).caption, m_view->context.MessageText(Msg::ErrorCaption));
    QVERIFY(boxes().at(0).text.startsWith(m_view->context.MessageText(Msg::PageCannotBeShown) +
                                          u"\r\n"_s));
    QVERIFY(boxes().at(0).text.size() >
            m_view->context.MessageText(Msg::PageCannotBeShown).size() + 2);
    // The address box shows the refused address, while the picker keeps its date and no page file
    // appears.
    QCOMPARE(w.edFile->text(), url.toString());
    QCOMPARE(w.dtpView->date(), pickerDate);
    QVERIFY(!QFile::exists(address));
    if (local) {
        // The browser stays on the page it showed.
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 15000);
        // The refused load finishes unsuccessfully, and the browser stays on 13 March, or on the
        // empty URL when nothing was shown.
        QVERIFY(!loaded.last().at(0).toBool());
        QCOMPARE(w.wbView->url(), shown);
    }
}

void tst_ViewTab::unrecordedDayWarnsAndWritesNothing()
{
    ViewTab& w = m_view->tab;
    record({apr21, apr23});

    // No load is awaited here: the warning comes from the tab before the browser moves on.
    w.ShowLocalPage(apr22);
    QTRY_COMPARE_WITH_TIMEOUT(boxes().size(), 1, 15000);
    QCOMPARE(boxes().at(0).icon, QMessageBox::Warning);
    QCOMPARE(boxes().at(0).caption, m_view->context.MessageText(Msg::DayNotCollectedCaption));
    QCOMPARE(boxes().at(0).text, m_view->context.MessageText(Msg::DayNotRecorded));
    // Nothing is written, yet the address box and the picker move to 22 April.
    QVERIFY(!QFile::exists(PageFileName(apr22)));
    QCOMPARE(w.edFile->text(), LocalPageUrl(apr22).toString());
    QCOMPARE(w.dtpView->date(), apr22);
    // The navigation is not cancelled: the browser goes on to the address.
    QTRY_COMPARE_WITH_TIMEOUT(w.wbView->url(), LocalPageUrl(apr22), 15000);
}

void tst_ViewTab::openCalendarDefersRendering()
{
    ViewTab& w = m_view->tab;
    record({apr21, apr22, apr23});
    loadPage([&] { w.tsViewShow(); }, LocalPageUrl(apr23));
    // Removing 21 April's page lets its reappearance show when it was rendered.
    QFile::remove(PageFileName(apr21));

    // The popup is the calendar widget's window, and showing it is how the test opens the
    // calendar.
    QWidget* popup = w.dtpView->calendarWidget()->window();
    popup->show();
    QVERIFY(popup->isVisible());
    QSignalSpy started(w.wbView, &QWebEngineView::loadStarted);
    w.dtpView->setDate(apr21); // the user moves through the calendar
    // While the popup is open, a date change starts no load and writes no page for a whole second.
    QVERIFY(!started.wait(1000));
    QVERIFY(!QFile::exists(PageFileName(apr21)));
    QCOMPARE(w.wbView->url(), LocalPageUrl(apr23));

    // Closing the popup renders and loads the date that was chosen in it.
    loadPage([&] { popup->hide(); }, LocalPageUrl(apr21));
    QCOMPARE(w.dtpView->date(), apr21);
    QVERIFY(QFile::exists(PageFileName(apr21)));

    // With the calendar closed, a change shows the day at once.
    loadPage([&] { w.dtpView->setDate(apr22); }, LocalPageUrl(apr22));
    // Neither the deferred nor the immediate change raised a box.
    QVERIFY(boxes().isEmpty());
}

void tst_ViewTab::typedDates_data()
{
    QTest::addColumn<QDateTimeEdit::Section>("section");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<bool>("refused");

    // From 22 May 2001, the newest recorded day.
    const QDate may22(2001, 5, 22);
    // Typing a month keeps the day, so 22 May becomes 22 April.
    QTest::newRow("month") << QDateTimeEdit::MonthSection << u"4"_s << apr22 << false;
    // 22 March falls in the gap, so the tab moves to 13 March and raises one box.
    QTest::newRow("month into the gap") << QDateTimeEdit::MonthSection << u"3"_s << mar13 << true;
    // Years outside the recorded range end on the nearest end of the archive without a box: 2000
    // gives 13 March, and 2002 gives 22 May.
    QTest::newRow("before the archive")
        << QDateTimeEdit::YearSection << u"2000"_s << mar13 << false;
    QTest::newRow("after the newest day")
        << QDateTimeEdit::YearSection << u"2002"_s << may22 << false;
}

void tst_ViewTab::typedDates()
{
    QFETCH(QDateTimeEdit::Section, section);
    QFETCH(QString, typed);
    QFETCH(QDate, shown);
    QFETCH(bool, refused);
    ViewTab& w = m_view->tab;
    const QDate may22(2001, 5, 22);
    record({mar13, apr21, apr22, may22});
    loadPage([&] { w.tsViewShow(); }, LocalPageUrl(may22));

    // The page follows the date once it is typed, not each digit on the way.
    QSignalSpy started(w.wbView, &QWebEngineView::loadStarted);
    w.dtpView->setFocus();
    // With focus and a selected section, the typed digits replace that part of the date.
    w.dtpView->setSelectedSection(section);
    QTest::keyClicks(w.dtpView, typed);
    // No load starts while the date is being typed.
    QVERIFY(started.isEmpty());
    loadPage([&] { QTest::keyClick(w.dtpView, Qt::Key_Return); }, LocalPageUrl(shown));
    QCOMPARE(w.dtpView->date(), shown);
    // Return starts exactly one load, straight to the final day.
    QCOMPARE(started.size(), 1);
    QCOMPARE(boxes().size(), refused ? 1 : 0);
}

void tst_ViewTab::dateInGapMovesToFirstDay()
{
    ViewTab& w = m_view->tab;
    record({mar13, apr21});
    loadPage([&] { w.tsViewShow(); }, LocalPageUrl(apr21));

    // 1 April lies in the gap, so the tab moves to 13 March.
    loadPage([&] { w.dtpView->setDate(QDate(2001, 4, 1)); }, LocalPageUrl(mar13));
    QCOMPARE(w.dtpView->date(), mar13);
    QCOMPARE(boxes().size(), 1);
    // The move is reported with one information box.
    QCOMPARE(boxes().at(0).icon, QMessageBox::Information);
}

void tst_ViewTab::shippedTemplateShowsDay()
{
    ViewTab& w = m_view->tab;
    // The resource copy cannot overwrite, so the old template goes first.
    QFile::remove(u"pod.htt"_s);
    QVERIFY(QFile::copy(u":/workfolder/pod.htt"_s, u"pod.htt"_s));
    const SampleDay day = SamplePublisher::dayFor(mar13);
    {
        StoreConnection connection;
        connection.open();
        for (const QDate& d : {mar13, apr21}) {
            const SampleDay s = SamplePublisher::dayFor(d);
            DayTexts texts{EncodeFieldText(s.title),   QString(),
                           EncodeFieldText(s.where),   EncodeFieldText(s.when),
                           EncodeFieldText(s.who),     EncodeFieldText(s.description),
                           EncodeFieldText(s.related), s.photoFileName};
            InsertDay(connection, texts, d);
        }
    }
    // Only the normal photo is stored, the one the page shows on screen.
    const QString photoPath = u"/pod/pictures/normal/"_s + day.photoFileName;
    WriteTextFile(photoPath.mid(1), m_publisher.photoBytes(photoPath));

    loadPage([&] { w.ShowLocalPage(mar13); }, LocalPageUrl(mar13));
    // What the page shows, read from its document.
    QVariantMap shown;
    // One script gathers the title, the visible text, each image's source with its natural width,
    // and every link target into a map.
    w.wbView->page()->runJavaScript(uR"(({title: document.title, text: document.body.innerText,
              images: Array.from(document.images).map(i => [i.src, i.naturalWidth]),
              links: Array.from(document.links).map(a => a.href)}))"_s,
                                    QWebEngineScript::ApplicationWorld,
                                    [&shown](const QVariant& result) { shown = result.toMap(); });
    QTRY_VERIFY(!shown.isEmpty());

    const QString title = shown.value(u"title"_s).toString();
    QVERIFY2(title.contains(day.title) && title.contains(u"March 13, 2001"_s), qPrintable(title));
    const QString text = shown.value(u"text"_s).toString();
    // The texts are HTML, so each is reduced to plain text, and its first 20 simplified characters
    // are looked for in the page.
    for (const QString& html : {day.where, day.when, day.who, day.description}) {
        QTextDocument fragment;
        fragment.setHtml(html);
        QVERIFY2(text.contains(fragment.toPlainText().simplified().left(20)), qPrintable(html));
    }
    // Local resources are compared as absolute file URLs under the working folder.
    const QString base = QUrl::fromLocalFile(QDir::currentPath()).toString() + u'/';
    const QVariantList images = shown.value(u"images"_s).toList();
    QCOMPARE(images.size(), 1);
    QCOMPARE(images[0].toList().at(0).toString(), base + photoPath.mid(1));
    QVERIFY(images[0].toList().at(1).toInt() > 0); // the photo is on screen
    const QStringList links = shown.value(u"links"_s).toStringList();
    // The page links the large wallpaper and 21 April's page.
    QVERIFY(links.contains(base + u"pod/pictures/lg_wallpaper/"_s + day.photoFileName));
    QVERIFY(links.contains(LocalPageUrl(apr21).toString()));
    // No day before: no link that would show the same day again.
    QVERIFY(!links.contains(LocalPageUrl(mar13).toString()));
    // Of the shipped template's link labels, only the next one appears.
    QVERIFY(!text.contains(u"Previous day"_s));
    QVERIFY(text.contains(u"Next day"_s));

    // Its next link walks on to the next recorded day.
    loadPage(
        [&] {
            // The next link is found by the end of its href.
            w.wbView->page()->runJavaScript(
                uR"(Array.from(document.links).find(a => a.href.endsWith('POD20010421.HTM')).click())"_s,
                QWebEngineScript::ApplicationWorld);
        },
        LocalPageUrl(apr21));
    // Following the next link moved the picker to 21 April and raised no box.
    QCOMPARE(w.dtpView->date(), apr21);
    QVERIFY(boxes().isEmpty());
}

void tst_ViewTab::renderedPageStaysOffline()
{
    ViewTab& w = m_view->tab;
    const QString site = u"http://"_s + m_publisher.hostPort();
    {
        // Texts as a publisher might send them: remote images, a style sheet, a frame and a
        // refresh that would take the tab to the web after a second.
        DayTexts texts;
        // The title carries markup to show later that it is written as text.
        texts.Title = EncodeFieldText(u"<b>Bold</b> & Co"_s);
        texts.Who = EncodeFieldText(
            u"<img src=\"%1/pod/pictures/normal/a.jpg\">"
            "<link rel=\"stylesheet\" href=\"%1/style.css\">"
            "<div style=\"background-image: url(%1/bg.jpg)\">x</div>"
            "<iframe src=\"%1/pod/index.html\"></iframe>"
            "<meta http-equiv=\"refresh\" content=\"1; url=%1/pod/index.html\">"_s.arg(site));
        texts.Photo = u"a.jpg"_s;
        StoreConnection connection;
        connection.open();
        InsertDay(connection, texts, mar13);
    }
    // Requests are counted before the page is shown, so any fetch by the recorded texts would
    // raise the count.
    const int before = m_publisher.totalRequests();

    loadPage([&] { w.ShowLocalPage(mar13); }, LocalPageUrl(mar13));
    // The refresh tries to leave a second later, and stays where it is.
    QSignalSpy started(w.wbView, &QWebEngineView::loadStarted);
    QSignalSpy finished(w.wbView, &QWebEngineView::loadFinished);
    // The wait catches the refresh's load, about a second after the page.
    QVERIFY(started.wait(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 10000);
    QCOMPARE(w.wbView->url(), LocalPageUrl(mar13));
    // The URL is unchanged, and the publisher saw no request from the image, style sheet,
    // background, frame or refresh.
    QCOMPARE(m_publisher.totalRequests(), before);

    // The title is text: its markup shows as written.
    QString heading;
    w.wbView->page()->runJavaScript(u"document.querySelector('h1').textContent"_s,
                                    QWebEngineScript::ApplicationWorld,
                                    [&heading](const QVariant& v) { heading = v.toString(); });
    QTRY_COMPARE(heading, u"<b>Bold</b> & Co"_s);
    // The remote content raised no message box.
    QVERIFY(boxes().isEmpty());

    // A web link the user clicks still opens in the tab.
    loadPage([&] { clickLink(u"web"_s); }, QUrl(m_webAddress));
    // A user's click may leave the tab, and the publisher counts that request.
    QVERIFY(m_publisher.totalRequests() > before);
}

void tst_ViewTab::recordedRefreshIsRefused_data()
{
    QTest::addColumn<QString>("refresh");
    // Refresh targets: the page itself, a local system file and another recorded day's page.
    QTest::newRow("to itself") << u"1"_s;
    QTest::newRow("to a system file") << u"1; url=file:///etc/passwd"_s;
    QTest::newRow("to another day") << u"1; url=POD20010421.HTM"_s;
}

void tst_ViewTab::recordedRefreshIsRefused()
{
    QFETCH(QString, refresh);
    ViewTab& w = m_view->tab;
    // 21 April is recorded so that the refresh row and the pre link both have a day to go to.
    record({apr21});
    {
        DayTexts texts;
        texts.Title = EncodeFieldText(u"Refreshing"_s);
        texts.Who = EncodeFieldText(u"<meta http-equiv=\"refresh\" content=\"%1\">"_s.arg(refresh));
        StoreConnection connection;
        connection.open();
        InsertDay(connection, texts, apr22);
    }
    loadPage([&] { w.ShowLocalPage(apr22); }, LocalPageUrl(apr22));
    // The address shown after the load, kept for comparison after the refresh attempt.
    const QString shownAddress = w.edFile->text();
    // A page rendered again would be written again.
    QVERIFY(QFile::remove(PageFileName(apr22)));

    // The refresh tries a second later and is refused: the tab stays on the day, renders
    // nothing, says nothing.
    QSignalSpy started(w.wbView, &QWebEngineView::loadStarted);
    QSignalSpy finished(w.wbView, &QWebEngineView::loadFinished);
    // The refresh's load starts and finishes without changing the URL, picker, address box, files
    // or boxes.
    QVERIFY(started.wait(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 10000);
    QCOMPARE(w.wbView->url(), LocalPageUrl(apr22));
    QCOMPARE(w.dtpView->date(), apr22);
    QCOMPARE(w.edFile->text(), shownAddress);
    QVERIFY(!QFile::exists(PageFileName(apr22)));
    QVERIFY(!QFile::exists(PageFileName(apr21)));
    // value(0) gives an empty text when no box exists, so the failure message can always be built.
    QVERIFY2(boxes().isEmpty(), qPrintable(boxes().value(0).text));

    // The user's click on the day's link still navigates.
    loadPage([&] { clickLink(u"pre"_s); }, LocalPageUrl(apr21));
    // The user's navigation moved the picker to 21 April.
    QCOMPARE(w.dtpView->date(), apr21);
}

int main(int argc, char** argv)
{
    // Browser preparation has to come before the application object is built, which is why main is
    // written out instead of using a QtTest macro.
    PodApplication::PrepareBrowser();
    PodApplication app(argc, argv);
    tst_ViewTab test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewtab.moc"
