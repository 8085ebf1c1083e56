/*
 * Parses one gateway answer into platforms and connections, works out what each platform's row
 * shows, and runs the calls that read or change them. `fetch` goes straight to `call`, which races
 * a backend task against a timer task over one channel and decodes the answer if it comes first.
 * The three changes go through `change`, which tries `call` and then `fetch` if that gave nothing.
 * `detailLine` starts from `rowState`, so the order of checks there also settles the row's second
 * line. A view is a plain value: a new answer makes a new one and leaves the old untouched.
 */
#include "core/connectors/ChannelsView.h"

#include "core/backend/AgentBackend.h"
#include "core/base/Channel.h"
#include "core/base/Clock.h"
#include "core/common/L10n.h"
#include "core/connectors/ConnectorStore.h"
#include "core/plugins/AppsComingSoon.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

namespace {

using ChannelAnswer = std::optional<JSON>;

void detach(QCoro::Task<> task)
{
    // The task is handed over as a parameter because parameters live in the coroutine's frame. A
    // capture would live in the lambda object, which is gone once this statement ends while the
    // coroutine may still be suspended.
    [](QCoro::Task<> running) -> QCoro::Task<> {
        try {
            // Nobody awaits a detached task, so an exception has to end here.
            co_await std::move(running);
        } catch (...) {
        }
    }(std::move(task));
}

// The call's answer, or none when it failed, goes to `first`. Errors are
// dropped unread: the token of a refused connect may be in them.
QCoro::Task<> answerInto(std::shared_ptr<AgentBackend> backend, QString method, JSON params, bool wake,
                         Channel<ChannelAnswer> first)
{
    ChannelAnswer answer;
    try {
        // The task holds its own share of the backend, so the backend stays alive even when the
        // answer comes after `call` has returned.
        auto call = wake ? backend->rpc(method, params) : backend->rpcIfAwake(method, params);
        answer = co_await std::move(call);
    } catch (...) {
    }
    // This is reached after a failure too. Without it `call` would learn of a failed request only
    // when the timer ran out.
    first.send(std::move(answer));
}

QCoro::Task<> timeoutInto(Sleeper& sleeper, CancelToken token, Channel<ChannelAnswer> first)
{
    try {
        // The sleeper is held by reference and must outlive this wait.
        auto wait = sleeper.sleep(ChannelsView::timeout, token);
        co_await std::move(wait);
    } catch (...) {
        // A sleep that ends by throwing sends nothing, so only a wait that ran its full length
        // counts as a timeout.
        co_return;
    }
    first.send(std::nullopt);
}

const QString discord = QStringLiteral("discord");
const QString slack = QStringLiteral("slack");

// A change whose outcome is unknown: the channels are read again.
QCoro::Task<std::optional<ChannelsView>> change(std::shared_ptr<ConnectorStore> store, QString agentId, QString method,
                                                JSON params)
{
    // The store is copied here, not moved, because the fallback below still needs it.
    auto call = ChannelsView::call(store, std::move(method), std::move(params), true);
    auto changed = co_await std::move(call);
    if (changed)
        co_return changed;
    // The second read has a time limit of its own, so a change that times out can take up to 15 +
    // 15 = 30 seconds before the caller hears anything.
    auto fetch = ChannelsView::fetch(std::move(store), std::move(agentId), true);
    co_return co_await std::move(fetch);
}

} // namespace

const ChannelsView& ChannelsView::empty()
{
    // Built on first use and shared from then on, so callers may keep the reference.
    static const ChannelsView view;
    return view;
}

const QString& ChannelsView::noConnectorsText()
{
    // Translated once, on the first call; later calls return that same text.
    static const QString text = L10n::string("No connectors available.");
    return text;
}

