/*
 * Lays out single chat bubbles with no transcript around them and checks where their parts land
 * and what clicks, hovers and menus on those parts do. The fixture builds one ChatControl and one
 * RowHost, and lay() makes a fresh layout from a bubble each time it is called. What must outlast
 * a layout, such as an unfolded recap, is therefore seen by laying the same bubble out again. The
 * tests aim at points taken from the layout's own rectangles. The PictureMenu tests need no layout
 * and call BubbleRow's static functions directly.
 */
#include "app/chat/BubbleRow.h"
#include "app/render/BubbleParts.h"
#include "app/render/PictureStrip.h"
#include "app/shell/ChatParts.h"
#include "app/shell/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/state/Pictures.h"
#include "app/state/Viewers.h"
#include "app/state/WindowState.h"
#include "app/ui/Theme.h"

#include "app/AppHarness.h"
#include "support/EventLoop.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace BubbleSlotsTests {

using namespace pelmar;
using namespace pelmar::test;

// A bubble row laid out alone over a window's models, as the transcript
// would for a width.
struct BubbleSlots : ::testing::Test {
    // Declared first so that it is destroyed last: control and host are built from its context and
    // must be gone before it.
    AppHarness app{false};
    std::unique_ptr<ChatControl> control;
    std::unique_ptr<RowHost> host;
    QString agent = QStringLiteral("agent-1");
    std::optional<QString> threadRoot;
    QSet<QString> visible;
    int relayouts = 0;

    void SetUp() override
    {
        // The control has to exist before the host, which is built around a reference to it.
        control = std::make_unique<ChatControl>(app.time, &app.context->flags());
        host = std::make_unique<RowHost>(RowHost{rowServices(*app.context), *control, {}});
        host->owner = app.context.get();
        host->relayoutRow = [this](const QString&) { ++relayouts; };
    }

    // Runs the bubble through BubbleKind as a row of the given width. The row and the input are
    // locals that end with this call, so the layout handed back must not refer to them.
    std::unique_ptr<BubbleLayout> lay(const Bubble& bubble, double width = 600, bool isGroup = false)
    {
        const ChatRow row(bubble);
        RowInput input{row, agent, isGroup, RunFlags{}, false, std::nullopt, threadRoot, visible, width, look()};
        input.host = host.get();
        std::unique_ptr<RowLayout> layout = BubbleKind().layout(input);
        // Ownership is released and taken up again under the derived type, since a unique_ptr does
        // not convert downwards by itself.
        return std::unique_ptr<BubbleLayout>(dynamic_cast<BubbleLayout*>(layout.release()));
    }
    const Look& look() const { return app.context->theme().look(); }
    // The row's area starts at the origin and is as wide as lay()'s default width, so a point from
    // a layout's rectangle can be passed on as it is.
    RowPointer pointer() { return RowPointer{*host, nullptr, QRectF(0, 0, 600, 400)}; }

    // The author has the same id as the fixture's agent, so the bubble comes from the chat's own
    // agent unless a test replaces the author.
    static Bubble agentBubble(const QString& id, const QString& text)
    {
        Bubble b;
        b.id = id;
        b.text = text;
        b.author = Party{QStringLiteral("agent-1"), QStringLiteral("Ada")};
        return b;
    }
};

TEST_F(BubbleSlots, ACallRecordUnfoldsItsRecapAndOwnTextsNeverAreRecords)
{
    const auto plain = lay(agentBubble("c1", "Voice call \u00b7 3:07"));
    ASSERT_TRUE(plain->callRecord());
    // No recap: nothing to click.
    EXPECT_EQ(plain->spotNamed("Voice call"), nullptr);

    // The recap is what follows the blank line, with the spaces around it trimmed: " recap " is
    // kept as "recap". A call over an hour is written with three parts, 1:02:33.
    const auto folded = lay(agentBubble("c2", "Voice call \u00b7 1:02:33\n\n recap "));
    ASSERT_TRUE(folded->callRecord());
    EXPECT_EQ(folded->callRecord()->recap, QString("recap"));
    EXPECT_FALSE(folded->callRecordOpen());
    const RowSpot* header = folded->spotNamed("Voice call");
    ASSERT_NE(header, nullptr);
    // The click answers relayout and leaves this layout as it was, which is why its folded height
    // can still be compared below.
    EXPECT_EQ(folded->click(header->rect.center(), pointer()), RowClick::relayout);
    // The same id as before is what carries the unfolded state over; the text alone would not tell
    // two calls apart.
    const auto open = lay(agentBubble("c2", "Voice call \u00b7 1:02:33\n\n recap "));
    EXPECT_TRUE(open->callRecordOpen());
    EXPECT_GT(open->bubbleRect().height(), folded->bubbleRect().height());

    // The very text that made c1 a record stays plain text once the person wrote it.
    Bubble own = agentBubble("c3", "Voice call \u00b7 3:07");
    own.fromPerson = true;
    own.author.reset();
    EXPECT_FALSE(lay(own)->callRecord());
    // Near misses: seconds of one digit, a recap after a single line break instead of a blank
    // line, and a small first letter. Matching must stay this strict, or ordinary messages would
    // turn into records.
    for (const char* text : {"Voice call \u00b7 3:7", "Voice call \u00b7 3:07\nmore", "voice call \u00b7 3:07"})
        EXPECT_FALSE(lay(agentBubble("c4", text))->callRecord()) << text;
}

