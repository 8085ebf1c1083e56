/*
 * Checks how transcript rows are measured, worded, drawn and clicked, in two stages. The first
 * lays out one row alone through RowBench, which fills a RowInput, asks the row's kind for a
 * layout and returns it as its concrete type, so that sizes, corners and spoken text can be read
 * without a view. The second, on RowsInView, works over a real store with a fake backend; where a
 * view is needed, open() stores the lines and shows a TranscriptView. After a click or a resize
 * the tests drain events, let the view settle and look the layout up again by row id, since the
 * row may have been laid out anew.
 */
#include "app/chat/BubbleRow.h"
#include "app/chat/EventRows.h"
#include "app/chat/FileCard.h"
#include "app/chat/private/Threads.h"
#include "app/chat/TranscriptView.h"
#include "app/shell/ChatParts.h"
#include "app/shell/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/state/PaneState.h"
#include "app/state/Viewers.h"
#include "app/ui/Theme.h"
#include "core/agents/Preview.h"
#include "core/store/ChatBook.h"
#include "core/store/ServiceLink.h"

#include "app/AppHarness.h"
#include "app/chat/ChatTestData.h"
#include "support/FakeBackend.h"
#include "app/shell/RowKinds.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace TranscriptRowsTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;

// One row laid out alone, as the transcript would for a width.
struct RowBench {
    // The same id that agentBubble gives its author, so those bubbles come from the chat's own
    // agent.
    QString agent = QStringLiteral("agent-1");
    // The fields from here on can be changed between calls: lay() reads them afresh for each row,
    // which is how the quote test goes from one case to the next with a single bench.
    std::optional<QString> threadRoot;
    QSet<QString> visible;
    RunFlags run;
    bool isGroup = false;
    std::optional<qint64> threadCount;
    // Not owned, and null unless a test needs the app's services. The caller keeps the host alive
    // while rows are laid out with it.
    RowHost* host = nullptr;

    // Gives null when the kind's layout isn't of the type asked for, so a test that asserts on the
    // result also checks which layout the kind makes.
    template <typename Layout>
    std::unique_ptr<Layout> lay(const ChatRow& row, const RowKind& kind, double width, const Look& look)
    {
        RowInput input{row, agent, isGroup, run, false, threadCount, threadRoot, visible, width, look};
        input.host = host;
        std::unique_ptr<RowLayout> layout = kind.layout(input);
        return std::unique_ptr<Layout>(dynamic_cast<Layout*>(layout.release()));
    }
    // The ChatRow, and the default look, are temporaries that are gone when the caller reads the
    // result, so a layout has to keep for itself what it needs of them.
    std::unique_ptr<BubbleLayout> bubble(const Bubble& b, double width = 600, const Look& look = Look::make(false))
    {
        return lay<BubbleLayout>(ChatRow(b), BubbleKind(), width, look);
    }
};

// The author's name is part of what the bubble speaks, as in "Ada: Done, quoted".
Bubble agentBubble(const QString& id, const QString& text)
{
    Bubble b;
    b.id = id;
    b.text = text;
    b.author = Party{QStringLiteral("agent-1"), QStringLiteral("Ada")};
    return b;
}

// fromPerson alone makes the bubble the user's own. It has no author, and its spoken text has no
// name in front.
Bubble ownBubble(const QString& id, const QString& text)
{
    Bubble b;
    b.id = id;
    b.text = text;
    b.fromPerson = true;
    return b;
}

TEST(BubbleRowRules, ColumnWidthsShortTextsAndCorners)
{
    // The expected columns fit the width less 82, held between 0 and 640: 400 gives 318, 1000
    // would give 918 and stops at 640, and 81 would give -1 and stops at 0. An avatar takes 30
    // more, so 400 gives 288.
    const struct {
        double width;
        bool avatar;
        double column;
    } columns[] = {{400, false, 318}, {1000, false, 640}, {81, false, 0}, {50, false, 0}, {400, true, 288}};
    for (const auto& c : columns)
        EXPECT_DOUBLE_EQ(BubbleRow::columnWidth(c.width, c.avatar), c.column) << c.width;

    // Blanks at the ends don't count, so " ok " is short, while "   " has nothing left and is not.
    // Four letters are already too many, and a channel tag rules the short form out whatever the
    // text.
    EXPECT_TRUE(BubbleRow::isShortText(ownBubble("a", " ok ")));
    EXPECT_FALSE(BubbleRow::isShortText(ownBubble("a", "okay")));
    EXPECT_FALSE(BubbleRow::isShortText(ownBubble("a", "   ")));
    Bubble channelled = ownBubble("a", "ok");
    channelled.channel = ChannelTag{};
    EXPECT_FALSE(BubbleRow::isShortText(channelled));

    RunFlags run;
    run.continuesNext = true;
    const Bubble agent = agentBubble("a", "hello");
    // A message that the next one continues has one corner tightened from 18 to 6, and it is a
    // different corner for the agent than for the person.
    EXPECT_EQ(BubbleRow::corners(agent, run, false, false, false), (BubbleRow::Corners{18, 18, 18, 6}));
    EXPECT_EQ(BubbleRow::corners(ownBubble("a", "x"), run, false, false, false), (BubbleRow::Corners{18, 18, 6, 18}));
    EXPECT_EQ(BubbleRow::corners(agent, {}, false, true, false), (BubbleRow::Corners{18, 18, 18, 6}));
    Bubble withAvatar = agent;
    withAvatar.showsAvatar = true;
    // The flags are the same here and in the next check, so it is the avatar that makes the
    // difference between 6 and 18.
    EXPECT_EQ(BubbleRow::corners(withAvatar, {}, true, false, false).bottomLeft, 6);
    EXPECT_EQ(BubbleRow::corners(agent, {}, true, false, false).bottomLeft, 18);
    // The run alone would give a 6 here, as above; the last flag wins and squares two corners. A
    // bubble with its chin attached shows the same zeros at the bottom in the layout test below.
    EXPECT_EQ(BubbleRow::corners(agent, run, false, false, true), (BubbleRow::Corners{18, 18, 0, 0}));
}

