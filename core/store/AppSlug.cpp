/*
 * Gathers runs of letters and digits from the lowered name into pieces and joins them with "-", so
 * separators in a row or at either end add nothing.
 */
#include "core/store/AppSlug.h"

#include <QStringList>

namespace pelmar {

QString AppSlug(const QString& name)
{
    const QString lowered = name.toLower().replace(u'.', u'-');
    QStringList pieces;
    QString piece;
    for (const QChar c : lowered) {
        if (c.isLetterOrNumber()) {
            piece.append(c);
        } else if (!piece.isEmpty()) {
            pieces.append(piece);
            piece.clear();
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces.join(u'-');
}

} // namespace pelmar
