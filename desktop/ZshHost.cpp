#include "desktop/ZshHost.h"

#include "core/localexec/LocalHandsError.h"
#include "core/localexec/PrivateFiles.h"
#include "desktop/LocalExecLog.h"
#include "desktop/ShellProcess.h"
#include "desktop/ShellSandbox.h"
#include "desktop/ZshShell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>

#include <cstdlib>

extern char** environ;

namespace pelmar {

namespace {

using namespace std::chrono_literals;

constexpr auto seedLimit = 20s;

// Cancels `fire` after `limit`, unless `stop` is cancelled first.
QCoro::Task<> cancelAfter(Sleeper& sleeper, std::chrono::milliseconds limit, CancelToken stop, CancelToken fire)
{
    try {
        co_await sleeper.sleep(limit, stop);
        fire.cancel();
    } catch (const CancelledError&) {
    }
}

} // namespace

ZshHost::ZshHost(QString root, Sleeper& sleeper, std::optional<std::map<QString, QString>> environment,
                 QString home, ShellSandbox::Programs programs)
    : m_root(std::move(root)), m_sleeper(sleeper),
      m_environment(environment ? std::move(*environment) : processEnvironment()), m_home(std::move(home)),
      m_programs(std::move(programs)), m_folder(m_root)
{
    if (m_home.isEmpty()) {
        const auto found = m_environment.find(QStringLiteral("HOME"));
        m_home = found != m_environment.end() && !found->second.isEmpty() ? found->second : QDir::homePath();
    }
}

ZshHost::~ZshHost()
{
    if (!m_temporary.isEmpty())
        QDir(m_temporary).removeRecursively();
}

std::optional<ShellProcess::Wrapper> ZshHost::sandbox(const QString& folder)
{
    // Nothing is made in a system folder chosen as the root, nor run there.
    if (const auto refused = ShellSandbox::systemFolderRefusal(m_root, m_home))
        throw LocalHandsError(*refused);
    if (m_temporary.isEmpty()) {
        // For the user alone (mkdtemp makes it 0700).
        QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/pelmar-shell-XXXXXX"));
        if (::mkdtemp(pattern.data()))
            m_temporary = QFile::decodeName(pattern);
    }
    // The terminals folder is there, for the user alone, before the first
    // command, so no command can put a link in its place; one that is a
    // link already stays one, and nothing is written through it. A home as
    // the root needs none before the first background command: in the
    // sandbox its top level is a home of its own, where nothing reaches the
    // real one.
    if (QFileInfo(m_root).canonicalFilePath() != QFileInfo(m_home).canonicalFilePath())
        PrivateFiles::ensureFolder(m_root + QStringLiteral("/terminals"));
    ShellSandbox::Layout layout;
    layout.home = m_home;
    layout.chosen = m_root;
    layout.temporary = m_temporary;
    layout.folder = folder.isEmpty() ? m_root : folder;
    layout.environment = shellEnvironment();
    layout.session = m_environment;
    return ShellSandbox::wrapper(layout, m_programs);
}

std::map<QString, QString> ZshHost::processEnvironment()
{
    std::map<QString, QString> result;
    for (char** entry = environ; entry && *entry; ++entry) {
        const QString text = QString::fromLocal8Bit(*entry);
        const qsizetype equals = text.indexOf(u'=');
        if (equals > 0)
            result.emplace(text.left(equals), text.mid(equals + 1));
    }
    return result;
}

std::map<QString, QString> ZshHost::shellEnvironment() const
{
    std::map<QString, QString> environment = m_environment;
    environment.erase(QStringLiteral("ELECTRON_RUN_AS_NODE"));
    return ZshShell::environment(std::move(environment), m_root);
}

QString ZshHost::folder() const
{
    std::lock_guard lock(m_mutex);
    return m_folder;
}

QString ZshHost::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

QCoro::Task<> ZshHost::ready()
{
    // One seed for the host's whole life, whatever its outcome; every
    // caller waits for the same one.
    if (!m_starting)
        m_starting.emplace(seed());
    const SharedTask<void> job = *m_starting;
    co_await job;
}

QCoro::Task<> ZshHost::seed()
{
    std::optional<QString> parsedState;
    try {
        ShellProcess::SpawnOptions options;
        options.arguments = {QStringLiteral("-o"), QStringLiteral("extendedglob"), QStringLiteral("-ilc"),
                             ZshShell::initScript()};
        options.wrapper = sandbox(m_root);
        options.folder = m_root;
        options.environment = shellEnvironment();
        options.stdoutToState = true;
        const auto process = ShellProcess::spawn(options);
        CancelToken timedOut, stopTimer;
        cancelAfter(m_sleeper, seedLimit, stopTimer, timedOut);
        const std::optional<ShellProcess::Exit> exit = co_await process->exitUnlessCancelled(timedOut);
        stopTimer.cancel();
        if (!exit)
            process->kill();
        if (const auto parsed = ZshShell::parseState(QString::fromUtf8(process->state())))
            parsedState = parsed->second;
        else
            logLocalExec(QStringLiteral("[shell-exec] zsh state init gave no state; falling back to empty state"));
    } catch (const std::exception&) {
        // The shell could not be started; commands will say why.
    }
    std::lock_guard lock(m_mutex);
    // Without a seed the commands still carry state from one to the next:
    // they start from nothing but the function that writes the dump.
    m_state = parsedState ? *parsedState : ZshShell::dumpFunction() + u'\n';
}

QCoro::Task<std::shared_ptr<ShellProcess>> ZshHost::start(QString command, QString folder, bool keepStdin)
{
    // A folder holding a control character is no folder a shell reports,
    // and a NUL in it would end the sandbox's argument there: refused before
    // anything looks the folder up.
    if (ZshShell::hasControlCharacter(folder))
        throw LocalHandsError(ShellSandbox::refusedLayoutText());
    auto waitForSeed = ready();
    co_await waitForSeed;
    const QString carried = state();
    ShellProcess::SpawnOptions options;
    options.arguments = {QStringLiteral("-c"), ZshShell::wrapper(keepStdin), QStringLiteral("--")};
    options.commandText = command.toUtf8();
    options.wrapper = sandbox(folder);
    options.folder = folder;
    options.environment = shellEnvironment();
    options.stdinPipe = keepStdin;
    options.stateText = carried.toUtf8();
    options.stateOut = true;
    co_return ShellProcess::spawn(options);
}

void ZshHost::absorb(const QByteArray& bytes)
{
    const auto parsed = ZshShell::parseState(QString::fromUtf8(bytes));
    if (!parsed)
        return;
    std::lock_guard lock(m_mutex);
    m_folder = parsed->first;
    m_state = parsed->second;
}

} // namespace pelmar
