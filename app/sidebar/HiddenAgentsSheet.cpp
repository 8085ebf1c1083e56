#include "app/sidebar/private/HiddenAgentsSheet.h"

#include "app/kit/AgentMark.h"
#include "app/sidebar/private/SidebarPalette.h"
#include "app/state/SidebarState.h"
#include "app/state/WindowState.h"
#include "app/ui/AccessibleList.h"
#include "app/ui/Controls.h"
#include "app/ui/DialogKeyboard.h"
#include "app/ui/FocusRing.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/OutsideClickCatcher.h"
#include "app/ui/SheetRoom.h"
#include "app/ui/Theme.h"
#include "core/store/AgentRoster.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>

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

namespace {

// A row's two buttons, to assistive technology.
const QString hiddenOpenPart = QStringLiteral("open");
const QString hiddenUnhidePart = QStringLiteral("unhide");

} // namespace

HiddenAgentsList::HiddenAgentsList(AppStore& store, const AgentRoster& roster, Theme& theme,
                                   std::function<void(const QString&)> open, QWidget* parent)
    : PaintedList(parent), m_store(store), m_roster(roster), m_theme(theme), m_open(std::move(open))
{
    AccessibleList::install();
    setObjectName(QStringLiteral("hiddenAgentsList"));
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::drawOwnRing(this);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setMouseTracking(true);
    roster.onAgentsChanged(this, [this] { refresh(); });
    roster.onAgentChanged(this, [this](const QString&) { refresh(); });
    connect(&theme, &Theme::lookChanged, this, &HiddenAgentsList::relayout);
    refresh();
}

void HiddenAgentsList::refresh()
{
    QStringList ids;
    for (const Agent& agent : m_roster.hiddenAgents())
        ids.append(agent.id);
    if (ids == m_ids) {
        viewport()->update();
        return;
    }
    const qsizetype current = focusRow();
    const QString currentId = m_ids.value(current);
    m_ids = ids;
    m_hover = {};
    m_pressed = {};
    relayout();
    // The keyboard stays on its agent, or on the row that took its place.
    qsizetype at = ids.indexOf(currentId);
    if (at < 0 && current >= 0)
        at = std::min(current, ids.size() - 1);
    if (at < 0)
        m_onUnhide = false;
    setFocusRow(at, false);
    accessibleEntriesChanged();
    if (hasFocus())
        tellFocus();
}

void HiddenAgentsList::setCurrent(qsizetype row, bool onUnhide)
{
    if (m_ids.isEmpty()) {
        m_onUnhide = false;
        setFocusRow(-1);
        return;
    }
    row = std::clamp<qsizetype>(row, 0, m_ids.size() - 1);
    const bool moved = row != focusRow() || onUnhide != m_onUnhide;
    m_onUnhide = onUnhide;
    // The row comes into view.
    setFocusRow(row);
    if (moved && hasFocus())
        tellFocus();
}

QRectF HiddenAgentsList::focusRect(qsizetype row) const
{
    return rowRect(row);
}

void HiddenAgentsList::open(qsizetype row)
{
    const QString id = m_ids.value(row);
    if (!id.isEmpty() && m_open)
        m_open(id);
}

void HiddenAgentsList::unhide(qsizetype row)
{
    const QString id = m_ids.value(row);
    if (!id.isEmpty())
        SidebarState::unhide(id, m_store);
}

void HiddenAgentsList::tellFocus()
{
    if (const std::optional<Key> key = focusKey())
        AccessibleList::tellFocus(this, *key);
}

void HiddenAgentsList::focusInEvent(QFocusEvent* event)
{
    PaintedList::focusInEvent(event);
    // Coming back with Shift+Tab lands on the row's "Unhide".
    const bool back = event->reason() == Qt::BacktabFocusReason;
    if (!m_ids.isEmpty())
        setCurrent(focusRow() < 0 ? 0 : focusRow(), back);
    viewport()->update();
    AccessibleList::tellOnceFocused(this, [this] { tellFocus(); });
}

void HiddenAgentsList::focusOutEvent(QFocusEvent* event)
{
    PaintedList::focusOutEvent(event);
    viewport()->update();
}

bool HiddenAgentsList::stepWithin(bool forward)
{
    if (focusRow() < 0 || forward == m_onUnhide)
        return false;
    setCurrent(focusRow(), forward);
    return true;
}

bool HiddenAgentsList::focusNextPrevChild(bool next)
{
    // Tab steps from a row to its "Unhide" and Shift+Tab back, before
    // leaving the list.
    return stepWithin(next) || PaintedList::focusNextPrevChild(next);
}

void HiddenAgentsList::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (m_ids.isEmpty()) {
        PaintedList::keyPressEvent(event);
        return;
    }
    const qsizetype at = std::max<qsizetype>(0, focusRow());
    if (held == Qt::AltModifier && event->key() == Qt::Key_U) {
        event->accept();
        unhide(at);
        return;
    }
    if (const ListKeys::Move move = ListKeys::of(*event); move != ListKeys::Move::none) {
        setCurrent(ListKeys::target(move, focusRow(), m_ids.size()), false);
        event->accept();
        return;
    }
    const bool plain = held == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        if (m_onUnhide)
            unhide(at);
        else
            open(at);
        event->accept();
        return;
    }
    PaintedList::keyPressEvent(event);
}

