#include "app/PodApplication.h"
#include "base/PhotoUrls.h"
#include "base/PlainCellText.h"
#include "gallery/GalleryModel.h"
#include "gallery/GalleryTab.h"
#include "gallery/ThumbnailCache.h"
#include "gallery/Thumbnailer.h"
#include "get/GetTab.h"
#include "harvest/HarvestEngine.h"
#include "samplepub/SamplePublisher.h"
#include "store/RecordStore.h"
#include "store/StoredForm.h"
#include "support/ContextFixture.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"
#include "view/PageAddress.h"
#include "view/ViewTab.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QImageReader>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QDate Mar13{2001, 3, 13};
const QDate Apr21{2001, 4, 21};
const QDate Apr22{2001, 4, 22};
const QDate Jan05{2002, 1, 5};

QString normalPhoto(const QString& name)
{
    return QDir::current().absoluteFilePath(u"pod/pictures/normal/"_s + name);
}

void writePhoto(const QString& name, const QColor& colour)
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(colour);
    QDir().mkpath(QFileInfo(normalPhoto(name)).path());
    QVERIFY(image.save(normalPhoto(name), "JPG"));
}

// Four days over three months; 21 April's photo was never downloaded.
void recordDays()
{
    StoreConnection connection;
    connection.open();
    const QList<std::pair<QDate, QString>> days = {
        {Mar13, u"Harbour"_s}, {Apr21, u"Market"_s}, {Apr22, u"Bridge"_s}, {Jan05, u"Snow"_s}};
    for (const auto& [day, title] : days) {
        const QString photo = day.toString(u"yyyyMMdd"_s) + u".jpg"_s;
        InsertDay(
            connection,
            {EncodeFieldText(u"<b>"_s + title + u"</b> &amp; co"_s), {}, {}, {}, {}, {}, {}, photo},
            day);
        if (day != Apr21)
            writePhoto(photo, Qt::darkCyan);
    }
}

QString monthHeading(const QDate& day)
{
    return QLocale().toString(QDate(day.year(), day.month(), 1), u"MMMM yyyy"_s);
}

// Asks the model for every picture and waits until every thumbnail has come.
bool loadAllThumbnails(GalleryModel& model, Thumbnailer& thumbnails)
{
    for (int row = 0; row < model.rowCount(); ++row)
        model.index(row).data(Qt::DecorationRole);
    return QTest::qWaitFor(
        [&] {
            for (int row = 0; row < model.rowCount(); ++row) {
                const QModelIndex index = model.index(row);
                if (!index.data(GalleryModel::IsHeadingRole).toBool() &&
                    index.data(GalleryModel::StateRole).toInt() ==
                        int(GalleryModel::ThumbState::Waiting))
                    return false;
            }
            return thumbnails.isIdle();
        },
        10000);
}

void recordDay(const QDate& day, const QString& title)
{
    StoreConnection connection;
    connection.open();
    InsertDay(connection, {EncodeFieldText(title), {}, {}, {}, {}, {}, {}, u"x.jpg"_s}, day);
}

// The days and headings as shown, one "date" or "= date" (a heading) a row.
QStringList shownRows(const GalleryModel& model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        rows << (index.data(GalleryModel::IsHeadingRole).toBool() ? u"= "_s : QString()) +
                    index.data(GalleryModel::DayRole).toDate().toString(Qt::ISODate);
    }
    return rows;
}

// The first day at the top of the view.
QDate topDay(const QListView& view)
{
    for (int y = 1; y < view.viewport()->height(); y += 8) {
        const QModelIndex index = view.indexAt(QPoint(12, y));
        if (index.isValid() && !index.data(GalleryModel::IsHeadingRole).toBool())
            return index.data(GalleryModel::DayRole).toDate();
    }
    return {};
}

} // namespace

class TestGallery : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_cache;
    std::unique_ptr<WorkingFolderFixture> m_folder;

