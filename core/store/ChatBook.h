#pragma once

#include "core/store/ChatOutbox.h"
#include "core/store/ChatTranscripts.h"
#include "core/store/OpenChats.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace pelmar {

// What the views read and do of each chat: its lines (ChatTranscripts), the
// outbox (ChatOutbox), which chat is open (OpenChats), and the drafts. A
// view takes the piece it reads; this whole is for one that reads them all
// and for the drafts. Each `on…` connects `slot` to the store's
// announcement of that change, for as long as `context` lives. Main thread
// only.
class ChatBook : public ChatTranscripts, public ChatOutbox, public OpenChats {
public:
    virtual const QHash<QString, QString>& drafts() const = 0;
    virtual QString draft(const QString& chatId) const = 0;
    // Blank text removes the chat's draft; kept under "pelmar.drafts". The
    // draft is the store's at once; the settings file gets it after a pause
    // in typing, off this thread (see DraftSaver), when the open chat or
    // the window's selection changes, and when the store goes.
    virtual void saveDraft(const QString& text, const QString& chatId) = 0;
    // Writes a draft still waiting for its pause, and waits for the write.
    virtual void flushDrafts() = 0;

    virtual QMetaObject::Connection onDraftChanged(QObject* context, std::function<void(const QString&)> slot) const = 0;

protected:
    ~ChatBook() = default;
};

} // namespace pelmar