TEST(BubbleRowLayout, AnAgentsMessageReadsAsItShowsWithTaskBoxesAsDoneOrNotDone)
{
    RowBench bench;
    // The marks are not spoken: bold loses its stars, a plain item loses its dash, and the blank
    // line before a list becomes a single line break.
    const struct {
        const char* text;
        const char* spoken;
    } cases[] = {
        {"Plan:\n\n- [x] **Buy** milk\n- [ ] Call Bo\n- Plain item", "Ada: Plan:\nDone, Buy milk\nNot done, Call Bo\nPlain item"},
        // Nested task items; brackets with no words after them are words.
        {"- [ ] Trip\n  - [x] Book hotel\n- [x]", "Ada: Not done, Trip\nDone, Book hotel\n[x]"},
        {"> - [x] quoted", "Ada: Done, quoted"},
    };
    for (const auto& c : cases) {
        const auto layout = bench.bubble(agentBubble("a", QString::fromUtf8(c.text)));
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->accessibleText().toStdString(), c.spoken) << c.text;
    }
    // The user's own words are read as written.
    EXPECT_EQ(bench.bubble(ownBubble("b", "- [x] mine"))->accessibleText(), "- [x] mine");
}

TEST(BubbleRowLayout, ShortOwnTextsAreCentredAndAtLeast36Wide)
{
    RowBench bench;
    const Look look = Look::make(false);
    const auto two = bench.bubble(ownBubble("a", "ok"), 600, look);
    EXPECT_GE(two->bubbleRect().width(), look.pt(36));
    EXPECT_TRUE(two->hasBubbleShape());
    // Light: 10 above and below a 21 pt line; dark: 8 and 20.
    EXPECT_DOUBLE_EQ(two->bubbleRect().height(), look.pt(10 + 21 + 10));
    // The same text is 41 high in light and 36 in dark. Padding and line height both come from the
    // look, so a height measured in one scheme doesn't hold for the other.
    const auto dark = bench.bubble(ownBubble("a", "ok"), 600, Look::make(true));
    EXPECT_DOUBLE_EQ(dark->bubbleRect().height(), 8 + 20 + 8);
}

TEST(BubbleRowLayout, WhitespaceTextWithPicturesIsTheStripAlone)
{
    RowBench bench;
    // Blank but not empty, so the layout has to look past the whitespace before it settles on
    // having no bubble.
    Bubble b = agentBubble("p", "  \n ");
    // The second picture comes without a size. It must still get a rect, and the strip must stay
    // within the limit with it.
    b.images = {ChatImage{"https://example.com/a.png", "", 400, 300}, ChatImage{"https://example.com/b.png", "", {}, {}}};
    const auto layout = bench.bubble(b);
    EXPECT_FALSE(layout->hasBubbleShape());
    EXPECT_TRUE(layout->picturesAlone());
    ASSERT_EQ(layout->pictureRects().size(), 2);
    // With no bubble there is no padding above the pictures, so the strip starts at the very top
    // of the row.
    EXPECT_DOUBLE_EQ(layout->pictureRects().first().top(), 0);
    EXPECT_LE(layout->pictureRects().last().right(), BubbleRow::pictureLimit(600, false));
}

