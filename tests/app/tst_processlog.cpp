#include "base/ProcessLog.h"
#include "store/PodError.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_ProcessLog : public QObject
{
    Q_OBJECT

private slots:
    void lineForms_data();
    void lineForms();
    void timeStamp_data();
    void timeStamp();
    void fileIsCreatedAndAppended();
    void cannotCreate();
};

void tst_ProcessLog::lineForms_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("outcomeText");
    QTest::addColumn<QString>("line");
    // One blank after the date, the detail straight after the outcome's text, two blanks before
    // the time stamp.
    QTest::newRow("recorded: detail left out")
        << 0 << u"Recorded"_s << u"March 13, 2001 Recorded  TS"_s;
    QTest::newRow("already recorded")
        << 1 << u"Skipped: "_s << u"March 13, 2001 Skipped: detail  TS"_s;
    QTest::newRow("failed") << 2 << u"Failed:"_s << u"March 13, 2001 Failed:detail  TS"_s;
    QTest::newRow("unknown outcome") << 3 << u"x"_s << QString();
}

void tst_ProcessLog::lineForms()
{
    QFETCH(int, outcome);
    QFETCH(QString, outcomeText);
    QFETCH(QString, line);
    QCOMPARE(
        LogLine(u"March 13, 2001"_s, outcomeText, u"detail"_s, RecordOutcome(outcome), u"TS"_s),
        line);
}

void tst_ProcessLog::timeStamp_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<bool>("dateOnly");
    QTest::newRow("exactly midnight") << QTime(0, 0) << true;
    QTest::newRow("one millisecond past") << QTime(0, 0, 0, 1) << false;
    QTest::newRow("one second past") << QTime(0, 0, 1) << false;
    QTest::newRow("noon") << QTime(12, 0) << false;
    QTest::newRow("afternoon") << QTime(15, 4, 5) << false;
}

void tst_ProcessLog::timeStamp()
{
    QFETCH(QTime, time);
    QFETCH(bool, dateOnly);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QString stamp = LogTimeStamp(QDateTime(QDate(2001, 3, 13), time), us);
    if (dateOnly)
        QCOMPARE(stamp, u"3/13/01"_s);
    else
        QCOMPARE(stamp, u"3/13/01 "_s + us.toString(time, QLocale::LongFormat));
}

void tst_ProcessLog::fileIsCreatedAndAppended()
{
    WorkingFolderFixture folder(false);
    // An unknown outcome builds no line, but the file is made all the same.
    AppendLogLine(u"pod.log"_s, QString(), u"cannot create"_s);
    QVERIFY(QFileInfo(u"pod.log"_s).isFile());
    QCOMPARE(ReadFileBytes(u"pod.log"_s), QByteArray());

    AppendLogLine(u"pod.log"_s, u"one \u00e9"_s, u"cannot create"_s);
    AppendLogLine(u"pod.log"_s, u"two"_s, u"cannot create"_s);
    QCOMPARE(ReadFileBytes(u"pod.log"_s), QByteArray("one \xC3\xA9\r\ntwo\r\n"));

    // Deleted while the program runs: the next line makes it again.
    QVERIFY(QFile::remove(u"pod.log"_s));
    AppendLogLine(u"pod.log"_s, u"three"_s, u"cannot create"_s);
    QCOMPARE(ReadFileBytes(u"pod.log"_s), QByteArray("three\r\n"));
}

void tst_ProcessLog::cannotCreate()
{
    WorkingFolderFixture folder(false);
    // A folder standing under the log's name: the log cannot be created.
    QVERIFY(QDir().mkdir(u"pod.log"_s));
    try {
        AppendLogLine(u"pod.log"_s, u"line"_s, u"cannot create"_s);
        QFAIL("no error raised");
    } catch (const PodError& e) {
        QCOMPARE(e.message(), u"cannot create"_s);
    }
    // The same in a folder that does not exist.
    QVERIFY_THROWS_EXCEPTION(PodError,
                             AppendLogLine(u"missing/pod.log"_s, u"line"_s, u"cannot create"_s));
    QVERIFY(!QFileInfo::exists(u"missing"_s));
}

QTEST_GUILESS_MAIN(tst_ProcessLog)
#include "tst_processlog.moc"
