// Message rendering: building and laying out the prose of a 5,000-message
// chat at width 640 (mean per message), a cold viewport (build, layout and
// paint of the messages that fill 760 px) and a warm repaint of it.
#include "app/render/MessageBlocks.h"
#include "core/agents/Markdown.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

using namespace pelmar;

// Makes the 5,000 texts once and hands out the same list afterwards. The seed is fixed and the
// draws come in a fixed order, so adding or moving a draw changes the texts that follow it, and
// with them the figures.
const QStringList& messageBenchTexts()
{
    static const QStringList texts = [] {
        QRandomGenerator random(39);
        const char* const words[] = {"the", "plan", "agent", "ships", "today", "and", "we", "review", "copy",
                                     "design", "numbers", "look", "good", "for", "launch", "with", "Notion",
                                     "Slack", "team", "data", "report", "next", "week", "budget", "draft"};
        auto sentence = [&](int n) -> QString {
            QString out;
            for (int i = 0; i < n; ++i) {
                if (i)
                    out += u' ';
                QString word = QString::fromLatin1(words[random.bounded(int(std::size(words)))]);
                // Four of the 40 values add markup, so about one word in ten is bold, italic, code
                // or a link, each equally likely.
                const int style = random.bounded(40);
                if (style == 0)
                    word = "**" + word + "**";
                else if (style == 1)
                    word = "*" + word + "*";
                else if (style == 2)
                    word = "`" + word + "`";
                else if (style == 3)
                    word = "[" + word + "](https://example.com/" + word + ")";
                out += word;
            }
            return out + u'.';
        };
        QStringList out;
        for (int i = 0; i < 5000; ++i) {
            // Picks the shape in steps: below 10 a list (10%), 10 to 13 a table (4%), 14 to 17
            // code (4%), 18 to 29 a heading with a second paragraph (12%), and from 30 on plain
            // prose (70%). A pick of 12 fails the first test, passes the second and gets a table.
            const int pick = random.bounded(100);
            QString text = sentence(8 + random.bounded(60));
            if (pick < 10)
                text += "\n\n- " + sentence(6) + "\n- " + sentence(8) + "\n- " + sentence(5);
            else if (pick < 14)
                text += "\n\n| Item | Owner | Due |\n|---|---|---|\n| " + sentence(2) + " | Ana | Mon |\n| "
                    + sentence(3) + " | Ben | Tue |";
            else if (pick < 18)
                text += "\n\n```\nlet x = 1;\nconsole.log(x);\n```";
            else if (pick < 30)
                text = "## " + sentence(3) + "\n" + text + "\n\n" + sentence(20);
            out.append(text);
        }
        return out;
    }();
    return texts;
}

// Each bench makes this once, outside its timed loop, and passes it to all the blocks it builds,
// so only the text differs between messages.
MessageLine messageBenchLine()
{
    MessageLine line = MessageLine::bubble(Look::make(false), Look::grey(20));
    line.agents = {Mentions::AgentName{"Ana", "a1", std::nullopt}, Mentions::AgentName{"Ben", "b1", std::nullopt}};
    return line;
}

void BM_MessageBuildAndLayout(benchmark::State& state)
{
    const QStringList& texts = messageBenchTexts();
    const MessageLine line = messageBenchLine();
    // Asks for the blocks of each text before timing, so that parsing stays out of the figure as
    // far as the Markdown cache keeps them.
    for (const QString& text : texts)
        Markdown::blocks(text);
    qsizetype i = 0;
    for (auto _ : state) {
        // Built anew and destroyed in each iteration, so both ends of its life are counted along
        // with the layout at 640.
        MessageBlocks blocks(Markdown::blocks(texts[i]), line);
        benchmark::DoNotOptimize(blocks.measure(640));
        // Wraps round, so a run of 7,000 iterations measures the first 2,000 texts twice and the
        // others once.
        i = (i + 1) % texts.size();
    }
    state.SetLabel("per message");
}
BENCHMARK(BM_MessageBuildAndLayout);

// A cold viewport: build, lay out and paint messages until 760 px are full.
void BM_MessageColdViewport(benchmark::State& state)
{
    const QStringList& texts = messageBenchTexts();
    const MessageLine line = messageBenchLine();
    QImage image(640, 760, QImage::Format_ARGB32_Premultiplied);
    // Carries on from frame to frame: if one frame uses texts 0 to 7, the next starts at 8 and so
    // builds other messages.
    qsizetype next = 0;
    for (auto _ : state) {
        image.fill(Qt::white);
        // Lives for one iteration, so it has ended before the next fill of the image.
        QPainter painter(&image);
        qreal y = 0;
        // A message that starts above 760 is built and painted whole, even if it runs past the
        // edge. Heights of 300, 300 and 200 move y to 310, 620 and 830, so three messages make the
        // frame.
        while (y < 760) {
            MessageBlocks blocks(Markdown::blocks(texts[next]), line);
            const qreal h = blocks.measure(640);
            blocks.paint(painter, QPointF(0, y));
            // The gap of 10 also bounds the loop: even messages of no height would fill 760 after
            // 76 rounds.
            y += h + 10;
            next = (next + 1) % texts.size();
        }
    }
}
BENCHMARK(BM_MessageColdViewport)->Unit(benchmark::kMillisecond);

// Scrolling: the viewport's layouts are cached; only painting.
void BM_MessageWarmViewport(benchmark::State& state)
{
    const QStringList& texts = messageBenchTexts();
    const MessageLine line = messageBenchLine();
    std::vector<std::unique_ptr<MessageBlocks>> shown;
    qreal total = 0;
    // Builds and measures the messages ahead of the timed loop, by the same filling rule as the
    // cold viewport, always from the first text.
    for (qsizetype i = 0; total < 760; ++i) {
        shown.push_back(std::make_unique<MessageBlocks>(Markdown::blocks(texts[i]), line));
        total += shown.back()->measure(640) + 10;
    }
    QImage image(640, 760, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        qreal y = 0;
        for (const auto& blocks : shown) {
            blocks->paint(painter, QPointF(0, y));
            // Measures at the width used in the set-up, since the figure is meant for layouts
            // already made at 640.
            y += blocks->measure(640) + 10;
        }
    }
}
BENCHMARK(BM_MessageWarmViewport)->Unit(benchmark::kMillisecond);

} // namespace
