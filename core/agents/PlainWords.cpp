/*
 * Sorts failure texts into plain and technical ones and replaces the technical ones. A text is
 * plain when it is short enough and no pattern matches it; looksTechnical, orFallback and forError
 * rest on that one test. forError goes a step further and tries to save the part before the first
 * ": ". The patterns and the two standard sentences are built once, on first use, and then shared.
 */
#include "core/agents/PlainWords.h"

#include "core/base/Blanks.h"
#include "core/base/Graphemes.h"
#include "core/common/L10n.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace pelmar::PlainWords {

namespace {

// Both limits count graphemes, so an accented letter or emoji made of several units counts once.
constexpr qsizetype maxPlainCharacters = 220;
constexpr qsizetype maxHeadCharacters = 80;

// The array size must equal the number of patterns: a slot left unfilled would hold an empty
// pattern, which matches every text and makes it technical.
const std::array<QRegularExpression, 11>& technicalPatterns()
{
    static const std::array<QRegularExpression, 11> list = [] {
        const auto unicode = QRegularExpression::UseUnicodePropertiesOption;
        const auto folded = unicode | QRegularExpression::CaseInsensitiveOption;
        // (*ANY): "." stops at every kind of line break, as it does in ICU.
        auto compile = [](const char* pattern, QRegularExpression::PatternOptions options) {
            // The (*ANY) prefix works only at the very start of a pattern, so it is put in front
            // here and not written in each one.
            QRegularExpression re(QStringLiteral("(*ANY)") + QString::fromUtf8(pattern), options);
            re.optimize();
            return re;
        };
        return std::array<QRegularExpression, 11>{
            compile(R"(\b(open ?ai|anthropic|claude|gemini|google ai|vertex|x\.?ai|grok|eleven ?labs|composio)"
                    R"(|fal\.ai|duffel|fly\.io|redis|postgres(ql)?|docker|novnc|websockify|livekit)\b)",
                folded),
            compile(R"(\b(insufficient_quota|quota|api[ _-]?key|credit balance|rate[ _-]?limit(ed)?|overloaded)"
                    R"(|tokens?|jetons?|max_tokens|context[ _-]?(length|window))\b)",
                folded),
            compile(R"(\b(status|code|http|error)\s*:?\s*\d{3,5}\b)", folded),
            compile(R"(\(\s*\d{3,5}\s*[:)])", folded),
            compile(R"(\banswered\b.*\b\d{3}\b)", folded),
            compile(R"(\b(TARN|PELMAR|VARDEL)_[A-Z_]+\b)", folded),
            compile(R"(\b[\w-]+\.(ts|js|mjs|py|swift|json|log)\b)", folded),
            compile(R"(https?://|localhost|127\.0\.0\.1|\bport\b)", folded),
            compile(R"(\b(gateway|proxy|endpoint|host bundle|npm|socket|websocket|vnc|json|stack ?trace)"
                    R"(|exception|traceback|undefined|null pointer|nil)\b)",
                folded),
            compile(R"(\bunauthori[sz]ed\b)", folded),
            compile(R"(^[a-z]+[A-Z][A-Za-z]*: )", unicode),
        };
    }();
    return list;
}

bool anyPatternMatches(const QString& text)
{
    return std::any_of(technicalPatterns().begin(), technicalPatterns().end(),
        [&](const QRegularExpression& re) { return re.match(text).hasMatch(); });
}

// Both conditions must hold; exactly 220 graphemes is still plain.
bool isPlain(const QString& text)
{
    return Graphemes::count(text) <= maxPlainCharacters && !anyPatternMatches(text);
}

QString trimmedBy(QStringView text, bool (*drop)(QChar))
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && drop(text.at(start)))
        ++start;
    while (end > start && drop(text.at(end - 1)))
        --end;
    return text.sliced(start, end - start).toString();
}

} // namespace

const QString& serviceUnavailable()
{
    // The static keeps the wording of the first call for the rest of the run.
    static const QString sentence =
        L10n::string("Pelmar isn\u2019t available at the moment. Try again in a little while.");
    return sentence;
}

const QString& agentUnavailable()
{
    static const QString sentence = L10n::string("Your agent couldn\u2019t answer right now. Try again in a little while.");
    return sentence;
}

// Does not trim, unlike the two functions below, so surrounding blanks count towards the limit.
bool looksTechnical(const QString& text)
{
    return !isPlain(text);
}

// A blank text comes back empty and not as the fallback, so the caller can still tell that there
// was no message.
QString orFallback(const QString& text, const QString& fallback)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return t;
    return isPlain(t) ? t : fallback;
}

// "Upload failed: HTTP 502" is technical because of the code, but its head "Upload failed" is
// plain, so the result is "Upload failed. Try again in a little while."
QString forError(const QString& text, const QString& fallback)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return t;
    if (isPlain(t))
        return t;
    const qsizetype colon = t.indexOf(QStringLiteral(": "));
    if (colon < 0)
        return fallback;
    const QString head = trimmedBy(QStringView(t).first(colon), isBlank);
    // The head must pass the patterns by itself, under the tighter limit of 80.
    if (head.isEmpty() || Graphemes::count(head) > maxHeadCharacters || anyPatternMatches(head))
        return fallback;
    // The sentence below adds its own period, so those of the head are stripped first.
    const QString bare = trimmedBy(head, [](QChar c) { return c == u'.'; });
    // A head of dots alone would make a sentence that begins with a period.
    if (bare.isEmpty())
        return fallback;
    return L10n::string("%1. Try again in a little while.").arg(bare);
}

} // namespace pelmar::PlainWords
