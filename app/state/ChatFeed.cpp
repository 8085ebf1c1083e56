#include "app/state/ChatFeed.h"

#include "core/agents/Agent.h"
#include "core/store/AppStore.h"

namespace pelmar {

AppStore* ChatFeed::store() const
{
    return m_store;
}

ChatFeed::ChatFeed(AppStore& store, QString chatId, QObject* parent)
    : QObject(parent), m_store(&store), m_chatId(std::move(chatId))
{
    refreshMembers();
    // Each keyed signal is compared with the chat once here, not in every
    // view of the chat.
    store.onAgentChanged(this, [this](const QString& id) {
        if (id == m_chatId) {
            refreshMembers();
            Q_EMIT agentChanged();
        } else if (m_memberIds.contains(id)) {
            Q_EMIT memberChanged(id);
        }
    });
    store.onAgentsChanged(this, [this] {
        refreshMembers();
        Q_EMIT agentsChanged();
    });
    store.onTranscriptChanged(this, [this](const QString& id) {
        if (id == m_chatId)
            Q_EMIT transcriptChanged();
    });
    store.onRowsChanged(this, [this](const QString& id, const RowsChange& change) {
        if (id == m_chatId)
            Q_EMIT rowsChanged(change);
    });
    store.onThreadRowsChanged(this, [this](const QString& id) {
        if (id == m_chatId)
            Q_EMIT threadRowsChanged();
    });
    store.onRunFlagsChanged(this, [this](const QString& id, const QStringList& entryIds) {
        if (id == m_chatId)
            Q_EMIT runFlagsChanged(entryIds);
    });
    store.onOpenThreadChanged(this, [this](const QString& id) {
        if (id == m_chatId)
            Q_EMIT openThreadChanged();
    });
    store.onOutboxChanged(this, [this](const QString& id) {
        if (id == m_chatId)
            Q_EMIT outboxChanged();
    });
    store.onStepChanged(this, [this](const QString& id) {
        if (id == m_chatId)
            Q_EMIT stepChanged();
    });
    store.onLocalAskChanged(this, [this](const QString& id) {
        if (id == m_chatId)
            Q_EMIT localAskChanged();
    });
}

void ChatFeed::refreshMembers()
{
    const Agent* agent = m_store ? m_store->agent(m_chatId) : nullptr;
    m_memberIds = agent && agent->isGroup ? agent->memberIds : QStringList();
}

} // namespace pelmar

#include "moc_ChatFeed.cpp"
