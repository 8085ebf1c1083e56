#pragma once

#include "app/kit/Card.h"
#include "core/transcript/ChatRow.h"

#include <QAbstractButton>

namespace pelmar {

class CardShell;
class CardText;
class DesktopConnector;

// The control at the right of a connector card: the green "Connected"
// badge, the grey "Coming soon" badge, or the "Connect" ("Retry") button
// with a spinner while its connector connects.
class ConnectorControl : public QAbstractButton {
    Q_OBJECT

public:
    enum class Kind { connected, comingSoon, connect };
    explicit ConnectorControl(QWidget* parent = nullptr);
    void set(Kind kind, const QString& words, bool spinning, const Look& look);
    Kind kind() const { return m_kind; }
    bool isSpinning() const { return m_spinning; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind = Kind::connect;
    bool m_spinning = false;
    Look m_look;
};

// One connector the agent asks for: its logo tile, title, the reason and
// (once connected) its tool count, and the control.
class ConnectorCard : public QWidget {
    Q_OBJECT

public:
    // The first row that applies: connected, coming soon, the button.
    static ConnectorControl::Kind controlFor(bool connected, bool comingSoon);
    // "1 tool", "5 tools"; none for 0.
    static std::optional<QString> toolLine(qint64 count);

    ConnectorCard(Card& owner, QWidget* parent);
    void set(const QString& name, const std::optional<QString>& reason, bool markedConnected, const Look& look);

    const QString& name() const { return m_name; }
    CardText* title() const { return m_title; }
    CardText* reason() const { return m_reason; }
    CardText* tools() const { return m_tools; }
    ConnectorControl* control() const { return m_control; }
    bool refused() const;

    void connectNow();

private:
    void apply();

    Card& m_owner;
    QString m_name;
    std::optional<QString> m_reasonGiven;
    bool m_marked = false;
    Look m_look;
    CardShell* m_shell = nullptr;
    QWidget* m_tile = nullptr;
    CardText* m_title = nullptr;
    CardText* m_reason = nullptr;
    CardText* m_tools = nullptr;
    ConnectorControl* m_control = nullptr;

    friend class ConnectorCards;
};

// The connectors a request names, one card each, 8 pt apart. The apps
// are loaded once per request so connected states and tool counts are
// current.
class ConnectorCards : public CardOf<ChatRow::Connectors> {
    Q_OBJECT

public:
    // Per entry: whether its load started, and each card's refusal.
    struct State {
        bool loaded = false;
        QSet<QString> refused;
    };

    ConnectorCards(RowHost& host, QWidget* parent);

    void bind(const QString& entryId, const QString& agentId, const ChatRow::Connectors& card,
              const Look& look) override;
    QList<ConnectorCard*> cards() const;
    Spoken spoken() const override;
    State& state() const { return *m_state; }
    const std::shared_ptr<State>& sharedState() const { return m_state; }

protected:
    void refresh() override;

private:
    ChatRow::Connectors m_card;
    std::shared_ptr<State> m_state;
    QList<ConnectorCard*> m_cards;
};

} // namespace pelmar