TEST(BubbleRowLayout, ThreadChinJoinsTheBubbleUntilAReactionArrives)
{
    RowBench bench;
    // Stays set for both layouts, so the reaction is all that differs between the joined chin and
    // the one apart.
    bench.threadCount = 2;
    const Bubble plain = agentBubble("r", "A root message with replies");
    const auto joined = bench.bubble(plain);
    EXPECT_TRUE(joined->chinAttached());
    EXPECT_EQ(joined->corners().bottomLeft, 0);
    EXPECT_EQ(joined->corners().bottomRight, 0);
    // Joined, the two form one outline: the chin is as wide as the bubble, starts where it ends
    // with no gap, and is the last thing in the row.
    EXPECT_DOUBLE_EQ(joined->chinRect().width(), joined->bubbleRect().width());
    EXPECT_DOUBLE_EQ(joined->chinRect().top(), joined->bubbleRect().bottom());
    EXPECT_DOUBLE_EQ(joined->chinRect().height(), 32) << "7 + 18 + 7";
    EXPECT_DOUBLE_EQ(joined->height(), joined->chinRect().bottom());
    EXPECT_TRUE(joined->spotNamed("View thread, 2 replies"));

    Bubble reacted = plain;
    reacted.reactions = {QStringLiteral("👍")};
    const auto apart = bench.bubble(reacted);
    EXPECT_FALSE(apart->chinAttached());
    EXPECT_EQ(apart->corners().bottomLeft, 18);
    ASSERT_EQ(apart->pillRects().size(), 1);
    const QRectF pill = apart->pillRects().first();
    // The pills reach 6 pt up over the bubble's foot, just where an attached chin would begin.
    // That is why the chin lets go of the bubble, which gets its 18 corner back.
    EXPECT_DOUBLE_EQ(pill.top(), apart->bubbleRect().bottom() - 6);
    EXPECT_DOUBLE_EQ(apart->chinRect().top(), pill.bottom() + 4) << "a capsule 4 pt below the reactions";
    // chinRect() is the capsule alone, 4 + 18 + 4. The 4 pt above it, which naturalSize() counts
    // in its 30, is the gap checked in the line before.
    EXPECT_DOUBLE_EQ(apart->chinRect().height(), 26);
}

TEST(BubbleRowLayout, QuotesInThreadsAndTheirLabels)
{
    RowBench bench;
    Bubble reply = agentBubble("b", "Sure");
    reply.replyTo = QStringLiteral("root");
    reply.quote = QStringLiteral("The root");
    // In the root's own thread the root is already on show, so a reply to it has no quote. A reply
    // to any other message would keep one.
    bench.threadRoot = QStringLiteral("root");
    EXPECT_TRUE(bench.bubble(reply)->quoteRect().isNull());

    reply.replyTo = QStringLiteral("other");
    // The label depends on whether the quoted message is among the visible ids: if it is, the
    // quote jumps to it, and once the set is cleared the same quote offers to open the thread.
    bench.visible = {QStringLiteral("other")};
    EXPECT_TRUE(bench.bubble(reply)->spotNamed("Jump to replied message"));
    bench.visible.clear();
    EXPECT_TRUE(bench.bubble(reply)->spotNamed("Open reply thread"));
}

TEST(BubbleRowLayout, DarkAgentBubblesHaveNoHairlineAndBigEmojiNoBubble)
{
    RowBench bench;
    EXPECT_TRUE(bench.bubble(agentBubble("a", "Hello there"), 600, Look::make(false))->hasHairline());
    EXPECT_FALSE(bench.bubble(agentBubble("a", "Hello there"), 600, Look::make(true))->hasHairline());
    // The blanks around the emoji are ignored, as they are for short texts.
    const auto emoji = bench.bubble(agentBubble("e", QStringLiteral(" 🎉 ")));
    EXPECT_FALSE(emoji->hasBubbleShape());
    EXPECT_DOUBLE_EQ(emoji->bubbleRect().height(), 38);
    Bubble channelled = agentBubble("e", QStringLiteral("🎉"));
    // The tag turns the big emoji form off and the bubble comes back, just as a tag keeps "ok"
    // from counting as a short text.
    channelled.channel = ChannelTag{};
    EXPECT_TRUE(bench.bubble(channelled)->hasBubbleShape());
}

