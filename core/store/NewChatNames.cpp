/*
 * Collapses white space first and measures length second, so the limit applies to the joined text.
 */
#include "core/store/NewChatNames.h"

#include "core/base/Graphemes.h"

#include <QStringList>

namespace pelmar::NewChat {

QString cleanName(const QString& text)
{
    QStringList words;
    QString word;
    for (const QChar c : text) {
        if (c.isSpace()) {
            // Leading or repeated spaces add no empty words.
            if (!word.isEmpty())
                words.append(std::exchange(word, {}));
            continue;
        }
        word.append(c);
    }
    if (!word.isEmpty())
        words.append(word);
    const QString joined = words.join(u' ');
    if (joined.size() <= maxNameUnits)
        return joined;
    // Boundaries at 71 and 74 give a cut of 71; a first character longer than the limit leaves an
    // empty name.
    qsizetype cut = 0;
    for (const qsizetype boundary : Graphemes::boundaries(joined)) {
        if (boundary > maxNameUnits)
            break;
        cut = boundary;
    }
    return joined.left(cut);
}

} // namespace pelmar::NewChat
