#include "core/viewers/LegacyCensus.h"

#include <algorithm>
#include <string>
#include <vector>

namespace pelmar {

namespace {

// The compound file's special sector numbers.
constexpr std::uint32_t censusEndOfChain = 0xfffffffe;
constexpr std::uint32_t censusMaxSector = 0xfffffffa;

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
        if (fatCount > m_sectors)
            return false;
        // The table's own sectors: 109 listed in the header, the rest in a
        // chain of further lists, each ending with the next one's number.
        for (std::size_t i = 0; i < 109 && m_fat.size() < fatCount; ++i)
            m_fat.push_back(censusU32(m_file, 0x4c + 4 * i));
        std::uint32_t next = censusU32(m_file, 0x44);
        const std::size_t perList = m_sector / 4 - 1;
        for (std::size_t steps = 0; m_fat.size() < fatCount; ++steps) {
            if (steps > m_sectors || !inFile(next))
                return false;
            const std::string_view list = sector(next);
            for (std::size_t i = 0; i < perList && m_fat.size() < fatCount; ++i)
                m_fat.push_back(censusU32(list, 4 * i));
            next = censusU32(list, 4 * perList);
        }
        for (const std::uint32_t at : m_fat) {
            if (!inFile(at))
                return false;
        }
        m_miniCutoff = censusU32(m_file, 0x38);
        return m_miniCutoff == 4096;
    }

    // The bytes of the chain starting at `start`, at most `size` of them;
    // none when it leaves the file, comes back to a sector or ends short.
    std::optional<std::string> chain(std::uint32_t start, std::uint64_t size) const
    {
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
        if (out.size() < size)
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

// The workbook stream's bytes: none unless exactly one stream is named
// as one (the names compare without case, as the format has them).
std::optional<std::string> censusWorkbook(const CensusFile& file)
{
    const std::string_view header = file.header();
    const std::optional<std::string> directory = file.chain(censusU32(header, 0x30));
    if (!directory || directory->size() < 128)
        return std::nullopt;
    const std::string_view entries(*directory);
    std::optional<std::string_view> found;
    for (std::size_t at = 0; at + 128 <= entries.size(); at += 128) {
        const std::string_view entry = entries.substr(at, 128);
        if (entry[0x42] != 2)
            continue;
        const std::string name = censusName(entry);
        if (name != "workbook" && name != "book")
            continue;
        if (found)
            return std::nullopt;
        found = entry;
    }
    if (!found)
        return std::nullopt;
    const std::uint32_t start = censusU32(*found, 0x74);
    const std::uint64_t size = censusU32(*found, 0x78);
    if (size >= file.miniCutoff())
        return file.chain(start, size);

    // A small stream lives in the mini stream, 64 bytes a sector, which
    // the root entry's chain holds; its own table is a chain of its own.
    const std::string_view root = entries.substr(0, 128);
    if (root[0x42] != 5)
        return std::nullopt;
    const std::optional<std::string> mini = file.chain(censusU32(root, 0x74), censusU32(root, 0x78));
    const std::optional<std::string> table = file.chain(censusU32(header, 0x3c));
    if (!mini || !table)
        return std::nullopt;
    std::string out;
    std::vector<bool> seen(mini->size() / 64);
    std::uint32_t at = start;
    while (out.size() < size) {
        if (std::size_t(at) >= seen.size() || seen[at] || 4 * std::size_t(at) + 4 > table->size())
            return std::nullopt;
        seen[at] = true;
        out.append(*mini, std::size_t(at) * 64, 64);
        at = censusU32(*table, 4 * std::size_t(at));
        if (at == censusEndOfChain)
            break;
    }
    if (out.size() < size)
        return std::nullopt;
    out.resize(std::size_t(size));
    return out;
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
    // Every record of every substream, in order, as a reader meets them: a
    // sheet's DIMENSION counts wherever it lies, the 65th sheet's too.
    for (std::size_t at = 0; at + 4 <= records.size();) {
        const std::uint16_t type = censusU16(records, at);
        const std::size_t length = censusU16(records, at + 2);
        if (at + 4 + length > records.size())
            break;
        const std::string_view body = records.substr(at + 4, length);
        if (type == 0x0085) {
            ++census.sheets;
        } else if (type == 0x041e && length >= 5) {
            // A number format's text must lie within its record: a reader
            // takes its length from the file and converts that many bytes.
            const std::size_t characters = censusU16(body, 2);
            if (5 + characters * ((body[4] & 1) ? 2 : 1) > length)
                return std::nullopt;
        } else if (type == 0x0200) {
            std::uint64_t rows = 0;
            std::uint64_t columns = 0;
            if (length == 14) {
                rows = censusU32(body, 4);
                columns = censusU16(body, 10);
            } else if (length == 10) {
                rows = censusU16(body, 2);
                columns = censusU16(body, 6);
            } else {
                return std::nullopt;
            }
            // Rows fit 32 bits and columns 16: no product overflows.
            census.cells = std::min(census.cells + rows * columns, saturated);
        }
        at += 4 + length;
    }
    return census;
}

} // namespace pelmar