// The person's bubble is its accent fill alone: no edge and no drop, in
// either scheme; an agent's in light mode has both, just outside its fill.
TEST(BubbleRowLayout, AnOwnBubbleIsItsFillAloneWithNoEdgeOrDrop)
{
    RowBench bench;
    const struct {
        const char* what;
        Bubble bubble;
        bool dark;
        bool edged;
    } cases[] = {
        {"own, light", ownBubble("o", "Where does Thursday's launch stand?"), false, false},
        {"own, dark", ownBubble("o", "Where does Thursday's launch stand?"), true, false},
        {"agent, light", agentBubble("a", "Fourteen of seventeen launch tickets are done."), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Look look = Look::make(c.dark);
        const auto layout = bench.bubble(c.bubble, 600, look);
        ASSERT_TRUE(layout->hasBubbleShape());
        EXPECT_EQ(layout->hasHairline(), c.edged);
        // Drawn 10 in from the top left, with room to spare on the other sides, because the edge
        // and the drop lie outside the bubble's rect and must not be cut off by the image.
        QImage page(640, int(layout->height()) + 20, QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::white);
        {
            // The block around the painter ends it, and with it the drawing, before any pixel is
            // read.
            QPainter painter(&page);
            painter.translate(10, 10);
            layout->paint(painter, look);
        }
        const QRectF bubble = layout->bubbleRect().translated(10, 10);
        // The row of pixels under the foot, and the column left of the side.
        const QPoint under(int(bubble.center().x()), int(std::ceil(bubble.bottom())));
        // Both points are rounded away from the fill, so that a fractional edge blended with the
        // page isn't taken for a hairline. A left side at 10.4 is read at 9, since pixel 10 is
        // partly covered by the fill itself.
        const QPoint beside(int(std::floor(bubble.left())) - 1, int(bubble.center().y()));
        EXPECT_EQ(page.pixel(under) != qRgb(255, 255, 255), c.edged) << "under the foot";
        EXPECT_EQ(page.pixel(beside) != qRgb(255, 255, 255), c.edged) << "beside the side";
    }
}

TEST(ReactionPillsRules, GroupedInFirstSeenOrderWithOwnLabels)
{
    const QList<ReactionPills::Pill> pills = ReactionPills::pills({"👍", "❤️", "👍"});
    // The order is that of first sight and not of the count, and the second 👍 adds to the first
    // pill instead of making a third.
    EXPECT_EQ(pills, (QList<ReactionPills::Pill>{{"👍", 2}, {"❤️", 1}}));
    EXPECT_EQ(ReactionPills::label("👍", true), "Remove your 👍 reaction");
    EXPECT_EQ(ReactionPills::label("❤️", false), "Toggle your ❤️ reaction");
    EXPECT_EQ(MessageActions::ThreadChin::countText(1), "1 reply");
    EXPECT_EQ(MessageActions::ThreadChin::countText(3), "3 replies");
    EXPECT_FALSE(FoldingText::folds(160.9));
    // The limit is strict: a text of exactly 161 still shows whole, and only a taller one folds.
    EXPECT_FALSE(FoldingText::folds(161));
    EXPECT_TRUE(FoldingText::folds(161.5));
}

TEST(EventRowsRules, ExchangeAndRoutineWording)
{
    const Party ada{"ada", "Ada"};
    EXPECT_EQ(EventRows::exchangeTitle({ada}), "Ada");
    EXPECT_EQ(EventRows::exchangeHelp({ada}), "Open Ada's messages");
    // An empty list is worded like any other number of agents but one. Only a single party is
    // called by name.
    EXPECT_EQ(EventRows::exchangeTitle({}), "0 agents");
    EXPECT_EQ(EventRows::exchangeHelp({ada, {"bo", "Bo"}}), "2 agents, show list");
    QList<Party> five;
    for (int i = 0; i < 5; ++i)
        five.append(Party{QStringLiteral("peer-%1").arg(i), QStringLiteral("Peer %1").arg(i)});
    // The marks stop at three, however many took part.
    EXPECT_EQ(EventRows::exchangeMarks(five, nullptr).size(), 3);

    const QList<RoutineRef> two{{"r1", "Morning brief"}, {"r2", "Digest"}};
    const EventRows::RoutinesWords pair = EventRows::routinesWords("created", two);
    EXPECT_EQ(pair.label, "Created routines");
    ASSERT_EQ(pair.chips.size(), 2);
    EXPECT_EQ(pair.chips[1].help, "Open routine Digest");
    // Up to two routines are named, each in its own chip. From three on a single chip holds the
    // count, and the label drops its noun because the chip already says "routines".
    const EventRows::RoutinesWords three = EventRows::routinesWords("deleted", {{"a", "A"}, {"b", "B"}, {"c", "C"}});
    EXPECT_EQ(three.label, "Deleted");
    ASSERT_EQ(three.chips.size(), 1);
    EXPECT_EQ(three.chips[0].title, "3 routines");
    EXPECT_EQ(three.chips[0].help, "3 routines, show list");
    // A verb that the wording doesn't know falls back to "Changed". The noun still follows the
    // count: one is singular, none is plural, and three leave it out.
    EXPECT_EQ(EventRows::routinesWords("renamed", {{"a", "A"}}).label, "Changed routine");
    EXPECT_EQ(EventRows::routinesWords("renamed", {}).label, "Changed routines");
    EXPECT_EQ(EventRows::routinesWords("renamed", {{"a", "A"}, {"b", "B"}, {"c", "C"}}).label, "Changed");

    // Two routines read label, chip, "and", chip; chips speak their tooltips.
    RowBench bench;
    const ChatRow row(ChatRow::Routines{"rt", "created", two});
    const auto line = bench.lay<EventLineLayout>(row, RoutinesKind(), 600, Look::make(false));
    ASSERT_EQ(line->chips().size(), 2);
    EXPECT_FALSE(line->chips()[0].andBefore);
    EXPECT_TRUE(line->chips()[1].andBefore);
    for (const RowSpot& spot : line->spots())
        EXPECT_EQ(spot.spoken(), spot.tip);
}

TEST(FileCardRules, WidthsTitlesAndWhatOpens)
{
    // At 200 the column is 200 - 82 = 118, less than the narrowest card, so the column decides
    // whatever the content needs. At 1000 there is room, and the card follows its content between
    // 220 and 340.
    EXPECT_DOUBLE_EQ(FileCard::cardWidth(200, 30, 0), 118);
    EXPECT_DOUBLE_EQ(FileCard::cardWidth(200, 500, 0), 118);
    EXPECT_DOUBLE_EQ(FileCard::cardWidth(1000, 40, 30), 220);
    EXPECT_DOUBLE_EQ(FileCard::cardWidth(1000, 600, 30), 340);
    // A name made of 32 hex digits isn't shown, so the extension stands in for it. Other names
    // lose their extension, get spaces for underscores and begin with a capital.
    EXPECT_EQ(fileDisplayName("0123456789abcdef0123456789abcdef.pdf"), "PDF");
    EXPECT_EQ(fileDisplayName("quarterly_report.pdf"), "Quarterly report");

    using K = FilePreview::Kind;
    EXPECT_EQ(FilePreview::kind(u"a.PDF"), K::pdf);
    EXPECT_EQ(FilePreview::kind(u"Makefile"), K::unknown);
    // The second argument may be not known yet. A PDF opens without it, JSON with it unknown does
    // not, nor does markdown with it false, and text with it true does. An unknown kind stays shut
    // even when it is true.
    EXPECT_TRUE(FileCard::canOpen(K::pdf, std::nullopt));
    EXPECT_FALSE(FileCard::canOpen(K::json, std::nullopt));
    EXPECT_FALSE(FileCard::canOpen(K::markdown, false));
    EXPECT_TRUE(FileCard::canOpen(K::text, true));
    EXPECT_FALSE(FileCard::canOpen(K::unknown, true));

    // A name with an extension is kept. One without takes its extension from the URL, and when
    // neither has a name to offer a fixed one is used, so a save has a file name even for an empty
    // title.
    EXPECT_EQ(FileCard::suggestedName("report.pdf", "file:///x/report.pdf"), "report.pdf");
    EXPECT_EQ(FileCard::suggestedName("notes", "file:///x/notes.txt"), "notes.txt");
    EXPECT_EQ(FileCard::suggestedName("", "file:///"), "download.bin");

    RowBench bench;
    const ChatRow row(ChatRow::File{"f", "quarterly_report.pdf", "file:///home/agent/quarterly_report.pdf", false});
    // The bench has no host here, so the card has only the row to go by, and a PDF is openable
    // even so. Its title and buttons need less than the narrowest card, which gives the 220 below.
    const auto card = bench.lay<FileCardLayout>(row, FileCardKind(), 1000, Look::make(false));
    EXPECT_EQ(card->title(), "Quarterly report");
    EXPECT_TRUE(card->openable());
    EXPECT_TRUE(card->spotNamed("Save quarterly_report.pdf"));
    EXPECT_TRUE(card->spotNamed("Open quarterly_report.pdf"));
    EXPECT_DOUBLE_EQ(card->cardRect().width(), 220);
}

TEST(FileCardRules, PicturesOpenInTheMediaViewerOthersInTheFileViewer)
{
    Viewers viewers;
    openFileItem(FileItem{"shot.png", "file:///a/shot.png", "agent-1"}, viewers);
    ASSERT_TRUE(viewers.shown());
    EXPECT_EQ(viewers.shown()->kind, Viewers::Shown::Kind::media);
    ASSERT_EQ(viewers.shown()->media.size(), 1);
    EXPECT_EQ(viewers.shown()->media.first().name, QString("shot.png"));
    // The viewers are the same as before, so this must also take the place of the picture that is
    // still shown.
    openFileItem(FileItem{"a.pdf", "file:///a/a.pdf", "agent-1"}, viewers);
    EXPECT_EQ(viewers.shown()->kind, Viewers::Shown::Kind::file);
}

// --- In a transcript, over a real store ---------------------------------------

struct RowsInView : ::testing::Test {
    // Has to be declared first: the backend below is built with the address of its clock, and
    // members are destroyed in reverse order, so the clock outlives it.
    AppHarness app{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&app.time);
    ChatLines lines;
    std::unique_ptr<ChatControl> control;
    std::unique_ptr<TranscriptView> view;

    void SetUp() override
    {
        run(app.service().connect(backend));
        app.advance(0ms);
        // Set above anything these tests store, so that layouts aren't handed to a worker and rows
        // can be read as soon as the view has settled.
        app.chats().setLayoutWorkerThreshold(1'000'000);
    }
    // The view goes before the control that it was given by reference, and both go before the app
    // whose clock, flags and store they were built on. A reset of an empty pointer does nothing,
    // so tests that never call open() can end here too.
    void TearDown() override
    {
        view.reset();
        control.reset();
        backend.reset();
    }
    // Writes the reactions into the entry's raw JSON, in the order given, which later decides the
    // order of the pills. A reaction by "me" counts as the user's own and turns the pill's label
    // from "Toggle" to "Remove". setting() returns the changed value, so it is assigned back.
    Entry reacted(const QString& id, const QString& text, std::initializer_list<std::pair<const char*, const char*>> reactions)
    {
        Entry entry = lines.agent(id, text);
        JSON::Array list;
        for (const auto& [emoji, by] : reactions)
            list.append(JSON::object({{"emoji", QString::fromUtf8(emoji)}, {"by", QString::fromUtf8(by)}}));
        entry.raw = entry.raw.setting(QStringLiteral("reactions"), JSON(list));
        return entry;
    }
    // To be called once the lines are appended, since they are stored before the view is built.
    // Events are drained and the view settled before it returns, so a test can ask for row layouts
    // straight away.
    void open()
    {
        lines.store(app.chats());
        control = std::make_unique<ChatControl>(app.time, &app.context->flags());
        view = std::make_unique<TranscriptView>(transcriptParts(*app.context), standardRows(), *control, lines.agentId);
        view->resize(700, 600);
        view->show();
        drainEvents();
        view->settle();
    }
    // Gives null when the view has no layout for the row or the row isn't a bubble. The view owns
    // the result, so it is fetched again after anything that can lay the row out anew.
    const BubbleLayout* bubble(const QString& id) { return dynamic_cast<const BubbleLayout*>(view->rowLayout(id)); }
    // Finds the spot by its spoken name, adds its centre to the place of the row's content in the
    // viewport, and clicks there, so the spot has to be in sight. An ASSERT in a helper leaves
    // only the helper: the caller goes on, with the test already marked as failed.
    void clickSpot(const QString& rowId, const QString& name)
    {
        const BubbleLayout* layout = bubble(rowId);
        ASSERT_TRUE(layout);
        const RowSpot* spot = layout->spotNamed(name);
        ASSERT_TRUE(spot) << name.toStdString();
        const std::optional<QRectF> frame = view->rowContentRect(rowId);
        ASSERT_TRUE(frame);
        const QPoint at = (frame->topLeft() + spot->rect.center()).toPoint();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        drainEvents();
        view->settle();
    }
};

TEST_F(RowsInView, APillTogglesTheReactionAndAFailureRedrawsFromTheRestoredBubble)
{
    lines.entries.append(reacted("m1", "Shipped it", {{"👍", "agent-2"}, {"❤️", "me"}, {"👍", "agent-3"}}));
    open();
    const BubbleLayout* layout = bubble("m1");
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->pills(), (QList<ReactionPills::Pill>{{"👍", 2}, {"❤️", 1}}));
    EXPECT_TRUE(layout->spotNamed("Remove your ❤️ reaction"));

    // The answer is put in place before the click, as the click is what sends the call.
    backend->answer("rpc:reactToMessage", JSON::object({}));
    clickSpot("m1", "Toggle your 👍 reaction");
    app.advance(0ms);
    view->settle();
    // The two agents and now the user make three. Their pill stays first, and its label turns to
    // the one that takes the user's own reaction back.
    EXPECT_EQ(bubble("m1")->pills().first(), (ReactionPills::Pill{"👍", 3}));
    EXPECT_TRUE(bubble("m1")->spotNamed("Remove your 👍 reaction"));
    ASSERT_FALSE(backend->calls.isEmpty());

    // This time the call fails. The heart that the click took off has to come back with its
    // "Remove" label, and the error is kept as the service's problem.
    backend->fail("rpc:reactToMessage", Error(QStringLiteral("offline")));
    clickSpot("m1", "Remove your ❤️ reaction");
    app.advance(0ms);
    view->settle();
    EXPECT_TRUE(bubble("m1")->spotNamed("Remove your ❤️ reaction"));
    EXPECT_TRUE(app.service().problem().has_value());
}

