#pragma once

#include <QString>

namespace pelmar {

// The slug of a connected app's name as its address uses it: lower case,
// "." as "-", and runs of anything but letters and digits turned into
// single "-" between the words ("Google.Docs Sheets" gives
// "google-docs-sheets"); a name of punctuation alone gives the empty slug.
QString AppSlug(const QString& name);

} // namespace pelmar
