/*
 * Builds the text blocks that stand above and below a background shell's output. Both header and
 * footer take their times from timestamp, and header passes folder, command and title through
 * quote, so that a line break in a value can't split its line.
 */
#include "core/localexec/TerminalFile.h"

#include <QStringBuilder>

#include <algorithm>

namespace pelmar::TerminalFile {

// Escapes backslash, double quote, newline, carriage return and tab; other characters pass through
// unchanged.
QString quote(const QString& text)
{
    QString result;
    result.reserve(text.size() + 2);
    result += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            result += u"\\\\";
            break;
        case u'"':
            result += u"\\\"";
            break;
        case u'\n':
            result += u"\\n";
            break;
        case u'\r':
            result += u"\\r";
            break;
        case u'\t':
            result += u"\\t";
            break;
        default:
            result += c;
        }
    }
    result += u'"';
    return result;
}

QString timestamp(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QString header(qint64 pid, const QString& folder, const QString& command, const std::optional<QString>& title,
               const QString& status, const QDateTime& started, qint64 runningMs)
{
    QString text = u"---\npid: " % QString::number(pid) % u"\ncwd: " % quote(folder) % u"\ncommand: " %
                   quote(command) % u'\n';
    // A blank title leaves its line out, so an in-place rewrite must pass the same title.
    if (title && !title->trimmed().isEmpty())
        text += u"title: " % quote(*title) % u'\n';
    const qint64 shown = std::clamp<qint64>(runningMs, 0, maxShownMs);
    // Padding keeps the length fixed: 1500 becomes "1500" plus five spaces, as wide as the cap
    // 999999999. leftJustified doesn't cut, so a status must fit in nine characters.
    text += u"status: " % status.leftJustified(9) % u"\nstarted_at: " % timestamp(started) %
            u"\nrunning_for_ms: " % QString::number(shown).leftJustified(9) % u"\n---\n";
    return text;
}

QString footer(std::optional<int> exitCode, qint64 elapsedMs, const QDateTime& ended)
{
    return u"\n---\nexit_code: " % (exitCode ? QString::number(*exitCode) : QStringLiteral("unknown")) %
           u"\nelapsed_ms: " % QString::number(elapsedMs) % u"\nended_at: " % timestamp(ended) % u"\n---\n";
}

} // namespace pelmar::TerminalFile
