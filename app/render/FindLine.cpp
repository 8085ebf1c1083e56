#include "app/render/FindLine.h"

#include <algorithm>

namespace pelmar {

QList<TextRange> FindLine::find(QStringView text, QStringView needle)
{
    QList<TextRange> out;
    if (needle.isEmpty() || text.isEmpty())
        return out;
    // Search the lower-cased text when lower-casing keeps every unit in
    // place; otherwise search the original case-insensitively, so the
    // ranges always fit the text as shown.
    const QString lowered = text.toString().toLower();
    const bool sameLength = lowered.size() == text.size();
    const QStringView searched = sameLength ? QStringView(lowered) : text;
    const Qt::CaseSensitivity cs = sameLength ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype start = 0;
    while (start < searched.size()) {
        const qsizetype at = searched.indexOf(needle, start, cs);
        if (at < 0)
            break;
        out.append({at, needle.size()});
        start = at + needle.size();
    }
    return out;
}

QList<FindLine::Piece> FindLine::pieces(QStringView segment, qsizetype offset) const
{
    QList<Piece> out;
    const qsizetype spanEnd = offset + segment.size();
    qsizetype cursor = offset;
    for (int i = 0; i < ranges.size(); ++i) {
        const TextRange& range = ranges[i];
        const qsizetype start = std::max(range.location, cursor);
        const qsizetype end = std::min(range.end(), spanEnd);
        if (end <= start)
            continue;
        if (cursor < start)
            out.append({segment.mid(cursor - offset, start - cursor).toString(), Mark::none});
        out.append({segment.mid(start - offset, end - start).toString(),
                    current && *current == i ? Mark::current : Mark::match});
        cursor = end;
    }
    if (cursor < spanEnd)
        out.append({segment.mid(cursor - offset).toString(), Mark::none});
    return out;
}

} // namespace pelmar
