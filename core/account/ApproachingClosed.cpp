/*
 * Keeps the dismissed keys as one comma-joined string, split for each question and joined again
 * after a change, so a key must not contain a comma itself.
 */
#include "core/account/ApproachingClosed.h"

#include <QStringList>

namespace pelmar::ApproachingClosed {

namespace {

QStringList pieces(const QString& stored)
{
    return stored.split(u',', Qt::SkipEmptyParts);
}

} // namespace

QString key()
{
    return QStringLiteral("pelmar.usage.approachingClosed");
}

bool contains(const QString& warningKey, const QString& stored)
{
    return pieces(stored).contains(warningKey);
}

QString adding(const QString& warningKey, const QString& stored)
{
    QStringList keys = pieces(stored);
    // Removing first avoids a repeat and makes the key the newest.
    keys.removeAll(warningKey);
    keys.append(warningKey);
    if (keys.size() > limit)
        keys = keys.mid(keys.size() - limit);
    return keys.join(u',');
}

} // namespace pelmar::ApproachingClosed
