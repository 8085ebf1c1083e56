#pragma once

#include "core/agents/BrandMention.h"

#include <QList>

namespace pelmar {

// The brand table: constant data shipped with the program, ordered by name
// length (longest first), then alphabetically ignoring case.
namespace Brands {

// Every row; loaded once on first use, immutable, readable from any thread.
const QList<BrandMention>& all();

// The first row whose name matches `name` ignoring case, as the views look
// a logo up by brand name.
const BrandMention* find(const QString& name);

} // namespace Brands

} // namespace pelmar
