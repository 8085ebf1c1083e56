/*
 * Exercises the search over transcript entries and the list of trays through their public calls.
 * The search tests lead from entries to matches, each an entry id with an occurrence number, and
 * then step through those matches. The tray tests feed a TrayList JSON events and answers to
 * reads, then look at which ids are left and in what order. A read is a pair of calls: beginRead
 * hands out a number, finishRead takes it back with the answer, and events received between the
 * two are merged into the result.
 */
#include "TranscriptFixtures.h"

#include "core/transcript/ChatFind.h"
#include "core/transcript/TrayList.h"

#include <gtest/gtest.h>

namespace FindAndTraysTests {

using namespace pelmar;
using test::agentText;
using test::entry;
using test::userText;

TEST(ChatFind, NumbersOccurrencesPerEntry)
{
    using M = ChatFind::Match;
    // Entries t and x hold the searched letters too but must give no match: t is a tool call and x
    // a message addressed to another agent. A widget's prompt (w) and a draft's body (d) are
    // searched.
    const QList<Entry> entries = {
        userText("u", "Aaaa"), agentText("a", "an AA"), entry("t", "tool-call", JSON::object({{"content", "aa"}})),
        entry("x", "message", JSON::object({{"content", "aa"}, {"toAgent", JSON::object({{"id", "b"}})}})),
        entry("w", "send-message", JSON::object({{"message", JSON::object({{"type", "widget"},
                                                     {"widget", JSON::object({{"prompt", "aa?"}})}})}})),
        entry("d", "send-message", JSON::object({{"message", JSON::object({{"type", "email-draft"},
                                                     {"draft", JSON::object({{"body", "aa"}})}})}})),
    };
    // Occurrences do not overlap: "Aaaa" holds "aa" at offsets 0 and 2, so u counts 0 and 1, and
    // the pair at offset 1 is passed over.
    EXPECT_EQ(ChatFind::matches("aa", entries),
              (QList<M>{{"u", 0}, {"u", 1}, {"a", 0}, {"w", 0}, {"d", 0}}));
    // The query is not trimmed. Its leading space has to match, which leaves "an AA" alone.
    EXPECT_EQ(ChatFind::matches(" aa", entries), (QList<M>{{"a", 0}}));
    EXPECT_TRUE(ChatFind::matches(" \n", entries).isEmpty());
    // The line break before the body stays even though this draft has no subject.
    EXPECT_EQ(ChatFind::text("send-message", entries[5].raw), "\naa");
    // No folding beyond case: accents and decomposed forms stay apart.
    EXPECT_EQ(ChatFind::matches(QString::fromUtf8("CAFÉ"), {userText("c", QString::fromUtf8("café"))}).size(), 1);
    EXPECT_TRUE(ChatFind::matches("cafe", {userText("c", "café")}).isEmpty());
    EXPECT_TRUE(ChatFind::matches(QString::fromUtf8("cafe\u0301"), {userText("c", "café")}).isEmpty());
}

TEST(ChatFind, SearchedTextsAreReadOnceAndAgainOnlyForChangedEntries)
{
    using M = ChatFind::Match;
    QList<Entry> entries = {userText("u", "Aa aa"), agentText("a", "an AA"), agentText("b", "none")};
    ChatFind::SearchedTexts texts;
    texts.update(entries);
    // reads() adds up over all updates: three for the first fill, still three after the same
    // entries come again, and 3 + 2 = 5 after the changes below.
    EXPECT_EQ(texts.reads(), 3);
    EXPECT_EQ(texts.matches("aa"), ChatFind::matches("aa", entries));
    EXPECT_TRUE(texts.matches("  ").isEmpty());

    // The same entries (and copies of them) are not read again.
    texts.update(QList<Entry>(entries));
    EXPECT_EQ(texts.reads(), 3);

    // A changed, an added and a removed entry.
    entries[2] = agentText("b", "aa at last");
    entries.removeAt(0);
    entries.append(userText("n", "AA"));
    texts.update(entries);
    // The replaced b and the new n cost one read each. Entry a moved from index 1 to index 0 and
    // is not read again, so what was read must be found by entry and not by place.
    EXPECT_EQ(texts.reads(), 5);
    EXPECT_EQ(texts.size(), 3);
    EXPECT_EQ(texts.matches("aa"), (QList<M>{{"a", 0}, {"b", 0}, {"n", 0}}));
}

TEST(ChatFind, SteppingWraps)
{
    using M = ChatFind::Match;
    const QList<M> all = {{"a", 0}, {"a", 1}, {"b", 0}};
    EXPECT_EQ(ChatFind::step(all, M{"b", 0}, 1), (M{"a", 0}));
    EXPECT_EQ(ChatFind::step(all, M{"a", 0}, -1), (M{"b", 0}));
    // Both results without a current match fit a start at index -1: -1 + 1 is 0, the first match,
    // and -1 - 1 is -2, which wraps to index 1 in a list of three.
    EXPECT_EQ(ChatFind::step(all, std::nullopt, 1), (M{"a", 0}));
    EXPECT_EQ(ChatFind::step(all, std::nullopt, -1), (M{"a", 1}));
    EXPECT_FALSE(ChatFind::step({}, std::nullopt, 1));
    // Positions count from 1, which leaves 0 free to mean that the match is not in the list.
    EXPECT_EQ(ChatFind::position(all, M{"b", 0}), 3);
    EXPECT_EQ(ChatFind::position(all, M{"z", 0}), 0);
}

namespace {

// The id and title are set after extra, so they replace keys of the same name in it.
JSON tray(const QString& id, JSON extra = JSON::object({}))
{
    return extra.setting("id", id).setting("title", QString("T " + id));
}

// Without a key the event carries its type alone, as a "cleared" event does.
JSON event(const char* type, const char* key = nullptr, JSON value = JSON())
{
    JSON e = JSON::object({{"type", type}});
    return key ? e.setting(key, value) : e;
}

QStringList ids(const TrayList& list)
{
    QStringList out;
    for (const Tray& t : list.trays)
        out.append(t.id);
    return out;
}

} // namespace

TEST(Trays, EventsBeforeTheFirstFill)
{
    TrayList list;
    // Outside a read, a push that comes before the first snapshot is dropped: the list stays empty
    // and not loaded.
    list.receive(event("pushed", "tray", tray("a")));
    EXPECT_FALSE(list.loaded);
    EXPECT_TRUE(list.trays.isEmpty());
    // Elements that make no tray, here one with an empty id and a bare number, are skipped one by
    // one; the trays around them survive.
    list.receive(event("snapshot", "trays", JSON::array({tray("a"), tray(""), 3, tray("b")})));
    EXPECT_TRUE(list.loaded);
    EXPECT_EQ(ids(list), QStringList({"a", "b"}));
    // A push with a known id replaces that tray in its place, so a turns into an error and stays
    // first, while c goes to the end. Empty ids change nothing, neither in a push nor in a
    // dismissal.
    list.receive(event("pushed", "tray", tray("a", JSON::object({{"kind", "error"}}))));
    list.receive(event("pushed", "tray", tray("c")));
    list.receive(event("pushed", "tray", tray("")));
    list.receive(event("dismissed", "id", ""));
    EXPECT_EQ(ids(list), QStringList({"a", "b", "c"}));
    EXPECT_EQ(list.trays[0].kind, "error");
    // A snapshot without trays counts as an empty one and clears the list.
    list.receive(event("snapshot"));
    EXPECT_TRUE(list.trays.isEmpty());
}

TEST(Trays, ReadsAndConcurrentEvents)
{
    TrayList list;
    const qint64 first = list.beginRead();
    // No snapshot has filled this list yet, but the open read keeps the push. It is applied on top
    // of the answer, so p follows a.
    list.receive(event("pushed", "tray", tray("p")));
    list.finishRead(first, JSON::array({tray("a")}));
    EXPECT_EQ(ids(list), QStringList({"a", "p"}));

    // A clear during a read wins over the answer computed before it.
    const qint64 second = list.beginRead();
    list.receive(event("cleared"));
    list.finishRead(second, JSON::array({tray("a"), tray("b")}));
    EXPECT_TRUE(list.trays.isEmpty());

    const qint64 stale = list.beginRead();
    const qint64 fresh = list.beginRead();
    // Only the number of the latest read is accepted. The answer to the earlier read is ignored
    // and leaves the buffer open for the later one.
    list.finishRead(stale, JSON::array({tray("old")}));
    EXPECT_TRUE(list.buffered.has_value());
    list.finishRead(fresh, JSON::array({tray("new")}));
    EXPECT_EQ(ids(list), QStringList({"new"}));

    // A failed read closes the read and changes nothing.
    const qint64 failed = list.beginRead();
    list.finishRead(failed, std::nullopt);
    EXPECT_FALSE(list.buffered);
    EXPECT_EQ(ids(list), QStringList({"new"}));
}

TEST(Trays, ValuesAndPresentation)
{
    const auto t = Tray::fromJSON(tray("a", JSON::object({
        {"count", 1.5}, {"kind", "error"},
        {"actions", JSON::array({
            JSON::object({{"kind", "dashboard-action"}, {"action", "retry"}, {"args", JSON::object({{"x", "1"}, {"n", 2}})}}),
            JSON::object({{"kind", "open-url"}}),
            JSON::object({{"kind", "open-url"}, {"url", "javascript:alert(1)"}}),
            JSON::object({{"kind", "open-url"}, {"url", "https://pelmar.ai/upgrade"}, {"label", "Upgrade"}}),
        })},
    })));
    ASSERT_TRUE(t);
    // A fractional count is rounded, 1.5 to 2, and the badge is made from the rounded number.
    EXPECT_EQ(t->count, 2);
    EXPECT_EQ(t->countBadge(), QString("\u00d72"));
    // Of four actions two remain: an open-url without an address and one with a javascript:
    // address are dropped, so index 1 is the https one.
    ASSERT_EQ(t->actions.size(), 2);
    // Only string arguments are kept; n holds the number 2 and is left out.
    EXPECT_EQ(std::get<Tray::Action::Dashboard>(t->actions[0].value).args, (QMap<QString, QString>{{"x", "1"}}));
    EXPECT_EQ(std::get<Tray::Action::OpenURL>(t->actions[1].value).url, "https://pelmar.ai/upgrade");
    // A count of 1 shows no badge, and a count given as a string is no count at all.
    EXPECT_FALSE(Tray::fromJSON(tray("a", JSON::object({{"count", 1}})))->countBadge());
    EXPECT_FALSE(Tray::fromJSON(tray("a", JSON::object({{"count", "3"}})))->count);

    Tray longTitle = *t;
    // A title of 221 characters is too long to show: a general line takes its place and the
    // actions go with it. A blank title is shown as empty but keeps its two actions.
    longTitle.title = QString(221, u'x');
    EXPECT_EQ(longTitle.shownTitle(), "Something went wrong");
    EXPECT_TRUE(longTitle.shownActions().isEmpty());
    Tray blank = *t;
    blank.title = "   ";
    EXPECT_EQ(blank.shownTitle(), "");
    EXPECT_EQ(blank.shownActions().size(), 2);

    TrayList list;
    list.trays = {*t, *Tray::fromJSON(tray("b", JSON::object({{"kind", "error"}, {"agentId", "ag"}})))};
    // The first tray is an error without an agent. Asking for no agent does not find it, and
    // asking for "ag" finds the second alone.
    EXPECT_TRUE(list.errorTrays(std::nullopt).isEmpty());
    EXPECT_EQ(list.errorTrays(QString("ag")).size(), 1);
}

} // namespace FindAndTraysTests
