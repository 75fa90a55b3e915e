/*
 * Maps a language code to a QLocale through a fixed table, then installs Qt's qtbase translation
 * for it. The translator from the previous call is found by its object name among the
 * application's direct children and replaced.
 */
#include "base/QtTranslations.h"

#include "base/Language.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

QLocale LocaleOfLanguageCode(const QString& code)
{
    static const struct
    {
        const char* code;
        const char* locale;
    } locales[] = {
        {"CHS", "zh_CN"}, {"CHT", "zh_TW"}, {"ZHH", "zh_HK"}, {"ZHI", "zh_SG"}, {"DEU", "de_DE"},
        {"DES", "de_CH"}, {"DEA", "de_AT"}, {"FRA", "fr_FR"}, {"FRC", "fr_CA"}, {"FRB", "fr_BE"},
        {"FRS", "fr_CH"}, {"ESN", "es_ES"}, {"ITA", "it_IT"}, {"JPN", "ja_JP"}, {"KOR", "ko_KR"},
        {"NLD", "nl_NL"}, {"PTB", "pt_BR"}, {"PTG", "pt_PT"}, {"RUS", "ru_RU"}, {"PLK", "pl_PL"},
        {"SVE", "sv_SE"}, {"DAN", "da_DK"}, {"FIN", "fi_FI"}, {"NOR", "nb_NO"}, {"CSY", "cs_CZ"},
        {"HUN", "hu_HU"}, {"ELL", "el_GR"}, {"TRK", "tr_TR"},
    };
    for (const auto& entry : locales) {
        // The match ignores case, so "chs" and "CHS" both give zh_CN.
        if (code.compare(QLatin1StringView(entry.code), Qt::CaseInsensitive) == 0)
            return QLocale(QString::fromLatin1(entry.locale));
    }
    // InstallQtTranslations reads the C locale as "no translation": English or an unknown code.
    return QLocale::c();
}

bool InstallQtTranslations(const QString& code)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no owner for the translator and nothing to install
    // into.
    if (!app)
        return false;
    const QString name = u"QtTranslations"_s;
    // The application owns the translator; the one loaded before goes.
    delete app->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly);
    // The language of the file actually read: a missing file falls back to the English one.
    const QString fileCode = QFileInfo(LanguageFilePath(code)).completeBaseName();
    const QLocale locale = LocaleOfLanguageCode(fileCode);
    // The old translator is already gone at this point, so switching to English leaves none
    // installed.
    if (locale.language() == QLocale::C)
        return false;
    auto* translator = new QTranslator(app);
    translator->setObjectName(name);
    // For de_DE this tries qtbase_de_DE and then qtbase_de in Qt's translations folder; if no file
    // is found, load fails.
    if (!translator->load(locale, u"qtbase"_s, u"_"_s,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A translator that did not load is not kept as a child, so only a working one carries the
        // name.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}
