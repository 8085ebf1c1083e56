#include "app/chat/private/TimePeek.h"
#include "app/render/TranscriptRow.h"
#include "app/render/TranscriptRules.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <gtest/gtest.h>


namespace TranscriptRulesTests {

using namespace pelmar;
using namespace pelmar::Transcript;

ChatRow bubble(const QString& id, bool mine, std::optional<double> ms = std::nullopt)
{
    Bubble b;
    b.id = id;
    b.text = "hi";
    b.fromPerson = mine;
    b.timestampMs = ms;
    return ChatRow(b);
}

TEST(TranscriptRules, CardWidthsAndTheColumn)
{
    struct Case {
        double width;
        double cap;
        double expected;
    };
    const Case cases[] = {
        {600, 520, 518}, {600, 640, 518}, {600, 680, 518}, {600, 460, 460}, {700, 520, 520}, {700, 640, 616},
        {700, 680, 616}, {800, 520, 520}, {800, 640, 640}, {800, 680, 680}, {0, 640, 0},     {50, 640, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(cardWidth(c.width, c.cap), c.expected) << c.width << " " << c.cap;

    EXPECT_DOUBLE_EQ(gutter(1400), 220);
    EXPECT_DOUBLE_EQ(contentWidth(1400), 960);
    EXPECT_DOUBLE_EQ(gutter(991), 16);
    EXPECT_DOUBLE_EQ(contentWidth(600), 568);
    EXPECT_DOUBLE_EQ(contentWidth(10), 0);
}

QList<ChatRow> arrivalRows(std::initializer_list<const char*> ids)
{
    QList<ChatRow> rows;
    for (const char* id : ids)
        rows.append(ChatRow(ChatRow::Notice{id, "x"}));
    return rows;
}

TEST(TranscriptRules, ArrivalsEnterOnlyAppendedRowsWhilePinned)
{
    Arrivals arrivals;
    const QString key = arrivalKey("a", std::nullopt);
    EXPECT_EQ(key, "a|");
    EXPECT_TRUE(arrivals.note(arrivalRows({"1", "2"}), {}, key, true, 0).isEmpty())
        << "a freshly opened chat enters nothing";
    EXPECT_EQ(arrivals.note(arrivalRows({"1", "2", "3"}), {"3"}, key, true, 1), QSet<QString>{"3"});
    EXPECT_EQ(arrivals.note(arrivalRows({"1", "2", "3"}), {}, key, true, 1.2), QSet<QString>{"3"}) << "within 0.32 s";
    EXPECT_TRUE(arrivals.note(arrivalRows({"1", "2", "3"}), {}, key, true, 1.4).isEmpty());
    // Older rows loaded at the top are seen without entering.
    EXPECT_TRUE(arrivals.note(arrivalRows({"0", "1", "2", "3"}), {"0"}, key, true, 2).isEmpty());
    // Unpinned arrivals never enter, and stay seen.
    EXPECT_TRUE(arrivals.note(arrivalRows({"0", "1", "2", "3", "4"}), {"4"}, key, false, 3).isEmpty());
    EXPECT_TRUE(arrivals.note(arrivalRows({"0", "1", "2", "3", "4"}), {}, key, true, 3.1).isEmpty());
    // A row of the opened chat gone and back at the end was seen: only the
    // new one after it enters.
    EXPECT_EQ(arrivals.note(arrivalRows({"0", "2", "3", "4", "1", "5"}), {"1", "5"}, key, true, 3.2),
              QSet<QString>{"5"});
    // Rows appended at once in their hundreds: the last ones, which the
    // followed end shows, enter; those above them stand still.
    QList<ChatRow> many = arrivalRows({"0", "2", "3", "4", "1", "5"});
    QStringList brought;
    for (int i = 0; i < 300; ++i) {
        brought.append(QStringLiteral("n%1").arg(i));
        many.append(ChatRow(ChatRow::Notice{brought.constLast(), "x"}));
    }
    const QSet<QString> entering = arrivals.note(many, brought, key, true, 5);
    EXPECT_EQ(entering.size(), enteringAtMost);
    EXPECT_TRUE(entering.contains("n299") && entering.contains(QStringLiteral("n%1").arg(300 - enteringAtMost)));
    EXPECT_FALSE(entering.contains(QStringLiteral("n%1").arg(299 - enteringAtMost)));
    // A thread is a new key: its rows are all seen at once.
    EXPECT_TRUE(arrivals.note(arrivalRows({"t1", "t2"}), {}, arrivalKey("a", QString("r")), true, 6).isEmpty());
}

TEST(TranscriptRules, PinningFollowsTheUserNotTheContent)
{
    struct Case {
        const char* what;
        Bottom old;
        Bottom now;
        bool pinned;
        bool user;
        bool resizing;
        bool wantPinned;
        PinStep::Follow follow;
    };
    const Bottom base{0, 2000, 600, 800};
    const Case cases[] = {
        {"user scrolls up", base, {100, 2000, 600, 800}, true, true, false, false, PinStep::Follow::none},
        {"gap grows, nothing resized", base, {100, 2000, 600, 800}, true, false, false, false, PinStep::Follow::none},
        {"content grows", base, {100, 2100, 600, 800}, true, false, false, true, PinStep::Follow::animated},
        {"window widened", base, {100, 2000, 600, 900}, true, false, false, true, PinStep::Follow::immediate},
        {"back within 4 pt", {50, 2000, 600, 800}, {3.5, 2000, 600, 800}, false, true, false, true,
         PinStep::Follow::none},
        {"gap grows while resizing", base, {100, 2000, 600, 800}, true, false, true, true, PinStep::Follow::none},
    };
    for (const Case& c : cases) {
        const PinStep step = pinStep(c.old, c.now, c.pinned, c.user, c.resizing);
        EXPECT_EQ(step.pinned, c.wantPinned) << c.what;
        EXPECT_EQ(step.follow, c.follow) << c.what;
    }
    // Content that grows while not yet overflowing follows at once.
    EXPECT_EQ(pinStep({0, 300, 600, 800}, {0, 400, 600, 800}, true, false, false).follow,
              PinStep::Follow::immediate);
    EXPECT_TRUE(pinStep({0, 2000, 600, 800}, {0, 2000, 600, 820}, true, false, false).resized);
}

TEST(TranscriptRules, UnseenCountsAgentMessagesAfterTheOldLastRow)
{
    ChatRow card(ChatRow::Notice{"n", "card"});
    const QList<ChatRow> rows{bubble("a", false), bubble("b", false), bubble("c", false), card};
    const NewRows two = newRowsAfter("a", rows);
    EXPECT_TRUE(two.found);
    EXPECT_FALSE(two.own);
    EXPECT_EQ(two.agentMessages, 2);
    EXPECT_FALSE(newRowsAfter("gone", rows).found);

    const QList<ChatRow> sent{bubble("a", false), bubble("b", false), bubble("me", true)};
    EXPECT_TRUE(newRowsAfter("a", sent).own);
    // A file sent alone is the person's own too; one an agent made is no
    // message to count.
    const QList<ChatRow> files{bubble("a", false), ChatRow(ChatRow::File{"f1", "plan.pdf", "file:///plan.pdf", false}),
                               ChatRow(ChatRow::File{"f2", "photo.png", "file:///photo.png", true})};
    EXPECT_FALSE(newRowsAfter("a", files.mid(0, 2)).own);
    EXPECT_EQ(newRowsAfter("a", files.mid(0, 2)).agentMessages, 0);
    EXPECT_TRUE(newRowsAfter("a", files).own);

    EXPECT_EQ(unseenWords(0), "");
    EXPECT_EQ(unseenWords(1), "1 new message");
    EXPECT_EQ(unseenWords(2), "2 new messages");
}

TEST(TranscriptRules, TheJumpButtonSpringsInOvershootingAndSettles)
{
    EXPECT_EQ(toEndSpring(0), 0);
    EXPECT_EQ(toEndSpring(toEndSpringSeconds), 1);
    double peak = 0;
    for (double t = 0; t < toEndSpringSeconds; t += 0.01)
        peak = std::max(peak, toEndSpring(t));
    EXPECT_GT(peak, 1.0);
    EXPECT_LT(peak, 1.02);
    EXPECT_NEAR(toEndSpring(toEndSpringSeconds - 0.001), 1, 0.001);
    EXPECT_EQ(toEndLook(0), (ToEndLook{0, 0.6}));
    EXPECT_EQ(toEndLook(1), (ToEndLook{1, 1}));
    EXPECT_EQ(toEndLook(peak).opacity, 1);
}

TEST(TranscriptRules, RowTimes)
{
    const QHash<QString, double> times{{"b1", 5}, {"card", 7}, {"s", 9}};
    EXPECT_EQ(rowTime(bubble("b1", false, 3), times), 3) << "a bubble's own time first";
    EXPECT_EQ(rowTime(bubble("b1", false), times), 5) << "else its entry's";
    EXPECT_EQ(rowTime(bubble("b2", false), times), std::nullopt);
    EXPECT_EQ(rowTime(ChatRow(ChatRow::Notice{"card", "x"}), times), 7);
    EXPECT_EQ(rowTime(ChatRow(ChatRow::Stamp{"s", {}}), times), std::nullopt);
    EXPECT_EQ(rowTime(ChatRow(ChatRow::Unread{"s"}), times), std::nullopt);
    EXPECT_EQ(rowTime(ChatRow(ChatRow::FailedSend{"s", "n"}), times), std::nullopt);
    EXPECT_EQ(rowTime(ChatRow(ChatRow::QueuedSend{"s", "n"}), times), std::nullopt);
    EXPECT_EQ(rowTime(ChatRow(ChatRow::Thread{"s", "r", 2, {}}), times), std::nullopt);
}

TEST(TranscriptRules, ThreadCountsFoldOpenersWhoseRootIsShownFirstWins)
{
    const QList<ChatRow> rows{bubble("root", false), ChatRow(ChatRow::Thread{"t1", "root", 3, {}}),
                              ChatRow(ChatRow::Thread{"t2", "root", 9, {}}),
                              ChatRow(ChatRow::Thread{"t3", "elsewhere", 1, {}})};
    const QHash<QString, qint64> counts = threadCounts(rows);
    EXPECT_EQ(counts.size(), 1);
    EXPECT_EQ(counts.value("root"), 3);
}

TEST(TranscriptRules, RowPlacementAndEntrance)
{
    EXPECT_EQ(TranscriptRow::placement(ChatRow(ChatRow::Notice{"n", "x"})), TranscriptRow::Placement::centre);
    EXPECT_EQ(TranscriptRow::placement(ChatRow(ChatRow::Stamp{"s", {}})), TranscriptRow::Placement::centre);
    EXPECT_EQ(TranscriptRow::placement(bubble("m", true)), TranscriptRow::Placement::trailing);
    EXPECT_EQ(TranscriptRow::placement(ChatRow(ChatRow::File{"f", "a.pdf", "u", true})),
              TranscriptRow::Placement::trailing);
    EXPECT_EQ(TranscriptRow::placement(ChatRow(ChatRow::Thread{"t", "r", 1, ChatRow::Side::person()})),
              TranscriptRow::Placement::trailing);
    EXPECT_EQ(TranscriptRow::placement(ChatRow(ChatRow::Thread{"t", "r", 1, ChatRow::Side::middle()})),
              TranscriptRow::Placement::centre);
    EXPECT_EQ(TranscriptRow::placement(bubble("a", false)), TranscriptRow::Placement::leading);
    EXPECT_FALSE(TranscriptRow::enters(ChatRow(ChatRow::Stamp{"s", {}})));
    EXPECT_FALSE(TranscriptRow::enters(ChatRow(ChatRow::Unread{"u"})));
    EXPECT_TRUE(TranscriptRow::enters(ChatRow(ChatRow::Notice{"n", "x"})));
    EXPECT_TRUE(TranscriptRow::enters(bubble("a", false)));
}

TEST(TimePeek, SpringKeyframesOvershootAndSettle)
{
    EXPECT_EQ(PeekRelease::progress(-1), 0);
    EXPECT_EQ(PeekRelease::progress(0), 0);
    EXPECT_NEAR(PeekRelease::progress(0.2), 0.5503, 1e-3);
    EXPECT_DOUBLE_EQ(PeekRelease::progress(0.58), 1.036);
    EXPECT_EQ(PeekRelease::progress(1), 1) << "exactly 1 from 1 on, not the last keyframe's 1.001";
    // Resuming 0.087 s into a spring-back from 60 pt starts from about 27 pt.
    EXPECT_NEAR(60 * (1 - PeekRelease::progress(0.087 / PeekRelease::seconds)), 27, 0.5);

    const RowEntrance start = RowEntrance::at(0, false);
    EXPECT_EQ(start.opacity, 0);
    EXPECT_DOUBLE_EQ(start.scale, 0.94);
    EXPECT_DOUBLE_EQ(start.offset, 12);
    const RowEntrance end = RowEntrance::at(0.24, false);
    EXPECT_EQ(end.opacity, 1);
    EXPECT_EQ(end.scale, 1);
    EXPECT_EQ(end.offset, 0);
    const RowEntrance calm = RowEntrance::at(0.06, true);
    EXPECT_EQ(calm.scale, 1);
    EXPECT_EQ(calm.offset, 0);
    EXPECT_GT(calm.opacity, 0);
    EXPECT_LT(calm.opacity, 1);
}

TEST(TimePeek, TimeLabelDigitsTakeEqualCells)
{
    // A face whose own figures are proportional shows the point best.
    QFont font = QGuiApplication::font();
    for (const QString& family : QFontDatabase::families()) {
        const QFontMetricsF metrics{QFont(family, 12)};
        if (metrics.horizontalAdvance(u'1') != metrics.horizontalAdvance(u'8')) {
            font = QFont(family, 12);
            break;
        }
    }
    const qreal ones = PeekTime::width("11:11 AM", font);
    EXPECT_DOUBLE_EQ(PeekTime::width("10:08 AM", font), ones);
    EXPECT_DOUBLE_EQ(PeekTime::width("88:88 AM", font), ones);
    EXPECT_LT(PeekTime::width("9:41 AM", font), ones);
}

} // namespace TranscriptRulesTests
