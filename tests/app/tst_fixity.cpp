// The fixity record and the check of the collection, end to end: the real `pod --collect`
// records what it keeps, `pod --verify` (quick and deep) tells each kind of damage and exits
// accordingly, `--repair` mends what is missing or cut and leaves a changed photo until
// `--changed`, and the manifest is one `sha256sum -c` reads.

#include "base/Language.h"
#include "base/MessageIds.h"
#include "base/PhotoUrls.h"
#include "store/FixityStore.h"
#include "store/RecordStore.h"
#include "support/PodProcess.h"
#include "support/PublisherRunFixture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QDate DamagedDay{2001, 4, 22};

QString text(int number)
{
    return MessageText(u"ENU"_s, number);
}

// The line `pod --verify` gives the damaged day for a problem with its normal photo.
QString normalPhotoLine(int problem)
{
    return DamagedDay.toString(Qt::ISODate) + u"  "_s +
           text(problem).arg(text(Msg::CheckNormalPhoto)) + u'\n';
}

struct Tool
{
    int exitCode = -1;
    QString out;
};

// Runs a tool of the system in `folder`.
Tool runTool(const QString& folder, const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

void flipByte(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 at = file.size() / 2;
    QVERIFY(file.seek(at));
    char byte = 0;
    QVERIFY(file.getChar(&byte));
    QVERIFY(file.seek(at));
    QVERIFY(file.putChar(char(byte ^ 0x20)));
}

} // namespace

class tst_Fixity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recordEqualsSha256sum();
    void damage_data();
    void damage();
    void repairLeavesChangedUntilAsked();
    void manifestChecksWithSha256sum();

private:
    // A copy of the collected working folder, to damage.
    std::unique_ptr<QTemporaryDir> copyOfCollection();
    // `pod` with `arguments` in `folder`, to its end.
    std::unique_ptr<PodProcess> pod(const QString& folder, const QStringList& arguments);
    QString photo(const QString& folder, bool large, const QDate& day = DamagedDay) const;

    std::unique_ptr<PublisherRunFixture> m_run;
    QString m_collected;
};

void tst_Fixity::initTestCase()
{
    m_run = std::make_unique<PublisherRunFixture>();
    QVERIFY(m_run->isValid());
    m_collected = QDir::currentPath();
    PodProcess collect(m_run->podArguments({u"--collect"_s}));
    QVERIFY(collect.finish());
    QCOMPARE(collect.result(), 0);
}

std::unique_ptr<QTemporaryDir> tst_Fixity::copyOfCollection()
{
    auto dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid() ||
        runTool(m_collected, u"cp"_s, {u"-a"_s, u"."_s, dir->path()}).exitCode != 0)
        return {};
    return dir;
}

std::unique_ptr<PodProcess> tst_Fixity::pod(const QString& folder, const QStringList& arguments)
{
    auto process = std::make_unique<PodProcess>(
        m_run->podArguments(arguments + QStringList{u"--folder"_s, folder}));
    process->finish();
    return process;
}

QString tst_Fixity::photo(const QString& folder, bool large, const QDate& day) const
{
    return folder + u'/' + (large ? LargePhotoFolder : NormalPhotoFolder) + SamplePhotoName(day);
}

void tst_Fixity::recordEqualsSha256sum()
{
    // What the workers hashed as the bytes came is what sha256sum reads from the disk.
    const Tool sums = runTool(m_collected + u"/pod/pictures"_s, u"sh"_s,
                              {u"-c"_s, u"sha256sum normal/*.jpg lg_wallpaper/*.jpg"_s});
    QCOMPARE(sums.exitCode, 0);
    QStringList fromTool = sums.out.split(u'\n', Qt::SkipEmptyParts);
    fromTool.sort();
    QStringList fromRecord;
    for (const FixityRecord& record : ReadFixityRecords(m_collected + u"/pod.mdb"_s)) {
        const QString folder = record.size == PhotoSize::Normal ? u"normal/"_s : u"lg_wallpaper/"_s;
        fromRecord << QString::fromLatin1(record.sha256) + u"  "_s + folder + record.name;
        QCOMPARE(record.origin, FixityOrigin::Fetched);
        QCOMPARE(record.bytes,
                 QFileInfo(m_collected + u"/pod/pictures/"_s + folder + record.name).size());
    }
    fromRecord.sort();
    QCOMPARE(fromRecord.size(), 10);
    QCOMPARE(fromRecord, fromTool);
}

