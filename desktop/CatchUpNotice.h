#pragma once

#include "store/DayTexts.h"

#include <QDate>
#include <QObject>
#include <QString>

class HarvestEngine;
class UiContext;

// The one notice of a run that recorded new days, given when the run ends: "New photo of the
// day" with the title of a single day, or "N days collected, the newest: TITLE" after a
// catch-up; a click on it shows the newest day. A quiet run (the automatic collection) always
// tells its new days; a run the user started tells them only when the window is hidden at its
// end, since a user watching the window sees them come. Days recorded before count for nothing.
class CatchUpNotice : public QObject
{
    Q_OBJECT
public:
    CatchUpNotice(UiContext& context, HarvestEngine& harvest, QObject* parent = nullptr);

    // The last run ended with its notice: the window's end box would only say it again.
    bool toldLastRun() const { return m_told; }

private:
    void RunStarted();
    void DayProcessed(const QDate& day, const QString& dateText, RecordOutcome outcome,
                      const QString& detail, const DayTexts& written);
    void RunEnded();

    UiContext& m_context;
    HarvestEngine& m_harvest;
    bool m_quiet = false;
    int m_days = 0;
    QDate m_newest;
    QString m_newestDateText;
    DayTexts m_newestRow; // as written to the store
    bool m_told = false;
};
