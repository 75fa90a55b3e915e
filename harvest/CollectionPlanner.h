#pragma once

#include "store/RecordStore.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <thread>

// Where a collection of new days starts.
struct CollectionPlan
{
    // The newest recorded day (rows dated after tomorrow passed over), 12 March 2001 for none.
    QDate newestRecorded;
    // The first day to harvest; invalid when there is none up to today.
    QDate startDay;
    // The run starts where the newest recorded day leaves off (no first day was asked for): a
    // missing page there means that nothing newer is published yet, not a failure.
    bool startsAfterNewest = false;

    // The start day comes after the newest recorded day: there is something new to ask for.
    bool hasNewDay() const { return startDay.isValid() && startDay > newestRecorded; }
};

// The plan for a store whose newest recorded day is `newestRecorded`; `from`, when valid, is
// the first day asked for.
CollectionPlan PlanCollection(const QDate& newestRecorded, const QDate& today,
                              const QDate& from = QDate());

// Works out where a collection starts, and asks the publisher whether a day is published yet.
// The question runs on a thread of its own, so that a slow publisher never holds up the caller's
// thread; its answer comes back as a signal on the planner's thread. Destroying the planner
// stops a question going on and waits for its thread (about a second at most). It builds no
// widget.
class CollectionPlanner : public QObject
{
    Q_OBJECT
public:
    explicit CollectionPlanner(QObject* parent = nullptr);
    ~CollectionPlanner() override;

    // The plan for the store at `storePath` today. Throws the store's errors.
    static CollectionPlan Plan(const QDate& from = QDate(),
                               const QDate& today = QDate::currentDate(),
                               const QString& storePath = DefaultStorePath);
    // The same, or nothing when the store cannot be read.
    static std::optional<CollectionPlan> TryPlan(const QDate& from = QDate(),
                                                 const QDate& today = QDate::currentDate(),
                                                 const QString& storePath = DefaultStorePath);

    // Asks whether `day`'s page on `publisherHost` is published; PageAnswered tells the HTTP
    // status (0 for no answer). `stop` (asked on the question's thread, about once a second)
    // abandons the question: then no answer comes, as after Cancel(). False, asking nothing,
    // while another question is going on.
    bool AskPublished(const QDate& day, const QString& publisherHost,
                      std::function<bool()> stop = {});
    // A question is going on: asked, neither answered nor cancelled yet.
    bool isAsking() const { return m_asking; }
    // Abandons the question going on, if any, without waiting for its thread.
    void Cancel();

signals:
    void PageAnswered(const QDate& day, long status);

private:
    void answered(quint64 question, const QDate& day, long status, bool heard);

    bool m_asking = false;
    quint64 m_question = 0; // counts the questions, so that a cancelled one's answer is dropped
    // Last: stopped and joined before anything its answer reaches goes away.
    std::jthread m_thread;
};
