#pragma once

#include "core/backend/AgentBackend.h"
#include "core/demo/DemoData.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace pelmar {

class Clock;
class Sleeper;

// The offline backend: a scripted world held in memory that answers every
// operation of the store as the service would, changes itself as the user
// acts, and pushes the events a service would push, some of them after
// scripted delays (agents that introduce themselves and hire, replies that
// stream in, cards that move through their states, a computer rebuild).
//
// All state sits behind one lock, which is never held while events go out
// or while a scripted step waits; a listener may call straight back in.
// Every scripted delay lasts delay × `pace` seconds on the injected sleeper.
// Timed steps hold the demo weakly: once it is gone they do nothing. Made
// only through `create`, since its steps need a weak reference to it.
class DemoBackend final : public AgentBackend, public std::enable_shared_from_this<DemoBackend> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<DemoBackend> create(DemoData::Seed seed, double pace,
                                               std::shared_ptr<CallEngine> call = {},
                                               Clock* clock = nullptr, Sleeper* sleeper = nullptr);
    DemoBackend(Passkey, DemoData::Seed seed, double pace, std::shared_ptr<CallEngine> call, Clock& clock,
                Sleeper& sleeper);
    ~DemoBackend() override;

    double pace() const { return m_pace; }

    // --- AgentBackend ---
    using AgentBackend::createAgent;

    QCoro::Task<QList<Agent>> listAgents() override;
    QCoro::Task<TranscriptPage> openAgentTail(QString agentId) override;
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
    std::shared_ptr<CallEngine> call() const override { return m_call; }
    QCoro::Task<JSON> rpc(QString method, JSON params) override;
    QCoro::Task<JSON> uploadAttachment(QString agentId, QString filename, FileSource file) override;
    QCoro::Task<JSON> callAPI(QString path, std::optional<QString> method, std::optional<JSON> body) override;
    QCoro::Task<ScreenState> ensureZezidudBox(QString agentId) override;
    QCoro::Task<RecreateAnswer> recreateTarnBox(bool force) override;
    QCoro::Task<RecreateAnswer> forceRecreateTarnBox() override;
    QCoro::Task<std::optional<MigrationEvent>> latestMigration() override;
    QCoro::Task<QString> transcribeAudio(QByteArray audio, QString mimeType) override;

    // --- The answers, without the coroutine around them ---

    // The answer to a gateway method; a name the demo does not know (also
    // one differing only in case) answers {}. `answers` tells which names
    // it knows. Throws `GatewayError` only for
    // "duplicateAgent" of an agent that does not exist.
    JSON dispatch(const QString& method, const JSON& args);
    static bool answers(const QString& method);
    // The answer to a desktop-API path; throws `PelmarAPIError` or, for a
    // path the demo does not serve, `GatewayError`.
    JSON answerAPI(const QString& path, const std::optional<QString>& method, const std::optional<JSON>& body);
    // Adds the agent (title trimmed), announces it and starts its
    // introduction; answers its id.
    QString addAgent(const QString& name, const QString& title, const QString& description,
                     const std::optional<QString>& avatarShape);
    // A new group of those members that are agents (not groups); its id.
    QString addGroup(const QString& name, const QStringList& memberIds);
    // Appends the user's entries, then starts the chat agent's answer.
    void prompt(const QString& agentId, const QString& text, const QList<AttachmentRef>& attachments,
                const SendOptions& options, const std::optional<QString>& clientNonce);
    // Records the answer on the card and starts its scripted follow-up.
    void answerWidget(const QString& agentId, const QString& entryId, const QString& value);
    // Starts a computer rebuild play and answers its operation id.
    QString startRecreate(bool force);

    // --- Operations on the world ---

    // Gives the event to every open stream; lost when none is open.
    void emit(const BackendEvent& event);
    // Adds the entry at the end of the agent's chat (creating the chat),
    // announces it, then the agent's new activity time and preview. An
    // object that is not an entry changes nothing.
    void appendEntry(const QString& agentId, const JSON& entry);
    // Runs `step` after `seconds` × `pace`, unless the demo is gone by then.
    void after(double seconds, std::function<void(DemoBackend&)> step);
    // Applies `change` to the agent and announces it; nothing for an
    // unknown id.
    void changeAgent(const QString& agentId, const std::function<void(Agent&)>& change);
    // Rewrites one entry's raw object and announces it; false (nothing
    // changed or announced) when the chat, the entry or a decodable result
    // is missing.
    bool changeEntry(const QString& agentId, const QString& entryId, const std::function<JSON(const JSON&)>& transform);
    // `changeEntry` setting one key of an object to `value`.
    bool setEntryField(const QString& agentId, const QString& entryId, const QString& key, const JSON& value);

    // A copy of one chat; empty when the demo has none.
    QList<Entry> transcript(const QString& agentId) const;
    QList<Agent> agents() const;
    JSON hostSettings() const;
    // How many event streams are open.
    int openStreams() const;

    // Records and announces a step of the computer rebuild.
    void setMigrationPhase(MigrationPhase phase, const QString& operationId);
    // The week's credits the demo account has used, of its 2,000.
    void setCreditsUsed(double used) { m_creditsUsed = used; }
    // While set, every message sent is refused, as a failing service would.
    void setRefusingSends(bool refusing) { m_refusingSends = refusing; }

    // The scripted flows.
    void introduce(const QString& agentId);
    void hire(const QString& answeredAgentId);

