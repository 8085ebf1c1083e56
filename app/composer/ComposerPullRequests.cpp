/*
 * Collects the pull requests that a chat's entries name, one per number, going from the last entry
 * back to the first. pullRequests passes each entry to composerPullEntry, which picks the source
 * by the entry's kind: a cloud agent's card, a rich-text document or plain text. Documents go
 * through composerPullWalk, which documentPullRequests also offers on its own. Each find carries a
 * rank, and the rank decides whose details are kept when a number turns up again.
 */
#include "app/composer/ComposerLists.h"

#include "core/agents/Entry.h"
#include "core/transcript/RichTextDocument.h"
#include "core/wire/JSON.h"

#include <cmath>

namespace pelmar::ComposerLists {

namespace {

// A higher rank wins. A plain link knows only number and address, while a card or a reference can
// bring a title too, so they replace a link to the same number.
enum ComposerPullRank { composerPullLink = 0, composerPullCard = 1, composerPullReference = 2 };

// Spaces and tabs off both ends.
QString composerPullTrimmed(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && (text[from] == u' ' || text[from] == u'\t'))
        ++from;
    while (to > from && (text[to - 1] == u' ' || text[to - 1] == u'\t'))
        --to;
    return text.mid(from, to - from);
}

// The result points into the given object and must not be used after that object is gone.
const QString* composerPullString(const JSON& object, QStringView key)
{
    const JSON* value = object.find(key);
    return value ? value->stringPtr() : nullptr;
}

// The array under `key` when every element is an object.
const JSON::Array* composerPullObjects(const JSON& node, QStringView key)
{
    const JSON* value = node.find(key);
    const JSON::Array* array = value ? value->arrayPtr() : nullptr;
    if (!array)
        return nullptr;
    // One element that isn't an object voids the whole array, so callers can read every element as
    // an object without checking.
    for (const JSON& element : *array) {
        if (!element.objectPtr())
            return nullptr;
    }
    return array;
}

void composerPullLinks(QList<RankedPullRequest>& out, const QString* text)
{
    // Accepts null so that callers can pass the result of composerPullString straight on.
    if (!text)
        return;
    for (ComposerMenus::PullRequest& pull : ComposerMenus::pullRequestLinks(*text))
        out.append(RankedPullRequest{std::move(pull), composerPullLink});
}

// Adds the node's own finds before those of its children, which gives document order. The root has
// depth 0, so nodes down to depth 64 are read and deeper ones skipped.
void composerPullWalk(QList<RankedPullRequest>& out, const JSON& node, int depth)
{
    // Documents come from other clients; a bound on nesting keeps a hostile
    // one from exhausting the stack.
    if (depth > 64)
        return;
    const JSON* attrsValue = node.find(u"attrs");
    // Falls back to an empty object, so the lookups below need no check for missing attributes.
    const JSON attrs = attrsValue && attrsValue->objectPtr() ? *attrsValue : JSON(JSON::Object());
    const QString* type = composerPullString(node, u"type");
    if (type && *type == u"prReference") {
        const JSON* number = attrs.find(u"prNumber");
        const std::optional<double> value = number ? number->numberValue() : std::nullopt;
        // A fraction is cut off, so 12.9 becomes 12. Infinity and NaN become 0, and pullRequests
        // drops numbers below 1.
        const double whole = value && std::isfinite(*value) ? std::trunc(*value) : 0.0;
        // A number past a 64-bit integer names no pull request anyone linked.
        if (value && whole >= -9223372036854775808.0 && whole < 9223372036854775808.0) {
            // Converting a double outside the 64-bit range is undefined, hence the check above.
            // Its upper bound is exclusive because 9223372036854775807 has no exact double and
            // would round up to 9223372036854775808.
            const qint64 n = qint64(whole);
            std::optional<QString> title;
            if (const QString* t = composerPullString(attrs, u"title")) {
                const QString trimmed = composerPullTrimmed(*t);
                if (!trimmed.isEmpty())
                    title = trimmed;
            }
            const QString* url = composerPullString(attrs, u"url");
            out.append(RankedPullRequest{ComposerMenus::PullRequest{n, url ? composerPullTrimmed(*url) : QString(), title},
                                         composerPullReference});
        }
    } else if (type && *type == u"text") {
        // Both the visible text and the targets of link marks are read, since a link may show
        // other words than its address. A link that shows its own address is therefore found
        // twice, and pullRequests merges the two.
        composerPullLinks(out, composerPullString(node, u"text"));
        if (const JSON::Array* marks = composerPullObjects(node, u"marks")) {
            for (const JSON& mark : *marks) {
                const QString* markType = composerPullString(mark, u"type");
                const JSON* markAttrs = mark.find(u"attrs");
                if (markType && *markType == u"link" && markAttrs && markAttrs->objectPtr())
                    composerPullLinks(out, composerPullString(*markAttrs, u"href"));
            }
        }
    }
    if (const JSON::Array* children = composerPullObjects(node, u"content")) {
        for (const JSON& child : *children)
            composerPullWalk(out, child, depth + 1);
    }
}

// The pull requests of one entry, each with its rank.
QList<RankedPullRequest> composerPullEntry(const Entry& entry, const QHash<QString, CloudAgentInfo>& cards)
{
    QList<RankedPullRequest> found;
    const JSON* message = entry.raw.find(u"message");
    const QString* messageType = message ? composerPullString(*message, u"type") : nullptr;
    if (entry.kind == u"send-message" && messageType && *messageType == u"cloud-agent") {
        const QString* bcId = composerPullString(*message, u"bcId");
        // A missing or empty id is treated like an unknown card. Such a message, or a card without
        // a number, matches none of the later branches and yields nothing.
        const auto card = bcId && !bcId->isEmpty() ? cards.constFind(*bcId) : cards.cend();
        if (card != cards.cend() && card->pullRequestNumber) {
            std::optional<QString> title;
            if (!card->name.isEmpty()) {
                title = card->name;
            } else if (const QString* t = composerPullString(*message, u"title")) {
                const QString trimmed = composerPullTrimmed(*t);
                if (!trimmed.isEmpty())
                    title = trimmed;
            }
            found.append(RankedPullRequest{
                ComposerMenus::PullRequest{*card->pullRequestNumber, card->pullRequestURL, title}, composerPullCard});
            return found;
        }
    }
    if (entry.kind == u"message") {
        const QString* richText = composerPullString(entry.raw, u"richText");
        if (richText) {
            if (const std::optional<JSON> document = Chat::richTextDocument(*richText)) {
                // A document that can be read replaces the plain content, even if it names no pull
                // request. The content is used only when there is no rich text or it can't be
                // parsed.
                composerPullWalk(found, *document, 0);
                return found;
            }
        }
        composerPullLinks(found, composerPullString(entry.raw, u"content"));
    } else if (entry.kind == u"send-message" && messageType && *messageType == u"text") {
        composerPullLinks(found, composerPullString(*message, u"content"));
    } else if (entry.kind == u"notice") {
        composerPullLinks(found, composerPullString(entry.raw, u"text"));
    }
    return found;
}

} // namespace

