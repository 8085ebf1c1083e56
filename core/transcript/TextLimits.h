#pragma once

#include <QString>
#include <QStringList>

namespace pelmar {

namespace Chat {

struct LimitedText {
    QString text;
    bool cut = false;
    bool operator==(const LimitedText&) const = default;
};

// The text cut to `limit` characters: at its last line break when that
// keeps more than four fifths of the limit, else with "…" appended.
LimitedText limitText(const QString& text, qsizetype limit);
// The text cut to `maxLines` lines of at most `maxLineLength` characters
// each, an over-long line ending in "…".
LimitedText limitLines(const QString& text, qsizetype maxLines, qsizetype maxLineLength);

} // namespace Chat

} // namespace pelmar
