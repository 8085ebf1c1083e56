#include "app/chat/private/ExchangeList.h"

#include "app/chat/private/ExchangeView.h"
#include "app/chat/private/HoverBar.h"
#include "app/chat/private/MessageMenu.h"
#include "app/kit/AgentMark.h"
#include "app/render/DayStamp.h"
#include "app/render/DrawingSlots.h"
#include "app/render/DrawingView.h"
#include "app/render/MentionClicks.h"
#include "app/render/TranscriptSelection.h"
#include "app/state/ChatControl.h"
#include "app/state/ViewHooks.h"
#include "app/state/WindowState.h"
#include "app/ui/AccessibleList.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/agents/Agent.h"
#include "core/agents/Markdown.h"
#include "core/base/Clock.h"
#include "core/store/AgentRoster.h"
#include "core/store/ServiceLink.h"
#include "core/transcript/Bubble.h"

#include <QCursor>
#include <QDateTime>
#include <QFontMetricsF>
#include <QHash>
#include <QLineF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

// Layout of the list, in points.
constexpr double exchangeSidePad = 16;
constexpr double exchangeTopPad = 24;
constexpr double exchangeBottomPad = 52;
constexpr double exchangeTopFade = 32;
constexpr double exchangeBottomFade = 40;
constexpr double exchangeAvatar = 22;
constexpr double exchangeAvatarGap = 8;
constexpr double exchangeRowPad = 2;
constexpr double exchangeNameBlock = 12 + 16 + 4;
constexpr double exchangeBubblePadX = 12;
constexpr double exchangeBubblePadY = 8;
constexpr double exchangeStamp = 2 + 20 + 16 + 14 + 2;

QColor exchangeMessageText(const Look& look)
{
    return look.cardInk();
}

QColor exchangeBubbleFill(const Look& look)
{
    return look.cardFill();
}