private:
    double m_creditsUsed = 684;
    bool m_refusingSends = false;
    struct State;
    struct Private;
    struct Call;
    using Row = JSON (*)(DemoBackend&, const Call&);

    // The dispatcher's rows, by exact method name.
    static const QHash<QString, Row>& dispatchTable();
    // The methods `worldCall` answers: groups, trays, channels, files and
    // the computer's questions.
    static const QSet<QString>& worldMethods();
    JSON worldCall(const QString& method, const JSON& args);
    // The agent's channels after the change ("connect", "disconnect" or
    // "refresh" of the platform), as the service answers them.
    JSON channels(const QString& agentId, const QString& platform, const QString& change);
    // Dismisses one tray, or all of them without an id, and announces it.
    JSON dismissTrays(const std::optional<QString>& trayId);

    // Dispatcher rows that need more than one line.
    JSON mergeHostSettings(const JSON& args);
    void deleteAgents(const QSet<QString>& ids);
    std::optional<Agent> duplicateAgent(const QString& agentId);
    QString insertAgent(Agent agent);
    QList<JSON> routinesOf(const QString& agentId) const;
    JSON allRoutines() const;
    JSON routineCall(const QString& method, const JSON& args);
    JSON pluginCall(const QString& action, const JSON::Array& args);
    // The platforms a routine's listener can hear: Slack once its connector
    // is connected, GitHub never.
    JSON listenerIntegrations() const;
    JSON voiceCall(const JSON& args);
    // Watches the demo's call engine: a call that was talked in, once it
    // ends, stays in its chat as its spoken lines, as the service keeps a
    // settled call record.
    void fileFinishedCalls();
    JSON search(const QString& query, bool media) const;
    JSON computerStatus(const QString& agentId);

    // Card flows.
    void sendDraft(const QString& agentId, const QString& entryId, const JSON& args);
    JSON startFlightBooking(const QString& agentId);
    JSON submitFlightPassengers(const QString& agentId, const QString& entryId, const JSON& args);
    void answerPurchase(const QString& agentId, const QString& entryId, const JSON& args);
    void buyProduct(const QString& agentId, const QString& entryId, const JSON& args);
    void handBack(const QString& agentId, const QString& word);
    // An id made of `prefix` and the time that no entry of the chat has yet.
    QString freshEntryId(const QString& agentId, const QString& prefix);

    // The scripted answer to a message: the chat's agent answers, in a
    // group its chief of staff.
    // `inThread`: the user's message when it was written in a reply thread;
    // the answer then replies to it in the same thread.
    void streamReply(const QString& chatId, const QString& prompt, const std::optional<QString>& inThread);
    void upsertReply(const QString& chatId, const JSON& entry, bool last);

    void dropStream(quint64 id);
    double nowMs() const;

    const double m_pace;
    const std::shared_ptr<CallEngine> m_call;
    Clock& m_clock;
    Sleeper& m_sleeper;
    std::unique_ptr<Private> d;
};

} // namespace pelmar
