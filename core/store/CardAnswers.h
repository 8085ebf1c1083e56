#pragma once

#include "core/requests/PurchaseApproval.h"
#include "core/transcript/CloudAgentInfo.h"
#include "core/wire/JSON.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

struct FlightBookingAnswer;
struct Traveller;

// The answers to agents' cards: each operation takes the chat's agent id
// and the card's entry id, and the answered card repaints through
// `onCardStateChanged`. A String result is none on success, else the text
// the card shows under itself. Main thread only.
class CardAnswers {
public:
    // Shows the answer at once (`pendingAnswer`) and sends it; a failure
    // takes it back and names the agent in the banner.
    virtual QCoro::Task<> respondToWidget(QString agentId, QString entryId, QString answer) = 0;
    virtual QCoro::Task<> dismissQuestion(QString agentId, QString entryId) = 0;
    virtual QCoro::Task<> sendDraft(QString agentId, QString entryId, JSON draft) = 0;
    virtual QCoro::Task<> discardDraft(QString agentId, QString entryId) = 0;
    // "approved", "always" or "denied"; "always" first saves the proposed
    // rule and goes out as "approved" when it can't be saved. The accepted
    // resolution (or "expired" for a stale request) is kept in
    // `answeredApproval`. Nothing reaches the banner.
    virtual QCoro::Task<> resolveAutoReviewApproval(QString agentId, QString entryId, QString requestId, QString resolution,
                                            std::optional<QString> proposedRule) = 0;
    // Adds the cleaned rule to the auto-review allow list: "always" when it
    // was written, else "approved".
    virtual QCoro::Task<QString> alwaysAllowRule(std::optional<QString> proposedRule) = 0;
    virtual QCoro::Task<std::optional<QString>> submitUserForm(QString agentId, QString entryId, JSON values) = 0;
    virtual QCoro::Task<> dismissUserForm(QString agentId, QString entryId) = 0;
    virtual QCoro::Task<std::optional<QString>> answerCredentialRequest(QString agentId, QString entryId, bool allow) = 0;
    // The ids go out only when both are given. The token is forwarded, never
    // kept, and never shown, even in a failure's banner.
    virtual QCoro::Task<std::optional<QString>> connectOnePassword(QString token, QString vaultId, QString vaultName,
                                                           std::optional<QString> accountEmail,
                                                           std::optional<QString> entryId,
                                                           std::optional<QString> agentId) = 0;
    virtual QCoro::Task<> dismissOnePasswordConnect(QString agentId, QString entryId) = 0;
    // The value is forwarded, never kept, and never shown, even in a
    // failure's banner.
    virtual QCoro::Task<> submitSecret(QString agentId, QString entryId, QString value) = 0;
    virtual std::optional<QString> answeredApproval(const QString& entryId) const = 0;
    // Card answers kept until the lines confirm them (written by the card
    // operations).
    virtual std::optional<QString> pendingAnswer(const QString& entryId) const = 0;
    virtual std::optional<qint64> pressedProduct(const QString& entryId) const = 0;
    virtual std::optional<QString> answeredPurchase(const QString& entryId) const = 0;
    // Marks the product pressed and tells the agent to buy it; a failure
    // takes the mark back. Pressing the marked product again does nothing.
    virtual QCoro::Task<> buyProduct(QString agentId, QString entryId, qint64 index) = 0;
    // The payment card the user picked; it travels with the approval.
    virtual void pickPurchaseCard(const QString& entryId, const QString& cardId) = 0;
    virtual std::optional<QString> pickedPurchaseCard(const QString& entryId) const = 0;
    // The approval record of the owner's confirmation for the signed-in
    // account; none without an account that has an id or an e-mail.
    virtual std::optional<PurchaseApproval> purchaseApproval(const PurchaseApproval::Confirmed& confirmed,
                                                     const QDateTime& time) const = 0;
    // Allowing needs the owner's confirmation: without one nothing is sent.
    // While an answer is recorded, further answers send nothing.
    virtual QCoro::Task<> answerPurchase(QString agentId, QString entryId, bool allow,
                                 std::optional<PurchaseApproval::Confirmed> confirmed) = 0;
    // Asks the agent once per card and shown state to go on with a waiting
    // purchase.
    virtual QCoro::Task<> resumePurchase(QString agentId, QString entryId, QString state) = 0;
    // Flight bookings (AppStorePurchases.cpp): the agent's verdict, never a
    // banner.
    virtual QCoro::Task<FlightBookingAnswer> startFlightBooking(QString agentId, QString entryId, qint64 offerIndex) = 0;
    virtual QCoro::Task<FlightBookingAnswer> submitFlightPassengers(QString agentId, QString entryId,
                                                            QList<Traveller> travellers) = 0;
    virtual QCoro::Task<> cancelFlightBooking(QString agentId, QString entryId) = 0;
    virtual QCoro::Task<std::optional<CloudAgentInfo>> cloudAgentInfo(QString codingAgentId) = 0;
    // The same read telling apart an answer that is no object (`Empty`: the
    // card stops asking) from a failed call (`Failed`: no backend, or the
    // gateway failed).
    virtual QCoro::Task<CloudAgentInfo::Read> cloudAgentRead(QString codingAgentId) = 0;
    virtual QCoro::Task<JSON> agentWorkflows(QString agentId, bool wake) = 0;

    virtual QMetaObject::Connection onCardStateChanged(QObject* context, std::function<void(const QString&)> slot) const = 0;

protected:
    ~CardAnswers() = default;
};

} // namespace pelmar
