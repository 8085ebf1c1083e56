#pragma once

#include "core/agents/Entry.h"
#include "core/agents/Party.h"
#include "core/common/ChatCalendar.h"
#include "core/wire/JSONRead.h"

#include <QList>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace pelmar {

namespace Chat {

class DayCache;

// What a chat's layout reads of one entry, read once per layout: the rows,
// the display items and the run flags all decide from these, so no pass
// looks the same payload members up again. Views into the entry, valid
// while it is.
//
// Every pass of a layout walks thousands of these, and a long chat's do not
// fit the processor's caches: the record is kept to three cache lines, its
// flags packed together and its strings held by pointer.
struct EntryFacts {
    const Entry* entry = nullptr;
    // A "message" entry's non-empty "clientNonce".
    const QString* nonce = nullptr;
    // The non-empty "id" strings of a "message" entry's participants (the
    // members that are objects with one).
    const QString* fromAgentId = nullptr;
    const QString* toAgentId = nullptr;
    // A "send-message" entry's posted message.
    const JSON* message = nullptr;
    // A conversation entry's ("message", "user-message", "human-message")
    // "role" string and "fromUser" member (of any kind, null included):
    // the row, the speaker and the run flags each ask.
    const QString* role = nullptr;
    const JSON* fromUser = nullptr;

    // The payload's own "replyTo" when a non-empty string, its "reactions"
    // member (any kind) and its "boxRequestId" when a non-empty string (and
    // its "branched" and "isStreaming" flags, below): read in the same walk
    // as the members above, for the passes that ask.
    const QString* replyTo = nullptr;
    const JSON* reactions = nullptr;
    const QString* boxRequestId = nullptr;
    // The payload's "batchId" when a non-empty string, and the "author"
    // object's "id" when a non-empty string: the attachment groupings and
    // the writer keys ask, each pass over every entry.
    const QString* batchId = nullptr;
    const QString* authorId = nullptr;

    // A "send-message" text post's "streaming" flag (read for text posts
    // only: every reader asks about those alone).
    bool streaming = false;
    bool routineEvent = false;
    // Whether the posted message has a non-empty "images" array, and
    // whether it has "channel" and "introduction" members at all; and
    // whether the payload itself has a non-empty "images" array. Found in
    // the same walks as the members here, so the row and the run flags
    // need not search the message's members again.
    bool postedImages = false;
    bool postedChannel = false;
    bool postedIntroduction = false;
    bool ownImages = false;
    bool branched = false;
    bool isStreaming = false;
    // A "message" entry's participant it went to has "kind" "agent".
    bool toAgentIsAgent = false;

    // The posted "type" strings the layout's passes tell apart, sorted
    // once as the entry is read: a long chat's strings are out of the
    // caches by the later passes, and each would read them again.
    enum class Posted : quint8 { None, Text, Attachment, LocalToolPermission, Other };

    // The payload's own "timestampMs" number.
    std::optional<double> time() const { return has(HasTime) ? std::optional(m_time) : std::nullopt; }
    // A "send-message" entry's posted "type" string, when the message is an
    // object.
    QStringView messageType() const { return m_messageType ? QStringView(*m_messageType) : QStringView(); }
    // Whether that string, sorted, is `type` (`None`: there is none).
    bool isPosted(Posted type) const { return m_posted == type; }

    // The role is "user".
    bool hasUserRole() const { return has(UserRole); }
    // Whether the entry's text may be only picture references, or one
    // emoji: false when the way it opens settles that it is not, as for
    // nearly every text. Read with the text, which the later passes would
    // find gone from the caches.
    bool textMayBeImagesOnly() const { return has(TextMayBeImagesOnly); }
    bool textMayBeSingleEmoji() const { return has(TextMayBeSingleEmoji); }
    // The entry's text is empty or only white space (false without one).
    bool textIsBlank() const { return has(TextIsBlank); }
    // The entry's kind and what follows from it alone, kept beside the
    // members: the later passes of a layout ask these of every entry, and
    // would otherwise read each entry's record again.
    bool is(EntryKind kind) const { return m_kind == kind; }
    bool isThreadKind() const { return has(ThreadKind); }
    // The payload is an object with members.
    bool hasMembers() const { return has(HasMembers); }
    // `Entry::isBranched`, from the members already read.
    bool isBranched() const { return branched && has(ThreadKind); }
    // `Entry::replyTo`, borrowed.
    const QString* threadReplyTo() const { return has(ThreadKind) ? replyTo : nullptr; }
    // `Entry::isFromUser`, from the members already read.
    bool isFromUser() const;
    // The entry's text: a "send-message" entry's posted "content", else
    // its own; any string, the empty one included.
    const QString* content() const { return m_content; }
    // The payload's "channel" member, any kind.
    const JSON* channel() const { return m_channel; }
    // The "author" object's "name" when a string (with `authorId`, what
    // `Party::fromJSON` reads of the author, found while the entry is read).
    const QString* authorName() const { return m_authorName; }
    // `Entry::author`, from the members already read.
    std::optional<Party> author() const;
    // Whether the payload has "sentWhileOfflineAtMs" and "channelSender"
    // members at all: few do, and a row looks them up only then.
    bool hasSentOffline() const { return has(HasSentOffline); }
    bool hasChannelSender() const { return has(HasChannelSender); }

