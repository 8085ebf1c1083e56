#pragma once

// Plain C++ (no Qt): the sandboxed .xls reader compiles it too.

#include <cstdint>
#include <optional>
#include <string_view>

namespace pelmar {

// What an old binary workbook (.xls) makes its reader (FreeXL) set aside,
// read from the file's own records as that reader reads them, before it
// sees the file: the sheets its BOUNDSHEET records list, and the cells the
// reader allocates for them, every DIMENSION record's (its last row times
// its last column) and, for each sheet without one, those of the sheet its
// reader last started, as that reader does (a sum past `saturated` stays
// there). Nothing is allocated for a declared cell.
struct LegacyCensus {
    std::uint64_t sheets = 0;
    std::uint64_t cells = 0;
    static constexpr std::uint64_t saturated = std::uint64_t(1) << 62;

    // None when the census can't be sure it counts what the reader will
    // read: the bytes are not a compound file whose allocation table the
    // reader would read as the header counts it (each sector once, no more
    // than the file needs), whose first directory sector names as the
    // workbook ("Workbook" or "Book") the one stream the whole directory
    // names so, whose stream the reader would read as the census does (a
    // chain that leaves the file, loops or runs past the stream's size, a
    // mini table larger than its mini stream), or whose records a reader
    // would take past their ends (a DIMENSION of a size its version doesn't
    // give it, a cell or BOUNDSHEET too short for its fields, a number
    // format's text past its record), or that starts with no BOF of BIFF5
    // or BIFF8.
    static std::optional<LegacyCensus> of(std::string_view file);
};

} // namespace pelmar