// A reaction pill draws its emoji in colour, those the text face also has a
// black-and-white glyph for (❤️, 😂, 😮) too.
TEST_F(RowsInView, ReactionPillsDrawTheirEmojiInColour)
{
    lines.entries.append(reacted("m1", "Shipped it", {{"❤️", "agent-2"}, {"😂", "agent-2"}, {"😮", "agent-3"}}));
    open();
    const BubbleLayout* layout = bubble("m1");
    const std::optional<QRectF> frame = view->rowContentRect("m1");
    ASSERT_TRUE(layout && frame);
    ASSERT_EQ(layout->pillRects().size(), 3);
    const QImage shot = view->viewport()->grab().toImage();
    // The picture is in device pixels and the rects are in logical ones, so positions are
    // multiplied by the ratio: at a ratio of 2, x 30 is read from pixel 60.
    const qreal ratio = shot.devicePixelRatio();
    for (qsizetype i = 0; i < layout->pillRects().size(); ++i) {
        SCOPED_TRACE(layout->pills()[i].emoji.toStdString());
        const QRect pill = layout->pillRects()[i].translated(frame->topLeft()).toAlignedRect();
        int coloured = 0;
        // QRect's bottom() and right() are the last row and column inside the rect, so both loops
        // include them.
        for (int y = pill.top(); y <= pill.bottom(); ++y) {
            for (int x = pill.left(); x <= pill.right(); ++x) {
                const QColor pixel = shot.pixelColor(QPoint(int(x * ratio), int(y * ratio)));
                // The gap between the strongest and the weakest channel. A grey pixel has 0 and a
                // red one such as (230, 60, 70) has 170, so a black-and-white glyph adds nothing
                // to the count.
                const int spread = std::max({pixel.red(), pixel.green(), pixel.blue()})
                    - std::min({pixel.red(), pixel.green(), pixel.blue()});
                coloured += spread > 100 ? 1 : 0;
            }
        }
        // More than a twentieth of the pill has to be coloured: one of 40 by 24 has 960 points and
        // needs at least 49.
        EXPECT_GT(coloured, pill.width() * pill.height() / 20);
    }
}