// The bubble's uneven corners: 18 pt but 6 pt at the bottom left, and at
// the top left too inside a run.
QPainterPath exchangeBubbleShape(const QRectF& box, const Look& look, bool first)
{
    const qreal big = std::min(look.pt(18), std::min(box.width(), box.height()) / 2);
    const qreal small = std::min(look.pt(6), big);
    const qreal tl = first ? big : small;
    QPainterPath path;
    path.moveTo(box.left() + tl, box.top());
    path.lineTo(box.right() - big, box.top());
    path.arcTo(QRectF(box.right() - 2 * big, box.top(), 2 * big, 2 * big), 90, -90);
    path.lineTo(box.right(), box.bottom() - big);
    path.arcTo(QRectF(box.right() - 2 * big, box.bottom() - 2 * big, 2 * big, 2 * big), 0, -90);
    path.lineTo(box.left() + small, box.bottom());
    path.arcTo(QRectF(box.left(), box.bottom() - 2 * small, 2 * small, 2 * small), 270, -90);
    path.lineTo(box.left(), box.top() + tl);
    path.arcTo(QRectF(box.left(), box.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

} // namespace

void exchangePaintMark(QPainter& painter, const QRectF& box, const QString& id, const AgentRoster& roster,
                       const Look& look)
{
    if (const Agent* agent = roster.agent(id)) {
        AgentMark::paint(painter, box, *agent, roster.agents(), look);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.ink(0.12));
    painter.drawEllipse(box);
    painter.restore();
}

ExchangeList::ExchangeList(ExchangeListParts parts, ChatControl& control, QWidget* parent)
    : PaintedList(parent), m_parts(parts), m_control(&control)
{
    AccessibleList::install();
    setObjectName(QStringLiteral("exchangeList"));
    viewport()->setMouseTracking(true);
    m_button = new BarButton(parts.theme, QStringLiteral("ellipsis"), ExchangeView::tr("More message actions"),
                             viewport());
    m_button->setObjectName(QStringLiteral("exchangeActions"));
    m_button->hide();
    m_button->installEventFilter(this);
    connect(m_button, &BarButton::triggered, this, [this](const QRect& at) { showActions(at); });
    connect(&control, &ChatControl::menuForChanged, this, [this] { placeButton(); });
    // The bubbles' text can be chosen by dragging, across messages too,
    // and copied with the window's Ctrl+C.
    m_selection = new TranscriptSelection(this);
    connect(m_selection, &TranscriptSelection::changed, this, [this] {
        // Texts mark their words only while a selection is made.
        if (m_selection->active() != m_selecting) {
            m_selecting = m_selection->active();
            heights().forgetAll();
            relayout();
            return;
        }
        viewport()->update();
    });
    // Diagrams and maths drawn by web views, at the heights they report.
    m_drawings = new DrawingSlots(viewport(), this);
    connect(m_drawings, &DrawingSlots::settled, this, [this](const QString& id) {
        if (const qsizetype i = indexOf(id); i >= 0) {
            heights().forget(i);
            relayout();
        }
    });
    connect(m_drawings, &DrawingSlots::drawn, viewport(), qOverload<>(&QWidget::update));
}

ExchangeList::~ExchangeList()
{
    clearHovered();
}

BarButton* ExchangeList::button() const
{
    return m_button->isVisible() ? m_button : nullptr;
}

QStringList ExchangeList::messagesInView() const
{
    QStringList ids;
    const QRect shown = viewport()->rect();
    for (const ExchangeRow& row : m_rows) {
        if (!row.message())
            continue;
        if (const std::optional<QRect> box = bubbleRect(row.id()); box && box->intersects(shown))
            ids.append(row.id());
    }
    return ids;
}

std::optional<QString> ExchangeList::spoken(const QString& id) const
{
    const qsizetype i = indexOf(id);
    const ExchangeRow::Message* message = i < 0 ? nullptr : m_rows[i].message();
    if (!message)
        return std::nullopt;
    return message->sender.name + u": " + spokenBlocksText(Markdown::blocks(message->text)).trimmed();
}

void ExchangeList::setRows(QList<ExchangeRow> rows)
{
    // Keep what was measured, by id, when the text is the same.
    struct Kept {
        Laid laid;
        double height = 0;
        bool measured = false;
    };
    QHash<QString, Kept> old;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        old.insert(m_rows[i].id(), Kept{m_laid[size_t(i)], heights().height(i), heights().measured(i)});
    const QList<ExchangeRow> before = m_rows;
    m_rows = std::move(rows);
    m_selection->rows.clear();
    for (const ExchangeRow& row : m_rows) {
        if (const ExchangeRow::Message* message = row.message()) {
            Bubble bubble;
            bubble.id = message->id;
            bubble.text = message->text;
            m_selection->rows.append(ChatRow(std::move(bubble)));
        }
    }
    m_laid.assign(size_t(m_rows.size()), Laid{});
    std::vector<double> estimates(size_t(m_rows.size()));
    std::vector<qsizetype> measured;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const auto found = old.constFind(m_rows[i].id());
        const qsizetype was = before.indexOf(m_rows[i]);
        if (found != old.constEnd() && was >= 0) {
            m_laid[size_t(i)] = found->laid;
            estimates[size_t(i)] = found->height;
            if (found->measured)
                measured.push_back(i);
        } else {
            estimates[size_t(i)] = estimate(m_rows[i]);
        }
    }
    // The view stays on the place it showed, now held by the row there.
    scroll().assign(std::move(estimates));
    for (const qsizetype i : measured)
        heights().setMeasured(i, heights().height(i));
    if (m_hovered && indexOf(*m_hovered) < 0)
        clearHovered();
    relayout();
}

std::optional<QRect> ExchangeList::bubbleRect(const QString& id) const
{
    const qsizetype i = indexOf(id);
    if (i < 0 || !heights().measured(i) || !m_rows[i].message())
        return std::nullopt;
    const qreal left = m_parts.theme.look().pt(exchangeSidePad);
    return m_laid[size_t(i)].bubble.translated(left, rowTop(i) - scrollTop()).toAlignedRect();
}

void ExchangeList::relayout()
{
    relayoutRows();
}

void ExchangeList::layOutRows()
{
    const Look& look = m_parts.theme.look();
    scroll().setInsets(look.pt(exchangeTopPad), look.pt(exchangeBottomPad));
    setLineStep(look.px(20));
    const qreal width = viewport()->width() - 2 * look.pt(exchangeSidePad);
    if (width != m_width || look.generation != m_generation) {
        m_width = width;
        m_generation = look.generation;
        heights().forgetAll();
    }
    // Measure what is near the viewport; the row at the top stays where it
    // is (the scroll holds it), and at the opening the view goes to the end.
    const qreal view = viewport()->height();
    const qreal top = scrollTop();
    for (int pass = 0; pass < 3; ++pass) {
        const qreal from = (m_opening ? contentHeight() - view : top) - view;
        const qreal to = (m_opening ? contentHeight() : top + view) + view;
        bool changed = false;
        for (qsizetype i = rowAtContent(std::max<qreal>(0, from)); i < m_rows.size() && rowTop(i) <= to; ++i)
            changed = measure(i) || changed;
        if (!changed)
            break;
    }
    if (m_opening)
        scroll().scrollTo(scroll().maxTop());
    if (view > 0 && m_width > 0)
        m_opening = false;
}

void ExchangeList::rowsPlaced()
{
    const qreal view = viewport()->height();
    m_topFade = scrollTop() > 1;
    m_bottomFade = scrollTop() + view < contentHeight() - 1;
    reportFrames();
    placeButton();
    placeDrawings();
}

bool ExchangeList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_button && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        m_barHovered = event->type() == QEvent::Enter;
        placeButton();
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

bool ExchangeList::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_press = wordsPoint(mouse->position());
            m_dragging = false;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        track(mouse->position());
        if (m_press && (mouse->buttons() & Qt::LeftButton)) {
            const QPointF now = wordsPoint(mouse->position());
            if (m_dragging || QLineF(*m_press, now).length() >= m_parts.theme.look().pt(3)) {
                m_dragging = true;
                m_selection->drag(*m_press, now);
            }
        }
        break;
    }
    case QEvent::Leave:
        if (!m_barHovered)
            track(std::nullopt);
        break;
    case QEvent::MouseButtonRelease: {
        const QPointF at = static_cast<QMouseEvent*>(event)->position();
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // A drag chose text; a plain click ends any selection and
            // acts on what it hit.
            const bool dragged = m_dragging;
            m_press.reset();
            m_dragging = false;
            if (!dragged) {
                m_selection->clear();
                click(at);
            }
        }
        break;
    }
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void ExchangeList::paintOver(QPainter& painter, const QRect&)
{
    const Look& look = m_parts.theme.look();
    const qreal view = viewport()->height();
    const QColor ground = look.ground();
    if (m_topFade) {
        QLinearGradient fade(0, 0, 0, look.pt(exchangeTopFade));
        fade.setColorAt(0, ground);
        fade.setColorAt(1, Look::withAlpha(ground, 0));
        painter.fillRect(QRectF(0, 0, viewport()->width(), look.pt(exchangeTopFade)), fade);
    }
    if (m_bottomFade) {
        const qreal h = look.pt(exchangeBottomFade);
        QLinearGradient fade(0, view - h, 0, view);
        fade.setColorAt(0, Look::withAlpha(ground, 0));
        fade.setColorAt(1, ground);
        painter.fillRect(QRectF(0, view - h, viewport()->width(), h), fade);
    }
}

