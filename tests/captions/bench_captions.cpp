// Fills a working folder made by `pod --setup` with the rows of the whole sample archive (as the
// harvest records them) and a small stand-in for each photo file, so that `pod --repair` there
// has only the captions to write. Not a test; run by hand (scripts/bench-captions.sh):
//   bench_captions DIR [LAST_DAY]
#include "base/PhotoUrls.h"
#include "samplepub/SamplePublisher.h"
#include "store/RecordStore.h"
#include "store/StoredForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_captions DIR [yyyy-MM-dd]\n");
        return 2;
    }
    const QDir folder(args[1]);
    const QDate lastDay =
        args.size() > 2 ? QDate::fromString(args[2], Qt::ISODate) : QDate(2026, 12, 14);
    StoreConnection connection(folder.filePath(u"pod.mdb"_s));
    connection.open();
    connection.database().transaction();
    int days = 0;
    for (const QDate& day : SamplePublisher::archiveDays(lastDay)) {
        const SampleDay sample = SamplePublisher::dayFor(day);
        const DayTexts row{EncodeFieldText(sample.title),   EncodeFieldText(sample.dateText),
                           EncodeFieldText(sample.where),   EncodeFieldText(sample.when),
                           EncodeFieldText(sample.who),     EncodeFieldText(sample.description),
                           EncodeFieldText(sample.related), sample.photoFileName};
        InsertDay(connection, row, day);
        for (const QString& photos : {NormalPhotoFolder, LargePhotoFolder}) {
            QFile photo(folder.filePath(photos + sample.photoFileName));
            // The smallest file a repair takes for a whole JPEG: its start and end markers.
            if (!photo.open(QIODevice::WriteOnly) || photo.write("\xFF\xD8\xFF\xD9", 4) != 4)
                return 1;
        }
        ++days;
    }
    connection.database().commit();
    std::printf("%d days, %d photo files\n", days, 2 * days);
    return 0;
}
