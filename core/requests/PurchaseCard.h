#pragma once

#include "core/agents/ChatImage.h"
#include "core/requests/BookedFlight.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace pelmar {

class JSON;
struct Entry;

// A purchase an agent asks the user to allow: the order, the payment card in
// use and the ones to choose from, the wallet that pays, and where the
// service says the purchase stands. A flight booking is paid through one,
// and then the card carries the flight. Of payment cards only a brand, the
// last four digits, a name and the wallet's id are ever held.
struct PurchaseCard {
    enum class State { Review, Sending, Approving, Approved, Ordered, Failed, Denied, Expired, Canceled };
    enum class Wallet { Link, Shop };
    enum class Step { Paying, Verify, Booking, Uncertain };
    enum class StatusKind { Working, Success, Danger, Neutral };

    struct Item {
        QString name;
        qint64 quantity = 1;
        std::optional<QString> detail;
        bool operator==(const Item&) const = default;
    };

    // A payment card the user may choose.
    struct Choice {
        QString id; // the wallet's payment-method id
        QString brand;
        QString last4;
        std::optional<QString> name;
        bool isDefault = false;

        // The card's line in the chooser; always one.
        QString line() const;

        bool operator==(const Choice&) const = default;
    };

    struct Status {
        QString text;
        StatusKind kind = StatusKind::Neutral;
        bool operator==(const Status&) const = default;
    };

    // A link to a wallet's app.
    struct AppLink {
        QString title;
        QUrl url;
        bool operator==(const AppLink&) const = default;
    };

    QString merchant;
    QString domain; // never empty
    std::optional<QUrl> url;
    QString total; // never empty, shown as sent
    QList<Item> items;
    std::optional<QString> cardBrand;
    std::optional<QString> cardLast4;
    std::optional<QString> cardName;
    std::optional<QString> cardId;
    QList<Choice> cards;
    // Pictures: https, or a "file://" address or an absolute path naming a
    // file on the agent's computer (read there through the store, never on
    // this computer's disk).
    std::optional<ChatImage> preview;
    std::optional<ChatImage> icon;
    bool isTest = false;
    State state = State::Review;
    std::optional<QString> note;
    std::optional<QUrl> actionURL;
    std::optional<QString> order;
    std::optional<BookedFlight> flight;
    std::optional<Step> step;
    Wallet wallet = Wallet::Link;
    // The Shop wallet pays through the store's own checkout page; read it
    // through `shopCheckout()`, which is false with Link whatever this says.
    bool isShopCheckout = false;

    // The card of an entry's message: none without a purchase object with a
    // domain and a total.
    static std::optional<PurchaseCard> fromJSON(const JSON& message, const Entry& entry);

    // The card as the user should see it now, with the answer they just gave
    // and the card they picked; the service's state wins once it leaves
    // review.
    PurchaseCard withLocalAnswer(std::optional<State> localState, const std::optional<QString>& pickedCardId) const;

    bool shopCheckout() const { return wallet == Wallet::Shop && isShopCheckout; }
    bool isReview() const { return state == State::Review; }
    bool canChoose() const { return isReview() && cards.size() > 1; }
    bool needsChoice() const { return isReview() && !cardBrand && !cardLast4 && cards.size() > 1; }
    std::optional<QString> reviewNote() const { return isReview() ? note : std::nullopt; }
    bool needsBankCheck() const { return flight && state == State::Approved && step == Step::Verify; }

    // Wording.
    std::optional<Status> status() const;
    std::optional<QString> detail() const;
    QString title() const;
    QString summary() const;
    static QString orderAskLine(const QString& agentName, const QString& shop);
    static QString flightAskLine(const QString& agentName, const QString& airline);
    QString itemsLine() const;
    static std::optional<QString> cardLineOf(const std::optional<QString>& brand, const std::optional<QString>& last4,
                                             const std::optional<QString>& name);
    std::optional<QString> cardLine() const;
    static QString orderLine(const QString& order);
    QString walletName() const;
    QString cardsHint() const;
    QString openTitle() const;
    std::optional<AppLink> appLink() const;
    // The owner check's reason: "Approve $42.00 at acme.com".
    QString approvalReason() const;

    // The fixed texts the card views place.
    struct Texts {
        QString checkout, flight, reviewHint, flightReviewHint, reviewOrder, payWith, chooseCard, total, allow, deny,
            testMode, flightTestMode, openComputer;
    };
    static const Texts& texts();

    static QString rawValue(State state);
    static std::optional<State> stateFrom(QStringView raw);

    bool operator==(const PurchaseCard&) const;

    // Defined in PurchaseCard.cpp, not inline: each file that copies or
    // destroys one would otherwise compile all of it again (build size).
    PurchaseCard();
    PurchaseCard(const PurchaseCard& other);
    PurchaseCard(PurchaseCard&& other) noexcept;
    PurchaseCard& operator=(const PurchaseCard& other);
    PurchaseCard& operator=(PurchaseCard&& other) noexcept;
    ~PurchaseCard();
};

size_t qHash(const PurchaseCard& card, size_t seed = 0);

} // namespace pelmar
