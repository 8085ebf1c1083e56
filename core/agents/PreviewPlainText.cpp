// Markdown to plain one-line text, for sidebar rows and other previews.

#include "core/agents/Agent.h"
#include "core/agents/MarkdownText.h"
#include "core/agents/Preview.h"
#include "core/base/Graphemes.h"
#include "core/base/LockedBox.h"
#include "core/common/L10n.h"

#include <QHash>
#include <QRegularExpression>

#include <array>

namespace pelmar {

namespace {

constexpr qsizetype maxPreviewCharacters = 2000;
constexpr qsizetype plainTextCacheBound = 400;

struct Rule {
    QRegularExpression pattern;
    QString replacement;
    // A character every match contains; the rule is skipped when the text
    // lacks it (no rule ever adds one). Null for rules without one.
    QChar trigger;
};

// Applied in order, each to every match. (*ANY) makes "^" under (?m) and "."
// know every Unicode line break, not just the line feed.
const std::array<Rule, 16>& rules()
{
    static const std::array<Rule, 16> list = [] {
        const auto options = QRegularExpression::UseUnicodePropertiesOption;
        auto rule = [&](const char* pattern, const char* replacement, char trigger = 0) {
            Rule r{QRegularExpression(QStringLiteral("(*ANY)") + QString::fromUtf8(pattern), options),
                QString::fromUtf8(replacement), QChar(trigger)};
            r.pattern.optimize();
            return r;
        };
        return std::array<Rule, 16>{
            rule(R"(`+)", "", '`'),
            rule(R"(!\[([^\]]*)\]\([^)]*\))", R"(\1)", '['),
            rule(R"(\[([^\]]+)\]\([^)]*\))", R"(\1)", '['),
            rule(R"(\$\$((?:[^$\\]|\\[\s\S])+?)\$\$)", R"(\1)", '$'),
            rule(R"(\\\(([\s\S]+?)\\\))", R"(\1)", '\\'),
            rule(R"(\\\[([\s\S]+?)\\\])", R"(\1)", '\\'),
            rule(R"(\\\$)", "$", '\\'),
            rule(R"((?m)^\s{0,3}#{1,6}\s+)", "", '#'),
            rule(R"((?m)^\s{0,3}>\s?)", "", '>'),
            rule(R"((?m)^\s{0,3}(?:[-*+]|\d+[.)])\s+)", ""),
            rule(R"(\*\*([^*]+)\*\*)", R"(\1)", '*'),
            rule(R"(__([^_]+)__)", R"(\1)", '_'),
            rule(R"(~~([^~]+)~~)", R"(\1)", '~'),
            rule(R"(\*([^*\n]+)\*)", R"(\1)", '*'),
            rule(R"((?<!\w)_([^_\n]+)_(?!\w))", R"(\1)", '_'),
            rule(R"(\|)", " ", '|'),
        };
    }();
    return list;
}

LockedBox<QHash<QString, QString>>& plainTextCache()
{
    static LockedBox<QHash<QString, QString>> box;
    return box;
}

// Whether any rule can match: each needs one of these marks, or a numbered
// list item at the start of a line, where a line starts after any line
// break the rules' "^" knows.
bool mayHaveMarkup(QStringView text)
{
    bool lineStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'`': case u'[': case u'\\': case u'$': case u'#': case u'>': case u'*': case u'_': case u'~':
        case u'|': case u'+': case u'-':
            return true;
        default:
            break;
        }
        if (lineStart) {
            qsizetype j = i;
            // A line break ends the indent: the next line is tried on its own.
            while (j < text.size() && text[j].isSpace() && !MarkdownText::isLineBreak(text[j].unicode()))
                ++j;
            qsizetype digits = j;
            while (digits < text.size() && text[digits].isDigit())
                ++digits;
            if (digits > j && digits < text.size() && (text[digits] == u'.' || text[digits] == u')'))
                return true;
        }
        lineStart = MarkdownText::isLineBreak(c);
    }
    return false;
}

// The rules applied to `s`, then white space collapsed.
QString stripped(QString s)
{
    // Most texts of a chat are plain words: one pass tells.
    if (mayHaveMarkup(s))
        for (const Rule& rule : rules())
            if (rule.trigger.isNull() || s.contains(rule.trigger))
                s.replace(rule.pattern, rule.replacement);
    return std::move(s).simplified();
}

QString clean(const QString& text)
{
    return stripped(text.size() > maxPreviewCharacters ? Graphemes::prefix(text, maxPreviewCharacters).toString()
                                                       : text);
}

} // namespace

QString Preview::markdownWords(const QString& text)
{
    return stripped(text);
}

QString Preview::plainText(const QString& text)
{
    const auto hit = plainTextCache().withLock([&](const QHash<QString, QString>& map) -> std::optional<QString> {
        if (auto it = map.constFind(text); it != map.cend())
            return *it;
        return std::nullopt;
    });
    if (hit)
        return *hit;
    // Cleaning runs outside the lock; two callers may clean the same text at
    // once and store the same result.
    QString result = clean(text);
    plainTextCache().withLock([&](QHash<QString, QString>& map) {
        if (map.size() > plainTextCacheBound)
            map.clear();
        map.insert(text, result);
    });
    return result;
}

QString Agent::subtitle() const
{
    if (awaitingUserResponse && waitingReason && !waitingReason->isEmpty())
        return L10n::string("Waiting for you: %1").arg(*waitingReason);
    if (lastEntry) {
        if (auto line = Preview::lastEntryLine(*lastEntry); line && !line->isEmpty())
            return *line;
    }
    if (lastMessagePreview)
        return Preview::plainText(*lastMessagePreview);
    return description;
}

} // namespace pelmar
