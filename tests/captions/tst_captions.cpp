/*
 * Tests how a day's captions are written as XMP sidecar files beside its photos, in both the
 * normal and the large photo folder. Some tests call WriteDaySidecars and RepairSidecars directly
 * on a fresh working folder. Others run the pod program with --collect and --repair against a
 * SamplePublisher. init gives every test a new folder and its WorkingPaths. Only the program tests
 * create the publisher, and cleanup drops it before the folder. The checks cover how stored texts
 * read back through ReadSidecarXmp, which sidecars are rewritten or left alone, and how names are
 * chosen when photo names collide. They also cover links, folders, pipes and the user's own files
 * standing where a sidecar goes, and how the Captions/Write setting is read.
 */
#include "base/Language.h"
#include "base/MessageIds.h"
#include "base/PhotoUrls.h"
#include "base/WorkingPaths.h"
#include "captions/DaySidecars.h"
#include "captions/SidecarName.h"
#include "captions/SidecarXmp.h"
#include "samplepub/SamplePublisher.h"
#include "store/DayPhotos.h"
#include "store/RecordStore.h"
#include "store/StoredForm.h"
#include "support/PodProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

// Registered so DayCaption and DayTexts can be QTest data columns.
Q_DECLARE_METATYPE(DayCaption)
Q_DECLARE_METATYPE(DayTexts)

namespace {

// storedRow fixes the date text "2001-04-21" to match this day.
const QDate Day(2001, 4, 21);
// The sources expected in textsReadBackAsShown_data begin with this host, so the caption's source
// is built from the host passed in.
const QString Host = u"127.0.0.1:8471"_s;

// A day's row with each text in its stored form, as the harvest records it.
DayTexts storedRow(const QString& title, const QString& where, const QString& when,
                   const QString& who, const QString& disc, const QString& related,
                   const QString& photo = u"20010421_fox.jpg"_s)
{
    // Only the date text and the photo name stay raw. The six texts go through EncodeFieldText, as
    // a harvested row holds them.
    return DayTexts{EncodeFieldText(title),   u"2001-04-21"_s,
                    EncodeFieldText(where),   EncodeFieldText(when),
                    EncodeFieldText(who),     EncodeFieldText(disc),
                    EncodeFieldText(related), photo};
}

// Tests that depend on what the store records, such as shared photos, chosen names and repairs,
// insert the row before writing sidecars.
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
    // Reading to the end means an unclosed element or a stray "]]>" outside its place shows up as
    // an error.
    return !reader.hasError();
}

