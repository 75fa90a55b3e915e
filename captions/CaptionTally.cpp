/*
 * Counts the sidecars written and not written, keeps each distinct failure reason once with the
 * first file that hit it, merges tallies, and phrases a summary.
 */
#include "captions/CaptionTally.h"

#include "base/Language.h"
#include "base/MessageIds.h"

using namespace Qt::StringLiterals;

bool CaptionTally::CountFailure(const QString& file, const QString& cause)
{
    ++failed;
    // A repeated reason is still counted but is not listed a second time.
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
            // value() gives an empty string when the other tally has fewer files than reasons.
            causeFiles << other.causeFiles.value(i);
            added << other.causes[i];
        }
    }
    return added;
}

QString CaptionTally::SummaryLine() const
{
    QString line = ShippedMessageText(Msg::TerminalCaptionsWritten).arg(written);
    // The "not written" part is appended only when there was a failure, with the reasons joined by
    // "; ".
    if (failed > 0)
        line += ShippedMessageText(Msg::TerminalCaptionsNotWritten)
                    .arg(QString::number(failed), causes.join(u"; "_s));
    return line;
}
