#pragma once

#include <QString>

namespace pelmar {

// Which near-limit warnings the user dismissed: their keys joined with ",",
// oldest first, at most 12, in the setting `key()`. Reading and writing the
// setting is the caller's.
namespace ApproachingClosed {

inline constexpr int limit = 12;

QString key(); // "pelmar.usage.approachingClosed"
bool contains(const QString& warningKey, const QString& stored);
// `stored` with `warningKey` moved to (or added at) the end, the oldest
// dropped beyond 12.
QString adding(const QString& warningKey, const QString& stored);

} // namespace ApproachingClosed

} // namespace pelmar
