// The account's own data and settings: usage figures, name, password, trial,
// plan purchases and the billing page, host settings and the team's
// settings. None of these sets the banner: each answers its caller.

#include "core/account/ApplePlans.h"
#include "core/account/AutoReviewInstructions.h"
#include "core/account/PelmarAPIError.h"
#include "core/account/UsageSummary.h"
#include "core/agents/PlainWords.h"
#include "core/backend/AgentBackend.h"
#include "core/base/Clock.h"
#include "core/common/L10n.h"
#include "core/onboarding/OnboardingStep.h"
#include "core/store/AppStorePrivate.h"
#include "core/wire/JSONRead.h"

#include <array>

namespace pelmar {

namespace {

// Figures read this recently are not read again on mere display.
constexpr qint64 usageFreshMs = 30'000;
// The waits before the second and third attempt of a confirmed write.
constexpr std::array<std::chrono::milliseconds, 3> settingRetryDelays{std::chrono::milliseconds(0),
                                                                      std::chrono::milliseconds(250),
                                                                      std::chrono::milliseconds(500)};

// The account API's own message for the user, when it gave one (and, with
// `clientErrorsOnly`, only for a refusal: a status from 400 to 499).
std::optional<QString> serviceMessage(const std::exception_ptr& error, bool clientErrorsOnly)
{
    // Rethrowing is the way to look inside an exception_ptr, so the pointer must not be null;
    // callers pass one only after a Failure has tested true. An error of any other type, such as a
    // lost connection, ends in the catch-all and yields nullopt, which lets the caller use its own
    // wording.
    try {
        std::rethrow_exception(error);
    } catch (const PelmarAPIError& e) {
        if (e.message().isEmpty())
            return std::nullopt;
        // With `clientErrorsOnly`, a 402 that carries a message passes its text on, while a 503
        // with a message gives nullopt and the caller's own text is shown.
        if (clientErrorsOnly && (e.status() < 400 || e.status() > 499))
            return std::nullopt;
        return e.message();
    } catch (...) {
    }
    return std::nullopt;
}

// A call's failure; empty when it answered.
struct Failure {
    std::exception_ptr error;
    // True means the call failed, so `if (co_await std::move(call))` in the methods below is the
    // error branch, not the success branch.
    explicit operator bool() const { return bool(error); }
};

// Turns a throwing call into a value, so callers can branch on the outcome and await further
// calls, which a catch block does not allow. `answer` is written only on success and keeps its old
// value otherwise. It must outlive the task; callers point it at a local of the coroutine that
// awaits it.
QCoro::Task<Failure> failureOf(QCoro::Task<JSON> call, JSON* answer = nullptr)
{
    try {
        JSON value = co_await std::move(call);
        if (answer)
            *answer = std::move(value);
    } catch (...) {
        co_return Failure{std::current_exception()};
    }
    co_return Failure{};
}

} // namespace

// --- Usage -------------------------------------------------------------------------------

void AppStorePrivate::setUsage(const UsageLoad& load)
{
    // An equal state is dropped here, so neither the signal nor the Usage change goes out for it.
    // The new state is stored before the signal, so a slot that calls usage() sees the new
    // figures.
    if (usage == load)
        return;
    usage = load;
    Q_EMIT q->usageChanged();
    touch(StoreChange::Usage);
}

const UsageLoad& AppStore::usage() const
{
    return d->usage;
}

// The time of the last successful read. A failed read leaves it as it was, so it can be older than
// the current state; resetServiceCalls clears it.
std::optional<QDateTime> AppStore::usageReadAt() const
{
    return d->usageReadAt;
}

QCoro::Task<> AppStore::refreshUsageIfStale(QDateTime now)
{
    // A read already under way is left to finish: this returns at once and does not wait for its
    // figures.
    if (d->usage.isLoading())
        co_return;
    // Figures read at 12:00:00 are kept at 12:00:29 (29,000 ms) and read again at 12:00:30,
    // because 30,000 is not below the limit. The Ready test is needed since a failed read keeps
    // the older time, and a failure should be retried at the next display however recent that time
    // is.
    if (d->usageReadAt && d->usageReadAt->msecsTo(now) < usageFreshMs && d->usage.kind() == UsageLoad::Kind::Ready)
        co_return;
    auto refresh = refreshUsage();
    co_await std::move(refresh);
}

QCoro::Task<> AppStore::refreshUsage()
{
    // The store can be destroyed while the call is out, so `self` must be tested before `d` is
    // touched again after an await. The backend is held by its own shared_ptr for the whole call,
    // even if the store switches to another.
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend) {
        d->setUsage(UsageLoad::empty());
        co_return;
    }
    // Reads may overlap: only the newest one changes the figures.
    const qint64 read = ++d->usageReads;
    // Taken before the state changes to loading, so that both the loading and the failed state can
    // carry the last known figures.
    const std::optional<UsageSummary> previous = d->usage.summary();
    d->setUsage(UsageLoad::loading(previous));
    std::optional<JSON> answer;
    // The exception is swallowed on purpose: an `answer` left empty is what marks the failure
    // further down.
    try {
        auto call = backend->callAPI(QStringLiteral("user/quota"), std::nullopt, std::nullopt);
        answer = co_await std::move(call);
    } catch (...) {
    }
    // `self` comes first because `d` belongs to the store. If reads 4 and 5 overlap, the counter
    // stands at 5, so the answer to 4 is dropped whether it arrives first or last, and so is its
    // failure.
    if (!self || d->usageReads != read)
        co_return;
    if (!answer) {
        d->setUsage(UsageLoad::failed(previous));
        co_return;
    }
    const QDateTime now = d->clock->now();
    d->setUsage(UsageLoad::ready(UsageSummary::decode(*answer, now)));
    d->usageReadAt = now;
}