QStringList sidecarsUnder(const QString& folder)
{
    QStringList found;
    // QDir::Files leaves out folders named like sidecars, which some tests create on purpose.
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
    void sidecarNames_data();
    void sidecarNames();
    void writtenOnlyOverASidecar();
    void olderNamesGiveWayToTheChosenOne();
    void longestNamesFit_data();
    void longestNamesFit();
    // The real program against the sample publisher.
    void collectWritesTwoSidecarsPerDay();
    void settingOffWritesNone();
    void blockedSidecarNeverFailsTheRun();
    void namesThatCollide_data();
    void namesThatCollide();
    void pipesAreNeverWaitedOn();
    void repairMendsAnOlderArchive();
    void settingWords_data();
    void settingWords();

private:
    // Both hosts point at the running publisher. m_publisher must already be set, since it is
    // dereferenced here.
    QStringList podArguments(const QStringList& extra) const;
    // Made anew in each init, so no test sees another's sidecars or store.
    std::unique_ptr<WorkingFolderFixture> m_folder;
    // Stays null for the tests that call the library directly.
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
    // The publisher goes first, before the folder it served into is removed.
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

    // The day page for Day on Host: month 04, day 21 and the two-digit year 01.
    const QString source =
        u"http://127.0.0.1:8471/cgi-bin/pod/PhotoOfTheDay.cgi?month=04&day=21&year=01"_s;
    // The description joins the description, related and when texts with newlines and skips empty
    // ones. Here related is empty, so it has two lines.
    QTest::newRow("plain") << storedRow(u"Red Fox"_s, u"Yukon, Canada"_s, u"May 2000"_s,
                                        u"Photo by Ann Lee"_s, u"A fox in the snow."_s, QString())
                           << DayCaption{u"Red Fox"_s,          u"A fox in the snow.\nMay 2000"_s,
                                         u"Photo by Ann Lee"_s, u"Yukon, Canada"_s,
                                         u"2001-04-21"_s,       source};
    // Non-ASCII text must survive the stored form and the XMP. Here all three parts are present,
    // so there are three lines.
    QTest::newRow("accents and Chinese")
        << storedRow(u"Forêt de Brocéliande"_s, u"北京，中国"_s, u"Été 1999"_s,
                     u"Photo by José García"_s, u"长城在雪中。"_s, u"Voir aussi: 故宫"_s)
        << DayCaption{u"Forêt de Brocéliande"_s, u"长城在雪中。\nVoir aussi: 故宫\nÉté 1999"_s,
                      u"Photo by José García"_s, u"北京，中国"_s,
                      u"2001-04-21"_s,           source};
    // Texts other than the title are HTML reduced to plain text. Tags are dropped, entities are
    // decoded and <br> becomes a space, giving "One & two three <four>".
    QTest::newRow("quotes and markup")
        << storedRow(u"\"Fox\" & 'hen'"_s, u"<i>Paris</i>, France"_s, u"1 May"_s,
                     u"Photo by <a href=\"x\">Ann</a>"_s,
                     u"<p>One &amp; two<br>three &lt;four&gt;</p>"_s, u"type=Bag x"_s)
        << DayCaption{u"\"Fox\" & 'hen'"_s, u"One & two three <four>\ntype=Bag x\n1 May"_s,
                      u"Photo by Ann"_s,    u"Paris, France"_s,
                      u"2001-04-21"_s,      source};
    // What would end or open XML, control characters (dropped) and bytes that are no UTF-8
    // (each becomes the replacement character).
    // The title is plain text: what would end or open XML stands in it as it is.
    DayTexts hostile = storedRow(u"]]> <x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\u0001 end"_s,
                                 u"a\u0001b\u001Fc\u007Fd"_s, QString(), u"lang=\"de\" Eve"_s,
                                 u"&lt;![CDATA[ x ]]&gt; &lt;?xpacket end=\"w\"?&gt;"_s, QString());
    hostile.Where += u"#255#254"_s;
    // Every text here holds XML that would end a section or open a packet. The file must still
    // parse in wellFormed and give the same text back.
    QTest::newRow("hostile") << hostile
                             << DayCaption{u"]]> <x:xmpmeta xmlns:x=\"adobe:ns:meta/\"> end"_s,
                                           u"<![CDATA[ x ]]> <?xpacket end=\"w\"?>"_s,
                                           u"lang=\"de\" Eve"_s,
                                           u"abcd\ufffd\ufffd"_s,
                                           u"2001-04-21"_s,
                                           source};
    // A title is plain text as the page shows it; the other texts are the page's HTML.
    QTest::newRow("markup characters in the title")
        << storedRow(u"Why 3 <5 & <i>italics</i> matter"_s, u"amp &amp;lt; &amp;amp; &lt;b&gt;"_s,
                     QString(), QString(), u"<i>Why</i> 3 &lt;5 &amp; &lt;i&gt;"_s, QString())
        << DayCaption{u"Why 3 <5 & <i>italics</i> matter"_s,
                      u"Why 3 <5 & <i>"_s,
                      QString(),
                      u"amp &lt; &amp; <b>"_s,
                      u"2001-04-21"_s,
                      source};
    // References in a title stay as written, but its runs of spaces and tabs collapse to one
    // space.
    QTest::newRow("references in the title")
        << storedRow(u"amp &lt; &amp; <b>  two\tspaces"_s, QString(), QString(), QString(),
                     QString(), QString())
        << DayCaption{u"amp &lt; &amp; <b> two spaces"_s,
                      QString(),
                      QString(),
                      QString(),
                      u"2001-04-21"_s,
                      source};
    // 20 × 1024 repeats of the 5 characters give 102,400 characters. Only the last trailing space
    // is trimmed.
    const QString large = u"Fox, "_s.repeated(20 * 1024); // 100 KB
    QTest::newRow("100 KB description")
        << storedRow(u"Long"_s, QString(), QString(), QString(), large, QString())
        << DayCaption{u"Long"_s, large.trimmed(), QString(), QString(), u"2001-04-21"_s, source};
    // With every text empty, the sidecars are still written and keep their date and source.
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
    // One sidecar in each photo folder.
    QCOMPARE(tally.written, 2);
    // Each sidecar sits in its own photo folder, under the photo's short sidecar name.
    const QStringList files{m_paths.normalPhotos() + ShortSidecarName(row.Photo),
                            m_paths.largePhotos() + ShortSidecarName(row.Photo)};
    for (const QString& file : files) {
        const QByteArray bytes = ReadFileBytes(file);
        // On failure, the first 2000 bytes are shown.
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
    // Both sidecars already hold this caption, so nothing is rewritten.
    QCOMPARE(WriteDaySidecars(m_paths, Day, row, Host).written, 0);

    // One file gone, the other from an older row: both are written again.
    const QString normal = m_paths.normalPhotos() + ShortSidecarName(row.Photo);
    QVERIFY(QFile::remove(normal));
    DayTexts changed = row;
    changed.Title = EncodeFieldText(u"Arctic Fox"_s);
    // Two are written: the removed one, and the other because its title is stale.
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
    const QString normal = m_paths.normalPhotos() + ShortSidecarName(row.Photo);
    // The normal sidecar's place is a link to a file outside the working folder.
    QVERIFY(QFile::link(victim, normal));

    // The linked place is counted as written, yet the victim keeps its bytes: the link is
    // replaced, not followed.
    QCOMPARE(WriteDaySidecars(m_paths, Day, row, Host).written, 2);
    QCOMPARE(ReadFileBytes(victim), QByteArray("keep me"));
    QVERIFY(!QFileInfo(normal).isSymLink());
    QCOMPARE(ReadSidecarXmp(ReadFileBytes(normal))->title, u"Fox"_s);

    // A name that could lead out of the photo folders gets no sidecar at all.
    for (const QString& name : {u"../../../escape.jpg"_s, u"a/b.jpg"_s, u".."_s, QString()}) {
        DayTexts bad = row;
        bad.Photo = name;
        const CaptionTally tally = WriteDaySidecars(m_paths, Day, bad, Host);
        // Such names are skipped, not counted as written or failed.
        QCOMPARE(tally.written + tally.failed, 0);
    }
    QVERIFY(!QFile::exists(m_folder->filePath(u"escape.xmp"_s)));
    QVERIFY(!QFile::exists(m_folder->filePath(u"escape.jpg.xmp"_s)));
}

void tst_Captions::sharedPhotoKeepsItsFirstDay()
{
    const DayTexts first =
        storedRow(u"First"_s, QString(), QString(), QString(), QString(), QString());
    DayTexts later = storedRow(u"Later"_s, QString(), QString(), QString(), QString(), QString());
    // Both rows carry storedRow's default photo name, so the later day shares the first day's
    // photo.
    later.Date = u"2001-04-22"_s;
    insertRow(Day, first);
    insertRow(Day.addDays(1), later);
    QCOMPARE(WriteDaySidecars(m_paths, Day, first, Host).written, 2);
    // The first recorded day owns the shared photo's sidecars, so the later day writes none.
    QCOMPARE(WriteDaySidecars(m_paths, Day.addDays(1), later, Host).written, 0);
    const QString normal = m_paths.normalPhotos() + ShortSidecarName(first.Photo);
    QCOMPARE(ReadSidecarXmp(ReadFileBytes(normal))->title, u"First"_s);
    // A repair agrees, and writes nothing.
    QCOMPARE(RepairSidecars(m_paths, Host).written, 0);
}

void tst_Captions::unwritableSidecarIsCountedWithItsReason()
{
    const DayTexts row = storedRow(u"Fox"_s, QString(), QString(), QString(), QString(), QString());
    // A folder in the large sidecar's place (a read-only folder would not stop root).
    QVERIFY(QDir().mkpath(m_paths.largePhotos() + ShortSidecarName(row.Photo)));
    // Only the large sidecar is blocked, so the normal one is still written.
    const CaptionTally tally = WriteDaySidecars(m_paths, Day, row, Host);
    QCOMPARE(tally.written, 1);
    QCOMPARE(tally.failed, 1);
    // The cause is the system's error text.
    QCOMPARE(tally.causes, QStringList{u"Is a directory"_s});
    QCOMPARE(tally.SummaryLine(), u"captions: 1 written, 1 not written: Is a directory"_s);
    // No file is left in the large folder, not even a hidden temporary one.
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
    QVERIFY(QFile::remove(m_paths.largePhotos() + u"20010423_fox.xmp"_s));
    // The stop callback is asked before any write, so the missing sidecar stays missing until the
    // next run.
    QCOMPARE(RepairSidecars(m_paths, Host, [] { return true; }).written, 0);
    QCOMPARE(RepairSidecars(m_paths, Host).written, 1);
}

void tst_Captions::sidecarNames_data()
{
    QTest::addColumn<QStringList>("photos"); // recorded, one day each
    QTest::addColumn<QStringList>("names");  // the sidecar name of each, "" for none

    // The short name replaces the last extension with ".xmp".
    QTest::newRow("one photo") << QStringList{u"fox.jpg"_s} << QStringList{u"fox.xmp"_s};
    QTest::newRow("two photos, one short name")
        << QStringList{u"x.jpg"_s, u"x.png"_s} << QStringList{u"x.jpg.xmp"_s, u"x.png.xmp"_s};
    // "fox.xmp" is a recorded photo, so "fox.jpg" falls back to its long name, the whole photo
    // name plus ".xmp". The photo "fox.xmp" also gets its long name.
    QTest::newRow("a photo named as another's sidecar")
        << QStringList{u"fox.jpg"_s, u"fox.xmp"_s}
        << QStringList{u"fox.jpg.xmp"_s, u"fox.xmp.xmp"_s};
    // "fox.jpg" finds both its short and long names taken by photos, so it gets no sidecar.
    QTest::newRow("both names taken by photos")
        << QStringList{u"fox.jpg"_s, u"fox.xmp"_s, u"fox.jpg.xmp"_s}
        << QStringList{QString(), u"fox.xmp.xmp"_s, u"fox.jpg.xmp.xmp"_s};
    // For "fox" the short and long names are the same, "fox.xmp". "fox.jpg" would share that name,
    // so it takes its long name.
    QTest::newRow("a name without extension")
        << QStringList{u"fox"_s, u"fox.jpg"_s} << QStringList{u"fox.xmp"_s, u"fox.jpg.xmp"_s};
    // A leading dot does not start an extension. Only the last of several extensions is replaced.
    QTest::newRow("dots") << QStringList{u".jpg"_s, u"a.b.c.jpg"_s}
                          << QStringList{u".jpg.xmp"_s, u"a.b.c.xmp"_s};
}

void tst_Captions::sidecarNames()
{
    QFETCH(QStringList, photos);
    QFETCH(QStringList, names);
    QList<DayPhoto> days;
    // Each photo is recorded on its own day, starting from Day.
    for (qsizetype i = 0; i < photos.size(); ++i)
        days.append({Day.addDays(i), photos[i]});
    const RecordedPhotos recorded(days);
    for (qsizetype i = 0; i < photos.size(); ++i)
        QCOMPARE(recorded.SidecarName(photos[i]), names[i]);
}

void tst_Captions::writtenOnlyOverASidecar()
{
    const DayTexts row = storedRow(u"Fox"_s, QString(), QString(), QString(), QString(), QString());
    insertRow(Day, row);
    const QString normal = m_paths.normalPhotos() + ShortSidecarName(row.Photo);
    const QString large = m_paths.largePhotos() + ShortSidecarName(row.Photo);
    // A file of the user's own (no caption) and a pipe stand where the sidecars go.
    const QByteArray own = "\xFF\xD8\xFF\xE0 a photo of the user's own";
    WriteTextFile(normal, own);
    // No one reads the pipe, so a write that opened it would block this test.
    QCOMPARE(::mkfifo(QFile::encodeName(large).constData(), 0644), 0);

    const CaptionTally tally = WriteDaySidecars(m_paths, Day, row, Host);
    QCOMPARE(tally.written, 0);
    // Causes come in folder order: the normal place, held by a file with no caption, and then the
    // pipe.
    QCOMPARE(tally.causes, (QStringList{MessageText(u"ENU"_s, Msg::SidecarPlaceHeld),
                                        MessageText(u"ENU"_s, Msg::NotRegularFile)}));
    QCOMPARE(tally.causeFiles, (QStringList{normal, large}));
    // The user's file keeps its bytes, and the pipe stays a pipe.
    QCOMPARE(ReadFileBytes(normal), own);
    QVERIFY(QFileInfo(large).exists() && !QFileInfo(large).isFile());

    // A sidecar there, another program's or an old one, is a sidecar: it is written over.
    QVERIFY(QFile::remove(normal));
    DayCaption oldCaption;
    oldCaption.title = u"Old"_s;
    WriteTextFile(normal, SidecarXmp(oldCaption));
    // One, because the pipe still blocks the large sidecar.
    QCOMPARE(WriteDaySidecars(m_paths, Day, row, Host).written, 1);
    QCOMPARE(ReadSidecarXmp(ReadFileBytes(normal))->title, u"Fox"_s);
}

void tst_Captions::olderNamesGiveWayToTheChosenOne()
{
    DayTexts first =
        storedRow(u"X one"_s, QString(), QString(), QString(), QString(), QString(), u"x.jpg"_s);
    insertRow(Day, first);
    // An archive of an older version: the sidecars under the long names, one of them with a
    // rating another program added.
    const QByteArray ours = SidecarXmp(CaptionOfDay(first, Day, Host));
    WriteTextFile(m_paths.normalPhotos() + u"x.jpg.xmp"_s, ours);
    QByteArray edited = ours;
    // Adds a rating element and its namespace, so the file holds more than the caption.
    edited.replace("<dc:title>", "<xmp:Rating>3</xmp:Rating><dc:title>");
    edited.replace("xmlns:dc=", "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:dc=");
    bool captionOnly = true;
    // ReadSidecarXmp still reads the caption, but clears captionOnly.
    QVERIFY(ReadSidecarXmp(edited, &captionOnly) && !captionOnly);
    WriteTextFile(m_paths.largePhotos() + u"x.jpg.xmp"_s, edited);

    // Both short-name sidecars are written. The plain old file in the normal folder is removed,
    // while the edited one in the large folder is kept.
    QCOMPARE(WriteDaySidecars(m_paths, Day, first, Host).written, 2);
    // The rewritten sidecar matches the old one byte for byte, since both come from SidecarXmp of
    // the same caption.
    QCOMPARE(ReadFileBytes(m_paths.normalPhotos() + u"x.xmp"_s), ours);
    QVERIFY(!QFile::exists(m_paths.normalPhotos() + u"x.jpg.xmp"_s));
    // What another program added is never lost.
    QCOMPARE(ReadFileBytes(m_paths.largePhotos() + u"x.jpg.xmp"_s), edited);

    // A second photo of the same short name: neither keeps it, and the first one's moves.
    DayTexts second =
        storedRow(u"X two"_s, QString(), QString(), QString(), QString(), QString(), u"x.png"_s);
    insertRow(Day.addDays(1), second);
    // x.png shares the short name x.xmp, so both photos now take their long names and x.xmp goes
    // away in both folders.
    const CaptionTally tally = WriteDaySidecars(m_paths, Day.addDays(1), second, Host);
    QCOMPARE(tally.failed, 0);
    QCOMPARE(QDir(m_paths.normalPhotos()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"x.jpg.xmp"_s, u"x.png.xmp"_s}));
    QCOMPARE(ReadSidecarXmp(ReadFileBytes(m_paths.normalPhotos() + u"x.jpg.xmp"_s))->title,
             u"X one"_s);
    QCOMPARE(ReadSidecarXmp(ReadFileBytes(m_paths.normalPhotos() + u"x.png.xmp"_s))->title,
             u"X two"_s);
    // The edited one says the same caption: it stays as it is, under the name that is now its.
    QCOMPARE(ReadFileBytes(m_paths.largePhotos() + u"x.jpg.xmp"_s), edited);
    QCOMPARE(QDir(m_paths.largePhotos()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"x.jpg.xmp"_s, u"x.png.xmp"_s}));
    // A repair finds everything in its place.
    QCOMPARE(RepairSidecars(m_paths, Host).written, 0);
}

