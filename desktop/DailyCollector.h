#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>

class CollectionSession;
class HarvestEngine;
class UiContext;

// The user's setting "Collect new days automatically" (a bool, off when missing).
inline const QString AutomaticCollectionKey = QStringLiteral("Collect/Automatic");

// Collects new days by itself while the program runs. Switched on, it has the session ask the
// publisher at once and then every interval for the day after the newest recorded one (up to
// today here); once that day is published the session starts the harvest there, quietly (no box
// at the archive's last day), with recording, the log and the photos on; the run's new days are
// announced by one notice at its end (desktop/CatchUpNotice.h). It never starts while a harvest
// is going on. It builds no widget.
class DailyCollector : public QObject
{
    Q_OBJECT
public:
    DailyCollector(UiContext& context, CollectionSession& session, QObject* parent = nullptr);
    ~DailyCollector() override;

    void setEnabled(bool on);
    bool isEnabled() const { return *m_enabled; }
    // Asks for the next day now, unless a question or a harvest is going on already.
    void CheckNow();
    // A harvest started for this collector is going on.
    bool isCollecting() const { return m_collecting; }

signals:
    // A check has ended: the day asked for (invalid when there was none to ask for) and whether
    // a harvest was started for it.
    void Checked(const QDate& day, bool started);

private:
    // The run has ended (whichever started it): no run of this collector goes on.
    void CollectionEnded();

    UiContext& m_context;
    CollectionSession& m_session; // asks the publisher and starts the quiet harvest
    HarvestEngine& m_harvest;
    QTimer m_timer;
    // Also read on the thread of the session's question, which a switch-off (or the end of
    // the collector) abandons; shared, so that the question never reads a collector gone.
    std::shared_ptr<std::atomic<bool>> m_enabled = std::make_shared<std::atomic<bool>>(false);
    bool m_collecting = false;
};
