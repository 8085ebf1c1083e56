#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace pelmar {

class JSON;

// The connector apps shown as coming soon.
namespace AppsComingSoon {

// The built-in ids, used until the service sends its own list.
const QSet<QString>& ids();
// "Coming soon": one kept text for every coming-soon mark.
const QString& label();

// A name or id reduced to its lowered letters and numbers, so
// "Microsoft To Do" and "microsoft_todo" meet.
QString key(const QString& name);
bool contains(const QSet<QString>& ids, const QString& name);
// The lowered strings of {"comingSoon": [...]}; none for any other shape.
std::optional<QSet<QString>> parse(const std::optional<JSON>& value);

} // namespace AppsComingSoon

} // namespace pelmar