qreal ExchangeList::estimate(const ExchangeRow& row) const
{
    const Look& look = m_parts.theme.look();
    if (row.stamp())
        return look.pt(exchangeStamp);
    const ExchangeRow::Message* message = row.message();
    const double lines = std::max(1.0, std::ceil(message->text.size() / 70.0));
    return look.pt(2 * exchangeRowPad + (message->first ? exchangeNameBlock : 0) + 2 * exchangeBubblePadY
                   + 20 * lines);
}

MessageLine ExchangeList::lineFor(const ExchangeRow::Message& message) const
{
    const Look& look = m_parts.theme.look();
    MessageLine line;
    line.size = 14;
    line.lineHeight = 20;
    line.colour = exchangeMessageText(look);
    line.look = look;
    line.agents = m_parts.roster.mentionNames();
    line.mentionPicture = &m_parts.hooks.mentionPicture;
    if (m_parts.service.account())
        line.personName = m_parts.service.account()->name;
    line.marksNames = true;
    line.marksWords = m_selection && m_selection->active();
    line.speaker = message.sender.id;
    return line;
}

bool ExchangeList::measure(qsizetype i)
{
    Laid& laid = m_laid[size_t(i)];
    if (heights().measured(i))
        return false;
    const Look& look = m_parts.theme.look();
    const qreal before = heights().height(i);
    const ExchangeRow::Message* message = m_rows[i].message();
    if (!message) {
        heights().setMeasured(i, look.pt(exchangeStamp));
        return heights().height(i) != before;
    }
    const double maxPt = ExchangeView::bubbleMax(m_width / look.scale);
    const qreal innerMax = std::max<qreal>(1, look.pt(maxPt - 2 * exchangeBubblePadX));
    laid.blocks = m_cache.get(message->id, message->text, lineFor(*message), MessageBlocks::Options{});
    if (m_drawings)
        laid.blocks->setDrawingMemory(&m_drawings->memory());
    qreal textHeight = laid.blocks->measure(innerMax);
    const qreal inner =
        maxPt <= 2 * exchangeBubblePadX ? 0 : std::min(innerMax, std::ceil(laid.blocks->naturalWidth()));
    // Blocks are laid out again at the width a hugging bubble gives them.
    if (inner > 0 && inner < innerMax)
        textHeight = laid.blocks->measure(inner);
    const qreal left = look.pt(exchangeAvatar + exchangeAvatarGap);
    qreal top = look.pt(exchangeRowPad) + (message->first ? look.pt(exchangeNameBlock) : 0);
    const qreal bubbleW = std::min(inner + look.pt(2 * exchangeBubblePadX), look.pt(maxPt));
    laid.bubble = QRectF(left, top, std::max<qreal>(0, bubbleW), textHeight + look.pt(2 * exchangeBubblePadY));
    laid.avatarTop = laid.bubble.bottom() - look.pt(exchangeAvatar);
    heights().setMeasured(i, laid.bubble.bottom() + look.pt(exchangeRowPad));
    return heights().height(i) != before;
}