// --- Name, password, trial ----------------------------------------------------------------

QCoro::Task<std::optional<QString>> AppStore::changeUserName(QString name)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return L10n::string("Sign in to Pelmar first.");
    // The cleaned form is both sent and stored in the account below, so the local name matches
    // what the service was given.
    const QString cleaned = Onboarding::cleanName(name);
    auto call = failureOf(backend->callAPI(QStringLiteral("user/name"), QStringLiteral("POST"),
                                           JSON::object({{QStringLiteral("name"), cleaned}})));
    const Failure failure = co_await std::move(call);
    // An answer of nullopt means the name was changed; text means it was not. With `false`, the
    // service's message is used at whatever status it came with.
    if (failure)
        co_return serviceMessage(failure.error, false).value_or(L10n::string("Couldn't change it"));
    // The account a newer sign-in set is not this change's to touch.
    if (!self || d->backend != backend)
        co_return std::nullopt;
    if (d->account) {
        Account renamed = *d->account;
        renamed.name = cleaned;
        setAccount(renamed);
    }
    // The name is already changed by now, so the outcome of this call is ignored and the answer
    // stays a success.
    auto refresh = failureOf(backend->rpcIfAwake(QStringLiteral("refreshUserName"), JSON(JSON::Object())));
    co_await std::move(refresh);
    co_return std::nullopt;
}

// Has three outcomes: nullopt when signed out or when the call fails keeps "unknown" apart from a
// plain "not set".
QCoro::Task<std::optional<bool>> AppStore::passwordIsSet()
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return std::nullopt;
    JSON answer;
    auto call = failureOf(backend->callAPI(QStringLiteral("account/password"), QStringLiteral("GET"), std::nullopt),
                          &answer);
    if (co_await std::move(call))
        co_return std::nullopt;
    co_return JSONRead::boolean(answer, u"set");
}

QCoro::Task<std::optional<QString>> AppStore::setPassword(QString password)
{
    // No QPointer is needed here, because nothing of the store is used after the await.
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return L10n::string("Sign in to Pelmar first.");
    // The password goes to the service as typed and nowhere else.
    auto call = failureOf(backend->callAPI(QStringLiteral("account/password"), QStringLiteral("PUT"),
                                           JSON::object({{QStringLiteral("password"), password}})));
    const Failure failure = co_await std::move(call);
    if (!failure)
        co_return std::nullopt;
    co_return serviceMessage(failure.error, false).value_or(L10n::string("The password wasn't saved. Try again."));
}

QCoro::Task<std::optional<QString>> AppStore::cancelTrial()
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return L10n::string("Sign in to Pelmar to continue");
    auto call = failureOf(backend->callDashboard(QStringLiteral("CancelTarnTrial"), JSON(JSON::Object())));
    const Failure failure = co_await std::move(call);
    // Unlike the name and password changes, only a 4xx message is shown; a server error's text
    // gives way to the general sentence.
    if (failure)
        co_return serviceMessage(failure.error, true).value_or(L10n::string("Couldn’t cancel the trial. Try again."));
    if (self) {
        // Usage is read again before the answer is given, so the caller resumes after the figures
        // were updated. A failed read shows in the usage state and does not turn the cancellation
        // into an error.
        auto refresh = refreshUsage();
        co_await std::move(refresh);
    }
    co_return std::nullopt;
}

