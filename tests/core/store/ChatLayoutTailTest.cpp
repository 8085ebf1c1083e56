// The layout after one change against the layout from nothing: random chats
// of every kind of line, each changed again and again (a line appended, the
// last replaced, one in the middle replaced, one removed, the outbox's
// lines come and gone), and after every change the rows, run flags and
// thread roots laid out again from the kept tail equal those of a layout
// from nothing.

#include "core/common/ChatCalendar.h"
#include "core/store/ChatLayout.h"
#include "core/transcript/LayoutTail.h"
#include "core/wire/JSON.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <limits>

namespace ChatLayoutTailTests {

using namespace pelmar;

namespace {

const ChatCalendar& utc()
{
    static const ChatCalendar calendar("gregorian", "UTC");
    return calendar;
}

// 2026-03-18 23:10 UTC: a chat of a few hours crosses midnight.
constexpr double start = 1773875400000.0;
constexpr double minute = 60'000.0;

// Random lines of every kind the rows and run flags tell apart, with ids
// that now and then repeat, answer, quote or share a nonce with earlier
// ones.
class Lines {
public:
    explicit Lines(quint32 seed) : m_random(seed) {}

    int pick(int n) { return int(m_random.bounded(n)); }
    bool chance(int percent) { return pick(100) < percent; }

    // An id seen before, or a new one.
    QString earlierId(const QList<Entry>& entries)
    {
        if (entries.isEmpty() || chance(8))
            return QStringLiteral("gone-%1").arg(pick(3));
        return entries[pick(int(entries.size()))].id;
    }

    Entry line(const QList<Entry>& entries)
    {
        QString id = QStringLiteral("e%1").arg(m_next++);
        if (!entries.isEmpty() && chance(3))
            id = earlierId(entries);
        // Mostly forward in time, now and then a long pause or none.
        const int step = pick(20);
        m_ms += step < 2 ? 0 : step < 17 ? minute * pick(6) : minute * (16 + pick(300));
        JSON raw = JSON::object({{"id", id}});
        if (!chance(12))
            raw = raw.setting("timestampMs", m_ms);
        const JSON author = JSON::object({{"id", chance(50) ? "ana" : "bo"}, {"name", "Agent"}});
        QString kind = QStringLiteral("message");
        const int what = pick(100);
        if (what < 22) {
            raw = raw.setting("role", "user").setting("content", text());
            if (chance(15))
                raw = raw.setting("clientNonce", QStringLiteral("n%1").arg(pick(6)));
        } else if (what < 44) {
            raw = raw.setting("role", "assistant").setting("content", text()).setting("author", author);
        } else if (what < 54) {
            kind = QStringLiteral("send-message");
            JSON message = JSON::object({{"type", "text"}, {"content", chance(10) ? QString() : text()}});
            if (chance(15))
                message = message.setting("streaming", true);
            raw = raw.setting("message", message).setting("author", author);
        } else if (what < 60) {
            kind = QStringLiteral("send-message");
            raw = raw.setting("message", JSON::object({{"type", "attachment"},
                                                       {"url", QStringLiteral("https://x.test/%1.png").arg(pick(9))}}))
                      .setting("author", author);
        } else if (what < 66) {
            kind = QStringLiteral("user-attachment");
            raw = raw.setting("file_path", QStringLiteral("/tmp/%1.%2").arg(id, chance(80) ? "png" : "pdf"))
                      .setting("batchId", QStringLiteral("b%1").arg(pick(2)));
        } else if (what < 74) {
            kind = QStringLiteral("tool-call");
            raw = raw.setting("name", "browser.open");
        } else if (what < 80) {
            const QString peer = chance(70) ? QStringLiteral("peer%1").arg(pick(2)) : QStringLiteral("voice-call:r:%1:40").arg(pick(2));
            const JSON party = JSON::object({{"id", peer}, {"name", "Peer"}, {"kind", "agent"}});
            raw = raw.setting("content", text()).setting(chance(50) ? "toAgent" : "fromAgent", party);
        } else if (what < 84) {
            kind = QStringLiteral("event");
            raw = raw.setting("event", JSON::object({{"type", "automation-changed"},
                                                      {"automationId", QStringLiteral("r%1").arg(pick(3))},
                                                      {"automationName", "Routine"},
                                                      {"action", chance(50) ? "updated" : "created"}}));
        } else if (what < 87) {
            kind = QStringLiteral("notice");
            raw = raw.setting("content", text());
        } else {
            // A reply: in a thread (its root found, or a stray), or quoting.
            raw = raw.setting("role", chance(50) ? "user" : "assistant").setting("content", text())
                      .setting("replyTo", earlierId(entries)).setting("author", author);
            if (chance(60))
                raw = raw.setting("branched", true);
        }
        if (chance(8))
            raw = raw.setting("reactions", JSON::array({JSON::object({{"emoji", "👍"}, {"by", "me"}})}));
        raw = raw.setting("kind", kind);
        return Entry{id, kind, raw};
    }