qsizetype ExchangeList::rowAtContent(qreal y) const
{
    return std::max<qsizetype>(0, heights().rowAt(y - scroll().topInset()));
}

qsizetype ExchangeList::indexOf(const QString& id) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id() == id)
            return i;
    }
    return -1;
}

void ExchangeList::paintRow(QPainter& painter, qsizetype i, const QRectF& span)
{
    const Look& look = m_parts.theme.look();
    const qreal top = span.top();
    const qreal left = look.pt(exchangeSidePad);
    const Laid& laid = m_laid[size_t(i)];
    if (const ExchangeRow::Stamp* stamp = m_rows[i].stamp()) {
        const QString words = DayStamp::words(QDateTime::fromMSecsSinceEpoch(qint64(stamp->date * 1000)),
                                              m_parts.clock.now());
        painter.setFont(look.font(12));
        painter.setPen(look.ink(0.6));
        painter.drawText(QRectF(left, top + look.pt(2 + 20), m_width, look.pt(16)), Qt::AlignCenter, words);
        return;
    }
    const ExchangeRow::Message* message = m_rows[i].message();
    if (!heights().measured(i) || !laid.blocks)
        return;
    if (message->first) {
        painter.setFont(look.font(12));
        painter.setPen(look.ink(0.6));
        const QRectF name(left + laid.bubble.left() + look.pt(12), top + look.pt(exchangeRowPad + 12),
                          std::max<qreal>(0, m_width - laid.bubble.left() - look.pt(12)), look.pt(16));
        painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(painter.font()).elidedText(message->sender.name, Qt::ElideRight,
                                                                  name.width()));
    }
    if (message->last) {
        const qreal side = look.pt(exchangeAvatar);
        exchangePaintMark(painter, QRectF(left, top + laid.avatarTop, side, side), message->sender.id,
                          m_parts.roster, look);
    }
    const QRectF bubble = laid.bubble.translated(left, top);
    const QPainterPath shape = exchangeBubbleShape(bubble, look, message->first);
    if (!look.dark)
        painter.fillPath(shape.translated(0, look.pt(1)), Look::cardDrop());
    painter.fillPath(shape, exchangeBubbleFill(look));
    if (!look.dark) {
        const qreal grow = look.pt(0.25);
        painter.setPen(QPen(Look::cardEdge(), look.pt(0.5)));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(exchangeBubbleShape(bubble.adjusted(-grow, -grow, grow, grow), look, message->first));
    }
    const QPointF textAt = bubble.topLeft() + QPointF(look.pt(exchangeBubblePadX), look.pt(exchangeBubblePadY));
    const std::optional<WordSpan> whole = m_selection->active() ? m_selection->span() : std::nullopt;
    if (whole) {
        // The span and the recorded pieces are in the list's content,
        // which moves with the scroll.
        const QPointF origin(textAt.x(), textAt.y() + scrollTop());
        MessageBlocks::PaintState state;
        state.span = WordSpan{whole->start - origin, whole->end - origin};
        state.chosen = &m_selection->chosen();
        state.row = message->id;
        state.origin = origin;
        laid.blocks->paint(painter, textAt, state);
    } else {
        laid.blocks->paint(painter, textAt);
    }
}

