#pragma once

#include "core/computer/ComposerChip.h"

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace pelmar {

class ChatBook;

// The chips of the window's unsent drafts, in memory only, by chat key. The
// draft's text lives in the store; its chips stand only while that text is
// what it was when they were kept, so a restart keeps the text alone.
class ChipDrafts {
public:
    // Keeps the chips of `key`'s draft, which reads `text`.
    void keep(const QString& key, const QString& text, const QList<ComposerChip>& chips);
    void forget(const QString& key) { m_kept.remove(key); }
    // The chips kept for `key` while its draft still reads `text`; none
    // otherwise.
    QList<ComposerChip> chipsFor(const QString& key, const QString& text) const;
    bool contains(const QString& key) const { return m_kept.contains(key); }
    void clear() { m_kept.clear(); }

    // Moves a chat's unsent draft, chips included, to another key; nothing
    // when the source has no draft.
    void moveDraft(const QString& from, const QString& to, ChatBook& store);

private:
    QHash<QString, std::pair<QString, QList<ComposerChip>>> m_kept;
};

} // namespace pelmar
