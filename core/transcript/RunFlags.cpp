#include "core/transcript/RunFlags.h"

#include "core/common/ChatCalendar.h"
#include "core/transcript/DisplayItem.h"
#include "core/transcript/Emoji.h"
#include "core/wire/JSONRead.h"
#include "core/transcript/PlainText.h"
#include "core/transcript/Stamps.h"

#include <QHashFunctions>
#include <QRegularExpression>

namespace pelmar {

size_t qHash(const RunFlags& flags, size_t seed)
{
    return qHashMulti(seed, flags.startsGroup, flags.continuesPrevious, flags.continuesNext, flags.aboveThreadChip);
}

namespace Chat {

namespace {

using namespace JSONRead;

bool noImages(const JSON& message)
{
    const JSON::Array* images = array(message, u"images");
    return !images || images->isEmpty();
}

// The joining test and writer key of one entry, worked out once per pass;
// the key views the entry, which the pass's items keep alive.
struct RunWriter {
    WriterKeyParts key;
    bool joins = false;
};

RunWriter writerOf(const Entry& entry)
{
    return {writerKeyParts(entry), canJoinRun(entry)};
}

bool hasReactions(const Entry& entry)
{
    if (const JSON::Array* list = array(entry.raw, u"reactions"))
        for (const JSON& reaction : *list)
            if (textPtr(reaction, u"emoji"))
                return true;
    return false;
}

} // namespace

bool isImagesOnly(const QString& text)
{
    const QStringView trimmed = QStringView(text).trimmed();
    if (trimmed.isEmpty())
        return false;
    // The first character is not white space, so it must go with a picture
    // reference, and only one that starts there can take it: a text that
    // does not open with "![" keeps its first word.
    if (!trimmed.startsWith(u"!["))
        return false;
    static const QRegularExpression picture(QStringLiteral(R"(!\[[^\]]*\]\([^)]*\))"));
    QString rest = trimmed.toString();
    rest.remove(picture);
    return QStringView(rest).trimmed().isEmpty();
}

bool isLoneLink(const Entry& entry)
{
    if (entry.is(EntryKind::SendMessage)) {
        if (!entry.raw.objectPtr() || entry.raw.objectPtr()->isEmpty())
            return false;
        const JSON* message = entry.raw.find(u"message");
        if (!message || !hasText(*message, u"type", u"text") || flag(entry.raw, u"streaming") || !noImages(*message))
            return false;
        return Chat::loneLink(stringOr(*message, u"content"), std::nullopt).has_value();
    }
    if (entry.is(EntryKind::Message)) {
        if (!hasText(entry.raw, u"role", u"user"))
            return false;
        if (nonNull(entry.raw, u"fromUser") || nonNull(entry.raw, u"channel") || isAgentExchange(entry))
            return false;
        return Chat::loneLink(stringOr(entry.raw, u"content"), optString(entry.raw, u"richText")).has_value();
    }
    return false;
}

bool isJumboEmoji(const Entry& entry)
{
    if (!entry.is(EntryKind::Message) || !entry.raw.objectPtr() || entry.raw.objectPtr()->isEmpty())
        return false;
    if (!hasText(entry.raw, u"role", u"user") || isAgentExchange(entry) || !noImages(entry.raw))
        return false;
    return isSingleEmoji(stringOr(entry.raw, u"content"));
}

bool canJoinRun(const Entry& entry)
{
    if (isLoneLink(entry))
        return false;
    if (entry.is(EntryKind::Message)) {
        if (isAgentExchange(entry) || isJumboEmoji(entry))
            return false;
        return !isImagesOnly(stringOr(entry.raw, u"content"));
    }
    if (entry.is(EntryKind::SendMessage)) {
        const JSON* message = entry.raw.find(u"message");
        return message && hasText(*message, u"type", u"text");
    }
    return false;
}

QHash<QString, RunFlags> runFlags(const QList<Entry>& mainLine, std::optional<double> unreadMark,
                                  const QSet<QString>& threadRoots, const ChatCalendar& calendar)
{
    using Kind = DisplayItem::Kind;
    const QList<DisplayItem> items = displayItems(mainLine, unreadMark, calendar);
    QHash<QString, RunFlags> flags;
    flags.reserve(items.size());

    auto isDivider = [](const DisplayItem& item) { return item.kind == Kind::Timestamp || item.kind == Kind::Unread; };

    // Every entry is a neighbour of up to two items: work out the writers of
    // each item's first and last entry and of its break entry once.
    struct ItemWriters {
        std::optional<RunWriter> first, last, breakEntry;
    };
    QList<ItemWriters> cache(items.size());
    auto firstWriter = [&](qsizetype i) -> const RunWriter& {
        auto& slot = cache[i].first;
        if (!slot)
            slot = writerOf(items[i].entries.first());
        return *slot;
    };
    auto lastWriter = [&](qsizetype i) -> const RunWriter& {
        if (items[i].entries.size() == 1)
            return firstWriter(i);
        auto& slot = cache[i].last;
        if (!slot)
            slot = writerOf(items[i].entries.last());
        return *slot;
    };
    auto breakWriter = [&](qsizetype i) -> const RunWriter& {
        auto& slot = cache[i].breakEntry;
        if (!slot)
            slot = writerOf(*items[i].breakEntry);
        return *slot;
    };

    for (qsizetype i = 0; i < items.size(); ++i) {
        const DisplayItem& item = items[i];
        if ((item.kind != Kind::Entry && item.kind != Kind::Attachments) || item.entries.isEmpty())
            continue;
        const Entry& first = item.entries.first();

        const Entry* previous = nullptr;
        const RunWriter* before = nullptr;
        if (item.breakEntry) {
            previous = &*item.breakEntry;
            before = &breakWriter(i);
        } else if (i > 0 && !isDivider(items[i - 1]) && !items[i - 1].entries.isEmpty()) {
            previous = &items[i - 1].entries.last();
            before = &lastWriter(i - 1);
        }

        const RunWriter* after = nullptr;
        if (i + 1 < items.size()) {
            const DisplayItem& following = items[i + 1];
            if (following.breakEntry)
                after = &breakWriter(i + 1);
            else if (!isDivider(following) && !following.entries.isEmpty())
                after = &firstWriter(i + 1);
        }

        RunFlags result;
        if (speakerKeyView(first) != u"other") {
            const RunWriter& self = firstWriter(i);
            result.startsGroup = before && !(before->key == self.key);
            if (self.joins) {
                result.continuesPrevious = before && before->key == self.key && before->joins
                                           && !threadRoots.contains(previous->id);
                result.continuesNext = after && after->key == self.key && after->joins;
                result.aboveThreadChip = threadRoots.contains(first.id) && !hasReactions(first);
            }
        }
        flags.insert(first.id, result);
    }
    return flags;
}

QHash<QString, RunFlags> runFlags(const QList<Entry>& mainLine, std::optional<double> unreadMark,
                                  const QSet<QString>& threadRoots)
{
    return runFlags(mainLine, unreadMark, threadRoots, ChatCalendar::current());
}

} // namespace Chat

} // namespace pelmar
