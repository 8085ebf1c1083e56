// Answers to agents' cards: questions, drafts, reactions, auto-review
// approvals, forms, the password manager's requests and secrets, and the
// read of an agent computer's screen.

#include "core/account/AutoReviewInstructions.h"
#include "core/backend/AgentBackend.h"
#include "core/backend/ScreenState.h"
#include "core/common/L10n.h"
#include "core/gateway/GatewayError.h"
#include "core/localexec/AutoReviewCard.h"
#include "core/store/AppStorePrivate.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

namespace {

// --- Answers -----------------------------------------------------------------------

// None for success; the card's own text when nothing came back or the
// service says "ok": false without a message of its own.
std::optional<QString> cardOutcome(const std::optional<JSON>& answer, const QString& failureText)
{
    if (!answer)
        return failureText;
    const std::optional<bool> ok = JSONRead::boolean(*answer, u"ok");
    // Only an explicit false is a failure; an answer without a Boolean "ok" counts as success. So
    // {"ok": false, "message": "Expired"} gives "Expired", {"ok": false} gives failureText, and {}
    // gives nullopt.
    if (!ok || *ok)
        return std::nullopt;
    return JSONRead::text(*answer, u"message").value_or(failureText);
}

JSON card(const QString& agentId, const QString& entryId)
{
    return JSON::object({{QStringLiteral("agentId"), agentId}, {QStringLiteral("entryId"), entryId}});
}

// The string values inside a form answer.
void collectStrings(const JSON& value, QStringList& into)
{
    // Descends through arrays and objects, so {"a": ["x", {"b": "y"}], "n": 3} adds x and y.
    // Member names, numbers and Booleans are passed over, and an empty form adds nothing.
    if (const QString* text = value.stringPtr()) {
        into.append(*text);
    } else if (const JSON::Array* array = value.arrayPtr()) {
        for (const JSON& element : *array)
            collectStrings(element, into);
    } else if (const JSON::Object* object = value.objectPtr()) {
        for (const auto& member : *object)
            collectStrings(member.value, into);
    }
}

} // namespace

// Shows the answer on the card before the service has it: it is held in pendingAnswers during the
// call and taken back only on failure. After success it stays there, as nothing in this method
// removes it.
QCoro::Task<> AppStore::respondToWidget(QString agentId, QString entryId, QString answer)
{
    QPointer<AppStore> self(this);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return;
    d->pendingAnswers.insert(entryId, answer);
    d->cardChanged(entryId);
    std::exception_ptr failure;
    try {
        auto call = backend->respondToWidget(agentId, entryId, answer);
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !failure)
        co_return;
    // False when the pending answer has already gone during the wait. The card then needs no
    // further change signal, but the problem is still reported.
    if (d->pendingAnswers.remove(entryId))
        d->cardChanged(entryId);
    const QString reason = AppStorePrivate::errorText(failure);
    if (const Agent* known = agent(agentId))
        setProblem(L10n::string("Your answer didn't reach %1: %2").arg(known->name, reason));
    else
        setProblem(L10n::string("Your answer didn't reach the agent: %1").arg(reason));
}

QCoro::Task<> AppStore::dismissQuestion(QString agentId, QString entryId)
{
    QPointer<AppStore> self(this);
    // A dismissal takes the same pending slot as an answer, with a null string in place of a text.
    // It is undone only when the call brings nothing back.
    d->pendingAnswers.insert(entryId, QString());
    d->cardChanged(entryId);
    auto call = rpc(QStringLiteral("dismissWidget"), card(agentId, entryId),
                    L10n::string("Couldn't dismiss the question"));
    const std::optional<JSON> answer = co_await std::move(call);
    if (!self || answer)
        co_return;
    if (d->pendingAnswers.remove(entryId))
        d->cardChanged(entryId);
}

QCoro::Task<> AppStore::sendDraft(QString agentId, QString entryId, JSON draft)
{
    auto call = rpc(QStringLiteral("sendDraft"), card(agentId, entryId).setting(QStringLiteral("draft"), draft),
                    L10n::string("The draft didn't send"));
    co_await std::move(call);
}

QCoro::Task<> AppStore::discardDraft(QString agentId, QString entryId)
{
    auto call = rpc(QStringLiteral("discardDraft"), card(agentId, entryId), L10n::string("Couldn't discard the draft"));
    co_await std::move(call);
}