    // The line with its text or its reactions changed, or another line
    // with the same id.
    Entry changed(const Entry& entry, const QList<Entry>& entries)
    {
        if (chance(40)) {
            Entry other = line(entries);
            JSON raw = other.raw.setting("id", entry.id);
            return Entry{entry.id, other.kind, raw};
        }
        JSON raw = entry.raw;
        if (raw.find(u"content"))
            raw = raw.setting("content", text());
        else if (const JSON* message = raw.find(u"message"))
            raw = raw.setting("message", message->setting("content", text()).setting("streaming", chance(50)));
        if (chance(40))
            raw = raw.setting("reactions", JSON::array({JSON::object({{"emoji", "🎉"}})}));
        return Entry{entry.id, entry.kind, raw};
    }

    // The outbox's entries of a message sent from here, with its marker.
    QList<Entry> pending(QList<ChatLayout::Marker>& markers)
    {
        const QString id = QStringLiteral("out%1").arg(m_next++);
        m_ms += minute;
        QList<Entry> entries;
        if (chance(30)) {
            const QString file = id + QStringLiteral("-file0");
            JSON raw = JSON::object({{"kind", "user-attachment"}, {"file_path", "/tmp/out.png"}, {"timestampMs", m_ms}});
            entries.append(Entry{file, QStringLiteral("user-attachment"), raw.setting("id", file)});
        }
        JSON raw = JSON::object({{"kind", "message"}, {"role", "user"}, {"content", text()}, {"timestampMs", m_ms}});
        entries.append(Entry{id, QStringLiteral("message"), raw.setting("id", id)});
        if (chance(60))
            markers.append({id, chance(30)});
        return entries;
    }

private:
    QString text()
    {
        static const QStringList words = {"hello", "the", "plan", "works", "https://x.test/a", "🙂", "![a](b.png)"};
        if (chance(10))
            return words[pick(int(words.size()))];
        QStringList chosen;
        for (int n = 1 + pick(6); n > 0; --n)
            chosen.append(words[pick(4)]);
        return chosen.join(u' ');
    }

    QRandomGenerator m_random;
    int m_next = 0;
    double m_ms = start;
};

// What the store keeps of a chat's layout, brought up to date the way the
// store does with a layout of the last stretch.
struct Shown {
    QList<ChatRow> rows;
    QHash<QString, RunFlags> flags;
    QHash<QString, QString> roots;