// In a group, the name over an agent's message opens that agent's chat as
// choosing it in the sidebar does (the chart closes).
TEST_F(BubbleSlots, AnAgentsNameInAGroupOpensItsChat)
{
    Bubble named = agentBubble("g1", "Hello team");
    named.showsName = true;
    // Another agent than the fixture's own, so that the selection below can only come from the
    // name that was clicked.
    named.author = Party{QStringLiteral("agent-2"), QStringLiteral("Omar")};
    const auto laid = lay(named, 600, true);
    ASSERT_FALSE(laid->nameRect().isNull());
    EXPECT_EQ(laid->toolTip(laid->nameRect().center()), "Open Omar's chat");
    WindowState& window = app.context->window();
    // The chart is opened first; otherwise finding it closed after the click would prove nothing.
    window.setOrgChart(true);
    EXPECT_EQ(laid->click(laid->nameRect().center(), pointer()), RowClick::handled);
    EXPECT_EQ(window.selected(), QString("agent-2"));
    EXPECT_FALSE(window.orgChart());
    // Lets events posted by the selection run while the fixture still stands.
    drainEvents();
}

TEST_F(BubbleSlots, TagLinkAndPicturesTakeTheirSlots)
{
    Bubble tagged = agentBubble("t1", "Shipped.");
    // Laid out before the channel is set, to give the height that the tag must add to.
    const auto untagged = lay(tagged);
    tagged.channel = ChannelTag{"Slack", true, QString("Sam")};
    const auto withTag = lay(tagged);
    ASSERT_FALSE(withTag->tagRect().isNull());
    EXPECT_TRUE(withTag->bubbleRect().contains(withTag->tagRect()));
    EXPECT_GT(withTag->bubbleRect().height(), untagged->bubbleRect().height());
    EXPECT_EQ(withTag->toolTip(withTag->tagRect().center()), "From Sam on Slack");

    Bubble link = agentBubble("l1", "Launch notes");
    // The card comes from this field; the text here is no address.
    link.loneLink = QUrl("https://example.com/launch");
    const auto linked = lay(link);
    ASSERT_FALSE(linked->linkRect().isNull());
    EXPECT_EQ(linked->toolTip(linked->linkRect().center()), "https://example.com/launch");

    Bubble pictures = agentBubble("p1", "");
    // A 4000 × 3000 picture is fitted to a height of 200 points: 200 × 4000 / 3000 = 266.7,
    // rounded to 267. The .mp4 ending is what makes the tooltip speak of a video.
    pictures.images = {ChatImage{"/home/agent/shots/a.mp4", "", 4000, 3000}};
    const auto alone = lay(pictures, 600);
    ASSERT_EQ(alone->pictureRects().size(), 1);
    EXPECT_EQ(alone->pictureRects().first().size(), QSizeF(look().pt(267), look().pt(200)));
    EXPECT_EQ(alone->toolTip(alone->pictureRects().first().center()), "Open video full screen");
    EXPECT_EQ(alone->click(alone->pictureRects().first().center(), pointer()), RowClick::handled);
    ASSERT_TRUE(app.context->viewers().shown());

    // The pointer on a picture keeps the chat's message menu away.
    alone->hover(alone->pictureRects().first().center(), pointer());
    EXPECT_TRUE(control->pictureHovered());
    // An empty position means the pointer has left the row, and must clear the flag or the message
    // menu would stay away.
    alone->hover(std::nullopt, pointer());
    EXPECT_FALSE(control->pictureHovered());
}

