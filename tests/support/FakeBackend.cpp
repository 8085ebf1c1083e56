/*
 * Answers the backend interface from replies that tests script per key, with no service behind it.
 * An ordinary operation packs its arguments into a JSON object and hands them with its lookup keys
 * to `reply`, which records the call, picks a reply, waits out its delay or hold and answers or
 * throws; the operation then turns that JSON into its own result type. Events take a separate
 * path: `events` registers a channel that `emit` and `endStreams` reach through the shared
 * `Streams` state. Only that state has a lock, so scripting, calling and reading `calls` belong on
 * one thread.
 */
#include "support/FakeBackend.h"

#include "core/backend/AnswerReading.h"
#include "core/gateway/GatewayError.h"
#include "core/wire/JSONRead.h"

namespace pelmar::test {

// Held by shared pointer, so that a stream's cancel callback, which keeps just a weak one, may run
// after the backend is gone. Each entry of `open` pairs a channel with an id by which that
// callback finds its own entry again; ids start at 1 and are not reused. `ended` counts
// cancellations and is left alone by `endStreams`.
struct FakeBackend::Streams {
    std::mutex mutex;
    QList<std::pair<int, Channel<BackendEvent>>> open;
    int nextId = 0;
    int ended = 0;
};

namespace {

// An absent value leaves its key out instead of storing null, so a test can tell an argument that
// was not given.
void put(JSON::Object& object, const QString& key, const std::optional<QString>& value)
{
    if (value)
        object.insert(key, *value);
}

// Lists the keys in the order `reply` searches them, the most specific first, and never returns an
// empty list. `rpcAwake` with `getCatalog` gives "rpcAwake:getCatalog", then "rpc:getCatalog";
// `rpc` gives the second alone, as both would be the same.
QStringList rpcKeys(const QString& path, const QString& method, const JSON& params = {})
{
    QStringList keys{path + u':' + method};
    if (path != u"rpc")
        keys.append(QStringLiteral("rpc:") + method);
    // The connectors' calls share one method: "rpc:desktopMcp:" + action
    // scripts one action alone.
    if (method == u"desktopMcp") {
        // Params that are no object, or whose action is missing or no string, get just the general
        // keys. With the action "list", `rpcAwake` gives "rpc:desktopMcp:list",
        // "rpcAwake:desktopMcp", "rpc:desktopMcp".
        if (const JSON::Object* object = params.objectPtr()) {
            const JSON* named = object->find(u"action");
            if (const std::optional<QString> action = named ? named->stringValue() : std::nullopt)
                keys.prepend(QStringLiteral("rpc:desktopMcp:") + *action);
        }
    }
    return keys;
}

} // namespace

void FakeBackend::Pending::answer(JSON value)
{
    // The null exception marks success: `reply` rethrows whatever non-null failure arrives with
    // the outcome.
    m_channel.send({std::move(value), nullptr});
}

FakeBackend::FakeBackend(Sleeper* sleeper) : m_sleeper(sleeper), m_streams(std::make_shared<Streams>()) {}

FakeBackend::~FakeBackend()
{
    endStreams();
}

void FakeBackend::enqueue(const QString& key, Reply reply)
{
    // Creates the queue on first use. `reply` leaves a drained queue in the hash, which is why it
    // tests for an empty queue as well as a missing one.
    m_replies[key].push_back(std::move(reply));
}

void FakeBackend::answer(const QString& key, JSON answer, std::chrono::milliseconds delay)
{
    enqueue(key, Reply{std::move(answer), nullptr, delay, nullptr});
}

std::shared_ptr<FakeBackend::Pending> FakeBackend::hold(const QString& key)
{
    // The queued reply and the test share this one object: the call waits on its channel while the
    // test answers through the returned pointer. It takes its turn like other replies, so after
    // one plain `answer` for the key it is the second call that is held.
    auto pending = std::make_shared<Pending>();
    enqueue(key, Reply{JSON(), nullptr, {}, pending});
    return pending;
}

void FakeBackend::setFallback(const QString& key, Reply reply)
{
    // A later fallback for the same key replaces the earlier one.
    m_fallbacks.insert(key, std::move(reply));
}

int FakeBackend::count(const QString& name) const
{
    // Matches the recorded name in full: a `getCatalog` call made through `rpcAwake` counts under
    // "rpcAwake:getCatalog", not under "rpc:getCatalog".
    return int(std::count_if(calls.begin(), calls.end(), [&](const Call& call) { return call.name == name; }));
}

QList<JSON> FakeBackend::argsOf(const QString& name) const
{
    QList<JSON> args;
    for (const Call& call : calls) {
        if (call.name == name)
            args.append(call.args);
    }
    return args;
}

JSON FakeBackend::lastArgs(const QString& name) const
{
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        if (it->name == name)
            return it->args;
    }
    return JSON();
}

