#include "app/sidebar/HiddenAgentsSheet.h"

#include "app/kit/AgentMark.h"
#include "app/sidebar/SidebarPalette.h"
#include "app/state/SidebarState.h"
#include "app/state/WindowState.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/OutsideClickCatcher.h"
#include "app/ui/Theme.h"
#include "core/store/AppStore.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>

namespace pelmar {

namespace {

// Sizes in points.
constexpr double hiddenSheetWidth = 520;
constexpr double hiddenSheetHeight = 440;
constexpr double hiddenRowHeight = 36;
constexpr double hiddenRowGap = 2;
constexpr double hiddenListTop = 16;
constexpr double hiddenListSide = 16;

QString hiddenSheetText(const char* text)
{
    return QCoreApplication::translate("HiddenAgentsSheet", text);
}

QString hiddenSheetExplanation()
{
    return hiddenSheetText("Hidden Agents stay active and keep their history, they just don't show in the sidebar.");
}

QFont hiddenSheetNameFont(const Look& look)
{
    QFont font = look.font(13);
    font.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(-0.08));
    return font;
}

QColor hiddenSheetGround(const Look& look)
{
    return look.panelFill();
}

// The sheet's close button: "xmark" in the dim ink, a round hit area.
class HiddenSheetClose final : public HandButton {
public:
    HiddenSheetClose(Theme& theme, QWidget* parent) : HandButton(parent), m_theme(theme)
    {
        setObjectName(QStringLiteral("hiddenSheetClose"));
        setToolTip(hiddenSheetText("Close"));
        setAccessibleName(hiddenSheetText("Close"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        const double glyph = look.pt(12);
        Icons::paint(painter, QRectF((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph), u"xmark",
                     look.ink(0.4));
    }
    bool hitButton(const QPoint& pos) const override
    {
        const QPointF d = QPointF(pos) - QRectF(rect()).center();
        const double r = width() / 2.0;
        return d.x() * d.x() + d.y() * d.y() <= r * r;
    }

private:
    Theme& m_theme;
};

} // namespace

// ---- The rows -----------------------------------------------------------------

HiddenAgentsList::HiddenAgentsList(AppStore& store, Theme& theme, std::function<void(const QString&)> open,
                                   QWidget* parent)
    : QAbstractScrollArea(parent), m_store(store), m_theme(theme), m_open(std::move(open))
{
    setObjectName(QStringLiteral("hiddenAgentsList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    connect(&store, &AppStore::agentsChanged, this, &HiddenAgentsList::refresh);
    connect(&store, &AppStore::agentChanged, this, &HiddenAgentsList::refresh);
    connect(&theme, &Theme::lookChanged, this, &HiddenAgentsList::relayout);
    refresh();
}

void HiddenAgentsList::refresh()
{
    QStringList ids;
    for (const Agent& agent : m_store.hiddenAgents())
        ids.append(agent.id);
    if (ids == m_ids) {
        viewport()->update();
        return;
    }
    m_ids = ids;
    m_hover = {};
    m_pressed = {};
    relayout();
}

int HiddenAgentsList::contentHeight() const
{
    const Look& look = m_theme.look();
    if (m_ids.isEmpty())
        return 0;
    return look.px(hiddenListTop + m_ids.size() * hiddenRowHeight + (m_ids.size() - 1) * hiddenRowGap);
}

void HiddenAgentsList::relayout()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(m_theme.look().px(hiddenRowHeight));
    viewport()->update();
}

void HiddenAgentsList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

QRect HiddenAgentsList::rowRect(qsizetype index) const
{
    const Look& look = m_theme.look();
    const double y = hiddenListTop + index * (hiddenRowHeight + hiddenRowGap);
    return QRectF(0, look.pt(y) - verticalScrollBar()->value(), viewport()->width(), look.pt(hiddenRowHeight))
        .toAlignedRect();
}

QRect HiddenAgentsList::unhideRect(qsizetype index) const
{
    const Look& look = m_theme.look();
    const QRect row = rowRect(index);
    const QFont font = look.font(13);
    const double w = QFontMetricsF(font).horizontalAdvance(hiddenSheetText("Unhide")) + look.pt(12);
    const double h = QFontMetricsF(font).height() + look.pt(8);
    return QRectF(row.right() + 1 - look.pt(8) - w, row.center().y() + 0.5 - h / 2, w, h).toAlignedRect();
}

void HiddenAgentsList::paintEvent(QPaintEvent* event)
{
    const Look& look = m_theme.look();
    const AppStore& store = m_store;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect dirty = event->rect();
    const double pitch = look.pt(hiddenRowHeight + hiddenRowGap);
    const double top = verticalScrollBar()->value() - look.pt(hiddenListTop);
    const qsizetype first = std::max<qsizetype>(0, qsizetype((top + dirty.top()) / pitch));
    const QFont nameFont = hiddenSheetNameFont(look);
    const QFont unhideFont = look.font(13);
    for (qsizetype i = first; i < m_ids.size(); ++i) {
        const QRect row = rowRect(i);
        if (row.top() > dirty.bottom())
            break;
        const Agent* agent = store.agent(m_ids[i]);
        if (!agent)
            continue;
        if (m_hover.row == i) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(SidebarPalette::highlight(look));
            painter.drawRoundedRect(QRectF(row), look.pt(8), look.pt(8));
        }
        const double mark = look.pt(24);
        const QRectF markRect(row.left() + look.pt(8), row.center().y() + 0.5 - mark / 2, mark, mark);
        AgentMark::paint(painter, markRect, *agent, store.agents(), look);
        const QRect unhide = unhideRect(i);
        if (m_hover.row == i && m_hover.unhide) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(SidebarPalette::highlight(look));
            painter.drawRoundedRect(QRectF(unhide), look.pt(6), look.pt(6));
        }
        painter.setFont(unhideFont);
        painter.setPen(look.ink(0.6));
        painter.drawText(unhide, Qt::AlignCenter, hiddenSheetText("Unhide"));
        const double nameLeft = markRect.right() + look.pt(8);
        const double room = std::max(0.0, unhide.left() - look.pt(8) - nameLeft);
        painter.setFont(nameFont);
        painter.setPen(look.ink());
        painter.drawText(QRectF(nameLeft, row.top(), room, row.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetricsF(nameFont).elidedText(agent->name, Qt::ElideRight, room));
    }
}

HiddenAgentsList::Hit HiddenAgentsList::hitAt(const QPoint& point) const
{
    if (!viewport()->rect().contains(point))
        return {};
    const Look& look = m_theme.look();
    const double y = point.y() + verticalScrollBar()->value() - look.pt(hiddenListTop);
    if (y < 0)
        return {};
    const qsizetype row = qsizetype(y / look.pt(hiddenRowHeight + hiddenRowGap));
    if (row >= m_ids.size() || !rowRect(row).contains(point))
        return {};
    return {row, unhideRect(row).contains(point)};
}

void HiddenAgentsList::setHover(const Hit& hit)
{
    if (hit == m_hover)
        return;
    if (m_hover.row >= 0)
        viewport()->update(rowRect(m_hover.row));
    m_hover = hit;
    if (m_hover.row >= 0)
        viewport()->update(rowRect(m_hover.row));
    viewport()->setCursor(hit.row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void HiddenAgentsList::mouseMoveEvent(QMouseEvent* event)
{
    setHover(hitAt(event->position().toPoint()));
    QAbstractScrollArea::mouseMoveEvent(event);
}

void HiddenAgentsList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_pressed = hitAt(event->position().toPoint());
    event->accept();
}

void HiddenAgentsList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const Hit hit = hitAt(event->position().toPoint());
    const Hit pressed = std::exchange(m_pressed, Hit{});
    event->accept();
    if (pressed.row < 0 || hit != pressed)
        return;
    const QString id = m_ids.value(hit.row);
    if (hit.unhide)
        SidebarState::unhide(id, m_store);
    else if (m_open)
        m_open(id);
}

bool HiddenAgentsList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        setHover({});
    return QAbstractScrollArea::viewportEvent(event);
}

// ---- The sheet ----------------------------------------------------------------

HiddenAgentsSheet::HiddenAgentsSheet(AppStore& store, Theme& theme, WindowState& window, std::function<void()> dismiss,
                                     QWidget* parent)
    : QWidget(parent), m_store(store), m_theme(theme), m_window(window), m_dismiss(std::move(dismiss))
{
    setObjectName(QStringLiteral("hiddenAgentsSheet"));
    setFocusPolicy(Qt::StrongFocus);
    m_close = new HiddenSheetClose(theme, this);
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_dismiss)
            m_dismiss();
    });
    m_list = new HiddenAgentsList(
        store, theme,
        [this](const QString& id) {
            // The sheet goes first, then the chat opens.
            const std::function<void()> dismiss = m_dismiss;
            AppStore& store = m_store;
            WindowState& window = m_window;
            if (dismiss)
                dismiss();
            window.select(id, store);
            window.countOpened();
        },
        this);
    connect(&store, &AppStore::agentsChanged, this, &HiddenAgentsSheet::relayout);
    connect(&store, &AppStore::agentChanged, this, &HiddenAgentsSheet::relayout);
    followLook(theme, this, [this](const Look& look) {
        setFixedSize(look.px(hiddenSheetWidth), look.px(hiddenSheetHeight));
        relayout();
    });
}