// A lone link's card takes max(0, min(0.88 w, 480, w − 82)) of the row's
// width w: 480 in a wide chat, less in a narrow one, none in a sliver; the
// avatar layout of a group chat gives 30 to the avatar first.
TEST_F(BubbleSlots, ALinkCardTakesItsShareOfTheWidth)
{
    Bubble link = agentBubble("l2", "https://example.com/notes");
    link.loneLink = QUrl("https://example.com/notes");
    // At 960 the limit of 480 is the smallest term; at 560 it is 560 − 82 = 478, and at 400 it is
    // 318. At 82 nothing is left, and at 40 the difference of −42 is raised to 0.
    const struct {
        double width;
        double card;
    } cases[] = {{960, 480}, {560, 478}, {400, 318}, {82, 0}, {40, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_DOUBLE_EQ(BubbleRow::linkWidth(c.width, false), c.card);
        EXPECT_DOUBLE_EQ(lay(link, c.width)->linkRect().width(), look().pt(c.card));
    }
    // With the avatar, 400 − 30 = 370 and 370 − 82 = 288; at 960 the remaining 930 still reaches
    // the limit.
    EXPECT_DOUBLE_EQ(BubbleRow::linkWidth(400, true), 288);
    EXPECT_DOUBLE_EQ(BubbleRow::linkWidth(960, true), 480);
}

TEST_F(BubbleSlots, APictureMenuOffersWhatThePictureAllows)
{
    Bubble bubble = agentBubble("m1", "");
    bubble.images = {ChatImage{"https://pics.example/a.png", "", 40, 30}, ChatImage{"/home/agent/b.png", "", 40, 30}};
    const auto layout = lay(bubble);
    EXPECT_EQ(layout->pictureMenu(0), QStringList{"Copy image address"});
    EXPECT_TRUE(layout->pictureMenu(1).isEmpty()) << "nothing to copy before the picture decodes";
    // A point outside the bubble's parts opens no menu, and the false result says so.
    EXPECT_FALSE(layout->contextMenu(QPointF(-5, -5), pointer(), QPoint()));

    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    image.save(&buffer, "PNG");
    Pictures& pictures = app.context->pictures();
    // The key is made from both the path and the agent, so the bytes must be stored under the same
    // pair that the bubble's picture uses.
    const QString key = Pictures::keyOf(QStringLiteral("/home/agent/b.png"), agent);
    pictures.put(key, png);
    // The decode does not finish within the call, so the poll asks for the picture again on each
    // round until it is reported as decoding.
    ASSERT_TRUE(waitUntil([&] {
        pictures.picture(key, QSize(40, 30));
        return pictures.decodes(key);
    }));
    // The layout made before the bytes arrived gives the longer menu: entries are worked out when
    // asked for, not when laid out.
    EXPECT_EQ(layout->pictureMenu(1), QStringList({"Copy image", QString::fromUtf8("Save image\u2026")}));
}

// A web picture's address can be copied whether it came over http or https;
// other places have no address to copy.
TEST(PictureMenu, WebAddressesCanBeCopied)
{
    // The two inputs act separately: decoding brings the copy and save entries, and a web scheme
    // brings the address entry after them.
    const struct {
        const char* url;
        bool decodes;
        QStringList entries;
    } cases[] = {
        {"http://pics.example/a.png", false, {"Copy image address"}},
        {"https://pics.example/a.png", false, {"Copy image address"}},
        {"http://pics.example/a.png", true, {"Copy image", "Save image\u2026", "Copy image address"}},
        {"file:///home/agent/a.png", true, {"Copy image", "Save image\u2026"}},
        {"/home/agent/a.png", false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BubbleRow::pictureMenu(c.url, c.decodes), c.entries) << c.url << " " << c.decodes;
}

// "Save image…" offers the picture kinds the system knows, with the
// picture's own kind chosen, and writes the bytes unchanged, adding the
// extension to a name typed without one.
TEST(PictureMenu, SaveOffersThePictureKindsAndWritesTheBytes)
{
    test::AppHarness app(false);
    const QStringList types = PictureStrip::saveTypes();
    EXPECT_EQ(types, QStringList({"image/png", "image/jpeg", "image/gif", "image/webp", "image/svg+xml", "image/bmp",
                                  "image/avif"}));
    QWidget window;
    window.show();
    // The bytes begin as a JPEG does but hold no picture, so a save that decoded and encoded them
    // again could not give them back.
    const QByteArray bytes("\xff\xd8\xff not really a jpeg");
    QPointer<QFileDialog> dialog = BubbleRow::savePicture(&window, "https://pics.example/photo.JPEG?x=1", bytes);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->mimeTypeFilters(), types);
    EXPECT_EQ(dialog->selectedMimeTypeFilter(), "image/png") << "a query after the extension makes it a png";
    delete dialog;

    dialog = BubbleRow::savePicture(&window, "https://pics.example/photo.JPEG", bytes);
    ASSERT_TRUE(dialog);
    // The extension is matched without regard to case.
    EXPECT_EQ(dialog->selectedMimeTypeFilter(), "image/jpeg");
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    dialog->selectFile(app.dir.filePath("saved"));
    // accept() is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
    const QString written = app.dir.filePath("saved.jpg");
    // Waits for the full size, since the file can exist before its bytes do; a missing file counts
    // as size 0 and cannot match. The added extension is .jpg, though the address ends in .JPEG.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(written).size() == bytes.size(); })) << written.toStdString();
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

} // namespace BubbleSlotsTests
