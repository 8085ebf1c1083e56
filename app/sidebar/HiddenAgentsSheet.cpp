#include "app/sidebar/private/HiddenAgentsSheet.h"

#include "app/kit/AgentMark.h"
#include "app/sidebar/private/SidebarPalette.h"
#include "app/state/SidebarState.h"
#include "app/state/WindowState.h"
#include "app/ui/AccessibleRoles.h"
#include "app/ui/Controls.h"
#include "app/ui/FocusRing.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/OutsideClickCatcher.h"
#include "app/ui/Theme.h"
#include "core/store/AppStore.h"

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


// ---- The rows to assistive technology ---------------------------------------------

// The list is a list of one element per hidden agent, named by the agent;
// each row holds its two buttons, "Open" and "Unhide". Made only when
// something asks.
class HiddenListAccessible final : public QAccessibleWidget {
public:
    explicit HiddenListAccessible(HiddenAgentsList* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~HiddenListAccessible() override
    {
        if (!QCoreApplication::instance())
            return;
        for (const QAccessible::Id id : std::as_const(m_parts))
            QAccessible::deleteAccessibleInterface(id);
    }

    HiddenAgentsList* list() const { return static_cast<HiddenAgentsList*>(widget()); }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return hiddenSheetText("Hidden Agents");
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return int(list()->ids().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QStringList& ids = list()->ids();
        return index >= 0 && index < ids.size() ? part(ids[index], -1) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* row = child(i); row->rect().contains(x, y))
                return row;
        return nullptr;
    }

    // A row (`which` -1) or one of its buttons (0 "Open", 1 "Unhide").
    QAccessibleInterface* part(const QString& agentId, int which) const;
    // Lets go of the elements of agents no longer listed.
    void forgetGone()
    {
        const QStringList& ids = list()->ids();
        for (auto it = m_parts.begin(); it != m_parts.end();) {
            if (ids.contains(it.key().first)) {
                ++it;
                continue;
            }
            QAccessible::deleteAccessibleInterface(it.value());
            it = m_parts.erase(it);
        }
    }

private:
    mutable QHash<std::pair<QString, int>, QAccessible::Id> m_parts;
};

class HiddenPartAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    HiddenPartAccessible(HiddenAgentsList* list, QString agentId, int which)
        : m_list(list), m_agentId(std::move(agentId)), m_which(which)
    {
    }

    bool isValid() const override { return m_list && m_list->ids().contains(m_agentId); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        QWidget* top = m_list ? m_list->window() : nullptr;
        return top ? top->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        if (!m_list)
            return nullptr;
        auto* own = static_cast<HiddenListAccessible*>(QAccessible::queryAccessibleInterface(m_list.data()));
        return m_which < 0 ? own : (own ? own->part(m_agentId, -1) : nullptr);
    }
    QAccessibleInterface* child(int index) const override
    {
        if (m_which >= 0 || index < 0 || index > 1 || !m_list)
            return nullptr;
        auto* own = static_cast<HiddenListAccessible*>(QAccessible::queryAccessibleInterface(m_list.data()));
        return own ? own->part(m_agentId, index) : nullptr;
    }
    int childCount() const override { return m_which < 0 ? 2 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* button = child(i); button && button->rect().contains(x, y))
                return button;
        return nullptr;
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name || !isValid())
            return {};
        if (m_which == 0)
            return hiddenSheetText("Open");
        if (m_which == 1)
            return hiddenSheetText("Unhide");
        const Agent* agent = m_list->store().agent(m_agentId);
        return agent ? agent->name : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const qsizetype row = m_list->ids().indexOf(m_agentId);
        QRect local = m_list->rowRect(row);
        if (m_which == 1)
            local = m_list->unhideRect(row);
        else if (m_which == 0)
            local.setRight(m_list->unhideRect(row).left() - 1);
        return QRect(m_list->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return m_which < 0 ? QAccessible::ListItem : QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const qsizetype row = m_list->ids().indexOf(m_agentId);
        const bool current = m_list->currentRow() == row;
        state.focusable = m_which != 0;
        state.focused = m_list->hasFocus() && current && (m_which == 1) == m_list->onUnhide() && m_which != 0;
        if (m_which < 0) {
            state.selectable = true;
            state.selected = current;
        }
        if (!m_list->isVisible())
            state.invisible = true;
        if (!m_list->rowRect(row).intersects(m_list->viewport()->rect()))
            state.offscreen = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name != pressAction() || !isValid())
            return;
        // Opening closes the sheet, and this element with it: on the next
        // turn, not inside the caller's request.
        QPointer<HiddenAgentsList> list = m_list;
        const QString agentId = m_agentId;
        const bool unhide = m_which == 1;
        QTimer::singleShot(0, list, [list, agentId, unhide] {
            if (!list)
                return;
            const qsizetype row = list->ids().indexOf(agentId);
            if (row < 0)
                return;
            if (unhide)
                list->unhide(row);
            else
                list->open(row);
        });
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (name != pressAction())
            return {};
        return {m_which == 1 ? QStringLiteral("Alt+U") : QStringLiteral("Return")};
    }

private:
    QPointer<HiddenAgentsList> m_list;
    QString m_agentId;
    int m_which = -1;
};

