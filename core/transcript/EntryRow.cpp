// One transcript entry as a chat row: the single place where the chat
// decides what an entry looks like.
#include "core/transcript/ChatRow.h"

#include "core/base/Blanks.h"

#include "core/agents/PlainWords.h"
#include "core/agents/Preview.h"
#include "core/base/LockedBox.h"
#include "core/localexec/LocalAsk.h"
#include "core/wire/JSONRead.h"
#include "core/transcript/EntryFacts.h"
#include "core/transcript/PlainText.h"
#include "core/transcript/TextLimits.h"
#include "core/common/L10n.h"

#include <QHash>

#include <algorithm>

namespace pelmar {

namespace {

using namespace JSONRead;

// Addresses the views may open from an agent's file: https or a local file.
bool isOpenableAddress(const QString& url)
{
    return url.startsWith(u"https://", Qt::CaseInsensitive) || url.startsWith(u"file://", Qt::CaseInsensitive)
           || url.startsWith(u'/');
}

// A bubble's reactions and, when `own` is given, the person's own among
// them, read in one pass straight into the bubble.
void readReactions(const Chat::EntryFacts& facts, QStringList& all, QStringList* own)
{
    // Missing reactions, or a value that isn't an array, leave both lists untouched.
    const JSON::Array* list = facts.reactions ? facts.reactions->arrayPtr() : nullptr;
    if (!list || list->isEmpty())
        return;
    // The size is an upper bound, as reactions without an `emoji` are skipped below.
    all.reserve(list->size());
    for (const JSON& reaction : *list) {
        const QString* emoji = textPtr(reaction, u"emoji");
        if (!emoji)
            continue;
        // Equal emoji aren't merged, so a view can count them. With a heart by `me`, a heart by
        // someone else and one item lacking `emoji`, `all` gets two hearts and `own` gets one.
        all.append(*emoji);
        if (!own)
            continue;
        const QString* by = string(reaction, u"by");
        if (by && (JSONRead::is(*by, u"me") || JSONRead::is(*by, u"user")))
            own->append(*emoji);
    }
}


// Where the row of one entry is made: at the end of a layout's rows, or in
// an optional. A row is made once, in place: a bubble has many members, and
// a layout of thousands of them would otherwise move each one member by
// member on its way into the list.
class RowSink {
public:
    explicit RowSink(QList<ChatRow>& rows) : m_rows(&rows) {}
    explicit RowSink(std::optional<ChatRow>& row) : m_row(&row) {}

