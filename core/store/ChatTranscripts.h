#pragma once

#include "core/store/StoreValues.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

#include <qcorotask.h>

namespace pelmar {

struct ChatRow;
struct Entry;
struct LinkHit;
struct RunFlags;

// A chat's lines as its transcript reads them: the lines, rows and threads,
// the paging of older lines, the unread divider, the run flags and the
// reactions. Each `on…` connects `slot` to the store's announcement of that
// change, for as long as `context` lives. Main thread only.
class ChatTranscripts {
public:
    virtual bool hasTranscript(const QString& chatId) const = 0;
    virtual QList<Entry> transcript(const QString& chatId) const = 0;
    virtual qint64 transcriptsVersion() const = 0;
    // The links written or shared in every chat, newest first, kept until
    // a transcript changes. Built by the search models, beside their readers.
    virtual QList<LinkHit> links() = 0;
    // Stores a chat's lines and re-derives what depends on them; the rows
    // follow at once, or within 90 ms when `streaming`.
    virtual void setTranscript(const QString& chatId, QList<Entry> entries, bool streaming) = 0;
    // Fetches the newest page of a chat and merges it with what is shown.
    virtual QCoro::Task<> fetchTranscript(QString chatId, std::optional<qint64> unreadCount = std::nullopt) = 0;
    // A fetched page followed by the kept lines it does not hold that are
    // not older than its newest line.
    static QList<Entry> mergeEntries(const QList<Entry>& fetched, const QList<Entry>& kept);
    // Where the unread divider of `count` unread lines stands.
    static std::optional<double> unreadBoundary(const QList<Entry>& entries, qint64 count);
    virtual std::optional<double> unreadAfter(const QString& chatId) const = 0;
    virtual bool isFetching(const QString& chatId) const = 0;
    virtual bool loadFailed(const QString& chatId) const = 0;
    virtual std::optional<qint64> olderBefore(const QString& chatId) const = 0;
    virtual bool isLoadingOlder(const QString& chatId) const = 0;
    virtual QList<ChatRow> rows(const QString& chatId) const = 0;
    virtual QHash<QString, RunFlags> runFlags(const QString& chatId) const = 0;
    // The run flags of one entry of the chat's main line (none: all false).
    virtual RunFlags runFlagsOf(const QString& chatId, const QString& entryId) const = 0;
    virtual QList<ChatRow> threadRows(const QString& chatId) const = 0;
    virtual std::optional<QString> openThread(const QString& chatId) const = 0;
    virtual void openThread(const QString& rootId, const QString& chatId) = 0;
    virtual void rebuildRows(const QString& chatId) = 0;
    virtual void scheduleRows(const QString& chatId) = 0;
    virtual void closeThread(const QString& chatId) = 0;
    virtual std::optional<QString> threadRoot(const QString& replyId, const QString& chatId) const = 0;
    virtual QString threadTitle(const QString& rootId, const QString& chatId) const = 0;
    // The entries the chat shows (main line or open thread), pending ones
    // included: what the find bar searches.
    virtual QList<Entry> entriesWithOutbox(const QString& chatId) const = 0;
    // Full rebuilds of chats above this many entries run on the layout
    // worker; smaller ones inline.
    virtual void setLayoutWorkerThreshold(qsizetype entries) = 0;
    virtual QCoro::Task<> loadOlderLines(QString chatId) = 0;
    // Toggles the user's own reaction at once; a failed call toggles back.
    virtual QCoro::Task<> reactToMessage(QString agentId, QString entryId, QString emoji) = 0;
    // The local half of a reaction: false when the chat holds no such entry.
    virtual bool toggleOwnReaction(const QString& emoji, const QString& entryId, const QString& agentId) = 0;

    virtual QMetaObject::Connection onTranscriptChanged(QObject* context, std::function<void(const QString&)> slot) const = 0;
    virtual QMetaObject::Connection onRowsChanged(QObject* context, std::function<void(const QString&, const pelmar::RowsChange&)> slot) const = 0;
    // The slot is told the chat and the entries whose run flags changed.
    virtual QMetaObject::Connection onRunFlagsChanged(QObject* context,
                                                      std::function<void(const QString&, const QStringList&)> slot) const = 0;
    virtual QMetaObject::Connection onThreadRowsChanged(QObject* context, std::function<void(const QString&)> slot) const = 0;
    virtual QMetaObject::Connection onOpenThreadChanged(QObject* context, std::function<void(const QString&)> slot) const = 0;
    virtual QMetaObject::Connection onUnreadChanged(QObject* context, std::function<void(const QString&)> slot) const = 0;
    virtual QMetaObject::Connection onChatStateChanged(QObject* context, std::function<void(const QString&)> slot) const = 0;

protected:
    ~ChatTranscripts() = default;
};

} // namespace pelmar
