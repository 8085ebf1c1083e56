#pragma once

#include <QChar>
#include <QString>

namespace pelmar {

// Blanks: tabs and the space separators (no-break space included), never
// line breaks.
inline bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// The text without the plain spaces and tabs at either end; other white
// space (line breaks, no-break spaces) stays.
inline QString trimmedOfSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace pelmar
