#include "core/localexec/AutoReviewCard.h"

#include "core/common/L10n.h"
#include "core/localexec/Patterns.h"

#include <QStringBuilder>
#include <QUrl>

#include <tuple>
#include <unicode/uchar.h>
#include <utility>

namespace pelmar::AutoReviewCard {

namespace {

constexpr qsizetype maxRuleUnits = 1000;
constexpr qsizetype maxRules = 20;

// The first `units` UTF-16 code units, a surrogate pair cut in half
// becoming one replacement character.
QString firstUnits(const QString& text, qsizetype units)
{
    QString cut = text.left(units);
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.back() = QChar::ReplacementCharacter;
    return cut;
}

const QString localComputerSummary = QStringLiteral("Run a command on your local computer");
const QString pelmarComputerSummary = QStringLiteral("Run a command on Pelmar's computer");

} // namespace

std::pair<QString, Subject> title(const std::optional<QString>& surface)
{
    if (surface == u"host_shell" || surface == u"box_shell")
        return {L10n::string("The agent wants to run a command"), Subject::Command};
    if (surface == u"mcp")
        return {L10n::string("The agent wants to use a connected service"), Subject::Details};
    if (surface == u"subagent")
        return {L10n::string("The agent wants to run a task"), Subject::Details};
    return {L10n::string("Auto-review Paused This Action"), Subject::Details};
}

std::optional<QString> location(const std::optional<QString>& surface)
{
    if (surface == u"host_shell")
        return L10n::string("Runs on your local computer");
    if (surface == u"box_shell" || surface == u"computer")
        return L10n::string("Runs on Pelmar's computer");
    return std::nullopt;
}

std::optional<std::pair<BadgeKind, QString>> badge(const QString& status)
{
    if (status == u"approved")
        return std::pair{BadgeKind::Success, L10n::string("Allowed once")};
    if (status == u"always")
        return std::pair{BadgeKind::Success, L10n::string("Always allowed")};
    if (status == u"denied")
        return std::pair{BadgeKind::Danger, L10n::string("Denied")};
    if (status == u"expired")
        return std::pair{BadgeKind::Muted, L10n::string("Expired")};
    if (status == u"pending")
        return std::nullopt;
    return std::pair{BadgeKind::Muted, L10n::string("Status unavailable")};
}

bool isGenericSummary(const QString& summary)
{
    if (summary == localComputerSummary || summary == pelmarComputerSummary ||
        summary == u"Run a command on the agent's VM")
        return true;
    if (summary == L10n::string("Run a command on your local computer") ||
        summary == L10n::string("Run a command on Pelmar's computer"))
        return true;
    if (summary.startsWith(u"Run \u201C") || summary.startsWith(u"Run \""))
        return true;
    return Patterns::compiled(QStringLiteral("^Use .+ tool .+ with ")).match(summary).hasMatch();
}

QString truncatedCommand(const QString& text)
{
    if (text.size() <= commandPreviewLimit)
        return text;
    return firstUnits(text, commandPreviewLimit) %
           L10n::string("...[%1 chars omitted]...").arg(text.size() - commandPreviewLimit);
}

namespace {

// Whether a character is written out rather than drawn: it draws nothing,
// changes the order of what follows, looks like a space or like nothing at
// all, has no agreed look (private use, unassigned, a lone surrogate), or
// looks like the mark a line feed is drawn as.
bool isUnseen(char32_t code)
{
    switch (QChar::category(code)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    case QChar::Separator_Space:
        return code != u' ';
    default:
        break;
    }
    // Every character Unicode says a renderer may draw as nothing (the
    // grapheme joiner, Hangul fillers, variation selectors, the invisible
    // Khmer vowels and the rest, by the property itself), the blank
    // braille pattern, and the line feed's own mark.
    return u_hasBinaryProperty(UChar32(code), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || code == 0x2800 || code == 0x23CE;
}

// The code point at `i` and how many units it takes.
std::pair<char32_t, qsizetype> codePointAt(const QString& text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text.at(i + 1)), 2};
    return {c.unicode(), 1};
}

// Whether the text holds a character `visible` writes out, and whether it
// holds a line feed.
std::pair<bool, bool> scanned(const QString& text)
{
    bool hidden = false;
    bool lineBreaks = false;
    for (qsizetype i = 0; i < text.size() && !(hidden && lineBreaks);) {
        const auto [code, units] = codePointAt(text, i);
        if (code == u'\n')
            lineBreaks = true;
        else if (isUnseen(code))
            hidden = true;
        i += units;
    }
    return {hidden, lineBreaks};
}

bool isRightToLeft(char32_t code)
{
    const QChar::Direction direction = QChar::direction(code);
    return direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirAN;
}

// A command drawn left to right whatever its letters: every run of
// right-to-left characters (with the marks on them) isolated, so it can't
// carry the neutral characters and digits around it into its own order or
// mirror them; each line then starts with a left-to-right mark, so no line
// takes its direction from its first letter.
QString leftToRight(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    bool inRun = false;
    bool isolated = false;
    for (qsizetype i = 0; i < text.size();) {
        const auto [code, units] = codePointAt(text, i);
        const bool rtl = isRightToLeft(code);
        const bool mark = QChar::direction(code) == QChar::DirNSM;
        if (rtl && !inRun) {
            out += QChar(0x2067);
            inRun = isolated = true;
        } else if (inRun && !rtl && !mark) {
            out += QChar(0x2069);
            inRun = false;
        }
        out += QStringView(text).sliced(i, units);
        i += units;
    }
    if (inRun)
        out += QChar(0x2069);
    if (!isolated)
        return text;
    out.replace(u'\n', QStringLiteral("\n\u200E"));
    return QChar(0x200E) + out;
}

} // namespace