void tst_Captions::longestNamesFit_data()
{
    QTest::addColumn<QString>("stem");
    QTest::addColumn<bool>("fits");
    // A sidecar name of 255 bytes is the longest a file system takes.
    QTest::newRow("251 bytes") << u"a"_s.repeated(251) << true;
    QTest::newRow("245 bytes") << u"b"_s.repeated(245) << true;
    // "狐" is 3 bytes in UTF-8: 83 × 3 + 1 = 250, so the sidecar name is 254 bytes.
    QTest::newRow("250 bytes of Chinese and one") << u"狐"_s.repeated(83) + u"x"_s << true;
    // 252 + 4 = 256 bytes, one too many, so both sidecars fail.
    QTest::newRow("252 bytes") << u"c"_s.repeated(252) << false;
}

void tst_Captions::longestNamesFit()
{
    QFETCH(QString, stem);
    QFETCH(bool, fits);
    DayTexts row = storedRow(u"Long"_s, QString(), QString(), QString(), QString(), QString(),
                             stem + u".jpg"_s);
    insertRow(Day, row);
    const CaptionTally tally = WriteDaySidecars(m_paths, Day, row, Host);
    QCOMPARE(tally.written, fits ? 2 : 0);
    QCOMPARE(tally.failed, fits ? 0 : 2);
    QCOMPARE(QFile::exists(m_paths.normalPhotos() + stem + u".xmp"_s), fits);
    // Nothing is left beside it.
    QCOMPARE(QDir(m_paths.normalPhotos()).entryList(QDir::Files | QDir::Hidden).size(),
             fits ? 1 : 0);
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
    // One normal and one large sidecar for each archive day.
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
                ReadSidecarXmp(ReadFileBytes(local + ShortSidecarName(sample.photoFileName)));
            QVERIFY2(caption, qPrintable(photo));
            QCOMPARE(caption->date, day.toString(Qt::ISODate));
            QCOMPARE(caption->title, sample.title);
            QVERIFY(!caption->creator.isEmpty() && !caption->location.isEmpty());
            // The source ends with the day's page path.
            QVERIFY(caption->source.endsWith(SamplePublisher::dayPagePath(day)));
        }
    }

    // A repair over a folder without sidecars writes them all, and a second one none.
    for (const QString& file : sidecarsUnder(m_folder->path()))
        QVERIFY(QFile::remove(file));
    // With every sidecar deleted, a repair writes all of them again, and a second repair writes
    // none.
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
    // Write=false turns captions off.
    conf.write("[Captions]\nWrite=false\n");
    conf.close();
    PodProcess::Setup setup;
    setup.configHome = config.path();
    PodProcess pod(podArguments({u"--collect"_s, u"--repair"_s}), setup);
    QVERIFY(pod.finish());
    QCOMPARE(pod.result(), 0);
    // The photos are still fetched.
    QVERIFY(QFile::exists(NormalPhotoFolder +
                          SamplePublisher::dayFor(QDate(2001, 4, 22)).photoFileName));
    QVERIFY(sidecarsUnder(m_folder->path()).isEmpty());
    // With captions off there is no caption summary line at all.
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
        QVERIFY(QDir().mkpath(NormalPhotoFolder +
                              ShortSidecarName(SamplePublisher::dayFor(day).photoFileName)));
    PodProcess pod(podArguments({u"--collect"_s}));
    QVERIFY(pod.finish());
    // Sidecars that cannot be written never change the exit code.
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

