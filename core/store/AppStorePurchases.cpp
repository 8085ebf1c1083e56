// Purchases, products and flight bookings: what the user answers on an
// agent's shopping and booking cards.

#include "core/backend/AgentBackend.h"
#include "core/base/Clock.h"
#include "core/common/L10n.h"
#include "core/requests/FlightBookingAnswer.h"
#include "core/requests/Traveller.h"
#include "core/store/AppStorePrivate.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

namespace {

// The calls below all start from these two ids; callers chain setting() to add the field that sets
// one call apart from the next, such as index, allow, resume or cancel.
JSON purchaseCard(const QString& agentId, const QString& entryId)
{
    return JSON::object({{QStringLiteral("agentId"), agentId}, {QStringLiteral("entryId"), entryId}});
}

// The arguments are taken by value because the coroutine outlives the caller's statement:
// references would dangle once it suspends. Its own shared pointer also keeps the backend alive
// until the answer is in, even if the store changes to another one meanwhile.
QCoro::Task<FlightBookingAnswer> flightStep(std::shared_ptr<AgentBackend> backend, QString method, JSON params)
{
    if (!backend)
        co_return FlightBookingAnswer::saying(L10n::string("Your computer isn't connected."));
    try {
        auto call = backend->rpc(method, params);
        const JSON answer = co_await std::move(call);
        // parse() stays inside the try, so whatever it throws ends as a sentence in the answer
        // too, just like a failed call.
        co_return FlightBookingAnswer::parse(answer);
    } catch (...) {
        co_return FlightBookingAnswer::saying(AppStorePrivate::errorText(std::current_exception()));
    }
}

} // namespace

// --- Products --------------------------------------------------------------------------

QCoro::Task<> AppStore::buyProduct(QString agentId, QString entryId, qint64 index)
{
    // The store can be destroyed while the call is awaited; self then turns null, and d must not
    // be touched after the await without testing it.
    QPointer<AppStore> self(this);
    // Only a repeat of the same press is dropped. Pressing index 2 twice sends one call; pressing
    // 0 afterwards overwrites the mark and sends another.
    if (const auto pressed = d->pressedProducts.constFind(entryId); pressed != d->pressedProducts.cend() && *pressed == index)
        co_return;
    d->pressedProducts.insert(entryId, index);
    d->cardChanged(entryId);
    auto call = rpc(QStringLiteral("buyProduct"), purchaseCard(agentId, entryId).setting(QStringLiteral("index"), index),
                    L10n::string("Couldn't tell your agent to buy it"));
    const std::optional<JSON> answer = co_await std::move(call);
    // A missing answer means the call failed, and only then is the mark taken back so the product
    // can be pressed again. After success the mark stays.
    if (!self || answer)
        co_return;
    // Only this press's mark goes: a product pressed since keeps its own.
    if (const auto pressed = d->pressedProducts.constFind(entryId); pressed != d->pressedProducts.cend() && *pressed == index) {
        d->pressedProducts.remove(entryId);
        d->cardChanged(entryId);
    }
}

// --- Purchases -------------------------------------------------------------------------

void AppStore::pickPurchaseCard(const QString& entryId, const QString& cardId)
{
    // A pick stays in the store and sends nothing by itself; answerPurchase reads it when the user
    // allows the purchase. Picking the same card again returns early, so the card is not refreshed
    // for nothing.
    if (const auto picked = d->pickedPurchaseCards.constFind(entryId); picked != d->pickedPurchaseCards.cend() && *picked == cardId)
        return;
    d->pickedPurchaseCards.insert(entryId, cardId);
    d->cardChanged(entryId);
}

std::optional<QString> AppStore::pickedPurchaseCard(const QString& entryId) const
{
    const auto it = d->pickedPurchaseCards.constFind(entryId);
    return it == d->pickedPurchaseCards.cend() ? std::nullopt : std::optional(*it);
}

// Builds the approval from the owner's confirmation and the signed-in account. The time comes from
// the caller, so this method reads no clock. There is no approval without an account or without
// something to identify the user by.
std::optional<PurchaseApproval> AppStore::purchaseApproval(const PurchaseApproval::Confirmed& confirmed,
                                                           const QDateTime& time) const
{
    if (!d->account)
        return std::nullopt;
    // A missing id and an empty one are treated alike: both fall back to the trimmed email. An
    // email of spaces only is empty after trimming and gives no approval.
    QString userId = d->account->id.value_or(QString());
    if (userId.isEmpty())
        userId = d->account->email.trimmed();
    if (userId.isEmpty())
        return std::nullopt;
    const QString& name = d->account->name;
    return PurchaseApproval{time, confirmed.method, confirmed.deviceType, userId,
                            name.isEmpty() ? std::nullopt : std::optional(name)};
}

