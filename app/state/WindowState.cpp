#include "app/state/WindowState.h"

#include "app/state/OverlayFlags.h"
#include "core/base/Detach.h"
#include "core/computer/ComputerHelper.h"
#include "core/store/AppStore.h"

#include <QSettings>

namespace pelmar {

WindowState::WindowState(QSettings& settings, OverlayFlags& flags, QObject* parent)
    : QObject(parent), m_settings(settings), m_flags(flags)
{
    const QVariant stored = m_settings.value(selectedKey);
    if (stored.isValid() && !stored.toString().isEmpty())
        m_selected = stored.toString();
}

void WindowState::setSelected(const std::optional<QString>& id)
{
    const bool changed = m_selected != id;
    m_selected = id;
    if (id)
        m_settings.setValue(selectedKey, *id);
    else
        m_settings.remove(selectedKey);
    if (changed)
        Q_EMIT selectedChanged();
}

void WindowState::setPendingReveal(const std::optional<Reveal>& reveal)
{
    if (m_pendingReveal == reveal)
        return;
    m_pendingReveal = reveal;
    Q_EMIT pendingRevealChanged();
}

void WindowState::setHandoffFiles(const QHash<QString, QList<StagedFile>>& files)
{
    if (m_handoffFiles == files)
        return;
    m_handoffFiles = files;
    Q_EMIT handoffFilesChanged();
}

void WindowState::setOpened(qint64 opened)
{
    if (m_opened == opened)
        return;
    m_opened = opened;
    Q_EMIT openedChanged();
}

void WindowState::setOrgChart(bool shown)
{
    if (m_orgChart == shown)
        return;
    m_orgChart = shown;
    Q_EMIT orgChartChanged();
}

void WindowState::setComputer(const std::optional<ComputerOpen>& computer)
{
    const bool changed = m_computer != computer;
    m_computer = computer;
    m_flags.computerIsOpen = m_computer.has_value();
    if (changed)
        Q_EMIT computerChanged();
}

void WindowState::setComputerAsk(const std::optional<ComputerAsk>& ask)
{
    if (m_computerAsk == ask)
        return;
    m_computerAsk = ask;
    Q_EMIT computerAskChanged();
}

void WindowState::select(const QString& agentId, OpenChats& chats)
{
    setOrgChart(false);
    setComputer(std::nullopt);
    setSelected(agentId);
    chats.setWindowSelection(agentId);
    // Not awaited, and a later choice does not cancel it: the store keeps
    // the newest open chat itself.
    runDetached(chats.enterChat(agentId));
}

void WindowState::select(const QString& agentId, AppStore& store)
{
    select(agentId, static_cast<OpenChats&>(store));
}

void WindowState::reveal(const QString& entryId, const QString& agentId, AppStore& store)
{
    setOrgChart(false);
    if (m_selected != agentId)
        select(agentId, store);
    countOpened();
    const qint64 count = m_pendingReveal ? m_pendingReveal->count + 1 : 1;
    setPendingReveal(Reveal{agentId, entryId, count});
}

void WindowState::closeComputer()
{
    if (!m_computer)
        return;
    setComputer(std::nullopt);
    Q_EMIT composerFocus();
}

void WindowState::cycleHelper(int step, AppStore& store)
{
    if (!m_computer)
        return;
    const QList<ComputerHelper> helpers = store.runningSubagents(m_computer->agentId);
    const std::optional<QString> current = ComputerHelper::activeId(helpers, m_computer->helper);
    const std::optional<QString> target = ComputerHelper::cycle(helpers, current, step);
    if (!target || !m_computer)
        return;
    ComputerOpen next = *m_computer;
    next.helper = target;
    setComputer(next);
}

void WindowState::syncSelection(const QStringList& shownIds, const AgentRoster& roster, OpenChats& chats)
{
    if (m_selected && roster.agent(*m_selected)) {
        if (chats.openChat() != m_selected)
            select(*m_selected, chats);
        return;
    }
    if (!shownIds.isEmpty())
        select(shownIds.constFirst(), chats);
}

} // namespace pelmar

#include "moc_WindowState.cpp"
