/*
 * Walks the demo's chats under the state lock and collects hits, each a time with its JSON answer.
 * The query is cut into lower-case terms once; a candidate text is lowered too and kept only if it
 * contains all of them. With media set the candidates are names of attached files, otherwise the
 * words of messages. The hits are sorted by time before the overall limit is applied, so that
 * limit doesn't favour the chats walked first.
 */
#include "core/demo/DemoBackend.h"

#include "core/agents/Preview.h"
#include "core/base/Graphemes.h"
#include "core/demo/DemoState.h"
#include "core/wire/JSONRead.h"

#include <algorithm>

// Search over the demo's chats: messages by their words, files by their
// names. Every term must appear, in any order and any case.

namespace pelmar {

namespace {

constexpr qsizetype maxHits = 50;
// Applies to messages only; the walk over files has no limit per chat.
constexpr qsizetype maxHitsPerChat = 5;
constexpr qsizetype snippetLead = 30;
constexpr qsizetype snippetLength = 90;

struct Hit {
    double time = 0;
    JSON value;
};

// Splits at spaces alone and drops empty pieces, so "Q3  Report" gives "q3" and "report", and a
// blank query gives no terms.
QStringList termsOf(const QString& query)
{
    return query.toLower().split(u' ', Qt::SkipEmptyParts);
}

// The words a message shows, or none for an entry that is no message.
std::optional<QString> messageText(const JSON& raw)
{
    if (const QString* content = JSONRead::string(raw, u"content"))
        return *content;
    const JSON* message = JSONRead::object(raw, u"message");
    if (message && JSONRead::hasText(*message, u"type", u"text")) {
        if (const QString* content = JSONRead::string(*message, u"content"))
            return *content;
    }
    return std::nullopt;
}

// About 90 characters around the first term, white space made single
// spaces, with "…" where the text goes on.
QString snippet(const QString& text, const QString& lower, const QString& term)
{
    // Lowering can change a text's length in UTF-16 units ("İ" becomes two), so an offset into
    // lower may not fit text. The match is turned into a character index, which is then looked up
    // in the boundaries of text.
    const QList<qsizetype> lowerBounds = Graphemes::boundaries(lower);
    const qsizetype at = lower.indexOf(term);
    // The last boundary not past the match: with boundaries 0, 1, 3, 4 and a match at 3,
    // upper_bound stops at index 3 and the result is 2.
    const qsizetype character = std::upper_bound(lowerBounds.begin(), lowerBounds.end(), at) - lowerBounds.begin() - 1;
    const QList<qsizetype> bounds = Graphemes::boundaries(text);
    const qsizetype characters = bounds.size() - 1;
    // In a text of 200 characters a match at 100 gives 70 to 160, with "…" on both sides; one at
    // 10 gives 0 to 90, with it only at the end.
    const qsizetype start = std::clamp<qsizetype>(character - snippetLead, 0, characters);
    const qsizetype end = std::min(start + snippetLength, characters);
    QString piece = text.mid(bounds[start], bounds[end] - bounds[start]).simplified();
    if (start > 0)
        piece.prepend(u'…');
    if (start + snippetLength < characters)
        piece.append(u'…');
    return piece;
}

// Expects the extension in lower case and without its dot, as extensionOf returns it; an empty one
// counts as a document.
QString kindOf(const QString& ext)
{
    static const QStringList images = {"png", "jpg", "jpeg", "gif", "webp", "heic"};
    if (images.contains(ext))
        return QStringLiteral("image");
    if (ext == u"pdf")
        return QStringLiteral("pdf");
    if (ext == u"md")
        return QStringLiteral("markdown");
    if (ext == u"csv" || ext == u"xlsx")
        return QStringLiteral("table");
    return QStringLiteral("document");
}

// The text after the last dot of a file name; none for a name whose only
// dot starts it.
QString extensionOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.mid(dot + 1).toLower() : QString();
}

JSON newestFirst(QList<Hit> hits)
{
    // Stable, so hits with equal times keep the order the walk found them in.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.time > b.time; });
    JSON::Array answer;
    for (qsizetype i = 0; i < std::min(hits.size(), maxHits); ++i)
        answer.append(hits[i].value);
    return JSON(answer);
}

// Plain substring matching: "port" is found in "report". No terms would match any text, so search
// has to answer early on an empty list.
bool containsAll(const QString& lower, const QStringList& terms)
{
    return std::all_of(terms.begin(), terms.end(), [&](const QString& term) { return lower.contains(term); });
}

} // namespace

JSON DemoBackend::search(const QString& query, bool media) const
{
    const QStringList terms = termsOf(query);
    if (terms.isEmpty())
        return JSON(JSON::Array());

    return d->locked([&](const State& state) {
        QList<Hit> hits;
        for (auto chat = state.transcripts.cbegin(); chat != state.transcripts.cend(); ++chat) {
            if (media) {
                for (const Entry& entry : chat.value()) {
                    // A path on the entry itself comes first; an attachment's url is read only
                    // when there is none.
                    std::optional<QString> path = JSONRead::text(entry.raw, u"file_path");
                    if (!path) {
                        const JSON* message = JSONRead::object(entry.raw, u"message");
                        if (message && JSONRead::hasText(*message, u"type", u"attachment"))
                            path = JSONRead::text(*message, u"url");
                    }
                    if (!path)
                        continue;
                    const QString fileName = fileNameFromPath(*path);
                    if (!containsAll(fileName.toLower(), terms))
                        continue;
                    const QString ext = extensionOf(fileName);
                    const double time = entry.timestampMs().value_or(0);
                    hits.append({time, JSON::object({{"agentId", chat.key()},
                                                     {"entryId", entry.id},
                                                     {"fileName", fileName},
                                                     {"ext", QString(QStringLiteral(".") + ext)},
                                                     {"kind", kindOf(ext)},
                                                     {"timestampMs", time}})});
                }
                continue;
            }
            qsizetype found = 0;
            // Walks backwards so that the five kept are the chat's last matches; entries that are
            // skipped don't count towards the five.
            for (auto it = chat.value().crbegin(); it != chat.value().crend() && found < maxHitsPerChat; ++it) {
                const std::optional<QString> text = messageText(it->raw);
                if (!text || text->isEmpty())
                    continue;
                // Messages between agents and the lines of calls are not the
                // user's conversation.
                if (it->hasParty(u"toAgent") || it->hasParty(u"fromAgent"))
                    continue;
                const QString lower = text->toLower();
                if (!containsAll(lower, terms))
                    continue;
                ++found;
                // An entry without a time counts as 0 and so sorts behind the dated ones.
                const double time = it->timestampMs().value_or(0);
                hits.append({time, JSON::object({{"agentId", chat.key()},
                                                 {"entryId", it->id},
                                                 {"role", it->isFromUser() ? "user" : "assistant"},
                                                 {"timestampMs", time},
                                                 {"snippet", snippet(*text, lower, terms.first())}})});
            }
        }
        return newestFirst(hits);
    });
}

} // namespace pelmar
