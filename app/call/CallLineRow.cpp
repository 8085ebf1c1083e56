/*
 * Puts a voice call into the transcript as a centred capsule with a glyph and a title, which opens
 * the call's lines when clicked. `CallLineKind` serves the transcript: it gives the row's size,
 * makes the widget and binds it to a call through `setCall`, which may happen many times for one
 * widget. Size and hit area come from the same two heights and `capsuleWidth`, so the space
 * reserved and the capsule drawn agree. Opening goes through `open`, from the mouse or from
 * `pressWidget`, and ends in `ChatControl`.
 */
#include "app/call/CallLineRow.h"

#include "app/state/ChatControl.h"
#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"
#include "core/agents/Entry.h"
#include "core/store/ChatBook.h"
#include "core/transcript/RowWording.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace pelmar {

namespace {

// In points. The layout, the estimate, the size hint and the capsule's place all use this pair, so
// a change here moves them together.
constexpr double callLineRowAbove = 8;
constexpr double callLineRowHeight = 24;

// A row with a widget paints nothing itself.
class CallLineRowLayout final : public RowLayout {
public:
    CallLineRowLayout(qreal height, qreal width) : m_height(height), m_width(width) {}
    qreal height() const override { return m_height; }
    qreal contentWidth() const override { return m_width; }
    void paint(QPainter&, const Look&) const override {}

private:
    qreal m_height;
    qreal m_width;
};

} // namespace

// Five upright bars on a grid of 24 units. Both directions are scaled by the width, so the
// rectangle should be square: at 12 wide a unit is 0.5, and the first bar stands at x 2.5 from y 5
// to 7. The path holds open lines and needs a pen, not a fill.
QPainterPath VoiceGlyph::path(const QRectF& rect)
{
    const qreal u = rect.width() / 24;
    QPainterPath path;
    for (const auto& [x, from, to] : {std::tuple{5, 10, 14}, {9, 7, 17}, {13, 9, 15}, {17, 6, 18}, {21, 10, 14}}) {
        path.moveTo(rect.left() + x * u, rect.top() + from * u);
        path.lineTo(rect.left() + x * u, rect.top() + to * u);
    }
    return path;
}

CallLineRow::CallLineRow(const ChatBook& chats, ChatControl& control, QWidget* parent)
    : QWidget(parent), m_chats(chats), m_control(control)
{
    setObjectName(QStringLiteral("callLineRow"));
    setMouseTracking(true);
}

void CallLineRow::setCall(const QString& id, qint64 seconds, const QList<CallLine>& lines, bool live,
                          const QString& agentId, const Look& look)
{
    m_id = id;
    m_seconds = seconds;
    m_lines = lines;
    m_live = live;
    m_agentId = agentId;
    m_look = look;
    m_title = Chat::voiceCallLine(seconds, live);
    // The row is bound again each time the transcript places it: only a
    // new name is told, or a screen reader drowns in the same one.
    if (toolTip() != m_title)
        setToolTip(m_title);
    const QString name = opens() ? tr("Open %1").arg(m_title) : m_title;
    if (accessibleName() != name)
        setAccessibleName(name);
    // The row may stop being openable while the pointer rests on it, and no mouse event would then
    // clear the highlight.
    if (!opens())
        setHovering(false);
    setCursor(opens() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    updateGeometry();
    update();
}

// The 28 points are 4 before the glyph, 14 for it, 4 before the title and 6 after it, so a title
// 100 wide at scale 1 gives 128. It is static because the layout needs the width without a widget.
qreal CallLineRow::capsuleWidth(const QString& title, const Look& look)
{
    const QFontMetricsF metrics(look.font(12));
    return look.pt(4 + 14 + 4 + 6) + metrics.horizontalAdvance(title);
}

QSize CallLineRow::sizeHint() const
{
    return {int(std::ceil(capsuleWidth(m_title, m_look))), m_look.px(callLineRowAbove + callLineRowHeight)};
}

// Centred and never wider than the row: 128 in a row of 300 starts at x 86.
QRectF CallLineRow::capsule() const
{
    const qreal w = std::min<qreal>(capsuleWidth(m_title, m_look), width());
    return QRectF((width() - w) / 2, m_look.pt(callLineRowAbove), w, m_look.pt(callLineRowHeight));
}

void CallLineRow::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    update();
}

