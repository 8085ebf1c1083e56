#pragma once

#include "core/viewers/FilePreview.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace pelmar {

// The sheets of a spreadsheet workbook (.xlsx) as the table body shows
// delimited files: each sheet's cells as text, row by row, with at most
// `FilePreview::maxRows` rows and `FilePreview::maxColumns` columns kept.
// Numbers show as the file stores them, formulas as their last value.
// Read from the file's zip package with the archive's limits.
struct Workbook {
    QList<FilePreview::Sheet> sheets;

    // Sheets read at most; the rest are left out.
    static constexpr qsizetype maxSheets = 64;
    // Shared strings kept at most.
    static constexpr qsizetype maxStrings = 500000;

    // None when the bytes are not a workbook this can read: no zip, no
    // workbook part, a part over the archive's limits, malformed or too
    // deeply nested XML.
    static std::optional<Workbook> read(const QByteArray& bytes);

    // The 0-based column of a cell reference's letters ("A1" → 0, "AB7" →
    // 27); none without letters or past the sheet's last column (XFD).
    static std::optional<qsizetype> column(QStringView reference);
};

} // namespace pelmar
