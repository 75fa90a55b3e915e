#pragma once

#include <QDBusConnection>
#include <QDate>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

// Notices through the desktop's notification service (org.freedesktop.Notifications on the
// session bus). Each notice carries the program's name and icon and a default action, so that
// a click on it is heard: Activated names the day the notice was about. When no service
// answers, Unanswered hands the notice back for another way of showing it.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    // `iconName` is the program's icon in the desktop's icon theme and its desktop entry's name.
    DesktopNotifier(const QDBusConnection& bus, const QString& iconName, QObject* parent = nullptr);

    // The program's name and icon picture, sent with every notice.
    void setAppName(const QString& name) { m_appName = name; }
    void setIcon(const QImage& icon) { m_icon = icon; }
    // The caption of the notice's action, where the service shows it as a button.
    void setActionLabel(const QString& label) { m_actionLabel = label; }
    // Sends a notice; `day` (may be null) comes back with Activated when it is clicked.
    void Notify(const QString& title, const QString& text, const QDate& day);

signals:
    // The notice about `day` was clicked (its default action).
    void Activated(const QDate& day);
    // No service took the notice (none on the bus, or it failed).
    void Unanswered(const QString& title, const QString& text, const QDate& day);

private Q_SLOTS:
    // Connected by name: the bus delivers its signals only to slots named this way.
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QString m_appName;
    QString m_iconName;
    QString m_actionLabel;
    QImage m_icon;
    QHash<uint, QDate> m_days; // the notices that can still be clicked, by the service's id
};
