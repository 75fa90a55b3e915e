/*
 * Turns a check's results into text through the context's message table. fileProblem names one
 * photo file's fault, CheckedDayLine joins a day's file and caption faults after its ISO date, and
 * CheckSummaryLine builds the totals line from the report's counts. Every count goes through
 * GroupedNumber, so the digits are grouped the same way in every language.
 */
#include "run/CheckReportText.h"

#include "base/MessageIds.h"
#include "base/PodContext.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

// Whole and NotRecorded give an empty string, which CheckedDayLine drops, so those states add
// nothing to a day's line.
QString fileProblem(const PodContext& context, PhotoSize size, FileState state)
{
    const QString which = context.MessageText(size == PhotoSize::Normal ? Msg::CheckNormalPhoto
                                                                        : Msg::CheckLargePhoto);
    switch (state) {
    case FileState::Missing:
        return context.MessageText(Msg::CheckFileMissing).arg(which);
    case FileState::Empty:
        return context.MessageText(Msg::CheckFileEmpty).arg(which);
    case FileState::Cut:
        return context.MessageText(Msg::CheckFileCut).arg(which);
    case FileState::Changed:
        return context.MessageText(Msg::CheckFileChanged).arg(which);
    case FileState::NotAFile:
        return context.MessageText(Msg::CheckFileNotAFile).arg(which);
    case FileState::Whole:
    case FileState::NotRecorded:
        break;
    }
    return {};
}

// Only a count of exactly 1 takes the singular message; 0 and every other count take the plural.
QString counted(const PodContext& context, qint64 count, int one, int many)
{
    return context.MessageText(count == 1 ? one : many).arg(GroupedNumber(count));
}

} // namespace

QString GroupedNumber(qint64 value)
{
    // The English locale is fixed so that grouping does not follow the system's locale: 18740
    // becomes "18,740".
    return QLocale(QLocale::English).toString(value);
}

QString CheckedDayLine(const PodContext& context, const CheckedDay& day)
{
    QStringList problems;
    // The normal file is looked at before the large one, so its problem comes first in the line.
    for (const auto& [size, state] :
         {std::pair{PhotoSize::Normal, day.normal}, std::pair{PhotoSize::Large, day.large}}) {
        const QString problem = fileProblem(context, size, state);
        if (!problem.isEmpty())
            problems << problem;
    }
    if (day.captions == CaptionState::Missing)
        problems << context.MessageText(Msg::CheckCaptionsMissing);
    else if (day.captions == CaptionState::OutOfDate)
        problems << context.MessageText(Msg::CheckCaptionsOutOfDate);
    // A day with no problem yields its date and two blanks only, since the join of an empty list
    // is empty.
    return day.day.toString(Qt::ISODate) + u"  "_s +
           problems.join(context.MessageText(Msg::CheckPartSeparator));
}

QString CheckSummaryLine(const PodContext& context, const CollectionCheckReport& report)
{
    QStringList parts;
    // The days message takes two numbers: all days checked, then the whole ones.
    parts << context.MessageText(report.days == 1 ? Msg::CheckDaysOne : Msg::CheckDaysMany)
                 .arg(GroupedNumber(report.days), GroupedNumber(report.wholeDays));
    // The photo files by what is wrong with them; the first part names the photos.
    const struct
    {
        FileState state;
        int firstOne, firstMany, more;
    } kinds[] = {
        {FileState::Missing, Msg::CheckMissingFirstOne, Msg::CheckMissingFirstMany,
         Msg::CheckMissingMore},
        {FileState::NotAFile, Msg::CheckNotAFileFirstOne, Msg::CheckNotAFileFirstMany,
         Msg::CheckNotAFileMore},
        {FileState::Empty, Msg::CheckEmptyFirstOne, Msg::CheckEmptyFirstMany, Msg::CheckEmptyMore},
        {FileState::Cut, Msg::CheckCutFirstOne, Msg::CheckCutFirstMany, Msg::CheckCutMore},
        {FileState::Changed, Msg::CheckChangedFirstOne, Msg::CheckChangedFirstMany,
         Msg::CheckChangedMore},
    };
    QStringList photos;
    // The table's order is the order in the text: with 4 missing, 2 cut and 1 changed, Missing is
    // met first and worded with counted() ("4 photos missing"), while Cut and Changed take their
    // shorter "more" forms. The count is found by the state's enum value as an index into
    // report.files.
    for (const auto& kind : kinds) {
        const int count = report.files[int(kind.state)];
        if (count == 0)
            continue;
        photos << (photos.isEmpty() ? counted(context, count, kind.firstOne, kind.firstMany)
                                    : context.MessageText(kind.more).arg(GroupedNumber(count)));
    }
    if (!photos.isEmpty())
        parts << photos.join(context.MessageText(Msg::CheckCountSeparator));
    if (report.daysWithoutCaptions > 0)
        parts << counted(context, report.daysWithoutCaptions, Msg::CheckNoCaptionsOne,
                         Msg::CheckNoCaptionsMany);
    if (report.firstSeen > 0)
        parts << counted(context, report.firstSeen, Msg::CheckFirstSeenOne,
                         Msg::CheckFirstSeenMany);
    if (report.daysWithoutPhoto > 0)
        parts << counted(context, report.daysWithoutPhoto, Msg::CheckNoPhotoOne,
                         Msg::CheckNoPhotoMany);
    return parts.join(context.MessageText(Msg::CheckPartSeparator));
}

QStringList CheckNotes(const PodContext& context, const CollectionCheckReport& report)
{
    switch (report.table) {
    // With no days, a freshly made table is normal and no note is given.
    case FixityTableHealth::Made:
        // A collection without days has nothing a record could have been kept of.
        if (report.days == 0)
            break;
        return {context.MessageText(Msg::CheckTableMade)};
    case FixityTableHealth::Remade:
        return {context.MessageText(Msg::CheckTableRemade)};
    case FixityTableHealth::Sound:
        break;
    }
    return {};
}

QString CheckProgressText(const PodContext& context, qint64 done, qint64 total)
{
    return context.MessageText(Msg::CheckProgress).arg(GroupedNumber(done), GroupedNumber(total));
}
