#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

struct CollectOptions;
struct DownloadLimits;
struct PodOptions;
struct PodSettings;

// What the command line asks for, read before anything needs a display.
struct CommandLine
{
    enum class Mode { Help, Version, UsageError, Setup, Collect, Verify, Window };
    Mode mode = Mode::Window;
    // For Help the whole help text; for UsageError the line for standard error (without "pod: ").
    QString message;
    // The exit status of a usage error.
    int exitStatus = 0;

    // The options as given; the values are checked where they are used.
    QString setupFolder;
    std::optional<QString> publisherHost, homeHost, folder, from, to, pages, maxPhotoSize,
        retryPauseMs;
    bool collect = false, repair = false, setWallpaper = false, start = false;
    // --verify and its --deep; --repair's --changed.
    bool verify = false, deep = false, changed = false;
};

// More pages at once would only weigh on the publisher.
constexpr int MaxPagesInFlight = 16;

// True when the system's bytes for a path read back as themselves once taken as text
// (QFile::decodeName, then encodeName): a name that is no text in the system's encoding does
// not, and would be taken for another path.
bool KeepsItsBytes(const QByteArray& path);
// A path's bytes as a line may show them: bytes that are no text as \xNN.
QString PathBytesText(const QByteArray& path);

// Reads the options; the checks that need no application object are made here.
CommandLine ParseCommandLine(int argc, char** argv);

// The options of a run (with the remembered settings and the page timings from the
// environment); false, with the reason on standard error, for a value that cannot be used.
bool ReadRunOptions(const CommandLine& line, const PodSettings& settings, PodOptions& options);

// Writes the notes ReadRunOptions made (settings it could not read) to the process log of the
// working folder the run has entered.
void LogSettingsNotes(const PodOptions& options);

// The options of an unattended run; false, with the reason on standard error, for a bad day or
// limit or days that do not go together.
bool ReadCollectOptions(const CommandLine& line, const PodOptions& options, CollectOptions& collect,
                        DownloadLimits& limits);

// The mark `pod` leaves in the environment of the unattended run's program when it hands its
// command line over; that program takes it away at its start. Found by `pod` itself, it means
// that `pod` was started in that program's place.
inline constexpr char HandedOverVariable[] = "POD_HANDED_OVER_BY_POD";
