/*
 * Cuts long text to a number of characters or of lines, counting whole characters through
 * Graphemes, and reports whether anything was left out.
 */
#include "core/transcript/TextLimits.h"

#include "core/base/Graphemes.h"

namespace pelmar::Chat {

LimitedText limitText(const QString& text, qsizetype limit)
{
    // No text has more characters than UTF-16 units.
    const QStringView head = Graphemes::prefix(text, std::max<qsizetype>(limit, 0));
    if (head.size() == text.size())
        return {text, false};
    const qsizetype lineBreak = head.lastIndexOf(u'\n');
    // With a limit of 10, more than 8 characters must stand before the break; an earlier break
    // would waste too much of the limit.
    if (lineBreak >= 0 && Graphemes::count(head.left(lineBreak)) > limit * 4 / 5)
        return {head.left(lineBreak).toString(), true};
    // The ellipsis comes on top of the limit.
    return {head.toString() + u'\u2026', true};
}

LimitedText limitLines(const QString& text, qsizetype maxLines, qsizetype maxLineLength)
{
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    QStringList kept;
    bool cut = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A trailing line break counts as one more, empty line: "a\nb\n" at two lines becomes
        // "a\nb" and is cut.
        if (kept.size() >= maxLines) {
            cut = true;
            break;
        }
        const QStringView line = lines[i];
        const QStringView head = Graphemes::prefix(line, std::max<qsizetype>(maxLineLength, 0));
        if (head.size() < line.size()) {
            kept.append(head.toString() + u'\u2026');
            cut = true;
        } else {
            kept.append(line.toString());
        }
    }
    return {kept.join(u'\n'), cut};
}

} // namespace pelmar::Chat
