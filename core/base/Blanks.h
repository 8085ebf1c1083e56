#pragma once

#include <QChar>

namespace pelmar {

// Blanks: tabs and the space separators (no-break space included), never
// line breaks.
inline bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace pelmar