QAccessibleInterface* HiddenListAccessible::part(const QString& agentId, int which) const
{
    const std::pair<QString, int> key{agentId, which};
    auto it = m_parts.constFind(key);
    if (it == m_parts.cend())
        it = m_parts.insert(key, QAccessible::registerAccessibleInterface(
                                     new HiddenPartAccessible(list(), agentId, which)));
    return QAccessible::accessibleInterface(*it);
}

QAccessibleInterface* hiddenListFactory(const QString&, QObject* object)
{
    if (auto* list = qobject_cast<HiddenAgentsList*>(object))
        return new HiddenListAccessible(list);
    return nullptr;
}

} // namespace

// ---- The rows -----------------------------------------------------------------

HiddenAgentsList::HiddenAgentsList(AppStore& store, Theme& theme, std::function<void(const QString&)> open,
                                   QWidget* parent)
    : QAbstractScrollArea(parent), m_store(store), m_theme(theme), m_open(std::move(open))
{
    static const bool accessible = [] {
        QAccessible::installFactory(hiddenListFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("hiddenAgentsList"));
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::drawOwnRing(this);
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
    const QString current = m_ids.value(m_current);
    m_ids = ids;
    m_hover = {};
    m_pressed = {};
    // The keyboard stays on its agent, or on the row that took its place.
    qsizetype at = ids.indexOf(current);
    if (at < 0 && m_current >= 0)
        at = std::min(m_current, ids.size() - 1);
    m_current = at;
    if (m_current < 0)
        m_onUnhide = false;
    if (QAccessible::isActive())
        if (auto* own = dynamic_cast<HiddenListAccessible*>(QAccessible::queryAccessibleInterface(this)))
            own->forgetGone();
    relayout();
    if (hasFocus())
        tellFocus();
}

void HiddenAgentsList::setCurrent(qsizetype row, bool onUnhide)
{
    if (m_ids.isEmpty()) {
        m_current = -1;
        m_onUnhide = false;
        viewport()->update();
        return;
    }
    row = std::clamp<qsizetype>(row, 0, m_ids.size() - 1);
    const bool moved = row != m_current || onUnhide != m_onUnhide;
    m_current = row;
    m_onUnhide = onUnhide;
    // The row comes into view.
    const QRect rect = rowRect(row);
    QScrollBar* bar = verticalScrollBar();
    if (rect.top() < 0)
        bar->setValue(bar->value() + rect.top());
    else if (rect.bottom() > viewport()->height())
        bar->setValue(bar->value() + rect.bottom() - viewport()->height() + 1);
    viewport()->update();
    if (moved && hasFocus())
        tellFocus();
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
    if (!QAccessible::isActive() || m_current < 0)
        return;
    auto* own = dynamic_cast<HiddenListAccessible*>(QAccessible::queryAccessibleInterface(this));
    if (!own)
        return;
    QAccessibleEvent event(own->part(m_ids[m_current], m_onUnhide ? 1 : -1), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void HiddenAgentsList::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Coming back with Shift+Tab lands on the row's "Unhide".
    const bool back = event->reason() == Qt::BacktabFocusReason;
    if (!m_ids.isEmpty())
        setCurrent(m_current < 0 ? 0 : m_current, back);
    viewport()->update();
    // Told once the list's own focus has been told: a reader then rests on
    // the row.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus())
            tellFocus();
    });
}

void HiddenAgentsList::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

bool HiddenAgentsList::focusNextPrevChild(bool next)
{
    // Tab steps from a row to its "Unhide" and Shift+Tab back, before
    // leaving the list.
    if (m_current >= 0) {
        if (next && !m_onUnhide) {
            setCurrent(m_current, true);
            return true;
        }
        if (!next && m_onUnhide) {
            setCurrent(m_current, false);
            return true;
        }
    }
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void HiddenAgentsList::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (m_ids.isEmpty()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const qsizetype at = std::max<qsizetype>(0, m_current);
    if (held == Qt::AltModifier && event->key() == Qt::Key_U) {
        event->accept();
        unhide(at);
        return;
    }
    if (held != Qt::NoModifier) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
        setCurrent(at - 1, false);
        break;
    case Qt::Key_Down:
        setCurrent(m_current < 0 ? 0 : at + 1, false);
        break;
    case Qt::Key_Home:
        setCurrent(0, false);
        break;
    case Qt::Key_End:
        setCurrent(m_ids.size() - 1, false);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_onUnhide)
            unhide(at);
        else
            open(at);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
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
        if (i == m_current && FocusRing::showsFor(this)) {
            const QRectF ring = m_onUnhide ? QRectF(unhide) : QRectF(row);
            const qreal grow = look.pt(Look::focusRingWidth);
            look.paintFocusRing(painter, ring.adjusted(grow, grow, -grow, -grow), look.pt(m_onUnhide ? 6 : 8));
        }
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
    if (hit.unhide)
        unhide(hit.row);
    else
        open(hit.row);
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
    // A dialog to assistive technology, its title and what hiding means
    // read as it opens.
    setAccessibleName(hiddenSheetText("Hidden Agents"));
    setAccessibleDescription(hiddenSheetExplanation());
    AccessibleRoles::markDialog(this, true);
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

void HiddenAgentsSheet::takeFocus()
{
    if (m_list->ids().isEmpty())
        m_close->setFocus(Qt::OtherFocusReason);
    else
        m_list->setFocus(Qt::OtherFocusReason);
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

#include "private/moc_HiddenAgentsSheet.cpp"
