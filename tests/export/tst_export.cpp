/*
 * Tests the export of photo-address lists. A date dialog picks a range of recorded days, and the
 * exporter writes normal.lst and large.lst into a folder returned by a replaceable folder-picker
 * hook. Each test starts with an empty POD table and a fresh output folder. It gets a new
 * ExportFixture whose context records every message box and answers questions from a list the test
 * may set. The date dialog runs through the exporter's runExportDateDialog hook, so a test sets
 * dates and presses OK or Cancel without showing it, then checks the recorded boxes in order and
 * the bytes each list holds.
 */
#include "app/PodApplication.h"
#include "base/ArchiveCalendar.h"
#include "base/Language.h"
#include "base/MessageIds.h"
#include "base/PhotoUrls.h"
#include "export/TfmExpDate.h"
#include "export/UrlListExport.h"
#include "store/RecordStore.h"
#include "support/ContextFixture.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Used as the publisher host in the options; expected addresses are built from it through
// NormalPhotoUrlBase and LargePhotoUrlBase, so lists compare byte for byte.
const QString Host = u"photos.example:8080"_s;
// Default-constructed and therefore null: prepareList and verifyList tell it from QByteArray(""),
// an existing empty list, by isNull.
const QByteArray NoFile;                   // the file must not exist
// Recognised by content, so expected list bytes equal to this text would be taken as the marker;
// exportLists skips the file check for it.
const QByteArray FolderThere = "<folder>"; // a folder of the list's name stands there

// The export with the window it belongs to, its boxes recorded.
struct ExportFixture : ContextFixture
{
    // Points the context's box owner at the fixture's own window, which the exporter is also
    // given.
    explicit ExportFixture(const PodOptions& options) : ContextFixture(options)
    {
        context.boxOwner = &window;
    }

    // Declared before exporter, so the window is built before exporter's initializer passes its
    // address.
    QWidget window;
    UrlListExport* exporter = new UrlListExport(context, &window);
};

// Appends each photo name to base and ends every line, the last included, with CRLF; with base "B"
// and {"a.jpg"} the result is "Ba.jpg\r\n".
QByteArray lines(const QString& base, const QStringList& photos)
{
    // Starting from "" keeps the result non-null even with no photos, so an expected empty list is
    // not mistaken for NoFile.
    QByteArray out = "";
    for (const QString& photo : photos)
        out += (base + photo).toUtf8() + "\r\n";
    return out;
}

QByteArray normalLines(const QStringList& photos)
{
    return lines(NormalPhotoUrlBase(Host), photos);
}

QByteArray largeLines(const QStringList& photos)
{
    return lines(LargePhotoUrlBase(Host), photos);
}

// Pairs days[i] with photos[i], so photos must hold at least as many entries as days; the photo
// goes in DayTexts' eighth field, after the "t" and six empty ones.
void recordDays(const QList<QDate>& days, const QStringList& photos)
{
    StoreConnection connection;
    connection.open();
    for (int i = 0; i < days.size(); ++i)
        InsertDay(connection, DayTexts{u"t"_s, {}, {}, {}, {}, {}, {}, photos.at(i)}, days.at(i));
}

} // namespace

// Drives UrlListExport through its button handler with every dialog replaced by a hook.
class TestExport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WorkingFolderFixture> m_folder;
    std::unique_ptr<ExportFixture> m_export;
    // Recreated empty by init for each test and handed back by the chooseFolder hook.
    QString m_out; // the folder the user chooses
    // Counts calls of the date-dialog hook, so a test sees whether the export got as far as the
    // dialog.
    int m_dialogRuns = 0;

    // Texts come from the export's context, so expectations follow its language.
    QString message(int number) const { return m_export->context.MessageText(number); }
    // Every box shown, in order.
    const QList<RecordedBox>& boxes() const { return m_export->boxes.boxes; }

    // A null content leaves the path absent, FolderThere makes a directory so no file can be
    // created there, and any other bytes are written as the file.
    void prepareList(const QString& name, const QByteArray& content)
    {
        const QString path = QDir(m_out).filePath(name);
        if (content == FolderThere)
            QVERIFY(QDir().mkpath(path));
        else if (!content.isNull())
            WriteTextFile(path, content);
    }

    // A null expectation demands the path not exist; otherwise it must be a regular file, not a
    // folder, holding exactly the expected bytes.
    void verifyList(const QString& name, const QByteArray& expected)
    {
        const QString path = QDir(m_out).filePath(name);
        if (expected.isNull()) {
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
            return;
        }
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        QCOMPARE(ReadFileBytes(path), expected);
    }

