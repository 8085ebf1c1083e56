#pragma once

#include "core/computer/ComposerChip.h"

#include <QList>
#include <QString>

namespace pelmar {

class ChatBook;

// The chips of the chats' unsent drafts, as the store keeps them: each
// draft's text and chips are one value there, so this holds nothing of its
// own. Made without a store it reads nothing and writes nowhere.
class ChipDrafts {
public:
    ChipDrafts() = default;
    explicit ChipDrafts(ChatBook& store) : m_store(&store) {}

    // Makes `key`'s draft read `text` with `chips`.
    void keep(const QString& key, const QString& text, const QList<ComposerChip>& chips);
    // Whether `key`'s draft has chips.
    bool contains(const QString& key) const;
    // Every draft keeps its text without its chips, as after a restart.
    void clear();

    // Moves a chat's unsent draft, chips included, to another key; nothing
    // when the source has no draft.
    void moveDraft(const QString& from, const QString& to, ChatBook& store);

private:
    ChatBook* m_store = nullptr;
};

} // namespace pelmar
