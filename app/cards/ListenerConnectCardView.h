#pragma once

#include "app/kit/Card.h"
#include "core/transcript/ChatRow.h"

#include <QAbstractButton>

#include <optional>

namespace pelmar {

class CardText;
class Spinner;

// The card that asks to connect Slack or GitHub so a routine's listener
// can fire: the platform's logo, "Connect Slack" and why, and on the right
// "Connected", a spinner while it checks, or "Connect", which opens the
// service's https connect page in the browser. The check runs when the
// card shows a row and is dropped when it shows another.
class ListenerConnectCardView : public CardOf<ChatRow::ListenerConnect> {
    Q_OBJECT

public:
    // The busy flag of a fetch, kept per entry: one address at a time; and
    // what the check answered, which the card measuring the row reads too,
    // so that the row is as high as the card with "Connect" beside its words.
    struct State {
        bool opening = false;
        std::optional<bool> connected;
    };
    // "Slack" for "slack", "GitHub" for every other key.
    static QString platformName(const QString& platform);
    static QString message(const QString& platform, const std::optional<QString>& reason);

    ListenerConnectCardView(RowHost& host, QWidget* parent);

    void bind(const QString& entryId, const QString& agentId, const ChatRow::ListenerConnect& card,
              const Look& look) override;

    const std::optional<bool>& connected() const { return m_state->connected; }
    CardText* title() const { return m_title; }
    CardText* messageText() const { return m_message; }
    QAbstractButton* connectButton() const { return m_connect; }
    Spinner* spinner() const { return m_spinner; }
    QWidget* connectedMark() const { return m_connectedMark; }

    void connectNow();
    Spoken spoken() const override;

protected:
    void refresh() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void check();
    void apply();

    ChatRow::ListenerConnect m_card;
    std::shared_ptr<State> m_state;
    QString m_checkedKey;
    quint64 m_checks = 0;

    QWidget* m_logo = nullptr;
    CardText* m_title = nullptr;
    CardText* m_message = nullptr;
    QAbstractButton* m_connect = nullptr;
    Spinner* m_spinner = nullptr;
    QWidget* m_connectedMark = nullptr;
};

} // namespace pelmar
