#include "core/transcript/RunFlags.h"

#include "core/base/Blanks.h"
#include "core/common/ChatCalendar.h"
#include "core/transcript/DisplayItem.h"
#include "core/transcript/Emoji.h"
#include "core/transcript/IdTable.h"
#include "core/wire/JSONRead.h"
#include "core/transcript/PlainText.h"
#include "core/transcript/Stamps.h"

#include <QHashFunctions>
#include <QRegularExpression>

#include <array>

namespace pelmar {

size_t qHash(const RunFlags& flags, size_t seed)
{
    return qHashMulti(seed, flags.startsGroup, flags.continuesPrevious, flags.continuesNext, flags.aboveThreadChip);
}

namespace Chat {

namespace {

using namespace JSONRead;

// The joining test and writer key of one entry, worked out once per pass;
// the key views the entry, which the pass's items keep alive.
struct RunWriter {
    WriterKeyParts key;
    bool joins = false;
};

RunWriter writerOf(const EntryFacts& facts)
{
    return {writerKeyParts(facts), canJoinRun(facts)};
}

bool hasReactions(const EntryFacts& facts)
{
    if (const JSON::Array* list = facts.reactions ? facts.reactions->arrayPtr() : nullptr)
        for (const JSON& reaction : *list)
            if (textPtr(reaction, u"emoji"))
                return true;
    return false;
}

} // namespace

bool isImagesOnly(const QString& text)
{
    // The first character that is not white space must go with a picture
    // reference, and only one that starts there can take it: a text that
    // does not open with "![" keeps its first word. Most texts fail at that
    // character, found without trimming the whole text.
    if (firstNonSpace(text) != u'!')
        return false;
    const QStringView trimmed = QStringView(text).trimmed();
    if (!trimmed.startsWith(u"!["))
        return false;
    static const QRegularExpression picture(QStringLiteral(R"(!\[[^\]]*\]\([^)]*\))"));
    QString rest = trimmed.toString();
    rest.remove(picture);
    return QStringView(rest).trimmed().isEmpty();
}

namespace {

bool isLoneLink(const EntryFacts& facts)
{
    if (facts.is(EntryKind::SendMessage)) {
        if (!facts.isPosted(EntryFacts::Posted::Text) || facts.streaming || facts.postedImages)
            return false;
        return facts.loneLink().has_value();
    }
    if (facts.is(EntryKind::Message)) {
        if (!facts.hasUserRole())
            return false;
        auto present = [](const JSON* member) { return member && !member->isNull(); };
        if (present(facts.fromUser) || present(facts.channel()) || facts.isAgentExchange())
            return false;
        return facts.loneLink().has_value();
    }
    return false;
}

// The entry's own text, empty when it has none.
const QString& ownText(const EntryFacts& facts)
{
    static const QString none;
    const QString* text = facts.content();
    return text ? *text : none;
}

bool isJumboEmoji(const EntryFacts& facts)
{
    if (!facts.is(EntryKind::Message) || !facts.hasMembers())
        return false;
    if (!facts.hasUserRole() || facts.isAgentExchange() || facts.ownImages)
        return false;
    return facts.textMayBeSingleEmoji() && isSingleEmoji(ownText(facts));
}

} // namespace

bool isLoneLink(const Entry& entry)
{
    return isLoneLink(EntryFacts::of(entry));
}

bool isJumboEmoji(const Entry& entry)
{
    return isJumboEmoji(EntryFacts::of(entry));
}

bool canJoinRun(const EntryFacts& facts)
{
    if (facts.is(EntryKind::Message)) {
        if (facts.isAgentExchange() || isLoneLink(facts) || isJumboEmoji(facts))
            return false;
        return !(facts.textMayBeImagesOnly() && isImagesOnly(ownText(facts)));
    }
    if (facts.is(EntryKind::SendMessage))
        return facts.isPosted(EntryFacts::Posted::Text) && !isLoneLink(facts);
    return false;
}

bool canJoinRun(const Entry& entry)
{
    return canJoinRun(EntryFacts::of(entry));
}

QHash<QString, RunFlags> runFlags(const QList<EntryFacts>& entries, const ShownItems& shownItems,
                                  const IdTable<qint64>& replyCounts)
{
    using Kind = DisplayItem::Kind;
    const QList<ShownItems::Item>& items = shownItems.items;
    const QList<const EntryFacts*>& shown = shownItems.shown;
    QHash<QString, RunFlags> flags;
    flags.reserve(shown.size());

    auto isDivider = [](const ShownItems::Item& item) { return item.kind == Kind::Timestamp || item.kind == Kind::Unread; };
    auto hasReplies = [&](const EntryFacts& facts) {
        return !replyCounts.isEmpty() && replyCounts.contains(facts.entry->id, facts.idHash());
    };

    // Every entry is a neighbour of up to two items: the writer of each is
    // kept by its place among the entries, for the few places the walk is
    // near. An entry is asked about as the next item's neighbour, as its own
    // item and as the previous one's, all close together; a slot for every
    // entry was a long chat's worth of memory written before the walk began.
    // A writer asked about again after its slot was taken is worked out
    // again, to the same answer. Answers are copies: the next question may
    // take the slot.
    struct WriterSlot {
        const EntryFacts* facts = nullptr;
        RunWriter writer;
    };
    std::array<WriterSlot, 16> writerSlots;
    auto writerOfFacts = [&](const EntryFacts* facts) -> RunWriter {
        WriterSlot& slot = writerSlots[size_t(facts - entries.constData()) % writerSlots.size()];
        if (slot.facts != facts) {
            slot.facts = facts;
            slot.writer = writerOf(*facts);
        }
        return slot.writer;
    };

    // Each flag is filed under its entry's id, shared, which counts one more
    // reference in the id's own block: in a long chat that block, the entry
    // that holds the id and the entry's facts are out of the caches by now.
    // They are asked for some items ahead, each step a few items after the
    // one it needs, so that finding an address never waits on memory.
    constexpr qsizetype factsAhead = 24, entryAhead = 16, idAhead = 8;
    auto firstOf = [&](qsizetype at) -> const EntryFacts* {
        return at < items.size() && items[at].hasEntries() ? shown[items[at].begin] : nullptr;
    };
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (const EntryFacts* facts = firstOf(i + factsAhead))
            __builtin_prefetch(facts);
        if (const EntryFacts* facts = firstOf(i + entryAhead))
            __builtin_prefetch(facts->entry);
        if (const EntryFacts* facts = firstOf(i + idAhead))
            __builtin_prefetch(facts->entry->id.constData(), 1);
        const ShownItems::Item& item = items[i];
        if ((item.kind != Kind::Entry && item.kind != Kind::Attachments) || !item.hasEntries())
            continue;
        const EntryFacts* first = shown[item.begin];

        const EntryFacts* previous = nullptr;
        if (item.breakEntry)
            previous = item.breakEntry;
        else if (i > 0 && !isDivider(items[i - 1]) && items[i - 1].hasEntries())
            previous = shown[items[i - 1].end - 1];

        const EntryFacts* next = nullptr;
        if (i + 1 < items.size()) {
            const ShownItems::Item& following = items[i + 1];
            if (following.breakEntry)
                next = following.breakEntry;
            else if (!isDivider(following) && following.hasEntries())
                next = shown[following.begin];
        }

        RunFlags result;
        if (!JSONRead::is(first->speaker(), u"other")) {
            const RunWriter self = writerOfFacts(first);
            const std::optional<RunWriter> before = previous ? std::optional(writerOfFacts(previous)) : std::nullopt;
            const bool sameWriter = before && before->key == self.key;
            result.startsGroup = before && !sameWriter;
            if (self.joins) {
                result.continuesPrevious = sameWriter && before->joins && !hasReplies(*previous);
                if (next) {
                    const RunWriter after = writerOfFacts(next);
                    result.continuesNext = after.key == self.key && after.joins;
                }
                result.aboveThreadChip = hasReplies(*first) && !hasReactions(*first);
            }
        }
        flags.insert(first->entry->id, result);
    }
    return flags;
}

QHash<QString, RunFlags> runFlags(const QList<Entry>& mainLine, std::optional<double> unreadMark,
                                  const QSet<QString>& threadRoots, const ChatCalendar& calendar)
{
    const QList<EntryFacts> facts = classify(mainLine);
    IdTable<qint64> roots(threadRoots.size());
    for (const QString& root : threadRoots)
        roots.insert(root, 1);
    return runFlags(facts, shownItems(facts, unreadMark, calendar), roots);
}

} // namespace Chat

} // namespace pelmar