TEST_F(RowsInView, AFileCardTakesFactsKnownAtOnceWithoutLayingItsRowOutAgain)
{
    const QString url = QStringLiteral("file:///home/agent/notes.txt");
    // The file's bytes are kept before any layout is made, which is what makes its facts known at
    // once.
    app.chats().keepSentFile({url}, QByteArray("hello\n"));
    control = std::make_unique<ChatControl>(app.time, &app.context->flags());
    QStringList relaid;
    QObject owner;
    // The last member is called with the id of a row that is to be laid out again. Here it only
    // records the id, so the test can show that none was asked for.
    RowHost host{rowServices(*app.context), *control, {}, &owner, [&](const QString& rowId) { relaid.append(rowId); }};
    RowBench bench;
    bench.host = &host;
    const ChatRow row(ChatRow::File{"f", "notes.txt", url, false});
    const auto first = bench.lay<FileCardLayout>(row, FileCardKind(), 1000, Look::make(false));
    ASSERT_TRUE(first);
    // The facts are in the first layout, and nothing asks for a second.
    EXPECT_FALSE(first->meta().isEmpty());
    // For a text file this needs a fact from outside the row, unlike a PDF, so it also shows that
    // the fact came with the first layout.
    EXPECT_TRUE(first->openable());
    // Drained so that a request put off until later would show up in the list too.
    drainEvents();
    EXPECT_EQ(relaid, QStringList());
    EXPECT_EQ(bench.lay<FileCardLayout>(row, FileCardKind(), 1000, Look::make(false))->meta(), first->meta());
}

