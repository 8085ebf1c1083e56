#pragma once

#include "core/agents/Entry.h"
#include "core/wire/JSONRead.h"

#include <QList>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace pelmar {

class ChatCalendar;

namespace Chat {

class DayCache;

// What a chat's layout reads of one entry, read once per layout: the rows,
// the display items and the run flags all decide from these, so no pass
// looks the same payload members up again. Views into the entry, valid
// while it is.
struct EntryFacts {
    const Entry* entry = nullptr;
    // The payload's own "timestampMs" number.
    std::optional<double> time;
    // A "message" entry's non-empty "clientNonce".
    const QString* nonce = nullptr;
    // A "message" entry's participants: members that are objects with a
    // non-empty "id" string.
    const JSON* fromAgent = nullptr;
    const JSON* toAgent = nullptr;
    // A "send-message" entry's posted message, and its "type" string when
    // the message is an object.
    const JSON* message = nullptr;
    QStringView messageType;
    // A "send-message" text post's "streaming" flag (read for text posts
    // only: every reader asks about those alone).
    bool streaming = false;
    bool routineEvent = false;
    // A conversation entry's ("message", "user-message", "human-message")
    // "role" string and "fromUser" member (of any kind, null included):
    // the row, the speaker and the run flags each ask.
    const QString* role = nullptr;
    const JSON* fromUser = nullptr;

    // The role is "user".
    bool hasUserRole() const { return role && JSONRead::is(*role, u"user"); }
    // `Entry::isFromUser`, from the members already read.
    bool isFromUser() const;
    // The entry's text, read on first use: a "send-message" entry's posted
    // "content", else its own; any string, the empty one included.
    const QString* content() const;
    // The payload's "channel" and "author" members, any kind, read on first
    // use.
    const JSON* channel() const;
    const JSON* author() const;

    // `speakerKeyView` of the entry, read on first use: a layout of rows
    // alone needs it only for entries without a time.
    QStringView speaker() const;
    // A "message" entry addressed to someone who is not an agent.
    bool toNonAgent() const;
    // `Chat::loneLink` of the entry's text (a "send-message" entry's posted
    // content, else its own "content" and "richText"), worked out on first
    // use: the bubble and the run flags both ask, each under its own
    // conditions, and the parse is one of the dearer steps of a layout.
    const std::optional<QUrl>& loneLink() const;
    // The day number of the entry's own time (which it must have), from
    // `days` on first use: the rows and the display items of one layout
    // both ask, and facts are read for one layout with one calendar.
    qint64 day(DayCache& days) const;
    // `idHash` of the entry's id, worked out on first use unless a layout
    // that hashed every id once already gave it.
    size_t idHash() const;
    void setIdHash(size_t hash) const
    {
        m_idHash = hash;
        m_idHashRead = true;
    }

    static EntryFacts of(const Entry& entry);
    // Reads `entry` into these facts, which must be fresh.
    void read(const Entry& entry);

    // The participant a message went to, else the one it came from.
    const JSON* counterpart() const { return toAgent ? toAgent : fromAgent; }
    // The participant a message came from, else the one it went to.
    const JSON* exchangeParty() const { return fromAgent ? fromAgent : toAgent; }
    bool isAgentExchange() const { return fromAgent || toAgent; }
    // The time when it is a number above 0 and finite.
    std::optional<double> usableTime() const;

private:
    void readSpeaker() const;
    // A "message" entry's "toAgent" member, whatever it holds.
    const JSON* m_to = nullptr;
    mutable const QString* m_content = nullptr;
    mutable const JSON* m_channel = nullptr;
    mutable const JSON* m_author = nullptr;
    mutable bool m_contentRead = false;
    mutable bool m_channelRead = false;
    mutable bool m_authorRead = false;
    mutable QStringView m_speaker;
    mutable std::optional<QUrl> m_loneLink;
    mutable qint64 m_day = 0;
    mutable size_t m_idHash = 0;
    mutable bool m_toNonAgent = false;
    mutable bool m_speakerRead = false;
    mutable bool m_loneLinkRead = false;
    mutable bool m_dayRead = false;
    mutable bool m_idHashRead = false;
};

QList<EntryFacts> classify(const QList<const Entry*>& entries);
QList<EntryFacts> classify(const QList<Entry>& entries);

// Day numbers of a walk's times, the last two kept: a stamp decision asks
// for the day of this entry and of the one before, and the time zone lookup
// behind a day number is the dearest part of it.
class DayCache {
public:
    explicit DayCache(const ChatCalendar& calendar) : m_calendar(calendar) {}
    qint64 day(double ms);

private:
    struct Known {
        double ms = 0;
        qint64 day = 0;
        bool set = false;
    };
    const ChatCalendar& m_calendar;
    Known m_last, m_before;
};

} // namespace Chat

} // namespace pelmar
