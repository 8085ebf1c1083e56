#include "core/transcript/Bubble.h"

#include "core/base/Graphemes.h"
#include "core/transcript/Emoji.h"

#include <QHashFunctions>

namespace pelmar {

bool Bubble::isEmojiOnly() const
{
    if (!images.isEmpty())
        return false;
    const QStringView trimmed = QStringView(text).trimmed();
    // An emoji takes at most a handful of UTF-16 units; long text is never
    // three of them, whatever it holds.
    if (trimmed.isEmpty() || trimmed.size() > 3 * 32)
        return false;
    const QList<qsizetype> bounds = Graphemes::boundaries(trimmed);
    const qsizetype characters = bounds.size() - 1;
    if (characters > 3)
        return false;
    for (qsizetype i = 0; i < characters; ++i)
        if (!Chat::isEmojiCharacter(trimmed.sliced(bounds[i], bounds[i + 1] - bounds[i])))
            return false;
    return true;
}

size_t qHash(const Bubble& bubble, size_t seed)
{
    return qHashMulti(seed, bubble.id, bubble.text, bubble.fromPerson, bubble.isStreaming, bubble.reactions.size(),
                      bubble.quote.value_or(QString()), bubble.showsName, bubble.showsAvatar);
}

} // namespace pelmar
