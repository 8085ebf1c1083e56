/*
 * Carries the user's decisions on purchases, products and flight bookings to the service on the
 * connected computer. The flight booking calls return their outcome as an answer for the caller to
 * show, while the others go through rpc, which reports a failure itself. Buying and answering mark
 * the press locally before the call and take it back when the call achieved nothing. Work may
 * outlive the store, so a coroutine that uses it after a wait first copies the shared alive flag
 * and checks it.
 */
#include "core/requests/RequestStore.h"

#include "core/backend/AgentBackend.h"
#include "core/base/Clock.h"
#include "core/base/Error.h"
#include "core/common/L10n.h"
#include "core/requests/OwnerAuthenticator.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

namespace {

const QString& notConnected()
{
    static const QString text = L10n::string("Your computer isn't connected.");
    return text;
}

} // namespace

// Without a clock the system's one is used. The flag is shared so that it can still be read once
// the store is gone.
RequestStore::RequestStore(const Clock* clock)
    : m_clock(clock ? clock : &Clock::system()), m_alive(std::make_shared<bool>(true))
{
}

RequestStore::~RequestStore()
{
    *m_alive = false;
}

// Turns each outcome, a lost connection and a thrown error included, into an answer. It doesn't
// touch the store after the wait, so it needs no alive flag.
QCoro::Task<FlightBookingAnswer> RequestStore::bookingCall(QString method, JSON params)
{
    // Held in the coroutine, so the backend lives until the call is done, even if the store
    // switches to another.
    const std::shared_ptr<AgentBackend> backend = requestBackend();
    if (!backend)
        co_return FlightBookingAnswer::saying(notConnected());
    try {
        auto call = backend->rpc(std::move(method), std::move(params));
        const JSON answer = co_await std::move(call);
        // A null reply is passed on as none, not as a JSON value to read.
        co_return FlightBookingAnswer::parse(answer.isNull() ? std::nullopt : std::optional(answer));
    } catch (const std::exception& error) {
        co_return FlightBookingAnswer::saying(describeFailure(error));
    }
}

QCoro::Task<FlightBookingAnswer> RequestStore::startFlightBooking(QString agentId, QString entryId,
                                                                  qint64 offerIndex)
{
    return bookingCall(QStringLiteral("startFlightBooking"),
                       JSON::object({{"agentId", agentId}, {"entryId", entryId}, {"offerIndex", offerIndex}}));
}

QCoro::Task<FlightBookingAnswer> RequestStore::submitFlightPassengers(QString agentId, QString entryId,
                                                                      QList<Traveller> travellers)
{
    JSON::Array passengers;
    passengers.reserve(travellers.size());
    // The passengers go out in the order given.
    for (const Traveller& traveller : travellers)
        passengers.append(traveller.answerJSON());
    return bookingCall(QStringLiteral("submitFlightPassengers"),
                       JSON::object({{"agentId", agentId}, {"entryId", entryId}, {"passengers", passengers}}));
}

// Uses the method that submits passengers, with "cancel" in place of the list. It goes through
// rpc, so a failure is shown as a problem and the caller gets no result.
QCoro::Task<> RequestStore::cancelFlightPassengers(QString agentId, QString entryId)
{
    auto call = rpc(QStringLiteral("submitFlightPassengers"),
                    JSON::object({{"agentId", agentId}, {"entryId", entryId}, {"cancel", true}}),
                    L10n::string("Couldn't cancel the booking"));
    co_await std::move(call);
}

// None means failure, already shown to the user if the store still exists. A null reply still
// counts as success, because it comes back inside the optional.
QCoro::Task<std::optional<JSON>> RequestStore::rpc(QString method, JSON params, QString failureText)
{
    // Copied before the wait, since the member itself can't be read after the store is destroyed.
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<AgentBackend> backend = requestBackend();
    QString problem;
    if (backend) {
        try {
            auto call = backend->rpc(std::move(method), std::move(params));
            JSON answer = co_await std::move(call);
            co_return answer;
        } catch (const std::exception& error) {
            problem = describeFailure(error);
        }
    } else {
        problem = notConnected();
    }
    // Only showing the problem needs the store. The text reads like "Couldn't cancel the booking:
    // Your computer isn't connected."
    if (*alive)
        showProblem(failureText + QStringLiteral(": ") + problem);
    co_return std::nullopt;
}