void tst_Captions::namesThatCollide_data()
{
    // The photo names of the three days; "" keeps what the publisher serves.
    QTest::addColumn<QStringList>("photos"); // the photos of 21, 22 and 23 April ("": as served)
    QTest::addColumn<QString>("title");      // the title of 21 April ("": as served)
    // "" means no sidecar is expected, and then exactly one clash message is.
    QTest::addColumn<QString>("sidecar");    // the name of 21 April's sidecar, "" for none

    QTest::newRow("a photo named as another's sidecar")
        << QStringList{u"fox.jpg"_s, u"fox.xmp"_s, QString()} << QString() << u"fox.jpg.xmp"_s;
    QTest::newRow("both names of the sidecar are photos")
        << QStringList{u"fox.jpg"_s, u"fox.xmp"_s, u"fox.jpg.xmp"_s} << QString() << QString();
    // owl.png and owl.jpg share the short name owl.xmp, so 21 April keeps its long name.
    QTest::newRow("two photos of one short name")
        << QStringList{u"owl.png"_s, QString(), u"owl.jpg"_s} << QString() << u"owl.png.xmp"_s;
    const QString longest = u"a"_s.repeated(251);
    QTest::newRow("the longest name") << QStringList{longest + u".jpg"_s, QString(), QString()}
                                      << QString() << longest + u".xmp"_s;
    // A title with markup still gets the usual short sidecar name and reads back as served.
    QTest::newRow("a title with markup characters")
        << QStringList{QString(), QString(), QString()} << u"Why 3 <5 & <i>italics</i> matter"_s
        << ShortSidecarName(SamplePublisher::dayFor(Day).photoFileName);
}