// Changes the held transcript only; the service isn't told. False means that the chat isn't held
// or has no such entry, and then nothing was changed.
bool AppStore::toggleOwnReaction(const QString& emoji, const QString& entryId, const QString& agentId)
{
    const auto chat = d->transcripts.constFind(agentId);
    if (chat == d->transcripts.cend())
        return false;
    // Works on a copy and stores it through setTranscript, so the held list isn't edited in place.
    // The return right after the move matters: the loop must not go on over a list that has been
    // moved from.
    QList<Entry> entries = *chat;
    for (Entry& entry : entries) {
        if (entry.id != entryId)
            continue;
        entry = entry.togglingOwnReaction(emoji);
        setTranscript(agentId, std::move(entries), false);
        return true;
    }
    return false;
}

QCoro::Task<> AppStore::reactToMessage(QString agentId, QString entryId, QString emoji)
{
    QPointer<AppStore> self(this);
    // Whether the toggle took hold is remembered for the undo. If the chat isn't held now but gets
    // loaded during the call, a failed call must not toggle it, or the undo would itself change
    // the reactions.
    const bool toggled = toggleOwnReaction(emoji, entryId, agentId);
    auto call = rpc(QStringLiteral("reactToMessage"),
                    card(agentId, entryId).setting(QStringLiteral("emoji"), emoji), L10n::string("Couldn't react"));
    const std::optional<JSON> answer = co_await std::move(call);
    // Toggling again brings the reactions back as they were.
    if (self && !answer && toggled)
        toggleOwnReaction(emoji, entryId, agentId);
}

// Tries to store the rule and returns the resolution to send for the card: "always" only after the
// settings were written, "approved" in the other cases. A missing or unusable rule, no backend or
// a failed call therefore still lets the approval itself go ahead.
QCoro::Task<QString> AppStore::alwaysAllowRule(std::optional<QString> proposedRule)
{
    QPointer<AppStore> self(this);
    const QString approved = QStringLiteral("approved");
    const std::optional<QString> rule = AutoReviewCard::cleanRule(proposedRule);
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!rule || !backend)
        co_return approved;
    // Read, add, write back: the instructions are stored as one member, so the new rule is added
    // to those just read. A failed read ends the attempt, since writing without it would put the
    // new rule alone in place of the existing instructions.
    JSON settings;
    try {
        auto read = backend->rpc(QStringLiteral("getHostSettings"), JSON(JSON::Object()));
        settings = co_await std::move(read);
    } catch (...) {
        co_return approved;
    }
    if (!self)
        co_return approved;
    const JSON* current = JSONRead::member(settings, u"autoReviewInstructions");
    const AutoReviewInstructions instructions = AutoReviewCard::addingAllowRule(
        *rule, AutoReviewInstructions::decodeRaw(current ? std::optional(*current) : std::nullopt));
    // Written even when the rule was there already.
    try {
        auto write = backend->rpc(QStringLiteral("setHostSettings"),
                                  JSON::object({{QStringLiteral("autoReviewInstructions"), instructions.json()}}));
        co_await std::move(write);
    } catch (...) {
        co_return approved;
    }
    co_return QStringLiteral("always");
}

