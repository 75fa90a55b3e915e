#pragma once

#include "harvest/CollectionPlanner.h"
#include "store/DayTexts.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QTimer>

class CollectionSession;
class HarvestEngine;
class UiContext;

// The user's setting "Collect new days automatically" (a bool, off when missing).
inline const QString AutomaticCollectionKey = QStringLiteral("Collect/Automatic");

// Collects new days by itself while the program runs. Switched on, it asks the publisher at once
// and then every interval for the day after the newest recorded one; once that day is published
// it starts the harvest there, quietly (no box at the archive's last day), with recording, the
// log and the photos on; the run's new days are announced by one notice at its end
// (desktop/CatchUpNotice.h). It never starts while a harvest is going on. It builds no widget.
class DailyCollector : public QObject
{
    Q_OBJECT
public:
    DailyCollector(UiContext& context, CollectionSession& session, QObject* parent = nullptr);
    ~DailyCollector() override;

    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    // Asks for the next day now, unless a question or a harvest is going on already.
    void CheckNow();
    // A harvest started here is going on.
    bool isCollecting() const { return m_collecting; }

signals:
    // A check has ended: the day asked for (invalid when there was none to ask for) and whether
    // a harvest was started for it.
    void Checked(const QDate& day, bool started);

private:
    // The publisher's answer for the day asked for: a quiet harvest starts when it is published.
    void CollectIfPublished(const QDate& day, long status);
    // The run has ended (whichever started it): no run of this collector goes on.
    void CollectionEnded();

    UiContext& m_context;
    CollectionSession& m_session; // starts the quiet harvest
    HarvestEngine& m_harvest;
    QTimer m_timer;
    bool m_enabled = false;
    bool m_collecting = false;
    // Asks the publisher on a thread of its own, so that a slow publisher never holds up the
    // window.
    CollectionPlanner m_planner;
};