    void apply(Chat::TailChange change)
    {
        for (auto& [at, row] : change.replaced)
            rows[at] = std::move(row);
        rows.erase(rows.begin() + change.row, rows.end());
        rows.append(change.rows);
        for (const QString& id : std::as_const(change.flagsGone))
            flags.remove(id);
        for (auto it = change.flags.cbegin(); it != change.flags.cend(); ++it)
            flags.insert(it.key(), it.value());
        for (const QString& id : std::as_const(change.repliesGone))
            roots.remove(id);
        for (auto it = change.replies.cbegin(); it != change.replies.cend(); ++it)
            roots.insert(it.key(), it.value());
    }
};

QStringList ids(const QList<ChatRow>& rows)
{
    QStringList list;
    for (const ChatRow& row : rows)
        list.append(row.id());
    return list;
}

} // namespace

TEST(ChatLayoutTail, EveryChangeAtTheEndLaidOutAgainEqualsALayoutFromNothing)
{
    enum Change { append, replaceLast, replaceMiddle, removeOne, send, deliver, changeCount };
    const char* const names[] = {"append", "replace the last", "replace one in the middle", "remove one",
                                 "send", "deliver"};
    int tried[changeCount] = {};
    int relaid[changeCount] = {};
    for (quint32 seed = 1; seed <= 200; ++seed) {
        Lines lines(seed);
        ChatLayout::Input input;
        input.chatId = QStringLiteral("c");
        input.calendar = utc();
        input.isGroup = lines.chance(50);
        input.dropStrays = lines.chance(25);
        for (int n = lines.pick(40); n > 0; --n)
            input.transcript.append(lines.line(input.transcript));
        if (lines.chance(40) && !input.transcript.isEmpty())
            input.unreadAfter = input.transcript[lines.pick(int(input.transcript.size()))].timestampMs();
        ChatLayout::Output laid = ChatLayout::build(input);
        Shown shown{laid.rows, laid.runFlags, laid.threadRoots};
        std::shared_ptr<Chat::Tail> tail = laid.tail;

        for (int step = 0; step < 8; ++step) {
            const Change change = Change(lines.pick(changeCount));
            QList<Entry>& transcript = input.transcript;
            qsizetype changedFrom = std::numeric_limits<qsizetype>::max();
            switch (change) {
            case append:
                changedFrom = transcript.size();
                transcript.append(lines.line(transcript));
                break;
            case replaceLast:
                if (transcript.isEmpty())
                    continue;
                changedFrom = transcript.size() - 1;
                transcript.last() = lines.changed(transcript.constLast(), transcript);
                break;
            case replaceMiddle:
                if (transcript.isEmpty())
                    continue;
                changedFrom = lines.pick(int(transcript.size()));
                transcript[changedFrom] = lines.changed(transcript[changedFrom], transcript);
                break;
            case removeOne:
                if (transcript.isEmpty())
                    continue;
                changedFrom = lines.chance(50) ? transcript.size() - 1 : lines.pick(int(transcript.size()));
                transcript.remove(changedFrom);
                break;
            case send:
                input.pending.append(lines.pending(input.markers));
                break;
            case deliver: {
                // The service's copy arrives and the outbox lets the message go.
                if (input.pending.isEmpty())
                    continue;
                changedFrom = transcript.size();
                const Entry sent = input.pending.takeLast();
                while (!input.pending.isEmpty() && input.pending.constLast().id.startsWith(sent.id))
                    input.pending.removeLast();
                input.markers.removeIf([&](const ChatLayout::Marker& marker) { return marker.messageId == sent.id; });
                const QString id = sent.id + "-seen";
                transcript.append(Entry{id, sent.kind, sent.raw.setting("id", id)});
                break;
            }
            case changeCount:
                break;
            }
            ++tried[change];
            const ChatLayout::Output expected = ChatLayout::build(input);
            std::optional<Chat::TailChange> again =
                tail ? ChatLayout::relayOut(*tail, input, changedFrom, shown.rows) : std::nullopt;
            if (!again) {
                // The store lays out whole, and keeps that layout's tail.
                shown = {expected.rows, expected.runFlags, expected.threadRoots};
                tail = expected.tail;
                continue;
            }
            ++relaid[change];
            shown.apply(std::move(*again));
            const std::string where = "seed " + std::to_string(seed) + ", step " + std::to_string(step) + ", "
                                      + names[change];
            ASSERT_EQ(ids(shown.rows), ids(expected.rows)) << where;
            ASSERT_EQ(shown.rows, expected.rows) << where;
            ASSERT_EQ(shown.flags, expected.runFlags) << where;
            ASSERT_EQ(shown.roots, expected.threadRoots) << where;
        }
    }
    // The comparisons above only count where the tail laid out again: it
    // does for most changes at the end, and for none above its places.
    for (const Change change : {append, replaceLast, send, deliver})
        EXPECT_GT(relaid[change], tried[change] / 2) << names[change] << ": " << relaid[change] << " of " << tried[change];
    EXPECT_GT(relaid[removeOne], 0);
}

} // namespace ChatLayoutTailTests
