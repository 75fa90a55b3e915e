// The Overview tab: the state of every day from the collection and its photo files, the cells
// as they are drawn and found again, keys and clicks, and the window carrying out what the tab
// asks for.

#include "app/PodApplication.h"
#include "base/PhotoUrls.h"
#include "download/DownloadEngine.h"
#include "download/TDownloadInfo.h"
#include "harvest/HarvestEngine.h"
#include "overview/CollectionReading.h"
#include "overview/DayMapView.h"
#include "overview/OverviewReader.h"
#include "overview/OverviewStyle.h"
#include "overview/OverviewTab.h"
#include "samplepub/SamplePublisher.h"
#include "store/FixityStore.h"
#include "store/RecordStore.h"
#include "store/StoredForm.h"
#include "support/TabFixture.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"
#include "view/ViewTab.h"

#include <QApplication>
#include <QBuffer>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

// Tests how a collection is turned into an overview and what the overview does. Days are
// classified from their store row and date, and a folder of photo files is read into states per
// day, per year and in all. The day map view is checked for cell geometry and keyboard focus, the
// style for telling states apart in grey, and the tab and main window for what activating a day
// does. Each test row starts from a fresh working folder filled by makeCollection, whose days each
// carry one fault of a photo file. The metatype declarations let these enums and the optional
// state travel as QTest data columns and QVariant values.
Q_DECLARE_METATYPE(OverviewState)
Q_DECLARE_METATYPE(FileState)
Q_DECLARE_METATYPE(std::optional<DayState>)

namespace {

// Mar13 is the archive's first day; Mar14 through Apr20 is the gap with no pages, 38 days (18 in
// March, 20 in April).
const QDate Mar13{2001, 3, 13};
const QDate Mar14{2001, 3, 14};
const QDate Apr20{2001, 4, 20};
const QDate Apr21{2001, 4, 21};
const QDate Apr22{2001, 4, 22};
const QDate Apr23{2001, 4, 23};
const QDate Apr24{2001, 4, 24};
const QDate Apr25{2001, 4, 25};
const QDate May01{2001, 5, 1};
const QDate Jan05{2002, 1, 5};
// The day the folder's overview is made for.
const QDate Today{2002, 1, 10};

// Builds a photo's file name from its date, so 13 March 2001 becomes 20010313.jpg; the store rows,
// fixity records and checks on fetched photos all use it.
QString photoName(const QDate& day)
{
    return day.toString(u"yyyyMMdd"_s) + u".jpg"_s;
}

// Encodes a 64 by 48 image of one colour as JPEG in memory, so every photo file makeCollection
// writes holds the same valid bytes, whose length the fixity records can match.
QByteArray jpegBytes()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// Inserts one day into the store with encoded text and the given photo file name, the other fields
// left empty; such a row is what makes a day recorded.
void record(const QDate& day, const QString& photo)
{
    StoreConnection connection;
    connection.open();
    InsertDay(connection, {EncodeFieldText(u"Day"_s), {}, {}, {}, {}, {}, {}, photo}, day);
}

// The fixity record of a photo file as the downloads keep it, `bytes` long.
void recordFixity(PhotoSize size, const QDate& day, qint64 bytes)
{
    FixityRecord record;
    record.size = size;
    record.name = photoName(day);
    // Mar13 is given the true length and May01 seven bytes more, and the tests expect May01's
    // large photo to read as Changed.
    record.bytes = bytes;
    record.sha256 = QByteArray(64, 'a');
    record.kept = QDateTime::currentDateTimeUtc();
    RecordFixity(u"pod.mdb"_s, record);
}

// A recorded day with both photos whole (the normal one recorded, the large one kept before
// records were kept), one for each fault of a photo file, and one whose photo is whole but
// not of the size fetched; 25 April is published but not recorded, the gap has no pages.
void makeCollection()
{
    // Each of the six days gets a row and both photos; the next lines spoil one file each: Apr21's
    // normal photo is removed (Missing), Apr22's large photo is halved (Cut), Apr23's large photo
    // becomes a symbolic link (NotAFile) and Jan05's normal photo is emptied (Empty).
    const QByteArray whole = jpegBytes();
    for (const QDate& day : {Mar13, Apr21, Apr22, Apr23, May01, Jan05}) {
        record(day, photoName(day));
        WriteTextFile(NormalPhotoFolder + photoName(day), whole);
        WriteTextFile(LargePhotoFolder + photoName(day), whole);
    }
    QFile::remove(NormalPhotoFolder + photoName(Apr21));
    WriteTextFile(LargePhotoFolder + photoName(Apr22), whole.left(whole.size() / 2));
    QFile::remove(LargePhotoFolder + photoName(Apr23));
    // The link target is absolute, so it resolves whatever folder the link lies in; a refused link
    // fails the running test.
    QVERIFY(QFile::link(QDir::current().absoluteFilePath(NormalPhotoFolder + photoName(Apr23)),
                        LargePhotoFolder + photoName(Apr23)));
    WriteTextFile(NormalPhotoFolder + photoName(Jan05), {});
    // Only these two files get fixity records, so the other whole photos of recorded days read as
    // NotRecorded.
    recordFixity(PhotoSize::Normal, Mar13, whole.size());
    recordFixity(PhotoSize::Large, May01, whole.size() + 7);
    // A name no file can have.
    record(Apr24, u"../pod.mdb"_s);
}

// Starts an asynchronous read of pod.mdb and the photos under the current folder for the given
// today, and returns the overview carried by the first ready signal; after ten seconds without one
// it returns an empty overview, so the checks that follow fail instead of hanging.
CollectionOverview readOverview(const QDate& today)
{
    OverviewReader reader;
    QSignalSpy ready(&reader, &OverviewReader::ready);
    reader.read(u"pod.mdb"_s, QDir::currentPath(), today);
    if (!ready.wait(10000))
        return {};
    return ready.at(0).at(0).value<CollectionOverview>();
}

// The mean lightness of an image, 0 to 255.
double meanGrey(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    // For the 32 by 16 swatches compared below, this divides by 512 pixels.
    return sum / (image.width() * image.height());
}

} // namespace

