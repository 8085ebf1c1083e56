#include "app/chat/BubbleRow.h"
#include "app/render/BubbleParts.h"
#include "app/state/AppContext.h"
#include "app/state/ChatControl.h"
#include "app/state/Pictures.h"
#include "app/state/Viewers.h"
#include "app/ui/Theme.h"

#include "app/AppHarness.h"
#include "support/EventLoop.h"

#include <QBuffer>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace BubbleSlotsTests {

using namespace pelmar;
using namespace pelmar::test;

// A bubble row laid out alone over a window's models, as the transcript
// would for a width.
struct BubbleSlots : ::testing::Test {
    AppHarness app{false};
    std::unique_ptr<ChatControl> control;
    std::unique_ptr<RowHost> host;
    QString agent = QStringLiteral("agent-1");
    std::optional<QString> threadRoot;
    QSet<QString> visible;
    int relayouts = 0;

    void SetUp() override
    {
        control = std::make_unique<ChatControl>(app.time, &app.context->flags());
        host = std::make_unique<RowHost>(RowHost{*app.context, *control, {}});
        host->owner = app.context.get();
        host->relayoutRow = [this](const QString&) { ++relayouts; };
    }

    std::unique_ptr<BubbleLayout> lay(const Bubble& bubble, double width = 600)
    {
        const ChatRow row(bubble);
        RowInput input{row, agent, false, RunFlags{}, false, std::nullopt, threadRoot, visible, width, look()};
        input.host = host.get();
        std::unique_ptr<RowLayout> layout = BubbleKind().layout(input);
        return std::unique_ptr<BubbleLayout>(dynamic_cast<BubbleLayout*>(layout.release()));
    }
    const Look& look() const { return app.context->theme().look(); }
    RowPointer pointer() { return RowPointer{*host, nullptr, QRectF(0, 0, 600, 400)}; }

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

    const auto folded = lay(agentBubble("c2", "Voice call \u00b7 1:02:33\n\n recap "));
    ASSERT_TRUE(folded->callRecord());
    EXPECT_EQ(folded->callRecord()->recap, QString("recap"));
    EXPECT_FALSE(folded->callRecordOpen());
    const RowSpot* header = folded->spotNamed("Voice call");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(folded->click(header->rect.center(), pointer()), RowClick::relayout);
    const auto open = lay(agentBubble("c2", "Voice call \u00b7 1:02:33\n\n recap "));
    EXPECT_TRUE(open->callRecordOpen());
    EXPECT_GT(open->bubbleRect().height(), folded->bubbleRect().height());

    Bubble own = agentBubble("c3", "Voice call \u00b7 3:07");
    own.fromPerson = true;
    own.author.reset();
    EXPECT_FALSE(lay(own)->callRecord());
    for (const char* text : {"Voice call \u00b7 3:7", "Voice call \u00b7 3:07\nmore", "voice call \u00b7 3:07"})
        EXPECT_FALSE(lay(agentBubble("c4", text))->callRecord()) << text;
}

TEST_F(BubbleSlots, TagLinkAndPicturesTakeTheirSlots)
{
    Bubble tagged = agentBubble("t1", "Shipped.");
    const auto untagged = lay(tagged);
    tagged.channel = ChannelTag{"Slack", true, QString("Sam")};
    const auto withTag = lay(tagged);
    ASSERT_FALSE(withTag->tagRect().isNull());
    EXPECT_TRUE(withTag->bubbleRect().contains(withTag->tagRect()));
    EXPECT_GT(withTag->bubbleRect().height(), untagged->bubbleRect().height());
    EXPECT_EQ(withTag->toolTip(withTag->tagRect().center()), "From Sam on Slack");

    Bubble link = agentBubble("l1", "Launch notes");
    link.loneLink = QUrl("https://example.com/launch");
    const auto linked = lay(link);
    ASSERT_FALSE(linked->linkRect().isNull());
    EXPECT_EQ(linked->toolTip(linked->linkRect().center()), "https://example.com/launch");

    Bubble pictures = agentBubble("p1", "");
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
    alone->hover(std::nullopt, pointer());
    EXPECT_FALSE(control->pictureHovered());
}

TEST_F(BubbleSlots, APictureMenuOffersWhatThePictureAllows)
{
    Bubble bubble = agentBubble("m1", "");
    bubble.images = {ChatImage{"https://pics.example/a.png", "", 40, 30}, ChatImage{"/home/agent/b.png", "", 40, 30}};
    const auto layout = lay(bubble);
    EXPECT_EQ(layout->pictureMenu(0), QStringList{"Copy image address"});
    EXPECT_TRUE(layout->pictureMenu(1).isEmpty()) << "nothing to copy before the picture decodes";
    EXPECT_FALSE(layout->contextMenu(QPointF(-5, -5), pointer(), QPoint()));

    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    image.save(&buffer, "PNG");
    Pictures& pictures = app.context->pictures();
    pictures.put("/home/agent/b.png", png);
    ASSERT_TRUE(waitUntil([&] {
        pictures.picture("/home/agent/b.png", QSize(40, 30));
        return pictures.decodes("/home/agent/b.png");
    }));
    EXPECT_EQ(layout->pictureMenu(1), QStringList({"Copy image", QString::fromUtf8("Save image\u2026")}));
}

} // namespace BubbleSlotsTests