private slots:
    void initTestCase()
    {
        QVERIFY(m_cache.isValid());
        // The thumbnails go to a cache folder of the test's own.
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
    }

    void init()
    {
        m_folder = std::make_unique<WorkingFolderFixture>();
        QDir(m_cache.path()).removeRecursively();
        QDir().mkpath(m_cache.path());
        recordDays();
    }

    void cleanup() { m_folder.reset(); }

    void plainText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("plain");
        QTest::newRow("fits") << u"<b>Snow</b> &amp; co"_s << 11 << u"Snow & co"_s;
        QTest::newRow("cut with a mark") << u"<b>Snow</b> &amp; co"_s << 6 << u"Snow …"_s;
        QTest::newRow("no letter split") << u"ab😀cd"_s << 3 << u"ab…"_s;
        QTest::newRow("open tags are text") << u"<b<b<b"_s << 10 << u"<b<b<b"_s;
        QTest::newRow("far semicolon") << u"&amp &amp;;"_s << 20 << u"&amp &;"_s;
    }

    void plainText()
    {
        QFETCH(QString, html);
        QFETCH(int, maxLength);
        QFETCH(QString, plain);
        QCOMPARE(ShortPlainText(html, maxLength), plain);
    }

    // A title of a megabyte of "<b" (no ">" to close them) or of "&": the gallery reads it
    // back once, in time linear in its length, and shows a few lines of it.
    void hostileTitleShownOnceAndShort_data()
    {
        QTest::addColumn<QString>("piece");
        QTest::newRow("open tags") << u"<b"_s;
        QTest::newRow("ampersands") << u"&x"_s;
    }

    void hostileTitleShownOnceAndShort()
    {
        QFETCH(QString, piece);
        const QString title = piece.repeated(512 * 1024);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(PlainCellText(title), title);
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));

        const QDate Apr23(2001, 4, 23);
        recordDay(Apr23, title);
        Thumbnailer thumbnails;
        GalleryModel model(thumbnails);
        model.reload();
        const QModelIndex index = model.index(model.rowOfDay(Apr23));
        clock.restart();
        for (int paint = 0; paint < 100; ++paint) {
            const QString shown = index.data().toString();
            QVERIFY(shown.size() <= 500 && shown.startsWith(piece + piece));
            QCOMPARE(index.data(Qt::ToolTipRole).toString(), shown);
        }
        // A hundred paints and tool-tips cost what copying a few lines does.
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    }

    void newestFirstInMonthGroups()
    {
        Thumbnailer thumbnails;
        GalleryModel model(thumbnails);
        model.reload();
        struct Shown
        {
            bool heading;
            QDate day;
            QString text;
        };
        const QList<Shown> expected = {{true, QDate(2002, 1, 1), monthHeading(Jan05)},
                                       {false, Jan05, u"Snow & co"_s},
                                       {true, QDate(2001, 4, 1), monthHeading(Apr22)},
                                       {false, Apr22, u"Bridge & co"_s},
                                       {false, Apr21, u"Market & co"_s},
                                       {true, QDate(2001, 3, 1), monthHeading(Mar13)},
                                       {false, Mar13, u"Harbour & co"_s}};
        QCOMPARE(model.rowCount(), int(expected.size()));
        for (int row = 0; row < expected.size(); ++row) {
            const QModelIndex index = model.index(row);
            QCOMPARE(index.data(GalleryModel::IsHeadingRole).toBool(), expected[row].heading);
            QCOMPARE(index.data(GalleryModel::DayRole).toDate(), expected[row].day);
            QCOMPARE(index.data().toString(), expected[row].text);
            // Only days can be chosen.
            QCOMPARE(bool(index.flags() & Qt::ItemIsSelectable), !expected[row].heading);
        }
        // Nothing is read before a view asks for a picture.
        QVERIFY(thumbnails.isIdle());
        QVERIFY(!QDir(m_cache.path() + u"/thumbnails"_s).exists());
    }

    void nothingReadBeforeTheViewAsks()
    {
        Thumbnailer thumbnails;
        GalleryModel model(thumbnails);
        QSignalSpy loaded(&model, &GalleryModel::loaded);
        model.setSource(u"pod.mdb"_s, QString());
        QCoreApplication::processEvents();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(loaded.count(), 0);
        QVERIFY(!model.isLoaded());

        // A view that shows the model asks for the rows; they come from the worker at once.
        QListView view;
        view.setModel(&model);
        view.show();
        QVERIFY(loaded.wait(10000));
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(model.rowCount(), 7);
        QCOMPARE(model.index(model.rowOfDay(Apr22)).data().toString(), u"Bridge & co"_s);
    }

    void recordedDayTakesItsPlace_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QStringList>("expected");
        const QStringList before = {u"= 2002-01-01"_s, u"2002-01-05"_s, u"= 2001-04-01"_s,
                                    u"2001-04-22"_s,   u"2001-04-21"_s, u"= 2001-03-01"_s,
                                    u"2001-03-13"_s};
        const auto with = [&before](int row, const QStringList& rows) {
            QStringList all = before;
            for (int k = 0; k < rows.size(); ++k)
                all.insert(row + k, rows.at(k));
            return all;
        };
        QTest::newRow("in its month") << QDate(2001, 4, 30) << with(3, {u"2001-04-30"_s});
        QTest::newRow("oldest of its month") << QDate(2001, 3, 12) << with(7, {u"2001-03-12"_s});
        QTest::newRow("a month between")
            << QDate(2001, 6, 1) << with(2, {u"= 2001-06-01"_s, u"2001-06-01"_s});
        QTest::newRow("newest, a new month")
            << QDate(2002, 2, 3) << with(0, {u"= 2002-02-01"_s, u"2002-02-03"_s});
        QTest::newRow("oldest, a new month")
            << QDate(2001, 2, 28) << with(7, {u"= 2001-02-01"_s, u"2001-02-28"_s});
    }

    void recordedDayTakesItsPlace()
    {
        QFETCH(QDate, day);
        QFETCH(QStringList, expected);
        Thumbnailer thumbnails;
        GalleryModel model(thumbnails);
        model.reload();
        // A day the gallery did not read yet is left to its first read.
        recordDay(day, u"New <i>day</i>"_s);
        QSignalSpy reset(&model, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

        model.addDay(day);
        QCOMPARE(shownRows(model), expected);
        QCOMPARE(model.index(model.rowOfDay(day)).data().toString(), u"New day"_s);
        // Only the new rows were inserted; the rest stayed as it was.
        QCOMPARE(reset.count(), 0);
        QCOMPARE(inserted.count(), int(expected.size()) - 7);
        // Told twice, the day is still shown once.
        model.addDay(day);
        QCOMPARE(shownRows(model), expected);
    }

    void comingBackKeepsThePlace()
    {
        // Enough days for several screens.
        {
            StoreConnection connection;
            connection.open();
            connection.database().transaction();
            for (int n = 1; n <= 300; ++n)
                InsertDay(connection,
                          {EncodeFieldText(u"Day"_s), {}, {}, {}, {}, {}, {}, u"x.jpg"_s},
                          QDate(2003, 1, 1).addDays(n));
            connection.database().commit();
        }
        ContextFixture fixture;
        GalleryTab tab(fixture.context);
        tab.resize(600, 400);
        QSignalSpy loaded(tab.Model, &GalleryModel::loaded);
        tab.show();
        tab.tsGalleryShow();
        QVERIFY(loaded.wait(10000));
        QScrollBar* bar = tab.lvGallery->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 2000);
        bar->setValue(bar->maximum() / 2);
        const QDate placed = topDay(*tab.lvGallery);
        QVERIFY(placed.isValid());

        // Away, while days are recorded elsewhere: coming back reads only what changed, in
        // the background, and the same days are on screen.
        tab.hide();
        recordDay(QDate(2004, 6, 1), u"Elsewhere"_s);
        recordDay(QDate(2004, 6, 2), u"Elsewhere"_s);
        QSignalSpy reset(tab.Model, &QAbstractItemModel::modelAboutToBeReset);
        tab.show();
        tab.tsGalleryShow();
        QVERIFY(loaded.wait(10000));
        QCOMPARE(tab.Model->rowOfDay(QDate(2004, 6, 2)), 1);
        QCOMPARE(reset.count(), 0);
        QTRY_COMPARE(topDay(*tab.lvGallery), placed);

        // A day recorded while the tab is open: the place is kept too.
        tab.dayRecorded(QDate(2004, 6, 3));
        QCOMPARE(tab.Model->rowOfDay(QDate(2004, 6, 3)), -1); // not in the store
        recordDay(QDate(2004, 6, 3), u"Open"_s);
        tab.dayRecorded(QDate(2004, 6, 3));
        QCOMPARE(tab.Model->rowOfDay(QDate(2004, 6, 3)), 1);
        QTRY_COMPARE(topDay(*tab.lvGallery), placed);
        QCOMPARE(reset.count(), 0);
    }

    void linkAtTheThumbnailsNameIsReplaced()
    {
        // Someone left a link where the thumbnail goes, to a file of the user's.
        const QString photo = normalPhoto(u"20010422.jpg"_s);
        const QString thumbnail = ThumbnailCache::ThumbnailPath(photo);
        QVERIFY(QDir().mkpath(QFileInfo(thumbnail).path()));
        const QString victim = m_cache.path() + u"/precious.txt"_s;
        WriteTextFile(victim, "keep me\n");
        const QFileDevice::Permissions mode = QFile::permissions(victim);
        QVERIFY(QFile::link(victim, thumbnail));

        QVERIFY(!ThumbnailCache::Make(photo).isNull());
        QCOMPARE(ReadFileBytes(victim), QByteArray("keep me\n"));
        QCOMPARE(QFile::permissions(victim), mode);
        // The link itself gave way to the thumbnail, and no temporary file is left beside it.
        const QFileInfo made(thumbnail);
        QVERIFY(!made.isSymLink());
        QVERIFY(!ThumbnailCache::ReadFresh(photo).isNull());
        QCOMPARE(QDir(made.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void thumbnailsInTheSharedCache()
    {
        const QString photo = normalPhoto(u"20010422.jpg"_s);
        {
            Thumbnailer thumbnails;
            GalleryModel model(thumbnails);
            model.reload();
            QVERIFY(loadAllThumbnails(model, thumbnails));
            const int missingRow = model.rowOfDay(Apr21);
            QCOMPARE(model.index(missingRow).data(GalleryModel::StateRole).toInt(),
                     int(GalleryModel::ThumbState::Missing));
            const QModelIndex shown = model.index(model.rowOfDay(Apr22));
            QCOMPARE(shown.data(GalleryModel::StateRole).toInt(),
                     int(GalleryModel::ThumbState::Shown));
            const QImage image = shown.data(Qt::DecorationRole).value<QImage>();
            QCOMPARE(image.size(), QSize(128, 96));
        }

        // The name and the keys file managers look for.
        const QByteArray uri = "file://" + QUrl::toPercentEncoding(photo, "/");
        const QString name =
            QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
            u".png"_s;
        const QString thumbnail = m_cache.path() + u"/thumbnails/normal/"_s + name;
        QCOMPARE(ThumbnailCache::ThumbnailPath(photo), thumbnail);
        const QImage stored(thumbnail, "png");
        QVERIFY2(!stored.isNull(), qPrintable(thumbnail));
        QCOMPARE(stored.text(u"Thumb::URI"_s), QString::fromLatin1(uri));
        QCOMPARE(stored.text(u"Thumb::MTime"_s),
                 QString::number(QFileInfo(photo).lastModified().toSecsSinceEpoch()));
        QCOMPARE(QFileInfo(thumbnail).permissions() & (QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());

        // Next start: a fresh thumbnail is used as it is (a marked one shows that it is).
        QImage marked(16, 12, QImage::Format_RGB32);
        marked.fill(Qt::red);
        marked.setText(u"Thumb::URI"_s, stored.text(u"Thumb::URI"_s));
        marked.setText(u"Thumb::MTime"_s, stored.text(u"Thumb::MTime"_s));
        QVERIFY(marked.save(thumbnail, "png"));
        auto thumbnailOfApr22 = [] {
            Thumbnailer thumbnails;
            GalleryModel model(thumbnails);
            model.reload();
            if (!loadAllThumbnails(model, thumbnails))
                return QImage();
            return model.index(model.rowOfDay(Apr22)).data(Qt::DecorationRole).value<QImage>();
        };
        QCOMPARE(thumbnailOfApr22().size(), marked.size());

        // A photo changed since is a stale thumbnail: it is made again.
        QFile file(photo);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-30),
                                 QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(thumbnailOfApr22().size(), QSize(128, 96));
    }

    void placeholderGivesWayToThePhoto_data()
    {
        QTest::addColumn<bool>("reported"); // the downloads report it, or the tab is shown again
        QTest::addColumn<bool>("image");    // what comes is a photo (else a file that is none)
        QTest::newRow("reported by the downloads") << true << true;
        QTest::newRow("the tab shown again") << false << true;
        QTest::newRow("a file that is no photo") << false << false;
    }

    // A placeholder for a photo not yet on disk is a state: the photo that comes takes its
    // place; a file that is no photo keeps it, and is not read again until it changes.
    void placeholderGivesWayToThePhoto()
    {
        QFETCH(bool, reported);
        QFETCH(bool, image);
        Thumbnailer thumbnails;
        GalleryModel model(thumbnails);
        model.reload();
        QVERIFY(loadAllThumbnails(model, thumbnails));
        const QModelIndex tile = model.index(model.rowOfDay(Apr21));
        QCOMPARE(tile.data(GalleryModel::StateRole).toInt(),
                 int(GalleryModel::ThumbState::Missing));

        const QString name = u"20010421.jpg"_s;
        if (image)
            writePhoto(name, Qt::darkRed);
        else
            WriteTextFile(normalPhoto(name), "<html>not found</html>");
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        if (reported)
            model.photoArrived(name);
        else
            model.retryMissing();
        QCOMPARE(changed.size(), 1);
        QVERIFY(loadAllThumbnails(model, thumbnails));
        QCOMPARE(tile.data(GalleryModel::StateRole).toInt(),
                 int(image ? GalleryModel::ThumbState::Shown : GalleryModel::ThumbState::Missing));
        if (image)
            QCOMPARE(tile.data(Qt::DecorationRole).value<QImage>().size(), QSize(128, 96));

        // Shown again with nothing changed on disk: nothing is read again.
        changed.clear();
        model.retryMissing();
        QCOMPARE(changed.size(), 0);
    }

    // The real window during a run: the tile of a day whose photo is still on its way shows
    // the placeholder, then the photo once it is fetched.
    void photoOfARunTakesItsPlaceholder()
    {
        WorkingFolderFixture folder;
        const QDate day = Apr21;
        SamplePublisher publisher(day);
        QVERIFY(publisher.start());
        const QString name = SamplePublisher::dayFor(day).photoFileName;
        publisher.setPathDelayMs(u"/pod/pictures/normal/"_s + name, 3000);
        PodOptions options;
        options.publisherHost = publisher.hostPort();
        WindowFixture window(options);
        QVERIFY(window.start());
        TfmMain& w = window.window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.pcMain->setCurrentWidget(w.tsGallery);
        w.tsGet->btnGetClick();

        GalleryModel& model = *w.tsGallery->Model;
        auto state = [&] {
            const int row = model.rowOfDay(day);
            return row < 0 ? -1 : model.index(row).data(GalleryModel::StateRole).toInt();
        };
        QTRY_COMPARE_WITH_TIMEOUT(state(), int(GalleryModel::ThumbState::Missing), 20000);
        QVERIFY(!QFile::exists(NormalPhotoFolder + name));
        QTRY_COMPARE_WITH_TIMEOUT(state(), int(GalleryModel::ThumbState::Shown), 30000);
        QVERIFY(QFileInfo(NormalPhotoFolder + name).size() > 0);
        QCOMPARE(publisher.requestCount(u"/pod/pictures/normal/"_s + name), 1);
    }

    void doubleClickOpensTheDay_data()
    {
        QTest::addColumn<int>("key"); // 0: a double-click
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("double-click") << 0 << Qt::KeyboardModifiers();
        QTest::newRow("Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
        QTest::newRow("Enter of the keypad")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    }

    void doubleClickOpensTheDay()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        WindowFixture window;
        QVERIFY(window.start());
        TfmMain& w = window.window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The gallery comes right after the View tab.
        QCOMPARE(w.pcMain->indexOf(w.tsGallery), w.pcMain->indexOf(w.tsView) + 1);
        w.pcMain->setCurrentWidget(w.tsGallery);
        QListView* view = w.tsGallery->lvGallery;
        // The days are read in the background once the view asks for them.
        QTRY_VERIFY(w.tsGallery->Model->rowOfDay(Apr21) >= 0);
        const QModelIndex index = view->model()->index(w.tsGallery->Model->rowOfDay(Apr21), 0);
        QTRY_VERIFY(!view->visualRect(index).isEmpty());
        const QPoint at = view->visualRect(index).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(view->currentIndex(), index);
        if (key == 0) {
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        } else {
            QCOMPARE(QApplication::focusWidget(), view);
            QTest::keyClick(view, Qt::Key(key), modifiers);
        }

        QCOMPARE(w.pcMain->currentWidget(), w.tsView);
        QCOMPARE(w.tsView->dtpView->date(), Apr21);
        QTRY_VERIFY(w.tsView->edFile->text().endsWith(PageFileName(Apr21)));
        QVERIFY(window.boxes.boxes.isEmpty());

        // The keyboard is on the day, not in the picker: Right and Left go to the recorded
        // neighbours.
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QVERIFY(w.tsView->isAncestorOf(focused) || focused == w.tsView);
        QTest::keyClick(focused, Qt::Key_Right);
        QCOMPARE(w.tsView->dtpView->date(), Apr22);
        QTRY_VERIFY(w.tsView->edFile->text().endsWith(PageFileName(Apr22)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(w.tsView->dtpView->date(), Mar13);
        QTRY_VERIFY(w.tsView->edFile->text().endsWith(PageFileName(Mar13)));
        QVERIFY(window.boxes.boxes.isEmpty());
    }
};

int main(int argc, char** argv)
{
    PodApplication::PrepareBrowser();
    QApplication app(argc, argv);
    TestGallery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gallery.moc"
