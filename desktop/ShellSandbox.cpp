#include "desktop/ShellSandbox.h"

#include "core/localexec/SensitiveFiles.h"
#include "desktop/LocalExecLog.h"

#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QStringBuilder>

#include <mutex>

namespace pelmar::ShellSandbox {

namespace {

// The namespaces and mounts every sandbox starts from: the host's root as it
// is, devices included, and a /proc of the sandbox's own processes.
QStringList shellSandboxBase()
{
    return {QStringLiteral("--dev-bind"), QStringLiteral("/"),          QStringLiteral("/"),
            QStringLiteral("--unshare-pid"), QStringLiteral("--proc"), QStringLiteral("/proc"),
            QStringLiteral("--die-with-parent")};
}

QString shellSandboxProgram(const QString& program)
{
    return program.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("bwrap")) : program;
}

struct ShellSandboxProbes {
    std::mutex mutex;
    QHash<QString, std::optional<QString>> results;
};

ShellSandboxProbes& shellSandboxProbes()
{
    static ShellSandboxProbes probes;
    return probes;
}

std::optional<QString> shellSandboxTry(const QString& program)
{
    if (program.isEmpty())
        return QStringLiteral("bubblewrap (bwrap) is not installed");
    QProcess process;
    process.setProgram(program);
    process.setArguments(shellSandboxBase() << QStringLiteral("--") << QStringLiteral("true"));
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(10000))
        return program % u": " % process.errorString();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return program % u" did not finish";
    }
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return std::nullopt;
    const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return said.isEmpty() ? program % u" failed with status " % QString::number(process.exitCode()) : said;
}

} // namespace

std::optional<QString> unavailableReason(const QString& program)
{
    const QString path = shellSandboxProgram(program);
    ShellSandboxProbes& probes = shellSandboxProbes();
    std::lock_guard lock(probes.mutex);
    if (const auto found = probes.results.constFind(path); found != probes.results.cend())
        return *found;
    const std::optional<QString> reason = shellSandboxTry(path);
    probes.results.insert(path, reason);
    if (reason)
        logLocalExec(unavailableLine(*reason));
    return reason;
}

QString unavailableLine(const QString& reason)
{
    return u"[shell-exec] The sandbox could not start (" % reason %
           u"); commands run without the sensitive folders masked.";
}

QStringList wrapper(const QString& home, const QString& program)
{
    if (unavailableReason(program))
        return {};
    QStringList arguments{shellSandboxProgram(program)};
    arguments << shellSandboxBase();
    for (const SensitiveFiles::Place& place : SensitiveFiles::existing(home)) {
        if (place.folder)
            arguments << QStringLiteral("--tmpfs") << place.path;
        else
            arguments << QStringLiteral("--ro-bind") << QStringLiteral("/dev/null") << place.path;
    }
    arguments << QStringLiteral("--");
    return arguments;
}

} // namespace pelmar::ShellSandbox