// --- Plans and billing --------------------------------------------------------------------

QCoro::Task<std::optional<ApplePlans>> AppStore::loadApplePlans()
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return std::nullopt;
    JSON answer;
    auto call = failureOf(
        backend->callAPI(QStringLiteral("billing/apple/products"), QStringLiteral("GET"), std::nullopt), &answer);
    if (co_await std::move(call))
        co_return std::nullopt;
    ApplePlans plans = ApplePlans::fromJSON(answer);
    // An empty list is answered like a failed call, so a caller that gets plans has at least one
    // to show.
    if (plans.plans.isEmpty())
        co_return std::nullopt;
    co_return plans;
}

// The flag in the answer says whether the purchase is settled: true after success or a refusal
// with a message, false when it still has to be confirmed.
QCoro::Task<AppStore::ApplePurchaseAnswer> AppStore::confirmApplePurchase(QStringList signedTransactions,
                                                                        QStringList signedRenewalInfos)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return ApplePurchaseAnswer{L10n::string("Sign in to Pelmar to continue"), false};
    const JSON body = JSON::object({{QStringLiteral("signedTransactions"), JSON::fromStrings(signedTransactions)},
                                    {QStringLiteral("signedRenewalInfo"), JSON::fromStrings(signedRenewalInfos)}});
    auto call = failureOf(backend->callAPI(QStringLiteral("billing/apple/transactions"), QStringLiteral("POST"), body));
    const Failure failure = co_await std::move(call);
    if (!failure) {
        if (self) {
            auto refresh = refreshUsage();
            co_await std::move(refresh);
        }
        co_return ApplePurchaseAnswer{std::nullopt, true};
    }
    // A refusal with its own words settles the purchase for good.
    if (const auto message = serviceMessage(failure.error, true))
        co_return ApplePurchaseAnswer{message, true};
    // Reached when signed in but without a clear verdict: a lost connection, a 503 even with a
    // message, or a 4xx without one. The purchase stays unsettled.
    co_return ApplePurchaseAnswer{
        L10n::string("Couldn’t reach Pelmar to confirm the purchase. It’s confirmed the next time the app opens."),
        false};
}

QCoro::Task<AppStore::BillingPortal> AppStore::requestBillingPortal(std::optional<QString> flow,
                                                                   std::optional<QString> tier,
                                                                   std::optional<QString> back)
{
    const QString fallback = L10n::string("Couldn’t open billing. Try again.");
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return BillingPortal{std::nullopt, L10n::string("Sign in to Pelmar to continue")};
    JSON::Object body;
    // An unknown flow, or `update_confirm` without a tier, is left out and the request still goes
    // ahead without it. A tier given with another flow is not sent.
    if (flow) {
        if (*flow == u"update_confirm") {
            if (tier) {
                body.insert(QStringLiteral("flow"), *flow);
                body.insert(QStringLiteral("tier"), *tier);
            }
        } else if (*flow == u"payment_method" || *flow == u"start_now" || *flow == u"credits") {
            body.insert(QStringLiteral("flow"), *flow);
        }
    }
    if (back)
        body.insert(QStringLiteral("back"), *back);
    JSON answer;
    auto call = failureOf(
        backend->callAPI(QStringLiteral("billing/portal"), QStringLiteral("POST"), JSON(std::move(body))), &answer);
    const Failure failure = co_await std::move(call);
    if (failure) {
        // A missing description and one made only of spaces both end as empty text, which selects
        // the fallback.
        const QString text = describeFailure(failure.error).value_or(QString()).trimmed();
        co_return BillingPortal{std::nullopt, text.isEmpty() ? fallback : PlainWords::orFallback(text, fallback)};
    }
    // Only a secure web page is opened.
    if (const QString* portal = JSONRead::string(answer, u"portalUrl"); portal && portal->startsWith(u"https://")) {
        const QUrl url(*portal, QUrl::StrictMode);
        if (url.isValid() && url.scheme() == u"https" && !url.host().isEmpty())
            co_return BillingPortal{url, std::nullopt};
    }
    co_return BillingPortal{std::nullopt, fallback};
}

// With `settle` false, or when signed out, this is just a usage refresh. The settle call comes
// first so that the figures are read after it, and they are read even if it failed.
QCoro::Task<> AppStore::settleBilling(bool settle)
{
    QPointer<AppStore> self(this);
    if (const std::shared_ptr<AgentBackend> backend = d->backend; settle && backend) {
        auto call = failureOf(
            backend->callAPI(QStringLiteral("billing/settle"), QStringLiteral("POST"), JSON(JSON::Object())));
        co_await std::move(call);
        if (!self)
            co_return;
    }
    auto refresh = refreshUsage();
    co_await std::move(refresh);
}

