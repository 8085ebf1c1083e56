#pragma once

#include "core/localexec/LocalToolApprovals.h"
#include "desktop/BackgroundShells.h"
#include "desktop/LocalExecGateway.h"
#include "desktop/LocalExecLog.h"
#include "desktop/LocalHandsProvider.h"
#include "desktop/ShellProcess.h"
#include "desktop/ZshHost.h"
#include "support/GatewayFixture.h"
#include "support/ZshHome.h"

#include <mutex>

namespace pelmar::test {

// A local-exec provider on this thread, reaching a real gateway (on a
// loopback stand-in, on virtual time) through the posting port, with its
// shells in a temporary home that is also its root.
class LocalHandsFixture : public GatewayFixture {
protected:
    // Must stay declared before `approvals`, whose initializer asks it for a path; members are
    // initialized in declaration order.
    ZshHome home;
    std::shared_ptr<LocalToolApprovals> approvals =
        std::make_shared<LocalToolApprovals>(home.filePath(QStringLiteral(".pelmar")));
    // Read through a callback that `make` installs, so a test can change it after the provider
    // exists.
    LocalToolPermission permission = LocalToolPermission::Always;
    std::shared_ptr<LocalHandsProvider> provider;
    // Cancelled first in `TearDown`, so work a test starts with this token is told to stop before
    // the provider is waited for.
    CancelToken loop;

    void SetUp() override
    {
        api->setFallback(QStringLiteral("EnsureTarnBox"), {box()});
        provider = make();
    }

    void TearDown() override
    {
        loop.cancel();
        // A test may have reset the provider itself. Background shells are terminated before the
        // wait, which they could otherwise hold up.
        if (provider) {
            provider->background()->terminateAll();
            run(provider->settled(), std::chrono::milliseconds(8000));
        }
        EXPECT_TRUE(waitUntil([&] { return time.sleeperCount() == 0; }, 8000))
            << "a provider coroutine still sleeps";
        BackgroundShells::flushTerminals();
        LocalExecLog::flush();
        // The provider was built with the gateway, and the base `TearDown` expects the fixture's
        // pointer to be the sole owner, so it is released first.
        provider.reset();
        GatewayFixture::TearDown();
    }

    // Entries of `extra` override the home's environment. `TearDown` settles only the provider
    // held in `provider`, so a test that makes another must store it there or wind it down itself.
    std::shared_ptr<LocalHandsProvider> make(std::map<QString, QString> extra = {})
    {
        LocalHandsConfig config;
        config.gateway = LocalExecGateway::posting(gateway, &receiver);
        config.http = http;
        config.streams = http;
        config.clock = &time;
        config.sleeper = &time;
        config.approvals = approvals;
        config.permission = [this] { return permission; };
        config.home = home.path();
        auto environment = home.environment();
        for (auto& [name, value] : extra)
            environment[name] = value;
        config.environment = environment;
        config.hostName = QStringLiteral("test-host");
        config.firstShellId = 4000;
        return LocalHandsProvider::create(std::move(config));
    }

    // Every frame the gateway received, in order.
    QList<JSON> frames() const
    {
        // Flattens the batches: bodies with two frames and one frame give three. A body that does
        // not parse or has no "frames" adds nothing.
        QList<JSON> all;
        for (const QByteArray& body : server.localExecBatches())
            if (const auto batch = JSON::tryParse(body); batch && batch->value(u"frames"))
                all += batch->value(u"frames")->arrayValue().value_or(JSON::Array{});
        return all;
    }

    QList<JSON> framesFor(const QString& requestId) const
    {
        QList<JSON> matching;
        for (const JSON& frame : frames())
            if (frame.value(u"requestId") == JSON(requestId))
                matching.append(frame);
        return matching;
    }

    // The messages of a request's client and control frames.
    QList<JSON> messagesFor(const QString& requestId) const
    {
        // A frame without a message adds null, so indexes match those of `framesFor`.
        QList<JSON> messages;
        for (const JSON& frame : framesFor(requestId))
            messages.append(frame.value(u"message").value_or(JSON()));
        return messages;
    }

    void feed(const JSON& frame) { provider->handle(LocalExecEventParser::Event::frame(frame)); }

    void exec(const QString& requestId, const QString& kind, const JSON& args,
              std::optional<QString> approvalId = std::nullopt)
    {
        // `kind` becomes the key of the arguments beside a fixed id: kind "x" gives a
        // `serverMessage` of {"id": 1, "x": args}. Requests are told apart by `requestId`.
        JSON frame = JSON::object({{QStringLiteral("kind"), QStringLiteral("exec")},
                                   {QStringLiteral("requestId"), requestId},
                                   {QStringLiteral("serverMessage"), JSON::object({{QStringLiteral("id"), 1}, {kind, args}})}});
        if (approvalId)
            frame = frame.setting(QStringLiteral("approvalId"), *approvalId);
        feed(frame);
    }

    // Waits (in real time) until the request's messages satisfy `done`.
    bool waitFor(const QString& requestId, const std::function<bool(const QList<JSON>&)>& done, int ms = 8000)
    {
        return waitUntil([&] { return done(messagesFor(requestId)); }, ms);
    }

    struct ShellOutput {
        QByteArray bytes; // stdout and stderr as they came
        std::optional<int> code;
    };

    // Runs `command` in the provider's shell (past the text scan) in
    // `folder`, the root when empty, and lets the host take its state.
    ShellOutput runInShell(const QString& command, const QString& folder = {})
    {
        auto host = provider->shell();
        auto process = run(host->start(command, folder.isEmpty() ? host->root() : folder, false));
        auto mutex = std::make_shared<std::mutex>();
        // Shared ownership lets the listener stay registered after this function returns.
        auto bytes = std::make_shared<QByteArray>();
        auto take = [mutex, bytes](const QString&, const QByteArray& chunk) {
            std::lock_guard lock(*mutex);
            *bytes += chunk;
        };
        // Output from before the listener was added comes as the replay and goes through the same
        // function, so early chunks are kept.
        process->addListener(take, [take](const QList<ShellProcess::Chunk>& replay) {
            for (const auto& chunk : replay)
                take(chunk.stream, chunk.bytes);
        });
        const auto exit = run(process->waitForExit(), std::chrono::milliseconds(30000));
        host->absorb(process->state());
        std::lock_guard lock(*mutex);
        return {*bytes, exit.code};
    }

    static bool ends(const QList<JSON>& messages)
    {
        // Fits `waitFor` as its `done` condition. Only the last message counts, and an empty list
        // has not ended.
        return !messages.isEmpty() && (messages.last().value(u"streamClose") || messages.last().value(u"throw"));
    }
};

} // namespace pelmar::test
