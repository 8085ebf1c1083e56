// libFuzzer entry for the old binary workbooks' (.xls) path as it runs in
// the application: the census of a file's own records (the sandboxed
// reader's first step, which decides whether FreeXL sees the file), and the
// check of what that reader hands back, which trusts nothing it wrote.
// The census never counts fewer sheets than a file of that size could hold
// records for, and a listing read back keeps the viewers' caps.
#include "fuzz/LegacyInputs.h"

#include "core/viewers/LegacyCensus.h"
#include "core/viewers/Workbook.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace pelmar;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const std::optional<LegacyCensus> census = LegacyCensus::of(bytes)) {
        if (census->cells > LegacyCensus::saturated || census->sheets > size)
            std::abort();
    }
    if (const std::optional<Workbook> book = Workbook::readLegacyListing(QByteArrayView(bytes.data(), qsizetype(size)))) {
        qsizetype cells = 0;
        if (book->sheets.isEmpty() || book->sheets.size() > Workbook::maxSheets)
            std::abort();
        for (const FilePreview::Sheet& sheet : book->sheets) {
            if (sheet.rows.size() > FilePreview::maxRows || sheet.totalRows < sheet.rows.size())
                std::abort();
            for (const QStringList& row : sheet.rows) {
                if (row.size() > FilePreview::maxColumns)
                    std::abort();
                cells += row.size();
            }
        }
        if (cells > Workbook::maxCells)
            std::abort();
    }
    return 0;
}
