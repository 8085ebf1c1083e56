/*
 * Answers questions about a chat row by looking at which alternative its variant holds: its id,
 * its side of the chat, a fixed word for its kind and the length of its text. The hash mixes only
 * part of what equality compares, so equal rows hash alike while different rows may collide.
 */
#include "core/transcript/ChatRow.h"

#include "core/common/L10n.h"

#include <QHashFunctions>

namespace pelmar {

const QString& ChatRow::id() const
{
    // The spelled-out return type keeps this a reference into the row; every alternative must have
    // an `id` member for the visitor to compile.
    return std::visit([](const auto& row) -> const QString& { return row.id; }, value);
}

ChatRow::Side ChatRow::side() const
{
    if (const auto* bubble = get<Bubble>()) {
        if (bubble->fromPerson)
            return Side::person();
        return Side::agent(bubble->author ? std::optional(bubble->author->id) : std::nullopt);
    }
    if (const auto* file = get<File>())
        return file->fromPerson ? Side::person() : Side::agent();
    if (is<FailedSend>() || is<QueuedSend>())
        return Side::person();
    if (const auto* thread = get<Thread>())
        return thread->side;
    if (is<Stamp>() || is<Unread>() || is<Teammates>() || is<VoiceCall>() || is<Routines>())
        return Side::middle();
    // Whatever was not picked out above stands on the agent's side without naming an agent,
    // notices and cards included.
    return Side::agent();
}

QString ChatRow::kind() const
{
    // Indexed by the variant's position, so the order must follow `Value`; the assertion below
    // catches a missing word but not two swapped ones.
    static const char* const words[] = {
        "stamp",   "new-line", "bubble", "flights", "file",     "question", "draft",      "connectors",
        "listener", "request", "teammates", "call",  "routines", "notice",  "failed",     "queued",
        "thread",  "cloud-agent", "purchase", "products", "flight-passengers", "joined",
    };
    static_assert(std::size(words) == std::variant_size_v<Value>);
    if (const auto* bubble = get<Bubble>(); bubble && bubble->fromPerson)
        return QStringLiteral("yours");
    return QString::fromLatin1(words[value.index()]);
}

qsizetype ChatRow::textLength() const
{
    auto utf8Length = [](const QString& text) {
        // Counted without building the UTF-8 bytes.
        qsizetype bytes = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < 0x80)
                bytes += 1;
            else if (c < 0x800)
                bytes += 2;
            else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                // A surrogate pair is one character of four bytes, so its second unit is skipped.
                // A lone surrogate falls to the last branch and counts three. For example, "aé€"
                // gives 1 + 2 + 3 = 6.
                bytes += 4;
                ++i;
            } else
                bytes += 3;
        }
        return bytes;
    };
    if (const auto* bubble = get<Bubble>())
        return utf8Length(bubble->text);
    if (const auto* notice = get<Notice>())
        return utf8Length(notice->text);
    if (const auto* draft = get<Draft>())
        return utf8Length(draft->card->body);
    return 0;
}

const QString& ChatRow::unsupportedText()
{
    static const QString text = L10n::string("This message can't be shown in this version of Pelmar.");
    return text;
}

size_t qHash(const ChatRow::Side& side, size_t seed)
{
    return qHashMulti(seed, int(side.kind), side.agentId.value_or(QString()));
}

size_t qHash(const ChatRow& row, size_t seed)
{
    // The index keeps rows of different kinds with the same id apart in the hash.
    seed = qHashMulti(seed, row.value.index(), row.id());
    if (const auto* bubble = row.get<Bubble>())
        return qHash(*bubble, seed);
    if (const auto* notice = row.get<ChatRow::Notice>())
        return qHashMulti(seed, notice->text);
    if (const auto* thread = row.get<ChatRow::Thread>())
        return qHashMulti(seed, thread->count);
    return seed;
}

ChatRow::ChatRow(const ChatRow& other) = default;
ChatRow::ChatRow(ChatRow&& other) noexcept = default;
ChatRow& ChatRow::operator=(const ChatRow& other) = default;
ChatRow& ChatRow::operator=(ChatRow&& other) noexcept = default;
ChatRow::~ChatRow() = default;
bool ChatRow::operator==(const ChatRow& other) const = default;

} // namespace pelmar
