#pragma once

#include "core/wire/JSON.h"

#include <QHash>
#include <QString>

class QSettings;

namespace pelmar {

// The starting values the core declares for objects shared across the
// client.
namespace InitialValues {

// The settings key under which the composer drafts are kept.
inline constexpr char draftsKey[] = "pelmar.drafts";

// The stored composer drafts (chat id → draft text). A missing key or a
// value that is not a map gives an empty map; a member that is not text is
// left out and the others kept.
QHash<QString, QString> drafts(const QSettings& settings);

// The demo host's settings document, carrying the system's time zone as it
// is when the document is made.
JSON hostSettings();

} // namespace InitialValues

} // namespace pelmar