void tst_Captions::namesThatCollide()
{
    QFETCH(QStringList, photos);
    QFETCH(QString, title);
    QFETCH(QString, sidecar);
    const QDate lastDay(2001, 4, 23);
    m_publisher = std::make_unique<SamplePublisher>(lastDay);
    for (int i = 0; i < 3; ++i) {
        // The page texts are changed before the publisher starts, so every request sees them.
        SampleDay texts = m_publisher->pageTexts(Day.addDays(i));
        if (!photos[i].isEmpty())
            texts.photoFileName = photos[i];
        if (i == 0 && !title.isEmpty())
            texts.title = title;
        m_publisher->setPageTexts(Day.addDays(i), texts);
    }
    QVERIFY(m_publisher->start());
    const QString clash = MessageText(u"ENU"_s, Msg::SidecarNameTaken);

    // Both runs use the same folder: the harvest first, then a repair over what it left.
    for (const QString& run : {u"--collect"_s, u"--repair"_s}) {
        PodProcess pod(podArguments({run}));
        QVERIFY(pod.finish());
        QCOMPARE(pod.result(), 0);
        // Every photo is the publisher's, after the harvest and after a repair alike.
        for (const QDate& day : SamplePublisher::archiveDays(lastDay)) {
            const QString name = m_publisher->pageTexts(day).photoFileName;
            QCOMPARE(ReadFileBytes(NormalPhotoFolder + name),
                     m_publisher->photoBytes(u"/pod/pictures/normal/"_s + name));
        }
        const SampleDay first = m_publisher->pageTexts(Day);
        for (const QString& folder : {NormalPhotoFolder, LargePhotoFolder}) {
            // With no sidecar expected there is nothing to read; only the clash count below
            // applies.
            if (sidecar.isEmpty())
                continue;
            const std::optional<DayCaption> caption =
                ReadSidecarXmp(ReadFileBytes(folder + sidecar));
            QVERIFY2(caption, qPrintable(run + u' ' + folder + sidecar));
            QCOMPARE(caption->date, Day.toString(Qt::ISODate));
            QCOMPARE(caption->title, first.title);
        }
        // A clash is named once in a run (both folders'), and the photos keep their names.
        QCOMPARE(pod.err().count(clash), sidecar.isEmpty() ? 1 : 0);
        if (run == u"--repair"_s) {
            // No photo was lost to a sidecar write, so the repair has nothing to fetch and no
            // caption to write.
            QVERIFY2(pod.out().contains(u"repair: 0 photo file(s) missing\n"_s),
                     qPrintable(pod.out()));
            QVERIFY2(pod.out().contains(u"captions: 0 written"_s), qPrintable(pod.out()));
        }
    }
}

