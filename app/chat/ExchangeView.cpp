#include "app/chat/ExchangeView.h"

#include "app/chat/HoverBar.h"
#include "app/chat/MessageMenu.h"
#include "app/kit/AgentMark.h"
#include "app/render/DayStamp.h"
#include "app/render/DrawingSlots.h"
#include "app/render/DrawingView.h"
#include "app/render/MentionClicks.h"
#include "app/render/MessageActions.h"
#include "app/render/MessageBlocks.h"
#include "app/render/TranscriptSelection.h"
#include "app/state/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/state/KeyHooks.h"
#include "app/state/OverlayFlags.h"
#include "app/state/Viewers.h"
#include "app/state/WindowState.h"
#include "app/ui/AccessibleRoles.h"
#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"
#include "app/ui/WindowDragArea.h"
#include "core/agents/Entry.h"
#include "core/agents/Markdown.h"
#include "core/transcript/Bubble.h"
#include "core/common/ChatCalendar.h"
#include "core/base/Clock.h"
#include "core/store/AppStore.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QWindow>

#include <cmath>

namespace pelmar {

namespace {

// Layout of the view, in points.
constexpr double exchangeNoticeHeight = 40;
constexpr double exchangeNoticeBelow = 12;
constexpr double exchangeAreaBottom = 64;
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
    return look.dark ? Look::grey(252) : QColor(29, 29, 31);
}

QColor exchangeBubbleFill(const Look& look)
{
    return look.dark ? Look::grey(38) : QColor(233, 233, 235);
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

// An agent's mark, or a plain disc for one the roster lacks.
void exchangePaintMark(QPainter& painter, const QRectF& box, const QString& id, const AppStore& store,
                       const Look& look)
{
    if (const Agent* agent = store.agent(id)) {
        AgentMark::paint(painter, box, *agent, store.agents(), look);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.ink(0.12));
    painter.drawEllipse(box);
    painter.restore();
}

// One agent of the header: its mark and its name on a glass capsule.
class ExchangePill final : public QWidget {
public:
    ExchangePill(AppContext& context, QString id, QString name, QWidget* parent)
        : QWidget(parent), m_context(context), m_id(std::move(id))
    {
        setName(name);
    }
    void setName(const QString& name)
    {
        m_name = name;
        setToolTip(name);
        updateGeometry();
        update();
    }
    const QString& name() const { return m_name; }
    QSize sizeHint() const override
    {
        const Look& look = m_context.theme().look();
        const QFontMetricsF metrics(look.font(13, QFont::Medium));
        return {int(std::ceil(look.pt(20 + 4 + 24) + metrics.horizontalAdvance(m_name))), look.px(26)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_context.theme().look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal mark = look.pt(20);
        exchangePaintMark(painter, QRectF(0, (height() - mark) / 2, mark, mark), m_id, m_context.store(), look);
        const QRectF capsule(mark + look.pt(4), 0, width() - mark - look.pt(4), height());
        QPainterPath shape;
        shape.addRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), capsule.height() / 2, capsule.height() / 2);
        paintGlassSurface(painter, shape, look);
        painter.setFont(look.font(13, QFont::Medium));
        painter.setPen(look.ink());
        const QRectF words = capsule.adjusted(look.pt(12), 0, -look.pt(12), 0);
        painter.drawText(words, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(painter.font()).elidedText(m_name, Qt::ElideRight, words.width()));
    }

private:
    AppContext& m_context;
    QString m_id;
    QString m_name;
};

// A symbol drawn in a fixed square, passing the pointer through.
class ExchangeGlyph final : public QWidget {
public:
    ExchangeGlyph(Theme& theme, QString symbol, double side, double frame, double opacity, QWidget* parent)
        : QWidget(parent), m_theme(theme), m_symbol(std::move(symbol)), m_side(side), m_frame(frame),
          m_opacity(opacity)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override
    {
        const int side = m_theme.look().px(m_frame);
        return {side, side};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = look.pt(m_side);
        Icons::paint(painter, QRectF(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                     m_symbol, look.ink(m_opacity));
    }

private:
    Theme& m_theme;
    QString m_symbol;
    double m_side;
    double m_frame;
    double m_opacity;
};

// "Close Chat": 12 pt ink on a grey capsule.
class ExchangeCloseButton final : public QAbstractButton {
public:
    ExchangeCloseButton(Theme& theme, QWidget* parent) : QAbstractButton(parent), m_theme(theme)
    {
        setObjectName(QStringLiteral("closeChat"));
        setText(ExchangeView::tr("Close Chat"));
        setAccessibleName(text());
        setHandCursor(this);
    }
    QSize sizeHint() const override
    {
        const Look& look = m_theme.look();
        const QFontMetricsF metrics(look.font(12));
        return {int(std::ceil(metrics.horizontalAdvance(text()) + look.pt(16))), look.px(16 + 8)};
    }

protected:
    bool hitButton(const QPoint& pos) const override
    {
        QPainterPath shape;
        Capsule::add(shape, QRectF(rect()));
        return shape.contains(QPointF(pos) + QPointF(0.5, 0.5));
    }
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        Capsule::add(shape, QRectF(rect()));
        painter.fillPath(shape, MessageActions::hoverFill(look));
        painter.setFont(look.font(12));
        painter.setPen(look.ink());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    Theme& m_theme;
};

} // namespace

// --- The list of rows -------------------------------------------------------

class ExchangeList final : public QAbstractScrollArea {
public:
    ExchangeList(AppContext& context, ChatControl& control, QWidget* parent)
        : QAbstractScrollArea(parent), m_context(context), m_control(&control)
    {
        setObjectName(QStringLiteral("exchangeList"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setMouseTracking(true);
        viewport()->setAutoFillBackground(false);
        m_button = new BarButton(context.theme(), QStringLiteral("ellipsis"), ExchangeView::tr("More message actions"),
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
                for (Laid& laid : m_laid)
                    laid.measured = false;
                relayout();
                return;
            }
            viewport()->update();
        });
        // Diagrams and maths drawn by web views, at the heights they report.
        m_drawings = new DrawingSlots(viewport(), this);
        connect(m_drawings, &DrawingSlots::settled, this, [this](const QString& id) {
            if (const qsizetype i = indexOf(id); i >= 0) {
                m_laid[size_t(i)].measured = false;
                relayout();
            }
        });
        connect(m_drawings, &DrawingSlots::drawn, viewport(), qOverload<>(&QWidget::update));
    }
    ~ExchangeList() override { clearHovered(); }
    DrawingSlots* drawings() const { return m_drawings; }

