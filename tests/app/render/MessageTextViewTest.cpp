#include "app/render/MessageLine.h"
#include "app/render/MessageTextView.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace MessageTextViewTests {

using namespace pelmar;

// The top `height` pixels of a text view painted at `width`.
QImage textViewTop(const MessageTextView& view, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    view.paint(painter, QPointF(0, 0));
    painter.end();
    return image;
}

QString textViewRepeat(const QString& piece, qsizetype size)
{
    QString text;
    while (text.size() < size)
        text += piece;
    return text.left(size);
}

// A long text asked only for its first lines paints them as the whole
// layout does, lays out no more than asked (the rest waits) and, asked
// again for all of it, is the whole layout: prose, the user's line breaks,
// one endless word, and a surrogate pair across the point where the head
// given to the layout ends.
TEST(MessageTextView, ALongTextLaidOutOnlyAsFarAsAskedPaintsItsFirstLinesAsTheWholeDoes)
{
    const Look look = Look::make(false);
    QString surrogate = textViewRepeat(QStringLiteral("word "), 8191);
    surrogate += QString::fromUtf8("😀") + textViewRepeat(QStringLiteral(" more words"), 20000);
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"prose", textViewRepeat(QStringLiteral("The agent found three flights to Lisbon and drafted a reply. "), 30'000)},
        {"breaks", textViewRepeat(QStringLiteral("a short line") + QChar::LineSeparator, 30'000)},
        {"one word", textViewRepeat(QStringLiteral("x"), 30'000)},
        {"surrogate", surrogate},
    };
    MessageTextView::Style style;
    style.colour = Qt::black;
    const int width = 600;
    const qreal enough = look.pt(180);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessageTextView whole(findMarkedText(c.text, std::nullopt, look, true), style, look);
        const qreal wholeHeight = whole.layout(width);
        EXPECT_TRUE(whole.complete());

        MessageTextView head(findMarkedText(c.text, std::nullopt, look, true), style, look);
        const qreal shown = head.layout(width, enough);
        EXPECT_FALSE(head.complete());
        EXPECT_GT(shown, enough);
        EXPECT_LT(shown, enough + look.pt(4 * style.lineHeight));
        EXPECT_EQ(textViewTop(head, width, int(enough)), textViewTop(whole, width, int(enough)));

        // All of it, when asked.
        EXPECT_EQ(head.layout(width), wholeHeight);
        EXPECT_TRUE(head.complete());
    }

    // A text shorter than what is asked for is laid out whole.
    MessageTextView brief(findMarkedText(QStringLiteral("Two words"), std::nullopt, look, true), style, look);
    brief.layout(width, enough);
    EXPECT_TRUE(brief.complete());
}

} // namespace MessageTextViewTests
