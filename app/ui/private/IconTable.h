#pragma once

#include <QStringView>

namespace pelmar::Icons {

// One row of the symbol table: the name the views use, the bundled icon
// file (without ".svg") under resources/app/icons/, and whether the symbol
// is drawn filled (the ".fill" symbols) rather than outlined.
struct IconRow {
    const char16_t* symbol;
    const char16_t* file;
    bool filled;
};

// Sorted by `symbol`, for a binary search.
const IconRow* iconTable();
int iconTableSize();

} // namespace pelmar::Icons
