#include "base/PhotoUrls.h"
#include "base/WorkingPaths.h"
#include "captions/DaySidecars.h"
#include "captions/SidecarXmp.h"
#include "samplepub/SamplePublisher.h"
#include "store/RecordStore.h"
#include "store/StoredForm.h"
#include "support/PodProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <memory>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(DayCaption)
Q_DECLARE_METATYPE(DayTexts)

namespace {

const QDate Day(2001, 4, 21);
const QString Host = u"127.0.0.1:8471"_s;

// A day's row with each text in its stored form, as the harvest records it.
DayTexts storedRow(const QString& title, const QString& where, const QString& when,
                   const QString& who, const QString& disc, const QString& related,
                   const QString& photo = u"20010421_fox.jpg"_s)
{
    return DayTexts{EncodeFieldText(title),   u"2001-04-21"_s,
                    EncodeFieldText(where),   EncodeFieldText(when),
                    EncodeFieldText(who),     EncodeFieldText(disc),
                    EncodeFieldText(related), photo};
}

void insertRow(const QDate& day, const DayTexts& row)
{
    StoreConnection connection;
    connection.open();
    InsertDay(connection, row, day);
}

// The document parses as XML from start to end.
bool wellFormed(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

QStringList sidecarsUnder(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, {u"*.xmp"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

class tst_Captions : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void textsReadBackAsShown_data();
    void textsReadBackAsShown();
    void writesOnlyWhatIsMissingOrStale();
    void neverThroughALinkNorOutsideThePhotoFolders();
    void sharedPhotoKeepsItsFirstDay();
    void unwritableSidecarIsCountedWithItsReason();
    void repairWritesEveryDayOnce();
    // The real program against the sample publisher.
    void collectWritesTwoSidecarsPerDay();
    void settingOffWritesNone();
    void blockedSidecarNeverFailsTheRun();

private:
    QStringList podArguments(const QStringList& extra) const;
    std::unique_ptr<WorkingFolderFixture> m_folder;
    std::unique_ptr<SamplePublisher> m_publisher;
    WorkingPaths m_paths;
};

void tst_Captions::init()
{
    m_folder = std::make_unique<WorkingFolderFixture>();
    QVERIFY(m_folder->isValid());
    m_paths = WorkingPaths(m_folder->path());
}

void tst_Captions::cleanup()
{
    m_publisher.reset();
    m_folder.reset();
}

QStringList tst_Captions::podArguments(const QStringList& extra) const
{
    return extra + QStringList{u"--publisher-host"_s, m_publisher->hostPort(), u"--home-host"_s,
                               m_publisher->hostPort()};
}

void tst_Captions::textsReadBackAsShown_data()
{
    QTest::addColumn<DayTexts>("row");
    QTest::addColumn<DayCaption>("shown");

    const QString source =
        u"http://127.0.0.1:8471/cgi-bin/pod/PhotoOfTheDay.cgi?month=04&day=21&year=01"_s;
    QTest::newRow("plain") << storedRow(u"Red Fox"_s, u"Yukon, Canada"_s, u"May 2000"_s,
                                        u"Photo by Ann Lee"_s, u"A fox in the snow."_s, QString())
                           << DayCaption{u"Red Fox"_s,          u"A fox in the snow.\nMay 2000"_s,
                                         u"Photo by Ann Lee"_s, u"Yukon, Canada"_s,
                                         u"2001-04-21"_s,       source};
    QTest::newRow("accents and Chinese")
        << storedRow(u"Forêt de Brocéliande"_s, u"北京，中国"_s, u"Été 1999"_s,
                     u"Photo by José García"_s, u"长城在雪中。"_s, u"Voir aussi: 故宫"_s)
        << DayCaption{u"Forêt de Brocéliande"_s, u"长城在雪中。\nVoir aussi: 故宫\nÉté 1999"_s,
                      u"Photo by José García"_s, u"北京，中国"_s,
                      u"2001-04-21"_s,           source};
    QTest::newRow("quotes and markup")
        << storedRow(u"\"Fox\" & 'hen'"_s, u"<i>Paris</i>, France"_s, u"1 May"_s,
                     u"Photo by <a href=\"x\">Ann</a>"_s,
                     u"<p>One &amp; two<br>three &lt;four&gt;</p>"_s, u"type=Bag x"_s)
        << DayCaption{u"\"Fox\" & 'hen'"_s, u"One & two three <four>\ntype=Bag x\n1 May"_s,
                      u"Photo by Ann"_s,    u"Paris, France"_s,
                      u"2001-04-21"_s,      source};
    // What would end or open XML, control characters (dropped) and bytes that are no UTF-8
    // (each becomes the replacement character).
    DayTexts hostile = storedRow(u"]]&gt; &lt;x:xmpmeta xmlns:x=\"adobe:ns:meta/\"&gt;&#1; end"_s,
                                 u"a\u0001b\u001Fc\u007Fd"_s, QString(), u"lang=\"de\" Eve"_s,
                                 u"&lt;![CDATA[ x ]]&gt; &lt;?xpacket end=\"w\"?&gt;"_s, QString());
    hostile.Where += u"#255#254"_s;
    QTest::newRow("hostile") << hostile
                             << DayCaption{u"]]> <x:xmpmeta xmlns:x=\"adobe:ns:meta/\"> end"_s,
                                           u"<![CDATA[ x ]]> <?xpacket end=\"w\"?>"_s,
                                           u"lang=\"de\" Eve"_s,
                                           u"abcd\ufffd\ufffd"_s,
                                           u"2001-04-21"_s,
                                           source};
    const QString large = u"Fox, "_s.repeated(20 * 1024); // 100 KB
    QTest::newRow("100 KB description")
        << storedRow(u"Long"_s, QString(), QString(), QString(), large, QString())
        << DayCaption{u"Long"_s, large.trimmed(), QString(), QString(), u"2001-04-21"_s, source};
    QTest::newRow("empty fields") << storedRow(QString(), QString(), QString(), QString(),
                                               QString(), QString())
                                  << DayCaption{QString(), QString(),       QString(),
                                                QString(), u"2001-04-21"_s, source};
}

void tst_Captions::textsReadBackAsShown()
{
    QFETCH(DayTexts, row);
    QFETCH(DayCaption, shown);

    const CaptionTally tally = WriteDaySidecars(m_paths, Day, row, Host);
    QCOMPARE(tally.failed, 0);
    QCOMPARE(tally.written, 2);
    const QStringList files{m_paths.normalPhotos() + row.Photo + u".xmp"_s,
                            m_paths.largePhotos() + row.Photo + u".xmp"_s};
    for (const QString& file : files) {
        const QByteArray bytes = ReadFileBytes(file);
        QVERIFY2(wellFormed(bytes), bytes.left(2000).constData());
        const std::optional<DayCaption> read = ReadSidecarXmp(bytes);
        QVERIFY(read);
        QCOMPARE(read->title, shown.title);
        QCOMPARE(read->description, shown.description);
        QCOMPARE(read->creator, shown.creator);
        QCOMPARE(read->location, shown.location);
        QCOMPARE(read->date, shown.date);
        QCOMPARE(read->source, shown.source);
    }
    // No photo came with it, and none was made.
    QVERIFY(!QFile::exists(m_paths.normalPhotos() + row.Photo));
}

void tst_Captions::writesOnlyWhatIsMissingOrStale()
{
    const DayTexts row =
        storedRow(u"Fox"_s, u"Yukon"_s, QString(), QString(), QString(), QString());
    QCOMPARE(WriteDaySidecars(m_paths, Day, row, Host).written, 2);
    QCOMPARE(WriteDaySidecars(m_paths, Day, row, Host).written, 0);

    // One file gone, the other from an older row: both are written again.
    const QString normal = m_paths.normalPhotos() + row.Photo + u".xmp"_s;
    QVERIFY(QFile::remove(normal));
    DayTexts changed = row;
    changed.Title = EncodeFieldText(u"Arctic Fox"_s);
    QCOMPARE(WriteDaySidecars(m_paths, Day, changed, Host).written, 2);
    QCOMPARE(ReadSidecarXmp(ReadFileBytes(normal))->title, u"Arctic Fox"_s);
    QCOMPARE(WriteDaySidecars(m_paths, Day, changed, Host).written, 0);
    // Nothing is left beside them.
    QCOMPARE(QDir(m_paths.normalPhotos()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void tst_Captions::neverThroughALinkNorOutsideThePhotoFolders()
{
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString victim = outside.filePath(u"victim.txt"_s);
    WriteTextFile(victim, "keep me");
    const DayTexts row = storedRow(u"Fox"_s, QString(), QString(), QString(), QString(), QString());
    const QString normal = m_paths.normalPhotos() + row.Photo + u".xmp"_s;
    QVERIFY(QFile::link(victim, normal));

    QCOMPARE(WriteDaySidecars(m_paths, Day, row, Host).written, 2);
    QCOMPARE(ReadFileBytes(victim), QByteArray("keep me"));
    QVERIFY(!QFileInfo(normal).isSymLink());
    QCOMPARE(ReadSidecarXmp(ReadFileBytes(normal))->title, u"Fox"_s);

    // A name that could lead out of the photo folders gets no sidecar at all.
    for (const QString& name : {u"../../../escape.jpg"_s, u"a/b.jpg"_s, u".."_s, QString()}) {
        DayTexts bad = row;
        bad.Photo = name;
        const CaptionTally tally = WriteDaySidecars(m_paths, Day, bad, Host);
        QCOMPARE(tally.written + tally.failed, 0);
    }
    QVERIFY(!QFile::exists(m_folder->filePath(u"escape.jpg.xmp"_s)));
}

void tst_Captions::sharedPhotoKeepsItsFirstDay()
{
    const DayTexts first =
        storedRow(u"First"_s, QString(), QString(), QString(), QString(), QString());
    DayTexts later = storedRow(u"Later"_s, QString(), QString(), QString(), QString(), QString());
    later.Date = u"2001-04-22"_s;
    insertRow(Day, first);
    insertRow(Day.addDays(1), later);
    QCOMPARE(WriteDaySidecars(m_paths, Day, first, Host).written, 2);
    QCOMPARE(WriteDaySidecars(m_paths, Day.addDays(1), later, Host).written, 0);
    const QString normal = m_paths.normalPhotos() + first.Photo + u".xmp"_s;
    QCOMPARE(ReadSidecarXmp(ReadFileBytes(normal))->title, u"First"_s);
    // A repair agrees, and writes nothing.
    QCOMPARE(RepairSidecars(m_paths, Host).written, 0);
}

void tst_Captions::unwritableSidecarIsCountedWithItsReason()
{
    const DayTexts row = storedRow(u"Fox"_s, QString(), QString(), QString(), QString(), QString());
    // A folder in the large sidecar's place (a read-only folder would not stop root).
    QVERIFY(QDir().mkpath(m_paths.largePhotos() + row.Photo + u".xmp"_s));
    const CaptionTally tally = WriteDaySidecars(m_paths, Day, row, Host);
    QCOMPARE(tally.written, 1);
    QCOMPARE(tally.failed, 1);
    QCOMPARE(tally.causes, QStringList{u"Is a directory"_s});
    QCOMPARE(tally.SummaryLine(), u"captions: 1 written, 1 not written: Is a directory"_s);
    QCOMPARE(QDir(m_paths.largePhotos()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

void tst_Captions::repairWritesEveryDayOnce()
{
    for (int i = 0; i < 5; ++i) {
        const QDate day = Day.addDays(i);
        DayTexts row = storedRow(u"Day "_s + QString::number(i), QString(), QString(), QString(),
                                 QString(), QString(), day.toString(u"yyyyMMdd"_s) + u"_fox.jpg"_s);
        insertRow(day, row);
    }
    const CaptionTally first = RepairSidecars(m_paths, Host);
    QCOMPARE(first.written, 10);
    QCOMPARE(sidecarsUnder(m_paths.folder()).size(), 10);
    QCOMPARE(RepairSidecars(m_paths, Host).written, 0);
    // A stop asked at once writes nothing.
    QVERIFY(QFile::remove(m_paths.largePhotos() + u"20010423_fox.jpg.xmp"_s));
    QCOMPARE(RepairSidecars(m_paths, Host, [] { return true; }).written, 0);
    QCOMPARE(RepairSidecars(m_paths, Host).written, 1);
}

void tst_Captions::collectWritesTwoSidecarsPerDay()
{
    const QDate lastDay(2001, 4, 23);
    m_publisher = std::make_unique<SamplePublisher>(lastDay);
    QVERIFY(m_publisher->start());
    PodProcess pod(podArguments({u"--collect"_s}));
    QVERIFY(pod.finish());
    QCOMPARE(pod.result(), 0);
    const QList<QDate> days = SamplePublisher::archiveDays(lastDay);
    QVERIFY2(
        pod.out().contains(u"captions: "_s + QString::number(2 * days.size()) + u" written\n"_s),
        qPrintable(pod.out()));
    for (const QDate& day : days) {
        const SampleDay sample = SamplePublisher::dayFor(day);
        for (const auto& [local, remote] :
             {std::pair{NormalPhotoFolder, u"/pod/pictures/normal/"_s},
              std::pair{LargePhotoFolder, u"/pod/pictures/lg_wallpaper/"_s}}) {
            const QString photo = local + sample.photoFileName;
            QCOMPARE(ReadFileBytes(photo), m_publisher->photoBytes(remote + sample.photoFileName));
            const std::optional<DayCaption> caption =
                ReadSidecarXmp(ReadFileBytes(photo + u".xmp"_s));
            QVERIFY2(caption, qPrintable(photo));
            QCOMPARE(caption->date, day.toString(Qt::ISODate));
            QCOMPARE(caption->title, sample.title);
            QVERIFY(!caption->creator.isEmpty() && !caption->location.isEmpty());
            QVERIFY(caption->source.endsWith(SamplePublisher::dayPagePath(day)));
        }
    }

    // A repair over a folder without sidecars writes them all, and a second one none.
    for (const QString& file : sidecarsUnder(m_folder->path()))
        QVERIFY(QFile::remove(file));
    PodProcess repair(podArguments({u"--repair"_s}));
    QVERIFY(repair.finish());
    QCOMPARE(repair.result(), 0);
    QVERIFY2(
        repair.out().contains(u"captions: "_s + QString::number(2 * days.size()) + u" written\n"_s),
        qPrintable(repair.out()));
    QCOMPARE(sidecarsUnder(m_folder->path()).size(), 2 * days.size());
    PodProcess again(podArguments({u"--repair"_s}));
    QVERIFY(again.finish());
    QCOMPARE(again.result(), 0);
    QVERIFY2(again.out().contains(u"captions: 0 written\n"_s), qPrintable(again.out()));
}

void tst_Captions::settingOffWritesNone()
{
    m_publisher = std::make_unique<SamplePublisher>(QDate(2001, 4, 22));
    QVERIFY(m_publisher->start());
    QTemporaryDir config;
    QVERIFY(config.isValid());
    QVERIFY(QDir().mkpath(config.filePath(u"pod"_s)));
    QFile conf(config.filePath(u"pod/pod.conf"_s));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[Captions]\nWrite=false\n");
    conf.close();
    PodProcess::Setup setup;
    setup.configHome = config.path();
    PodProcess pod(podArguments({u"--collect"_s, u"--repair"_s}), setup);
    QVERIFY(pod.finish());
    QCOMPARE(pod.result(), 0);
    QVERIFY(QFile::exists(NormalPhotoFolder +
                          SamplePublisher::dayFor(QDate(2001, 4, 22)).photoFileName));
    QVERIFY(sidecarsUnder(m_folder->path()).isEmpty());
    QVERIFY2(!pod.out().contains(u"captions:"_s), qPrintable(pod.out()));
}

void tst_Captions::blockedSidecarNeverFailsTheRun()
{
    const QDate lastDay(2001, 4, 22);
    m_publisher = std::make_unique<SamplePublisher>(lastDay);
    QVERIFY(m_publisher->start());
    // The normal photos' sidecars cannot be written: a folder stands in the place of each.
    const QList<QDate> days = SamplePublisher::archiveDays(lastDay);
    for (const QDate& day : days)
        QVERIFY(QDir().mkpath(NormalPhotoFolder + SamplePublisher::dayFor(day).photoFileName +
                              u".xmp"_s));
    PodProcess pod(podArguments({u"--collect"_s}));
    QVERIFY(pod.finish());
    QCOMPARE(pod.result(), 0);
    QVERIFY2(pod.out().contains(u"photos: "_s + QString::number(2 * days.size()) + u" fetched"_s),
             qPrintable(pod.out()));
    QVERIFY2(pod.out().contains(u"captions: "_s + QString::number(days.size()) + u" written, "_s +
                                QString::number(days.size()) + u" not written: Is a directory\n"_s),
             qPrintable(pod.out()));
    // Named once on standard error and once in the process log.
    QCOMPARE(pod.err().count(u"Is a directory"_s), 1);
    QCOMPARE(QString::fromUtf8(ReadFileBytes(u"pod.log"_s)).count(u"Is a directory"_s), 1);
}

QTEST_MAIN(tst_Captions)
#include "tst_captions.moc"