Visible visible(const QString& text, Breaks breaks)
{
    Visible result;
    result.text.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        auto [code, units] = codePointAt(text, i);
        if (code == u'\n') {
            result.lineBreaks = true;
            if (breaks == Breaks::Kept) {
                result.text += QStringView(u"\u23CE\n");
            } else {
                // A run is one mark with its count, so a wall of breaks
                // can't push what follows out of a one-line view; a space
                // after the count keeps it apart from a digit that follows.
                qsizetype run = 1;
                while (i + run < text.size() && text.at(i + run) == u'\n')
                    ++run;
                result.text += u'\u23CE';
                if (run > 1) {
                    result.text += u" \u00D7" % QString::number(run);
                    if (i + run < text.size())
                        result.text += u' ';
                }
                units = run;
            }
        } else if (code == u'\\') {
            // Backslashes typed before a "u", or before a character written
            // out, are doubled: "\u202E" on screen is then only ever a
            // character written out, never the same six characters typed.
            qsizetype run = 1;
            while (i + run < text.size() && text.at(i + run) == u'\\')
                ++run;
            bool doubled = false;
            if (i + run < text.size()) {
                const char32_t next = codePointAt(text, i + run).first;
                doubled = next == u'u' || isUnseen(next);
            }
            result.text += QString(doubled ? run * 2 : run, u'\\');
            units = run;
        } else if (isUnseen(code)) {
            result.hidden = true;
            const QString hex = QString::number(uint(code), 16).toUpper();
            result.text += code > 0xFFFF ? QString(u"\\u{" % hex % u'}') : QString(u"\\u" % hex.rightJustified(4, u'0'));
        } else {
            result.text += QStringView(text).sliced(i, units);
        }
        i += units;
    }
    return result;
}

Visible shownCommand(const QString& text, Breaks breaks)
{
    // The warning comes from the whole command: what lies past the cut runs
    // too.
    Visible shown = visible(truncatedCommand(text), breaks);
    std::tie(shown.hidden, shown.lineBreaks) = scanned(text);
    shown.text = leftToRight(shown.text);
    return shown;
}

QString hiddenCharactersWarning()
{
    return L10n::string("Contains hidden or reordering characters");
}

std::optional<QString> ruleAddedNote(const QString& status, const std::optional<QString>& cleanedRule)
{
    if (status != u"always")
        return std::nullopt;
    if (cleanedRule)
        return L10n::string("A rule always allowing this was added to your Auto-review settings: \u201C%1\u201D")
            .arg(*cleanedRule);
    return L10n::string("A rule always allowing this was added to your Auto-review settings");
}

QString normalizedURL(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return text;
    QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.contains(u':'))
        host = u'[' % host % u']';
    QString result = url.scheme().toLower() % u"://" % host;
    if (url.port() >= 0)
        result += u':' % QString::number(url.port());
    const QString path = url.path(QUrl::FullyEncoded);
    result += path.isEmpty() ? QStringLiteral("/") : path;
    return result;
}

QString redact(const QString& text)
{
    using Patterns::compiled;
    using Patterns::replaceAll;
    const auto caseless = QRegularExpression::CaseInsensitiveOption;
    QString result = replaceAll(text, compiled(QStringLiteral(R"re(https?://[^\s"'`]+)re"), caseless),
                                [](const QRegularExpressionMatch& match) { return normalizedURL(match.captured(0)); });
    // A value may be "Bearer <token>": both words go, or the token would be
    // left in the clear behind its name.
    result = Patterns::replaceKeepingGroup1(
        result,
        compiled(QStringLiteral(
                     R"re(((?:--)?(?:api[_-]?key|authorization|credential|password|secret|signature|token)\s*(?:=|:|\s)\s*)(?:"[^"]*"|'[^']*'|bearer\s+[^\s"'`]+|[^\s]+))re"),
                 caseless),
        QStringLiteral("\u2026"));
    result = replaceAll(result, compiled(QStringLiteral(R"re(\bBearer\s+[^\s"'`]+)re"), caseless),
                        QStringLiteral("Bearer \u2026"));
    result = replaceAll(result,
                        compiled(QStringLiteral(R"re(\b(?:sk[-_]|gh[pousr]_|xox[baprs]-|AIza)[A-Za-z0-9+/_=-]+)re"),
                                 caseless),
                        QStringLiteral("\u2026"));
    return result;
}

std::optional<QString> cleanRule(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString oneLine =
        Patterns::replaceAll(redact(trimmed), Patterns::compiled(QStringLiteral(R"re(\s+)re")), QStringLiteral(" "))
            .trimmed();
    if (oneLine.isEmpty())
        return std::nullopt;
    return oneLine;
}

QString limitRule(const QString& text)
{
    return firstUnits(text.trimmed(), maxRuleUnits);
}

QStringList normalizedRules(const QStringList& rules)
{
    QStringList taken;
    for (const QString& rule : rules) {
        const QString limited = limitRule(rule);
        if (limited.isEmpty() || taken.contains(limited))
            continue;
        taken.append(limited);
        if (taken.size() == maxRules)
            break;
    }
    return taken;
}

AutoReviewInstructions addingAllowRule(const QString& rule, const AutoReviewInstructions& instructions)
{
    const QString limited = limitRule(rule);
    if (limited.isEmpty() || instructions.allow.contains(limited))
        return instructions;
    QStringList allow = instructions.allow;
    allow.append(limited);
    while (allow.size() > maxRules)
        allow.removeFirst();
    AutoReviewInstructions result = instructions;
    result.allow = normalizedRules(allow);
    result.ask = normalizedRules(instructions.ask);
    return result;
}

} // namespace pelmar::AutoReviewCard