QPointF ExchangeList::textOrigin(qsizetype i) const
{
    const Look& look = m_parts.theme.look();
    return m_laid[size_t(i)].bubble.topLeft()
        + QPointF(look.pt(exchangeSidePad + exchangeBubblePadX), rowTop(i) - scrollTop() + look.pt(exchangeBubblePadY));
}

void ExchangeList::placeDrawings()
{
    if (!m_drawings)
        return;
    QList<DrawingSlots::Hole> holes;
    const qreal view = viewport()->height();
    for (qsizetype i = rowAtContent(scrollTop()); i < m_rows.size() && rowTop(i) - scrollTop() <= view; ++i) {
        const Laid& laid = m_laid[size_t(i)];
        if (!heights().measured(i) || !laid.blocks || laid.blocks->drawingCount() == 0)
            continue;
        for (const DrawingHole& hole : laid.blocks->drawings())
            holes.append({m_rows[i].id(), hole.drawing, hole.rect.translated(textOrigin(i))});
    }
    const Look& look = m_parts.theme.look();
    m_drawings->place(std::move(holes), look.scale, look.dark);
}

std::optional<qsizetype> ExchangeList::bubbleAt(QPointF at) const
{
    const Look& look = m_parts.theme.look();
    const qsizetype i = rowAtContent(at.y() + scrollTop());
    for (qsizetype j : {i - 1, i, i + 1}) {
        if (j < 0 || j >= m_rows.size() || !m_rows[j].message() || !heights().measured(j))
            continue;
        const QRectF box = m_laid[size_t(j)].bubble.translated(look.pt(exchangeSidePad), rowTop(j) - scrollTop());
        if (box.contains(at))
            return j;
    }
    return std::nullopt;
}

QPointF ExchangeList::wordsPoint(QPointF at) const
{
    return {at.x(), at.y() + scrollTop()};
}

void ExchangeList::reportFrames()
{
    m_selection->clearFrames();
    const qreal left = m_parts.theme.look().pt(exchangeSidePad);
    const qreal view = viewport()->height();
    for (qsizetype i = rowAtContent(std::max<qreal>(0, scrollTop() - view)); i < m_rows.size() && rowTop(i) < scrollTop() + 2 * view;
         ++i) {
        if (m_rows[i].message() && heights().measured(i))
            m_selection->setFrame(m_rows[i].id(), QRectF(left, rowTop(i), m_width, heights().height(i)));
    }
}

void ExchangeList::followCursor(std::optional<QPointF> at)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (at) {
        if (const std::optional<qsizetype> under = bubbleAt(*at)) {
            const MessageBlocks::Hit hit = hitAt(*under, *at);
            if (hit.kind == MessageBlocks::Hit::Kind::link || hit.kind == MessageBlocks::Hit::Kind::mention
                || hit.kind == MessageBlocks::Hit::Kind::copyCode || hit.kind == MessageBlocks::Hit::Kind::diagram)
                shape = Qt::PointingHandCursor;
            else if (hit.kind == MessageBlocks::Hit::Kind::text)
                shape = Qt::IBeamCursor;
        }
    }
    if (viewport()->cursor().shape() != shape)
        viewport()->setCursor(shape);
}

MessageBlocks::Hit ExchangeList::hitAt(qsizetype i, QPointF at) const
{
    const Laid& laid = m_laid[size_t(i)];
    return laid.blocks ? laid.blocks->hitTest(at - textOrigin(i)) : MessageBlocks::Hit{};
}

