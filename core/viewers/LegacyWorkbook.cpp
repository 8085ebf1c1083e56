// The old binary workbooks (.xls) into the same sheets as the XML ones, with
// the same caps, from the listing their sandboxed reader writes. The reader
// may have been taken over by the file it read, so nothing it wrote is
// trusted: every line is checked, every cap applied here again.
#include "core/viewers/Workbook.h"

namespace pelmar {

namespace {

// A field with its escapes undone; none for a stray backslash.
std::optional<QString> legacyField(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == field.size())
            return std::nullopt;
        switch (field[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return std::nullopt;
        }
    }
    return QString::fromUtf8(out);
}

std::optional<qsizetype> legacyNumber(QByteArrayView field, qsizetype below)
{
    if (field.isEmpty() || field.size() > 10)
        return std::nullopt;
    qsizetype value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value >= below)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<Workbook> Workbook::readLegacyListing(QByteArrayView listing)
{
    Workbook out;
    qsizetype cells = maxCells;
    bool ended = false;
    for (qsizetype at = 0; at < listing.size();) {
        const qsizetype end = listing.indexOf('\n', at);
        if (ended || end < 0)
            return std::nullopt;
        const QByteArrayView line = listing.sliced(at, end - at);
        at = end + 1;
        QList<QByteArrayView> fields;
        for (qsizetype from = 0;;) {
            const qsizetype tab = line.indexOf('\t', from);
            fields.append(line.sliced(from, (tab < 0 ? line.size() : tab) - from));
            if (tab < 0 || fields.size() > 4)
                break;
            from = tab + 1;
        }
        const QByteArrayView kind = fields.first();
        if (kind == "E" && fields.size() == 1) {
            ended = true;
        } else if (kind == "S" && fields.size() == 2) {
            if (out.sheets.size() == maxSheets)
                return std::nullopt;
            const std::optional<QString> name = legacyField(fields[1]);
            if (!name)
                return std::nullopt;
            FilePreview::Sheet sheet;
            sheet.name = name->isEmpty() ? QStringLiteral("Sheet %1").arg(out.sheets.size() + 1) : *name;
            out.sheets.append(std::move(sheet));
        } else if (kind == "R" && fields.size() == 2 && !out.sheets.isEmpty()) {
            const std::optional<qsizetype> rows = legacyNumber(fields[1], maxSheetRows + 1);
            if (!rows)
                return std::nullopt;
            out.sheets.last().totalRows = *rows;
        } else if (kind == "C" && fields.size() == 4 && !out.sheets.isEmpty()) {
            const std::optional<qsizetype> r = legacyNumber(fields[1], FilePreview::maxRows);
            const std::optional<qsizetype> c = legacyNumber(fields[2], FilePreview::maxColumns);
            const std::optional<QString> text = legacyField(fields[3]);
            if (!r || !c || !text)
                return std::nullopt;
            FilePreview::Sheet& sheet = out.sheets.last();
            // Each row counts the empty cells before its last filled one.
            const qsizetype kept = *r < sheet.rows.size() ? sheet.rows.at(*r).size() : 0;
            const qsizetype adds = std::max<qsizetype>(*c + 1 - kept, 0);
            if (adds > cells) {
                out.cut = true;
                continue;
            }
            cells -= adds;
            while (sheet.rows.size() <= *r)
                sheet.rows.append(QStringList());
            QStringList& row = sheet.rows[*r];
            while (row.size() <= *c)
                row.append(QString());
            row[*c] = *text;
        } else {
            return std::nullopt;
        }
    }
    if (!ended || out.sheets.isEmpty())
        return std::nullopt;
    // A listing that names rows it stops short of counts those it holds.
    for (FilePreview::Sheet& sheet : out.sheets)
        sheet.totalRows = std::max(sheet.totalRows, sheet.rows.size());
    return out;
}

} // namespace pelmar
