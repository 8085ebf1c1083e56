/*
 * Turns the purchase part of an agent's message, together with the raw record of its entry, into a
 * PurchaseCard, and lays the user's own answer over it. The message supplies what is being bought
 * and the cards to choose from, while the entry supplies where the purchase stands: state, step,
 * note and order. fromJSON gives up without a domain and a total, and treats the rest as optional.
 * withLocalAnswer works on a copy, so the parsed card stays as the service sent it.
 */
#include "core/requests/PurchaseCard.h"

#include "core/agents/Entry.h"
#include "core/common/L10n.h"
#include "core/requests/CardText.h"
#include "core/wire/JSONRead.h"

#include <QHashFunctions>

namespace pelmar {

namespace {

using CardText::trimmedText;

// A picture of the card: an https address, or a "file://" address or an
// absolute path that names a file on the agent's computer. The path is kept
// as text only: the card reads it there through the service, and nothing an
// agent names is ever opened on this computer's disk.
std::optional<ChatImage> picture(const JSON& value)
{
    auto image = ChatImage::fromJSON(value);
    if (!image)
        return std::nullopt;
    // A plain http address matches none of these prefixes, so the card goes without that picture.
    if (image->url.startsWith(u"https://") || image->url.startsWith(u"file://") || image->url.startsWith(u'/'))
        return image;
    return std::nullopt;
}

// Takes a pointer so that a missing step and an unknown word both end as no step.
std::optional<PurchaseCard::Step> stepFrom(const QString* raw)
{
    if (!raw)
        return std::nullopt;
    if (*raw == u"paying")
        return PurchaseCard::Step::Paying;
    if (*raw == u"verify")
        return PurchaseCard::Step::Verify;
    if (*raw == u"booking")
        return PurchaseCard::Step::Booking;
    if (*raw == u"uncertain")
        return PurchaseCard::Step::Uncertain;
    return std::nullopt;
}

QList<PurchaseCard::Item> itemsFrom(const JSON& purchase)
{
    QList<PurchaseCard::Item> items;
    if (const JSON::Array* list = JSONRead::array(purchase, u"items"))
        for (const JSON& element : *list) {
            // An item without a name is dropped; the others keep their order.
            auto name = trimmedText(element, u"name");
            if (!name)
                continue;
            // A missing quantity counts as 1, and so does anything below 1: -3 becomes 1 through
            // the max below.
            const qint64 quantity = JSONRead::whole(element, u"quantity").value_or(1);
            items.append({std::move(*name), std::max<qint64>(quantity, 1), trimmedText(element, u"description")});
        }
    return items;
}

QList<PurchaseCard::Choice> choicesFrom(const JSON& purchase)
{
    QList<PurchaseCard::Choice> cards;
    if (const JSON::Array* list = JSONRead::array(purchase, u"cards"))
        for (const JSON& element : *list) {
            // The id is what withLocalAnswer matches a pick against, so an entry without one
            // couldn't be chosen and is left out.
            auto id = trimmedText(element, u"id");
            if (!id)
                continue;
            static const QString card = L10n::string("Card");
            cards.append({std::move(*id), trimmedText(element, u"brand").value_or(card),
                          CardText::trimmedOr(element, u"last4"), trimmedText(element, u"name"),
                          JSONRead::flag(element, u"isDefault")});
        }
    return cards;
}

} // namespace

std::optional<PurchaseCard> PurchaseCard::fromJSON(const JSON& message, const Entry& entry)
{
    const JSON* purchasePtr = JSONRead::object(message, u"purchase");
    if (!purchasePtr)
        return std::nullopt;
    const JSON& purchase = *purchasePtr;
    const JSON& raw = entry.raw;
    PurchaseCard card;
    auto domain = trimmedText(purchase, u"domain");
    auto total = trimmedText(purchase, u"total");
    if (!domain || !total)
        return std::nullopt;
    card.domain = std::move(*domain);
    card.total = std::move(*total);
    // Falls back to card.domain, not to the local domain, which has been moved from by now.
    card.merchant = trimmedText(purchase, u"merchant").value_or(card.domain);
    card.url = CardText::httpsURL(CardText::trimmedOr(purchase, u"url"));
    card.items = itemsFrom(purchase);

    // The card in use: the service's record replaces the agent's, whole.
    const JSON* inUse = JSONRead::object(raw, u"purchaseCard");
    // The message's card is looked at only when the entry holds no record. Fields aren't mixed: a
    // record with just a brand leaves the last four digits and the name empty.
    if (!inUse)
        inUse = JSONRead::member(purchase, u"card");
    if (inUse) {
        card.cardBrand = trimmedText(*inUse, u"brand");
        card.cardLast4 = trimmedText(*inUse, u"last4");
        card.cardName = trimmedText(*inUse, u"name");
    }
    // The entry's id wins here too; the id in the message's link object is only the fallback.
    card.cardId = trimmedText(raw, u"purchasePaymentMethodId");
    if (!card.cardId)
        card.cardId = trimmedText(JSONRead::at(purchase, u"link"), u"paymentMethodId");
    card.cards = choicesFrom(purchase);

    if (const JSON* preview = JSONRead::member(purchase, u"preview"))
        card.preview = picture(*preview);
    if (const JSON* icon = JSONRead::member(purchase, u"icon"))
        card.icon = picture(*icon);
    card.isTest = JSONRead::flag(purchase, u"test");
    // An unknown word counts as review, the same as no state at all.
    if (const QString* state = JSONRead::string(raw, u"purchaseState"))
        card.state = stateFrom(*state).value_or(State::Review);
    card.note = trimmedText(raw, u"purchaseNote");
    if (const QString* action = JSONRead::string(raw, u"purchaseActionUrl"))
        card.actionURL = CardText::httpsURL(*action);
    card.order = trimmedText(raw, u"purchaseOrder");
    if (const JSON* flight = JSONRead::member(purchase, u"flight"))
        card.flight = BookedFlight::parse(*flight);
    card.step = stepFrom(JSONRead::string(raw, u"purchaseStep"));
    // Anything but "shop", a missing wallet included, means Link.
    card.wallet = trimmedText(purchase, u"wallet") == u"shop" ? Wallet::Shop : Wallet::Link;
    card.isShopCheckout =
        card.wallet == Wallet::Shop && trimmedText(JSONRead::at(purchase, u"shopCheckout"), u"handle").has_value();
    return card;
}

PurchaseCard PurchaseCard::withLocalAnswer(std::optional<State> localState,
                                           const std::optional<QString>& pickedCardId) const
{
    // Points into this card's own list, which stays unchanged while the copy below is edited.
    const Choice* chosen = nullptr;
    if (state == State::Review && pickedCardId)
        for (const Choice& choice : cards)
            if (choice.id == *pickedCardId) {
                chosen = &choice;
                break;
            }
    // Nothing to lay over. With the state at Approving, for example, a local Sending is ignored
    // and so is a picked card.
    if (!chosen && (state != State::Review || !localState))
        return *this;
    PurchaseCard card = *this;
    // A pick without an answer leaves the card in review, now showing the picked card.
    card.state = state != State::Review ? state : localState.value_or(State::Review);
    if (chosen) {
        card.cardBrand = chosen->brand;
        card.cardLast4 = chosen->last4;
        card.cardName = chosen->name;
        card.cardId = chosen->id;
        // The note came with the card that was in use before the pick, so it isn't shown beside
        // another one.
        card.note.reset();
    }
    return card;
}

QString PurchaseCard::rawValue(State state)
{
    // Indexed by the enum's value, so the words must stay in the order of State: Ordered is 4 and
    // gives "ordered".
    static const char16_t* const words[] = {u"review", u"sending", u"approving", u"approved", u"ordered",
                                            u"failed", u"denied",  u"expired",   u"canceled"};
    return QString::fromUtf16(words[int(state)]);
}

std::optional<PurchaseCard::State> PurchaseCard::stateFrom(QStringView raw)
{
    // Canceled must stay the last state, because the loop ends there. Matching is exact, so
    // "Review" with a capital finds nothing.
    for (int i = 0; i <= int(State::Canceled); ++i)
        if (raw == rawValue(State(i)))
            return State(i);
    return std::nullopt;
}

size_t qHash(const PurchaseCard& card, size_t seed)
{
    // Covers only some of the fields that equality compares, which is enough for equal cards to
    // hash alike. A missing step hashes as -1, apart from Paying, which is 0.
    return qHashMulti(seed, card.domain, card.total, int(card.state), card.step ? int(*card.step) : -1,
                      card.note.value_or(QString()), card.order.value_or(QString()), card.cardId.value_or(QString()),
                      card.items.size(), card.cards.size());
}

PurchaseCard::PurchaseCard() = default;
PurchaseCard::PurchaseCard(const PurchaseCard& other) = default;
PurchaseCard::PurchaseCard(PurchaseCard&& other) noexcept = default;
PurchaseCard& PurchaseCard::operator=(const PurchaseCard& other) = default;
PurchaseCard& PurchaseCard::operator=(PurchaseCard&& other) noexcept = default;
PurchaseCard::~PurchaseCard() = default;
// Compares member by member, so a field added to the struct takes part without a change here.
bool PurchaseCard::operator==(const PurchaseCard& other) const = default;

} // namespace pelmar