void tst_Fixity::damage_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("quickProblem"); // 0: no day line
    QTest::addColumn<int>("deepProblem");
    QTest::addColumn<int>("said"); // a note on standard error, said once (0: none)
    // A deep check's finding holds for the quick checks after it.
    QTest::newRow("whole") << u""_s << 0 << 0 << 0;
    QTest::newRow("deleted") << u"delete"_s << int(Msg::CheckFileMissing)
                             << int(Msg::CheckFileMissing) << 0;
    QTest::newRow("emptied") << u"empty"_s << int(Msg::CheckFileEmpty) << int(Msg::CheckFileEmpty)
                             << 0;
    QTest::newRow("cut") << u"cut"_s << int(Msg::CheckFileCut) << int(Msg::CheckFileCut) << 0;
    QTest::newRow("one byte flipped") << u"flip"_s << 0 << int(Msg::CheckFileChanged) << 0;
    QTest::newRow("replaced by a link to a whole photo")
        << u"link"_s << int(Msg::CheckFileNotAFile) << int(Msg::CheckFileNotAFile) << 0;
    QTest::newRow("replaced by a folder")
        << u"folder"_s << int(Msg::CheckFileNotAFile) << int(Msg::CheckFileNotAFile) << 0;
    QTest::newRow("record table dropped") << u"drop"_s << 0 << 0 << int(Msg::CheckTableMade);
}

void tst_Fixity::damage()
{
    QFETCH(QString, damage);
    QFETCH(int, quickProblem);
    QFETCH(int, deepProblem);
    QFETCH(int, said);
    const auto dir = copyOfCollection();
    QVERIFY(dir);
    const QString folder = dir->path();
    const QString target = photo(folder, false);
    const QString other = photo(folder, false, QDate(2001, 4, 23));
    const QByteArray otherBytes = ReadFileBytes(other);
    if (damage == u"delete"_s) {
        QVERIFY(QFile::remove(target));
    } else if (damage == u"empty"_s || damage == u"cut"_s) {
        QFile file(target);
        QVERIFY(file.resize(damage == u"empty"_s ? 0 : file.size() / 2));
    } else if (damage == u"flip"_s) {
        flipByte(target);
    } else if (damage == u"link"_s) {
        QVERIFY(QFile::remove(target) && QFile::link(other, target));
    } else if (damage == u"folder"_s) {
        QVERIFY(QFile::remove(target) && QDir().mkdir(target));
    } else if (damage == u"drop"_s) {
        StoreConnection connection(folder + u"/pod.mdb"_s);
        connection.open();
        QVERIFY(QSqlQuery(connection.database()).exec(u"DROP TABLE PodFixity"_s));
    }

    const std::pair<bool, int> checks[] = {
        {false, quickProblem}, {true, deepProblem}, {false, deepProblem}};
    for (int i = 0; i < 3; ++i) {
        const auto& [deep, problem] = checks[i];
        const auto check = pod(folder, deep ? QStringList{u"--verify"_s, u"--deep"_s}
                                            : QStringList{u"--verify"_s});
        const QString out = check->out();
        QCOMPARE(check->result(), problem ? 1 : 0);
        if (problem)
            QVERIFY2(out.startsWith(normalPhotoLine(problem)), qPrintable(out));
        else
            QVERIFY2(out.startsWith(text(Msg::CheckDaysMany).arg(5).arg(5)), qPrintable(out));
        // Said once, by the check that makes the table again.
        if (said)
            QCOMPARE(check->err().count(text(said)), i == 0 ? 1 : 0);
    }
    // A link is never followed: what it points to is left as it was.
    QCOMPARE(ReadFileBytes(other), otherBytes);
    // Files found without a record are recorded as first seen, and only those.
    const QList<FixityRecord> records = ReadFixityRecords(folder + u"/pod.mdb"_s);
    QCOMPARE(records.size(), 10);
    for (const FixityRecord& record : records)
        QCOMPARE(record.origin,
                 damage == u"drop"_s ? FixityOrigin::FirstSeen : FixityOrigin::Fetched);
}