void HiddenAgentsList::relayout()
{
    const Look& look = m_theme.look();
    // Each row stands below the gap before it; the first gap is the
    // list's top room.
    scroll().setInsets(look.pt(hiddenListTop - hiddenRowGap), 0);
    scroll().assign(std::vector<double>(size_t(m_ids.size()), look.pt(hiddenRowHeight + hiddenRowGap)));
    setLineStep(look.px(hiddenRowHeight));
    relayoutRows();
}

QRect HiddenAgentsList::rowRect(qsizetype index) const
{
    if (index < 0 || index >= m_ids.size())
        return {};
    const Look& look = m_theme.look();
    return rowSpan(index).adjusted(0, look.pt(hiddenRowGap), 0, 0).toAlignedRect();
}

QRect HiddenAgentsList::unhideRect(qsizetype index) const
{
    const Look& look = m_theme.look();
    const QRect row = rowRect(index);
    if (row.isNull())
        return {};
    const QFont font = look.font(13);
    const double w = QFontMetricsF(font).horizontalAdvance(hiddenSheetText("Unhide")) + look.pt(12);
    const double h = QFontMetricsF(font).height() + look.pt(8);
    return QRectF(row.right() + 1 - look.pt(8) - w, row.center().y() + 0.5 - h / 2, w, h).toAlignedRect();
}

void HiddenAgentsList::paintRow(QPainter& painter, qsizetype i, const QRectF&)
{
    const Look& look = m_theme.look();
    const AgentRoster& roster = m_roster;
    const Agent* agent = roster.agent(m_ids[i]);
    if (!agent)
        return;
    const QRect row = rowRect(i);
    if (m_hover.row == i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(SidebarPalette::highlight(look));
        painter.drawRoundedRect(QRectF(row), look.pt(8), look.pt(8));
    }
    const double mark = look.pt(24);
    const QRectF markRect(row.left() + look.pt(8), row.center().y() + 0.5 - mark / 2, mark, mark);
    AgentMark::paint(painter, markRect, *agent, roster.agents(), look);
    const QRect unhide = unhideRect(i);
    if (m_hover.row == i && m_hover.unhide) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(SidebarPalette::highlight(look));
        painter.drawRoundedRect(QRectF(unhide), look.pt(6), look.pt(6));
    }
    painter.setFont(look.font(13));
    painter.setPen(look.ink(0.6));
    painter.drawText(unhide, Qt::AlignCenter, hiddenSheetText("Unhide"));
    const double nameLeft = markRect.right() + look.pt(8);
    const double room = std::max(0.0, unhide.left() - look.pt(8) - nameLeft);
    const QFont nameFont = hiddenSheetNameFont(look);
    painter.setFont(nameFont);
    painter.setPen(look.ink());
    painter.drawText(QRectF(nameLeft, row.top(), room, row.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(nameFont).elidedText(agent->name, Qt::ElideRight, room));
    if (i == focusRow() && FocusRing::showsFor(this)) {
        const QRectF ring = m_onUnhide ? QRectF(unhide) : QRectF(row);
        const qreal grow = look.pt(Look::focusRingWidth);
        look.paintFocusRing(painter, ring.adjusted(grow, grow, -grow, -grow), look.pt(m_onUnhide ? 6 : 8));
    }
}

HiddenAgentsList::Hit HiddenAgentsList::hitAt(const QPoint& point) const
{
    const qsizetype row = rowAt(point);
    if (row < 0 || !rowRect(row).contains(point))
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
    PaintedList::mouseMoveEvent(event);
}

void HiddenAgentsList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        PaintedList::mousePressEvent(event);
        return;
    }
    m_pressed = hitAt(event->position().toPoint());
    event->accept();
}

void HiddenAgentsList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        PaintedList::mouseReleaseEvent(event);
        return;
    }
    const Hit hit = hitAt(event->position().toPoint());
    const Hit pressed = std::exchange(m_pressed, Hit{});
    event->accept();
    if (pressed.row < 0 || hit != pressed)
        return;
    if (hit.unhide)
        unhide(hit.row);
    else
        open(hit.row);
}

bool HiddenAgentsList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        setHover({});
    return PaintedList::viewportEvent(event);
}

// ---- The rows to assistive technology ---------------------------------------------

QString HiddenAgentsList::listName() const
{
    return hiddenSheetText("Hidden Agents");
}

qsizetype HiddenAgentsList::partCount(const QString&) const
{
    return 2;
}

QString HiddenAgentsList::partId(const QString&, qsizetype index) const
{
    return index == 0 ? hiddenOpenPart : hiddenUnhidePart;
}

bool HiddenAgentsList::holds(const Key& key) const
{
    return m_ids.contains(key.row)
        && (key.part.isEmpty() || key.part == hiddenOpenPart || key.part == hiddenUnhidePart);
}

QAccessible::Role HiddenAgentsList::elementRole(const Key& key) const
{
    return key.part.isEmpty() ? QAccessible::ListItem : QAccessible::Button;
}