void CallLineRow::mouseMoveEvent(QMouseEvent* event)
{
    setHovering(opens() && capsule().contains(event->position()));
    setCursor(m_hovering ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CallLineRow::leaveEvent(QEvent*)
{
    setHovering(false);
}

// A press outside the capsule is left unaccepted, so it goes on to the parent widget.
void CallLineRow::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton && opens() && capsule().contains(event->position());
    event->setAccepted(m_pressed);
}

// A click needs both press and release inside the capsule; dragging out before letting go cancels
// it. The flag is cleared before `open` runs, so the next release cannot count as a click by
// itself.
void CallLineRow::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && capsule().contains(event->position());
    m_pressed = false;
    if (click)
        open();
}

void CallLineRow::open()
{
    if (!opens())
        return;
    // The row is not given the call's time, so it is looked up by id in the agent's transcript at
    // the moment of opening. With no such entry, or one without a timestamp, it stays empty and
    // the call opens without a date stamp.
    std::optional<QDateTime> at;
    for (const Entry& entry : m_chats.transcript(m_agentId)) {
        if (entry.id != m_id)
            continue;
        if (const std::optional<double> ms = entry.timestampMs())
            at = QDateTime::fromMSecsSinceEpoch(qint64(*ms), Qt::UTC);
        break;
    }
    m_control.openCall(CallOpen{m_id, m_lines, at});
}

void CallLineRow::paintEvent(QPaintEvent*)
{
    const Look& look = m_look;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = capsule();
    if (m_hovering) {
        QPainterPath shape;
        Capsule::add(shape, box);
        painter.fillPath(shape, look.rowHighlight());
    }
    const QColor label = look.ink(m_hovering ? 1.0 : 0.6);
    const QRectF glyph(box.left() + look.pt(4), box.center().y() - look.pt(7), look.pt(14), look.pt(14));
    // Two of the glyph's grid units: 14 / 24 × 2 = 7 / 6 points.
    painter.setPen(QPen(label, look.pt(7.0 / 6.0), Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(VoiceGlyph::path(glyph));
    painter.setFont(look.font(12));
    painter.setPen(label);
    painter.drawText(QRectF(glyph.right() + look.pt(4), box.top(), box.right() - glyph.right(), box.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, m_title);
}

std::unique_ptr<RowLayout> CallLineKind::layout(const RowInput& input) const
{
    const auto* call = input.row.get<ChatRow::VoiceCall>();
    const QString title = call ? Chat::voiceCallLine(call->seconds, call->live) : QString();
    return std::make_unique<CallLineRowLayout>(input.look.pt(callLineRowAbove + callLineRowHeight),
                                               CallLineRow::capsuleWidth(title, input.look));
}

// Equals the height `layout` gives, since a call's row is one line high whatever its title, so
// nothing shifts when the real layout replaces the estimate.
qreal CallLineKind::estimate(const RowInput& input) const
{
    return input.look.pt(callLineRowAbove + callLineRowHeight);
}

QWidget* CallLineKind::makeWidget(RowHost& host, QWidget* parent) const
{
    return new CallLineRow(host.chats, host.control, parent);
}

// A row that is no voice call leaves the widget with what it showed before. The cast is unchecked:
// the widget must be one from `makeWidget`.
void CallLineKind::bind(QWidget* widget, const RowInput& input) const
{
    const auto* call = input.row.get<ChatRow::VoiceCall>();
    if (!call)
        return;
    static_cast<CallLineRow*>(widget)->setCall(call->id, call->seconds, call->lines, call->live, input.agentId,
                                               input.look);
}

QString CallLineKind::spokenWidget(const QWidget* widget) const
{
    const auto* row = qobject_cast<const CallLineRow*>(widget);
    return row ? row->title() : QString();
}

// Opens the call without a pointer position, so the capsule test does not apply. It returns false
// for another kind of widget or a call that cannot be opened, and true once `open` has been
// called.
bool CallLineKind::pressWidget(QWidget* widget) const
{
    auto* row = qobject_cast<CallLineRow*>(widget);
    if (!row || !row->opens())
        return false;
    row->open();
    return true;
}

} // namespace pelmar

#include "moc_CallLineRow.cpp"