    const QList<ExchangeRow>& rows() const { return m_rows; }
    bool topFade() const { return m_topFade; }
    bool bottomFade() const { return m_bottomFade; }
    BarButton* button() const { return m_button->isVisible() ? m_button : nullptr; }
    TranscriptSelection* selection() const { return m_selection; }

    // The ids of the messages laid out on screen, in reading order.
    QStringList messagesInView() const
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
    // A message as it is read: the sender, then the words as its blocks
    // show them (a task item's box as "Done" or "Not done").
    std::optional<QString> spoken(const QString& id) const
    {
        const qsizetype i = indexOf(id);
        const ExchangeRow::Message* message = i < 0 ? nullptr : m_rows[i].message();
        if (!message)
            return std::nullopt;
        return message->sender.name + u": " + spokenBlocksText(Markdown::blocks(message->text)).trimmed();
    }

    void setRows(QList<ExchangeRow> rows)
    {
        // Keep what was measured, by id, when the text is the same.
        QHash<QString, Laid> old;
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            old.insert(m_rows[i].id(), m_laid[size_t(i)]);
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
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            const auto found = old.constFind(m_rows[i].id());
            const qsizetype was = before.indexOf(m_rows[i]);
            if (found != old.constEnd() && was >= 0)
                m_laid[size_t(i)] = *found;
            else
                m_laid[size_t(i)].height = estimate(m_rows[i]);
        }
        if (m_hovered && indexOf(*m_hovered) < 0)
            clearHovered();
        relayout();
    }

    std::optional<QRect> bubbleRect(const QString& id) const
    {
        const qsizetype i = indexOf(id);
        if (i < 0 || !m_laid[size_t(i)].measured || !m_rows[i].message())
            return std::nullopt;
        const qreal left = m_context.theme().look().pt(exchangeSidePad);
        return m_laid[size_t(i)].bubble.translated(left, rowTop(i) - m_top).toAlignedRect();
    }