void ExchangeList::track(std::optional<QPointF> at)
{
    followCursor(at);
    const std::optional<qsizetype> under = at ? bubbleAt(*at) : std::nullopt;
    const std::optional<QString> id = under ? std::optional<QString>(m_rows[*under].id()) : std::nullopt;
    if (id == m_hovered)
        return;
    clearHovered();
    if (under) {
        m_hovered = id;
        const ExchangeRow::Message* message = m_rows[*under].message();
        if (m_control)
            m_control->setExchangeHovered(ChatControl::Hovered{message->id, message->text});
    }
    placeButton();
}

void ExchangeList::clearHovered()
{
    if (!m_hovered)
        return;
    const QString id = *m_hovered;
    m_hovered.reset();
    if (m_control && m_control->exchangeHovered() && m_control->exchangeHovered()->id == id)
        m_control->setExchangeHovered(std::nullopt);
}

void ExchangeList::click(QPointF at)
{
    const std::optional<qsizetype> under = bubbleAt(at);
    if (!under)
        return;
    const MessageBlocks::Hit hit = hitAt(*under, at);
    if (hit.kind == MessageBlocks::Hit::Kind::link && hit.url)
        m_parts.openLink(*hit.url);
    else if (hit.kind == MessageBlocks::Hit::Kind::mention)
        openMention(hit.agentId, m_parts.window, m_parts.roster, m_parts.store);
    else if (hit.kind == MessageBlocks::Hit::Kind::copyCode)
        MessageMenu::copyText(hit.text);
    else if (hit.kind == MessageBlocks::Hit::Kind::diagram)
        openDiagramFullScreen(m_parts.viewers, hit.text);
}

void ExchangeList::placeButton()
{
    std::optional<QString> id = m_hovered;
    if (m_control && m_control->menuFor() && indexOf(*m_control->menuFor()) >= 0)
        id = m_control->menuFor();
    if (!id && m_barHovered)
        id = m_buttonFor;
    const qsizetype i = id ? indexOf(*id) : -1;
    if (i < 0 || !heights().measured(i)) {
        m_button->hide();
        m_barHovered = false;
        return;
    }
    const Look& look = m_parts.theme.look();
    const QRectF bubble = m_laid[size_t(i)].bubble.translated(look.pt(exchangeSidePad), rowTop(i) - scrollTop());
    const QSize size = m_button->sizeHint();
    m_button->setGeometry(QRect(QPoint(qRound(bubble.right() + look.pt(6)),
                                       qRound(bubble.center().y() - size.height() / 2.0)),
                                size));
    m_button->setAccessibleName(
        ExchangeView::tr("Message actions for %1 message").arg(m_rows[i].message()->sender.name));
    m_buttonFor = *id;
    m_button->show();
    m_button->raise();
}

void ExchangeList::showActions(const QRect& at)
{
    if (!m_control || !m_buttonFor)
        return;
    const qsizetype i = indexOf(*m_buttonFor);
    if (i < 0)
        return;
    const ExchangeRow::Message* message = m_rows[i].message();
    MessageMenu::showCopyMenu(m_parts.theme, message->text, message->id, *m_control, window(), std::nullopt, at);
}

// ---- To assistive technology ----------------------------------------------

qsizetype ExchangeList::accessibleCount() const
{
    m_readMessages = messagesInView();
    return m_readMessages.size() + (button() ? 1 : 0);
}

AccessibleRows::Entry ExchangeList::accessibleEntry(qsizetype index) const
{
    if (index < m_readMessages.size())
        return {m_readMessages[index]};
    return {{}, button()};
}

bool ExchangeList::holds(const Key& key) const
{
    return key.part.isEmpty() && spoken(key.row).has_value();
}

QString ExchangeList::elementText(const Key& key, QAccessible::Text kind) const
{
    if (kind == QAccessible::Name)
        return spoken(key.row).value_or(QString());
    if (kind == QAccessible::Description)
        return ExchangeView::tr("Agent message");
    return {};
}

QRect ExchangeList::elementRect(const Key& key) const
{
    return bubbleRect(key.row).value_or(QRect());
}

QAccessible::State ExchangeList::elementState(const Key&) const
{
    QAccessible::State state;
    state.readOnly = true;
    return state;
}

} // namespace pelmar
