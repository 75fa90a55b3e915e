#pragma once

#include <QList>
#include <QString>
#include <optional>

// What the program remembers between runs, in the user's configuration (Qt's settings in the
// XDG config folder: ~/.config/pod/pod.conf). An empty host or folder means none remembered:
// the built-in default applies. A command-line option overrides its setting for one run and
// leaves it as it is.
struct PodSettings
{
    QString publisherHost;
    QString homeHost;
    QString workingFolder;
    // New days are collected while the program runs.
    bool collectAutomatically = false;
    // Each recorded day's texts are written beside its photos (XMP sidecars).
    bool writeCaptions = true;
    // The on/off settings whose value in the file is no on/off word: their default is taken.
    struct UnreadWord
    {
        QString key;
        QString value;
        bool fallback;
    };
    QList<UnreadWord> unreadWords;

    static PodSettings Load();
    void Save() const;
};

// The keys in the configuration file.
namespace SettingsKey {
inline constexpr const char* PublisherHost = "Hosts/Publisher";
inline constexpr const char* HomeHost = "Hosts/Home";
inline constexpr const char* WorkingFolder = "Folder/Working";
inline constexpr const char* CollectAutomatically = "Collect/Automatic";
inline constexpr const char* WriteCaptions = "Captions/Write";
} // namespace SettingsKey

// An on/off word of the settings file: true/false, yes/no, on/off or 1/0 in any case, blanks
// around it ignored; nothing for any other text.
std::optional<bool> SwitchWord(const QString& text);

// Names the application so that QSettings uses the program's own file (pod/pod.conf).
void UseProgramSettingsFile();