    void relayout()
    {
        const Look& look = m_context.theme().look();
        const qreal width = viewport()->width() - 2 * look.pt(exchangeSidePad);
        if (width != m_width || look.generation != m_generation) {
            m_width = width;
            m_generation = look.generation;
            for (size_t i = 0; i < m_laid.size(); ++i) {
                if (m_laid[i].measured)
                    m_laid[i].measured = false;
            }
        }
        // Remember what the top shows, measure what is near the viewport,
        // and put the same place back at the top.
        sums();
        qsizetype anchor = 0;
        qreal offset = 0;
        if (!m_opening) {
            anchor = rowAt(m_top);
            offset = anchor < m_rows.size() ? m_top - rowTop(anchor) : 0;
        }
        const qreal view = viewport()->height();
        for (int pass = 0; pass < 3; ++pass) {
            const qreal from = (m_opening ? contentHeight() - view : m_top) - view;
            const qreal to = (m_opening ? contentHeight() : m_top + view) + view;
            bool changed = false;
            for (qsizetype i = rowAt(std::max<qreal>(0, from)); i < m_rows.size() && rowTop(i) <= to; ++i)
                changed = measure(i) || changed;
            sums();
            if (!changed)
                break;
        }
        const qreal most = std::max<qreal>(0, contentHeight() - view);
        if (m_opening)
            m_top = most;
        else if (anchor < m_rows.size())
            m_top = rowTop(anchor) + offset;
        m_top = std::clamp<qreal>(m_top, 0, most);
        if (view > 0 && m_width > 0)
            m_opening = false;
        m_settingBar = true;
        verticalScrollBar()->setRange(0, int(std::ceil(most)));
        verticalScrollBar()->setPageStep(int(view));
        verticalScrollBar()->setSingleStep(look.px(20));
        verticalScrollBar()->setValue(int(std::round(m_top)));
        m_settingBar = false;
        m_topFade = m_top > 1;
        m_bottomFade = m_top + view < contentHeight() - 1;
        reportFrames();
        placeButton();
        placeDrawings();
        viewport()->update();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        relayout();
    }
    void scrollContentsBy(int, int) override
    {
        if (m_settingBar)
            return;
        m_top = verticalScrollBar()->value();
        relayout();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_button && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
            m_barHovered = event->type() == QEvent::Enter;
            placeButton();
        }
        return QAbstractScrollArea::eventFilter(watched, event);
    }
    bool viewportEvent(QEvent* event) override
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
                if (m_dragging || QLineF(*m_press, now).length() >= m_context.theme().look().pt(3)) {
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
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_context.theme().look();
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal view = viewport()->height();
        for (qsizetype i = rowAt(m_top); i < m_rows.size(); ++i) {
            const qreal top = rowTop(i) - m_top;
            if (top > view)
                break;
            paintRow(painter, look, i, top);
        }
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

private:
    struct Laid {
        qreal height = 0;
        bool measured = false;
        // The bubble, from the row's top left (the row area's left edge).
        QRectF bubble;
        qreal avatarTop = 0;
        std::shared_ptr<MessageBlocks> blocks;
    };

    qreal estimate(const ExchangeRow& row) const
    {
        const Look& look = m_context.theme().look();
        if (row.stamp())
            return look.pt(exchangeStamp);
        const ExchangeRow::Message* message = row.message();
        const double lines = std::max(1.0, std::ceil(message->text.size() / 70.0));
        return look.pt(2 * exchangeRowPad + (message->first ? exchangeNameBlock : 0) + 2 * exchangeBubblePadY
                       + 20 * lines);
    }

    MessageLine lineFor(const ExchangeRow::Message& message) const
    {
        const Look& look = m_context.theme().look();
        const AppStore& store = m_context.store();
        MessageLine line;
        line.size = 14;
        line.lineHeight = 20;
        line.colour = exchangeMessageText(look);
        line.look = look;
        line.agents = store.mentionNames();
        if (store.account())
            line.personName = store.account()->name;
        line.marksNames = true;
        line.marksWords = m_selection && m_selection->active();
        line.speaker = message.sender.id;
        return line;
    }

    // Lays a row out at the current width; whether its height changed.
    bool measure(qsizetype i)
    {
        Laid& laid = m_laid[size_t(i)];
        if (laid.measured)
            return false;
        const Look& look = m_context.theme().look();
        const qreal before = laid.height;
        laid.measured = true;
        const ExchangeRow::Message* message = m_rows[i].message();
        if (!message) {
            laid.height = look.pt(exchangeStamp);
            return laid.height != before;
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
        laid.height = laid.bubble.bottom() + look.pt(exchangeRowPad);
        laid.avatarTop = laid.bubble.bottom() - look.pt(exchangeAvatar);
        return laid.height != before;
    }

    void sums()
    {
        m_tops.resize(m_laid.size() + 1);
        m_tops[0] = m_context.theme().look().pt(exchangeTopPad);
        for (size_t i = 0; i < m_laid.size(); ++i)
            m_tops[i + 1] = m_tops[i] + m_laid[i].height;
    }
    qreal rowTop(qsizetype i) const { return m_tops.empty() ? 0 : m_tops[size_t(i)]; }
    qreal contentHeight() const
    {
        return (m_tops.empty() ? 0 : m_tops.back()) + m_context.theme().look().pt(exchangeBottomPad);
    }
    // The row at a content height (the count past the end).
    qsizetype rowAt(qreal y) const
    {
        if (m_tops.size() < 2)
            return 0;
        const auto it = std::upper_bound(m_tops.begin(), m_tops.end() - 1, y);
        return std::max<qsizetype>(0, qsizetype(it - m_tops.begin()) - 1);
    }
    qsizetype indexOf(const QString& id) const
    {
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].id() == id)
                return i;
        }
        return -1;
    }

    void paintRow(QPainter& painter, const Look& look, qsizetype i, qreal top)
    {
        const qreal left = look.pt(exchangeSidePad);
        const Laid& laid = m_laid[size_t(i)];
        if (const ExchangeRow::Stamp* stamp = m_rows[i].stamp()) {
            const QString words = DayStamp::words(QDateTime::fromMSecsSinceEpoch(qint64(stamp->date * 1000)),
                                                  m_context.clock().now());
            painter.setFont(look.font(12));
            painter.setPen(look.ink(0.6));
            painter.drawText(QRectF(left, top + look.pt(2 + 20), m_width, look.pt(16)), Qt::AlignCenter, words);
            return;
        }
        const ExchangeRow::Message* message = m_rows[i].message();
        if (!laid.measured || !laid.blocks)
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
                              m_context.store(), look);
        }
        const QRectF bubble = laid.bubble.translated(left, top);
        const QPainterPath shape = exchangeBubbleShape(bubble, look, message->first);
        if (!look.dark)
            painter.fillPath(shape.translated(0, look.pt(1)), QColor(20, 30, 60, qRound(255 * 0.04)));
        painter.fillPath(shape, exchangeBubbleFill(look));
        if (!look.dark) {
            const qreal grow = look.pt(0.25);
            painter.setPen(QPen(QColor(20, 30, 60, qRound(255 * 0.07)), look.pt(0.5)));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(exchangeBubbleShape(bubble.adjusted(-grow, -grow, grow, grow), look, message->first));
        }
        const QPointF textAt = bubble.topLeft() + QPointF(look.pt(exchangeBubblePadX), look.pt(exchangeBubblePadY));
        const std::optional<WordSpan> whole = m_selection->active() ? m_selection->span() : std::nullopt;
        if (whole) {
            // The span and the recorded pieces are in the list's content,
            // which moves with the scroll.
            const QPointF origin(textAt.x(), textAt.y() + m_top);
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

    // Where a message's text starts in the viewport.
    QPointF textOrigin(qsizetype i) const
    {
        const Look& look = m_context.theme().look();
        return m_laid[size_t(i)].bubble.topLeft()
            + QPointF(look.pt(exchangeSidePad + exchangeBubblePadX), rowTop(i) - m_top + look.pt(exchangeBubblePadY));
    }

    // The drawings of the messages in view get their web views.
    void placeDrawings()
    {
        if (!m_drawings)
            return;
        QList<DrawingSlots::Hole> holes;
        const qreal view = viewport()->height();
        for (qsizetype i = rowAt(m_top); i < m_rows.size() && rowTop(i) - m_top <= view; ++i) {
            const Laid& laid = m_laid[size_t(i)];
            if (!laid.measured || !laid.blocks || laid.blocks->drawingCount() == 0)
                continue;
            for (const DrawingHole& hole : laid.blocks->drawings())
                holes.append({m_rows[i].id(), hole.drawing, hole.rect.translated(textOrigin(i))});
        }
        const Look& look = m_context.theme().look();
        m_drawings->place(std::move(holes), look.scale, look.dark);
    }

    // The message whose bubble is under a point (viewport coordinates).
    std::optional<qsizetype> bubbleAt(QPointF at) const
    {
        const Look& look = m_context.theme().look();
        const qsizetype i = rowAt(at.y() + m_top);
        for (qsizetype j : {i - 1, i, i + 1}) {
            if (j < 0 || j >= m_rows.size() || !m_rows[j].message() || !m_laid[size_t(j)].measured)
                continue;
            const QRectF box = m_laid[size_t(j)].bubble.translated(look.pt(exchangeSidePad), rowTop(j) - m_top);
            if (box.contains(at))
                return j;
        }
        return std::nullopt;
    }

    // A viewport point in the scrolled content.
    QPointF wordsPoint(QPointF at) const { return {at.x(), at.y() + m_top}; }

    // Where each message near the view stands, in the content.
    void reportFrames()
    {
        m_selection->clearFrames();
        const qreal left = m_context.theme().look().pt(exchangeSidePad);
        const qreal view = viewport()->height();
        for (qsizetype i = rowAt(std::max<qreal>(0, m_top - view)); i < m_rows.size() && rowTop(i) < m_top + 2 * view;
             ++i) {
            if (m_rows[i].message() && m_laid[size_t(i)].measured)
                m_selection->setFrame(m_rows[i].id(), QRectF(left, rowTop(i), m_width, m_laid[size_t(i)].height));
        }
    }

    // Links and pills take the pointing hand, text the I-beam.
    void followCursor(std::optional<QPointF> at)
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

    MessageBlocks::Hit hitAt(qsizetype i, QPointF at) const
    {
        const Laid& laid = m_laid[size_t(i)];
        return laid.blocks ? laid.blocks->hitTest(at - textOrigin(i)) : MessageBlocks::Hit{};
    }

    void track(std::optional<QPointF> at)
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

    void clearHovered()
    {
        if (!m_hovered)
            return;
        const QString id = *m_hovered;
        m_hovered.reset();
        if (m_control && m_control->exchangeHovered() && m_control->exchangeHovered()->id == id)
            m_control->setExchangeHovered(std::nullopt);
    }

    void click(QPointF at)
    {
        const std::optional<qsizetype> under = bubbleAt(at);
        if (!under)
            return;
        const MessageBlocks::Hit hit = hitAt(*under, at);
        if (hit.kind == MessageBlocks::Hit::Kind::link && hit.url)
            m_context.openLink(*hit.url);
        else if (hit.kind == MessageBlocks::Hit::Kind::mention)
            openMention(hit.agentId, m_context.window(), m_context.store());
        else if (hit.kind == MessageBlocks::Hit::Kind::copyCode)
            MessageMenu::copyText(hit.text);
        else if (hit.kind == MessageBlocks::Hit::Kind::diagram)
            openDiagramFullScreen(m_context.viewers(), hit.text);
    }

    // The actions button: beside the hovered bubble, or the one whose menu
    // is open, or while the pointer is on the button.
    void placeButton()
    {
        std::optional<QString> id = m_hovered;
        if (m_control && m_control->menuFor() && indexOf(*m_control->menuFor()) >= 0)
            id = m_control->menuFor();
        if (!id && m_barHovered)
            id = m_buttonFor;
        const qsizetype i = id ? indexOf(*id) : -1;
        if (i < 0 || !m_laid[size_t(i)].measured) {
            m_button->hide();
            m_barHovered = false;
            return;
        }
        const Look& look = m_context.theme().look();
        const QRectF bubble = m_laid[size_t(i)].bubble.translated(look.pt(exchangeSidePad), rowTop(i) - m_top);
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

    void showActions(const QRect& at)
    {
        if (!m_control || !m_buttonFor)
            return;
        const qsizetype i = indexOf(*m_buttonFor);
        if (i < 0)
            return;
        const ExchangeRow::Message* message = m_rows[i].message();
        MessageMenu::showCopyMenu(m_context, message->text, message->id, *m_control, window(), std::nullopt, at);
    }

    AppContext& m_context;
    QPointer<ChatControl> m_control;
    QList<ExchangeRow> m_rows;
    std::vector<Laid> m_laid;
    std::vector<qreal> m_tops;
    MessageBlocksCache m_cache;
    DrawingSlots* m_drawings = nullptr;
    qreal m_width = -1;
    quint64 m_generation = 0;
    qreal m_top = 0;
    bool m_opening = true;
    bool m_settingBar = false;
    bool m_topFade = false;
    bool m_bottomFade = false;
    std::optional<QString> m_hovered;
    std::optional<QString> m_buttonFor;
    bool m_barHovered = false;
    BarButton* m_button = nullptr;
    TranscriptSelection* m_selection = nullptr;
    bool m_selecting = false;
    std::optional<QPointF> m_press;
    bool m_dragging = false;
};

// --- As assistive technology reads it -------------------------------------

namespace {

class ExchangeListAccessible;

// One message on screen: its sender and words as name, "Agent message" as
// description.
class ExchangeMessageAccessible final : public QAccessibleInterface {
public:
    ExchangeMessageAccessible(ExchangeList* list, QString id) : m_list(list), m_id(std::move(id)) {}

    bool isValid() const override { return m_list && m_list->spoken(m_id).has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override
    {
        if (!m_list)
            return {};
        if (kind == QAccessible::Name)
            return m_list->spoken(m_id).value_or(QString());
        if (kind == QAccessible::Description)
            return ExchangeView::tr("Agent message");
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const std::optional<QRect> box = m_list ? m_list->bubbleRect(m_id) : std::nullopt;
        if (!box)
            return {};
        return QRect(m_list->viewport()->mapToGlobal(box->topLeft()), box->size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        if (!m_list || !m_list->isVisible())
            state.invisible = true;
        return state;
    }

private:
    QPointer<ExchangeList> m_list;
    QString m_id;
};

// The list: the messages on screen, then the actions button over them.
// Elements are made as they are asked for and go when their message leaves
// the screen.
class ExchangeListAccessible final : public QAccessibleWidget {
public:
    explicit ExchangeListAccessible(ExchangeList* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~ExchangeListAccessible() override
    {
        if (!QCoreApplication::instance())
            return;
        for (const QAccessible::Id id : std::as_const(m_ids))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(listed().size()); }
    QAccessibleInterface* child(int index) const override { return listed().value(index); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? int(listed().indexOf(const_cast<QAccessibleInterface*>(child))) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QList<QAccessibleInterface*> all = listed();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if ((*it)->rect().contains(x, y))
                return *it;
        return nullptr;
    }

private:
    ExchangeList* list() const { return static_cast<ExchangeList*>(widget()); }
    QList<QAccessibleInterface*> listed() const
    {
        QList<QAccessibleInterface*> all;
        const QStringList shown = list()->messagesInView();
        for (auto it = m_ids.begin(); it != m_ids.end();) {
            if (shown.contains(it.key())) {
                ++it;
                continue;
            }
            QAccessible::deleteAccessibleInterface(it.value());
            it = m_ids.erase(it);
        }
        for (const QString& id : shown) {
            auto found = m_ids.constFind(id);
            if (found == m_ids.constEnd())
                found = m_ids.insert(id, QAccessible::registerAccessibleInterface(
                                             new ExchangeMessageAccessible(list(), id)));
            all.append(QAccessible::accessibleInterface(*found));
        }
        if (BarButton* button = list()->button())
            if (QAccessibleInterface* own = QAccessible::queryAccessibleInterface(button))
                all.append(own);
        return all;
    }

    mutable QHash<QString, QAccessible::Id> m_ids;
};

QAccessibleInterface* exchangeListAccessibleFactory(const QString&, QObject* object)
{
    if (auto* list = dynamic_cast<ExchangeList*>(object))
        return new ExchangeListAccessible(list);
    return nullptr;
}

} // namespace

// --- Header -----------------------------------------------------------------

ExchangeHeader::ExchangeHeader(AppContext& context, QString agentId, QString agentName, Party peer, QWidget* parent)
    : QWidget(parent), m_context(context), m_agentId(std::move(agentId)), m_peer(std::move(peer))
{
    setObjectName(QStringLiteral("exchangeHeader"));
    m_drag = new WindowDragArea(this);
    m_own = new ExchangePill(context, m_agentId, agentName, this);
    m_arrow = new ExchangeGlyph(context.theme(), QStringLiteral("arrow.left.arrow.right"), 10, 12, 0.3, this);
    m_other = new ExchangePill(context, m_peer.id, m_peer.name, this);
    setAgentName(agentName);
}

void ExchangeHeader::setAgentName(const QString& name)
{
    static_cast<ExchangePill*>(m_own)->setName(name);
    setAccessibleName(tr("Agent exchange between %1 and %2").arg(name, m_peer.name));
    relayout();
}

QStringList ExchangeHeader::names() const
{
    return {static_cast<ExchangePill*>(m_own)->name(), static_cast<ExchangePill*>(m_other)->name()};
}

void ExchangeHeader::relayout()
{
    const Look& look = m_context.theme().look();
    m_drag->setGeometry(rect());
    int x = look.px(6);
    const int room = std::max(0, (width() - look.px(6 + 16 + 12)) / 2);
    for (QWidget* item : {m_own, m_arrow, m_other}) {
        QSize size = item->sizeHint();
        if (item != m_arrow)
            size.setWidth(std::min(size.width(), room));
        item->setGeometry(QRect(QPoint(x, (height() - size.height()) / 2), size));
        x += size.width() + look.px(8);
    }
}

void ExchangeHeader::resizeEvent(QResizeEvent*)
{
    relayout();
}

void ExchangeHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_context.theme().look().ground());
}

// --- Notice -----------------------------------------------------------------

ReadOnlyNotice::ReadOnlyNotice(AppContext& context, std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("readOnlyNotice"));
    setAccessibleName(tr("Read-only agent conversation"));
    m_close = new ExchangeCloseButton(context.theme(), this);
    connect(m_close, &QAbstractButton::clicked, this, [close = std::move(close)] {
        if (close)
            close();
    });
}

QSize ReadOnlyNotice::sizeHint() const
{
    const Look& look = m_context.theme().look();
    return {look.px(400), look.px(exchangeNoticeHeight)};
}

void ReadOnlyNotice::resizeEvent(QResizeEvent*)
{
    const Look& look = m_context.theme().look();
    const QFontMetricsF metrics(look.font(12));
    const qreal words = look.pt(12 + 6) + metrics.horizontalAdvance(tr("This chat is view-only"));
    const QSize button = m_close->sizeHint();
    const qreal whole = words + look.pt(10) + button.width();
    const qreal left = (width() - whole) / 2;
    m_close->setGeometry(QRect(QPoint(qRound(left + words + look.pt(10)), (height() - button.height()) / 2), button));
}

void ReadOnlyNotice::paintEvent(QPaintEvent*)
{
    const Look& look = m_context.theme().look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal left = m_close->x() - look.pt(10)
        - (look.pt(12 + 6) + QFontMetricsF(look.font(12)).horizontalAdvance(tr("This chat is view-only")));
    const qreal frame = look.pt(12);
    const qreal side = look.pt(10);
    const QRectF lock(left, (height() - frame) / 2, frame, frame);
    Icons::paint(painter, QRectF(lock.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), u"lock",
                 look.ink(0.4));
    painter.setFont(look.font(12));
    painter.setPen(look.ink(0.4));
    painter.drawText(QRectF(lock.right() + look.pt(6), 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                     tr("This chat is view-only"));
}

// --- View -------------------------------------------------------------------

ExchangeView::ExchangeView(AppContext& context, ChatControl& control, QString agentId, Party peer, QWidget* parent)
    : QWidget(parent), m_context(context), m_control(&control), m_agentId(std::move(agentId)), m_peer(std::move(peer))
{
    setObjectName(QStringLiteral("exchangeView"));
    setAccessibleName(tr("Agent exchange"));
    AccessibleRoles::markDialog(this, true);
    // No click reaches the chat below.
    setAttribute(Qt::WA_NoMousePropagation);
    static const bool readable = [] {
        QAccessible::installFactory(exchangeListAccessibleFactory);
        return true;
    }();
    Q_UNUSED(readable);
    m_list = new ExchangeList(context, control, this);
    m_header = new ExchangeHeader(context, m_agentId, agentName(), m_peer, this);
    m_notice = new ReadOnlyNotice(context, [this] { close(); }, this);
    AppStore& store = context.store();
    connect(&store, &AppStore::transcriptChanged, this, [this](const QString& id) {
        if (id == m_agentId)
            reload();
    });
    connect(&store, &AppStore::agentChanged, this, [this](const QString& id) {
        if (id == m_agentId)
            m_header->setAgentName(agentName());
        m_list->viewport()->update();
    });
    connect(&store, &AppStore::agentsChanged, this, [this] {
        m_header->setAgentName(agentName());
        m_list->viewport()->update();
    });
    connect(&store, &AppStore::mentionNamesChanged, this, &ExchangeView::reload);
    connect(&context.theme(), &Theme::lookChanged, this, [this] {
        resizeEvent(nullptr);
        update();
    });
    reload();
    qApp->installEventFilter(this);
}

ExchangeView::~ExchangeView()
{
    qApp->removeEventFilter(this);
}

QString ExchangeView::agentName() const
{
    const Agent* agent = m_context.store().agent(m_agentId);
    return agent ? agent->name : QString();
}

void ExchangeView::reload()
{
    m_list->setRows(ExchangeRow::rows(m_context.store().transcript(m_agentId), m_agentId, agentName(), m_peer.id,
                                      ChatCalendar::current()));
}

const QList<ExchangeRow>& ExchangeView::rows() const
{
    return m_list->rows();
}

QAbstractScrollArea* ExchangeView::area() const
{
    return m_list;
}

bool ExchangeView::showsTopFade() const
{
    return m_list->topFade();
}

bool ExchangeView::showsBottomFade() const
{
    return m_list->bottomFade();
}

BarButton* ExchangeView::actionsButton() const
{
    return m_list->button();
}

std::optional<QRect> ExchangeView::bubbleRect(const QString& rowId) const
{
    const std::optional<QRect> inList = m_list->bubbleRect(rowId);
    if (!inList)
        return std::nullopt;
    return inList->translated(m_list->viewport()->mapTo(this, QPoint(0, 0)));
}

double ExchangeView::bubbleMax(double width)
{
    return std::max(0.0, std::min({(width - 30) * 0.88, 640.0, width - 112}));
}

void ExchangeView::close()
{
    // Clearing the peer may take this view down.
    QPointer<ChatControl> control = m_control;
    if (!control)
        return;
    control->setExchangePeer(std::nullopt);
    if (control)
        control->setExchangeHovered(std::nullopt);
}

bool ExchangeView::handleKey(const QKeyEvent& event)
{
    if (event.key() != Qt::Key_Escape || !m_control)
        return false;
    if (m_context.viewers().shown())
        return false;
    if (m_control->findOpen() && qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        return false;
    close();
    return true;
}

bool ExchangeView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !isVisible())
        return false;
    if (static_cast<QWidget*>(watched)->window() != window())
        return false;
    // Under the window-wide overlays and a consent question the key is
    // theirs.
    const OverlayFlags& flags = m_context.flags();
    const KeyHooks& hooks = m_context.keyHooks();
    if (flags.paletteShown || flags.coveringOverlayOpen() || (hooks.consentAsking && hooks.consentAsking()))
        return false;
    return handleKey(*static_cast<QKeyEvent*>(event));
}

void ExchangeView::resizeEvent(QResizeEvent*)
{
    const Look& look = m_context.theme().look();
    const int header = look.px(ExchangeHeader::bandHeight);
    m_header->setGeometry(0, 0, width(), header);
    m_list->setGeometry(0, header, width(), std::max(0, height() - header - look.px(exchangeAreaBottom)));
    const int notice = look.px(exchangeNoticeHeight);
    m_notice->setGeometry(0, height() - look.px(exchangeNoticeBelow) - notice, width(), notice);
    m_header->raise();
    m_notice->raise();
}

void ExchangeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_context.theme().look().ground());
}

