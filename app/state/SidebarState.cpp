#include "app/state/SidebarState.h"

#include "app/state/WindowState.h"
#include "core/base/CancelToken.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/base/Error.h"
#include "core/sidebar/SidebarSections.h"
#include "core/store/AppStore.h"

#include <QApplication>
#include <QPointer>
#include <QSettings>
#include <QWidget>

#include <algorithm>

namespace pelmar {

namespace {

// The folded ids as stored: a list of strings (one string alone is how the
// settings file gives back a list of one); anything else is none.
QSet<QString> sidebarStateReadFolded(const QVariant& value)
{
    QSet<QString> ids;
    const int type = value.typeId();
    if (type == QMetaType::QString) {
        ids.insert(value.toString());
    } else if (type == QMetaType::QStringList) {
        const QStringList list = value.toStringList();
        ids = QSet<QString>(list.begin(), list.end());
    } else if (type == QMetaType::QVariantList) {
        for (const QVariant& item : value.toList()) {
            if (item.typeId() != QMetaType::QString)
                return {};
            ids.insert(item.toString());
        }
    }
    return ids;
}

// The watchdog that clears a drag nobody dropped.
QCoro::Task<> sidebarStateWatchDrag(QPointer<SidebarState> state, Sleeper& sleeper, SidebarState::Dragged item)
{
    using std::chrono::milliseconds;
    try {
        co_await sleeper.sleep(milliseconds(150));
    } catch (const CancelledError&) {
    }
    while (state && state->buttonsDown && state->buttonsDown()) {
        try {
            co_await sleeper.sleep(milliseconds(100));
        } catch (const CancelledError&) {
        }
    }
    try {
        co_await sleeper.sleep(milliseconds(500));
    } catch (const CancelledError&) {
    }
    if (state && state->dragging() == item)
        state->setDragging(std::nullopt);
}

} // namespace

SidebarState::SidebarState(QSettings& settings, QObject* parent)
    : SidebarState(settings, Sleeper::system(), parent)
{
}

SidebarState::SidebarState(QSettings& settings, Sleeper& sleeper, QObject* parent)
    : QObject(parent), m_settings(settings), m_sleeper(sleeper)
{
    m_folded = sidebarStateReadFolded(settings.value(foldedKey));
    buttonsDown = [] { return QGuiApplication::mouseButtons() != Qt::NoButton; };
}

void SidebarState::setSelection(const SidebarSelection& selection)
{
    if (m_selection == selection)
        return;
    m_selection = selection;
    Q_EMIT selectionChanged();
}

void SidebarState::setRenamingAgent(const std::optional<QString>& id)
{
    if (m_renamingAgent == id)
        return;
    m_renamingAgent = id;
    Q_EMIT renamingChanged();
}

void SidebarState::setRenamingSection(const std::optional<QString>& id)
{
    if (m_renamingSection == id)
        return;
    m_renamingSection = id;
    Q_EMIT renamingChanged();
}

void SidebarState::setFoldedSections(const QSet<QString>& ids)
{
    const bool changed = m_folded != ids;
    m_folded = ids;
    saveFolded();
    if (changed)
        Q_EMIT foldedSectionsChanged();
}

void SidebarState::saveFolded()
{
    QStringList sorted(m_folded.begin(), m_folded.end());
    std::sort(sorted.begin(), sorted.end());
    m_settings.setValue(foldedKey, sorted);
}

void SidebarState::toggleFolded(const QString& sectionId)
{
    QSet<QString> next = m_folded;
    if (!next.remove(sectionId))
        next.insert(sectionId);
    setFoldedSections(next);
}

void SidebarState::setShowsHidden(bool shown)
{
    if (m_showsHidden == shown)
        return;
    m_showsHidden = shown;
    Q_EMIT showsHiddenChanged();
}

void SidebarState::setDragging(const std::optional<Dragged>& item)
{
    if (m_dragging == item)
        return;
    m_dragging = item;
    Q_EMIT draggingChanged();
}

void SidebarState::beginDrag(const Dragged& item)
{
    setDragging(item);
    runDetached(sidebarStateWatchDrag(QPointer<SidebarState>(this), m_sleeper, item));
}

void SidebarState::click(const QString& agentId, const AgentRoster& roster, const SidebarStore& sections,
                         OpenChats& chats, WindowState& window, Qt::KeyboardModifiers modifiers)
{
    SidebarSelection next = m_selection;
    if (modifiers & Qt::ControlModifier) {
        next.toggle(agentId);
    } else if (modifiers & Qt::ShiftModifier) {
        next.extend(agentId, shownSections(roster, sections));
    } else {
        next.reset(agentId);
        setSelection(next);
        window.select(agentId, chats);
        window.countOpened();
        return;
    }
    setSelection(next);
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
}

void SidebarState::renameSection(const QString& sectionId, const QString& name, SidebarStore& sections)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    sections.editSidebarSections([sectionId, trimmed](const QList<SidebarSection>& sections) {
        return SidebarSections::rename(sections, sectionId, trimmed);
    });
}

void SidebarState::setCycle(const std::optional<Cycle>& cycle)
{
    if (m_cycle == cycle)
        return;
    m_cycle = cycle;
    Q_EMIT cycleChanged();
}

QStringList SidebarState::shownSections(const AgentRoster& roster, const SidebarStore& sections) const
{
    QList<Agent> listed;
    listed.reserve(roster.agents().size());
    for (const Agent& agent : roster.agents()) {
        if (!agent.isHidden)
            listed.append(agent);
    }
    const QList<SidebarSection> stored = sections.sidebarSections().value_or(QList<SidebarSection>{});
    return SidebarSections::visibleOrder(listed, sections.pinnedIds(), stored, m_folded);
}

void SidebarState::advanceCycle(int step, const QStringList& order, const std::optional<QString>& current)
{
    const QStringList& ids = m_cycle ? m_cycle->order : order;
    const std::optional<QString> position = m_cycle ? std::optional<QString>(m_cycle->next) : current;
    if (ids.size() < 2) {
        setCycle(std::nullopt);
        return;
    }
    const qsizetype n = ids.size();
    const qsizetype at = position ? ids.indexOf(*position) : -1;
    qsizetype next = 0;
    if (at < 0)
        next = step > 0 ? 0 : n - 1;
    else
        next = ((at + step) % n + n) % n;
    setCycle(Cycle{ids.at(next), ids});
}

} // namespace pelmar

#include "moc_SidebarState.cpp"
