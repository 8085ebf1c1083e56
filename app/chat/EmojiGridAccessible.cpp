#include "app/chat/private/EmojiGridAccessible.h"

#include "app/chat/private/EmojiPopover.h"

#include <QCoreApplication>
#include <QWindow>

namespace pelmar {

namespace {

QAccessibleInterface* emojiGridAccessibleFactory(const QString&, QObject* object)
{
    if (auto* grid = qobject_cast<EmojiGrid*>(object))
        return new EmojiGridAccessible(grid);
    return nullptr;
}

} // namespace

void EmojiGridAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(emojiGridAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

EmojiGridAccessible::EmojiGridAccessible(EmojiGrid* grid) : QAccessibleWidget(grid, QAccessible::Grouping) {}

EmojiGridAccessible::~EmojiGridAccessible()
{
    if (!QCoreApplication::instance())
        return;
    for (const QAccessible::Id id : std::as_const(m_ids))
        QAccessible::deleteAccessibleInterface(id);
}

EmojiGrid* EmojiGridAccessible::grid() const
{
    return static_cast<EmojiGrid*>(widget());
}

QList<qsizetype> EmojiGridAccessible::cellsInView(qsizetype section) const
{
    QList<qsizetype> cells;
    const QList<EmojiPicker::Section>& sections = grid()->sections();
    if (section < 0 || section >= sections.size())
        return cells;
    const QRectF shown = grid()->visibleRegion().boundingRect();
    for (qsizetype i = 0; i < sections[section].emojis.size(); ++i) {
        if (grid()->cellRect(section, i).intersects(shown))
            cells.append(i);
    }
    return cells;
}

QAccessibleInterface* EmojiGridAccessible::element(qsizetype section, qsizetype cell) const
{
    // A new query makes new sections: the old elements go.
    const quint64 generation = quint64(::qHash(grid()->sections().size()) ^ ::qHash(grid()->contentHeight()));
    if (generation != m_sectionsFor) {
        for (const QAccessible::Id id : std::as_const(m_ids))
            QAccessible::deleteAccessibleInterface(id);
        m_ids.clear();
        m_sectionsFor = generation;
    }
    const std::pair<qsizetype, qsizetype> key{section, cell};
    auto it = m_ids.constFind(key);
    if (it == m_ids.cend())
        it = m_ids.insert(key, QAccessible::registerAccessibleInterface(new EmojiCellAccessible(grid(), section, cell)));
    return QAccessible::accessibleInterface(*it);
}

int EmojiGridAccessible::childCount() const
{
    return int(grid()->sections().size());
}

QAccessibleInterface* EmojiGridAccessible::child(int index) const
{
    return index >= 0 && index < childCount() ? element(index, -1) : nullptr;
}

int EmojiGridAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (int i = 0; i < childCount(); ++i)
        if (element(i, -1) == child)
            return i;
    return -1;
}

EmojiCellAccessible::EmojiCellAccessible(EmojiGrid* grid, qsizetype section, qsizetype cell)
    : m_grid(grid), m_section(section), m_cell(cell)
{
}

EmojiGridAccessible* EmojiCellAccessible::owner() const
{
    return m_grid ? static_cast<EmojiGridAccessible*>(QAccessible::queryAccessibleInterface(m_grid.data())) : nullptr;
}

bool EmojiCellAccessible::isValid() const
{
    if (!m_grid || m_section >= m_grid->sections().size())
        return false;
    return m_cell < m_grid->sections()[m_section].emojis.size();
}

QWindow* EmojiCellAccessible::window() const
{
    QWidget* top = m_grid ? m_grid->window() : nullptr;
    return top ? top->windowHandle() : nullptr;
}

QAccessibleInterface* EmojiCellAccessible::parent() const
{
    EmojiGridAccessible* grid = owner();
    if (!grid)
        return nullptr;
    return m_cell < 0 ? static_cast<QAccessibleInterface*>(grid) : grid->element(m_section, -1);
}

int EmojiCellAccessible::childCount() const
{
    EmojiGridAccessible* grid = owner();
    return m_cell < 0 && grid && isValid() ? int(grid->cellsInView(m_section).size()) : 0;
}

QAccessibleInterface* EmojiCellAccessible::child(int index) const
{
    EmojiGridAccessible* grid = owner();
    if (m_cell >= 0 || !grid || !isValid())
        return nullptr;
    const QList<qsizetype> cells = grid->cellsInView(m_section);
    return index >= 0 && index < cells.size() ? grid->element(m_section, cells[index]) : nullptr;
}

int EmojiCellAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (int i = 0; i < childCount(); ++i)
        if (this->child(i) == child)
            return i;
    return -1;
}

QAccessibleInterface* EmojiCellAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface* cell = child(i);
        if (cell && cell->rect().contains(x, y))
            return cell;
    }
    return nullptr;
}

QString EmojiCellAccessible::text(QAccessible::Text kind) const
{
    if (!isValid() || kind != QAccessible::Name)
        return {};
    const EmojiPicker::Section& section = m_grid->sections()[m_section];
    return m_cell < 0 ? section.title : EmojiGrid::cellLabel(section.emojis[m_cell]);
}

QRect EmojiCellAccessible::rect() const
{
    if (!isValid())
        return {};
    QRectF local;
    if (m_cell >= 0) {
        local = m_grid->cellRect(m_section, m_cell);
    } else {
        local = m_grid->titleRect(m_section);
        const qsizetype count = m_grid->sections()[m_section].emojis.size();
        if (count > 0)
            local = local.united(m_grid->cellRect(m_section, count - 1));
    }
    const QRect aligned = local.toAlignedRect();
    return QRect(m_grid->mapToGlobal(aligned.topLeft()), aligned.size());
}

QAccessible::State EmojiCellAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    if (!m_grid->isVisible())
        state.invisible = true;
    if (m_cell >= 0) {
        state.checkable = true;
        state.checked = m_grid->isFilled(m_section, m_cell);
        state.focusable = true;
        state.focused = m_grid->hasFocus() && m_grid->current() == std::pair<qsizetype, qsizetype>{m_section, m_cell};
    }
    return state;
}

void EmojiGridAccessible::focusMoved(EmojiGrid* grid)
{
    if (!QAccessible::isActive() || !grid->current())
        return;
    auto* own = static_cast<EmojiGridAccessible*>(QAccessible::queryAccessibleInterface(grid));
    if (!own)
        return;
    QAccessibleEvent event(own->element(grid->current()->first, grid->current()->second), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void* EmojiCellAccessible::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::ActionInterface && m_cell >= 0 ? static_cast<QAccessibleActionInterface*>(this)
                                                               : nullptr;
}

QStringList EmojiCellAccessible::actionNames() const
{
    return m_cell >= 0 ? QStringList{pressAction()} : QStringList{};
}

void EmojiCellAccessible::doAction(const QString& name)
{
    if (name != pressAction() || m_cell < 0 || !isValid() || !m_grid->picked)
        return;
    m_grid->picked(m_grid->sections()[m_section].emojis[m_cell].character);
}

} // namespace pelmar
