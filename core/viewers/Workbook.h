#pragma once

#include "core/viewers/FilePreview.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace pelmar {

// The sheets of a spreadsheet workbook (.xlsx, and .xls through
// `readLegacyListing`) as the table body shows
// delimited files: each sheet's cells as text, row by row, with at most
// `FilePreview::maxRows` rows and `FilePreview::maxColumns` columns kept,
// and `maxCells` cells in all.
// Numbers show as the file stores them, formulas as their last value.
// Read from the file's zip package with the archive's limits.
struct Workbook {
    QList<FilePreview::Sheet> sheets;
    // Cells were left out at `maxCells`.
    bool cut = false;

    // Sheets read at most; the rest are left out.
    static constexpr qsizetype maxSheets = 64;
    // Shared strings kept at most.
    static constexpr qsizetype maxStrings = 500000;
    // Cells kept at most in the whole workbook, counting the empty ones a
    // row holds before a filled one: a sheet's worth of the table body's
    // caps.
    static constexpr qsizetype maxCells = FilePreview::maxRows * FilePreview::maxColumns;
    // The last row a sheet may have; rows numbered past it are refused.
    static constexpr qsizetype maxSheetRows = 1048576;

    // None when the bytes are not a workbook this can read: no zip, no
    // workbook part, a part over the archive's limits, malformed or too
    // deeply nested XML.
    static std::optional<Workbook> read(const QByteArray& bytes);
    // The same of an old binary workbook (.xls) from what its sandboxed
    // reader wrote (its cells, one a line; see desktop/xlsread), held to
    // the same caps whatever the reader wrote: none unless it is a whole,
    // well-formed listing of at most `maxSheets` sheets.
    static std::optional<Workbook> readLegacyListing(QByteArrayView listing);
    // The most cells the sheets of an .xls may declare together: its reader
    // sets aside room for every one before reading any.
    static constexpr qint64 maxLegacyCells = 2000000;

    // The 0-based column of a cell reference's letters ("A1" → 0, "AB7" →
    // 27); none without letters or past the sheet's last column (XFD).
    static std::optional<qsizetype> column(QStringView reference);
};

} // namespace pelmar
