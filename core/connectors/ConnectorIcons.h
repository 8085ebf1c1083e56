#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace pelmar {

// The generated list of the application's connector icons: (icon name,
// display name) pairs in a fixed order, read once from the core's
// resources. An icon name names a picture ("brands/<name>.svg") and is a
// connector id of the catalogue; the display name is the product's name as
// its maker writes it.
namespace GeneratedAppIcons {

using Pair = std::pair<QString, QString>;

const QList<Pair>& list();

} // namespace GeneratedAppIcons

// Turns whatever a connector is known by (its id, its name as the service
// writes it, a common other name) into its icon name. Built once; any
// thread.
namespace ConnectorIcons {

// None when nothing matches; the view then falls back to another picture.
std::optional<QString> icon(const QString& name);

// Other names of some connectors, (key, icon name) in order: they fill only
// keys the icon list left free.
const QList<GeneratedAppIcons::Pair>& aliases();
// Every key: each icon name, its display name lower-cased and that name's
// slug, then the aliases.
const QHash<QString, QString>& table();
// Lower case, runs of anything but letters and numbers as single "-", none
// at either end ("Hugging Face" gives "hugging-face").
QString slug(const QString& text);

} // namespace ConnectorIcons

} // namespace pelmar
