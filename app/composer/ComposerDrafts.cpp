// The composer's drafts and sends: what typing keeps, a canceled message
// taken back for editing, the send itself and what became of it, and what
// Escape closes.

#include "app/composer/Composer.h"

#include "app/composer/private/Dictation.h"
#include "app/state/ChatControl.h"
#include "app/state/NewChatState.h"
#include "app/state/PaneState.h"
#include "app/state/SearchState.h"
#include "app/state/SidebarLayout.h"
#include "app/ui/Announcer.h"
#include "core/agents/Entry.h"
#include "core/store/ChatBook.h"
#include "core/store/ServiceLink.h"
#include "core/transcript/ReplyPreview.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace pelmar {

void Composer::onEdited(const QString& text, const QList<ComposerChip>& chips)
{
    m_text = text;
    m_chips = chips;
    keepDraft();
    // What typing can change: the placeholder, send or microphone, and the
    // place of what they move. The field repaints its changed lines itself;
    // a repaint of the whole composer would paint the field again in full.
    showPlaceholder();
    refreshTrailing();
    relayout();
}

// The one way the composer writes its draft: the text and its chips as one
// value, to the store that keeps it for the sidebar and the next visit.
void Composer::keepDraft()
{
    m_parts.chats.saveDraft(ComposerDraft{m_text, m_chips}, m_agentId);
}

void Composer::restoreDraft()
{
    m_restored = true;
    const ComposerDraft draft = m_parts.chats.composerDraft(m_agentId);
    m_text = draft.text;
    m_chips = draft.chips;
    m_field->setContent(m_text, m_chips);
    takeCanceledDraft();
    refresh();
}

void Composer::takeCanceledDraft()
{
    ChatBook& chats = m_parts.chats;
    const std::optional<CanceledDraft> draft = chats.canceledDraft();
    if (!draft)
        return;
    const QString scope = ChatBook::composerScope(m_agentId, m_threadRoot);
    if (draft->scope != scope)
        return;
    chats.clearCanceledDraft(draft->id);
    if (!m_text.isEmpty() || !m_control.staged().isEmpty())
        return;
    if (const std::optional<ComposerDocument::Content> parsed = ComposerDocument::parse(draft->richText)) {
        m_text = parsed->text;
        m_chips = parsed->chips;
    } else {
        m_text = draft->text;
        m_chips = {};
    }
    m_field->setContent(m_text, m_chips);
    keepDraft();
    QList<StagedFile> staged;
    for (const OutgoingFile& file : draft->files)
        staged.append(StagedFile{QUuid::createUuid().toString(QUuid::WithoutBraces), file.name, file.data});
    m_control.setStaged(staged);
    if (draft->replyTo) {
        const QList<Entry> entries = chats.transcript(m_agentId);
        const Entry* entry = nullptr;
        for (const Entry& candidate : entries) {
            if (candidate.id == *draft->replyTo) {
                entry = &candidate;
                break;
            }
        }
        m_control.setReply(ChatControl::Reply{*draft->replyTo, Chat::replyLine(entry, 72), Chat::replyPlaceholder(entry)});
    }
    m_control.requestFocus();
    refresh();
}

void Composer::submit()
{
    ChatBook& chats = m_parts.chats;
    if (m_parts.service.sendingPaused())
        return;
    // What an input method is composing belongs to the message.
    m_field->finishComposing();
    const QString t = ComposerDocument::trimmed(m_text);
    const QList<StagedFile> staged = m_control.staged();
    if (t.isEmpty() && staged.isEmpty())
        return;
    if (onSubmit) {
        if (onSubmit(t, staged))
            resetAfterSend(t);
        return;
    }
    QList<OutgoingFile> files;
    for (const StagedFile& file : staged)
        files.append(OutgoingFile{file.name, file.data});
    const std::optional<QString> rich = m_chips.isEmpty() ? std::nullopt : ComposerDocument::richText(m_text, m_chips);
    const std::optional<QString> replyTo = m_control.reply() ? std::optional<QString>(m_control.reply()->id) : m_threadRoot;
    const bool thread = m_threadRoot.has_value();
    // Only a queued message resets the composer: without a backend nothing
    // was queued, and the text, chips, files and reply stay.
    // Followed from before it is queued: a refusal may come at once.
    const QString nonce = ChatBook::newClientNonce();
    m_onTheirWay.insert(nonce);
    if (!chats.sendMessage(t, m_agentId, files, replyTo, thread, rich, nonce)) {
        m_onTheirWay.remove(nonce);
        return;
    }
    m_control.setReply(std::nullopt);
    resetAfterSend(t);
    NewChatState& newChat = m_parts.newChat;
    if (newChat.isOpen() && newChat.draftAgentId(m_parts.basics.window) == m_agentId)
        newChat.close();
}

void Composer::followSends()
{
    if (m_onTheirWay.isEmpty())
        return;
    const QList<Outgoing> queue = m_parts.chats.outbox(m_agentId);
    for (auto it = m_onTheirWay.begin(); it != m_onTheirWay.end();) {
        const auto found = std::find_if(queue.cbegin(), queue.cend(),
                                        [&](const Outgoing& message) { return message.id == *it; });
        // Taken back for editing, or gone without word: nothing to tell.
        if (found == queue.cend()) {
            it = m_onTheirWay.erase(it);
            continue;
        }
        switch (found->state) {
        case Outgoing::State::sent:
        case Outgoing::State::withServer:
            Announcer::say(this, tr("Message sent"));
            it = m_onTheirWay.erase(it);
            break;
        case Outgoing::State::failed:
            Announcer::say(this, tr("Message not sent"));
            it = m_onTheirWay.erase(it);
            break;
        case Outgoing::State::queued:
        case Outgoing::State::sending:
            ++it;
            break;
        }
    }
}

void Composer::resetAfterSend(const QString& sent)
{
    if (m_dictation->phase() != Dictation::Phase::Idle)
        m_dictation->cancel();
    m_text.clear();
    m_chips.clear();
    m_control.setStaged({});
    m_picks->reset();
    keepDraft();
    m_field->setContent(QString(), {});
    m_handle.clearAfterSend(sent, m_parts.basics.sleeper);
    refresh();
}

bool Composer::handleEscape()
{
    if (m_dictation->phase() != Dictation::Phase::Idle) {
        m_dictation->cancel();
        return true;
    }
    if (m_control.reply()) {
        m_control.setReply(std::nullopt);
        return true;
    }
    if (m_parts.newChat.isOpen()) {
        m_parts.newChat.close();
        return true;
    }
    if (m_parts.pane.isVisible()) {
        m_parts.pane.close(m_parts.layout);
        return true;
    }
    // Last, with nothing else to close: leave the thread. The field keeps
    // the keyboard, now the chat's; a screen reader follows moves of the
    // keyboard, not a renamed field, so the way back is told.
    if (m_threadRoot) {
        m_parts.chats.closeThread(m_agentId);
        Announcer::say(this, tr("Back to %1").arg(m_name));
        return true;
    }
    return false;
}

PickTarget Composer::pickTarget()
{
    QPointer<Composer> self(this);
    return PickTarget{[self](const ComposerChip::Node& node, PickRange range) {
                          if (self)
                              self->m_handle.insertChip(node, range);
                      },
                      [self](const QString& text, PickRange range) {
                          if (self)
                              self->m_handle.insertText(text, range);
                      },
                      [self](const QString& id) {
                          if (self)
                              self->m_parts.search.runCommand(id, self->m_parts.sidebar);
                      }};
}

} // namespace pelmar