void tst_Captions::pipesAreNeverWaitedOn()
{
    const QDate lastDay(2001, 4, 22);
    m_publisher = std::make_unique<SamplePublisher>(lastDay);
    QVERIFY(m_publisher->start());
    const QString photo = SamplePublisher::dayFor(lastDay).photoFileName;
    const QString sidecarPipe = NormalPhotoFolder + ShortSidecarName(photo);
    const QString photoPipe = LargePhotoFolder + photo;
    // One pipe stands at the normal sidecar's place and one at the large photo's place.
    for (const QString& pipe : {sidecarPipe, photoPipe})
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);

    // Nobody writes into the pipes: a run that opened one would wait for ever.
    PodProcess pod(podArguments({u"--collect"_s, u"--repair"_s}));
    // A 30 second limit, so a run blocked on a pipe fails the test instead of hanging it.
    QVERIFY(pod.finish(30000));
    QCOMPARE(pod.result(), 1); // a photo could not be saved
    QVERIFY2(pod.err().contains(ShortSidecarName(photo) + u" not written: "_s +
                                MessageText(u"ENU"_s, Msg::NotRegularFile) + u'\n'),
             qPrintable(pod.err()));
    // Only the text before the message's first '%' placeholder is compared.
    QVERIFY2(pod.err().contains(MessageText(u"ENU"_s, Msg::FailNotRegularFile).section(u'%', 0, 0)),
             qPrintable(pod.err()));
    // The large photo is never requested, since its place is held by a pipe.
    QCOMPARE(m_publisher->requestCount(u"/pod/pictures/lg_wallpaper/"_s + photo), 0);
    // The pipes are still there, and everything else was written.
    for (const QString& pipe : {sidecarPipe, photoPipe})
        QVERIFY(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
    QCOMPARE(ReadFileBytes(NormalPhotoFolder + photo),
             m_publisher->photoBytes(u"/pod/pictures/normal/"_s + photo));
    // The large sidecar is still written, though its photo could not be saved.
    QVERIFY(ReadSidecarXmp(ReadFileBytes(LargePhotoFolder + ShortSidecarName(photo))));
}

