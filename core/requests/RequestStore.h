#pragma once

#include "core/account/Account.h"
#include "core/requests/FlightBookingAnswer.h"
#include "core/requests/PurchaseApproval.h"
#include "core/requests/PurchaseCard.h"
#include "core/requests/Traveller.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

class AgentBackend;
class Clock;
class JSON;
class OwnerAuthenticator;

// The part of the application store the request cards answer through: its
// backend, the signed-in account, its problem banner and the local card
// state (the product the user pressed, the purchase answer just given, the
// payment card picked). The store implements the state; the calls below
// are the cards' answers, built on it.
//
// The calls run on the store's thread. They re-check that the store still
// lives after every wait, and stop quietly when it is gone.
class RequestStore {
public:
    explicit RequestStore(const Clock* clock = nullptr);
    virtual ~RequestStore();
    RequestStore(const RequestStore&) = delete;
    RequestStore& operator=(const RequestStore&) = delete;

    // The state the store keeps.
    virtual std::shared_ptr<AgentBackend> requestBackend() const = 0;
    virtual std::optional<Account> requestAccount() const = 0;
    virtual void showProblem(const QString& text) = 0;
    virtual std::optional<qint64> pressedProductIndex(const QString& entryId) const = 0;
    virtual void setPressedProductIndex(const QString& entryId, std::optional<qint64> index) = 0;
    virtual std::optional<PurchaseCard::State> localPurchaseAnswer(const QString& entryId) const = 0;
    virtual void setLocalPurchaseAnswer(const QString& entryId, std::optional<PurchaseCard::State> state) = 0;
    virtual std::optional<QString> pickedPurchaseCardId(const QString& entryId) const = 0;

    // Books the offer at `offerIndex` of a flights card.
    QCoro::Task<FlightBookingAnswer> startFlightBooking(QString agentId, QString entryId, qint64 offerIndex);
    // Sends the travellers of a traveller-details card, one answer object each.
    QCoro::Task<FlightBookingAnswer> submitFlightPassengers(QString agentId, QString entryId,
                                                            QList<Traveller> travellers);
    QCoro::Task<> cancelFlightPassengers(QString agentId, QString entryId);
    // A gateway call whose failure shows as "<failureText>: <description>"
    // in the banner; none then.
    QCoro::Task<std::optional<JSON>> rpc(QString method, JSON params, QString failureText);
    // Asks the agent to buy the product; the press shows until the service
    // records it or the call fails.
    QCoro::Task<> buyProduct(QString agentId, QString entryId, qint64 index);
    // Allows (with the owner's confirmation) or denies a purchase, once.
    QCoro::Task<> answerPurchase(QString entryId, QString agentId, bool allow,
                                 std::optional<PurchaseApproval::Confirmed> confirmation);
    // The card view's allow: asks the owner with the card's reason and, only
    // when the owner passed, allows with that confirmation. Answers whether
    // the answer went out.
    QCoro::Task<bool> allowPurchase(QString entryId, QString agentId, PurchaseCard card,
                                    std::shared_ptr<OwnerAuthenticator> authenticator);
    // The approval record of a confirmation at `time`: none without a
    // signed-in account that has an id or an e-mail address.
    std::optional<PurchaseApproval> purchaseApproval(const PurchaseApproval::Confirmed& confirmation,
                                                     const QDateTime& time) const;

private:
    QCoro::Task<FlightBookingAnswer> bookingCall(QString method, JSON params);

    const Clock* m_clock;
    // Cleared when the store goes, so calls waiting on the network stop.
    std::shared_ptr<bool> m_alive;
};

} // namespace pelmar
