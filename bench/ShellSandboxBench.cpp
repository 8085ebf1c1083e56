// Starting an agent's command: an empty one through the zsh host in the
// full sandbox (bubblewrap, its own network through slirp4netns, the carried
// state replayed and dumped), the sandbox alone around a bare zsh, and a
// bare zsh without any sandbox as the floor.
#include "core/base/Clock.h"
#include "desktop/ShellProcess.h"
#include "desktop/ShellSandbox.h"
#include "desktop/ZshHost.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

struct SandboxWorld {
    QTemporaryDir dir;
    QString home = QDir(dir.path()).canonicalPath();
    std::map<QString, QString> environment{{QStringLiteral("HOME"), home},
                                           {QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin")},
                                           {QStringLiteral("LANG"), QStringLiteral("C.UTF-8")}};
};

SandboxWorld& sandboxWorld()
{
    static SandboxWorld world;
    // The local-exec log of a sandbox that cannot start lands here too.
    qputenv("HOME", QFile::encodeName(world.home));
    return world;
}

// Runs a bare zsh that does nothing, with or without the sandbox around it.
bool bareShell(bool sandboxed, const ShellSandbox::Programs& programs = {})
{
    SandboxWorld& world = sandboxWorld();
    ShellProcess::SpawnOptions options;
    options.arguments = {QStringLiteral("-f"), QStringLiteral("-c"), QStringLiteral(":")};
    options.environment = world.environment;
    options.folder = world.home;
    if (sandboxed) {
        ShellSandbox::Layout layout;
        layout.home = world.home;
        layout.chosen = world.home;
        layout.folder = world.home;
        layout.environment = world.environment;
        options.wrapper = ShellSandbox::wrapper(layout, programs);
        if (!options.wrapper)
            return false;
    }
    auto process = ShellProcess::spawn(options);
    auto waiting = process->waitForExit();
    return QCoro::waitFor(waiting).code == 0;
}

// An empty command through the zsh host: the carried state replayed and
// dumped again, in the sandbox or (`programs` naming no bubblewrap) without.
void emptyCommands(benchmark::State& state, const ShellSandbox::Programs& programs)
{
    SandboxWorld& world = sandboxWorld();
    ZshHost host(world.home, Sleeper::system(), world.environment, world.home, programs);
    {
        auto ready = host.ready();
        QCoro::waitFor(ready);
    }
    for (auto _ : state) {
        auto starting = host.start(QString(), world.home, false);
        const std::shared_ptr<ShellProcess> process = QCoro::waitFor(starting);
        auto waiting = process->waitForExit();
        if (QCoro::waitFor(waiting).code != 0)
            state.SkipWithError("the empty command failed");
    }
}

void EmptyCommandInTheSandbox(benchmark::State& state)
{
    if (ShellSandbox::unavailableReason()) {
        state.SkipWithError("the sandbox cannot start here");
        return;
    }
    emptyCommands(state, {});
    state.counters["network"] = ShellSandbox::networkUnavailableReason() ? 0 : 1;
}
BENCHMARK(EmptyCommandInTheSandbox)->Unit(benchmark::kMillisecond)->UseRealTime();

void EmptyCommandWithoutSandbox(benchmark::State& state)
{
    emptyCommands(state, {QStringLiteral("/bin/false"), {}});
}
BENCHMARK(EmptyCommandWithoutSandbox)->Unit(benchmark::kMillisecond)->UseRealTime();

void SandboxAroundABareShell(benchmark::State& state)
{
    if (ShellSandbox::unavailableReason()) {
        state.SkipWithError("the sandbox cannot start here");
        return;
    }
    for (auto _ : state)
        if (!bareShell(true))
            state.SkipWithError("the sandboxed shell failed");
}
BENCHMARK(SandboxAroundABareShell)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same without a network (no slirp4netns): what the network of its own
// costs.
void SandboxWithoutANetworkAroundABareShell(benchmark::State& state)
{
    if (ShellSandbox::unavailableReason()) {
        state.SkipWithError("the sandbox cannot start here");
        return;
    }
    const ShellSandbox::Programs offline{{}, QStringLiteral("/bin/false")};
    for (auto _ : state)
        if (!bareShell(true, offline))
            state.SkipWithError("the sandboxed shell failed");
}
BENCHMARK(SandboxWithoutANetworkAroundABareShell)->Unit(benchmark::kMillisecond)->UseRealTime();

void BareShellWithoutSandbox(benchmark::State& state)
{
    for (auto _ : state)
        if (!bareShell(false))
            state.SkipWithError("the shell failed");
}
BENCHMARK(BareShellWithoutSandbox)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
