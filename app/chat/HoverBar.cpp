/*
 * Puts a short row of action buttons beside a message bubble and carries out what they are clicked
 * for. rebuild() makes the buttons from the list in MessageActions for the bubble's side, and each
 * click sends the button's rectangle in the window to react(), reply() or showMore(). Those act on
 * the bubble and control held by the bar at that moment. frameFor() and shows() work from their
 * arguments alone, and entering or leaving the bar is passed on by pointerChanged.
 */
#include "app/chat/private/HoverBar.h"

#include "app/chat/private/MessageMenu.h"
#include "app/chat/private/Tapback.h"
#include "app/state/ChatControl.h"
#include "app/ui/AccessibleRoles.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"
#include "core/store/ChatBook.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace pelmar {

namespace {

constexpr double barButtonSide = 24;
constexpr double barButtonRadius = 8;
constexpr double barButtonSymbol = 12;
constexpr double hoverBarSpacing = 2;

} // namespace

BarButton::BarButton(Theme& theme, QString symbol, QString label, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_symbol(std::move(symbol))
{
    setToolTip(label);
    setAccessibleName(label);
    // A click on the bar leaves the keyboard where it was, for instance in a text field.
    setFocusPolicy(Qt::NoFocus);
    setHandCursor(this);
    setAttribute(Qt::WA_Hover);
    // The rectangle is worked out at the click, so it is right even if the bar has moved since it
    // was made.
    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT triggered(MessageMenu::windowRect(this)); });
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
}

QSize BarButton::sizeHint() const
{
    const int side = m_theme.look().px(barButtonSide);
    return {side, side};
}

bool BarButton::hitButton(const QPoint& pos) const
{
    // Clicks count only inside the painted shape, tested at the pixel's middle. At 1 px per pt,
    // pixel (1, 1) lies about 9.2 from the corner's centre at (8, 8) and misses, while (3, 3) lies
    // about 6.4 away and hits.
    const Look& look = m_theme.look();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), look.pt(barButtonRadius), look.pt(barButtonRadius));
    return shape.contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void BarButton::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void BarButton::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

void BarButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered && isEnabled()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), look.pt(barButtonRadius), look.pt(barButtonRadius));
        painter.fillPath(shape, MessageActions::hoverFill(look));
    }
    const qreal side = look.pt(barButtonSymbol);
    const QRectF glyph(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    Icons::paint(painter, glyph, m_symbol, look.ink(0.6));
}

HoverBar::HoverBar(TapbackParts parts, ChatControl& control, Bubble bubble, QString agentId, bool inThread,
                   QWidget* parent)
    : QWidget(parent), m_parts(parts), m_control(&control), m_bubble(std::move(bubble)),
      m_agentId(std::move(agentId)), m_inThread(inThread)
{
    setObjectName(QStringLiteral("hoverBar"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    // The layout holds the bar at the size its buttons need, so nobody has to resize it after a
    // rebuild.
    row->setSizeConstraint(QLayout::SetFixedSize);
    // Needs the layout made above, which rebuild() fetches through layout().
    rebuild();
    followLook(parts.theme, this, [this, row](const Look& look) {
        row->setSpacing(look.px(hoverBarSpacing));
        const int pad = look.px(gap);
        // The gap goes on the side facing the bubble. It belongs to the bar, so the pointer can
        // cross from bubble to bar without leaving both.
        row->setContentsMargins(m_bubble.fromPerson ? 0 : pad, 0, m_bubble.fromPerson ? pad : 0, 0);
    });
}

void HoverBar::setBubble(const Bubble& bubble)
{
    if (bubble == m_bubble)
        return;
    // Compared before m_bubble is overwritten. Only the side decides which buttons there are; any
    // other change needs no rebuild, since the click handlers read m_bubble when they run.
    const bool turned = bubble.fromPerson != m_bubble.fromPerson;
    m_bubble = bubble;
    if (turned) {
        rebuild();
        // The look callback doesn't run for a new bubble, so the margins are swapped here too.
        const int pad = m_parts.theme.look().px(gap);
        layout()->setContentsMargins(m_bubble.fromPerson ? 0 : pad, 0, m_bubble.fromPerson ? pad : 0, 0);
    }
}

void HoverBar::rebuild()
{
    auto* row = static_cast<QHBoxLayout*>(layout());
    // Deleting a button also takes it out of the layout. It happens at once, so rebuild() mustn't
    // be called from inside a button's own signal.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (const MessageActions::BarItem& item : MessageActions::barItems(m_bubble.fromPerson)) {
        auto* button = new BarButton(m_parts.theme, item.symbol, item.label, this);
        // Copied out because the lambda outlives the list that `item` refers into.
        const MessageActions::BarAction action = item.action;
        connect(button, &BarButton::triggered, this, [this, action](const QRect& at) {
            switch (action) {
            case MessageActions::BarAction::react: react(at); break;
            case MessageActions::BarAction::reply: reply(); break;
            case MessageActions::BarAction::more: showMore(at); break;
            }
        });
        row->addWidget(button);
        m_buttons.append(button);
    }
    setAccessibleName(MessageActions::barLabel(m_bubble.fromPerson));
    AccessibleRoles::markGroup(this);
}

QSize HoverBar::sizeHint() const
{
    return layout()->sizeHint();
}

QRect HoverBar::frameFor(const QRect& column, const QSize& bar, bool fromPerson)
{
    // Centred on the column's height and flush with its side. For a column at (100, 50) of 200 by
    // 60 and a bar of 80 by 24, the top is 50 + 18 = 68, and the left is 20 for a person's bubble
    // or 300 otherwise.
    const int top = column.top() + (column.height() - bar.height()) / 2;
    const int left = fromPerson ? column.left() - bar.width() : column.left() + column.width();
    return {QPoint(left, top), bar};
}

bool HoverBar::shows(bool overBubble, bool overBar, bool menuOpen, bool peeking)
{
    // An open menu keeps the bar up although the pointer has left for the menu; peeking hides it
    // whatever else holds.
    return !peeking && (overBubble || overBar || menuOpen);
}

void HoverBar::react(const QRect& button)
{
    if (!m_control)
        return;
    // The spot callback may be unset or give an empty rectangle; the clicked button then serves as
    // the anchor.
    QRect anchor = m_spot ? m_spot() : QRect();
    if (anchor.isEmpty())
        anchor = button;
    TapbackBar::show(m_parts, *m_control, m_bubble, m_agentId, window(), anchor);
}

void HoverBar::reply()
{
    if (m_control)
        m_control->startReply(m_bubble, m_parts.chats.transcript(m_agentId));
}

void HoverBar::showMore(const QRect& button)
{
    if (!m_control)
        return;
    // The hovered spot and its rectangle are read now and travel with the target, so that a
    // reaction chosen from the menu can be anchored to them in perform().
    MessageMenu::Target target{
        m_parts, *m_control, m_bubble, m_agentId, m_control->hoveredSpot(), window(), m_control->hoveredRect()};
    MessageMenu::showMore(target, m_inThread, button);
}

void HoverBar::enterEvent(QEnterEvent*)
{
    m_inside = true;
    Q_EMIT pointerChanged(true);
}

void HoverBar::leaveEvent(QEvent*)
{
    m_inside = false;
    Q_EMIT pointerChanged(false);
}

} // namespace pelmar

#include "private/moc_HoverBar.cpp"