QCoro::Task<> RequestStore::buyProduct(QString agentId, QString entryId, qint64 index)
{
    // A second press on the same product does nothing; another product of the same entry still
    // goes through.
    if (pressedProductIndex(entryId) == index)
        co_return;
    setPressedProductIndex(entryId, index);
    const std::shared_ptr<bool> alive = m_alive;
    auto call = rpc(QStringLiteral("buyProduct"),
                    JSON::object({{"agentId", agentId}, {"entryId", entryId}, {"index", index}}),
                    L10n::string("Couldn't tell your agent to buy it"));
    const auto answer = co_await std::move(call);
    // After a success the product stays marked as pressed. After a failure the mark goes, so that
    // it can be pressed again.
    if (!answer && *alive)
        setPressedProductIndex(entryId, std::nullopt);
}

QCoro::Task<> RequestStore::answerPurchase(QString entryId, QString agentId, bool allow,
                                           std::optional<PurchaseApproval::Confirmed> confirmation)
{
    // One answer at a time for each entry: while a local one stands, another allow or deny is
    // dropped.
    if (localPurchaseAnswer(entryId))
        co_return;
    // Set before the call, so that the guard above already holds while the reply is awaited.
    setLocalPurchaseAnswer(entryId, allow ? PurchaseCard::State::Sending : PurchaseCard::State::Denied);
    JSON params = JSON::object({{"agentId", agentId}, {"entryId", entryId}, {"allow", allow}});
    if (allow) {
        // Payment card and approval matter only to an allowed purchase, so a denial carries
        // neither.
        if (auto picked = pickedPurchaseCardId(entryId))
            params = params.setting(QStringLiteral("paymentMethodId"), *picked);
        if (confirmation)
            if (auto approval = purchaseApproval(*confirmation, m_clock->now()))
                params = params.setting(QStringLiteral("approval"), approval->json());
    }
    const std::shared_ptr<bool> alive = m_alive;
    auto call = rpc(QStringLiteral("answerPurchase"), std::move(params),
                    allow ? L10n::string("The purchase didn't go to Link") : L10n::string("Couldn't deny the purchase"));
    const auto result = co_await std::move(call);
    if (!*alive)
        co_return;
    // The answer stays shown until the service's state moves on, unless the
    // call did nothing: it failed, or the purchase is still in review.
    bool undone = !result;
    // An object without a state counts as still in review. A reply that isn't an object says
    // nothing about the state, so the answer stays.
    if (result && result->objectPtr())
        undone = JSONRead::text(*result, u"purchaseState").value_or(QStringLiteral("review")) == u"review";
    // Clearing it brings the service's state back into view and lets the user answer again.
    if (undone)
        setLocalPurchaseAnswer(entryId, std::nullopt);
}

// True means that the owner passed and the answer was handed on, not that the service accepted it;
// answerPurchase deals with a failed call.
QCoro::Task<bool> RequestStore::allowPurchase(QString entryId, QString agentId, PurchaseCard card,
                                              std::shared_ptr<OwnerAuthenticator> authenticator)
{
    const std::shared_ptr<bool> alive = m_alive;
    auto check = PurchaseApproval::authenticate(std::move(authenticator), card.approvalReason());
    const auto confirmation = co_await std::move(check);
    // The owner may take long over the check, and the store can be gone by then. Either way
    // nothing is sent.
    if (!confirmation || !*alive)
        co_return false;
    auto answer = answerPurchase(std::move(entryId), std::move(agentId), true, confirmation);
    co_await std::move(answer);
    co_return true;
}

// Names who approved: the account's id, or its trimmed email when the id is missing or empty. With
// neither there is no record, which keeps userId from ever being empty.
std::optional<PurchaseApproval> RequestStore::purchaseApproval(const PurchaseApproval::Confirmed& confirmation,
                                                               const QDateTime& time) const
{
    const std::optional<Account> account = requestAccount();
    if (!account)
        return std::nullopt;
    QString userId = account->id.value_or(QString());
    if (userId.isEmpty())
        userId = account->email.trimmed();
    if (userId.isEmpty())
        return std::nullopt;
    // An empty account name becomes none, so the record leaves "userName" out.
    return PurchaseApproval{time, confirmation.method, confirmation.deviceType, userId,
                            account->name.isEmpty() ? std::nullopt : std::optional(account->name)};
}

} // namespace pelmar