// --- Peer menu --------------------------------------------------------------

void ExchangeMenu::show(const QList<Party>& parties, AppContext& context, ChatControl& control, bool dark,
                        QWidget* window)
{
    QWidget* top = window ? window->window() : QApplication::activeWindow();
    QMenu menu(top);
    menu.setTitle(QCoreApplication::translate("ExchangeMenu", "Agents in this exchange"));
    const Look look = Look::make(dark, 1.0);
    const qreal ratio = top ? top->devicePixelRatioF() : 2.0;
    const QList<Party> sorted = ExchangeRow::sortedByName(parties);
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const qreal side = 18;
        QPixmap picture(QSize(qRound(side * ratio), qRound(side * ratio)));
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            exchangePaintMark(painter, QRectF(0, 0, side, side), sorted[i].id, context.store(), look);
        }
        QString title = sorted[i].name;
        title.replace(u'&', QStringLiteral("&&"));
        QAction* action = menu.addAction(QIcon(picture), title);
        action->setData(int(i));
    }
    QAction* chosen = MessageMenu::run(context, menu, QCursor::pos());
    if (!chosen || !chosen->data().isValid())
        return;
    control.setExchangePeer(sorted[chosen->data().toInt()]);
    control.setExchangeHovered(std::nullopt);
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
}

} // namespace pelmar
