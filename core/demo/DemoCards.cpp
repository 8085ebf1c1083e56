/*
 * Plays the service's side of the cards that take several steps, by rewriting the card's entry in
 * the chat. A call makes its first change or appends a new card, then queues later rewrites with
 * after(), which hold copied ids and get the demo passed in when they run. A booking spans three
 * calls: startFlightBooking adds the passenger form, submitFlightPassengers closes it and adds a
 * checkout card, and answerPurchase carries that card to its order. Steps share nothing but the
 * card itself, so the members they write must fit together.
 */
#include "core/demo/DemoBackend.h"

#include "core/base/Blanks.h"
#include "core/demo/DemoState.h"
#include "core/wire/JSONRead.h"

// The card flows that take more than one mark: drafts, flights, purchases
// and products, with the timed steps that move a card through the states a
// live agent would give it. Each step rewrites the card's entry whatever it
// holds by then; a step whose card is gone changes nothing.

namespace pelmar {

namespace {

// Spelt with JSON::Object so that the result is an empty object, which memberOrEmpty's callers can
// set members on.
JSON emptyObject()
{
    return JSON(JSON::Object());
}

// The member, or an empty object when it is missing.
JSON memberOrEmpty(const JSON& value, QStringView key)
{
    const JSON* member = value.find(key);
    // Only a missing member is replaced. One of another type comes back as it is, so callers still
    // check what they got.
    return member ? *member : emptyObject();
}

// Sets the pairs in order on a copy: members not named keep their values, and a key named twice
// ends with the last one. The entry passed in stays as it was.
JSON withState(const JSON& raw, std::initializer_list<std::pair<QString, JSON>> values)
{
    JSON changed = raw;
    for (const auto& [key, value] : values)
        changed = changed.setting(key, value);
    return changed;
}

// The timed steps of a purchase, by name, each a rewrite of the card.
JSON approving(const JSON& raw)
{
    // The address set here stays on the card, as no later step in these flows removes it.
    return withState(raw, {{"purchaseState", "approving"},
                           {"purchaseActionUrl", "https://link.example/approve/demo-checkout"}});
}

// The state is already "approved" while the payment runs. From here purchaseStep tells the stages
// apart: "paying", then "verify" and "booking", until flightOrdered takes it away.
JSON paying(const JSON& raw)
{
    return withState(raw,
                     {{"purchaseState", "approved"}, {"purchaseStep", "paying"}, {"purchaseNote", "Paying the airline…"}});
}

JSON flightOrdered(const JSON& raw)
{
    JSON changed = withState(raw, {{"purchaseState", "ordered"},
                                   {"purchaseOrder", "RZPNX8"},
                                   {"purchaseNote", "Booked with Delta Air Lines"}});
    // The step has to go once the order stands, or an ordered card would still name "booking" as
    // its stage. The removal works on a copy, which replaces the card only when there was a step
    // to remove.
    if (JSON::Object object = changed.objectValue().value_or(JSON::Object()); object.remove(u"purchaseStep"))
        changed = JSON(object);
    return changed;
}

// The order number is passed in because the two flows without a flight end with different ones,
// 1043 and 1044. Neither sets purchaseStep, so there is none to remove here.
JSON ordered(const JSON& raw, const QString& order)
{
    return withState(raw,
                     {{"purchaseState", "ordered"}, {"purchaseOrder", order}, {"purchaseNote", "Arrives Thu, Oct 18"}});
}

} // namespace

// Takes the prefix and the current time in milliseconds, and counts up while the chat already
// holds that id: with fb1000 and fb1001 present at time 1000, the answer is fb1002. The id is
// unique within this agent's chat only, and it is not reserved, so append its entry before asking
// for another with the same prefix.
QString DemoBackend::freshEntryId(const QString& agentId, const QString& prefix)
{
    // Two cards made within one millisecond must not share an id: a later
    // change would land on the wrong one.
    return d->locked([&](const State& state) {
        const QList<Entry> chat = state.transcripts.value(agentId);
        auto taken = [&](const QString& id) {
            return std::any_of(chat.begin(), chat.end(), [&](const Entry& entry) { return entry.id == id; });
        };
        qint64 stamp = qint64(nowMs());
        QString id = prefix + QString::number(stamp);
        while (taken(id))
            id = prefix + QString::number(++stamp);
        return id;
    });
}

// Saves the user's last edits into the card while marking it as sending, then marks it sent after
// the delay.
void DemoBackend::sendDraft(const QString& agentId, const QString& entryId, const JSON& args)
{
    // Points into args, so it is good for this call only. The timed step below copies the ids it
    // needs instead.
    const JSON* given = args.find(u"draft");
    changeEntry(agentId, entryId, [&](const JSON& raw) {
        JSON message = memberOrEmpty(raw, u"message");
        const JSON* stored = message.find(u"draft");
        // Edits are merged only when both sides are objects; otherwise the stored draft goes out
        // unchanged. Merging goes member by member, so an edit holding just a body keeps the
        // stored recipient and subject.
        if (given && given->objectPtr() && stored && stored->objectPtr()) {
            JSON::Object draft = *stored->objectPtr();
            for (const auto& member : *given->objectPtr())
                draft.insert(member.key, member.value);
            message = message.setting(QStringLiteral("draft"), JSON(draft));
        }
        return withState(raw, {{"message", message}, {"draftSendState", "sending"}});
    });
    after(1.2, [agentId, entryId](DemoBackend& demo) {
        demo.setEntryField(agentId, entryId, QStringLiteral("draftSendState"), "sent");
    });
}

// Answers with the form that is still open, if the chat has one, so asking twice does not put two
// forms in the chat. The first open form in chat order wins.
JSON DemoBackend::startFlightBooking(const QString& agentId)
{
    const std::optional<QString> open = d->locked([&](const State& state) -> std::optional<QString> {
        for (const Entry& entry : state.transcripts.value(agentId)) {
            const JSON* message = JSONRead::object(entry.raw, u"message");
            if (!message || !JSONRead::hasText(*message, u"type", u"flight-passengers"))
                continue;
            const QString* passengers = JSONRead::string(entry.raw, u"passengersState");
            // A new form has no passengersState, so missing and empty count as open too. The
            // "saved" and "canceled" that submitFlightPassengers writes do not, and the next
            // booking then gets a new form.
            if (!passengers || passengers->isEmpty() || *passengers == u"open")
                return entry.id;
        }
        return std::nullopt;
    });
    if (open)
        return JSON::object({{"ok", true}, {"entryId", *open}});

    const QString id = freshEntryId(agentId, QStringLiteral("fb"));
    appendEntry(agentId,
                JSON::object({
                    {"kind", "send-message"},
                    {"id", id},
                    {"message", JSON::object({
                                    {"type", "flight-passengers"},
                                    {"content", "Traveller details for Seattle to Los Angeles · Sat, Oct 10 · $233.40"},
                                    {"flight", DemoData::flightOffer()},
                                    {"prefill", JSON::array({JSON::object({{"given_name", DemoData::Sample::firstName()},
                                                                           {"family_name", "Ellis"},
                                                                           {"email", DemoData::Sample::email()},
                                                                           {"phone_number", "+14155550134"}})})},
                                })},
                    {"timestampMs", nowMs()},
                }));
    return JSON::object({{"ok", true}, {"entryId", id}});
}

JSON DemoBackend::submitFlightPassengers(const QString& agentId, const QString& entryId, const JSON& args)
{
    // Cancelling comes before the passengers are read, so it makes no checkout card and answers
    // with the form's own id.
    if (JSONRead::flag(args, u"cancel")) {
        setEntryField(agentId, entryId, QStringLiteral("passengersState"), "canceled");
        return JSON::object({{"ok", true}, {"entryId", entryId}});
    }

    QStringList names;
    if (const JSON::Array* passengers = JSONRead::array(args, u"passengers")) {
        for (const JSON& passenger : *passengers) {
            const QString given = JSONRead::text(passenger, u"given_name").value_or(QString());
            const QString family = JSONRead::text(passenger, u"family_name").value_or(QString());
            // Trimming removes the space left over when one half is missing: "Ada" without a
            // family name gives "Ada". A passenger with neither name still adds an empty one,
            // which keeps one name for each passenger.
            names.append(trimmedOfSpacesAndTabs(given + u' ' + family));
        }
    }
    const QString checkoutId = freshEntryId(agentId, QStringLiteral("fc"));
    // setting() gives a changed copy, so the offer shared by all callers stays as it is.
    // formEntryId leads from the checkout back to the form, as passengersCheckoutId below leads
    // from the form to the checkout.
    const JSON flight = DemoData::flightOffer()
                            .setting(QStringLiteral("travellers"), JSON::fromStrings(names))
                            .setting(QStringLiteral("formEntryId"), entryId);
    // The checkout is appended before the form is marked saved, so the form never names a card
    // that has yet to be added.
    appendEntry(agentId,
                JSON::object({
                    {"kind", "send-message"},
                    {"id", checkoutId},
                    {"message",
                     DemoData::flightPurchaseMessage(flight, QStringLiteral("https://delta.example"))},
                    {"timestampMs", nowMs()},
                }));
    changeEntry(agentId, entryId, [&](const JSON& raw) {
        const JSON* message = raw.find(u"message");
        // Empties the prefilled traveller details, as the saved form keeps only the names. A form
        // without a message gets one that holds just the empty list.
        const JSON emptied = message ? message->setting(QStringLiteral("prefill"), JSON::array({}))
                                     : JSON::object({{"prefill", JSON::array({})}});
        return withState(raw, {{"message", emptied},
                               {"passengersState", "saved"},
                               {"passengersNames", JSON::fromStrings(names)},
                               {"passengersCheckoutId", checkoutId}});
    });
    return JSON::object({{"ok", true}, {"entryId", checkoutId}});
}

// Moves a purchase on after the user's answer. Resuming changes nothing and a refusal ends it at
// once; an approval takes one of three timed paths, for a flight, for an approval object or for a
// chosen card.
void DemoBackend::answerPurchase(const QString& agentId, const QString& entryId, const JSON& args)
{
    if (JSONRead::flag(args, u"resume"))
        return;
    const bool allow = JSONRead::flag(args, u"allow");
    if (!allow) {
        setEntryField(agentId, entryId, QStringLiteral("purchaseState"), "denied");
        return;
    }

    // What the card holds decides the branch, read before the first change.
    struct Reading {
        bool flight = false;
        std::optional<JSON> card;
    };
    const std::optional<QString> wanted = JSONRead::optString(args, u"paymentMethodId");
    const Reading reading = d->locked([&](const State& state) {
        Reading reading;
        for (const Entry& entry : state.transcripts.value(agentId)) {
            if (entry.id != entryId)
                continue;
            const JSON& purchase = JSONRead::at(JSONRead::at(entry.raw, u"message"), u"purchase");
            reading.flight = JSONRead::member(purchase, u"flight") != nullptr;
            if (const JSON::Array* cards = JSONRead::array(purchase, u"cards")) {
                for (const JSON& card : *cards) {
                    // Both sides may be empty, and two empty optionals are equal. So when no
                    // payment method is named, the first card without an id matches.
                    if (JSONRead::text(card, u"id") == wanted) {
                        // Copied, because the card is used after the lock is released and the list
                        // it came from is gone.
                        reading.card = card;
                        break;
                    }
                }
            }
            break;
        }
        return reading;
    });

    // All steps are queued during this call, so each delay counts from the answer and not from the
    // step before. The delays must therefore rise in the order the states should appear.
    auto step = [this, agentId, entryId](double seconds, std::function<JSON(const JSON&)> change) {
        after(seconds, [agentId, entryId, change](DemoBackend& demo) { demo.changeEntry(agentId, entryId, change); });
    };

    // Tested first, so a flight takes this path even when args also holds an approval.
    if (reading.flight) {
        setEntryField(agentId, entryId, QStringLiteral("purchaseState"), "sending");
        step(0.8, approving);
        step(3.5, paying);
        step(5.0, [](const JSON& raw) { return raw.setting(QStringLiteral("purchaseStep"), "verify"); });
        step(8.0, [](const JSON& raw) { return raw.setting(QStringLiteral("purchaseStep"), "booking"); });
        step(10.0, flightOrdered);
        return;
    }
    const JSON* approval = args.find(u"approval");
    // This path leaves out the "approving" stage and its address, since the approval came with the
    // answer.
    if (approval && approval->objectPtr()) {
        setEntryField(agentId, entryId, QStringLiteral("purchaseState"), "sending");
        step(0.6, [](const JSON& raw) { return raw.setting(QStringLiteral("purchaseState"), "approved"); });
        step(3.0, [](const JSON& raw) { return ordered(raw, QStringLiteral("1044")); });
        return;
    }

    changeEntry(agentId, entryId, [&](const JSON& raw) {
        JSON changed = raw.setting(QStringLiteral("purchaseState"), "sending");
        // Without a matching card only the state changes; the timed steps below still run.
        if (!reading.card)
            return changed;
        const JSON& card = *reading.card;
        if (auto id = JSONRead::text(card, u"id")) {
            // An id left by an earlier choice must not stay beside a new card, so a card without
            // one removes it.
            changed = changed.setting(QStringLiteral("purchasePaymentMethodId"), *id);
        } else if (JSON::Object object = changed.objectValue().value_or(JSON::Object());
                   object.remove(u"purchasePaymentMethodId")) {
            changed = JSON(object);
        }
        return changed.setting(QStringLiteral("purchaseCard"),
                               JSON::object({{"brand", JSONRead::text(card, u"brand").value_or(QStringLiteral("Card"))},
                                             {"last4", JSONRead::stringOr(card, u"last4")},
                                             {"name", JSONRead::stringOr(card, u"name")}}));
    });
    step(0.8, approving);
    step(3.5, [](const JSON& raw) { return raw.setting(QStringLiteral("purchaseState"), "approved"); });
    step(6.0, [](const JSON& raw) { return ordered(raw, QStringLiteral("1043")); });
}

// Marks one product as being bought, and after the delay moves its index to the list of bought
// ones.
void DemoBackend::buyProduct(const QString& agentId, const QString& entryId, const JSON& args)
{
    const JSON* given = args.find(u"index");
    const std::optional<qint64> index = given ? given->intValue() : std::nullopt;
    // Tests whether a whole number was given, not its value, so index 0, the first product,
    // passes.
    if (!index)
        return;
    setEntryField(agentId, entryId, QStringLiteral("productsBuying"), *index);
    const qint64 bought = *index;
    after(8.0, [agentId, entryId, bought](DemoBackend& demo) {
        demo.changeEntry(agentId, entryId, [&](const JSON& raw) {
            JSON::Object object = raw.objectValue().value_or(JSON::Object());
            if (!raw.objectPtr())
                return raw;
            object.remove(u"productsBuying");
            JSON::Array list;
            // Starts from the products already bought, so earlier purchases stay listed. Nothing
            // filters repeats: buying index 2 again turns [2] into [2, 2].
            if (const JSON::Array* done = JSONRead::array(raw, u"productsBought"))
                list = *done;
            list.append(bought);
            object.insert(QStringLiteral("productsBought"), JSON(list));
            return JSON(object);
        });
    });
}

} // namespace pelmar
