#include "run/StartupChecks.h"

#include "base/DateText.h"
#include "base/InstanceLock.h"
#include "base/Language.h"
#include "base/MessageIds.h"
#include "base/PodContext.h"
#include "base/QtTranslations.h"
#include "store/PodError.h"
#include "store/RecordStore.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

// The working files and folders, in this order; the first one missing ends the program with
// its message.
bool CheckWorkingFiles(PodContext& context, const StartupFailure& failed)
{
    struct Check
    {
        QString path;
        bool folder;
        int message; // 0: the fixed English text of a missing language file
    };
    // The language files come first: without them no other message could be read.
    const Check checks[] = {
        {context.paths.file(u"language"_s), true, 0},
        {context.paths.file(u"language/enu.ini"_s), false, 0},
        {context.paths.store(), false, Msg::StoreMissing},
        {context.TemplatePath, false, Msg::TemplateMissing},
        {context.paths.largePhotos(), true, Msg::PhotoFolderMissing},
        {context.paths.normalPhotos(), true, Msg::PhotoFolderMissing},
    };
    for (const Check& check : checks) {
        const QFileInfo info(check.path);
        if (check.folder ? info.isDir() : info.isFile())
            continue;
        if (check.message == 0)
            failed(u"pod"_s, MissingLanguageFilesText(context.paths.folder()));
        else
            failed(context.MessageText(Msg::ErrorCaption), context.MessageText(check.message));
        return false;
    }
    return true;
}

// One running copy per working folder: a second one changes nothing.
bool TakeInstanceLock(PodContext& context, InstanceLock& lock, const StartupFailure& failed)
{
    switch (lock.tryLock()) {
    case InstanceLock::Result::Taken:
        return true;
    case InstanceLock::Result::HeldByOther:
        failed(context.MessageText(Msg::ErrorCaption),
               context.MessageText(Msg::AnotherCopyRunning));
        return false;
    case InstanceLock::Result::CannotWrite:
        failed(context.MessageText(Msg::ErrorCaption),
               context.MessageText(Msg::LockFileNotWritable) + u"\r\n"_s + lock.errorString());
        return false;
    }
    return false;
}

// The record store must be usable before anything is restored or started, so that a damaged,
// foreign or locked pod.mdb is a failed start that changes nothing.
bool CheckRecordStore(PodContext& context, const StartupFailure& failed)
{
    try {
        // The journal is chosen before the store is read: another program's reader or writer
        // then holds up neither the reading nor the days being recorded.
        try {
            ChooseStoreJournal(context.paths.store());
        } catch (const PodError&) {
            // Said by the check that follows.
        }
        LatestRecordedDate(context.paths.store());
    } catch (const PodError& e) {
        failed(context.MessageText(Msg::ErrorCaption),
               context.MessageText(Msg::StoreUnusable) + u"\r\n"_s + e.message());
        return false;
    }
    return true;
}

} // namespace

QString MissingLanguageFilesText(const QString& folder)
{
    return u"No language files (language/enu.ini) in "_s + QDir::toNativeSeparators(folder) +
           u": this is not a working folder. Make one with \"pod --setup DIR\" and start pod "
           "in DIR."_s;
}

bool RunStartupChecks(PodContext& context, InstanceLock& lock, const StartupFailure& failed)
{
    // The language of the user's locale.
    context.LanguageCode = LanguageCodeForLocale(QLocale::system());
    // Qt's own buttons and dialogs speak the language of the program's texts.
    InstallQtTranslations(context.LanguageCode);
    // Dates shown to the user are written in the language of the texts actually read (a
    // missing language file falls back to the English one): QLocale() is that language's.
    QLocale::setDefault(
        LanguageLocale(QFileInfo(LanguageFilePath(context.LanguageCode)).completeBaseName()));
    // The working files, in the folder the process works in unless one was given.
    context.SetWorkingFolder(context.paths.folder().isEmpty() ? QDir::currentPath()
                                                              : context.paths.folder());
    // The working files must all be there; then the lock and the store.
    return CheckWorkingFiles(context, failed) && TakeInstanceLock(context, lock, failed) &&
           CheckRecordStore(context, failed);
}
