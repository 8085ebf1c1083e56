#include "Journey.h"

#include "app/chat/BubbleRow.h"
#include "app/chat/TranscriptView.h"
#include "app/render/MessageBlocks.h"

namespace MarkdownJourneys {

using namespace pelmar;
using namespace pelmar::journey;

// The demo's Markdown sample (a heading, a paragraph, lists, a quote, a
// code block, a table) keeps every block inside its bubble: the blocks
// are laid out at the width the bubble gives them, even when it hugs text
// narrower than the chat's column.
TEST_F(Journey, MarkdownBlocksStayInsideTheirBubble)
{
    openChat(QStringLiteral("cards"));
    TranscriptView* view = transcript();
    ASSERT_TRUE(view);
    const auto* bubble = dynamic_cast<const BubbleLayout*>(view->rowLayout(QStringLiteral("x1")));
    ASSERT_TRUE(bubble) << "no bubble for the Markdown sample";
    const MessageBlocks* blocks = bubble->blocks();
    ASSERT_TRUE(blocks);
    ASSERT_TRUE(blocks->describe().join(u'\n').contains(QStringLiteral("code lines=1")));
    EXPECT_LE(bubble->textRect().right(), bubble->bubbleRect().right());
    EXPECT_LE(blocks->width(), bubble->textRect().width() + 0.01)
        << "the blocks are " << blocks->width() << " wide in a text column of " << bubble->textRect().width();
}

} // namespace MarkdownJourneys
