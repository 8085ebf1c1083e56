#include "core/viewers/LegacyCensus.h"

#include <algorithm>
#include <string>
#include <vector>

namespace pelmar {

namespace {

// The compound file's special sector numbers.
constexpr std::uint32_t censusEndOfChain = 0xfffffffe;
constexpr std::uint32_t censusMaxSector = 0xfffffffa;
constexpr std::uint32_t censusFree = 0xffffffff;

std::uint32_t censusU32(std::string_view bytes, std::size_t at)
{
    return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8
        | std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
}

std::uint16_t censusU16(std::string_view bytes, std::size_t at)
{
    return std::uint16_t(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8);
}

// The compound file's sectors and its allocation table, read in place.
class CensusFile {
public:
    explicit CensusFile(std::string_view file) : m_file(file) { }

    bool open()
    {
        static constexpr char signature[] = "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1";
        if (m_file.size() < 512 || m_file.substr(0, 8) != std::string_view(signature, 8))
            return false;
        const std::uint16_t shift = censusU16(m_file, 0x1e);
        if ((shift != 9 && shift != 12) || censusU16(m_file, 0x20) != 6)
            return false;
        m_sector = std::size_t(1) << shift;
        // Sector n starts after the header, which fills sector -1.
        m_sectors = m_file.size() / m_sector > 0 ? m_file.size() / m_sector - 1 : 0;
        const std::uint32_t fatCount = censusU32(m_file, 0x2c);
        const std::size_t perSector = m_sector / 4;
        // More table than the file's sectors need would be entries the
        // reader sets aside for sectors that aren't there.
        if (fatCount > m_sectors / perSector + 2)
            return false;
        // The table's own sectors as the reader takes them: every one of the
        // 109 the header lists that isn't free, whatever the count says,
        // then the further lists the header counts, read until that many
        // are read or one ends the chain; each list ends with the next
        // one's number.
        for (std::size_t i = 0; i < 109; ++i) {
            const std::uint32_t at = censusU32(m_file, 0x4c + 4 * i);
            if (at != censusFree)
                m_fat.push_back(at);
        }
        const std::uint32_t lists = censusU32(m_file, 0x48);
        std::uint32_t next = censusU32(m_file, 0x44);
        std::vector<bool> seenList(m_sectors);
        for (std::uint32_t read = 0; read < lists;) {
            if (!inFile(next) || seenList[next])
                return false;
            seenList[next] = true;
            const std::string_view list = sector(next);
            ++read;
            bool ended = false;
            for (std::size_t i = 0; i + 1 < perSector; ++i) {
                const std::uint32_t at = censusU32(list, 4 * i);
                if (at == censusEndOfChain) {
                    ended = true;
                    break;
                }
                if (at != censusFree)
                    m_fat.push_back(at);
            }
            next = censusU32(list, 4 * (perSector - 1));
            if (ended && read < lists)
                return false;
            if (ended || m_fat.size() > fatCount)
                break;
        }
        // Exactly the sectors the count says, each in the file and read
        // once: anything else is a table the reader builds larger.
        if (m_fat.size() != fatCount)
            return false;
        std::vector<bool> seen(m_sectors);
        for (const std::uint32_t at : m_fat) {
            if (!inFile(at) || seen[at])
                return false;
            seen[at] = true;
        }
        m_miniCutoff = censusU32(m_file, 0x38);
        m_miniSectors = censusU32(m_file, 0x40);
        return m_miniCutoff == 4096;
    }

    // The bytes of the chain starting at `start`, `size` of them; none when
    // it leaves the file, comes back to a sector, ends short or goes on past
    // them (the reader reads a chain to its end, whatever the size says).
    std::optional<std::string> chain(std::uint32_t start, std::uint64_t size) const
    {
        if (size > m_file.size())
            return std::nullopt;
        std::string out;
        std::vector<bool> seen(m_sectors);
        std::uint32_t at = start;
        while (out.size() < size) {
            if (!inFile(at) || seen[at])
                return std::nullopt;
            seen[at] = true;
            out.append(sector(at));
            const std::optional<std::uint32_t> next = entry(at);
            if (!next)
                return std::nullopt;
            at = *next;
            if (at == censusEndOfChain)
                break;
        }
        if (out.size() < size || (size > 0 && at != censusEndOfChain))
            return std::nullopt;
        out.resize(std::size_t(size));
        return out;
    }

    // A whole chain, to its end.
    std::optional<std::string> chain(std::uint32_t start) const
    {
        std::string out;
        std::vector<bool> seen(m_sectors);
        std::uint32_t at = start;
        while (at != censusEndOfChain) {
            if (!inFile(at) || seen[at])
                return std::nullopt;
            seen[at] = true;
            out.append(sector(at));
            const std::optional<std::uint32_t> next = entry(at);
            if (!next)
                return std::nullopt;
            at = *next;
        }
        return out;
    }

