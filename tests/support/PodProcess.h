#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

// The real program, started for one test and ended by force if it still runs when the test
// lets go of it. Its standard output and error are gathered as they are read.
class PodProcess
{
public:
    static constexpr int DefaultTimeoutMs = 60000;

    // How it starts; what is left empty comes from the test process.
    struct Setup
    {
        QString folder;     // working folder; the current folder when empty
        QString configHome; // XDG_CONFIG_HOME: where its settings live
        QString cacheHome;  // XDG_CACHE_HOME: where its caches live
        // Further variables to set; a null value removes the variable.
        QMap<QString, QString> variables;
        QString program;            // another copy of the program, e.g. an installed one
        bool mergeChannels = false; // standard error goes with standard output
    };

    // The program built with the tests.
    static QString program();

    // Starts the program at once.
    PodProcess(const QStringList& arguments, const Setup& setup);
    explicit PodProcess(const QStringList& arguments);
    ~PodProcess();
    PodProcess(const PodProcess&) = delete;
    PodProcess& operator=(const PodProcess&) = delete;

    // Waits for the end, blocking this process; true when it ended within `timeoutMs`.
    bool finish(int timeoutMs = DefaultTimeoutMs);
    // Waits for the end with the event loop running, so that a window in this process can
    // answer; true when it ended within `timeoutMs`.
    bool finishWithEvents(int timeoutMs = DefaultTimeoutMs);
    // Waits, with the event loop running, until standard output holds `part`.
    bool printed(const QString& part, int timeoutMs = DefaultTimeoutMs);

    bool running() const { return m_process.state() != QProcess::NotRunning; }
    bool endedNormally() const { return !running() && exitStatus() == QProcess::NormalExit; }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    int exitCode() const { return m_process.exitCode(); }
    // The exit code once it ended normally, otherwise -1.
    int result() const { return endedNormally() ? exitCode() : -1; }

    const QString& out();
    const QString& err();
    // True when standard error has a line that starts with `start` and holds `part`.
    bool errHasLine(const QString& start, const QString& part);

    // Sends signal `number` to the program while it runs; false (nothing sent) once it ended.
    bool signal(int number);
    QProcess& process() { return m_process; }

private:
    void gather();

    QProcess m_process;
    QString m_out;
    QString m_err;
};
