#pragma once

#include "app/chat/private/Tapback.h"
#include "app/render/MessageActions.h"
#include "core/transcript/Bubble.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace pelmar {

class ChatControl;
class Theme;

// A small icon button of the message actions: the symbol at 12 pt in ink
// at 0.6 in a 24 pt square, a grey rounded square under the pointer. Its
// click hands over the button's rectangle in window coordinates (empty
// while it is in no window).
class BarButton final : public QAbstractButton {
    Q_OBJECT

public:
    BarButton(Theme& theme, QString symbol, QString label, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    bool hovered() const { return m_hovered; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void triggered(const QRect& windowRect);

protected:
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QString m_symbol;
    bool m_hovered = false;
};

// The three buttons beside a message while the pointer is over it:
// "Add reaction", reply and "More message actions" (reversed for the
// user's own message). It takes no room: the row lays it 6 pt outside the
// bubble column (`frameFor`), and its padding toward the bubble is part of
// it, so the pointer crossing the gap keeps it up (`pointerInside`).
class HoverBar final : public QWidget {
    Q_OBJECT

public:
    // The gap to the bubble, part of the bar.
    static constexpr double gap = 6;

    // It reads the theme and the store, and hands its parts on to the
    // reactions bar and the message's menu it opens.
    HoverBar(TapbackParts parts, ChatControl& control, Bubble bubble, QString agentId, bool inThread,
             QWidget* parent = nullptr);

    const Bubble& bubble() const { return m_bubble; }
    void setBubble(const Bubble& bubble);
    void setInThread(bool inThread) { m_inThread = inThread; }
    // The bubble's rectangle in window coordinates (empty when unknown):
    // the reactions bar stands by it.
    void setBubbleSpot(std::function<QRect()> spot) { m_spot = std::move(spot); }
    QList<BarButton*> buttons() const { return m_buttons; }
    bool pointerInside() const { return m_inside; }

    // Where the bar goes beside a bubble column (same coordinates as the
    // column): centred on it vertically, outside its leading edge for the
    // user's own message and its trailing edge for an agent's.
    static QRect frameFor(const QRect& column, const QSize& bar, bool fromPerson);
    // Whether a row shows its bar: over the bubble or the bar, or while a
    // menu of the message is open; never during a time peek.
    static bool shows(bool overBubble, bool overBar, bool menuOpen, bool peeking);

    QSize sizeHint() const override;

    // The buttons' actions.
    void react(const QRect& button);
    void reply();
    void showMore(const QRect& button);

Q_SIGNALS:
    // The pointer entered or left the bar (its padding included).
    void pointerChanged(bool inside);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void rebuild();

    TapbackParts m_parts;
    QPointer<ChatControl> m_control;
    Bubble m_bubble;
    QString m_agentId;
    bool m_inThread = false;
    std::function<QRect()> m_spot;
    QList<BarButton*> m_buttons;
    bool m_inside = false;
};

} // namespace pelmar
