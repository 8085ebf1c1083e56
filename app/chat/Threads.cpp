/*
 * Draws the reply count strip that belongs to a message with a thread, and the breadcrumb header
 * shown above an open thread. The strip's size, outline and painting are worked out by functions
 * that take everything as arguments and read no members, and the widget calls those same functions
 * for its size hint, hit test and paint event, so all three agree. The header lays out a back
 * crumb, a chevron and a title crumb by hand, and does so again whenever the agent, title or look
 * changes. Changes to a crumb's padding or mark have to be kept in step between its size hints,
 * its shortening of the words and its painting.
 */
#include "app/chat/private/Threads.h"

#include "app/kit/AgentMark.h"
#include "app/render/MessageActions.h"
#include "app/state/PaneState.h"
#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/PlainTip.h"
#include "app/ui/Theme.h"
#include "app/ui/WindowDragArea.h"
#include "core/store/AgentRoster.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace pelmar {

namespace {

constexpr double threadChinRow = 18;
constexpr double threadChinChevron = 12;
constexpr double threadChinChevronSymbol = 8;
constexpr double threadChinSpacing = 2;
constexpr double threadChinRadius = 18;
constexpr double threadCrumbHeight = 30;
constexpr double threadCrumbPad = 6;
constexpr double threadCrumbRadius = 6;
constexpr double threadCrumbMark = 20;
constexpr double threadCrumbGap = 4;

// Used for both measuring and painting. The attached strip has more padding, the separate one is a
// tighter pill.
QMarginsF threadChinPadding(const Look& look, bool attached)
{
    return attached ? QMarginsF(look.pt(12), look.pt(7), look.pt(12), look.pt(7))
                    : QMarginsF(look.pt(10), look.pt(4), look.pt(10), look.pt(4));
}

// The gap between the bubble and a separate pill. naturalSize() adds it to the height and fill()
// takes it off again, so both have to use this value.
qreal threadChinAbove(const Look& look, bool attached)
{
    return attached ? 0 : look.pt(4);
}

qreal threadChinRowWidth(const Look& look, const QString& words)
{
    const QFontMetricsF metrics(look.font(13));
    // Has to match the layout in threadChinRowPaint(): the words, 2 of spacing and a chevron frame
    // of 12.
    return metrics.horizontalAdvance(words) + look.pt(threadChinSpacing + threadChinChevron);
}

void threadChinRowPaint(QPainter& painter, const Look& look, QPointF at, const QString& words, const QColor& ink)
{
    const QFontMetricsF metrics(look.font(13));
    const qreal row = look.pt(threadChinRow);
    painter.setFont(look.font(13));
    painter.setPen(ink);
    const qreal width = metrics.horizontalAdvance(words);
    // The extra unit of width keeps rounding from cutting off the last letter.
    painter.drawText(QRectF(at.x(), at.y(), width + 1, row), Qt::AlignLeft | Qt::AlignVCenter, words);
    const qreal frame = look.pt(threadChinChevron);
    const qreal side = look.pt(threadChinChevronSymbol);
    // The chevron's frame is centred in the row, (18 - 12) / 2 = 3 down at scale 1, and the 8 pt
    // symbol is centred in that frame.
    const QRectF chevron(at.x() + width + look.pt(threadChinSpacing), at.y() + (row - frame) / 2, frame, frame);
    Icons::paint(painter, QRectF(chevron.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                 u"chevron.right", ink);
}

} // namespace

// --- Chin -------------------------------------------------------------------

MessageActions::ThreadChin::ThreadChin(Theme& theme, QString rootId, qint64 count, bool attached, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_rootId(std::move(rootId)), m_count(count), m_attached(attached)
{
    setObjectName(QStringLiteral("threadChin"));
    setHandCursor(this);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(accessibleText(count));
    // An attached strip stretches with the bubble it continues; a separate one keeps its own
    // width.
    setSizePolicy(attached ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Fonts and paddings come from the look, so a change needs a new size hint as well as a
    // repaint.
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
}

void MessageActions::ThreadChin::setCount(qint64 count)
{
    // An unchanged count must not set off a new layout.
    if (count == m_count)
        return;
    m_count = count;
    setAccessibleName(accessibleText(count));
    // The count is part of the width: going from 9 to 10 replies can make the strip wider.
    updateGeometry();
    update();
}

QString MessageActions::ThreadChin::countText(qint64 count)
{
    // Only exactly 1 takes the singular; 0 gives "0 replies".
    if (count == 1)
        return QStringLiteral("1 reply");
    return QCoreApplication::translate("ThreadChin", "%1 replies").arg(count);
}

QString MessageActions::ThreadChin::hoverText()
{
    return QCoreApplication::translate("ThreadChin", "View thread");
}

QString MessageActions::ThreadChin::accessibleText(qint64 count)
{
    // For a count of 3 this reads "View thread, 3 replies", so the action and the number are both
    // heard without hovering.
    return QCoreApplication::translate("ThreadChin", "View thread, %1").arg(countText(count));
}

QSizeF MessageActions::ThreadChin::naturalSize(const Look& look, qint64 count, bool attached)
{
    const QMarginsF pad = threadChinPadding(look, attached);
    // Takes the wider of the two wordings, so that the strip does not change size when the pointer
    // swaps them.
    const qreal row = std::max(threadChinRowWidth(look, countText(count)), threadChinRowWidth(look, hoverText()));
    // At scale 1 the height is 0 + 18 + 14 = 32 when attached, and 4 + 18 + 8 = 30 with the gap
    // when separate. The width is rounded up so the words still fit in whole pixels.
    return {std::ceil(row + pad.left() + pad.right()),
            threadChinAbove(look, attached) + look.pt(threadChinRow) + pad.top() + pad.bottom()};
}

QPainterPath MessageActions::ThreadChin::shape(const Look& look, const QRectF& fill, bool attached)
{
    QPainterPath path;
    if (!attached) {
        Capsule::add(path, fill);
        return path;
    }
    // Square on top, continuing the bubble; round at the bottom.
    const qreal r = std::min({look.pt(threadChinRadius), fill.height(), fill.width() / 2});
    path.moveTo(fill.topLeft());
    path.lineTo(fill.topRight());
    path.lineTo(fill.right(), fill.bottom() - r);
    // Qt counts angles counterclockwise from three o'clock, so starting at 0 with a sweep of -90
    // runs from the right side down to the bottom edge.
    path.arcTo(QRectF(fill.right() - 2 * r, fill.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
    path.lineTo(fill.left() + r, fill.bottom());
    // Carries on from the bottom at -90 to the left side at -180, which keeps the outline in one
    // direction.
    path.arcTo(QRectF(fill.left(), fill.bottom() - 2 * r, 2 * r, 2 * r), -90, -90);
    path.closeSubpath();
    return path;
}

QRectF MessageActions::ThreadChin::fill(const Look& look, const QRectF& box, bool attached)
{
    // The area that is filled and can be clicked, without the gap above a separate pill.
    return box.adjusted(0, threadChinAbove(look, attached), 0, 0);
}

void MessageActions::ThreadChin::paint(QPainter& painter, const QRectF& box, const Look& look, qint64 count,
                                       bool attached, bool hovered)
{
    // The painter is passed in and may be used further by the caller, so its font, pen and hints
    // are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF fill = ThreadChin::fill(look, box, attached);
    // The fill is the same with and without the pointer; hovering changes only the wording and the
    // strength of the ink.
    painter.fillPath(shape(look, fill, attached), MessageActions::hoverFill(look));
    if (attached)
        painter.fillRect(QRectF(fill.left(), fill.top(), fill.width(), look.pt(1)), look.ink(0.05));
    const QMarginsF pad = threadChinPadding(look, attached);
    const QPointF at(fill.left() + pad.left(), fill.top() + pad.top());
    const QColor ink = look.ink(hovered ? 0.6 : 0.4);
    // Both wordings stand in the same place; the pointer swaps them.
    threadChinRowPaint(painter, look, at, hovered ? hoverText() : countText(count), ink);
    painter.restore();
}

QSize MessageActions::ThreadChin::sizeHint() const
{
    return naturalSize(m_theme.look(), m_count, m_attached).toSize();
}

bool MessageActions::ThreadChin::hitButton(const QPoint& pos) const
{
    const Look& look = m_theme.look();
    // Tests the painted outline, so the gap above a separate pill and the cut corners take no
    // clicks. The half pixel aims at the pixel's centre.
    return shape(look, fill(look, QRectF(rect()), m_attached), m_attached).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void MessageActions::ThreadChin::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void MessageActions::ThreadChin::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

void MessageActions::ThreadChin::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_theme.look(), m_count, m_attached, m_hovered);
}

// --- Crumbs -----------------------------------------------------------------

ThreadHeader::Crumb::Crumb(Theme& theme, QString label, QWidget* parent) : QAbstractButton(parent), m_theme(theme)
{
    // The label serves as tooltip and accessible name. The visible words are set separately
    // through setContent().
    setToolTip(plainToolTip(label));
    setAccessibleName(label);
    setHandCursor(this);
    setFocusPolicy(Qt::TabFocus);
}

void ThreadHeader::Crumb::setContent(std::function<void(QPainter&, const QRectF&)> mark, QString words)
{
    // An empty function means no mark, and then every measurement below leaves out both the mark
    // and its gap.
    m_mark = std::move(mark);
    m_words = std::move(words);
    updateGeometry();
    update();
}

qreal ThreadHeader::Crumb::markSide() const
{
    return m_mark ? m_theme.look().pt(threadCrumbMark) : 0;
}

QSize ThreadHeader::Crumb::sizeHint() const
{
    const Look& look = m_theme.look();
    const QFontMetricsF metrics(look.font(13, QFont::Medium));
    // At scale 1 the fixed part is 2 × 6 = 12, and with a mark 12 + 20 + 4 = 36, to which the
    // words are added.
    qreal width = metrics.horizontalAdvance(m_words) + 2 * look.pt(threadCrumbPad);
    if (m_mark)
        width += markSide() + look.pt(threadCrumbGap);
    return {int(std::ceil(width)), look.px(threadCrumbHeight)};
}

QSize ThreadHeader::Crumb::minimumSizeHint() const
{
    const Look& look = m_theme.look();
    // Leaves the words out completely, so a squeezed crumb can shrink to its mark and padding: 36
    // at scale 1, or 12 without a mark.
    qreal width = 2 * look.pt(threadCrumbPad);
    if (m_mark)
        width += markSide() + look.pt(threadCrumbGap);
    return {int(std::ceil(width)), look.px(threadCrumbHeight)};
}

QString ThreadHeader::Crumb::shownWords() const
{
    const Look& look = m_theme.look();
    const QFontMetricsF metrics(look.font(13, QFont::Medium));
    // This subtraction mirrors the one in paintEvent(); if they differ, the words are shortened
    // too early or cut off at the edge.
    qreal room = width() - 2 * look.pt(threadCrumbPad);
    if (m_mark)
        room -= markSide() + look.pt(threadCrumbGap);
    // In a crumb narrower than its fixed part the room would be negative, so it is held at 0.
    return metrics.elidedText(m_words, Qt::ElideRight, std::max<qreal>(0, room));
}

bool ThreadHeader::Crumb::hitButton(const QPoint& pos) const
{
    const Look& look = m_theme.look();
    QPainterPath path;
    // The same rounded rectangle as the hover fill, so the crumb reacts to clicks exactly where it
    // lights up.
    path.addRoundedRect(QRectF(rect()), look.pt(threadCrumbRadius), look.pt(threadCrumbRadius));
    return path.contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void ThreadHeader::Crumb::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void ThreadHeader::Crumb::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

void ThreadHeader::Crumb::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), look.pt(threadCrumbRadius), look.pt(threadCrumbRadius));
        painter.fillPath(path, MessageActions::hoverFill(look));
    }
    qreal x = look.pt(threadCrumbPad);
    if (m_mark) {
        const qreal side = markSide();
        // The mark draws itself into a square centred vertically; the crumb knows nothing about
        // its content.
        m_mark(painter, QRectF(x, (height() - side) / 2, side, side));
        x += side + look.pt(threadCrumbGap);
    }
    painter.setFont(look.font(13, QFont::Medium));
    painter.setPen(look.ink());
    painter.drawText(QRectF(x, 0, width() - x - look.pt(threadCrumbPad), height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownWords());
}

// --- Header -----------------------------------------------------------------

namespace {

// The chevron between the crumbs.
class ThreadHeaderSeparator final : public QWidget {
public:
    ThreadHeaderSeparator(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
    {
        // Lets presses on the chevron fall through to the drag area that covers the whole header
        // beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override
    {
        const int side = m_theme.look().px(12);
        return {side, side};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = look.pt(8);
        Icons::paint(painter, QRectF(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                     u"chevron.right", look.ink(0.4));
    }

private:
    Theme& m_theme;
};

} // namespace

ThreadHeader::ThreadHeader(ThreadHeaderParts parts, Agent agent, QString title, std::function<void()> back,
                           QWidget* parent)
    : QWidget(parent), m_parts(parts), m_agent(std::move(agent))
{
    setObjectName(QStringLiteral("threadHeader"));
    setAccessibleName(tr("Thread breadcrumb"));
    // Created first, because later siblings are stacked above it. The crumbs therefore get their
    // own clicks and the rest of the band stays draggable.
    m_drag = new WindowDragArea(this);
    m_back = new Crumb(parts.theme, tr("Back to %1").arg(m_agent.name), this);
    m_back->setObjectName(QStringLiteral("threadBack"));
    m_separator = new ThreadHeaderSeparator(parts.theme, this);
    m_details = new Crumb(parts.theme, tr("View conversation details"), this);
    m_details->setObjectName(QStringLiteral("threadDetails"));
    // The callback may be empty, in which case the back crumb does nothing.
    connect(m_back, &QAbstractButton::clicked, this, [back = std::move(back)] {
        if (back)
            back();
    });
    connect(m_details, &QAbstractButton::clicked, this, [this] { m_parts.pane.toggle(m_parts.layout); });
    // Comes after all four children exist, since both setters run the layout, which touches every
    // one of them.
    setAgent(m_agent);
    setTitle(title);
    followLook(parts.theme, this, [this](const Look&) {
        updateGeometry();
        // The handler ignores its argument, so a null event is a plain way to run the layout again
        // when the header's size has not changed.
        resizeEvent(nullptr);
        update();
    });
}

void ThreadHeader::setAgent(const Agent& agent)
{
    m_agent = agent;
    m_back->setToolTip(tr("Back to %1").arg(agent.name));
    m_back->setAccessibleName(m_back->toolTip());
    // The roster is read at each paint, so the mark follows later changes to it. Only pointers are
    // kept, so the roster and theme must outlive the crumb, while the agent is copied.
    const AgentRoster* roster = &m_parts.roster;
    Theme* theme = &m_parts.theme;
    m_back->setContent(
        [roster, theme, agent](QPainter& painter, const QRectF& box) {
            AgentMark::paint(painter, box, agent, roster->agents(), theme->look());
        },
        agent.name);
    // The new name changes the width the crumb asks for, and no layout object is there to notice.
    resizeEvent(nullptr);
}

void ThreadHeader::setTitle(const QString& title)
{
    // The title crumb has no mark.
    m_details->setContent(nullptr, title);
    resizeEvent(nullptr);
}

QSize ThreadHeader::sizeHint() const
{
    const Look& look = m_parts.theme.look();
    return {look.px(400), look.px(bandHeight)};
}

void ThreadHeader::resizeEvent(QResizeEvent*)
{
    const Look& look = m_parts.theme.look();
    m_drag->setGeometry(rect());
    const int crumbH = look.px(threadCrumbHeight);
    const int top = (height() - crumbH) / 2;
    int x = look.px(8);
    const int right = width() - look.px(12);
    // The separator takes a square of this side between the two crumbs.
    const int separator = look.px(12);
    // The back crumb keeps its width as long as the title has its least.
    const int detailsLeast = m_details->minimumSizeHint().width();
    // The back crumb gets the width it asks for, less what the title needs at least, but never
    // falls under its own minimum. In a header 400 wide at scale 1 it can have 388 - 8 - 12 - 12 =
    // 356; a crumb asking for 136 gets it all, and the title then starts at 156 with 232 left.
    const int backWidth = std::max(m_back->minimumSizeHint().width(),
                                   std::min(m_back->sizeHint().width(), right - x - separator - detailsLeast));
    m_back->setGeometry(x, top, backWidth, crumbH);
    x += backWidth;
    m_separator->setGeometry(x, (height() - separator) / 2, separator, separator);
    x += separator;
    // The title takes what remains, and 0 when the back crumb's minimum has used up the room.
    m_details->setGeometry(x, top, std::max(0, std::min(m_details->sizeHint().width(), right - x)), crumbH);
}

void ThreadHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_parts.theme.look().ground());
}

} // namespace pelmar

#include "private/moc_Threads.cpp"
