#include "app/state/ChipDrafts.h"

#include "core/store/ChatBook.h"

namespace pelmar {

void ChipDrafts::keep(const QString& key, const QString& text, const QList<ComposerChip>& chips)
{
    m_kept.insert(key, {text, chips});
}

QList<ComposerChip> ChipDrafts::chipsFor(const QString& key, const QString& text) const
{
    const auto kept = m_kept.constFind(key);
    if (kept != m_kept.constEnd() && kept->first == text)
        return kept->second;
    return {};
}

void ChipDrafts::moveDraft(const QString& from, const QString& to, ChatBook& store)
{
    const QString text = store.draft(from);
    if (text.isEmpty())
        return;
    store.saveDraft(text, to);
    if (m_kept.contains(from))
        m_kept.insert(to, m_kept.value(from));
    else
        m_kept.remove(to);
    m_kept.remove(from);
    store.saveDraft(QString(), from);
}

} // namespace pelmar