void tst_Fixity::repairLeavesChangedUntilAsked()
{
    const auto dir = copyOfCollection();
    QVERIFY(dir);
    const QString folder = dir->path();
    const QString missing = photo(folder, false, QDate(2001, 4, 21));
    const QString cut = photo(folder, true, QDate(2001, 4, 22));
    const QString changed = photo(folder, false, QDate(2001, 4, 23));
    const QByteArray fetched = ReadFileBytes(changed);
    QVERIFY(QFile::remove(missing));
    QVERIFY(QFile(cut).resize(QFileInfo(cut).size() - 100));
    flipByte(changed);
    const QByteArray edited = ReadFileBytes(changed);
    QCOMPARE(pod(folder, {u"--verify"_s, u"--deep"_s})->result(), 1);
    // Someone's link under the first name for the user's copy is passed over, never followed.
    QTemporaryDir outside;
    WriteTextFile(outside.filePath(u"elsewhere"_s), "not to be touched");
    QVERIFY(QFile::link(outside.filePath(u"elsewhere"_s), changed + u".changed"_s));

    SamplePublisher& publisher = m_run->publisher();
    int requests = publisher.photoRequests();
    const auto repair = pod(folder, {u"--repair"_s});
    QCOMPARE(repair->result(), 0);
    QCOMPARE(publisher.photoRequests() - requests, 2);
    QCOMPARE(ReadFileBytes(missing),
             publisher.photoBytes(NormalServerFolder + SamplePhotoName(QDate(2001, 4, 21))));
    QCOMPARE(ReadFileBytes(cut),
             publisher.photoBytes(LargeServerFolder + SamplePhotoName(QDate(2001, 4, 22))));
    QCOMPARE(ReadFileBytes(changed), edited);
    const QString changedName = NormalPhotoFolder + SamplePhotoName(QDate(2001, 4, 23));
    QVERIFY2(repair->out().contains(text(Msg::RepairChangedLeft).arg(changedName, u"2001-04-23"_s)),
             qPrintable(repair->out()));

    requests = publisher.photoRequests();
    const auto mend = pod(folder, {u"--repair"_s, u"--changed"_s});
    QCOMPARE(mend->result(), 0);
    QCOMPARE(publisher.photoRequests() - requests, 1);
    QCOMPARE(ReadFileBytes(changed), fetched);
    QCOMPARE(ReadFileBytes(changed + u".changed.2"_s), edited);
    QCOMPARE(ReadFileBytes(outside.filePath(u"elsewhere"_s)), QByteArray("not to be touched"));
    QVERIFY2(mend->out().contains(text(Msg::RepairChangedKept)
                                      .arg(changedName, u"2001-04-23"_s,
                                           SamplePhotoName(QDate(2001, 4, 23)) + u".changed.2"_s)),
             qPrintable(mend->out()));
    // Mended: nothing is changed any more, and nothing more is fetched or kept.
    QCOMPARE(pod(folder, {u"--verify"_s, u"--deep"_s})->result(), 0);
    requests = publisher.photoRequests();
    QCOMPARE(pod(folder, {u"--repair"_s, u"--changed"_s})->result(), 0);
    QCOMPARE(publisher.photoRequests(), requests);
    QVERIFY(!QFileInfo::exists(changed + u".changed.3"_s));
}

void tst_Fixity::manifestChecksWithSha256sum()
{
    const auto dir = copyOfCollection();
    QVERIFY(dir);
    const QString folder = dir->path();
    QCOMPARE(pod(folder, {u"--verify"_s})->result(), 0);
    const QString pictures = folder + u"/pod/pictures"_s;
    const QStringList check{u"-c"_s, u"manifest-sha256.txt"_s};
    const Tool whole = runTool(pictures, u"sha256sum"_s, check);
    QCOMPARE(whole.exitCode, 0);
    QCOMPARE(whole.out.count(u": OK\n"_s), 10);

    // Checked elsewhere: a copy of the photos with one byte flipped, without the program.
    flipByte(photo(folder, true));
    const Tool damaged = runTool(pictures, u"sha256sum"_s, check);
    QCOMPARE(damaged.exitCode, 1);
    QVERIFY2(
        damaged.out.contains(u"lg_wallpaper/"_s + SamplePhotoName(DamagedDay) + u": FAILED\n"_s),
        qPrintable(damaged.out));
    QCOMPARE(damaged.out.count(u": OK\n"_s), 9);
}

QTEST_GUILESS_MAIN(tst_Fixity)
#include "tst_fixity.moc"