std::optional<ChannelsView> ChannelsView::decode(const JSON& value)
{
    if (!value.objectPtr())
        return std::nullopt;
    const JSON::Array* manifests = JSONRead::array(value, u"manifests");
    const JSON::Array* connections = JSONRead::array(value, u"connections");
    // Both arrays must be present, but they may be empty: that decodes to a view without rows,
    // which differs from the none given for an unreadable answer.
    if (!manifests || !connections)
        return std::nullopt;
    ChannelsView view;
    for (const JSON& element : *manifests) {
        const QString* platform = element.objectPtr() ? JSONRead::string(element, u"platform") : nullptr;
        if (!platform)
            continue;
        // The platform id stands in for a missing display name. A missing availability counts as
        // "coming-soon", so `rowState` does not offer a platform the gateway said nothing about.
        view.manifests.append(Manifest{*platform, JSONRead::stringOr(element, u"displayName", *platform),
                                       JSONRead::stringOr(element, u"blurb"),
                                       JSONRead::stringOr(element, u"credentialLabel"),
                                       JSONRead::stringOr(element, u"availability", QStringLiteral("coming-soon"))});
    }
    for (const JSON& element : *connections) {
        const QString* platform = element.objectPtr() ? JSONRead::string(element, u"platform") : nullptr;
        if (!platform)
            continue;
        view.connections.append(Connection{*platform, JSONRead::stringOr(element, u"label"),
                                           JSONRead::stringOr(element, u"status"),
                                           JSONRead::optString(element, u"detail")});
    }
    return view;
}

QString ChannelsView::Manifest::summary() const
{
    if (platform == discord)
        return L10n::string("Servers and DMs");
    if (platform == slack)
        return L10n::string("Channels and DMs");
    return blurb;
}

QString ChannelsView::Manifest::credentialTitle() const
{
    if (platform == discord)
        return L10n::string("Bot token");
    if (platform == slack)
        return L10n::string("App token and bot token");
    // This must come before `at(0)` below, which may not be called on an empty string.
    if (credentialLabel.isEmpty())
        return {};
    // The first character, a surrogate pair included, in upper case.
    const qsizetype width = credentialLabel.at(0).isHighSurrogate() && credentialLabel.size() > 1 ? 2 : 1;
    // Only the first character changes, so "bot API key" becomes "Bot API key" and later capitals
    // survive.
    return credentialLabel.left(width).toUpper() + credentialLabel.mid(width);
}

std::optional<QString> ChannelsView::RowState::statusText() const
{
    if (std::holds_alternative<Error>(value))
        return L10n::string("Needs attention");
    if (std::holds_alternative<ComingSoon>(value))
        return AppsComingSoon::label();
    if (std::holds_alternative<Connected>(value))
        return L10n::string("Connected");
    if (std::holds_alternative<Connecting>(value)) {
        const QString entry = L10n::string("channel.connecting");
        // Getting the key itself back means there is no entry under it, so the plain English
        // wording is looked up instead of showing the key to the user.
        return entry == u"channel.connecting" ? L10n::string("Connecting") : entry;
    }
    // Only `Available` is left at this point.
    return std::nullopt;
}

std::optional<ChannelsView::Connection> ChannelsView::connection(const Manifest& manifest) const
{
    // If the gateway lists a platform twice, the first connection wins, for the row's state and
    // its label alike.
    for (const Connection& each : connections) {
        if (each.platform == manifest.platform)
            return each;
    }
    return std::nullopt;
}

ChannelsView::RowState ChannelsView::rowState(const Manifest& manifest) const
{
    // Checked before the connections, so a platform marked as coming soon shows that even if the
    // agent has a connection on it.
    if (manifest.availability == u"coming-soon")
        return {RowState::ComingSoon{}};
    const auto found = connection(manifest);
    if (!found)
        return {RowState::Available{}};
    if (found->status == u"connected")
        return {RowState::Connected{}};
    if (found->status == u"error")
        return {RowState::Error{found->detail}};
    // Every other status lands here, including an empty one from an element that had no "status".
    return {RowState::Connecting{}};
}

QString ChannelsView::detailLine(const Manifest& manifest) const
{
    const RowState state = rowState(manifest);
    if (const auto* error = std::get_if<RowState::Error>(&state.value))
        return error->detail ? *error->detail : L10n::string("Couldn't connect");
    if (std::holds_alternative<RowState::Connected>(state.value)) {
        const auto found = connection(manifest);
        // A connected platform with an empty label falls through to the summary, so a connected
        // Slack row then reads "Channels and DMs".
        if (found && !found->label.isEmpty())
            return found->label;
    }
    return manifest.summary();
}

