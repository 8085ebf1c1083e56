#pragma once

// Old binary workbooks (.xls) made in memory, for the census's fuzz target
// and the tests: a compound file with one "Workbook" stream of BIFF8
// records, its sheets each declaring the rows and columns asked for.

#include <QByteArray>
#include <QList>

#include <cstdint>

namespace pelmar::fuzz {

inline void legacyPut(QByteArray& out, qsizetype at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + i] = char((value >> (8 * i)) & 0xff);
}

inline QByteArray legacyRecord(std::uint16_t type, const QByteArray& body)
{
    QByteArray out(4, '\0');
    legacyPut(out, 0, type, 2);
    legacyPut(out, 2, std::uint32_t(body.size()), 2);
    return out + body;
}

// BIFF8's DIMENSION record: the last row and column, one past each.
inline QByteArray legacyDimension(std::uint32_t rows, std::uint16_t columns)
{
    QByteArray body(14, '\0');
    legacyPut(body, 4, rows, 4);
    legacyPut(body, 10, columns, 2);
    return legacyRecord(0x0200, body);
}

struct LegacySheet {
    std::uint32_t rows = 1;
    std::uint16_t columns = 1;
};

// The workbook stream: its globals (a BOF, a BOUNDSHEET per sheet, an EOF)
// and a substream per sheet (BOF, DIMENSION, EOF), padded to 4096 bytes
// so it lies in the file's regular sectors.
inline QByteArray legacyStream(const QList<LegacySheet>& sheets)
{
    QByteArray bof(16, '\0');
    legacyPut(bof, 0, 0x0600, 2);
    legacyPut(bof, 2, 0x0005, 2);
    QByteArray globals = legacyRecord(0x0809, bof);
    QList<qsizetype> places;
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const QByteArray name = "S" + QByteArray::number(i + 1);
        QByteArray body(8, '\0');
        legacyPut(body, 6, std::uint32_t(name.size()), 1);
        places.append(globals.size() + 4);
        globals += legacyRecord(0x0085, body + name);
    }
    globals += legacyRecord(0x000a, {});
    QByteArray stream = globals;
    QByteArray sheetBof = bof;
    legacyPut(sheetBof, 2, 0x0010, 2);
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        legacyPut(stream, places[i], std::uint32_t(stream.size()), 4);
        stream += legacyRecord(0x0809, sheetBof) + legacyDimension(sheets[i].rows, sheets[i].columns)
            + legacyRecord(0x000a, {});
    }
    if (stream.size() < 4096)
        stream += QByteArray(4096 - stream.size(), '\0');
    return stream;
}

// A workbook stream whose sheets hold `records` each (between their BOF
// and EOF), and `strays` BOUNDSHEETs whose offset starts no sheet; BIFF8
// unless `biff` says otherwise.
inline QByteArray legacyStreamOf(const QList<QByteArray>& records, int strays = 0, std::uint16_t biff = 0x0600)
{
    QByteArray bof(16, '\0');
    legacyPut(bof, 0, biff, 2);
    legacyPut(bof, 2, 0x0005, 2);
    QByteArray stream = legacyRecord(0x0809, bof);
    QList<qsizetype> places;
    for (qsizetype i = 0; i < records.size() + strays; ++i) {
        QByteArray body(8, '\0');
        legacyPut(body, 0, 0xfffff, 4);
        legacyPut(body, 6, 1, 1);
        places.append(stream.size() + 4);
        stream += legacyRecord(0x0085, body + "S");
    }
    stream += legacyRecord(0x000a, {});
    QByteArray sheetBof = bof;
    legacyPut(sheetBof, 2, 0x0010, 2);
    for (qsizetype i = 0; i < records.size(); ++i) {
        legacyPut(stream, places[i], std::uint32_t(stream.size()), 4);
        stream += legacyRecord(0x0809, sheetBof) + records[i] + legacyRecord(0x000a, {});
    }
    if (stream.size() < 4096)
        stream += QByteArray(4096 - stream.size(), '\0');
    return stream;
}

// A NUMBER cell at `row` and `column`.
inline QByteArray legacyNumber(std::uint16_t row, std::uint16_t column)
{
    QByteArray body(14, '\0');
    legacyPut(body, 0, row, 2);
    legacyPut(body, 2, column, 2);
    return legacyRecord(0x0203, body);
}

// A compound file (version 3, 512-byte sectors) holding `stream` as its
// "Workbook": sector 0 the allocation table, 1 the directory, the stream
// from 2 on (at most 125 sectors).
inline QByteArray legacyCompound(const QByteArray& stream)
{
    constexpr std::uint32_t end = 0xfffffffe, free = 0xffffffff, none = 0xffffffff;
    const qsizetype sectors = (stream.size() + 511) / 512;
    QByteArray header(512, '\0');
    header.replace(0, 8, QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8));
    legacyPut(header, 0x18, 0x3e, 2);
    legacyPut(header, 0x1a, 3, 2);
    legacyPut(header, 0x1c, 0xfffe, 2);
    legacyPut(header, 0x1e, 9, 2);
    legacyPut(header, 0x20, 6, 2);
    legacyPut(header, 0x2c, 1, 4);
    legacyPut(header, 0x30, 1, 4);
    legacyPut(header, 0x38, 4096, 4);
    legacyPut(header, 0x3c, end, 4);
    legacyPut(header, 0x44, end, 4);
    for (int i = 0; i < 109; ++i)
        legacyPut(header, 0x4c + 4 * i, i == 0 ? 0 : free, 4);
    QByteArray fat(512, '\0');
    for (int i = 0; i < 128; ++i)
        legacyPut(fat, 4 * i, free, 4);
    legacyPut(fat, 0, 0xfffffffd, 4);
    legacyPut(fat, 4, end, 4);
    for (qsizetype i = 0; i < sectors; ++i)
        legacyPut(fat, 4 * (2 + i), i + 1 == sectors ? end : std::uint32_t(3 + i), 4);
    QByteArray directory(512, '\0');
    const auto entry = [&](int index, const char* name, int type, std::uint32_t child, std::uint32_t start,
                           std::uint32_t size) {
        const qsizetype at = 128 * index;
        qsizetype length = 0;
        for (; name[length]; ++length)
            legacyPut(directory, at + 2 * length, std::uint8_t(name[length]), 2);
        legacyPut(directory, at + 0x40, std::uint32_t(2 * length + 2), 2);
        directory[at + 0x42] = char(type);
        directory[at + 0x43] = 1;
        legacyPut(directory, at + 0x44, none, 4);
        legacyPut(directory, at + 0x48, none, 4);
        legacyPut(directory, at + 0x4c, child, 4);
        legacyPut(directory, at + 0x74, start, 4);
        legacyPut(directory, at + 0x78, size, 4);
    };
    entry(0, "Root Entry", 5, 1, end, 0);
    entry(1, "Workbook", 2, none, 2, std::uint32_t(stream.size()));
    for (int i = 2; i < 4; ++i) {
        legacyPut(directory, 128 * i + 0x44, none, 4);
        legacyPut(directory, 128 * i + 0x48, none, 4);
        legacyPut(directory, 128 * i + 0x4c, none, 4);
    }
    QByteArray body = stream;
    body += QByteArray(sectors * 512 - stream.size(), '\0');
    return header + fat + directory + body;
}

inline QByteArray legacyWorkbook(const QList<LegacySheet>& sheets)
{
    return legacyCompound(legacyStream(sheets));
}

} // namespace pelmar::fuzz
