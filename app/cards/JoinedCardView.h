#pragma once

#include "app/kit/Card.h"
#include "core/agents/Agent.h"
#include "core/agents/JoinedCard.h"
#include "core/transcript/ChatRow.h"

#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <QSet>

#include <optional>

namespace pelmar {

struct AgentFace;

// The standing figures of the stock faces, read and decoded off the GUI
// thread once per face (none included) for the run.
class StandingFigures final : public QObject {
    Q_OBJECT

public:
    static StandingFigures& shared();
    // The figure when it is read; starts reading it otherwise.
    std::optional<QImage> figure(const AgentFace& face);
    bool isRead(const QString& faceId) const { return m_figures.contains(faceId); }

Q_SIGNALS:
    void ready(const QString& faceId);

private:
    QHash<QString, std::optional<QImage>> m_figures;
    QSet<QString> m_reading;
};

// A capsule button of the joined card: prominent (filled) or plain, in the
// card's gradient colours when it has them.
class JoinedButton : public QAbstractButton {
    Q_OBJECT

public:
    JoinedButton(bool prominent, QWidget* parent = nullptr);
    void set(const QString& title, const Look& look, const std::optional<JoinedCard::Colours>& colours);

    static QColor ink(bool prominent, const Look& look, const std::optional<JoinedCard::Colours>& colours);
    static QColor wash(bool prominent, const Look& look, const std::optional<JoinedCard::Colours>& colours);
    static QColor stroke(bool prominent, const Look& look, const std::optional<JoinedCard::Colours>& colours);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_prominent;
    Look m_look;
    std::optional<JoinedCard::Colours> m_colours;
};

// The card announcing that an agent joined the team: its standing figure
// (or avatar) on the left, "<name> just joined your team", its line, and
// "Go to Chat" and "View Profile". A stock face with a backdrop paints the
// card in a gradient of that colour with a glow behind the figure. It
// follows the roster: an agent that left shows only the text.
class JoinedCardView : public CardOf<ChatRow::Joined> {
    Q_OBJECT

public:
    JoinedCardView(RowHost& host, QWidget* parent);

    void bind(const QString& entryId, const QString& agentId, const ChatRow::Joined& card, const Look& look) override;

    void goToChat();
    void viewProfile();

    const std::optional<JoinedCard::Colours>& colours() const { return m_colours; }
    bool hasAgent() const { return m_agent.has_value(); }
    const QString& headline() const { return m_headline; }
    JoinedButton* goToChatButton() const { return m_goToChat; }
    JoinedButton* viewProfileButton() const { return m_viewProfile; }
    bool showsFigure() const { return m_figure.has_value(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void refresh() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    void place();
    qreal textLeft() const;
    qreal textHeight(qreal width) const;

    ChatRow::Joined m_card;
    std::optional<Agent> m_agent;
    std::optional<JoinedCard::Colours> m_colours;
    std::optional<QImage> m_figure;
    QString m_faceId;
    QString m_headline;
    JoinedButton* m_goToChat = nullptr;
    JoinedButton* m_viewProfile = nullptr;
};

} // namespace pelmar