bool ChannelsView::hasContent() const
{
    for (const Manifest& manifest : manifests) {
        if (manifest.availability == u"available")
            return true;
    }
    // A connection counts even when its platform is not among the manifests.
    return !connections.isEmpty();
}

QCoro::Task<std::optional<ChannelsView>> ChannelsView::call(std::shared_ptr<ConnectorStore> store, QString method,
                                                            JSON params, bool wake)
{
    // Taken once and held for the whole call, so the check and the request use the same backend.
    const std::shared_ptr<AgentBackend> backend = store->backend();
    if (!backend)
        co_return std::nullopt;
    // The first of the call and the timer decides; the other's result goes
    // into a closed channel and is dropped. The backend call itself cannot
    // be cancelled, so a late answer still ends its own task.
    Channel<ChannelAnswer> first;
    // Lets the winner end the timer task early, so that it does not sleep out the rest of the 15
    // seconds.
    CancelToken timer;
    // QCoro tasks start running when they are created, so both racers are under way before the
    // receive below. Each gets a copy of `first`, and the copies have to refer to one channel for
    // the race to work.
    detach(answerInto(backend, std::move(method), std::move(params), wake, first));
    detach(timeoutInto(store->sleeper(), timer, first));
    auto receive = first.receive();
    const std::optional<ChannelAnswer> got = co_await std::move(receive);
    timer.cancel();
    first.close();
    // There are two layers of optional: the outer one belongs to the receive, the inner one is
    // what a racer sent, none for a failed call or a timeout. Both must hold a value before the
    // double dereference below.
    if (!got || !*got)
        co_return std::nullopt;
    co_return decode(**got);
}

QCoro::Task<std::optional<ChannelsView>> ChannelsView::fetch(std::shared_ptr<ConnectorStore> store, QString agentId,
                                                             bool wake)
{
    // The caller's `wake` is passed on only here; changes and the read that follows them always
    // use true.
    auto read = call(std::move(store), QStringLiteral("getAgentChannels"),
                     JSON::object({{QStringLiteral("id"), agentId}}), wake);
    co_return co_await std::move(read);
}

QCoro::Task<std::optional<ChannelsView>> ChannelsView::connect(std::shared_ptr<ConnectorStore> store, QString agentId,
                                                               QString platform, QString token)
{
    // Built as a separate statement because the next one moves `agentId` away. Within a single
    // call the order in which arguments are evaluated is not fixed, so the id could already be
    // empty when the object is made.
    JSON params = JSON::object({{QStringLiteral("id"), agentId},
                                {QStringLiteral("platform"), platform},
                                {QStringLiteral("token"), token}});
    auto done = change(std::move(store), std::move(agentId), QStringLiteral("connectChannel"), std::move(params));
    co_return co_await std::move(done);
}

QCoro::Task<std::optional<ChannelsView>> ChannelsView::refresh(std::shared_ptr<ConnectorStore> store, QString agentId,
                                                               QString platform)
{
    JSON params = JSON::object({{QStringLiteral("id"), agentId}, {QStringLiteral("platform"), platform}});
    // The answer to a change is decoded as a full set of channels, so the caller can replace its
    // view with the result.
    auto done = change(std::move(store), std::move(agentId), QStringLiteral("refreshChannel"), std::move(params));
    co_return co_await std::move(done);
}

QCoro::Task<std::optional<ChannelsView>> ChannelsView::disconnect(std::shared_ptr<ConnectorStore> store,
                                                                  QString agentId, QString platform)
{
    JSON params = JSON::object({{QStringLiteral("id"), agentId}, {QStringLiteral("platform"), platform}});
    // None here means that the change and the read after it both gave nothing, so the caller
    // cannot tell whether the platform is still connected.
    auto done = change(std::move(store), std::move(agentId), QStringLiteral("disconnectChannel"), std::move(params));
    co_return co_await std::move(done);
}

} // namespace pelmar
