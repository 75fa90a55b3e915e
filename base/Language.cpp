/*
 * Maps a locale to a three-letter language code and reads numbered texts from that language's INI
 * file under language/, resolved against the current directory. LanguageFilePath finds the file
 * whatever the case of its name, falling back to enu.ini, and MessageText and InterfaceText read
 * one key from [Message] or [Interface] through ReadIniString on every call. ShippedMessageText
 * reads under the folder WorkingFolderSource returns, with the English text as the default.
 */
#include "base/Language.h"

#include "base/IniFile.h"
#include "base/WorkingFolder.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString LanguageCodeForLocale(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return u"ENU"_s;
    const QLocale::Language lang = locale.language();
    const QLocale::Territory terr = locale.territory();
    switch (lang) {
    case QLocale::English:
        switch (terr) {
        case QLocale::UnitedKingdom:
            return u"ENG"_s;
        case QLocale::Australia:
            return u"ENA"_s;
        case QLocale::Canada:
            return u"ENC"_s;
        case QLocale::NewZealand:
            return u"ENZ"_s;
        case QLocale::Ireland:
            return u"ENI"_s;
        case QLocale::SouthAfrica:
            return u"ENS"_s;
        default:
            return u"ENU"_s;
        }
    case QLocale::Chinese:
        // Traditional script or Taiwan gives CHT before Hong Kong and Singapore are checked, so
        // ZHH and ZHI need a locale whose script is not traditional.
        if (locale.script() == QLocale::TraditionalChineseScript || terr == QLocale::Taiwan)
            return u"CHT"_s;
        if (terr == QLocale::HongKong)
            return u"ZHH"_s;
        if (terr == QLocale::Singapore)
            return u"ZHI"_s;
        return u"CHS"_s;
    case QLocale::German:
        switch (terr) {
        case QLocale::Switzerland:
            return u"DES"_s;
        case QLocale::Austria:
            return u"DEA"_s;
        default:
            return u"DEU"_s;
        }
    case QLocale::French:
        switch (terr) {
        case QLocale::Canada:
            return u"FRC"_s;
        case QLocale::Belgium:
            return u"FRB"_s;
        case QLocale::Switzerland:
            return u"FRS"_s;
        default:
            return u"FRA"_s;
        }
    case QLocale::Spanish:
        return u"ESN"_s;
    case QLocale::Italian:
        return u"ITA"_s;
    case QLocale::Japanese:
        return u"JPN"_s;
    case QLocale::Korean:
        return u"KOR"_s;
    case QLocale::Dutch:
        return u"NLD"_s;
    case QLocale::Portuguese:
        // Only Brazil gives PTB; every other Portuguese territory gives PTG.
        return terr == QLocale::Brazil ? u"PTB"_s : u"PTG"_s;
    case QLocale::Russian:
        return u"RUS"_s;
    case QLocale::Polish:
        return u"PLK"_s;
    case QLocale::Swedish:
        return u"SVE"_s;
    case QLocale::Danish:
        return u"DAN"_s;
    case QLocale::Finnish:
        return u"FIN"_s;
    case QLocale::NorwegianBokmal:
        return u"NOR"_s;
    case QLocale::Czech:
        return u"CSY"_s;
    case QLocale::Hungarian:
        return u"HUN"_s;
    case QLocale::Greek:
        return u"ELL"_s;
    case QLocale::Turkish:
        return u"TRK"_s;
    // An unmapped language gives an empty code, which LanguageFilePath turns into the enu.ini
    // fallback.
    default:
        return QString();
    }
}

namespace {

// File names on Linux are case-sensitive while the language codes are upper case and the
// files lower case: find the file whatever the case of its name.
QString findLanguageFile(const QString& fileName)
{
    const QString exact = u"language/"_s + fileName;
    // The exact name is tried first; the listing is read only when the case differs or the file is
    // absent.
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList entries = QDir(u"language"_s).entryList(QDir::Files);
    for (const QString& entry : entries) {
        // If several names differ only in case, the first one listed wins.
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return u"language/"_s + entry;
    }
    return QString();
}

} // namespace

QString LanguageFilePath(const QString& code)
{
    if (!code.isEmpty()) {
        const QString preferred = findLanguageFile(code + u".ini"_s);
        if (!preferred.isEmpty())
            return preferred;
    }
    const QString fallback = findLanguageFile(u"enu.ini"_s);
    // Without even enu.ini the plain path is returned, so ReadIniString fails to open it and gives
    // the caller's default.
    return fallback.isEmpty() ? u"language/enu.ini"_s : fallback;
}

QString MessageText(const QString& code, int number)
{
    return ReadIniString(LanguageFilePath(code), u"Message"_s, QString::number(number), u"E"_s);
}

QString InterfaceText(const QString& code, int key)
{
    return ReadIniString(LanguageFilePath(code), u"Interface"_s, QString::number(key), u"E"_s);
}

QString ShippedMessageText(int number)
{
    const QString source = WorkingFolderSource();
    // Lower-cased because this path is built directly, not searched without regard to case.
    const QString code = LanguageCodeForLocale(QLocale::system()).toLower();
    // Read first with an empty default so it can serve as the localized lookup's default.
    const QString english =
        ReadIniString(source + u"language/enu.ini"_s, u"Message"_s, QString::number(number), {});
    if (code.isEmpty())
        return english;
    return ReadIniString(source + u"language/"_s + code + u".ini"_s, u"Message"_s,
                         QString::number(number), english);
}
