#include "captions/CaptionTally.h"

using namespace Qt::StringLiterals;

bool CaptionTally::CountFailure(const QString& file, const QString& cause)
{
    ++failed;
    if (causes.contains(cause))
        return false;
    causes << cause;
    causeFiles << file;
    return true;
}

QStringList CaptionTally::Add(const CaptionTally& other)
{
    written += other.written;
    failed += other.failed;
    QStringList added;
    for (qsizetype i = 0; i < other.causes.size(); ++i) {
        if (!causes.contains(other.causes[i])) {
            causes << other.causes[i];
            causeFiles << other.causeFiles.value(i);
            added << other.causes[i];
        }
    }
    return added;
}

QString CaptionTally::SummaryLine() const
{
    QString line = u"captions: "_s + QString::number(written) + u" written"_s;
    if (failed > 0)
        line += u", "_s + QString::number(failed) + u" not written: "_s + causes.join(u"; "_s);
    return line;
}
