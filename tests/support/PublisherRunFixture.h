#pragma once

#include "samplepub/SamplePublisher.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QString>
#include <QStringList>

// Where the publisher serves the two photo files of a day.
inline const QString NormalServerFolder = QStringLiteral("/pod/pictures/normal/");
inline const QString LargeServerFolder = QStringLiteral("/pod/pictures/lg_wallpaper/");

// The photo file name the sample publisher gives a day.
QString SamplePhotoName(const QDate& day);

// For suites that run the real program against the sample publisher: a fresh working folder
// (the current folder while the fixture lives) and the publisher serving a short archive on a
// free loopback port.
class PublisherRunFixture
{
public:
    // 13 March and 21 to 24 April 2001: five days, ten photo files.
    static inline const QDate ShortArchiveEnd{2001, 4, 24};

    explicit PublisherRunFixture(const QDate& lastDay = ShortArchiveEnd);
    // The folder was made and the publisher listens.
    bool isValid() const { return m_folder.isValid() && m_started; }
    SamplePublisher& publisher() { return m_publisher; }
    const SamplePublisher& publisher() const { return m_publisher; }

    // The program's arguments: `extra`, then this publisher as the publisher and home host.
    QStringList podArguments(const QStringList& extra) const;
    // Both files of each photo named are in the photo folders, byte for byte the publisher's.
    void verifyPhotoFiles(const QStringList& names) const;

private:
    WorkingFolderFixture m_folder;
    SamplePublisher m_publisher;
    bool m_started = false;
};