QCoro::Task<> AppStore::resolveAutoReviewApproval(QString agentId, QString entryId, QString requestId,
                                                  QString resolution, std::optional<QString> proposedRule)
{
    QPointer<AppStore> self(this);
    if (!d->backend)
        co_return;
    // The rule is saved first, because the outcome decides what is sent. If saving fails,
    // "approved" is both sent and recorded below, so the card doesn't claim a rule that was not
    // stored.
    if (resolution == u"always") {
        auto saving = alwaysAllowRule(proposedRule);
        resolution = co_await std::move(saving);
        if (!self)
            co_return;
    }
    // Taken only now, since the backend may have been replaced or dropped while the rule was being
    // saved.
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        co_return;
    std::exception_ptr failure;
    try {
        auto call = backend->rpc(QStringLiteral("resolveAutoReviewApproval"),
                                 card(agentId, entryId)
                                     .setting(QStringLiteral("requestId"), requestId)
                                     .setting(QStringLiteral("resolution"), resolution));
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Success records the resolution that was sent, and a stale request records "expired". Another
    // failure takes back an earlier record; if there was none, nothing has changed and the card
    // isn't announced.
    if (!failure)
        d->answeredApprovals.insert(entryId, resolution);
    else if (AppStorePrivate::errorText(failure).contains(u"auto-review/stale"))
        d->answeredApprovals.insert(entryId, QStringLiteral("expired"));
    else if (!d->answeredApprovals.remove(entryId))
        co_return;
    d->cardChanged(entryId);
}

QCoro::Task<std::optional<QString>> AppStore::submitUserForm(QString agentId, QString entryId, JSON values)
{
    // Every string value in the form, at whatever depth, goes along as a secret, whichever field
    // it came from. The result is nullopt on success and otherwise a text to show.
    QStringList secrets;
    collectStrings(values, secrets);
    const QString failureText = L10n::string("The form wasn't sent");
    auto call = AppStorePrivate::secretRpc(QPointer<AppStore>(this), QStringLiteral("submitUserForm"),
                                           card(agentId, entryId).setting(QStringLiteral("values"), values),
                                           failureText, secrets);
    const std::optional<JSON> answer = co_await std::move(call);
    co_return cardOutcome(answer, failureText);
}

QCoro::Task<> AppStore::dismissUserForm(QString agentId, QString entryId)
{
    auto call = rpc(QStringLiteral("dismissUserForm"), card(agentId, entryId), L10n::string("Couldn't dismiss the form"));
    co_await std::move(call);
}

QCoro::Task<std::optional<QString>> AppStore::answerCredentialRequest(QString agentId, QString entryId, bool allow)
{
    const QString failureText = L10n::string("1Password didn't get your answer");
    auto call = rpc(QStringLiteral("answerCredentialRequest"),
                    card(agentId, entryId).setting(QStringLiteral("allow"), allow), failureText);
    const std::optional<JSON> answer = co_await std::move(call);
    co_return cardOutcome(answer, failureText);
}

QCoro::Task<std::optional<QString>> AppStore::connectOnePassword(QString token, QString vaultId, QString vaultName,
                                                                 std::optional<QString> accountEmail,
                                                                 std::optional<QString> entryId,
                                                                 std::optional<QString> agentId)
{
    JSON::Object params{{QStringLiteral("token"), token},
                        {QStringLiteral("vaultId"), vaultId},
                        {QStringLiteral("vaultName"), vaultName}};
    if (accountEmail)
        params.insert(QStringLiteral("accountEmail"), *accountEmail);
    // The card is named only when both ids are given; one alone is left out, as it can't address a
    // card. The connection can be asked for without a card, too.
    if (entryId && agentId) {
        params.insert(QStringLiteral("entryId"), *entryId);
        params.insert(QStringLiteral("agentId"), *agentId);
    }
    const QString failureText = L10n::string("1Password wasn't connected");
    // The token alone is listed as a secret; the vault and account fields are sent as ordinary
    // values.
    auto call = AppStorePrivate::secretRpc(QPointer<AppStore>(this), QStringLiteral("connectOnePassword"),
                                           JSON(std::move(params)), failureText, {token});
    const std::optional<JSON> answer = co_await std::move(call);
    co_return cardOutcome(answer, failureText);
}

QCoro::Task<> AppStore::dismissOnePasswordConnect(QString agentId, QString entryId)
{
    auto call = rpc(QStringLiteral("dismissOnePasswordConnect"), card(agentId, entryId),
                    L10n::string("Couldn't dismiss the card"));
    co_await std::move(call);
}

QCoro::Task<> AppStore::submitSecret(QString agentId, QString entryId, QString value)
{
    // The value goes in twice: in the params, to be sent, and in the list of secrets. The answer
    // is dropped, so the caller learns nothing of the outcome from this task.
    auto call = AppStorePrivate::secretRpc(QPointer<AppStore>(this), QStringLiteral("submitSecret"),
                                           card(agentId, entryId).setting(QStringLiteral("value"), value),
                                           L10n::string("The secret wasn't saved"), {value});
    co_await std::move(call);
}

QCoro::Task<ScreenState> AppStore::ensureScreen(QString agentId)
{
    // A missing backend throws, and an error from the call passes through, so the caller must be
    // ready to catch. The local shared pointer keeps the backend alive during the wait.
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend)
        throw GatewayError(L10n::string("Not signed in."), true);
    auto call = backend->ensureZezidudBox(agentId);
    ScreenState state = co_await std::move(call);
    co_return state;
}

// The resolution recorded by resolveAutoReviewApproval, which may be "expired" or the "approved"
// that took the place of an "always"; nullopt while none is recorded.
std::optional<QString> AppStore::answeredApproval(const QString& entryId) const
{
    const auto it = d->answeredApprovals.constFind(entryId);
    return it == d->answeredApprovals.cend() ? std::nullopt : std::optional(*it);
}

} // namespace pelmar
