#include "base/PhotoUrls.h"
#include "download/DownloadEngine.h"
#include "samplepub/SamplePublisher.h"
#include "support/TestSupport.h"
#include "widgets/UiContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The downloads take their files from the working folder the context names, not from the
// process's current folder: a part that asked the current folder would read, fetch and keep the
// queue in the wrong place once the two differ.
class tst_DownloadFolder : public QObject
{
    Q_OBJECT
private slots:
    void downloadsUseTheContextsFolder();
};

void tst_DownloadFolder::downloadsUseTheContextsFolder()
{
    const QDate day(2001, 4, 22);
    SamplePublisher publisher(day);
    QVERIFY(publisher.start());
    WorkingFolderFixture working;
    QVERIFY(working.isValid());
    const QString name = SamplePublisher::dayFor(day).photoFileName;
    const QString normalUrl = NormalPhotoUrlBase(publisher.hostPort()) + name;
    // A saved queue of the working folder, with the normal photo still to fetch.
    WriteTextFile(u"photo.nqf"_s, normalUrl.toUtf8() + '|' + name.toUtf8() + "|0|\r\n");

    PodOptions options;
    options.publisherHost = publisher.hostPort();
    UiContext context(options);
    context.SetWorkingFolder(working.path());
    // The process works elsewhere from now on.
    QTemporaryDir elsewhere;
    QVERIFY(QDir::setCurrent(elsewhere.path()));

    {
        DownloadEngine downloads(context);
        downloads.StartDownloads();
        QCOMPARE(downloads.DownloadEntries().size(), 1);
        QVERIFY(QFile::exists(working.filePath(u"photo.nqf.run"_s)));
        downloads.EnqueuePhotoFile(name, true);
        QTRY_COMPARE_WITH_TIMEOUT(downloads.ActiveDownloads(), 0, 30000);
        QCOMPARE(downloads.Tally().fetched, 2);
        downloads.StopDownloads();
    }
    const QString remote = u"/pod/pictures/"_s;
    QCOMPARE(ReadFileBytes(working.filePath(NormalPhotoFolder + name)),
             publisher.photoBytes(remote + u"normal/"_s + name));
    QCOMPARE(ReadFileBytes(working.filePath(LargePhotoFolder + name)),
             publisher.photoBytes(remote + u"lg_wallpaper/"_s + name));
    // Nothing was left to save, and the marker of a running download went with the stop.
    QVERIFY(!QFile::exists(working.filePath(u"photo.nqf"_s)));
    QVERIFY(!QFile::exists(working.filePath(u"photo.nqf.run"_s)));
    QVERIFY(QDir(elsewhere.path()).isEmpty());
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    tst_DownloadFolder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_downloadfolder.moc"
