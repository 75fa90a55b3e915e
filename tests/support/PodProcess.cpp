/*
 * Starts the program as a child process and collects its output for the tests. The child gets the
 * test's environment, with any XDG folders and extra variables set or removed. Output is read into
 * `m_out` and `m_err` by `gather`, which runs on every wait and every read of either text, so
 * nothing read is lost. The destructor kills a child that still runs.
 */
#include "support/PodProcess.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <sys/types.h>

using namespace Qt::StringLiterals;

QString PodProcess::program()
{
    return QStringLiteral(POD_PROGRAM);
}

PodProcess::PodProcess(const QStringList& arguments, const Setup& setup)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!setup.configHome.isEmpty())
        environment.insert(u"XDG_CONFIG_HOME"_s, setup.configHome);
    if (!setup.cacheHome.isEmpty())
        environment.insert(u"XDG_CACHE_HOME"_s, setup.cacheHome);
    for (auto it = setup.variables.cbegin(); it != setup.variables.cend(); ++it) {
        // A null value removes the variable, so the child does not inherit it from the test
        // process.
        if (it.value().isNull())
            environment.remove(it.key());
        else
            environment.insert(it.key(), it.value());
    }
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(setup.folder.isEmpty() ? QDir::currentPath() : setup.folder);
    if (setup.mergeChannels)
        m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(setup.program.isEmpty() ? program() : setup.program, arguments);
}

PodProcess::PodProcess(const QStringList& arguments) : PodProcess(arguments, Setup()) {}

PodProcess::~PodProcess()
{
    if (running()) {
        // Killing and then waiting keeps a child from outliving the test; the wait is capped at
        // five seconds.
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool PodProcess::finish(int timeoutMs)
{
    // If the child has already ended, the wait is skipped, but `gather` still collects whatever
    // output is left.
    const bool ended = !running() || m_process.waitForFinished(timeoutMs);
    gather();
    return ended;
}

bool PodProcess::finishWithEvents(int timeoutMs)
{
    // qWaitFor keeps the event loop turning while it polls, unlike `waitForFinished`.
    const bool ended = QTest::qWaitFor([this] { return !running(); }, timeoutMs);
    gather();
    return ended;
}

bool PodProcess::printed(const QString& part, int timeoutMs)
{
    // Stops polling once `part` shows up or the child ends. The check after the loop tells the two
    // apart: an ending without `part` returns false.
    return QTest::qWaitFor(
               [&] {
                   gather();
                   return m_out.contains(part) || !running();
               },
               timeoutMs) &&
           out().contains(part);
}

const QString& PodProcess::out()
{
    gather();
    return m_out;
}

const QString& PodProcess::err()
{
    gather();
    return m_err;
}

bool PodProcess::errHasLine(const QString& start, const QString& part)
{
    // Each line is checked on its own, so `start` must open the line and `part` must lie on that
    // same line.
    const QStringList lines = err().split(u'\n');
    return std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) {
        return line.startsWith(start) && line.contains(part);
    });
}

bool PodProcess::signal(int number)
{
    // Only a child that still runs: once it ended and was reaped, its number may be another
    // process's, and 0 (no child) would signal this process's whole group.
    const qint64 pid = m_process.processId();
    if (pid <= 0 || !running())
        return false;
    return ::kill(pid_t(pid), number) == 0;
}

void PodProcess::gather()
{
    m_out += QString::fromLocal8Bit(m_process.readAllStandardOutput());
    // With merged channels, standard error already arrives in standard output, so `m_err` stays
    // empty.
    if (m_process.processChannelMode() != QProcess::MergedChannels)
        m_err += QString::fromLocal8Bit(m_process.readAllStandardError());
}
