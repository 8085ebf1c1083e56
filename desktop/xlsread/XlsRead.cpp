// The old binary workbooks' reader (.xls), run alone in a sandbox: FreeXL
// parses bytes anyone may have made, so it never runs in the application's
// process. It counts what the file declares from the file's own records
// first, reads only when that fits, and writes the cells kept, one a line:
//
//   xls-read FILE SHEETS ROWS COLUMNS DECLARED SHEETROWS
//
// reads at most SHEETS sheets, keeps the cells of the first ROWS rows and
// COLUMNS columns, refuses a workbook declaring more than DECLARED cells in
// all, and looks at no row past SHEETROWS. It writes
//
//   S <name>        a sheet starts
//   C <row> <column> <text>
//   R <rows>        the sheet's rows, up to its last filled one
//   E               the end: the workbook was read
//
// with the fields apart by a tab and a backslash, tab, line feed or
// carriage return within a field escaped (\\ \t \n \r). Exits 0 once read,
// 2 when refused. Plain C++, no Qt.
#include "core/viewers/LegacyCensus.h"

#include <freexl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int refused = 2;
// Larger files aren't previewed at all.
constexpr off_t largestFile = 64L * 1024 * 1024;

bool number(const char* text, unsigned long long& out)
{
    char* end = nullptr;
    errno = 0;
    out = std::strtoull(text, &end, 10);
    return errno == 0 && end != text && *end == 0;
}

std::string escaped(const char* text)
{
    std::string out;
    for (const char* c = text; *c; ++c) {
        switch (*c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += *c;
        }
    }
    return out;
}

bool readAll(const char* path, std::string& out)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > largestFile)
        return false;
    out.resize(std::size_t(status.st_size));
    std::size_t filled = 0;
    while (filled < out.size()) {
        const ssize_t count = ::read(fd, out.data() + filled, out.size() - filled);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        filled += std::size_t(count);
    }
    ::close(fd);
    return filled == out.size();
}

// A cell's value as text; empty for an empty cell.
std::string cellText(const FreeXL_CellValue& cell)
{
    char made[64];
    switch (cell.type) {
    case FREEXL_CELL_INT:
        std::snprintf(made, sizeof made, "%d", cell.value.int_value);
        return made;
    case FREEXL_CELL_DOUBLE:
        // The shortest digits that read back as the same number.
        for (int digits = 1; digits <= 17; ++digits) {
            std::snprintf(made, sizeof made, "%.*g", digits, cell.value.double_value);
            if (std::strtod(made, nullptr) == cell.value.double_value)
                break;
        }
        return made;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return cell.value.text_value ? cell.value.text_value : "";
    default:
        return {};
    }
}

} // namespace

int main(int argc, char** argv)
{
    unsigned long long sheets = 0, rows = 0, columns = 0, declared = 0, sheetRows = 0;
    if (argc != 7 || !number(argv[2], sheets) || !number(argv[3], rows) || !number(argv[4], columns)
        || !number(argv[5], declared) || !number(argv[6], sheetRows))
        return refused;
    std::string bytes;
    if (!readAll(argv[1], bytes))
        return refused;
    // FreeXL sets aside a slot for every cell each sheet declares: they are
    // counted, every sheet's, before it sees the file.
    const std::optional<pelmar::LegacyCensus> census = pelmar::LegacyCensus::of(bytes);
    if (!census || census->cells > declared)
        return refused;
    bytes = std::string();

    const void* book = nullptr;
    if (freexl_open(argv[1], &book) != FREEXL_OK)
        return refused;
    unsigned int count = 0;
    unsigned int password = 0;
    if (freexl_get_info(book, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK
        || (freexl_get_info(book, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED))
        return refused;
    std::string out;
    for (unsigned int i = 0; i < count && i < sheets; ++i) {
        unsigned int lastRow = 0;
        unsigned short lastColumn = 0;
        if (freexl_select_active_worksheet(book, (unsigned short)i) != FREEXL_OK
            || freexl_worksheet_dimensions(book, &lastRow, &lastColumn) != FREEXL_OK)
            return refused;
        const char* name = nullptr;
        out += "S\t";
        if (freexl_get_worksheet_name(book, (unsigned short)i, &name) == FREEXL_OK && name)
            out += escaped(name);
        out += '\n';
        unsigned long long total = 0;
        for (unsigned int r = 0; r < lastRow && r < sheetRows; ++r) {
            for (unsigned short c = 0; c < lastColumn; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(book, r, c, &cell) != FREEXL_OK)
                    continue;
                const std::string text = cellText(cell);
                if (text.empty())
                    continue;
                total = r + 1ULL;
                if (r >= rows || c >= columns)
                    continue;
                out += "C\t" + std::to_string(r) + '\t' + std::to_string(c) + '\t' + escaped(text.c_str()) + '\n';
            }
            if (out.size() >= 65536) {
                if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size())
                    return refused;
                out.clear();
            }
        }
        out += "R\t" + std::to_string(total) + '\n';
    }
    freexl_close(book);
    out += "E\n";
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        return refused;
    return 0;
}
