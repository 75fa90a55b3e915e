/*
 * Checks that setting up a working folder puts every item of ReadyItems in place. It does this
 * both through CreateWorkingFolder and through the program's --setup option. The new store must
 * have the POD columns and one recorded day. Files that already exist, even ones that are no
 * database, must keep their exact bytes. A path held by a plain file must make the program fail
 * without touching that file.
 */
#include "base/WorkingFolder.h"
#include "store/PodError.h"
#include "store/RecordStore.h"
#include "support/PodProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Paths are relative to the working folder. An entry ending in '/' must be a folder; any other
// entry must be a file of at least one byte.
const QStringList ReadyItems = {u"pod.mdb"_s,
                                u"pod.htt"_s,
                                u"language/enu.ini"_s,
                                u"language/chs.ini"_s,
                                u"ENUhelp.html"_s,
                                u"CHShelp.html"_s,
                                u"pod/pictures/normal/"_s,
                                u"pod/pictures/lg_wallpaper/"_s};

// What is missing from a ready working folder.
QStringList missingItems(const QString& folder)
{
    QStringList missing;
    for (const QString& item : ReadyItems) {
        const QFileInfo info(QDir(folder).filePath(item));
        // A file of zero bytes counts as missing, so setup cannot pass by only creating empty
        // files.
        const bool ok = item.endsWith(u'/') ? info.isDir() : info.isFile() && info.size() > 0;
        if (!ok)
            missing << item;
    }
    // Returns an empty list for a ready folder, so a failing QCOMPARE prints exactly which items
    // are absent.
    return missing;
}

QStringList podColumns(const QString& path)
{
    StoreConnection connection(path);
    connection.open();
    QSqlQuery query(connection.database());
    // SQLite's table_info gives one row per column: value 1 is the column name and value 5 is its
    // primary-key position. So "Pod_Date key" marks the first key column.
    query.exec(u"PRAGMA table_info(POD)"_s);
    QStringList columns;
    while (query.next()) {
        QString column = query.value(1).toString();
        if (query.value(5).toInt() == 1)
            column += u" key"_s;
        columns << column;
    }
    return columns;
}

int runProgram(const QStringList& arguments, QString* err = nullptr)
{
    PodProcess pod(arguments);
    // A run that does not finish gives -1, which no exit code can match, and leaves err unset.
    if (!pod.finish())
        return -1;
    if (err)
        *err = pod.err();
    return pod.result();
}

} // namespace

class tst_WorkingFolder : public QObject
{
    Q_OBJECT

private slots:
    void makesReadyFolder();
    void keepsWhatExists_data();
    void keepsWhatExists();
    void setupOption_data();
    void setupOption();
    void setupOptionFailure();
};

void tst_WorkingFolder::makesReadyFolder()
{
    QTemporaryDir dir;
    // Neither "new" nor "work" exists yet, so setup must create every folder on the path.
    const QString folder = dir.filePath(u"new/work"_s);
    CreateWorkingFolder(folder);
    QCOMPARE(missingItems(folder), QStringList());

    const QString store = QDir(folder).filePath(u"pod.mdb"_s);
    QCOMPARE(podColumns(store),
             (QStringList{u"Pod_Title"_s, u"Pod_Date key"_s, u"Pod_Where"_s, u"Pod_When"_s,
                          u"Pod_Who"_s, u"Pod_Disc"_s, u"Pod_Related"_s, u"Pod_Photo"_s}));
    // A fresh store is not empty: its latest recorded day is 12 March 2001.
    QCOMPARE(LatestRecordedDate(store), QDate(2001, 3, 12));
    // The copied files can be edited by their owner.
    QVERIFY(QFileInfo(QDir(folder).filePath(u"language/enu.ini"_s)).permissions() &
            QFileDevice::WriteOwner);
}

void tst_WorkingFolder::keepsWhatExists_data()
{
    QTest::addColumn<QString>("item");
    // An empty content selects a real store holding one day instead of raw bytes written to the
    // item.
    QTest::addColumn<QByteArray>("content"); // empty: a store holding one day
    QTest::newRow("store with a day") << u"pod.mdb"_s << QByteArray();
    QTest::newRow("pod.mdb that is no database") << u"pod.mdb"_s << QByteArray("not sqlite");
    QTest::newRow("edited language file")
        << u"language/enu.ini"_s << QByteArray("[Message]\n60001=Mine\n");
    QTest::newRow("edited template") << u"pod.htt"_s << QByteArray("<html>#TITLE#</html>");
}

void tst_WorkingFolder::keepsWhatExists()
{
    QFETCH(QString, item);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(item);
    if (content.isEmpty()) {
        CreateRecordStore(path);
        StoreConnection connection(path);
        connection.open();
        DayTexts texts;
        texts.Title = u"kept"_s;
        InsertDay(connection, texts, QDate(2001, 3, 13));
    } else {
        WriteTextFile(path, content);
    }
    const QByteArray before = ReadFileBytes(path);
    // Something else is missing, so the setup has work to do.
    QDir(dir.path()).mkpath(u"pod/pictures/normal"_s);

    CreateWorkingFolder(dir.path());
    QCOMPARE(ReadFileBytes(path), before);
    // 13 March is one day after the fresh store's day, so a store that setup had replaced would
    // report 12 March.
    if (content.isEmpty())
        QCOMPARE(LatestRecordedDate(path), QDate(2001, 3, 13));
    QCOMPARE(missingItems(dir.path()), QStringList());
}

void tst_WorkingFolder::setupOption_data()
{
    QTest::addColumn<bool>("joined");
    QTest::newRow("--setup DIR") << false;
    QTest::newRow("--setup=DIR") << true;
}

void tst_WorkingFolder::setupOption()
{
    QFETCH(bool, joined);
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"work"_s);
    // joined gives one argument "--setup=DIR"; otherwise the folder is a separate second argument.
    const QStringList arguments =
        joined ? QStringList{u"--setup="_s + folder} : QStringList{u"--setup"_s, folder};
    QCOMPARE(runProgram(arguments), 0);
    QCOMPARE(missingItems(folder), QStringList());

    // A second run leaves the store alone.
    const QString store = QDir(folder).filePath(u"pod.mdb"_s);
    {
        StoreConnection connection(store);
        connection.open();
        // 21 April 2001 is later than the fresh store's 12 March, so if the second run rebuilt the
        // store the latest date would fall back.
        InsertDay(connection, DayTexts(), QDate(2001, 4, 21));
    }
    QCOMPARE(runProgram(arguments), 0);
    QCOMPARE(LatestRecordedDate(store), QDate(2001, 4, 21));
}

void tst_WorkingFolder::setupOptionFailure()
{
    QTemporaryDir dir;
    const QString blocked = dir.filePath(u"file"_s);
    WriteTextFile(blocked, "a file, not a folder");
    QString err;
    // Above zero rather than -1: the program finished and reported the failure itself.
    QVERIFY(runProgram({u"--setup"_s, blocked}, &err) > 0);
    QVERIFY2(err.contains(blocked), qPrintable(err));
    QCOMPARE(ReadFileBytes(blocked), QByteArray("a file, not a folder"));
}

QTEST_GUILESS_MAIN(tst_WorkingFolder)
#include "tst_workingfolder.moc"