void tst_Captions::repairMendsAnOlderArchive()
{
    const QDate lastDay(2001, 4, 22);
    m_publisher = std::make_unique<SamplePublisher>(lastDay);
    QVERIFY(m_publisher->start());
    PodProcess collect(podArguments({u"--collect"_s}));
    QVERIFY(collect.finish());
    QCOMPARE(collect.result(), 0);
    // As an older version left it: the sidecars under the photos' whole names, and a caption
    // written over another day's photo whose name was a sidecar's.
    const QString first = SamplePublisher::dayFor(Day).photoFileName;
    const QString second = SamplePublisher::dayFor(lastDay).photoFileName;
    for (const QString& folder : {NormalPhotoFolder, LargePhotoFolder}) {
        // Moves the first day's sidecars back to their long names and drops the second day's
        // sidecars.
        QVERIFY(QFile::rename(folder + ShortSidecarName(first), folder + first + u".xmp"_s));
        QVERIFY(QFile::remove(folder + ShortSidecarName(second)));
    }
    const QByteArray caption = ReadFileBytes(NormalPhotoFolder + first + u".xmp"_s);
    QVERIFY(QFile::remove(NormalPhotoFolder + second));
    // The second day's normal photo now holds a caption instead of an image.
    WriteTextFile(NormalPhotoFolder + second, caption);

    PodProcess repair(podArguments({u"--repair"_s}));
    QVERIFY(repair.finish());
    QCOMPARE(repair.result(), 0);
    // The repair sees that file is not an image and counts the photo as missing.
    QVERIFY2(repair.out().contains(u"repair: 1 photo file(s) missing\nnot an image "_s +
                                   NormalPhotoFolder + second),
             qPrintable(repair.out()));
    // The photo is fetched again from the publisher.
    QCOMPARE(ReadFileBytes(NormalPhotoFolder + second),
             m_publisher->photoBytes(u"/pod/pictures/normal/"_s + second));
    // Each photo has its one sidecar, under the name photo managers read.
    for (const QString& folder : {NormalPhotoFolder, LargePhotoFolder}) {
        // The long-named sidecar gives way to the short name.
        QVERIFY(!QFile::exists(folder + first + u".xmp"_s));
        QCOMPARE(ReadSidecarXmp(ReadFileBytes(folder + ShortSidecarName(first)))->date,
                 Day.toString(Qt::ISODate));
        QCOMPARE(ReadSidecarXmp(ReadFileBytes(folder + ShortSidecarName(second)))->date,
                 lastDay.toString(Qt::ISODate));
    }
    QCOMPARE(sidecarsUnder(m_folder->path()).size(), 6);
}