TEST_F(RowsInView, ALongOwnTextFoldsOpensAndKeepsItsStateWhenNarrowed)
{
    // Twelve lines at 20 or 21 pt are 240 or 252 high, well past the 161 at which a text folds.
    QString lines12;
    for (int i = 0; i < 12; ++i)
        lines12 += QStringLiteral("Line %1 of a long note\n").arg(i);
    lines.entries.append(lines.mine("long", lines12.trimmed()));
    open();
    const BubbleLayout* folded = bubble("long");
    ASSERT_TRUE(folded);
    ASSERT_TRUE(folded->folds());
    EXPECT_FALSE(folded->isOpen());
    EXPECT_TRUE(folded->spotNamed("Show more"));
    // Kept as a number, because the click lays the row out again and the folded layout may be gone
    // by then.
    const double foldedHeight = folded->bubbleRect().height();
    clickSpot("long", "Show more");
    const BubbleLayout* opened = bubble("long");
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->isOpen());
    EXPECT_TRUE(opened->spotNamed("Show less"));
    EXPECT_GT(opened->bubbleRect().height(), foldedHeight);
    // Narrowed or widened, the row keeps the user's choice.
    view->resize(500, 600);
    drainEvents();
    view->settle();
    // The new width needs a new layout, so the choice to open has to be held somewhere that
    // outlives the old one.
    ASSERT_TRUE(bubble("long"));
    EXPECT_TRUE(bubble("long")->isOpen());
}