    // `speakerKeyView` of the entry, read with the other members: the
    // stamps, the display items and the run flags all ask, and later passes
    // would find the members gone from the caches.
    QStringView speaker() const;
    // A "message" entry addressed to someone who is not an agent.
    bool toNonAgent() const { return has(ToNonAgent); }
    // `Chat::loneLink` of the entry's text (a "send-message" entry's posted
    // content, else its own "content" and "richText"), worked out on first
    // use: the bubble and the run flags both ask, each under its own
    // conditions, and the parse is one of the dearer steps of a layout.
    const std::optional<QUrl>& loneLink() const;
    // The day number of the entry's own time (which it must have), from
    // `days` on first use: the rows and the display items of one layout
    // both ask, and facts are read for one layout with one calendar.
    qint64 day(DayCache& days) const;
    // `idHash` of the entry's id: `classify` hashes it with the read, and
    // facts read alone work it out on first use.
    size_t idHash() const;
    void setIdHash(size_t hash) const
    {
        m_idHash = hash;
        set(IdHashRead, true);
    }

    static EntryFacts of(const Entry& entry);
    // Reads `entry` into these facts, which must be fresh: one walk over
    // the payload's members finds every member above.
    void read(const Entry& entry);

    // The id of the participant a message went to, else of the one it came
    // from.
    const QString* counterpartId() const { return toAgentId ? toAgentId : fromAgentId; }
    // The id of the participant a message came from, else of the one it
    // went to.
    const QString* exchangePartyId() const { return fromAgentId ? fromAgentId : toAgentId; }
    bool isAgentExchange() const { return fromAgentId || toAgentId; }
    // The time when it is a number above 0 and finite.
    std::optional<double> usableTime() const;

private:
    // Which speaker key the entry has: the fixed words, or a role that is
    // none of them (the "role" string itself).
    enum class Speaker : quint8 { None, User, Other, Assistant, Role };

    // A "message" entry's speaker; `to` is its "toAgent" member, whatever
    // it holds.
    void readSpeaker(const JSON* to);
    // The sorts of the entry's text, read with it.
    void readText();
    static Speaker sortedSpeaker(QStringView key);
    static Posted sortedPosted(const QString* type);
    // The flags first, beside the public ones.
    Speaker m_speaker = Speaker::None;
    Posted m_posted = Posted::None;
    EntryKind m_kind = EntryKind::Other;
    // The yes-or-no facts, a bit each in one word: a move of the record
    // (when thread replies leave the list) copies the word whole, where
    // separate bit fields were each copied apart. The lazily read ones are
    // set from const members.
    enum Bit : quint16 {
        ThreadKind = 1 << 0,
        HasMembers = 1 << 1,
        HasTime = 1 << 2,
        ToNonAgent = 1 << 3,
        UserRole = 1 << 4,
        TextMayBeImagesOnly = 1 << 5,
        TextMayBeSingleEmoji = 1 << 6,
        LoneLinkRead = 1 << 7,
        DayRead = 1 << 8,
        IdHashRead = 1 << 9,
        HasSentOffline = 1 << 10,
        HasChannelSender = 1 << 11,
        TextIsBlank = 1 << 12,
    };
    mutable quint16 m_bits = 0;
    bool has(Bit bit) const { return m_bits & bit; }
    void set(Bit bit, bool on) const { m_bits = on ? quint16(m_bits | bit) : quint16(m_bits & ~bit); }
    double m_time = 0;
    const QString* m_messageType = nullptr;
    const QString* m_content = nullptr;
    const JSON* m_channel = nullptr;
    const QString* m_authorName = nullptr;
    // The payload's "richText" string.
    const QString* m_richText = nullptr;
    mutable std::optional<QUrl> m_loneLink;
    mutable qint64 m_day = 0;
    mutable size_t m_idHash = 0;
};

QList<EntryFacts> classify(const QList<const Entry*>& entries);
QList<EntryFacts> classify(const QList<Entry>& entries);
// The same, with `idHash` of each entry's id, in order, given into
// `idHashes` as well.
QList<EntryFacts> classify(const QList<Entry>& entries, QList<size_t>& idHashes);

// Day numbers of a walk's times: a stamp decision asks for the day of this
// entry and of the one before, and the time zone lookup behind a day
// number is the dearest part of it.
class DayCache {
public:
    explicit DayCache(const ChatCalendar& calendar) : m_calendar(calendar) {}
    qint64 day(double ms);

private:
    const ChatCalendar& m_calendar;
    // The zone's offset over the span of the last time asked about: a
    // chat's times run in order, and nearly all fall in the span before.
    ChatCalendar::OffsetSpan m_span;
};

} // namespace Chat

} // namespace pelmar