QSize HiddenAgentsSheet::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(hiddenSheetWidth), look.px(hiddenSheetHeight)};
}

bool HiddenAgentsSheet::showsEmpty() const
{
    return m_list->ids().isEmpty();
}

double HiddenAgentsSheet::explanationHeight(double width) const
{
    const Look& look = m_theme.look();
    QTextLayout layout(hiddenSheetExplanation(), look.font(14));
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    double y = 0;
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        y += line.height();
        ++lines;
    }
    layout.endLayout();
    return y + std::max(0, lines - 1) * look.pt(3);
}

void HiddenAgentsSheet::relayout()
{
    const Look& look = m_theme.look();
    const double textWidth = width() - look.pt(16 + 8 + 32 + 10);
    const double header = look.pt(12) + std::max(look.pt(20 + 4) + explanationHeight(textWidth), look.pt(32)) + look.pt(12);
    m_close->setGeometry(width() - look.px(10 + 32), look.px(12), look.px(32), look.px(32));
    const int top = qRound(header);
    m_list->setGeometry(look.px(hiddenListSide), top, std::max(0, width() - 2 * look.px(hiddenListSide)),
                        std::max(0, height() - top));
    m_list->setVisible(!m_list->ids().isEmpty());
    update();
}

void HiddenAgentsSheet::resizeEvent(QResizeEvent*)
{
    relayout();
}

void HiddenAgentsSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (m_dismiss)
            m_dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HiddenAgentsSheet::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, look.pt(12), look.pt(12));
    painter.fillPath(shape, hiddenSheetGround(look));
    painter.setPen(QPen(look.ink(look.dark ? 0.12 : 0.1), 1));
    painter.drawPath(shape);

    const double left = look.pt(16);
    const double textWidth = width() - look.pt(16 + 8 + 32 + 10);
    painter.setFont(look.font(14, QFont::Medium));
    painter.setPen(look.ink());
    painter.drawText(QRectF(left, look.pt(12), textWidth, look.pt(20)), Qt::AlignVCenter | Qt::AlignLeft,
                     hiddenSheetText("Hidden Agents"));

    // The explanation wraps, 3 points between its lines.
    QTextLayout layout(hiddenSheetExplanation(), look.font(14));
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    double y = look.pt(12 + 20 + 4);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(textWidth);
        line.setPosition(QPointF(0, y));
        y += line.height() + look.pt(3);
    }
    layout.endLayout();
    painter.setPen(look.ink(0.6));
    layout.draw(&painter, QPointF(left, 0));

    if (showsEmpty()) {
        const double top = m_list->geometry().top();
        const QRectF rest(0, top, width(), height() - top);
        const double glyph = look.pt(20);
        const QFont font = look.font(13);
        const double text = QFontMetricsF(font).height();
        const double block = glyph + look.pt(8) + text;
        const double y0 = rest.center().y() - block / 2;
        Icons::paint(painter, QRectF(rest.center().x() - glyph / 2, y0, glyph, glyph), u"eye.slash", look.ink(0.4));
        painter.setFont(font);
        painter.setPen(look.ink(0.6));
        painter.drawText(QRectF(rest.left(), y0 + glyph + look.pt(8), rest.width(), text), Qt::AlignCenter,
                         hiddenSheetText("No hidden bots"));
    }
}

// ---- The layer ------------------------------------------------------------------

HiddenAgentsLayer::HiddenAgentsLayer(AppStore& store, Theme& theme, WindowState& window, std::function<void()> dismiss,
                                     QWidget* parent)
    : QWidget(parent), m_theme(theme)
{
    setObjectName(QStringLiteral("hiddenAgentsLayer"));
    m_sheet = new HiddenAgentsSheet(store, theme, window, dismiss, this);
    m_outside = new OutsideClickCatcher(m_sheet, dismiss, true);
    parent->installEventFilter(this);
    connect(&theme, &Theme::lookChanged, this, &HiddenAgentsLayer::place);
    place();
    raise();
}

void HiddenAgentsLayer::place()
{
    QWidget* window = parentWidget();
    setGeometry(window->rect());
    const QSize size = m_sheet->sizeHint();
    m_sheet->setGeometry((width() - size.width()) / 2, std::max(0, (height() - size.height()) / 2), size.width(),
                         size.height());
    update();
}

bool HiddenAgentsLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void HiddenAgentsLayer::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    // The window behind dims, as under a sheet.
    painter.fillRect(rect(), look.sheetDim());
}

} // namespace pelmar
