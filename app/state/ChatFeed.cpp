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
    connect(&store, &AppStore::agentChanged, this, [this](const QString& id) {
        if (id == m_chatId) {
            refreshMembers();
            Q_EMIT agentChanged();
        } else if (m_memberIds.contains(id)) {
            Q_EMIT memberChanged(id);
        }
    });
    connect(&store, &AppStore::agentsChanged, this, [this] {
        refreshMembers();
        Q_EMIT agentsChanged();
    });
    connect(&store, &AppStore::transcriptChanged, this, [this](const QString& id) {
        if (id == m_chatId)
            Q_EMIT transcriptChanged();
    });
    connect(&store, &AppStore::rowsChanged, this, [this](const QString& id, const RowsChange& change) {
        if (id == m_chatId)
            Q_EMIT rowsChanged(change);
    });
    connect(&store, &AppStore::threadRowsChanged, this, [this](const QString& id) {
        if (id == m_chatId)
            Q_EMIT threadRowsChanged();
    });
    connect(&store, &AppStore::runFlagsChanged, this, [this](const QString& id, const QStringList& entryIds) {
        if (id == m_chatId)
            Q_EMIT runFlagsChanged(entryIds);
    });
    connect(&store, &AppStore::openThreadChanged, this, [this](const QString& id) {
        if (id == m_chatId)
            Q_EMIT openThreadChanged();
    });
    connect(&store, &AppStore::outboxChanged, this, [this](const QString& id) {
        if (id == m_chatId)
            Q_EMIT outboxChanged();
    });
    connect(&store, &AppStore::stepChanged, this, [this](const QString& id) {
        if (id == m_chatId)
            Q_EMIT stepChanged();
    });
    connect(&store, &AppStore::localAskChanged, this, [this](const QString& id) {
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
