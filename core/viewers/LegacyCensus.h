#pragma once

// Plain C++ (no Qt): the sandboxed .xls reader compiles it too.

#include <cstdint>
#include <optional>
#include <string_view>

namespace pelmar {

// What an old binary workbook (.xls) declares, read from its own records
// before any reader sets aside room for it: the sheets its BOUNDSHEET
// records list and the cells its DIMENSION records declare, every sheet's
// summed (each as its last row times its last column; a sum past
// `saturated` stays there). Nothing is allocated for a declared cell.
struct LegacyCensus {
    std::uint64_t sheets = 0;
    std::uint64_t cells = 0;
    static constexpr std::uint64_t saturated = std::uint64_t(1) << 62;

    // None when the bytes are not a compound file holding exactly one
    // workbook stream ("Workbook" or "Book"), when a sector chain leaves the
    // file or loops, when a DIMENSION record has a size no version of the
    // format gives it, or when a number format's text runs past its record.
    static std::optional<LegacyCensus> of(std::string_view file);
};

} // namespace pelmar