// A message of 200 KB shows folded as a short long one does, laid out a
// line past its fold and no further; opened, it is laid out whole.
TEST_F(RowsInView, AVeryLongOwnTextIsLaidOutOnlyPastItsFoldUntilOpened)
{
    QString note;
    for (int i = 0; i < 12; ++i)
        note += QStringLiteral("A line of a long note that runs on and on across the whole of the bubble, and on "
                               "again, and wraps where it must.\n");
    QString huge;
    while (huge.size() < 200'000)
        huge += note;
    // The short note is the measure for the huge one: both begin with the same twelve lines, so
    // what shows above the fold must come out the same.
    lines.entries.append(lines.mine("note", note.trimmed()));
    lines.entries.append(lines.mine("huge", huge.trimmed()));
    open();
    const BubbleLayout* folded = bubble("huge");
    const BubbleLayout* short12 = bubble("note");
    ASSERT_TRUE(folded && short12);
    ASSERT_TRUE(folded->ownText() && short12->ownText());
    EXPECT_TRUE(folded->folds());
    EXPECT_TRUE(folded->spotNamed("Show more"));
    EXPECT_FALSE(folded->ownText()->complete());
    EXPECT_TRUE(short12->ownText()->complete());
    // The same lines shown, in a bubble of the same size.
    EXPECT_EQ(folded->bubbleRect().size(), short12->bubbleRect().size());
    const double foldedHeight = folded->bubbleRect().height();

    clickSpot("huge", "Show more");
    const BubbleLayout* opened = bubble("huge");
    ASSERT_TRUE(opened && opened->ownText());
    EXPECT_TRUE(opened->isOpen());
    EXPECT_TRUE(opened->ownText()->complete());
    // A line is 113 characters, so a note is 1356 and it takes 148 copies to pass 200 000. Opened,
    // the text is then about 148 times a whole note, which is itself taller than its folded part;
    // hence at least 100 times.
    EXPECT_GT(opened->bubbleRect().height(), 100 * foldedHeight);
}

TEST_F(RowsInView, RoutinesOpenInThePaneSelectingAnotherAgentFirst)
{
    AppContext& context = *app.context;
    context.window().select(QStringLiteral("agent-test"), app.store());
    // Compared as a counter below: a routine of the agent already selected leaves it alone, and
    // one of another agent adds one.
    const qint64 opened = context.window().opened();
    EventRows::openRoutine(QStringLiteral("r1"), QStringLiteral("agent-test"), rowServices(context));
    EXPECT_EQ(context.pane().routineRequest(), QString("r1"));
    EXPECT_EQ(context.window().opened(), opened);
    EXPECT_FALSE(context.pane().request());

    // For another agent the pane also gets a request that names the agent and the section, beside
    // the routine's id. For the selected agent the id alone was enough.
    EventRows::openRoutine(QStringLiteral("r2"), QStringLiteral("agent-other"), rowServices(context));
    EXPECT_EQ(context.pane().routineRequest(), QString("r2"));
    ASSERT_TRUE(context.pane().request());
    EXPECT_EQ(context.pane().request()->agentId, "agent-other");
    EXPECT_EQ(context.pane().request()->section, PaneState::Section::routines);
    EXPECT_EQ(context.window().opened(), opened + 1);
}

TEST_F(RowsInView, HoveringABubbleSharesItAndLeavingClearsOnlyItsOwn)
{
    lines.addAgent(2);
    open();
    const std::optional<QRectF> frame = view->rowContentRect("m1");
    ASSERT_TRUE(frame);
    const BubbleLayout* layout = bubble("m1");
    QTest::mouseMove(view->viewport(), (frame->topLeft() + layout->bubbleRect().center()).toPoint());
    drainEvents();
    ASSERT_TRUE(control->hovered());
    EXPECT_EQ(control->hovered()->id, "m1");
    EXPECT_EQ(control->hoveredSpot(), view->viewport());
    // Still inside the viewport but off the message: an agent's bubble stands on the left, in a
    // column of at most 700 - 82 = 618. The pointer so leaves the bubble without leaving the view.
    QTest::mouseMove(view->viewport(), QPoint(view->viewport()->width() - 2, 2));
    drainEvents();
    EXPECT_FALSE(control->hovered());
}

// The view showing another list (here the message's own thread, where the
// same message comes first) is no longer under the pointer: the message's
// bar doesn't stay up where the message was.
TEST_F(RowsInView, OpeningAThreadLeavesTheHoveredMessage)
{
    lines.addAgent(2);
    open();
    const std::optional<QRectF> frame = view->rowContentRect("m1");
    ASSERT_TRUE(frame);
    QTest::mouseMove(view->viewport(), (frame->topLeft() + bubble("m1")->bubbleRect().center()).toPoint());
    drainEvents();
    ASSERT_TRUE(control->hovered());
    // The mouse doesn't move from here on, so the hover has to be dropped by the change of list
    // itself and not by a pointer event.
    app.chats().openThread(QStringLiteral("m1"), lines.agentId);
    drainEvents();
    EXPECT_FALSE(control->hovered());
}

} // namespace TranscriptRowsTests
