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

struct LocalAsk;

// Which chat is open and what the window follows of each: entering,
// peeking at, leaving and reading a chat, the window's selection, an
// agent's step and its local ask. Each `on…` connects `slot` to the
// store's announcement of that change, for as long as `context` lives.
// Main thread only.
class OpenChats {
public:
    virtual QCoro::Task<> enterChat(QString chatId) = 0;
    virtual QCoro::Task<> peekChat(QString chatId) = 0;
    virtual void leaveChat(const QString& chatId) = 0;
    virtual void markChatSeen(const QString& chatId) = 0;
    virtual void markRead(const QString& chatId) = 0;
    virtual std::optional<QString> step(const QString& agentId) const = 0;
    virtual std::optional<LocalAsk> localAsk(const QString& chatId) const = 0;
    virtual const std::optional<QString>& openChat() const = 0;
    virtual void setOpenChat(const std::optional<QString>& chatId) = 0;
    virtual const std::optional<QString>& windowSelection() const = 0;
    virtual void setWindowSelection(const std::optional<QString>& chatId) = 0;
    // The chat the window shows: the selection, else the open chat.
    virtual std::optional<QString> currentChatId() const = 0;

    virtual QMetaObject::Connection onStepChanged(QObject* context, std::function<void(const QString&)> slot) const = 0;
    virtual QMetaObject::Connection onLocalAskChanged(QObject* context, std::function<void(const QString&)> slot) const = 0;
    virtual QMetaObject::Connection onOpenChatChanged(QObject* context, std::function<void()> slot) const = 0;
    virtual QMetaObject::Connection onWindowSelectionChanged(QObject* context, std::function<void()> slot) const = 0;

protected:
    ~OpenChats() = default;
};

} // namespace pelmar
