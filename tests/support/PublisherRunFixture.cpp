/*
 * Runs a sample publisher in a fresh working folder so that suites can point the real program at
 * it and compare the photo files it downloads. The constructor starts the publisher, and `isValid`
 * reports whether that and the folder both worked.
 */
#include "support/PublisherRunFixture.h"

#include "base/PhotoUrls.h"

#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;

QString SamplePhotoName(const QDate& day)
{
    return SamplePublisher::dayFor(day).photoFileName;
}

PublisherRunFixture::PublisherRunFixture(const QDate& lastDay) : m_publisher(lastDay)
{
    m_started = m_publisher.start();
}

QStringList PublisherRunFixture::podArguments(const QStringList& extra) const
{
    // The same loopback address serves as both the publisher host and the home host.
    return extra + QStringList{u"--publisher-host"_s, m_publisher.hostPort(), u"--home-host"_s,
                               m_publisher.hostPort()};
}

void PublisherRunFixture::verifyPhotoFiles(const QStringList& names) const
{
    for (const QString& name : names) {
        // Each name is checked in both the normal and the large folder, against the matching
        // server path.
        for (const auto& [local, remote] : {std::pair{NormalPhotoFolder, NormalServerFolder},
                                            std::pair{LargePhotoFolder, LargeServerFolder}}) {
            // ReadFileBytes gives an empty result for a missing file, so the size check keeps an
            // absent file from matching empty publisher bytes.
            QVERIFY2(QFileInfo(local + name).size() > 0, qPrintable(local + name));
            QVERIFY2(ReadFileBytes(local + name) == m_publisher.photoBytes(remote + name),
                     qPrintable(local + name));
        }
    }
}
