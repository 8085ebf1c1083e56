// The words of the purchase card: its status, the sentence under it, the
// lines the card shows and the wallet's names, hints and links.
#include "core/requests/PurchaseCard.h"

#include "core/common/L10n.h"

namespace pelmar {

namespace {

using PurchaseState = PurchaseCard::State;
using Step = PurchaseCard::Step;
using StatusKind = PurchaseCard::StatusKind;
using Status = PurchaseCard::Status;

const QString kPurchaseDot = QStringLiteral(" \u00b7 ");
const QString kDots = QStringLiteral(" \u2022\u2022\u2022\u2022 ");

// The members below call this as pelmar::status, since inside PurchaseCard the plain name finds
// the member function instead.
Status status(const char* english, StatusKind kind)
{
    return {L10n::string(english), kind};
}

// The states worded differently for a flight. None means that the general wording applies, so a
// denied flight still reads "Denied".
std::optional<Status> flightStatus(const PurchaseCard& card)
{
    switch (card.state) {
    case PurchaseState::Failed:
        // An uncertain booking may have gone through, so it is shown as neutral and not as a
        // failure.
        return card.step == Step::Uncertain ? status("Not confirmed", StatusKind::Neutral) : status("Not booked", StatusKind::Danger);
    case PurchaseState::Ordered:
        return status("Booked", StatusKind::Success);
    case PurchaseState::Approved:
        if (card.step == Step::Booking)
            return status("Booking with the airline…", StatusKind::Working);
        if (card.step == Step::Verify)
            return status("Your bank wants to confirm it's you", StatusKind::Working);
        // Reached while paying, and also when the service names no step.
        return status("Approved · paying the airline", StatusKind::Working);
    default:
        return std::nullopt;
    }
}

const QString& shopHint()
{
    // Looked up at the first call and kept, as are the other static texts here, so later calls
    // return the same wording.
    static const QString text = L10n::string("Shop sent it to the Shop app on your phone. Approve it there; nothing "
                                             "is paid until you do. No Shop app yet? Get it and sign in with the "
                                             "account you connected.");
    return text;
}

// Missing and empty parts leave no stray dot behind. With nothing kept the result is an empty
// string, which nonEmpty turns into none where a caller needs that.
QString joinNonEmpty(std::initializer_list<std::optional<QString>> parts)
{
    QStringList kept;
    for (const auto& part : parts)
        if (part && !part->isEmpty())
            kept.append(*part);
    return kept.join(kPurchaseDot);
}

std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

} // namespace

std::optional<PurchaseCard::Status> PurchaseCard::status() const
{
    // A flight's own wording comes first; where it has none, the switch below decides.
    if (flight)
        if (auto line = flightStatus(*this))
            return line;
    const bool shop = wallet == Wallet::Shop;
    switch (state) {
    case PurchaseState::Review:
        return std::nullopt;
    case PurchaseState::Sending:
        if (!shop)
            return pelmar::status("In progress", StatusKind::Working);
        // With the store's own checkout the order is being placed already, while otherwise Shop is
        // asked first.
        return shopCheckout() ? pelmar::status("Placing your order with Shop…", StatusKind::Working)
                              : pelmar::status("Asking Shop…", StatusKind::Working);
    case PurchaseState::Approving:
        if (!shop)
            return pelmar::status("Approve with Link", StatusKind::Working);
        return shopCheckout() ? pelmar::status("Finish on the store's page", StatusKind::Working)
                              : pelmar::status("Approve it in the Shop app", StatusKind::Working);
    case PurchaseState::Approved:
        return pelmar::status("Approved · placing your order", StatusKind::Working);
    case PurchaseState::Ordered:
        return pelmar::status("Ordered", StatusKind::Success);
    case PurchaseState::Failed:
        return pelmar::status("Didn't go through", StatusKind::Danger);
    case PurchaseState::Denied:
        return pelmar::status("Denied", StatusKind::Neutral);
    case PurchaseState::Expired:
        return pelmar::status("Expired", StatusKind::Neutral);
    case PurchaseState::Canceled:
        return pelmar::status("Canceled", StatusKind::Neutral);
    }
    // The switch has no default, so a compiler can warn when a new state lacks its wording. This
    // return only serves a value outside the enum.
    return std::nullopt;
}

std::optional<QString> PurchaseCard::detail() const
{
    if (flight) {
        switch (state) {
        case PurchaseState::Failed:
            // The service's note says more than the fixed sentence, so it wins when there is one.
            return note ? note : L10n::string("Nothing was booked.");
        case PurchaseState::Ordered:
            // With the order "AB12" this reads "Booking reference AB12 · The airline emails the
            // ticket."; without one only the second sentence is left. The note isn't shown here.
            return joinNonEmpty({order ? std::optional(L10n::string("Booking reference %1").arg(*order)) : std::nullopt,
                                 L10n::string("The airline emails the ticket.")});
        case PurchaseState::Approved:
            // Same condition as needsBankCheck: only this step asks something of the user, so the
            // other approved steps get no sentence.
            if (step == Step::Verify)
                return L10n::string("Open the computer to finish the check; the booking goes on by itself.");
            return std::nullopt;
        // The remaining states of a flight use the general sentences below.
        default:
            break;
        }
    }
    switch (state) {
    case PurchaseState::Approving:
        if (note)
            return note;
        // Link has no hint of its own, so without a note nothing stands under its status.
        return wallet == Wallet::Shop ? std::optional(shopHint()) : std::nullopt;
    case PurchaseState::Ordered:
        // Order "1234" with the note "Arrives Friday" gives "Order #1234 · Arrives Friday". When
        // both are missing the joined text is empty, and nonEmpty makes that none, so no blank
        // line is shown.
        return nonEmpty(joinNonEmpty({order ? std::optional(orderLine(*order)) : std::nullopt, note}));
    case PurchaseState::Failed:
        return note ? note : L10n::string("Nothing was paid.");
    case PurchaseState::Denied:
    case PurchaseState::Expired:
    case PurchaseState::Canceled:
        // Fixed for these three states, even when the service sent a note.
        return L10n::string("Nothing was paid.");
    case PurchaseState::Review:
    case PurchaseState::Sending:
    case PurchaseState::Approved:
        return std::nullopt;
    }
    return std::nullopt;
}

QString PurchaseCard::title() const
{
    return flight ? texts().flight : texts().checkout;
}

QString PurchaseCard::summary() const
{
    // Both values go into one arg call, which fills the places in a single pass, so a "%2" inside
    // the route isn't taken for a place to fill.
    if (flight)
        return L10n::string("Flight %1 · %2").arg(flight->route, total);
    return L10n::string("Checkout at %1 · %2").arg(domain, total);
}

QString PurchaseCard::orderAskLine(const QString& agentName, const QString& shop)
{
    // A name of spaces only counts as no name.
    const QString name = agentName.trimmed();
    if (name.isEmpty())
        return L10n::string("Your agent wants to place an order at %1").arg(shop);
    return L10n::string("%1 wants to place an order at %2").arg(name, shop);
}

QString PurchaseCard::flightAskLine(const QString& agentName, const QString& airline)
{
    const QString name = agentName.trimmed();
    // Name and airline may each be missing. The four cases are whole sentences, so a translation
    // never has to be pieced together from fragments.
    if (name.isEmpty())
        return airline.isEmpty() ? L10n::string("Your agent wants to book a flight")
                                 : L10n::string("Your agent wants to book a flight with %1").arg(airline);
    return airline.isEmpty() ? L10n::string("%1 wants to book a flight").arg(name)
                             : L10n::string("%1 wants to book a flight with %2").arg(name, airline);
}

QString PurchaseCard::itemsLine() const
{
    QStringList parts;
    // Two pairs of socks and one mug give "Socks ×2, Mug": a quantity is written only from 2 up.
    // No items give an empty string.
    for (const Item& item : items)
        parts.append(item.quantity >= 2 ? item.name + QStringLiteral(" \u00d7") + QString::number(item.quantity)
                                        : item.name);
    return parts.join(QStringLiteral(", "));
}

std::optional<QString> PurchaseCard::cardLineOf(const std::optional<QString>& brand,
                                                const std::optional<QString>& last4,
                                                const std::optional<QString>& name)
{
    // An empty last four (a choice may have none) counts as none, so no line
    // ends in bare dots.
    const std::optional<QString> digits = nonEmpty(last4);
    if (name) {
        const QString trimmed = name->trimmed();
        if (!trimmed.isEmpty()) {
            // Some names carry the digits already: "Visa 4242" with last four "4242" stays as it
            // is, while "Travel card" becomes "Travel card •••• 4242".
            if (!digits || trimmed.contains(*digits))
                return trimmed;
            return trimmed + kDots + *digits;
        }
    }
    // A blank name ends up here as well. With digits but no brand the line is "Card •••• 4242",
    // and with neither there is no line.
    if (!brand)
        return digits ? std::optional(L10n::string("Card •••• %1").arg(*digits)) : std::nullopt;
    return digits ? *brand + kDots + *digits : *brand;
}

std::optional<QString> PurchaseCard::cardLine() const
{
    return cardLineOf(cardBrand, cardLast4, cardName);
}

QString PurchaseCard::Choice::line() const
{
    // A choice has a brand string to pass, and a brand alone is enough for cardLineOf to give a
    // line.
    return cardLineOf(brand, last4, name).value_or(brand);
}

QString PurchaseCard::orderLine(const QString& order)
{
    // Adds the "#" only where it is missing, so "1234" and "#1234" both read "Order #1234".
    return L10n::string("Order %1").arg(order.startsWith(u'#') ? order : u'#' + order);
}

QString PurchaseCard::walletName() const
{
    // Product names, so they don't go through the translations.
    return wallet == Wallet::Link ? QStringLiteral("Link by Stripe") : QStringLiteral("Shop");
}

QString PurchaseCard::cardsHint() const
{
    if (wallet == Wallet::Link) {
        static const QString text =
            L10n::string("Your cards in Link. Add or remove cards in the Link app or on link.com.");
        return text;
    }
    // Link has been dealt with above, so what is left is Shop, either through the store's page or
    // through its app. openTitle and appLink test in the same order.
    if (shopCheckout()) {
        static const QString text = L10n::string("The ways to pay this store offers you through Shop.");
        return text;
    }
    static const QString text = L10n::string("Your cards in Shop. Add or remove cards in the Shop app.");
    return text;
}

QString PurchaseCard::openTitle() const
{
    if (wallet == Wallet::Link) {
        static const QString text = L10n::string("Open Link");
        return text;
    }
    // The title has to match where the purchase is finished, which for a store checkout is the
    // store's page and not the Shop app.
    if (shopCheckout()) {
        static const QString text = L10n::string("Open the store's page");
        return text;
    }
    static const QString text = L10n::string("Open Shop");
    return text;
}

std::optional<PurchaseCard::AppLink> PurchaseCard::appLink() const
{
    if (wallet == Wallet::Link) {
        static const QString text = L10n::string("Get the Link app");
        return AppLink{text, QUrl(QStringLiteral("https://link.com/"))};
    }
    // The store's page needs no wallet app, so there is nothing to offer.
    if (shopCheckout())
        return std::nullopt;
    static const QString text = L10n::string("Get the Shop app");
    return AppLink{text, QUrl(QStringLiteral("https://shop.app/"))};
}

QString PurchaseCard::approvalReason() const
{
    // allowPurchase hands this sentence to the owner check, so it names the amount and what it is
    // for. A flight is named by its route instead of the domain.
    if (flight)
        return L10n::string("Approve %1 for the flight %2").arg(total, flight->route);
    return L10n::string("Approve %1 at %2").arg(total, domain);
}

const PurchaseCard::Texts& PurchaseCard::texts()
{
    // Filled by position: the order must match the fields of Texts exactly. They are all strings,
    // so two swapped lines would still compile and show the wrong words.
    static const Texts fixed{
        L10n::string("Checkout"),
        L10n::string("Flight"),
        L10n::string("Check the items, delivery and terms on the shop's page before you allow it."),
        L10n::string("Check the flight, the travellers' names and the total before you allow it."),
        L10n::string("Review order"),
        L10n::string("Pay with"),
        L10n::string("Choose the card that pays"),
        L10n::string("Total"),
        L10n::string("Allow"),
        L10n::string("Deny"),
        L10n::string("Link's test mode: nothing is charged."),
        L10n::string("Test mode: a pretend airline, nothing is charged."),
        L10n::string("Open the computer"),
    };
    return fixed;
}

} // namespace pelmar
