#include "desktop/DesktopNotifier.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString Service = u"org.freedesktop.Notifications"_s;
const QString Path = u"/org/freedesktop/Notifications"_s;
const QString Interface = u"org.freedesktop.Notifications"_s;
const QString DefaultAction = u"default"_s;

// The "image-data" hint: raw RGBA pixels, as (width, height, rowstride, has alpha, bits per
// sample, channels, bytes).
struct NoticeImage
{
    QImage image;
};

QDBusArgument& operator<<(QDBusArgument& argument, const NoticeImage& notice)
{
    const QImage rgba = notice.image.convertToFormat(QImage::Format_RGBA8888);
    argument.beginStructure();
    argument << rgba.width() << rgba.height() << int(rgba.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char*>(rgba.constBits()), rgba.sizeInBytes());
    argument.endStructure();
    return argument;
}

// Only sent, never read back; the bus's type system wants both ways.
const QDBusArgument& operator>>(const QDBusArgument& argument, NoticeImage&)
{
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(NoticeImage)

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, const QString& iconName,
                                 QObject* parent)
    : QObject(parent), m_bus(bus), m_iconName(iconName)
{
    qDBusRegisterMetaType<NoticeImage>();
    // The bus calls slots by their names; there is no typed connection for its signals.
    m_bus.connect(Service, Path, Interface, u"ActionInvoked"_s, this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(Service, Path, Interface, u"NotificationClosed"_s, this,
                  SLOT(onNotificationClosed(uint, uint)));
}

void DesktopNotifier::Notify(const QString& title, const QString& text, const QDate& day)
{
    if (!m_bus.isConnected()) {
        emit Unanswered(title, text, day);
        return;
    }
    QVariantMap hints;
    // The menu entry the program is installed with, so that the desktop files the notice under
    // the program.
    const QString entry = QGuiApplication::desktopFileName();
    hints.insert(u"desktop-entry"_s, entry.isEmpty() ? m_iconName : entry);
    if (!m_icon.isNull())
        hints.insert(u"image-data"_s, QVariant::fromValue(NoticeImage{m_icon}));
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, u"Notify"_s);
    // The default action is what a click on the notice does; some services show it as a button.
    call << m_appName << uint(0) << m_iconName << title << text
         << QStringList{DefaultAction, m_actionLabel.isEmpty() ? title : m_actionLabel} << hints
         << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, title, text, day] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            emit Unanswered(title, text, day);
            return;
        }
        // Only the latest notices are remembered (the service numbers them upwards).
        constexpr qsizetype KeptNotices = 64;
        if (m_days.size() >= KeptNotices) {
            const QList<uint> ids = m_days.keys();
            m_days.remove(*std::min_element(ids.cbegin(), ids.cend()));
        }
        m_days.insert(reply.value(), day);
    });
}

void DesktopNotifier::onActionInvoked(uint id, const QString& actionKey)
{
    const auto found = m_days.constFind(id);
    if (found == m_days.constEnd() || actionKey != DefaultAction)
        return;
    const QDate day = *found;
    m_days.erase(found);
    emit Activated(day);
}

void DesktopNotifier::onNotificationClosed(uint id, uint reason)
{
    // A notice that expired may stay in the desktop's list of notices, where it can still be
    // clicked: its day is kept. One the user dismissed, or that was closed, is gone for good.
    constexpr uint Expired = 1;
    if (reason != Expired)
        m_days.remove(id);
}