private slots:
    // One working folder serves the whole run; init resets what each test touches inside it.
    void initTestCase()
    {
        m_folder = std::make_unique<WorkingFolderFixture>();
        QVERIFY(m_folder->isValid());
    }

    // Rows from an earlier test would change the date bounds and the lists, so the POD table is
    // emptied first.
    void init()
    {
        {
            // The inner scope ends this connection before the fixture opens its own.
            StoreConnection connection;
            connection.open();
            QSqlQuery query(connection.database());
            QVERIFY(query.exec(u"delete from POD"_s));
        }
        // Removed and recreated so a list left by the previous test cannot trigger a replace
        // question.
        QDir(m_folder->filePath(u"out"_s)).removeRecursively();
        m_out = m_folder->filePath(u"out"_s);
        QVERIFY(QDir().mkpath(m_out));
        m_dialogRuns = 0;

        PodOptions options;
        options.publisherHost = Host;
        // Questions are answered Yes unless a test gives its answers.
        m_export = std::make_unique<ExportFixture>(options);
        // Hands out m_out only when asked with the list-folder title and the current folder as
        // start; any other call gets another path, so the lists miss m_out and the list checks
        // fail.
        m_export->context.seams.chooseFolder = [this](QWidget*, const QString& title,
                                                      const QString& start) {
            if (title != message(Msg::ListFolderTitle) || start != QDir::currentPath())
                return u"/wrong folder dialog"_s;
            return m_out;
        };
    }

    // Only the fixture goes; the working folder lives until cleanupTestCase.
    void cleanup() { m_export.reset(); }

    void cleanupTestCase() { m_folder.reset(); }

    // Builds the dialog alone, without the exporter, to check its texts, default button and
    // missing close and system-menu buttons.
    void dialogForm()
    {
        TfmExpDate dialog;
        dialog.FormCreate(m_export->context.LanguageCode);
        const QString code = m_export->context.LanguageCode;
        QCOMPARE(dialog.objectName(), u"fmExpDate"_s);
        QCOMPARE(dialog.windowTitle(), InterfaceText(code, 33000));
        QCOMPARE(dialog.Label1->text(), InterfaceText(code, 33001));
        QCOMPARE(dialog.Label2->text(), InterfaceText(code, 33002));
        QCOMPARE(dialog.btOK->text(), InterfaceText(code, 33003));
        QVERIFY(dialog.btOK->isDefault());
        QCOMPARE(dialog.btCancel->text(), message(Msg::CancelButton));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowSystemMenuHint));
        // The design's size, widened by as much as the date pickers need for their font.
        QCOMPARE(dialog.height(), 121);
        // A picker 100 pixels wide, 11 more than its designed 89, gives 179 + 11 = 190.
        QCOMPARE(dialog.width(), 179 + dialog.dtpS->width() - 89);
        QVERIFY(dialog.dtpS->geometry().right() < dialog.width());
    }

    void exportLists_data()
    {
        QTest::addColumn<QList<QDate>>("days");
        QTest::addColumn<QStringList>("photos");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QByteArray>("normalBefore");
        QTest::addColumn<QByteArray>("largeBefore");
        QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
        QTest::addColumn<bool>("storeFails");       // the store goes away while the dialog is open
        QTest::addColumn<QStringList>("questions"); // the lists asked about, in order
        QTest::addColumn<QByteArray>("normalAfter");
        QTest::addColumn<QByteArray>("largeAfter");
        // Each row records its days, prepares the lists, answers the questions, then checks the
        // questions asked, the lists left and the final box.
        QTest::addColumn<QString>("lastBox"); // "done", "cannot create" or "store error"

        const QDate d0313{2001, 3, 13}, d0421{2001, 4, 21}, d0422{2001, 4, 22}, d0423{2001, 4, 23},
            d0424{2001, 4, 24};
        using Answers = QList<QMessageBox::StandardButton>;

        // Days are recorded out of order and the range leaves 04-24 out, so the lists hold a, b, c
        // in date order and never d.
        QTest::newRow("three days in date order")
            << QList<QDate>{d0423, d0313, d0421, d0424}
            << QStringList{u"c.jpg"_s, u"a.jpg"_s, u"b.jpg"_s, u"d.jpg"_s} << d0313 << d0423
            << NoFile << NoFile << Answers{} << false << QStringList{}
            << normalLines({u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s})
            << largeLines({u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s}) << u"done"_s;
        // Only normal.lst existed, so one question is asked; Yes replaces its "old" line with
        // nothing, and large.lst is created empty.
        QTest::newRow("no recorded day in the range")
            << QList<QDate>{d0313, d0424} << QStringList{u"a.jpg"_s, u"d.jpg"_s} << d0421 << d0423
            << QByteArray("old\r\n") << NoFile << Answers{QMessageBox::Yes} << false
            << QStringList{u"normal.lst"_s} << QByteArray("") << QByteArray("") << u"done"_s;
        // No keeps the old line and appends the new address after it; Yes drops the old large.lst
        // content.
        QTest::newRow("No extends normal.lst, Yes replaces large.lst")
            << QList<QDate>{d0313} << QStringList{u"a.jpg"_s} << d0313 << d0313
            << normalLines({u"x.jpg"_s}) << largeLines({u"x.jpg"_s})
            << Answers{QMessageBox::No, QMessageBox::Yes} << false
            << QStringList{u"normal.lst"_s, u"large.lst"_s} << normalLines({u"x.jpg"_s, u"a.jpg"_s})
            << largeLines({u"a.jpg"_s}) << u"done"_s;
        // The range 04-22 to 04-21 is reversed, and only 04-22's photo is exported.
        QTest::newRow("end before start exports the start day")
            << QList<QDate>{d0313, d0421, d0422} << QStringList{u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s}
            << d0422 << d0421 << NoFile << NoFile << Answers{} << false << QStringList{}
            << normalLines({u"c.jpg"_s}) << largeLines({u"c.jpg"_s}) << u"done"_s;
        // A null photo name leaves each line as the bare base address.
        QTest::newRow("empty photo name gives the base alone")
            << QList<QDate>{d0313} << QStringList{QString()} << d0313 << d0313 << NoFile << NoFile
            << Answers{} << false << QStringList{} << normalLines({QString()})
            << largeLines({QString()}) << u"done"_s;
        // A folder named normal.lst raises no question; the export stops with an error and
        // large.lst keeps its old line.
        QTest::newRow("normal.lst cannot be created")
            << QList<QDate>{d0313} << QStringList{u"a.jpg"_s} << d0313 << d0313 << FolderThere
            << largeLines({u"x.jpg"_s}) << Answers{} << false << QStringList{} << FolderThere
            << largeLines({u"x.jpg"_s}) << u"cannot create"_s;
        // Once large.lst cannot be made, normal.lst is left existing but empty rather than holding
        // a.jpg.
        QTest::newRow("large.lst cannot be created")
            << QList<QDate>{d0313} << QStringList{u"a.jpg"_s} << d0313 << d0313 << NoFile
            << FolderThere << Answers{} << false << QStringList{} << QByteArray("") << FolderThere
            << u"cannot create"_s;
        // With the store gone, the No answer leaves normal.lst as it was, large.lst is created
        // empty, and an error box follows.
        QTest::newRow("store fails after the questions")
            << QList<QDate>{d0313} << QStringList{u"a.jpg"_s} << d0313 << d0313
            << normalLines({u"x.jpg"_s}) << NoFile << Answers{QMessageBox::No} << true
            << QStringList{u"normal.lst"_s} << normalLines({u"x.jpg"_s}) << QByteArray("")
            << u"store error"_s;
    }

    void exportLists()
    {
        QFETCH(QList<QDate>, days);
        QFETCH(QStringList, photos);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QByteArray, normalBefore);
        QFETCH(QByteArray, largeBefore);
        QFETCH(QList<QMessageBox::StandardButton>, answers);
        QFETCH(bool, storeFails);
        QFETCH(QStringList, questions);
        QFETCH(QByteArray, normalAfter);
        QFETCH(QByteArray, largeAfter);
        QFETCH(QString, lastBox);

        recordDays(days, photos);
        // Every row records at least one day, so dereferencing the maximum is defined; it becomes
        // the pickers' upper bound.
        const QDate latest = *std::max_element(days.cbegin(), days.cend());
        prepareList(u"normal.lst"_s, normalBefore);
        prepareList(u"large.lst"_s, largeBefore);
        m_export->boxes.answers = answers;

        QList<QDate> offered; // start, end, and the bounds of both pickers as shown
        m_export->exporter->runExportDateDialog = [&](TfmExpDate& dialog) {
            ++m_dialogRuns;
            offered = {dialog.dtpS->date(),        dialog.dtpE->date(),
                       dialog.dtpS->minimumDate(), dialog.dtpS->maximumDate(),
                       dialog.dtpE->minimumDate(), dialog.dtpE->maximumDate()};
            dialog.dtpS->setDate(start);
            dialog.dtpE->setDate(end);
            // The store file is moved away only after the dialog read its bounds, so the failure
            // strikes between the dialog and the writing.
            if (storeFails)
                QFile::rename(u"pod.mdb"_s, u"pod.mdb.away"_s);
            dialog.btOK->click();
            return dialog.result();
        };
        m_export->exporter->btnExportPhotoURLClick();
        // Restored even if the export failed, so the next init can empty the table.
        if (storeFails)
            QVERIFY(QFile::rename(u"pod.mdb.away"_s, u"pod.mdb"_s));

        QCOMPARE(m_dialogRuns, 1);
        // Both pickers open on the first archive day and the latest recorded one and are bounded
        // by the same two dates.
        QCOMPARE(offered, (QList<QDate>{FirstArchiveDay, latest, FirstArchiveDay, latest,
                                        FirstArchiveDay, latest}));

        // One box per expected question, then exactly one final box.
        QCOMPARE(boxes().size(), questions.size() + 1);
        for (int i = 0; i < questions.size(); ++i) {
            const QString path = QDir(m_out).filePath(questions.at(i));
            QCOMPARE(boxes().at(i).icon, QMessageBox::Question);
            QCOMPARE(boxes().at(i).caption, message(Msg::ConfirmCaption));
            QCOMPARE(boxes().at(i).text, u"\""_s + path + u"\" "_s + message(Msg::ListExists) +
                                             u"\r\n"_s + message(Msg::ListReplaceQuestion));
        }
        const RecordedBox& last = boxes().last();
        if (lastBox == u"done"_s) {
            QCOMPARE(last.icon, QMessageBox::Information);
            QCOMPARE(last.caption, message(Msg::InformationCaption));
            // Where the lists went and how many addresses each holds now.
            const auto holds = [this](const QString& list) {
                QFile file(QDir(m_out).filePath(list));
                const int lines =
                    file.open(QIODevice::ReadOnly) ? int(file.readAll().count("\r\n")) : -1;
                return message(lines == 1 ? 61791 : 61792).arg(lines);
            };
            QCOMPARE(last.text, message(Msg::UrlListsWritten)
                                    .arg(QDir::toNativeSeparators(QDir(m_out).absolutePath()),
                                         holds(u"normal.lst"_s), holds(u"large.lst"_s)));
        } else {
            QCOMPARE(last.icon, QMessageBox::Critical);
            QCOMPARE(last.caption, message(Msg::ErrorCaption));
            if (lastBox == u"cannot create"_s) {
                QCOMPARE(last.text,
                         message(Msg::ListsNotWritten) + u"\r\n"_s + message(Msg::ListNotCreated));
            } else {
                // The store's own text varies, so only the heading, its CRLF and some text after
                // them are required.
                QVERIFY(last.text.startsWith(message(Msg::ListsNotWritten) + u"\r\n"_s));
                QVERIFY(last.text.size() > message(Msg::ListsNotWritten).size() + 2);
            }
        }

        // A list that stayed a folder has no bytes to compare.
        if (normalAfter != FolderThere)
            verifyList(u"normal.lst"_s, normalAfter);
        if (largeAfter != FolderThere)
            verifyList(u"large.lst"_s, largeAfter);
    }

    void nothingToExport_data()
    {
        QTest::addColumn<bool>("folderChosen");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<bool>("pressOK");
        QTest::addColumn<int>("dialogRuns");
        QTest::addColumn<bool>("noDaysBox");

        // Cancelling the folder choice ends the export before the dialog or any box.
        QTest::newRow("folder dialog cancelled") << false << true << true << 0 << false;
        // With no day recorded the export only says so, before the dialog.
        QTest::newRow("nothing recorded") << true << false << true << 0 << true;
        // Cancel in the dialog ends the export without a box.
        QTest::newRow("date dialog cancelled") << true << true << false << 1 << false;
    }

    void nothingToExport()
    {
        QFETCH(bool, folderChosen);
        QFETCH(bool, recorded);
        QFETCH(bool, pressOK);
        QFETCH(int, dialogRuns);
        QFETCH(bool, noDaysBox);

        if (recorded)
            recordDays({FirstArchiveDay}, {u"a.jpg"_s});
        // An empty string stands for a cancelled folder dialog.
        if (!folderChosen)
            m_export->context.seams.chooseFolder = [](QWidget*, const QString&, const QString&) {
                return QString();
            };
        m_export->exporter->runExportDateDialog = [&](TfmExpDate& dialog) {
            ++m_dialogRuns;
            if (pressOK)
                dialog.btOK->click();
            else
                dialog.btCancel->click();
            return dialog.result();
        };
        m_export->exporter->btnExportPhotoURLClick();

        QCOMPARE(m_dialogRuns, dialogRuns);
        // Cancelled anywhere: no list is made.
        QVERIFY(!QFile::exists(QDir(m_out).filePath(u"normal.lst"_s)));
        QVERIFY(!QFile::exists(QDir(m_out).filePath(u"large.lst"_s)));
        if (noDaysBox) {
            QCOMPARE(boxes().size(), 1);
            QCOMPARE(boxes().first().icon, QMessageBox::Information);
            QCOMPARE(boxes().first().caption, message(Msg::InformationCaption));
            QCOMPARE(boxes().first().text, message(Msg::NothingToExport));
        } else {
            QCOMPARE(boxes().size(), 0);
        }
        // No file of any name, not just the two lists, is left in the folder.
        QVERIFY(QDir(m_out).isEmpty());
    }

    // A list that is a link to another of the user's files: Yes puts a new list in the link's
    // place, No writes nothing; the file the link points to keeps its bytes either way, and so
    // does the one a dangling link names.
    void listLinksNeverWrittenThrough_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("dangling"); // the link points to no file
        QTest::newRow("Yes") << QMessageBox::Yes << false;
        QTest::newRow("No") << QMessageBox::No << false;
        QTest::newRow("Yes, dangling") << QMessageBox::Yes << true;
        QTest::newRow("No, dangling") << QMessageBox::No << true;
    }

    void listLinksNeverWrittenThrough()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, dangling);
        recordDays({FirstArchiveDay}, {u"a.jpg"_s});
        // Lies outside m_out, so replacing the link cannot touch it as a side effect.
        const QString users = m_folder->filePath(u"users.txt"_s);
        const QByteArray usersBytes = "six\r\nlines\r\nof\r\nthe\r\nuser's\r\nown\r\n";
        // Removed first, so a dangling row really dangles even after a row that wrote it.
        QFile::remove(users);
        if (!dangling)
            WriteTextFile(users, usersBytes);
        const QString normal = QDir(m_out).filePath(u"normal.lst"_s);
        // normal.lst becomes a link, so the export meets an existing list and asks once.
        QVERIFY(QFile::link(users, normal));
        m_export->boxes.answers = {answer};
        m_export->exporter->runExportDateDialog = [](TfmExpDate& dialog) {
            dialog.btOK->click();
            return dialog.result();
        };
        m_export->exporter->btnExportPhotoURLClick();

        // The question about normal.lst comes first and the information box last, whichever answer
        // is given.
        QCOMPARE(boxes().size(), 2);
        QCOMPARE(boxes().first().icon, QMessageBox::Question);
        QCOMPARE(boxes().last().icon, QMessageBox::Information);
        if (dangling)
            QVERIFY(!QFileInfo::exists(users));
        else
            QCOMPARE(ReadFileBytes(users), usersBytes);
        verifyList(u"large.lst"_s, largeLines({u"a.jpg"_s}));
        if (answer == QMessageBox::Yes) {
            // Yes replaces the link itself with a regular file instead of writing through it.
            QVERIFY(!QFileInfo(normal).isSymLink());
            verifyList(u"normal.lst"_s, normalLines({u"a.jpg"_s}));
            QVERIFY(!boxes().last().text.contains(u"\r\n"_s));
        } else {
            // No leaves the link in place, and the final box names it in native form after a CRLF.
            QVERIFY(QFileInfo(normal).isSymLink());
            QVERIFY(boxes().last().text.endsWith(
                u"\r\n"_s + message(Msg::ListLinkLeftAlone).arg(QDir::toNativeSeparators(normal))));
        }
    }
};

// PrepareBrowser runs before the application object is built; QApplication is needed because the
// tests create widgets.
int main(int argc, char** argv)
{
    PodApplication::PrepareBrowser();
    QApplication app(argc, argv);
    TestExport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_export.moc"
