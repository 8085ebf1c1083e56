#pragma once

#include "app/kit/Card.h"
#include "app/state/DesktopOnePassword.h"
#include "core/requests/OnePasswordConnectCard.h"

#include <QList>

#include <optional>

class QComboBox;

namespace pelmar {

class CardButton;
class CardGlyphButton;
class CardShell;
class CardText;
class StatusPill;

// An agent's request to connect 1Password: what connecting sets up, the
// account menu when several accounts are signed in, "Connect" (the bridge
// makes the shared vault and a read-only key, handed straight to the
// service) and a close button; once answered, the state's pill. The token
// is never shown or kept: it lives only in the running connect task.
class OnePasswordConnectCardView : public CardOf<OnePasswordConnectCard> {
    Q_OBJECT

public:
    // Kept per entry, so a recycled card gets it back.
    struct State {
        bool busy = false;
        QList<DesktopOnePassword::Account> accounts;
        std::optional<DesktopOnePassword::Account> chosen;
        std::optional<DesktopOnePassword::Failure> failure;
        std::optional<QString> refusal;
    };

    OnePasswordConnectCardView(RowHost& host, QWidget* parent);

    void bind(const QString& entryId, const QString& agentId, const OnePasswordConnectCard& card,
              const Look& look) override;

    const State& state() const { return *m_state; }
    CardText* title() const { return m_title; }
    Spoken spoken() const override;
    CardGlyphButton* closeButton() const { return m_close; }
    StatusPill* pill() const { return m_pill; }
    CardText* reasonLine() const { return m_reason; }
    CardText* explanation() const { return m_explanation; }
    CardText* accountLine() const { return m_account; }
    QComboBox* accountMenu() const { return m_menu; }
    CardButton* connectButton() const { return m_connect; }
    CardButton* guideButton() const { return m_guide; }
    CardText* problemLine() const { return m_problem; }
    // The problem line's text now; none when it shows nothing.
    std::optional<QString> problemText() const;

    void connectAccount();
    void dismiss();
    void openSetupGuide();

protected:
    void refresh() override;

private:
    void apply();

    OnePasswordConnectCard m_card;
    std::shared_ptr<State> m_state = std::make_shared<State>();

    CardShell* m_shell = nullptr;
    CardText* m_title = nullptr;
    CardGlyphButton* m_close = nullptr;
    StatusPill* m_pill = nullptr;
    CardText* m_account = nullptr;
    CardText* m_reason = nullptr;
    CardText* m_explanation = nullptr;
    QComboBox* m_menu = nullptr;
    QWidget* m_actions = nullptr;
    CardButton* m_connect = nullptr;
    CardButton* m_guide = nullptr;
    CardText* m_problem = nullptr;
};

} // namespace pelmar
