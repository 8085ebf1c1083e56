#pragma once

#include "core/store/StoreValues.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace pelmar {

class AppStore;

// One chat's news from the store: the store's keyed signals filtered once
// for a chat id (an agent or a group), so the chat's views each hear their
// own chat and nothing of the others. A change to another chat costs every
// feed one comparison and reaches no view. The chat's members are those of
// its group as the store last told; news of a member comes as
// `memberChanged`. The store outlives the feed or takes its news with it.
class ChatFeed final : public QObject {
    Q_OBJECT

public:
    ChatFeed(AppStore& store, QString chatId, QObject* parent = nullptr);

    AppStore* store() const;
    const QString& chatId() const { return m_chatId; }
    // The group's members as the store last told; none for an agent.
    const QStringList& memberIds() const { return m_memberIds; }

Q_SIGNALS:
    // The chat's own agent or group.
    void agentChanged();
    void memberChanged(const QString& id);
    // The whole list of agents was read again.
    void agentsChanged();
    void transcriptChanged();
    void rowsChanged(const pelmar::RowsChange& change);
    void threadRowsChanged();
    // The run flags of these entries came, went or changed.
    void runFlagsChanged(const QStringList& entryIds);
    void openThreadChanged();
    void outboxChanged();
    void stepChanged();
    void localAskChanged();

private:
    void refreshMembers();

    QPointer<AppStore> m_store;
    QString m_chatId;
    QStringList m_memberIds;
};

} // namespace pelmar