    // An empty row of type T, to be filled before anything else is made.
    template <typename T>
    T& make()
    {
        // The empty row is part of the list from here on, so callers must finish their checks
        // first: returning false after this would leave a blank row behind. The reference points
        // into the list's own storage and may dangle once another row is added.
        if (m_rows)
            return *m_rows->emplaceBack(std::in_place_type<T>).template get<T>();
        return *m_row->emplace(std::in_place_type<T>).template get<T>();
    }
    // A finished row or row value, made into the row where it stays.
    // Always true, for the callers' `return put(...)`.
    template <typename T>
    bool put(T&& row)
    {
        // An rvalue is moved in and an lvalue is copied, so callers that are done with a card pass
        // it with std::move.
        if (m_rows)
            m_rows->emplaceBack(std::forward<T>(row));
        else
            m_row->emplace(std::forward<T>(row));
        return true;
    }

private:
    // Each constructor sets one of these pointers and leaves the other null, which is why testing
    // `m_rows` is enough to choose. The sink owns neither target, so the list or optional must
    // outlive it.
    QList<ChatRow>* m_rows = nullptr;
    std::optional<ChatRow>* m_row = nullptr;
};

// Makes the row for the three message kinds, whether a person or an agent wrote it. The refusals
// and the flights card come before the bubble is made, because a made bubble can't be taken back
// through the sink.
bool conversationMessage(const Chat::EntryFacts& facts, RowSink& sink)
{
    const Entry& entry = *facts.entry;
    const QString* content = facts.content();
    if (!content || facts.textIsBlank())
        return false;
    const bool userRole = facts.hasUserRole();
    // Either sign is enough: an entry whose facts don't say it came from the user still counts as
    // the person's when it carries the user role.
    const bool fromPerson = facts.isFromUser() || userRole;
    // Only an agent's text is tried as a flights card. If a person pastes the same text, it stays
    // a bubble with their words.
    if (!fromPerson)
        if (auto card = FlightsCard::fromText(*content))
            return sink.put(ChatRow::Flights{entry.id, std::move(*card)});

    // This points at the row in its final place, so the fields are filled there and nothing may be
    // added to the sink until the function returns.
    Bubble* bubble = &sink.make<Bubble>();
    // The facts read a message's participants for "message" entries only.
    if (userRole && !facts.fromUser && !facts.channel()
        && !(entry.is(EntryKind::Message) ? facts.isAgentExchange()
                                          : entry.hasParty(u"toAgent") || entry.hasParty(u"fromAgent")))
        bubble->loneLink = facts.loneLink();

    bubble->id = entry.id;
    bubble->text = *content;
    bubble->fromPerson = fromPerson;
    // The person's own bubbles keep the default author.
    if (!fromPerson)
        bubble->author = facts.author();
    readReactions(facts, bubble->reactions, &bubble->myReactions);
    bubble->isStreaming = facts.isStreaming;
    if (facts.replyTo)
        bubble->replyTo = *facts.replyTo;
    bubble->timestampMs = facts.time();
    if (fromPerson) {
        if (facts.hasSentOffline())
            bubble->sentOfflineAtMs = number(entry.raw, u"sentWhileOfflineAtMs");
        // A channel that is present but isn't a string gives null here and reaches ChannelTag as
        // nullopt, the same as no channel at all.
        const QString* channel = facts.channel() ? facts.channel()->stringPtr() : nullptr;
        bubble->channel = ChannelTag::fromChannel(channel ? std::optional(*channel) : std::nullopt, true,
                                                  facts.hasChannelSender() ? optString(entry.raw, u"channelSender")
                                                                           : std::nullopt);
    }
    return true;
}

// A notice's words as the person sees them. Telling technical text from
// plain words runs a dozen patterns, and every layout of a chat words the
// same notices again, so the answers are kept; the cache is emptied when
// full.
QString noticeWords(const QString& text)
{
    using Cache = QHash<QString, QString>;
    // One cache serves all callers in the process, so it is read and written only under the lock.
    static LockedBox<Cache> cache;
    constexpr qsizetype bound = 1024;
    // The words are copied out while the lock is held. An iterator or reference taken out of the
    // lambda could be broken by another thread's insert or clear.
    const auto hit = cache.withLock([&](const Cache& all) -> std::optional<QString> {
        if (const auto it = all.constFind(text); it != all.cend())
            return *it;
        return std::nullopt;
    });
    if (hit)
        return *hit;
    static const QString fallback = L10n::string("Something didn’t work here. Try again in a little while.");
    // The patterns run outside the lock, so a slow text doesn't hold up other callers. Two threads
    // may then word the same text at once; the later insert just replaces the earlier one under
    // the same key.
    const QString words = PlainWords::orFallback(text, fallback);
    cache.withLock([&](Cache& all) {
        // The check comes before the insert, which caps the cache at 1024 texts: storing one more
        // new text drops them all and leaves only that one.
        if (all.size() >= bound)
            all.clear();
        all.insert(text, words);
    });
    return words;
}

bool notice(const Entry& entry, RowSink& sink)
{
    // `content` is read only when `text` yields nothing. The whitespace check then covers
    // whichever field was found, before the words are looked up, so blank notices never enter the
    // cache.
    std::optional<QString> value = text(entry.raw, u"text");
    if (!value)
        value = optString(entry.raw, u"content");
    if (!value || isWhitespaceOnly(*value))
        return false;
    return sink.put(ChatRow::Notice{entry.id, noticeWords(*value)});
}

// Always gives a row, even for an entry with no usable fields: the name then falls back to
// "Attachment" and the address stays empty. The closing `true` sets these files apart from those
// posted by an agent, for which agentPost passes `false`.
ChatRow personFile(const Entry& entry)
{
    // An explicit name wins over one cut from a path, and at each step the snake_case key is tried
    // before the camelCase one.
    std::optional<QString> name = text(entry.raw, u"file_name");
    if (!name)
        name = text(entry.raw, u"fileName");
    if (!name)
        if (auto path = text(entry.raw, u"file_path"))
            name = fileNameFromPath(*path);
    if (!name)
        if (auto path = text(entry.raw, u"filePath"))
            name = fileNameFromPath(*path);
    static const QString attachment = L10n::string("Attachment");
    QString url;
    // The address is looked up apart from the name, so an entry with `file_name` and `filePath`
    // gets its name from the first and its address from the second.
    if (const QString* path = string(entry.raw, u"file_path"))
        url = *path;
    else if (const QString* path = string(entry.raw, u"filePath"))
        url = *path;
    return ChatRow::File{entry.id, name.value_or(attachment), url, true};
}

// Turns an event into a call row or a one-line notice. An event of another type, or one lacking
// the value its line needs, makes no row.
bool eventLine(const Entry& entry, RowSink& sink)
{
    const JSON* event = entry.raw.find(u"event");
    if (!event)
        return false;
    const QString* type = string(*event, u"type");
    if (!type)
        return false;
    if (JSONRead::is(*type, u"voice-call")) {
        const JSON* lines = event->find(u"lines");
        // A call without `seconds` or `lines` still gets its row, with zero length and no lines.
        // Only the status `live` marks it as running.
        return sink.put(ChatRow::VoiceCall{entry.id, whole(*event, u"seconds").value_or(0),
                                           lines ? CallLine::listFromJSON(*lines) : QList<CallLine>(),
                                           hasText(*event, u"status", u"live")});
    }
    // Without a `to` the code goes on to the later types, none of which match, and ends at the
    // final `return false`. The two channel events do the same when `label` is missing.
    if (JSONRead::is(*type, u"name-changed"))
        if (auto to = text(*event, u"to"))
            return sink.put(ChatRow::noticeLine(entry, *to, "Renamed to %1"));
    if (JSONRead::is(*type, u"channel-connected"))
        if (auto label = text(*event, u"label"))
            return sink.put(ChatRow::noticeLine(entry, *label, "Connected to %1"));
    if (JSONRead::is(*type, u"channel-disconnected"))
        if (auto label = text(*event, u"label"))
            return sink.put(ChatRow::disconnectedLine(entry, *label));
    return false;
}

ChatRow contentNotice(const Entry& entry, const JSON& message)
{
    return ChatRow::Notice{entry.id, text(message, u"content").value_or(ChatRow::unsupportedText())};
}

// Makes the row of an agent's text post, with or without images. Text alone may become a flights
// card; blank text is accepted only with at least one image, and then gives a bubble that carries
// just the pictures.
bool textPost(const Chat::EntryFacts& facts, const JSON& message, RowSink& sink)
{
    const Entry& entry = *facts.entry;
    // Borrowed: the bubble shares the text once, and a copy here would be
    // one more count taken and dropped in the text's own block, which a
    // long chat finds out of the caches.
    static const QString none;
    // `content` must refer to something even when nothing was posted, hence the static empty
    // string. It lives as long as the process, so the reference can't dangle.
    const QString* posted = facts.content();
    const QString& content = posted ? *posted : none;
    const JSON* imagesValue = facts.postedImages ? message.find(u"images") : nullptr;
    QList<ChatImage> images = imagesValue ? ChatImage::listFromJSON(*imagesValue) : QList<ChatImage>();
    const bool blank = !posted || facts.textIsBlank();
    // With images present the card is not tried, since a flights row has no place for them and
    // they would be lost.
    if (!blank && images.isEmpty())
        if (auto card = FlightsCard::fromText(content))
            return sink.put(ChatRow::Flights{entry.id, std::move(*card)});
    if (blank && images.isEmpty())
        return false;

    Bubble* bubble = &sink.make<Bubble>();
    bubble->id = entry.id;
    bubble->text = content;
    bubble->author = facts.author();
    readReactions(facts, bubble->reactions, &bubble->myReactions);
    bubble->isStreaming = facts.streaming;
    // This has to read `images` before the list is moved into the bubble further down; afterwards
    // the test would no longer tell whether there were pictures. A text still being streamed gets
    // no lone link, as its end isn't known yet.
    if (!bubble->isStreaming && images.isEmpty())
        bubble->loneLink = facts.loneLink();
    if (facts.replyTo)
        bubble->replyTo = *facts.replyTo;
    bubble->timestampMs = facts.time();
    bubble->images = std::move(images);
    if (facts.postedChannel)
        bubble->channel = ChannelTag::fromChannel(optString(message, u"channel"), false, std::nullopt);
    // The fact is tested first, so the message is searched for the flag only when the facts report
    // an introduction.
    bubble->introduces = facts.postedIntroduction && flag(message, u"introduction");
    return true;
}

// Picks the row by the type of the posted message. What the agent asked or showed is read from
// `message`, while what became of it, such as an answer or a dismissal, is mostly read from the
// entry around it. A type that isn't listed falls through to a plain bubble at the end.
bool agentPost(const Chat::EntryFacts& facts, RowSink& sink)
{
    const Entry& entry = *facts.entry;
    if (!facts.message)
        return false;
    const JSON& message = *facts.message;

    // This comes before any look at the type, so a post with a box request id becomes a request
    // card whatever its type says.
    if (const QString* boxRequest = facts.boxRequestId)
        return sink.put(ChatRow::Request{entry.id, RequestCard{RequestCard::Computer{*boxRequest, stringOr(message, u"content"),
                                                                          text(entry.raw, u"boxResolution")}}});

    // The two commonest types are told from the facts' sorting, without
    // reading the type string again.
    if (facts.isPosted(Chat::EntryFacts::Posted::Text))
        return textPost(facts, message, sink);
    if (facts.isPosted(Chat::EntryFacts::Posted::Attachment)) {
        const auto url = text(message, u"url");
        // The views open this address: only https or a local file.
        if (!url || !isOpenableAddress(*url))
            return false;
        // Without a `file_name` the name is cut from the address, which is known to be present by
        // now.
        return sink.put(
            ChatRow::File{entry.id, text(message, u"file_name").value_or(fileNameFromPath(*url)), *url, false});
    }
    const QStringView type = facts.messageType();
    if (JSONRead::is(type, u"widget")) {
        const JSON* widget = message.find(u"widget");
        if (!widget)
            return false;
        auto prompt = text(*widget, u"prompt");
        // A question can't be shown without its prompt, so the post makes no row. Missing options
        // are fine and give an empty list.
        if (!prompt)
            return false;
        const JSON* options = widget->find(u"options");
        return sink.put(ChatRow::Question{entry.id,
                                          {*prompt, text(*widget, u"helpText"),
                                           options ? QuestionOption::listFromJSON(*options) : QList<QuestionOption>(),
                                           flag(*widget, u"allowCustom"), flag(*widget, u"multiSelect"),
                                           text(entry.raw, u"respondedValue"), flag(entry.raw, u"widgetDismissed"),
                                           flag(entry.raw, u"widgetSkipped")}});
    }
    if (JSONRead::is(type, u"email-draft") || JSONRead::is(type, u"slack-draft")) {
        if (auto card = DraftCard::fromJSON(message, entry))
            return sink.put(ChatRow::draftRow(entry, std::move(*card)));
        return false;
    }
    // A list of connectors and a single `connector` share one row type. The list form has no
    // connected state and no reason, so it passes `false` and nullopt.
    if (JSONRead::is(type, u"connectors")) {
        const QStringList names = texts(message, u"connectors");
        if (names.isEmpty())
            return false;
        return sink.put(ChatRow::Connectors{entry.id, names, false, std::nullopt});
    }
    if (JSONRead::is(type, u"connector")) {
        auto connector = text(message, u"connector");
        if (!connector)
            return false;
        return sink.put(ChatRow::Connectors{entry.id, {*connector}, hasText(message, u"variant", u"connected"),
                                            text(message, u"reason")});
    }
    if (JSONRead::is(type, u"listener-connect")) {
        auto platform = text(message, u"platform");
        // Any platform other than these two makes no row, and the comparison is case-sensitive.
        if (!platform || (*platform != u"slack" && *platform != u"github"))
            return false;
        return sink.put(ChatRow::ListenerConnect{entry.id, *platform, text(message, u"reason")});
    }
    if (JSONRead::is(type, u"auto-review-approval")) {
        const JSON* approval = message.find(u"approval");
        if (!approval)
            return false;
        // Missing fields don't stop the card: the request id, summary and reason fall back through
        // stringOr, and an approval with no status counts as pending.
        return sink.put(ChatRow::Request{
            entry.id,
            RequestCard{RequestCard::Approval{stringOr(*approval, u"requestId"), stringOr(*approval, u"summary"),
                                   stringOr(*approval, u"reason"), optString(*approval, u"command"),
                                   stringOr(*approval, u"status", QStringLiteral("pending")),
                                   optString(*approval, u"surface"), optString(*approval, u"proposedRule")}}});
    }
    if (JSONRead::is(type, u"secret-request")) {
        const JSON* secret = message.find(u"secretRequest");
        if (!secret)
            return false;
        static const QString aSecret = L10n::string("A secret");
        // The label has a translated default, and both outcomes, provided and dismissed, are read
        // from the entry.
        return sink.put(ChatRow::Request{entry.id,
                                         RequestCard{RequestCard::Secret{stringOr(*secret, u"label", aSecret),
                                                              stringOr(*secret, u"description"),
                                                              flag(entry.raw, u"secretProvided"),
                                                              flag(entry.raw, u"widgetDismissed")}}});
    }
    if (JSONRead::is(type, u"user-form")) {
        if (auto card = UserFormCard::decode(message, entry))
            return sink.put(ChatRow::Request{entry.id, RequestCard{std::move(*card)}});
        // A form that can't be decoded still leaves a visible notice, so the person sees that
        // something was posted. Credential requests below do likewise.
        return sink.put(ChatRow::Notice{entry.id, ChatRow::unsupportedText()});
    }
    if (JSONRead::is(type, u"credential-request")) {
        if (auto card = CredentialRequestCard::fromJSON(message, entry))
            return sink.put(ChatRow::Request{entry.id, RequestCard{std::move(*card)}});
        return sink.put(ChatRow::Notice{entry.id, ChatRow::unsupportedText()});
    }
    if (JSONRead::is(type, u"onepassword-connect"))
        return sink.put(ChatRow::Request{entry.id, RequestCard{OnePasswordConnectCard::fromJSON(message, entry)}});
    if (JSONRead::is(type, u"cloud-agent")) {
        if (auto id = text(message, u"bcId"))
            return sink.put(ChatRow::CloudAgent{entry.id, *id});
        return false;
    }
    if (JSONRead::is(type, u"purchase")) {
        if (auto card = PurchaseCard::fromJSON(message, entry))
            return sink.put(ChatRow::Purchase{entry.id, std::move(*card)});
        return sink.put(contentNotice(entry, message));
    }
    if (JSONRead::is(type, u"products")) {
        if (auto card = ProductsCard::fromJSON(message, entry))
            return sink.put(ChatRow::Products{entry.id, std::move(*card)});
        return sink.put(contentNotice(entry, message));
    }
    if (JSONRead::is(type, u"flight-passengers")) {
        if (auto card = FlightPassengersCard::fromJSON(message, entry))
            return sink.put(ChatRow::FlightPassengers{entry.id, std::move(*card)});
        return sink.put(contentNotice(entry, message));
    }
    if (JSONRead::is(type, u"agent-joined")) {
        if (auto card = JoinedCard::parse(message))
            return sink.put(ChatRow::Joined{entry.id, std::move(*card)});
        return sink.put(contentNotice(entry, message));
    }
    if (JSONRead::is(type, u"local-tool-permission")) {
        const auto ask = LocalAsk::fromEntry(entry);
        // An ask that is still pending or has expired makes no row here. Any other status becomes
        // a notice worded from that status.
        if (!ask || ask->status == u"pending" || ask->status == u"expired")
            return false;
        return sink.put(ChatRow::Notice{entry.id, LocalAsk::statusText(ask->status)});
    }
    if (JSONRead::is(type, u"permission-request"))
        return sink.put(ChatRow::Notice{entry.id, L10n::string("This message type is no longer supported in Pelmar.")});

    // Reached by types not handled above. Their `content` is shown as an ordinary bubble, so a new
    // type stays readable as long as it carries text.
    auto content = text(message, u"content");
    if (!content)
        return sink.put(ChatRow::Notice{entry.id, ChatRow::unsupportedText()});
    Bubble* bubble = &sink.make<Bubble>();
    bubble->id = entry.id;
    bubble->text = *content;
    bubble->author = facts.author();
    // No list is given for the person's own reactions, so `myReactions` stays empty in this
    // bubble.
    readReactions(facts, bubble->reactions, nullptr);
    if (facts.replyTo)
        bubble->replyTo = *facts.replyTo;
    bubble->timestampMs = facts.time();
    return true;
}

} // namespace

std::optional<ChatRow> ChatRow::fromEntry(const Entry& entry)
{
    return fromEntry(Chat::EntryFacts::of(entry));
}

namespace {

// Returns true exactly when one row was made in the sink, and false when the sink was left alone.
// Each function called here has to keep to that, since appendFromEntry hands the answer to its
// caller.
bool makeRow(const Chat::EntryFacts& facts, RowSink& sink)
{
    const Entry& entry = *facts.entry;
    switch (entry.knownKind()) {
    case EntryKind::Message:
    case EntryKind::UserMessage:
    case EntryKind::HumanMessage:
        return conversationMessage(facts, sink);
    case EntryKind::Notice:
        return notice(entry, sink);
    case EntryKind::UserAttachment:
        return sink.put(personFile(entry));
    case EntryKind::Event:
        return eventLine(entry, sink);
    case EntryKind::SendMessage:
        return agentPost(facts, sink);
    // Tool calls and unknown kinds have no row of their own.
    case EntryKind::ToolCall:
    case EntryKind::Other:
        break;
    }
    return false;
}

} // namespace

std::optional<ChatRow> ChatRow::fromEntry(const Chat::EntryFacts& facts)
{
    std::optional<ChatRow> row;
    RowSink sink(row);
    // The result can be dropped, because the optional stays empty when no row was made.
    makeRow(facts, sink);
    return row;
}

// Adds at most one row at the end of `rows` and tells whether it did. Rows already there keep
// their order, but references to them may break when the list grows.
bool ChatRow::appendFromEntry(const Chat::EntryFacts& facts, QList<ChatRow>& rows)
{
    RowSink sink(rows);
    return makeRow(facts, sink);
}

ChatRow ChatRow::draftRow(const Entry& entry, DraftCard card)
{
    return Draft{entry.id, std::move(card)};
}

ChatRow ChatRow::noticeLine(const Entry& entry, const QString& value, const char* literal)
{
    // The literal is translated first and the value put in after, so a name never becomes part of
    // the lookup. The literal needs a `%1`; a `%1` inside the value stays as written, as arg runs
    // only once.
    return Notice{entry.id, L10n::string(literal).arg(value)};
}

ChatRow ChatRow::disconnectedLine(const Entry& entry, const QString& value)
{
    return Notice{entry.id, L10n::string("Disconnected from %1").arg(value)};
}

} // namespace pelmar
