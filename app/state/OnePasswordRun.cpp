#include "app/state/private/OnePasswordRun.h"

namespace pelmar {

OnePasswordRun::OnePasswordRun(Limits limits, QObject* parent) : QObject(parent), m_limits(limits)
{
    m_stop.setSingleShot(true);
    m_kill.setSingleShot(true);
    connect(&m_stop, &QTimer::timeout, this, [this] {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_stopped = true;
        m_process.terminate();
        m_kill.start(m_limits.grace);
    });
    // A tool that ignores the polite request is stopped for good.
    connect(&m_kill, &QTimer::timeout, this, [this] {
        if (m_process.state() != QProcess::NotRunning)
            m_process.kill();
    });
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &OnePasswordRun::readOutput);
    connect(&m_process, &QProcess::readyReadStandardError, this, &OnePasswordRun::readErrors);
    connect(&m_process, &QProcess::finished, this, &OnePasswordRun::finish);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || m_ended)
            return;
        m_failedToStart = true;
        m_startError = m_process.errorString();
        finish();
    });
}

OnePasswordRun::~OnePasswordRun()
{
    // Never leaves a tool running behind it.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.disconnect(this);
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

void OnePasswordRun::start(const QString& path, const QStringList& arguments, const QProcessEnvironment& environment)
{
    m_process.setProgram(path);
    m_process.setArguments(arguments);
    m_process.setProcessEnvironment(environment);
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_stop.start(m_limits.limit);
    m_process.start(QIODevice::ReadOnly);
}

bool OnePasswordRun::succeeded() const
{
    return m_ended && !m_failedToStart && !m_stopped && m_process.exitStatus() == QProcess::NormalExit
        && m_process.exitCode() == 0;
}

void OnePasswordRun::readOutput()
{
    m_output += m_process.readAllStandardOutput();
    if (m_output.size() > m_limits.cap)
        overflow();
}

void OnePasswordRun::readErrors()
{
    m_errors += m_process.readAllStandardError();
    if (m_errors.size() > m_limits.cap)
        overflow();
}

void OnePasswordRun::overflow()
{
    // A runaway tool: what it wrote is dropped and the run fails.
    m_output.clear();
    m_errors.clear();
    m_stopped = true;
    if (m_process.state() != QProcess::NotRunning)
        m_process.kill();
}

void OnePasswordRun::finish()
{
    if (m_ended)
        return;
    if (!m_failedToStart && !m_stopped) {
        m_output += m_process.readAllStandardOutput();
        m_errors += m_process.readAllStandardError();
        if (m_output.size() > m_limits.cap || m_errors.size() > m_limits.cap)
            overflow();
    }
    m_stop.stop();
    m_kill.stop();
    m_ended = true;
    Q_EMIT ended();
}

} // namespace pelmar

#include "private/moc_OnePasswordRun.cpp"
