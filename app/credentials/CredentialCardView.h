#pragma once

#include "app/kit/Card.h"
#include "core/requests/CredentialRequestCard.h"

#include <optional>

namespace pelmar {

class CardButton;
class CardLock;
class CardShell;
class CardText;
class StatusPill;

// An agent's request to fill one of the user's logins from 1Password: the
// login's title and site, what the agent wants it for, "Fill with
// 1Password" (only after the computer's owner confirms) and "Not now";
// afterwards the fill's progress as the entry reports it.
class CredentialCardView : public CardOf<CredentialRequestCard> {
    Q_OBJECT

public:
    // Kept per entry, so a recycled card gets it back.
    struct State {
        bool busy = false;
        std::optional<QString> refusal;
    };

    CredentialCardView(RowHost& host, QWidget* parent);

    void bind(const QString& entryId, const QString& agentId, const CredentialRequestCard& card,
              const Look& look) override;

    const State& state() const { return *m_state; }
    CardText* title() const { return m_title; }
    CardText* siteLine() const { return m_site; }
    StatusPill* pill() const { return m_pill; }
    CardText* purposeLine() const { return m_purpose; }
    QWidget* actionRow() const { return m_actions; }
    CardButton* fillButton() const { return m_fill; }
    CardButton* declineButton() const { return m_decline; }
    CardText* refusalLine() const { return m_refusal; }
    QWidget* vaultNote() const { return m_noteRow; }
    CardText* detailLine() const { return m_detail; }
    Spoken spoken() const override;

    void fill();
    void decline();

protected:
    void refresh() override;

private:
    void apply();
    void answer(bool allow);

    CredentialRequestCard m_card;
    std::shared_ptr<State> m_state = std::make_shared<State>();

    CardShell* m_shell = nullptr;
    CardText* m_title = nullptr;
    CardText* m_site = nullptr;
    StatusPill* m_pill = nullptr;
    CardText* m_purpose = nullptr;
    QWidget* m_actions = nullptr;
    CardButton* m_fill = nullptr;
    CardButton* m_decline = nullptr;
    CardText* m_refusal = nullptr;
    QWidget* m_noteRow = nullptr;
    CardLock* m_lock = nullptr;
    CardText* m_note = nullptr;
    CardText* m_detail = nullptr;
};

} // namespace pelmar
