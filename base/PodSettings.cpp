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
    if (value.trimmed().isEmpty())
        settings.remove(key(name));
    else
        settings.setValue(key(name), value.trimmed());
}

} // namespace

PodSettings PodSettings::Load()
{
    const QSettings settings;
    PodSettings loaded;
    loaded.publisherHost = settings.value(key(SettingsKey::PublisherHost)).toString();
    loaded.homeHost = settings.value(key(SettingsKey::HomeHost)).toString();
    loaded.workingFolder = settings.value(key(SettingsKey::WorkingFolder)).toString();
    loaded.collectAutomatically =
        settings.value(key(SettingsKey::CollectAutomatically), false).toBool();
    loaded.writeCaptions = settings.value(key(SettingsKey::WriteCaptions), true).toBool();
    return loaded;
}

void PodSettings::Save() const
{
    QSettings settings;
    setOrRemove(settings, SettingsKey::PublisherHost, publisherHost);
    setOrRemove(settings, SettingsKey::HomeHost, homeHost);
    setOrRemove(settings, SettingsKey::WorkingFolder, workingFolder);
    settings.setValue(key(SettingsKey::CollectAutomatically), collectAutomatically);
    settings.setValue(key(SettingsKey::WriteCaptions), writeCaptions);
    settings.sync();
}

void UseProgramSettingsFile()
{
    QCoreApplication::setOrganizationName(u"pod"_s);
    QCoreApplication::setApplicationName(u"pod"_s);
}
