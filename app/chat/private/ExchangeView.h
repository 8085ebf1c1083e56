#pragma once

#include "app/chat/private/ExchangeList.h"
#include "app/render/MessageBlocks.h"
#include "core/agents/ExchangeRow.h"
#include "core/agents/Party.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QKeyEvent;

namespace pelmar {

class AgentRoster;
class BarButton;
class ChatControl;
class DialogKeyboard;
class ExchangeList;
class Theme;
struct KeyHooks;
struct Look;
struct OverlayFlags;

// The bar naming the two agents of an exchange: each agent's mark and its
// name on a glass capsule, a two-way arrow between them, over a strip that
// drags the window.
class ExchangeHeader final : public QWidget {
    Q_OBJECT

public:
    static constexpr double bandHeight = 44;

    ExchangeHeader(Theme& theme, const AgentRoster& roster, QString agentId, QString agentName, Party peer, QWidget* parent);
    void setAgentName(const QString& name);
    QStringList names() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    Theme& m_theme;
    QString m_agentId;
    Party m_peer;
    QWidget* m_drag = nullptr;
    QWidget* m_own = nullptr;
    QWidget* m_other = nullptr;
    QWidget* m_arrow = nullptr;
};

// The bar under an exchange: a lock, "This chat is view-only" and the
// "Close Chat" button.
class ReadOnlyNotice final : public QWidget {
    Q_OBJECT

public:
    ReadOnlyNotice(Theme& theme, std::function<void()> close, QWidget* parent);
    QAbstractButton* closeButton() const { return m_close; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Theme& m_theme;
    QAbstractButton* m_close = nullptr;
};

// What two agents said to each other, read-only, over the whole chat pane
// while `ChatControl.exchangePeer` is set. It keeps no data: its rows are
// rebuilt from the chat agent's transcript whenever that changes, so new
// messages show without a fetch. It opens at the bottom and never scrolls
// by itself after that; Escape or "Close Chat" closes it.
class ExchangeView final : public QWidget {
    Q_OBJECT

public:
    ExchangeView(ExchangeViewParts parts, ChatControl& control, QString agentId, Party peer,
                 QWidget* parent = nullptr);
    ~ExchangeView() override;

    const Party& peer() const { return m_peer; }
    const QList<ExchangeRow>& rows() const;
    ExchangeHeader* header() const { return m_header; }
    ReadOnlyNotice* notice() const { return m_notice; }
    QAbstractScrollArea* area() const;
    bool showsTopFade() const;
    bool showsBottomFade() const;
    // The actions button of the hovered message, when shown.
    BarButton* actionsButton() const;
    // A message row's bubble in the view's coordinates (for tests and the
    // gallery); none when it is not laid out.
    std::optional<QRect> bubbleRect(const QString& rowId) const;

    // The widest a bubble goes in a row area W points wide.
    static double bubbleMax(double width);

    // Sets the peer back to none, then the hovered line.
    void close();
    // Escape: stays with a viewer that is shown and with the chat's find
    // field being typed in; otherwise closes. Whether it took the key.
    bool handleKey(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void reload();
    QString agentName() const;

    ExchangeViewParts m_parts;
    QPointer<ChatControl> m_control;
    QString m_agentId;
    Party m_peer;
    ExchangeHeader* m_header = nullptr;
    ExchangeList* m_list = nullptr;
    ReadOnlyNotice* m_notice = nullptr;
    DialogKeyboard* m_keys = nullptr;
};

// The peer menu of an exchange with several other agents: their names by
// name (case ignored), each with its mark; a pick opens the exchange.
namespace ExchangeMenu {
void show(const QList<Party>& parties, const AgentRoster& roster, ChatControl& control, bool dark, QWidget* window);
}

} // namespace pelmar