void tst_Captions::settingWords_data()
{
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("named");

    // "no" and "OFF" turn captions off, and "Yes" leaves them on.
    QTest::newRow("no") << QByteArray("no") << false << false;
    QTest::newRow("OFF") << QByteArray("OFF") << false << false;
    QTest::newRow("Yes") << QByteArray("Yes") << true << false;
    // An unknown word leaves captions on, and the setting is named as unread.
    QTest::newRow("maybe") << QByteArray("maybe") << true << true;
}

void tst_Captions::settingWords()
{
    QFETCH(QByteArray, word);
    QFETCH(bool, written);
    QFETCH(bool, named);
    m_publisher = std::make_unique<SamplePublisher>(QDate(2001, 4, 21));
    QVERIFY(m_publisher->start());
    QTemporaryDir config;
    QVERIFY(config.isValid());
    WriteTextFile(config.filePath(u"pod/pod.conf"_s), "[Captions]\nWrite=" + word + "\n");
    PodProcess::Setup setup;
    setup.configHome = config.path();
    PodProcess pod(podArguments({u"--collect"_s}), setup);
    QVERIFY(pod.finish());
    QCOMPARE(pod.result(), 0);
    QCOMPARE(sidecarsUnder(m_folder->path()).size(), written ? 4 : 0);
    // Another word is named once on standard error and once in the process log.
    const QString unread = u"Captions/Write="_s + QString::fromLatin1(word);
    QCOMPARE(pod.err().count(unread), named ? 1 : 0);
    QCOMPARE(QString::fromUtf8(ReadFileBytes(u"pod.log"_s)).count(unread), named ? 1 : 0);
}

QTEST_MAIN(tst_Captions)
#include "tst_captions.moc"