    std::string_view header() const { return m_file.substr(0, 512); }
    std::uint32_t miniCutoff() const { return m_miniCutoff; }
    std::uint32_t miniSectors() const { return m_miniSectors; }
    std::size_t sectorSize() const { return m_sector; }
    std::size_t sectors() const { return m_sectors; }

private:
    bool inFile(std::uint32_t at) const { return at <= censusMaxSector && at < m_sectors; }
    std::string_view sector(std::uint32_t at) const { return m_file.substr((std::size_t(at) + 1) * m_sector, m_sector); }
    std::optional<std::uint32_t> entry(std::uint32_t at) const
    {
        const std::size_t perSector = m_sector / 4;
        const std::size_t table = at / perSector;
        if (table >= m_fat.size())
            return std::nullopt;
        return censusU32(sector(m_fat[table]), 4 * (at % perSector));
    }

    std::string_view m_file;
    std::size_t m_sector = 512;
    std::size_t m_sectors = 0;
    std::uint32_t m_miniCutoff = 0;
    std::uint32_t m_miniSectors = 0;
    std::vector<std::uint32_t> m_fat;
};

// A directory entry's name, when it is plain ASCII, lower-cased.
std::string censusName(std::string_view entry)
{
    const std::uint16_t length = censusU16(entry, 0x40);
    std::string name;
    if (length < 2 || length > 64 || length % 2)
        return name;
    for (std::size_t i = 0; i + 2 < length; i += 2) {
        const std::uint16_t c = censusU16(entry, i);
        if (c == 0 || c > 0x7f)
            return {};
        name += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return name;
}

// The name the reader compares: the UTF-16 of the length the entry gives,
// up to its first NUL, as is; none when that length is odd or runs past
// the entry's name field.
std::optional<std::string> censusReadersName(std::string_view entry)
{
    const std::uint16_t length = censusU16(entry, 0x40);
    if (length % 2 || length > 64)
        return std::nullopt;
    std::string name;
    for (std::size_t i = 0; i < length; i += 2) {
        const std::uint16_t c = censusU16(entry, i);
        if (c == 0)
            break;
        name += c < 0x80 ? char(c) : '\x80';
    }
    return name;
}

// The workbook stream's bytes as the reader reads them, when the census
// can be sure of them; none otherwise. The reader looks only at the first
// directory sector, takes the first entry named exactly "Workbook" or
// "Book" (of any type) and the last "Root Entry" before it; it must be the
// one stream of the directory named so in any case, and the root entry the
// first. A stream the reader takes from the mini stream (no larger than the
// cut-off, when there is a mini table at all) it reads from the start of
// the mini stream, whatever sectors the stream's own chain names; any
// other, along its chain, which must end right after its size.
std::optional<std::string> censusWorkbook(const CensusFile& file)
{
    const std::string_view header = file.header();
    const std::optional<std::string> directory = file.chain(censusU32(header, 0x30));
    if (!directory || directory->size() < 128)
        return std::nullopt;
    const std::string_view entries(*directory);
    std::optional<std::size_t> found;
    for (std::size_t at = 0; at + 128 <= entries.size(); at += 128) {
        const std::string_view entry = entries.substr(at, 128);
        if (entry[0x42] != 2)
            continue;
        const std::string name = censusName(entry);
        if (name != "workbook" && name != "book")
            continue;
        if (found)
            return std::nullopt;
        found = at;
    }
    if (!found)
        return std::nullopt;
    std::optional<std::size_t> readers;
    std::optional<std::size_t> readersRoot;
    for (std::size_t at = 0; at + 128 <= std::min(entries.size(), file.sectorSize()); at += 128) {
        const std::optional<std::string> name = censusReadersName(entries.substr(at, 128));
        if (!name)
            return std::nullopt;
        if (*name == "Root Entry")
            readersRoot = at;
        if ((*name == "Workbook" || *name == "Book") && censusU32(entries.substr(at, 128), 0x74) != censusFree) {
            readers = at;
            break;
        }
    }
    if (readers != found || readersRoot != std::size_t(0))
        return std::nullopt;
    const std::string_view entry = entries.substr(*found, 128);
    const std::uint32_t start = censusU32(entry, 0x74);
    const std::uint64_t size = censusU32(entry, 0x78);
    const std::uint64_t cutoff = file.miniSectors() > 0 ? file.miniCutoff() : 0;
    if (size > cutoff)
        return file.chain(start, size);

    // The mini stream, which the root entry's chain holds, read whole and to
    // its end as the reader does; the workbook is its first bytes. The mini
    // table's sectors, read one after another, must be no more than the
    // mini stream needs.
    const std::string_view root = entries.substr(0, 128);
    if (root[0x42] != 5)
        return std::nullopt;
    const std::uint64_t miniSize = censusU32(root, 0x78);
    const std::uint64_t tableEntries = file.sectorSize() / 4;
    if (size > miniSize || file.miniSectors() > (miniSize / 64 + tableEntries - 1) / tableEntries + 1)
        return std::nullopt;
    const std::optional<std::string> mini = file.chain(censusU32(root, 0x74), miniSize);
    if (!mini)
        return std::nullopt;
    return mini->substr(0, std::size_t(size));
}

} // namespace

std::optional<LegacyCensus> LegacyCensus::of(std::string_view bytes)
{
    CensusFile file(bytes);
    if (!file.open())
        return std::nullopt;
    const std::optional<std::string> stream = censusWorkbook(file);
    if (!stream)
        return std::nullopt;
    const std::string_view records(*stream);
    LegacyCensus census;
    const auto add = [&census](std::uint64_t cells) { census.cells = std::min(census.cells + cells, saturated); };
    // The reader's first pass, as it runs: the first record a BOF naming
    // BIFF5 or BIFF8; each later BOF starts the sheet whose BOUNDSHEET gives
    // its offset, if any; a DIMENSION sets aside its cells (every one
    // counts here, wherever it lies); a sheet without one grows to its
    // cells' last row and column. The pass ends at a record of type and
    // length 0 or one longer than the reader's buffer.
    struct Sheet {
        std::uint32_t offset = 0;
        std::uint64_t rows = 0;
        std::uint64_t columns = 0;
        bool declared = false;
    };
    std::vector<Sheet> sheets;
    std::optional<std::size_t> active;
    int version = 0;
    bool inSubstream = false;
    for (std::size_t at = 0; at + 4 <= records.size();) {
        const std::uint16_t type = censusU16(records, at);
        const std::size_t length = censusU16(records, at + 2);
        if ((type == 0 && length == 0) || length > 8224)
            break;
        if (at + 4 + length > records.size())
            break;
        const std::string_view body = records.substr(at + 4, length);
        const std::size_t offset = at;
        at += 4 + length;
        if (type == 0x003c)
            continue;
        if (version == 0) {
            // The reader refuses a stream that starts otherwise.
            if (type != 0x0809 || length < 4)
                return std::nullopt;
            const std::uint16_t biff = censusU16(body, 0);
            if (biff != 0x0500 && biff != 0x0600)
                return std::nullopt;
            version = biff == 0x0600 ? 8 : 5;
            inSubstream = true;
            continue;
        }
        if (!inSubstream) {
            if (type != 0x0809)
                break;
            inSubstream = true;
            active.reset();
            for (std::size_t i = 0; i < sheets.size() && !active; ++i)
                if (sheets[i].offset == offset)
                    active = i;
            continue;
        }
        if (type == 0x000a) {
            inSubstream = false;
        } else if (type == 0x0085) {
            // The sheet's offset, and the length of its name the reader
            // takes from the record.
            if (length < 7)
                return std::nullopt;
            sheets.push_back(Sheet{censusU32(body, 0)});
            ++census.sheets;
        } else if (type == 0x041e && length >= 5) {
            // A number format's text must lie within its record: a reader
            // takes its length from the file and converts that many bytes.
            const std::size_t characters = censusU16(body, 2);
            if (5 + characters * ((body[4] & 1) ? 2 : 1) > length)
                return std::nullopt;
        } else if (type == 0x0200) {
            // Read as the stream's version reads it: a record of another
            // length would have the reader take bytes of the one before.
            std::uint64_t rows = 0;
            std::uint64_t columns = 0;
            if (version == 8 && length == 14) {
                rows = censusU32(body, 4);
                columns = censusU16(body, 10);
            } else if (version == 5 && length == 10) {
                rows = censusU16(body, 2);
                columns = censusU16(body, 6);
            } else {
                return std::nullopt;
            }
            // Rows fit 32 bits and columns 16: no product overflows.
            add(rows * columns);
            if (active) {
                sheets[*active].rows = rows;
                sheets[*active].columns = columns;
                sheets[*active].declared = true;
            }
        } else if (type == 0x0203 || type == 0x0205 || type == 0x027e || type == 0x00bd || type == 0x0204
                   || type == 0x00fd) {
            // A cell: its row and column are the record's first words.
            if (length < 4)
                return std::nullopt;
            if (active && !sheets[*active].declared) {
                sheets[*active].rows = std::max<std::uint64_t>(sheets[*active].rows, censusU16(body, 0));
                sheets[*active].columns = std::max<std::uint64_t>(sheets[*active].columns, censusU16(body, 2));
            }
        }
    }
    // After the pass, the reader sizes every sheet without a DIMENSION one
    // row and column larger, and each time sets aside the cells of the
    // sheet last started.
    for (Sheet& sheet : sheets) {
        if (sheet.declared)
            continue;
        sheet.rows += 1;
        sheet.columns = (sheet.columns + 1) & 0xffff;
        if (!active)
            break;
        add(sheets[*active].rows * sheets[*active].columns);
        sheet.declared = true;
    }
    return census;
}

} // namespace pelmar