QStringList FakeBackend::callNames() const
{
    QStringList names;
    for (const Call& call : calls)
        names.append(call.name);
    return names;
}

void FakeBackend::emit(const BackendEvent& event)
{
    // The lock keeps streams from being added or removed during the loop. Events are not stored,
    // so one sent before a stream is opened does not reach it.
    std::lock_guard lock(m_streams->mutex);
    for (const auto& [id, channel] : m_streams->open)
        channel.send(event);
}

void FakeBackend::endStreams()
{
    decltype(Streams::open) open;
    {
        // Takes the list out under the lock and closes the channels after releasing it. A reader's
        // cancel callback locks the same mutex, which is not recursive, so closing under the lock
        // could deadlock if a close led to a cancel.
        std::lock_guard lock(m_streams->mutex);
        open.swap(m_streams->open);
    }
    for (const auto& [id, channel] : open)
        channel.close();
}

int FakeBackend::openStreams() const
{
    std::lock_guard lock(m_streams->mutex);
    return int(m_streams->open.size());
}

int FakeBackend::endedStreams() const
{
    std::lock_guard lock(m_streams->mutex);
    return m_streams->ended;
}

// QCoro starts a task at once, so a call is recorded and its reply chosen when the operation is
// invoked, not when its result is awaited. Replies therefore go out in call order even if the
// waits end in another. Parameters are taken by value because the coroutine can outlive the
// caller's arguments.
QCoro::Task<std::optional<JSON>> FakeBackend::reply(QStringList keys, JSON args, CancelToken token)
{
    // An action's own key is looked up first but recorded under its method.
    const bool action = keys.first().startsWith(u"rpc:desktopMcp:");
    // Index 1 exists whenever the action key does, since `rpcKeys` puts that key in front of a
    // list that already has one.
    calls.append({keys.at(action ? 1 : 0), std::move(args)});
    std::optional<Reply> chosen;
    // Searches the queues of all keys before looking at a fallback. A reply queued under
    // "rpc:getCatalog" thus wins over a fallback set for "rpcAwake:getCatalog", although the
    // latter is more specific.
    for (const QString& key : keys) {
        if (auto queue = m_replies.find(key); queue != m_replies.end() && !queue->empty()) {
            chosen = std::move(queue->front());
            queue->pop_front();
            break;
        }
    }
    // The fallback is copied and stays in place, so it can answer again; a queued reply is moved
    // out and used once.
    for (qsizetype i = 0; !chosen && i < keys.size(); ++i) {
        if (auto fallback = m_fallbacks.find(keys[i]); fallback != m_fallbacks.end())
            chosen = *fallback;
    }
    // No value means unscripted, which differs from a scripted JSON null. Operations with a
    // default in the interface rely on this: null is read as their answer, while no value sends
    // them to the base class.
    if (!chosen) {
        if (strict)
            throw GatewayError(QStringLiteral("No scripted answer for ") + keys.first(), true);
        co_return std::nullopt;
    }

    // Nothing of the backend is touched past this point: a test may drop it
    // while the call waits.
    Sleeper& sleeper = m_sleeper ? *m_sleeper : Sleeper::system();
    // Without a delay the coroutine does not suspend here, so a plain reply is ready as soon as
    // the operation returns.
    if (chosen->delay.count() > 0)
        co_await sleeper.sleep(chosen->delay, token);
    JSON answer = chosen->answer;
    std::exception_ptr failure = chosen->failure;
    if (chosen->pending) {
        // Set before waiting, so a test can poll `reached` to learn that the call has got this
        // far; a delay on the same reply is waited out first.
        chosen->pending->m_reached = true;
        auto next = chosen->pending->m_channel.receive(token);
        auto outcome = co_await std::move(next);
        // When the wait ends without an outcome, the reply's own answer and failure stand. For one
        // made by `hold` these are JSON null and no failure, so the call returns null instead of
        // throwing.
        if (outcome) {
            answer = outcome->answer;
            failure = outcome->failure;
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return answer;
}

QCoro::Task<QList<Agent>> FakeBackend::listAgents()
{
    // An unscripted call is read as JSON null, which gives an empty roster.
    auto task = reply({QStringLiteral("listAgents")}, JSON::Object{});
    const auto answer = co_await std::move(task);
    co_return AnswerReading::roster(answer.value_or(JSON()));
}

QCoro::Task<TranscriptPage> FakeBackend::openAgentTail(QString agentId)
{
    auto task = reply({QStringLiteral("openAgentTail")}, JSON::object({{"agentId", agentId}}));
    const auto answer = co_await std::move(task);
    co_return AnswerReading::page(answer.value_or(JSON()));
}

QCoro::Task<TranscriptPage> FakeBackend::transcriptPage(QString agentId, std::optional<qint64> before)
{
    // `before` is recorded only when given, so a request for the newest page has `agentId` as its
    // sole argument.
    JSON::Object args{{"agentId", agentId}};
    if (before)
        args.insert(QStringLiteral("before"), *before);
    auto task = reply({QStringLiteral("transcriptPage")}, JSON(std::move(args)));
    const auto answer = co_await std::move(task);
    // Even a scripted null is read as a page here; only an unscripted call goes on to the
    // interface's default.
    if (answer)
        co_return AnswerReading::page(*answer);
    auto fallback = AgentBackend::transcriptPage(std::move(agentId), before);
    co_return co_await std::move(fallback);
}

QCoro::Task<QList<Entry>> FakeBackend::getAgentTranscriptTail(QString agentId, qint64 limit)
{
    auto task =
        reply({QStringLiteral("getAgentTranscriptTail")}, JSON::object({{"agentId", agentId}, {"limit", limit}}));
    const auto answer = co_await std::move(task);
    if (answer)
        co_return AnswerReading::entries(*answer);
    auto fallback = AgentBackend::getAgentTranscriptTail(std::move(agentId), limit);
    co_return co_await std::move(fallback);
}

QCoro::Task<> FakeBackend::sendPrompt(QString agentId, QString prompt, QList<AttachmentRef> attachments,
                                      SendOptions options, std::optional<QString> clientNonce)
{
    // Attachments are reduced to path and name in the record. `isFork` is always present, while
    // the optional settings appear only when set. The scripted answer is dropped, so a script
    // matters here just for its failure, delay or hold.
    JSON::Array files;
    for (const AttachmentRef& attachment : attachments)
        files.append(JSON::object({{"path", attachment.path}, {"name", attachment.name}}));
    JSON::Object args{{"agentId", agentId}, {"prompt", prompt}, {"attachments", files}, {"isFork", options.isFork}};
    put(args, QStringLiteral("replyTo"), options.replyTo);
    put(args, QStringLiteral("richText"), options.richText);
    if (options.composedAtMs)
        args.insert(QStringLiteral("composedAtMs"), *options.composedAtMs);
    put(args, QStringLiteral("clientNonce"), clientNonce);
    auto task = reply({QStringLiteral("sendPrompt")}, JSON(std::move(args)));
    co_await std::move(task);
}

QCoro::Task<> FakeBackend::setAgentUnread(QString agentId)
{
    // Never fails, as the interface promises.
    try {
        // The failure that `strict` raises is swallowed too, so an unscripted call shows up in
        // `calls` but not as an error.
        auto task = reply({QStringLiteral("setAgentUnread")}, JSON::object({{"agentId", agentId}}));
        co_await std::move(task);
    } catch (...) {
    }
}

// Shared end of the `createAgent` overloads, which therefore use one script key and differ only in
// their recorded arguments. The id may be a bare non-empty string or sit under "agent". An
// unscripted call yields null, which holds no id, so it throws even without `strict`.
QCoro::Task<QString> FakeBackend::newAgent(JSON args)
{
    auto task = reply({QStringLiteral("createAgent")}, std::move(args));
    const JSON answer = (co_await std::move(task)).value_or(JSON());
    if (const QString* id = answer.stringPtr(); id && !id->isEmpty())
        co_return *id;
    if (const JSON* agent = answer.find(u"agent")) {
        if (auto id = JSONRead::text(*agent, u"id"))
            co_return *id;
    }
    throw GatewayError(QStringLiteral("gateway createAgent failed: no agent in the answer"), true, std::nullopt,
                       QStringLiteral("createAgent"));
}

QCoro::Task<QString> FakeBackend::createAgent(QString name, std::optional<QString> avatarShape)
{
    JSON::Object args{{"name", name}};
    put(args, QStringLiteral("avatarShape"), avatarShape);
    return newAgent(JSON(std::move(args)));
}

QCoro::Task<QString> FakeBackend::createAgent(QString name, std::optional<QString> avatarShape,
                                              std::optional<QString> voiceId)
{
    JSON::Object args{{"name", name}};
    put(args, QStringLiteral("avatarShape"), avatarShape);
    put(args, QStringLiteral("voiceId"), voiceId);
    return newAgent(JSON(std::move(args)));
}

QCoro::Task<QString> FakeBackend::createAgent(QString name, QString title, std::optional<QString> avatarShape,
                                              std::optional<QString> voiceId)
{
    JSON::Object args{{"name", name}, {"title", title}};
    put(args, QStringLiteral("avatarShape"), avatarShape);
    put(args, QStringLiteral("voiceId"), voiceId);
    return newAgent(JSON(std::move(args)));
}

QCoro::Task<QString> FakeBackend::createAgent(QString name, QString title, QString description,
                                              std::optional<QString> avatarShape, std::optional<QString> voiceId)
{
    JSON::Object args{{"name", name}, {"title", title}, {"description", description}};
    put(args, QStringLiteral("avatarShape"), avatarShape);
    put(args, QStringLiteral("voiceId"), voiceId);
    return newAgent(JSON(std::move(args)));
}

QCoro::Task<QString> FakeBackend::createGroup(QString name, QStringList memberIds)
{
    auto task = reply({QStringLiteral("createGroup")},
                      JSON::object({{"name", name}, {"memberIds", JSON::fromStrings(memberIds)}}));
    const JSON answer = (co_await std::move(task)).value_or(JSON());
    if (const QString* id = answer.stringPtr(); id && !id->isEmpty())
        co_return *id;
    if (const JSON* agent = answer.find(u"agent")) {
        if (auto id = JSONRead::text(*agent, u"id"))
            co_return *id;
    }
    // Unlike `newAgent`, this also takes an id at the top level, tried last: {"id": "g1"} gives
    // "g1".
    if (auto id = JSONRead::text(answer, u"id"))
        co_return *id;
    throw GatewayError(QStringLiteral("gateway createGroup failed: no group in the answer"), true, std::nullopt,
                       QStringLiteral("createGroup"));
}

QCoro::Task<> FakeBackend::respondToWidget(QString agentId, QString entryId, QString value)
{
    auto task = reply({QStringLiteral("respondToWidget")},
                      JSON::object({{"agentId", agentId}, {"entryId", entryId}, {"value", value}}));
    co_await std::move(task);
}

QCoro::Task<> FakeBackend::updateAgent(QString agentId, QString name, QString title, QString description)
{
    auto task =
        reply({QStringLiteral("updateAgent")},
              JSON::object({{"agentId", agentId}, {"name", name}, {"title", title}, {"description", description}}));
    co_await std::move(task);
}

QCoro::Task<QList<JSON>> FakeBackend::getAgentAutomations(QString agentId)
{
    auto task = reply({QStringLiteral("getAgentAutomations")}, JSON::object({{"agentId", agentId}}));
    const auto answer = co_await std::move(task);
    co_return AnswerReading::automations(answer.value_or(JSON()));
}

// Records the call directly, with no script lookup, so `strict` has no effect. The channel is
// listed before the stream is returned, so an `emit` right afterwards already reaches it.
BackendEventStream FakeBackend::events()
{
    calls.append({QStringLiteral("events"), JSON::Object{}});
    Channel<BackendEvent> channel;
    CancelToken token;
    int id = 0;
    {
        std::lock_guard lock(m_streams->mutex);
        id = ++m_streams->nextId;
        m_streams->open.append({id, channel});
    }
    std::weak_ptr<Streams> weak = m_streams;
    // Runs when the reader cancels. It captures the channel by value and the state weakly, so it
    // still closes the channel after the backend is destroyed and then skips the bookkeeping. With
    // two streams open, cancelling the first leaves one open and one ended.
    token.onCancel([weak, id, channel] {
        channel.close();
        if (auto streams = weak.lock()) {
            std::lock_guard lock(streams->mutex);
            streams->open.removeIf([id](const auto& open) { return open.first == id; });
            ++streams->ended;
        }
    });
    return BackendEventStream(channel, token);
}

QCoro::Task<JSON> FakeBackend::rpc(QString method, JSON params)
{
    // `params` is used twice in this call and the order in which arguments are evaluated is
    // unspecified, so moving it into the second could leave `rpcKeys` an emptied value.
    auto task = reply(rpcKeys(QStringLiteral("rpc"), method, params), params);
    co_return (co_await std::move(task)).value_or(JSON());
}

QCoro::Task<JSON> FakeBackend::rpcIfAwake(QString method, JSON params)
{
    auto task = reply(rpcKeys(QStringLiteral("rpcIfAwake"), method, params), params);
    co_return (co_await std::move(task)).value_or(JSON());
}

QCoro::Task<JSON> FakeBackend::rpcAwake(QString method, JSON params, CancelToken token)
{
    // The token reaches the delay or hold inside `reply`; `rpc` and `rpcIfAwake` have none to
    // pass.
    auto task = reply(rpcKeys(QStringLiteral("rpcAwake"), method, params), params, token);
    co_return (co_await std::move(task)).value_or(JSON());
}

// The key holds the path alone. Calls with different HTTP methods on one path share a queue and
// are told apart by the recorded "method".
QCoro::Task<JSON> FakeBackend::callAPI(QString path, std::optional<QString> method, std::optional<JSON> body)
{
    JSON::Object args;
    put(args, QStringLiteral("method"), method);
    if (body)
        args.insert(QStringLiteral("body"), *body);
    auto task = reply({QStringLiteral("api:") + path}, JSON(std::move(args)));
    co_return (co_await std::move(task)).value_or(JSON());
}

QCoro::Task<ScreenState> FakeBackend::ensureZezidudBox(QString agentId)
{
    auto task = reply({QStringLiteral("ensureZezidudBox")}, JSON::object({{"agentId", agentId}}));
    const JSON answer = (co_await std::move(task)).value_or(JSON());
    // Parts missing from the answer keep the defaults of `ScreenState`, so a script needs to name
    // only those the test looks at.
    ScreenState state;
    if (const QString* text = JSONRead::string(answer, u"state"))
        state.state = *text;
    if (const JSON* pull = answer.find(u"pull"))
        state.percent = JSONRead::whole(*pull, u"percent");
    if (auto socket = JSONRead::text(answer, u"socket"))
        state.socket = QUrl(*socket);
    co_return state;
}

QCoro::Task<std::optional<QUrl>> FakeBackend::screenURL(QString address)
{
    auto task = reply({QStringLiteral("screenURL")}, JSON::object({{"address", address}}));
    const auto answer = co_await std::move(task);
    // Only a JSON string becomes a URL; an unscripted call, null or another type gives none.
    if (const QString* url = answer ? answer->stringPtr() : nullptr)
        co_return QUrl(*url);
    co_return std::nullopt;
}

QCoro::Task<RecreateAnswer> FakeBackend::recreateTarnBox(bool force)
{
    auto task = reply({QStringLiteral("recreateTarnBox")}, JSON::object({{"force", force}}));
    const auto answer = co_await std::move(task);
    if (answer)
        co_return RecreateAnswer::fromJSON(*answer, true);
    auto fallback = AgentBackend::recreateTarnBox(force);
    co_return co_await std::move(fallback);
}

QCoro::Task<RecreateAnswer> FakeBackend::forceRecreateTarnBox()
{
    auto task = reply({QStringLiteral("forceRecreateTarnBox")}, JSON::Object{});
    const auto answer = co_await std::move(task);
    if (answer)
        co_return RecreateAnswer::fromJSON(*answer, false);
    auto fallback = AgentBackend::forceRecreateTarnBox();
    co_return co_await std::move(fallback);
}

QCoro::Task<std::optional<MigrationEvent>> FakeBackend::latestMigration()
{
    auto task = reply({QStringLiteral("latestMigration")}, JSON::Object{});
    const auto answer = co_await std::move(task);
    co_return answer ? MigrationEvent::decode(*answer) : std::nullopt;
}

QCoro::Task<JSON> FakeBackend::callDashboard(QString method, JSON params)
{
    // Copies `params`, because the interface's default below needs them again when nothing is
    // scripted.
    auto task = reply({QStringLiteral("dashboard:") + method}, params);
    const auto answer = co_await std::move(task);
    if (answer)
        co_return *answer;
    auto fallback = AgentBackend::callDashboard(std::move(method), std::move(params));
    co_return co_await std::move(fallback);
}

QCoro::Task<QString> FakeBackend::transcribeAudio(QByteArray audio, QString mimeType)
{
    // The audio is recorded as base64 text: the bytes "abc" appear as "YWJj". A scripted answer
    // that is no string gives an empty transcript.
    auto task = reply({QStringLiteral("transcribeAudio")},
                      JSON::object({{"audioBase64", QString::fromLatin1(audio.toBase64())}, {"mimeType", mimeType}}));
    const auto answer = co_await std::move(task);
    if (answer)
        co_return answer->stringValue().value_or(QString());
    auto fallback = AgentBackend::transcribeAudio(std::move(audio), std::move(mimeType));
    co_return co_await std::move(fallback);
}

QCoro::Task<std::optional<Gateway::Rest>> FakeBackend::currentRest()
{
    // Reads the public `rest` member instead of a script, so queued replies, fallbacks and
    // `strict` do not apply; `clearRest` works the same way.
    calls.append({QStringLiteral("currentRest"), JSON::Object{}});
    co_return std::optional<Gateway::Rest>(rest);
}

QCoro::Task<> FakeBackend::clearRest()
{
    calls.append({QStringLiteral("clearRest"), JSON::Object{}});
    rest.reset();
    // Nothing is awaited in this body, so this statement is what makes it a coroutine.
    co_return;
}

} // namespace pelmar::test
