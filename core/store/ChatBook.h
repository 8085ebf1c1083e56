#pragma once

#include "core/store/ComposerDraft.h"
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
struct LocalAsk;
struct RunFlags;

// What the views read and do of each chat: its lines, rows and threads,
// the outbox and drafts, what is open and what the composer is told. Each
// `on…` connects `slot` to the store's announcement of that change, for as
// long as `context` lives. Main thread only.
class ChatBook {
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
    virtual QList<Outgoing> outbox(const QString& chatId) const = 0;
    // Queues a message and starts sending it; false when nothing was queued
    // (no backend, or no text and no file), so the composer keeps the text.
    // The send itself goes on as its own task.
    virtual bool sendMessage(QString text, QString agentId, QList<OutgoingFile> files = {},
                     std::optional<QString> replyTo = std::nullopt, bool thread = false,
                     std::optional<QString> richText = std::nullopt, std::optional<QString> clientNonce = std::nullopt) = 0;
    virtual QCoro::Task<> resend(QString messageId, QString agentId) = 0;
    // Takes a queued message back into `canceledDraft`; false (with a
    // composer notice) when it is already on its way.
    virtual bool cancelMessage(const QString& messageId, const QString& agentId) = 0;
    virtual void discardMessage(const QString& messageId, const QString& agentId) = 0;
    virtual void clearCanceledDraft(const std::optional<QUuid>& id) = 0;
    virtual void setCanceledDraft(const QString& scope, const QString& text, const QList<OutgoingFile>& files,
                          const std::optional<QString>& richText) = 0;
    static QString composerScope(const QString& agentId, const std::optional<QString>& threadRootId);
    static QList<Entry> pendingEntries(const Outgoing& message);
    static QString newClientNonce();
    static QString outboxFileKey(const QString& messageId, qsizetype index);
    virtual void keepSentFile(const QStringList& keys, const FileSource& data) = 0;
    virtual std::optional<SentFile> sentFile(const QString& key) const = 0;
    virtual QCoro::Task<> enterChat(QString chatId) = 0;
    virtual QCoro::Task<> peekChat(QString chatId) = 0;
    virtual void leaveChat(const QString& chatId) = 0;
    virtual void markChatSeen(const QString& chatId) = 0;
    virtual void markRead(const QString& chatId) = 0;
    virtual QCoro::Task<> loadOlderLines(QString chatId) = 0;
    // The text of every chat's draft.
    virtual QHash<QString, QString> drafts() const = 0;
    virtual QString draft(const QString& chatId) const = 0;
    // The chat's whole draft: its text and the chips that lie in it.
    virtual ComposerDraft composerDraft(const QString& chatId) const = 0;
    // The one way a draft is written. Blank text removes the chat's draft,
    // chips and all. The draft is the store's at once; its text is kept
    // under "pelmar.drafts", which the settings file gets after a pause in
    // typing, off this thread (see DraftSaver), when the open chat or the
    // window's selection changes, and when the store goes. Chips live in
    // memory only: after a restart the text comes back without them.
    virtual void saveDraft(const ComposerDraft& draft, const QString& chatId) = 0;
    // A text alone: the chips stay while the text is what it was, and go
    // with a text that changed, which they no longer fit.
    virtual void saveDraft(const QString& text, const QString& chatId) = 0;
    // Moves a chat's draft, chips included, to another key and clears the
    // source; nothing at all when the source has no draft.
    virtual void moveDraft(const QString& from, const QString& to) = 0;
    // Writes a draft still waiting for its pause, and waits for the write.
    virtual void flushDrafts() = 0;
    virtual std::optional<QString> step(const QString& agentId) const = 0;
    virtual std::optional<LocalAsk> localAsk(const QString& chatId) const = 0;
    virtual const std::optional<QString>& openChat() const = 0;
    virtual void setOpenChat(const std::optional<QString>& chatId) = 0;
    virtual const std::optional<QString>& windowSelection() const = 0;
    virtual void setWindowSelection(const std::optional<QString>& chatId) = 0;
    // The chat the window shows: the selection, else the open chat.
    virtual std::optional<QString> currentChatId() const = 0;
    virtual const std::optional<CanceledDraft>& canceledDraft() const = 0;
    virtual const std::optional<ComposerNotice>& composerNotice() const = 0;
    virtual void clearComposerNotice() = 0;
    // Posts a notice under a chat's composer for `seconds`.
    virtual void postComposerNotice(const QString& agentId, const QString& text, double seconds) = 0;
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
    virtual QMetaObject::Connection onDraftChanged(QObject* context, std::function<void(const QString&)> slot) const = 0;
    virtual QMetaObject::Connection onStepChanged(QObject* context, std::function<void(const QString&)> slot) const = 0;
    virtual QMetaObject::Connection onLocalAskChanged(QObject* context, std::function<void(const QString&)> slot) const = 0;
    virtual QMetaObject::Connection onUnreadChanged(QObject* context, std::function<void(const QString&)> slot) const = 0;
    virtual QMetaObject::Connection onChatStateChanged(QObject* context, std::function<void(const QString&)> slot) const = 0;
    virtual QMetaObject::Connection onOutboxChanged(QObject* context, std::function<void(const QString&)> slot) const = 0;
    virtual QMetaObject::Connection onOpenChatChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onWindowSelectionChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onCanceledDraftChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onComposerNoticeChanged(QObject* context, std::function<void()> slot) const = 0;

protected:
    ~ChatBook() = default;
};

} // namespace pelmar