QString HiddenAgentsList::elementText(const Key& key, QAccessible::Text kind) const
{
    if (kind != QAccessible::Name)
        return {};
    if (key.part == hiddenOpenPart)
        return hiddenSheetText("Open");
    if (key.part == hiddenUnhidePart)
        return hiddenSheetText("Unhide");
    const Agent* agent = m_roster.agent(key.row);
    return agent ? agent->name : QString();
}

QRect HiddenAgentsList::elementRect(const Key& key) const
{
    const qsizetype row = m_ids.indexOf(key.row);
    if (key.part == hiddenUnhidePart)
        return unhideRect(row);
    QRect local = rowRect(row);
    if (key.part == hiddenOpenPart)
        local.setRight(unhideRect(row).left() - 1);
    return local;
}

QAccessible::State HiddenAgentsList::elementState(const Key& key) const
{
    QAccessible::State state;
    const qsizetype row = m_ids.indexOf(key.row);
    const bool current = focusRow() == row;
    const bool unhide = key.part == hiddenUnhidePart;
    const bool opens = key.part == hiddenOpenPart;
    state.focusable = !opens;
    state.focused = hasFocus() && current && unhide == m_onUnhide && !opens;
    if (key.part.isEmpty()) {
        state.selectable = true;
        state.selected = current;
    }
    if (!rowRect(row).intersects(viewport()->rect()))
        state.offscreen = true;
    return state;
}

QStringList HiddenAgentsList::elementActions(const Key&) const
{
    return {QAccessibleActionInterface::pressAction()};
}

void HiddenAgentsList::doElementAction(const Key& key, const QString&)
{
    // Opening closes the sheet, and this element with it: on the next
    // turn, not inside the caller's request.
    QPointer<HiddenAgentsList> list = this;
    const QString agentId = key.row;
    const bool unhides = key.part == hiddenUnhidePart;
    QTimer::singleShot(0, this, [list, agentId, unhides] {
        if (!list)
            return;
        const qsizetype row = list->ids().indexOf(agentId);
        if (row < 0)
            return;
        if (unhides)
            list->unhide(row);
        else
            list->open(row);
    });
}

QStringList HiddenAgentsList::elementKeys(const Key& key, const QString&) const
{
    return {key.part == hiddenUnhidePart ? QStringLiteral("Alt+U") : QStringLiteral("Return")};
}

std::optional<AccessibleRows::Key> HiddenAgentsList::focusKey() const
{
    if (focusRow() < 0 || focusRow() >= m_ids.size())
        return std::nullopt;
    return Key{m_ids[focusRow()], m_onUnhide ? hiddenUnhidePart : QString()};
}

// ---- The sheet ----------------------------------------------------------------

HiddenAgentsSheet::HiddenAgentsSheet(AppStore& store, const AgentRoster& roster, Theme& theme, WindowState& window,
                                     std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), m_store(store), m_theme(theme), m_window(window), m_dismiss(std::move(dismiss))
{
    setObjectName(QStringLiteral("hiddenAgentsSheet"));
    // A dialog to assistive technology, its title and what hiding means
    // read as it opens. It holds the keyboard as every sheet does: on its
    // first row as it shows, Tab kept among its rows and its close button,
    // and given back by the window's rule when it goes.
    auto* keys = new DialogKeyboard(this, hiddenSheetText("Hidden Agents"));
    setAccessibleDescription(hiddenSheetExplanation());
    keys->setFirst([this] { return firstControl(); });
    keys->setStepWithin([this](QWidget* focus, bool forward) { return focus == m_list && m_list->stepWithin(forward); });
    m_close = new HiddenSheetClose(theme, this);
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_dismiss)
            m_dismiss();
    });
    m_list = new HiddenAgentsList(
        store, roster, theme,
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
    roster.onAgentsChanged(this, [this] { relayout(); });
    roster.onAgentChanged(this, [this](const QString&) { relayout(); });
    // Its own size where the window has room for it (the layer gives it
    // less in a small window: its list scrolls).
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        relayout();
    });
}

QSize HiddenAgentsSheet::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(hiddenSheetWidth), look.px(hiddenSheetHeight)};
}

QWidget* HiddenAgentsSheet::firstControl() const
{
    if (m_list->ids().isEmpty())
        return m_close;
    return m_list;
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
    const bool hadKeys = m_list->hasFocus();
    m_list->setVisible(!m_list->ids().isEmpty());
    // The last row gone: the keyboard stays in the sheet.
    if (hadKeys && m_list->isHidden())
        m_close->setFocus(Qt::OtherFocusReason);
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

HiddenAgentsLayer::HiddenAgentsLayer(AppStore& store, const AgentRoster& roster, Theme& theme, WindowState& window,
                                     std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), m_theme(theme)
{
    setObjectName(QStringLiteral("hiddenAgentsLayer"));
    m_sheet = new HiddenAgentsSheet(store, roster, theme, window, dismiss, this);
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
    m_sheet->setGeometry(SheetRoom::centred(m_sheet->sizeHint(), size(), m_theme.look()));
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

#include "private/moc_HiddenAgentsSheet.cpp"
