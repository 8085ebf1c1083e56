#pragma once

#include "core/store/ChatOutbox.h"
#include "core/store/ChatTranscripts.h"
#include "core/store/ComposerDraft.h"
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

    virtual QMetaObject::Connection onDraftChanged(QObject* context, std::function<void(const QString&)> slot) const = 0;

protected:
    ~ChatBook() = default;
};

} // namespace pelmar