// Keeps duplicates and ranks as found, unlike pullRequests, which merges by number.
QList<RankedPullRequest> documentPullRequests(const JSON& node)
{
    QList<RankedPullRequest> found;
    composerPullWalk(found, node, 0);
    return found;
}

QList<ComposerMenus::PullRequest> pullRequests(const QList<Entry>& entries, const QHash<QString, CloudAgentInfo>& cards)
{
    // QHash has no fixed order, so the separate list keeps the numbers in the order they were
    // first met.
    QHash<qint64, RankedPullRequest> table;
    QList<qint64> order;
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        for (RankedPullRequest& found : composerPullEntry(entries[i], cards)) {
            if (found.pull.number < 1)
                continue;
            // A repeated number replaces the stored details only with a strictly higher rank; on a
            // tie the first find stays, which comes from the later entry. If the last entry links
            // to 7 and an earlier one holds a titled reference to 7, the result has the
            // reference's title but keeps 7 in first place.
            const auto it = table.find(found.pull.number);
            if (it == table.end()) {
                order.append(found.pull.number);
                table.insert(found.pull.number, std::move(found));
            } else if (it->rank < found.rank) {
                *it = std::move(found);
            }
        }
    }
    QList<ComposerMenus::PullRequest> pulls;
    pulls.reserve(order.size());
    for (const qint64 number : order)
        pulls.append(table.value(number).pull);
    return pulls;
}

} // namespace pelmar::ComposerLists
