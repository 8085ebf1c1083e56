#pragma once

#include "core/backend/AgentBackend.h"
#include "core/base/Channel.h"
#include "core/base/Clock.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <chrono>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace pelmar::test {

// A backend for the store's and its neighbours' tests: every operation is
// recorded in `calls` (its name and its arguments as a JSON object) and
// answered from a script; events are pushed with `emit`.
//
// Scripts are keyed by operation name ("listAgents", "openAgentTail",
// "createAgent", …), by "rpc:" + method for the gateway methods (one script
// serves `rpc`, `rpcIfAwake` and `rpcAwake`; "rpcIfAwake:" + method and
// "rpcAwake:" + method are looked up first), by "api:" + path for the desktop
// API and by "dashboard:" + method for the dashboard service. The recorded
// name is the key that was looked up first ("rpcAwake:getCatalog").
//
// A reply is a JSON answer read the way the live backend reads the service's
// answer (a roster, a page, {"agent": {"id"}} or a bare id string for
// `createAgent`), or a failure (`GatewayError`, `TransportError`,
// `PelmarAPIError`, anything), given at once, after a delay on the sleeper
// (answers with different delays come back out of order), or held until
// the test releases it (`hold`). Replies of one key are used in order; once
// they run out the fallback answers, else the operation's own default when
// the interface has one, else JSON null (an empty roster or page, no id) —
// or, with `strict` set, a failure naming the unscripted key.
class FakeBackend : public AgentBackend {
public:
    struct Call {
        QString name;
        JSON args;
    };

    // A reply the test gives later: the call that takes it waits until
    // `answer` or `fail` is called.
    class Pending {
    public:
        void answer(JSON value = {});
        template <typename E>
        void fail(E error)
        {
            m_channel.send({JSON(), std::make_exception_ptr(std::move(error))});
        }
        // Whether a call has taken this reply and waits for it.
        bool reached() const { return m_reached; }

    private:
        friend class FakeBackend;
        struct Outcome {
            JSON answer;
            std::exception_ptr failure;
        };
        Channel<Outcome> m_channel;
        bool m_reached = false;
    };

    struct Reply {
        JSON answer;
        std::exception_ptr failure;
        std::chrono::milliseconds delay{0};
        std::shared_ptr<Pending> pending;
    };

    // Delays sleep on `sleeper` (virtual time in tests); without one, on the
    // system's.
    explicit FakeBackend(Sleeper* sleeper = nullptr);
    ~FakeBackend() override;

    QList<Call> calls;
    // What `call` hands out.
    std::shared_ptr<CallEngine> engine;
    // What `currentRest` answers; `clearRest` clears it.
    std::optional<Gateway::Rest> rest;
    // Unscripted calls fail instead of answering defaults.
    bool strict = false;

    void enqueue(const QString& key, Reply reply);
    void answer(const QString& key, JSON answer, std::chrono::milliseconds delay = {});
    template <typename E>
    void fail(const QString& key, E error, std::chrono::milliseconds delay = {})
    {
        enqueue(key, Reply{JSON(), std::make_exception_ptr(std::move(error)), delay, nullptr});
    }
    std::shared_ptr<Pending> hold(const QString& key);
    // Answers every call of `key` once its queue is empty.
    void setFallback(const QString& key, Reply reply);

    // Recorded calls.
    int count(const QString& name) const;
    QList<JSON> argsOf(const QString& name) const;
    // The arguments of the latest call of `name`; null when there was none.
    JSON lastArgs(const QString& name) const;
    QStringList callNames() const;

    // Sends `event` to every open event stream.
    void emit(const BackendEvent& event);
    // Ends every open event stream, as a producer that stops does.
    void endStreams();
    // Event streams open now, and those their readers ended.
    int openStreams() const;
    int endedStreams() const;

    using AgentBackend::createAgent;

    QCoro::Task<QList<Agent>> listAgents() override;
    QCoro::Task<TranscriptPage> openAgentTail(QString agentId) override;
    QCoro::Task<TranscriptPage> transcriptPage(QString agentId, std::optional<qint64> before) override;
    QCoro::Task<QList<Entry>> getAgentTranscriptTail(QString agentId, qint64 limit) override;
    QCoro::Task<> sendPrompt(QString agentId, QString prompt, QList<AttachmentRef> attachments, SendOptions options,
                             std::optional<QString> clientNonce) override;
    QCoro::Task<> setAgentUnread(QString agentId) override;
    QCoro::Task<QString> createAgent(QString name, std::optional<QString> avatarShape) override;
    QCoro::Task<QString> createAgent(QString name, std::optional<QString> avatarShape,
                                     std::optional<QString> voiceId) override;
    QCoro::Task<QString> createAgent(QString name, QString title, std::optional<QString> avatarShape,
                                     std::optional<QString> voiceId) override;
    QCoro::Task<QString> createAgent(QString name, QString title, QString description,
                                     std::optional<QString> avatarShape, std::optional<QString> voiceId) override;
    QCoro::Task<QString> createGroup(QString name, QStringList memberIds) override;
    QCoro::Task<> respondToWidget(QString agentId, QString entryId, QString value) override;
    QCoro::Task<> updateAgent(QString agentId, QString name, QString title, QString description) override;
    QCoro::Task<QList<JSON>> getAgentAutomations(QString agentId) override;
    BackendEventStream events() override;
    std::shared_ptr<CallEngine> call() const override { return engine; }
    QCoro::Task<JSON> rpc(QString method, JSON params) override;
    QCoro::Task<JSON> callAPI(QString path, std::optional<QString> method, std::optional<JSON> body) override;
    QCoro::Task<ScreenState> ensureZezidudBox(QString agentId) override;
    QCoro::Task<std::optional<QUrl>> screenURL(QString address) override;
    QCoro::Task<RecreateAnswer> recreateTarnBox(bool force) override;
    QCoro::Task<RecreateAnswer> forceRecreateTarnBox() override;
    QCoro::Task<std::optional<MigrationEvent>> latestMigration() override;
    QCoro::Task<JSON> callDashboard(QString method, JSON params) override;
    QCoro::Task<QString> transcribeAudio(QByteArray audio, QString mimeType) override;
    QCoro::Task<JSON> rpcIfAwake(QString method, JSON params) override;
    QCoro::Task<JSON> rpcAwake(QString method, JSON params, CancelToken token = {}) override;
    QCoro::Task<std::optional<Gateway::Rest>> currentRest() override;
    QCoro::Task<> clearRest() override;

private:
    struct Streams;

    // Records the call under the first key, takes the next reply of the
    // first key that has one, waits out its delay or hold (ended early by
    // `token`) and answers it or throws its failure. None when unscripted
    // (with `strict`, a failure instead).
    QCoro::Task<std::optional<JSON>> reply(QStringList keys, JSON args, CancelToken token = {});
    QCoro::Task<QString> newAgent(JSON args);

    Sleeper* m_sleeper;
    QHash<QString, std::deque<Reply>> m_replies;
    QHash<QString, Reply> m_fallbacks;
    std::shared_ptr<Streams> m_streams;
};

} // namespace pelmar::test
