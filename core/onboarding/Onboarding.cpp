/*
 * Decides whether an account still needs its first run and carries that run out through the
 * store's backend. checkFirstRun goes from the cheapest evidence to the dearest and stops at the
 * first that settles it. setUp waits for the computer, then for the name step that saveName ends,
 * and then creates and starts the first agent. The two meet in the store's FirstRunState, which
 * also keeps the agent's id so that a retry doesn't create a second one.
 */
#include "core/onboarding/Onboarding.h"

#include "core/account/SecureRandom.h"
#include "core/backend/AgentBackend.h"
#include "core/base/Clock.h"
#include "core/common/AppLanguage.h"
#include "core/common/L10n.h"
#include "core/gateway/GatewayError.h"
#include "core/onboarding/FirstRunState.h"
#include "core/onboarding/FirstRunStore.h"
#include "core/onboarding/OnboardingStep.h"
#include "core/wire/JSONRead.h"

namespace pelmar::Onboarding {

namespace {

const QString hasSeenKey = QStringLiteral("hasSeenOnboarding");

GatewayError unreachable()
{
    return GatewayError(unreachableMessage(), false);
}

// A gateway call whose failure does not matter.
QCoro::Task<> callIgnoringFailure(std::shared_ptr<AgentBackend> backend, QString method, JSON params)
{
    try {
        auto call = backend->rpc(std::move(method), std::move(params));
        co_await std::move(call);
    } catch (...) {
    }
}

// Whether the host settings say the first run is done; none when the read
// failed.
QCoro::Task<std::optional<bool>> hasSeenOnboarding(std::shared_ptr<AgentBackend> backend)
{
    try {
        auto call = backend->rpc(QStringLiteral("getHostSettings"), JSON::object({}));
        const JSON settings = co_await std::move(call);
        co_return JSONRead::flag(settings, hasSeenKey);
    } catch (...) {
    }
    co_return std::nullopt;
}

// Turns a failed count into none, which callers keep apart from 0: none means the computer didn't
// answer, 0 that it answered and has no agents.
QCoro::Task<std::optional<qint64>> tryCount(std::shared_ptr<AgentBackend> backend)
{
    try {
        auto count = countAgents(backend);
        co_return co_await std::move(count);
    } catch (...) {
    }
    co_return std::nullopt;
}

JSON hasSeen()
{
    return JSON::object({{hasSeenKey, true}});
}

} // namespace

QString unreachableMessage()
{
    return L10n::string("Can't reach your computer right now. Check your connection and try again.");
}

QCoro::Task<qint64> countAgents(std::shared_ptr<AgentBackend> backend)
{
    auto call = backend->rpc(QStringLiteral("countAgents"), JSON::object({}));
    const JSON answer = co_await std::move(call);
    if (std::optional<qint64> count = answer.intValue())
        co_return *count;
    // An answer without a readable count is taken as 0, so it still counts as the computer having
    // answered.
    co_return JSONRead::whole(answer, u"count").value_or(0);
}

QCoro::Task<bool> computerAnswers(FirstRunStore& store)
{
    const std::shared_ptr<AgentBackend> backend = store.backend();
    if (!backend)
        co_return false;
    auto count = tryCount(backend);
    // A count of 0 is an answer too; only a failed call gives false.
    co_return (co_await std::move(count)).has_value();
}

QCoro::Task<FirstRun> checkFirstRun(FirstRunStore& store)
{
    const std::shared_ptr<AgentBackend> backend = store.backend();
    if (!backend)
        co_return FirstRun::Unknown;

    auto restTask = backend->currentRest();
    const std::optional<Gateway::Rest> rest = co_await std::move(restTask);
    if (rest == Gateway::Rest::Asleep) {
        // A sleeping computer is not woken to answer: the service's copy of
        // the chat list tells as much.
        if (store.agentIds().isEmpty() && store.readsServerCopy()) {
            auto list = store.listAgents();
            co_await std::move(list);
        }
        // If the list is still empty, sleep alone settles nothing and the questions below are
        // asked after all.
        if (!store.agentIds().isEmpty())
            co_return FirstRun::Seen;
    } else if (rest == Gateway::Rest::Absent) {
        // With the computer absent, the roster alone decides and no call is made to it.
        co_return store.agentIds().isEmpty() ? FirstRun::Needed : FirstRun::Seen;
    }

    auto seenTask = hasSeenOnboarding(backend);
    // A failed read is treated like an unset flag: neither proves a first run is needed, so the
    // count is asked next.
    if ((co_await std::move(seenTask)).value_or(false))
        co_return FirstRun::Seen;

    auto countTask = tryCount(backend);
    const std::optional<qint64> count = co_await std::move(countTask);
    // Without a count, an agent in the roster is proof enough. An empty roster gives Unknown, not
    // Needed, so a failed call can't start a first run.
    if (!count)
        co_return store.agentIds().isEmpty() ? FirstRun::Unknown : FirstRun::Seen;
    if (*count < 1)
        co_return FirstRun::Needed;
    // Agents exist but the flag was unset or unread. Writing it lets a later check stop at the
    // settings read; if the write fails, the count leads to Seen again.
    auto mark = callIgnoringFailure(backend, QStringLiteral("setHostSettings"), hasSeen());
    co_await std::move(mark);
    co_return FirstRun::Seen;
}

JSON chiefOfStaffParams(const QString& clientNonce)
{
    return JSON::object({
        {QStringLiteral("name"), QStringLiteral("Pelmar")},
        {QStringLiteral("title"), QStringLiteral("Chief of Staff")},
        {QStringLiteral("description"),
         QStringLiteral("Your Chief of Staff: manages your other Agents and pulls you in for decisions.")},
        {QStringLiteral("templateId"), QStringLiteral("chief-of-staff")},
        {QStringLiteral("avatarShape"), QStringLiteral("clay-pelmar")},
        {QStringLiteral("avatarColor"), QStringLiteral("blue")},
        {QStringLiteral("avatarPngBase64"), nullptr},
        {QStringLiteral("origin"), QStringLiteral("user")},
        {QStringLiteral("isKickstartRequested"), true},
        {QStringLiteral("clientNonce"), clientNonce},
    });
}

// Returns the first agent's id, or none for a returning account. It throws when the backend is
// missing or replaced, when the state goes away, or when creating, starting or marking fails.
// `ready` runs at most once, after the first count that succeeds.
QCoro::Task<std::optional<QString>> setUp(QString origin, std::function<void()> ready, Sleeper& sleeper,
                                          const Clock& clock, FirstRunStore& store)
{
    const std::shared_ptr<AgentBackend> backend = store.backend();
    if (!backend)
        throw unreachable();
    const double start = clock.nowMs();
    const auto elapsed = [&] { return std::chrono::milliseconds(qint64(clock.nowMs() - start)); };

    // Wait for the computer, a minute at most.
    qint64 count = 0;
    bool computerReady = false;
    for (;;) {
        auto ask = tryCount(backend);
        if (const std::optional<qint64> answer = co_await std::move(ask)) {
            count = *answer;
            computerReady = true;
            if (ready)
                ready();
            break;
        }
        // The limit is checked only after a failed ask, so there is at least one. Running out of
        // time isn't an error here: setup goes on with computerReady false.
        if (elapsed() >= computerWait)
            break;
        auto pause = sleeper.sleep(retryDelay);
        co_await std::move(pause);
    }

    // An id left by an earlier attempt skips the name step and the creation and goes straight to
    // the start.
    std::optional<QString> agentId = store.firstRun().agentId;
    if (!agentId) {
        auto named = store.firstRun().nameStepOver();
        if (!co_await std::move(named))
            throw unreachable();
        // The account may have changed while the name step was open. Going on would create the
        // agent through a backend the store no longer uses.
        if (store.backend() != backend)
            throw unreachable();
        // The name step may have lasted long enough for the computer to come back, so it gets one
        // more ask.
        if (!computerReady) {
            auto ask = tryCount(backend);
            if (const std::optional<qint64> answer = co_await std::move(ask)) {
                count = *answer;
                computerReady = true;
                if (ready)
                    ready();
            }
        }

        auto seenTask = hasSeenOnboarding(backend);
        const bool seen = (co_await std::move(seenTask)).value_or(false);
        // A count of 2 with the flag unset still means a returning account. If the computer never
        // answered, count is only its initial 0, so the flag alone decides.
        if (seen || (computerReady && count >= 1)) {
            // A returning account: nothing to make.
            auto mark = callIgnoringFailure(backend, QStringLiteral("setHostSettings"), hasSeen());
            co_await std::move(mark);
        } else {
            auto language = callIgnoringFailure(
                backend, QStringLiteral("setHostSettings"),
                JSON::object({{QStringLiteral("userLanguage"), AppLanguage::currentCode()}}));
            co_await std::move(language);
            auto userName = callIgnoringFailure(backend, QStringLiteral("refreshUserName"), JSON::object({}));
            co_await std::move(userName);

            const QString nonce = origin + QStringLiteral("-onboarding-") + SecureRandom::uuid();
            auto create = backend->rpc(QStringLiteral("createAgent"), chiefOfStaffParams(nonce));
            const JSON answer = co_await std::move(create);
            // The id is accepted in two shapes, {"agent": {"id": ...}} first and then {"id": ...}.
            agentId = JSONRead::text(JSONRead::at(answer, u"agent"), u"id");
            if (!agentId)
                agentId = JSONRead::text(answer, u"id");
            if (!agentId)
                throw GatewayError(QStringLiteral("gateway createAgent failed: no agent in the answer"), false,
                                   std::nullopt, QStringLiteral("createAgent"));
            // Kept before the start below, so that a failed start leaves the id for the retry.
            store.firstRun().agentId = agentId;
        }
    }

    if (agentId) {
        auto kickstart = backend->rpc(QStringLiteral("kickstartAgent"), JSON::object({{QStringLiteral("id"), *agentId}}));
        co_await std::move(kickstart);
        // Unlike the other marks, a failure here is passed on. The flag is set only after the
        // start succeeded, so a failed start doesn't make the first run look done.
        auto mark = backend->rpc(QStringLiteral("setHostSettings"), hasSeen());
        co_await std::move(mark);
    }

    // Time spent waiting above counts towards the minimum, so only the remainder is slept; a setup
    // that throws isn't held back.
    if (const auto spent = elapsed(); spent < minimumShow) {
        auto rest = sleeper.sleep(minimumShow - spent);
        co_await std::move(rest);
    }
    auto refresh = store.refreshRoster();
    co_await std::move(refresh);
    co_return agentId;
}

// A blank entry counts as missing: "  " as preferredName and "Ana " as suggestedName give "Ana".
std::optional<QString> suggestedName(const JSON& profile)
{
    for (const char16_t* key : {u"preferredName", u"suggestedName"}) {
        if (const QString* text = JSONRead::string(profile, key)) {
            const QString trimmed = text->trimmed();
            if (!trimmed.isEmpty())
                return trimmed;
        }
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> suggestedName(FirstRunStore& store)
{
    const std::shared_ptr<AgentBackend> backend = store.backend();
    if (!backend)
        co_return std::nullopt;
    try {
        auto call = backend->callAPI(QStringLiteral("user/profile"), std::nullopt, std::nullopt);
        const JSON profile = co_await std::move(call);
        co_return suggestedName(profile);
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<> saveName(QString name, FirstRunStore& store)
{
    const QString cleaned = cleanName(name);
    if (const std::shared_ptr<AgentBackend> backend = store.backend(); backend && !cleaned.isEmpty()) {
        try {
            auto call = backend->callAPI(QStringLiteral("user/name"), QStringLiteral("POST"),
                                         JSON::object({{QStringLiteral("name"), cleaned}}));
            co_await std::move(call);
        } catch (...) {
            // The name step ends whatever the service said.
        }
        // Set even when the service refused the name; a name that is empty after cleaning, or a
        // missing backend, skips both.
        store.setAccountName(cleaned);
    }
    // Also reached without a usable name, since a setup waiting in nameStepOver would otherwise
    // stay suspended.
    store.firstRun().finishNameStep();
}

} // namespace pelmar::Onboarding