// --- Host settings and the team's settings ------------------------------------------------

QCoro::Task<bool> AppStore::writeHostSettings(JSON settings)
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return false;
    auto call = failureOf(backend->rpc(QStringLiteral("setHostSettings"), settings));
    // One attempt, true when the call did not fail. The value is not read back, unlike in
    // setHostSetting.
    co_return !co_await std::move(call);
}

// Answers true only once the host returns the value just written. Otherwise it makes up to three
// attempts, with waits of 250 and 500 ms between them, and then answers false.
QCoro::Task<bool> AppStore::setHostSetting(QString key, JSON value)
{
    QPointer<AppStore> self(this);
    for (size_t attempt = 0; attempt < settingRetryDelays.size(); ++attempt) {
        if (attempt > 0) {
            try {
                auto wait = d->sleeper->sleep(settingRetryDelays[attempt], d->lifetime);
                co_await std::move(wait);
            } catch (...) {
            }
            if (!self)
                co_return false;
        }
        // Fetched anew on each attempt, so a backend set during a wait is used. Having none costs
        // an attempt but does not end the loop.
        const std::shared_ptr<AgentBackend> backend = d->backend;
        if (!backend)
            continue;
        auto write = failureOf(backend->rpc(QStringLiteral("setHostSettings"), JSON::object({{key, value}})));
        if (co_await std::move(write))
            continue;
        // Written is not enough: the value must read back as written.
        JSON settings;
        auto read = failureOf(backend->rpc(QStringLiteral("getHostSettings"), JSON(JSON::Object())), &settings);
        if (co_await std::move(read))
            continue;
        // A reply that is not an object counts as a mismatch, as does a missing key, and leads to
        // the next attempt.
        if (const JSON* stored = settings.objectPtr() ? settings.find(key) : nullptr; stored && *stored == value)
            co_return true;
        if (!self)
            co_return false;
    }
    co_return false;
}

// Both keys are written in one call. Without an override an empty string is sent, which replaces
// an earlier override instead of leaving it in place.
QCoro::Task<bool> AppStore::setTimeZone(std::optional<QString> override, QString zone)
{
    return writeHostSettings(JSON::object({{QStringLiteral("userTimeZone"), zone},
                                           {QStringLiteral("userTimeZoneOverride"), override.value_or(QString())}}));
}

QCoro::Task<bool> AppStore::setAutoReviewInstructions(bool isEnabled, QStringList allow, QStringList ask)
{
    // The lists as the service's reader will keep them: trimmed, cut,
    // without repeats or blanks, at most 20 each.
    const JSON given = AutoReviewInstructions{isEnabled, allow, ask}.json();
    // Encoding and decoding again applies the reader's rules here, so what is written is already
    // in the form that decode produces.
    const JSON cleaned = AutoReviewInstructions::decode(given).json();
    return writeHostSettings(JSON::object({{QStringLiteral("autoReviewInstructions"), cleaned}}));
}

QCoro::Task<std::optional<JSON>> AppStore::getTeamAdminSettings()
{
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return std::nullopt;
    JSON answer;
    auto call = failureOf(
        backend->callDashboard(QStringLiteral("GetTeamAdminSettingsOrEmptyIfNotInTeam"), JSON(JSON::Object())),
        &answer);
    if (co_await std::move(call))
        co_return std::nullopt;
    // The answer is passed on undecoded; nullopt stands only for being signed out or a failed
    // call.
    co_return answer;
}

// --- Reset ---------------------------------------------------------------------------------

void AppStorePrivate::resetServiceCalls()
{
    // A read still out at the reset is dropped when it answers.
    ++usageReads;
    // Must follow the counter's increase: with read 7 out and the counter now at 8, the late
    // answer fails the comparison in refreshUsage and cannot overwrite the empty state.
    setUsage(UsageLoad::empty());
    usageReadAt.reset();
    sectionWriteRunning = false;
    sectionsToWrite.reset();
    // The old token is cancelled before it is replaced, so work holding it is told to stop while
    // later runs start with a fresh, uncancelled one.
    faceRunToken.cancel();
    faceRunToken = CancelToken();
    givingFaces.reset();
    ++faceRuns;
    diskSaverCreation.reset();
    ++diskSaverCreations;
}

} // namespace pelmar
