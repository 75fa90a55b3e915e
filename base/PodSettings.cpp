/*
 * Reads and writes the remembered settings through QSettings. Load takes texts as stored and
 * passes on/off values through SwitchWord, noting unreadable words instead of failing. Save trims
 * texts, removes blank ones so defaults return, and writes both switches. UseProgramSettingsFile
 * has to run before either, so that QSettings opens the program's own file.
 */
#include "base/PodSettings.h"

#include <QCoreApplication>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace {

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// Writes a text setting, or takes it away when empty so that the default applies again.
void setOrRemove(QSettings& settings, const char* name, const QString& value)
{
    // A value of only blanks counts as empty, so "  " removes the key instead of storing blanks.
    if (value.trimmed().isEmpty())
        settings.remove(key(name));
    else
        settings.setValue(key(name), value.trimmed());
}

// An on/off setting: its default when it is missing, and also when its value is no on/off
// word, which is then noted in `unread`.
bool switchSetting(const QSettings& settings, const char* name, bool fallback,
                   QList<PodSettings::UnreadWord>& unread)
{
    const QVariant value = settings.value(key(name));
    // A missing key takes the fallback without a note; only a value that is present but unreadable
    // is noted.
    if (!value.isValid())
        return fallback;
    const QString text = value.toString();
    if (const std::optional<bool> word = SwitchWord(text))
        return *word;
    // For example, a stored "maybe" adds {key, "maybe", fallback} and the fallback is returned.
    unread.append({key(name), text, fallback});
    return fallback;
}

} // namespace

std::optional<bool> SwitchWord(const QString& text)
{
    // Trimmed and lowered first, so " Yes " reads as true and "OFF" as false.
    const QString word = text.trimmed().toLower();
    for (const char* on : {"true", "yes", "on", "1"}) {
        if (word == QLatin1StringView(on))
            return true;
    }
    for (const char* off : {"false", "no", "off", "0"}) {
        if (word == QLatin1StringView(off))
            return false;
    }
    return std::nullopt;
}

PodSettings PodSettings::Load()
{
    const QSettings settings;
    PodSettings loaded;
    loaded.publisherHost = settings.value(key(SettingsKey::PublisherHost)).toString();
    loaded.homeHost = settings.value(key(SettingsKey::HomeHost)).toString();
    loaded.workingFolder = settings.value(key(SettingsKey::WorkingFolder)).toString();
    // The struct's initial values are the fallbacks: false for collecting automatically, true for
    // writing captions.
    loaded.collectAutomatically = switchSetting(settings, SettingsKey::CollectAutomatically,
                                                loaded.collectAutomatically, loaded.unreadWords);
    loaded.writeCaptions = switchSetting(settings, SettingsKey::WriteCaptions, loaded.writeCaptions,
                                         loaded.unreadWords);
    return loaded;
}

void PodSettings::Save() const
{
    QSettings settings;
    setOrRemove(settings, SettingsKey::PublisherHost, publisherHost);
    setOrRemove(settings, SettingsKey::HomeHost, homeHost);
    setOrRemove(settings, SettingsKey::WorkingFolder, workingFolder);
    // Unlike the texts, the switches are written even when they equal their defaults.
    settings.setValue(key(SettingsKey::CollectAutomatically), collectAutomatically);
    settings.setValue(key(SettingsKey::WriteCaptions), writeCaptions);
    settings.sync();
}

void UseProgramSettingsFile()
{
    QCoreApplication::setOrganizationName(u"pod"_s);
    QCoreApplication::setApplicationName(u"pod"_s);
}