// Qt Test runs each private slot as a test; a slot named X_data fills the rows that X fetches, and
// init and cleanup run around every row.
class TestOverview : public QObject
{
    Q_OBJECT

private:
    // Owns the working folder of one test row; it is created in init and dropped in cleanup, so no
    // row sees another row's files or store.
    std::unique_ptr<WorkingFolderFixture> m_folder;

private slots:
    void init()
    {
        m_folder = std::make_unique<WorkingFolderFixture>();
        // makeCollection comes after the fixture because it writes the store and the photo folders
        // by relative path.
        makeCollection();
    }

    void cleanup() { m_folder.reset(); }

    // The rows state the rules of ClassifyOverviewDay: a stored row decides whatever the date,
    // with Whole and NotRecorded both shown as Whole and Cut and Missing both as PhotoMissing;
    // without a row the date decides: NoPage before Mar13 and in the gap, NotRecorded up to and
    // including today, NotPublished after it.
    void classify_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<std::optional<DayState>>("recorded");
        QTest::addColumn<OverviewState>("state");
        using S = OverviewState;
        const std::optional<DayState> none;
        QTest::newRow("whole") << Mar13 << std::optional(DayState::Whole) << S::Whole;
        QTest::newRow("files without records yet")
            << Mar13 << std::optional(DayState::NotRecorded) << S::Whole;
        QTest::newRow("changed") << Apr21 << std::optional(DayState::Changed) << S::Changed;
        QTest::newRow("cut") << Apr21 << std::optional(DayState::Cut) << S::PhotoMissing;
        QTest::newRow("missing") << Apr21 << std::optional(DayState::Missing) << S::PhotoMissing;
        QTest::newRow("not recorded") << Apr21 << none << S::NotRecorded;
        QTest::newRow("today not recorded") << Today << none << S::NotRecorded;
        QTest::newRow("after today") << Today.addDays(1) << none << S::NotPublished;
        QTest::newRow("recorded after today")
            << Today.addDays(1) << std::optional(DayState::Whole) << S::Whole;
        QTest::newRow("before the archive") << QDate(2001, 3, 12) << none << S::NoPage;
        QTest::newRow("gap's first day") << Mar14 << none << S::NoPage;
        QTest::newRow("gap's last day") << Apr20 << none << S::NoPage;
        QTest::newRow("recorded in the gap")
            << Apr20 << std::optional(DayState::Cut) << S::PhotoMissing;
    }

    void classify()
    {
        QFETCH(QDate, day);
        QFETCH(std::optional<DayState>, recorded);
        QFETCH(OverviewState, state);
        QCOMPARE(ClassifyOverviewDay(day, Today, recorded), state);
    }

    // The states read from a folder: the store's rows and the photo files as they are.
    void statesOfAFolder_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<OverviewState>("state");
        QTest::addColumn<FileState>("normal");
        QTest::addColumn<FileState>("large");
        using F = FileState;
        using S = OverviewState;
        // Expected values follow makeCollection; a day with no row, such as the hole, Apr25 or
        // tomorrow, reports Whole for both file states.
        QTest::newRow("whole") << Mar13 << S::Whole << F::Whole << F::NotRecorded;
        QTest::newRow("hole") << QDate(2001, 4, 1) << S::NoPage << F::Whole << F::Whole;
        QTest::newRow("missing") << Apr21 << S::PhotoMissing << F::Missing << F::NotRecorded;
        QTest::newRow("cut") << Apr22 << S::PhotoMissing << F::NotRecorded << F::Cut;
        QTest::newRow("a link") << Apr23 << S::PhotoMissing << F::NotRecorded << F::NotAFile;
        // Apr24's stored name points outside the photo folders, so neither size finds a file and
        // both read as Missing.
        QTest::newRow("no file name") << Apr24 << S::PhotoMissing << F::Missing << F::Missing;
        QTest::newRow("not recorded") << Apr25 << S::NotRecorded << F::Whole << F::Whole;
        QTest::newRow("changed") << May01 << S::Changed << F::NotRecorded << F::Changed;
        QTest::newRow("empty") << Jan05 << S::PhotoMissing << F::Empty << F::NotRecorded;
        QTest::newRow("not published")
            << Today.addDays(1) << S::NotPublished << F::Whole << F::Whole;
    }

    void statesOfAFolder()
    {
        QFETCH(QDate, day);
        QFETCH(OverviewState, state);
        QFETCH(FileState, normal);
        QFETCH(FileState, large);
        const CollectionOverview overview = readOverview(Today);
        QVERIFY(overview.contains(day));
        QCOMPARE(overview.state(day), state);
        QCOMPARE(overview.normalState(day), normal);
        QCOMPARE(overview.largeState(day), large);
    }

    void countsByYearAndInAll()
    {
        const CollectionOverview overview = readOverview(Today);
        QCOMPARE(overview.firstYear(), 2001);
        QCOMPARE(overview.lastYear(), 2002);
        // The days before the archive's first day are not in it.
        QVERIFY(!overview.contains(QDate(2001, 3, 12)));
        QVERIFY(overview.contains(QDate(2002, 12, 31)));
        // 2001 from 13 March: 294 days, 38 of them in the gap.
        const StateCounts year2001{1, 4, 1, 294 - 1 - 4 - 1 - 38, 38, 0};
        // 2002 up to 10 January holds Jan05 as PhotoMissing and nine other days as NotRecorded; 11
        // January to 31 December, 355 days, is NotPublished, so the year is counted whole.
        const StateCounts year2002{0, 1, 0, 9, 0, 365 - 10};
        QCOMPARE(overview.yearCounts(2001), year2001);
        QCOMPARE(overview.yearCounts(2002), year2002);
        StateCounts all{};
        for (int state = 0; state < OverviewStateCount; ++state)
            all[state] = year2001[state] + year2002[state];
        QCOMPARE(overview.totals(), all);
        // A day recorded after today stretches the overview to its year.
        record(QDate(2004, 2, 29), photoName(QDate(2004, 2, 29)));
        const CollectionOverview later = readOverview(Today);
        QCOMPARE(later.lastYear(), 2004);
        QCOMPARE(later.state(QDate(2004, 2, 29)), OverviewState::PhotoMissing);
    }

    // Each day's cell is where the view finds that day again; the column of 29 February is
    // empty in other years.
    void cellsFoundAgain_data()
    {
        // The days cover the archive's first day, a turn of the year, both sides of 29 February in
        // a leap year and a later year; the overview's today of 1 December 2005 takes the map
        // through 2005.
        QTest::addColumn<QDate>("day");
        for (const QDate& day : {Mar13, QDate(2001, 12, 31), QDate(2002, 1, 1), QDate(2004, 2, 28),
                                 QDate(2004, 2, 29), QDate(2004, 3, 1), QDate(2005, 7, 14)})
            QTest::newRow(qPrintable(day.toString(Qt::ISODate))) << day;
    }

    void cellsFoundAgain()
    {
        QFETCH(QDate, day);
        DayMapView view;
        view.resize(900, 400);
        view.setOverview(CollectionOverview({}, QDate(2005, 12, 1)));
        const QRect cell = view.cellRect(day);
        QVERIFY(!cell.isEmpty());
        // Top left and bottom right both lie inside a QRect, so the cell's own edge pixels must
        // map back to this day and not to a neighbour.
        QCOMPARE(view.dayAt(cell.center()), day);
        QCOMPARE(view.dayAt(cell.topLeft()), day);
        QCOMPARE(view.dayAt(cell.bottomRight()), day);
        // Each year is a row in which every date keeps one column, with a slot for 29 February in
        // every row; only the 2004 row has a day there, and other rows give an invalid date.
        const QRect leapColumn = view.cellRect(QDate(2004, 2, 29));
        QCOMPARE(view.dayAt(QPoint(leapColumn.center().x(), cell.center().y())),
                 day.year() == 2004 ? QDate(2004, 2, 29) : QDate());
    }

    void keysMoveTheFocus_data()
    {
        // The rows state the key rules on a map ending at 1 June 2005: arrows move a day or a
        // year, Up from 29 February falls back to 28 February, moves stop at the archive's first
        // day and at the last year's end, and Home and End go to the year's ends or, with Control,
        // to Mar13 and to today.
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("control");
        QTest::addColumn<QDate>("to");
        QTest::newRow("right over a month's end")
            << QDate(2003, 1, 31) << int(Qt::Key_Right) << false << QDate(2003, 2, 1);
        QTest::newRow("left at the first day") << Mar13 << int(Qt::Key_Left) << false << Mar13;
        QTest::newRow("down a year")
            << QDate(2003, 7, 14) << int(Qt::Key_Down) << false << QDate(2004, 7, 14);
        QTest::newRow("up from 29 February")
            << QDate(2004, 2, 29) << int(Qt::Key_Up) << false << QDate(2003, 2, 28);
        // A year up would be 5 January 2001, before the archive, so the focus lands on Mar13.
        QTest::newRow("up before the archive")
            << QDate(2002, 1, 5) << int(Qt::Key_Up) << false << Mar13;
        // 2006 is past the last year, so the focus stops at 31 December 2005, beyond today, while
        // Control+End stops at today.
        QTest::newRow("down past the last year")
            << QDate(2005, 6, 1) << int(Qt::Key_Down) << false << QDate(2005, 12, 31);
        QTest::newRow("home") << QDate(2003, 7, 14) << int(Qt::Key_Home) << false
                              << QDate(2003, 1, 1);
        QTest::newRow("end") << QDate(2003, 7, 14) << int(Qt::Key_End) << false
                             << QDate(2003, 12, 31);
        QTest::newRow("control home") << QDate(2003, 7, 14) << int(Qt::Key_Home) << true << Mar13;
        QTest::newRow("control end")
            << QDate(2003, 7, 14) << int(Qt::Key_End) << true << QDate(2005, 6, 1);
    }

    void keysMoveTheFocus()
    {
        QFETCH(QDate, from);
        QFETCH(int, key);
        QFETCH(bool, control);
        QFETCH(QDate, to);
        DayMapView view;
        view.resize(900, 400);
        view.setOverview(CollectionOverview({}, QDate(2005, 6, 1)));
        view.setFocusDay(from);
        QCOMPARE(view.focusDay(), from);
        QSignalSpy activated(&view, &DayMapView::activated);
        QTest::keyClick(&view, Qt::Key(key), control ? Qt::ControlModifier : Qt::NoModifier);
        QCOMPARE(view.focusDay(), to);
        // Moving the focus activates nothing; only Return does, once, with the new focus day.
        QCOMPARE(activated.size(), 0);
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.at(0).at(0).toDate(), to);
    }

    // In grey, as without colour vision, every state looks unlike every other and unlike the
    // empty base, on a light and on a dark palette; the three states of a recorded day differ
    // in lightness too.
    void statesApartInGrey_data()
    {
        QTest::addColumn<QColor>("base");
        QTest::addColumn<QColor>("text");
        QTest::newRow("light") << QColor(Qt::white) << QColor(Qt::black);
        // This base has a lightness well under 128, so isDark must hold for it and not for white.
        QTest::newRow("dark") << QColor(0x23, 0x26, 0x29) << QColor(0xee, 0xee, 0xee);
    }

    // Each state's swatch is drawn and converted to 8-bit grey, then compared byte for byte with
    // every other swatch and with an image of the bare base colour; Whole, PhotoMissing and
    // Changed must also differ by at least 20 of 255 in mean grey.
    void statesApartInGrey()
    {
        QFETCH(QColor, base);
        QFETCH(QColor, text);
        QPalette palette;
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Text, text);
        const OverviewStyle style(palette);
        QCOMPARE(style.isDark(), base.lightness() < 128);
        QList<QImage> greys;
        for (int state = 0; state < OverviewStateCount; ++state)
            greys << style.swatch(OverviewState(state), QSize(32, 16))
                         .toImage()
                         .convertToFormat(QImage::Format_Grayscale8);
        QImage empty(32, 16, QImage::Format_Grayscale8);
        empty.fill(qGray(base.rgb()));
        for (int a = 0; a < OverviewStateCount; ++a) {
            QVERIFY2(greys.at(a) != empty, qPrintable(QString::number(a)));
            for (int b = a + 1; b < OverviewStateCount; ++b)
                QVERIFY2(greys.at(a) != greys.at(b), qPrintable(u"%1 %2"_s.arg(a).arg(b)));
        }
        const double whole = meanGrey(greys.at(int(OverviewState::Whole)));
        const double missing = meanGrey(greys.at(int(OverviewState::PhotoMissing)));
        const double changed = meanGrey(greys.at(int(OverviewState::Changed)));
        QVERIFY2(qAbs(whole - missing) >= 20 && qAbs(missing - changed) >= 20 &&
                     qAbs(whole - changed) >= 20,
                 qPrintable(u"%1 %2 %3"_s.arg(whole).arg(missing).arg(changed)));
    }

    // What a click or Enter on a day does in the tab, with the answer given to its question.
    void activateADay_data()
    {
        // boxes counts the message boxes shown; asked names the signal expected: show for
        // dayChosen, day for dayFetchAsked, photos normal or photos large for photosFetchAsked of
        // that size, and empty for none.
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("click");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<QString>("asked");
        QTest::newRow("whole: shown") << Mar13 << false << int(QMessageBox::Yes) << 0 << u"show"_s;
        QTest::newRow("whole, clicked: shown")
            << Mar13 << true << int(QMessageBox::Yes) << 0 << u"show"_s;
        // A missing or cut photo asks first: Yes fetches the photo again, No shows the day and
        // Cancel does nothing.
        QTest::newRow("missing: fetch again")
            << Apr21 << false << int(QMessageBox::Yes) << 1 << u"photos normal"_s;
        QTest::newRow("cut, clicked: fetch again")
            << Apr22 << true << int(QMessageBox::Yes) << 1 << u"photos large"_s;
        QTest::newRow("missing: show the day")
            << Apr21 << false << int(QMessageBox::No) << 1 << u"show"_s;
        QTest::newRow("missing: cancelled")
            << Apr21 << false << int(QMessageBox::Cancel) << 1 << QString();
        // Apr23's large photo is a link, so a box appears but Yes fetches nothing over it.
        QTest::newRow("a link stays the user's")
            << Apr23 << false << int(QMessageBox::Yes) << 1 << QString();
        QTest::newRow("not recorded: fetch")
            << Apr25 << false << int(QMessageBox::Yes) << 1 << u"day"_s;
        QTest::newRow("not recorded: not now")
            << Apr25 << false << int(QMessageBox::No) << 1 << QString();
        // A gap day has no page, so a click neither asks nor emits anything.
        QTest::newRow("hole: nothing") << Mar14 << true << int(QMessageBox::Yes) << 0 << QString();
    }

    void activateADay()
    {
        QFETCH(QDate, day);
        QFETCH(bool, click);
        QFETCH(int, answer);
        QFETCH(int, boxes);
        QFETCH(QString, asked);
        TabFixture<OverviewTab> fixture;
        OverviewTab& tab = fixture.tab;
        // Every box shown by the tab gets this one answer.
        fixture.boxes.answer = QMessageBox::StandardButton(answer);
        tab.resize(900, 500);
        tab.show();
        QSignalSpy shown(&tab, &OverviewTab::overviewShown);
        // The tab reads the overview when shown; its cells exist only once overviewShown arrives.
        tab.tsOverviewShow();
        QVERIFY(shown.wait(10000));

        QSignalSpy chosen(&tab, &OverviewTab::dayChosen);
        QSignalSpy fetchDay(&tab, &OverviewTab::dayFetchAsked);
        QSignalSpy fetchPhotos(&tab, &OverviewTab::photosFetchAsked);
        // A click goes to the viewport at the cell's centre; the key path uses Enter where the
        // other tests use Return, so both keys activate.
        if (click) {
            // The first years are at the top; the focus starts on today, at the bottom.
            tab.gdDays->verticalScrollBar()->setValue(0);
            const QRect cell = tab.gdDays->cellRect(day);
            QVERIFY(!cell.isEmpty());
            QTest::mouseClick(tab.gdDays->viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            tab.gdDays->setFocusDay(day);
            QTest::keyClick(tab.gdDays, Qt::Key_Enter);
        }
        // Whichever way the day was activated, it keeps the focus afterwards.
        QCOMPARE(tab.gdDays->focusDay(), day);
        QCOMPARE(fixture.boxes.boxes.size(), boxes);
        QCOMPARE(chosen.size(), asked == u"show"_s ? 1 : 0);
        QCOMPARE(fetchDay.size(), asked == u"day"_s ? 1 : 0);
        QCOMPARE(fetchPhotos.size(), asked.startsWith(u"photos"_s) ? 1 : 0);
        if (!chosen.isEmpty())
            QCOMPARE(chosen.at(0).at(0).toDate(), day);
        if (!fetchDay.isEmpty())
            QCOMPARE(fetchDay.at(0).at(0).toDate(), day);
        if (!fetchPhotos.isEmpty()) {
            const auto photos = fetchPhotos.at(0).at(0).value<QList<MissingPhoto>>();
            QCOMPARE(photos.size(), 1);
            QCOMPARE(photos.at(0).day, day);
            QCOMPARE(photos.at(0).fileName, photoName(day));
            QCOMPARE(photos.at(0).large, asked.endsWith(u"large"_s));
        }
        // The box names the day and what is wrong with it.
        if (boxes > 0)
            QVERIFY2(fixture.boxes.boxes.at(0).text.contains(QString::number(day.year())),
                     qPrintable(fixture.boxes.summary()));
        // The line under the cells and the cell's description say the same.
        QCOMPARE(tab.stDay->text(), tab.dayDescription(day));
        QCOMPARE(tab.gdDays->accessibleDescription(), tab.dayDescription(day));
    }

    void descriptionsNameTheDayAndItsState()
    {
        TabFixture<OverviewTab> fixture;
        OverviewTab& tab = fixture.tab;
        QSignalSpy shown(&tab, &OverviewTab::overviewShown);
        tab.tsOverviewShow();
        QVERIFY(shown.wait(10000));
        // The form is weekday, month day, year, a colon and the state's label; for PhotoMissing
        // the fault of each size follows in brackets, joined by and when both sizes have one.
        QCOMPARE(tab.dayDescription(Mar13), u"Tuesday, March 13, 2001: Whole"_s);
        QCOMPARE(tab.dayDescription(Apr22),
                 u"Sunday, April 22, 2001: Photo missing or cut (large photo cut short)"_s);
        QCOMPARE(tab.dayDescription(Apr24),
                 u"Tuesday, April 24, 2001: Photo missing or cut (normal photo missing and large "
                 "photo missing)"_s);
        QCOMPARE(tab.dayDescription(Mar14), u"Wednesday, March 14, 2001: No page in the archive"_s);
        QVERIFY(tab.yearDescription(2001).startsWith(
            u"2001\nWhole: 1\nPhoto missing or cut: 4\nChanged since fetched: 1\n"_s));
        // The legend counts the focused day's year and all years.
        tab.gdDays->setFocusDay(Apr22);
        // The legend holds two labels plus four per state; one label's accessible name gives the
        // focused year's count for a state.
        QCOMPARE(tab.plLegend->findChildren<QLabel*>().size(), 2 + 4 * OverviewStateCount);
        bool found = false;
        for (const QLabel* label : tab.plLegend->findChildren<QLabel*>())
            found = found || label->accessibleName() == u"2001, Photo missing or cut: 4"_s;
        QVERIFY(found);
    }

    // The real window: a whole day opens in the View tab; a missing photo is queued; a day not
    // recorded is fetched from the publisher, and only that day.
    void windowCarriesItOut()
    {
        // A publisher serving sample pages is started, and the window is pointed at its host and
        // port, so fetching a day goes to it.
        SamplePublisher publisher(QDate(2001, 4, 30));
        QVERIFY(publisher.start());
        PodOptions options;
        options.publisherHost = publisher.hostPort();
        WindowFixture window(options);
        QVERIFY(window.start());
        TfmMain& w = window.window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy shown(w.tsOverview, &OverviewTab::overviewShown);
        w.pcMain->setCurrentWidget(w.tsOverview);
        QVERIFY(shown.wait(10000));

        // Return on a whole day switches the main tabs to the View tab, showing that date.
        w.tsOverview->gdDays->setFocusDay(Mar13);
        QTest::keyClick(w.tsOverview->gdDays, Qt::Key_Return);
        QCOMPARE(w.pcMain->currentWidget(), w.tsView);
        QCOMPARE(w.tsView->dtpView->date(), Mar13);

        w.pcMain->setCurrentWidget(w.tsOverview);
        // The one Yes answers the box asked about Apr21's missing photo.
        window.boxes.answers = {QMessageBox::Yes};
        w.tsOverview->gdDays->setFocusDay(Apr21);
        QTest::keyClick(w.tsOverview->gdDays, Qt::Key_Return);
        // An entry may name the full path or only the file name; a fetched, non-empty file also
        // passes, because the download may finish before this check.
        const auto queued = [&] {
            for (const TDownloadInfo& entry : w.downloads().DownloadEntries())
                if (entry.FileName.endsWith(NormalPhotoFolder + photoName(Apr21)) ||
                    entry.FileName == photoName(Apr21))
                    return true;
            return false;
        };
        QVERIFY2(queued() || QFileInfo(NormalPhotoFolder + photoName(Apr21)).size() > 0,
                 qPrintable(window.boxes.summary()));

        window.boxes.answers = {QMessageBox::Yes};
        w.tsOverview->gdDays->setFocusDay(Apr25);
        QTest::keyClick(w.tsOverview->gdDays, Qt::Key_Return);
        // The test waits first for Apr25 to be recorded and then for the harvest to stop, so the
        // check that 26 April stays unrecorded runs only after no further day can be added.
        QTRY_VERIFY_WITH_TIMEOUT(IsDateRecorded(Apr25), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.harvest().isHarvesting(), 30000);
        QVERIFY(!IsDateRecorded(Apr25.addDays(1)));
        // The overview looks again and shows the day recorded.
        QTRY_VERIFY_WITH_TIMEOUT(
            w.tsOverview->overview().state(Apr25) != OverviewState::NotRecorded, 10000);
    }
};

// PrepareBrowser runs before the QApplication is built; qExec then runs every private slot, with
// init and cleanup around each data row.
int main(int argc, char** argv)
{
    PodApplication::PrepareBrowser();
    QApplication app(argc, argv);
    TestOverview test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_overview.moc"
