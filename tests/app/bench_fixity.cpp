// Measures the check of the collection; not a test, run by hand (scripts/bench-fixity.sh):
//   bench_fixity fill DIR DAYS KB    fills the working folder DIR (made by pod --setup) with DAYS
//                                    recorded days from 21 April 2001 on, both photo files of
//                                    each (KB kilobytes, whole JPEG ends, each file's bytes its
//                                    own) with their sidecars, and the records of the photos as
//                                    the downloads make them
//   bench_fixity check DIR quick|deep [nocaptions]
//                                    one check of DIR as pod --verify makes it; prints its time
//                                    and what it found
#include "base/WorkingPaths.h"
#include "captions/DaySidecars.h"
#include "captions/SidecarName.h"
#include "run/CheckReportText.h"
#include "run/CollectionCheck.h"
#include "store/ArchiveDays.h"
#include "store/FixityStore.h"
#include "store/RecordStore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QByteArray photoBytes(int day, bool large, int kilobytes)
{
    QByteArray bytes("\xFF\xD8\xFF\xE0", 4);
    const QByteArray mark = QByteArray::number(day) + (large ? "L" : "N");
    while (bytes.size() < kilobytes * 1024 - 2)
        bytes += mark;
    bytes.truncate(kilobytes * 1024 - 2);
    bytes += "\xFF\xD9";
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

int fill(const QString& dir, int days, int kilobytes)
{
    const WorkingPaths paths(QDir(dir).absolutePath());
    StoreConnection connection(paths.store());
    connection.open();
    QSqlQuery(connection.database()).exec(u"BEGIN"_s);
    QList<FixityRecord> records;
    const QDateTime kept = QDateTime::currentDateTimeUtc();
    const QDateTime keptSeconds = QDateTime::fromSecsSinceEpoch(kept.toSecsSinceEpoch(), Qt::UTC);
    for (int i = 0; i < days; ++i) {
        const QDate day = ArchiveResumeDay.addDays(i);
        DayTexts texts;
        texts.Title = u"Day "_s + QString::number(i);
        texts.Photo = day.toString(u"yyyyMMdd"_s) + u"_bench.jpg"_s;
        InsertDay(connection, texts, day);
        for (const bool large : {false, true}) {
            const QByteArray bytes = photoBytes(i, large, kilobytes);
            const QString folder = large ? paths.largePhotos() : paths.normalPhotos();
            const QString path = folder + texts.Photo;
            if (!writeFile(path, bytes) ||
                !writeFile(folder + ShortSidecarName(texts.Photo), "<x:xmpmeta/>\n"))
                return 2;
            FixityRecord record;
            record.size = large ? PhotoSize::Large : PhotoSize::Normal;
            record.name = texts.Photo;
            record.bytes = bytes.size();
            record.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
            record.kept = keptSeconds;
            record.checked = keptSeconds;
            records.append(record);
        }
    }
    RecordFixities(connection, records);
    QSqlQuery(connection.database()).exec(u"COMMIT"_s);
    std::printf("%d days, %lld photo files of %d KB\n", days, qlonglong(records.size()), kilobytes);
    return 0;
}

int check(const QString& dir, bool deep, bool captions)
{
    const WorkingPaths paths(QDir(dir).absolutePath());
    CollectionCheckOptions options;
    options.deep = deep;
    options.captions = captions;
    QElapsedTimer clock;
    clock.start();
    const CollectionCheckReport report = CheckCollection(paths, options);
    const qint64 ms = clock.elapsed();
    std::printf("%s check: %lld ms; %d days, %d whole, %d problem files, %lld MB read\n",
                deep ? "deep" : "quick", qlonglong(ms), report.days, report.wholeDays,
                report.problemFiles(), qlonglong(report.bytesRead >> 20));
    return report.whole() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 5 && args[1] == u"fill"_s)
        return fill(args[2], args[3].toInt(), args[4].toInt());
    if (args.size() >= 4 && args[1] == u"check"_s)
        return check(args[2], args[3] == u"deep"_s, !args.contains(u"nocaptions"_s));
    std::fprintf(stderr, "usage: bench_fixity fill DIR DAYS KB | check DIR quick|deep "
                         "[nocaptions]\n");
    return 2;
}