// Sends the user's yes or no for one purchase. The entry in answeredPurchases both blocks a second
// answer and sets what the card shows, and it is taken out again when the answer did not take
// effect.
QCoro::Task<> AppStore::answerPurchase(QString agentId, QString entryId, bool allow,
                                       std::optional<PurchaseApproval::Confirmed> confirmed)
{
    QPointer<AppStore> self(this);
    if (d->answeredPurchases.contains(entryId))
        co_return;
    // Money moves only after the device owner confirmed it.
    if (allow && !confirmed)
        co_return;
    // Marked before the first suspension, so a second tap while the call is under way stops at the
    // contains() test above.
    d->answeredPurchases.insert(entryId, allow ? QStringLiteral("sending") : QStringLiteral("denied"));
    d->cardChanged(entryId);

    JSON params = purchaseCard(agentId, entryId).setting(QStringLiteral("allow"), allow);
    if (allow) {
        if (const auto picked = d->pickedPurchaseCards.constFind(entryId); picked != d->pickedPurchaseCards.cend())
            params = params.setting(QStringLiteral("paymentMethodId"), *picked);
        if (const std::optional<PurchaseApproval> approval = purchaseApproval(*confirmed, d->clock->now()))
            params = params.setting(QStringLiteral("approval"), approval->json());
    }
    auto call = rpc(QStringLiteral("answerPurchase"), params,
                    allow ? L10n::string("The purchase didn't go to Link") : L10n::string("Couldn't deny the purchase"));
    const std::optional<JSON> answer = co_await std::move(call);
    if (!self)
        co_return;
    // The card shows its own state again unless the service moved it on;
    // the lines bring the new state.
    bool back = !answer;
    // Three outcomes: no answer puts the card back; an object puts it back when purchaseState is
    // missing or still "review"; an answer that is not an object leaves the mark in place.
    if (answer && answer->objectPtr()) {
        const std::optional<QString> state = JSONRead::text(*answer, u"purchaseState");
        back = !state || *state == u"review";
    }
    // remove() tells whether a mark was still there, so the card is refreshed only when something
    // really changed.
    if (back && d->answeredPurchases.remove(entryId))
        d->cardChanged(entryId);
}

QCoro::Task<> AppStore::resumePurchase(QString agentId, QString entryId, QString state)
{
    // One key per entry and state: entry "e1" in state "review" gives "e1#review". The same entry
    // in another state has a new key and may be resumed again.
    const QString key = entryId + u'#' + state;
    const std::shared_ptr<AgentBackend> backend = d->backend;
    if (!backend || d->watchedPurchases.contains(key))
        co_return;
    // Inserted only once a backend is known, so a call made while disconnected does not use up the
    // key. A failed call keeps it and shows no error, so this state is not asked about a second
    // time.
    d->watchedPurchases.insert(key);
    try {
        auto call = backend->rpc(QStringLiteral("answerPurchase"),
                                 purchaseCard(agentId, entryId).setting(QStringLiteral("resume"), true));
        co_await std::move(call);
    } catch (...) {
    }
}

// --- Flights ---------------------------------------------------------------------------

QCoro::Task<FlightBookingAnswer> AppStore::startFlightBooking(QString agentId, QString entryId, qint64 offerIndex)
{
    // Not a coroutine itself: the backend and the parameters are copied into flightStep's task
    // here, so that task does not need the store afterwards.
    return flightStep(d->backend, QStringLiteral("startFlightBooking"),
                      purchaseCard(agentId, entryId).setting(QStringLiteral("offerIndex"), offerIndex));
}

QCoro::Task<FlightBookingAnswer> AppStore::submitFlightPassengers(QString agentId, QString entryId,
                                                                  QList<Traveller> travellers)
{
    // Passengers go out in the order of the list.
    JSON::Array passengers;
    for (const Traveller& traveller : std::as_const(travellers))
        passengers.append(traveller.answerJSON());
    return flightStep(d->backend, QStringLiteral("submitFlightPassengers"),
                      purchaseCard(agentId, entryId).setting(QStringLiteral("passengers"), JSON(std::move(passengers))));
}

QCoro::Task<> AppStore::cancelFlightBooking(QString agentId, QString entryId)
{
    // Cancelling uses the same backend method as handing in passengers, with cancel set in place
    // of the passengers field. The answer is not looked at; a failure is left to rpc and the text
    // given to it.
    auto call = rpc(QStringLiteral("submitFlightPassengers"),
                    purchaseCard(agentId, entryId).setting(QStringLiteral("cancel"), true),
                    L10n::string("Couldn't cancel the booking"));
    co_await std::move(call);
}

} // namespace pelmar
