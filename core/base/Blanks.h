#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace pelmar {

// Blanks: tabs and the space separators (no-break space included), never
// line breaks.
inline bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// The first character of `text` that is not white space (as `trimmed`
// tells it), or a null character when there is none: a check on how a text
// opens need not trim the whole of it.
inline QChar firstNonSpace(QStringView text)
{
    for (QChar c : text)
        if (!c.isSpace())
            return c;
    return QChar();
}

// Whether the text is empty or only white space (as `trimmed` tells it);
// stops at the first character that is not: nearly every text has one at
// the start, so no trimmed copy is worked out.
inline bool isWhitespaceOnly(QStringView text)
{
    for (QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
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
