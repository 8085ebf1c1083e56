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

struct Entry;

// What the composer sends and is told: the outbox, a message taken back, the
// files kept for a resend and the notice under the composer. Each `on…`
// connects `slot` to the store's announcement of that change, for as long as
// `context` lives. Main thread only.
class ChatOutbox {
public:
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
    virtual const std::optional<CanceledDraft>& canceledDraft() const = 0;
    virtual const std::optional<ComposerNotice>& composerNotice() const = 0;
    virtual void clearComposerNotice() = 0;
    // Posts a notice under a chat's composer for `seconds`.
    virtual void postComposerNotice(const QString& agentId, const QString& text, double seconds) = 0;

    virtual QMetaObject::Connection onOutboxChanged(QObject* context, std::function<void(const QString&)> slot) const = 0;
    virtual QMetaObject::Connection onCanceledDraftChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onComposerNoticeChanged(QObject* context, std::function<void()> slot) const = 0;

protected:
    ~ChatOutbox() = default;
};

} // namespace pelmar
