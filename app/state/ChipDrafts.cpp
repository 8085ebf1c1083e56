#include "app/state/ChipDrafts.h"

#include "core/store/ChatBook.h"

namespace pelmar {

void ChipDrafts::keep(const QString& key, const QString& text, const QList<ComposerChip>& chips)
{
    if (m_store)
        m_store->saveDraft(ComposerDraft{text, chips}, key);
}

bool ChipDrafts::contains(const QString& key) const
{
    return m_store && !m_store->composerDraft(key).chips.isEmpty();
}

void ChipDrafts::clear()
{
    if (!m_store)
        return;
    const QHash<QString, QString> texts = m_store->drafts();
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        m_store->saveDraft(ComposerDraft{it.value(), {}}, it.key());
}

void ChipDrafts::moveDraft(const QString& from, const QString& to, ChatBook& store)
{
    store.moveDraft(from, to);
}

} // namespace pelmar
