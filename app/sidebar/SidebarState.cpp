#include "app/sidebar/SidebarState.h"

#include "core/store/AppStore.h"

#include <QSettings>

#include <algorithm>

namespace pelmar {

SidebarState::SidebarState(QSettings& settings, QObject* parent) : QObject(parent), m_settings(settings)
{
    const QStringList stored = settings.value(foldedKey).toStringList();
    m_folded = QSet<QString>(stored.begin(), stored.end());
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
    if (m_folded == ids)
        return;
    m_folded = ids;
    QStringList sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    m_settings.setValue(foldedKey, sorted);
    Q_EMIT foldedSectionsChanged();
}

void SidebarState::setCycle(const std::optional<Cycle>& cycle)
{
    if (m_cycle == cycle)
        return;
    m_cycle = cycle;
    Q_EMIT cycleChanged();
}

QStringList SidebarState::shownSections(const AppStore& store) const
{
    QList<Agent> listed;
    listed.reserve(store.agents().size());
    for (const Agent& agent : store.agents()) {
        if (!agent.isHidden)
            listed.append(agent);
    }
    const QList<SidebarSection> sections = store.sidebarSections().value_or(QList<SidebarSection>{});
    return SidebarSections::visibleOrder(listed, store.pinnedIds(), sections, m_folded);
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

void SidebarState::confirmDelete(const QStringList& ids, AppStore& store)
{
    QStringList present;
    for (const QString& id : ids) {
        if (store.agent(id))
            present.append(id);
    }
    if (!present.isEmpty())
        Q_EMIT deleteRequested(present);
}

} // namespace pelmar
