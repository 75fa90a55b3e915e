#pragma once

#include <QString>
#include <QStringList>

// Where the program talks to: the publisher's web host and the program's home-page host, each
// as host[:port]. The defaults point at the demo's sample publisher.
struct PodOptions
{
    static constexpr const char* DefaultPublisherHost = "127.0.0.1:8471";
    static constexpr const char* DefaultHomeHost = "127.0.0.1:8471";

    QString publisherHost = QString::fromLatin1(DefaultPublisherHost);
    QString homeHost = QString::fromLatin1(DefaultHomeHost);
    // How long the Get tab waits for a page to finish loading before it counts as unreadable.
    int pageTimeLimitMs = 60000;
    // How long a run may go without anything happening (no page loaded, failed or read, no
    // photo attempt ended) before it ends itself, saying what it was waiting for.
    int noProgressLimitMs = 10 * 60 * 1000;
    // How often an unattended run that waits to try photo files again says so.
    int retryNoteIntervalMs = 60 * 1000;
    // The pause before a page that could not be read is loaded again.
    int pageRetryPauseMs = 3000;
    // How many day pages a harvest loads at once (1: one after the other).
    int pagesInFlight = 4;
    // Whether each recorded day's texts are written beside its photos (XMP sidecars).
    bool writeCaptions = true;
    // What the run says in the process log once the working folder is open: settings that could
    // not be read, each named on standard error already.
    QStringList settingsNotes;
    // How often the automatic collection asks for a new day while the program runs.
    int collectIntervalMs = 3 * 60 * 60 * 1000;
    // How long a day waits to be recorded while another program holds the store.
    int storeWaitMs = 60 * 1000;
};
