#include "app/render/ChosenWord.h"
#include "app/render/FindLine.h"
#include "app/render/private/FindText.h"
#include "app/render/InlineMarkdown.h"
#include "app/render/private/LinkPieces.h"
#include "app/render/MessageLine.h"
#include "core/agents/Markdown.h"

#include <gtest/gtest.h>

namespace MessageMarksTests {

using namespace pelmar;
using Mark = FindLine::Mark;

QList<TextRange> rangesOf(std::initializer_list<std::pair<qsizetype, qsizetype>> list)
{
    QList<TextRange> out;
    for (auto [at, length] : list)
        out.append({at, length});
    return out;
}

TEST(FindLine, RangesNeverOverlapAndFitTheTextAsShown)
{
    EXPECT_EQ(FindLine::find(u"aaa", u"aa"), rangesOf({{0, 2}}));
    EXPECT_EQ(FindLine::find(u"Hello hello", u"hello"), rangesOf({{0, 5}, {6, 5}}));
    EXPECT_TRUE(FindLine::find(u"abc", u"").isEmpty());
    // "İ" lower-cases to two units: the original is searched, so the match
    // of "x" still sits at its place in the text as shown.
    const QString dotted = QStringLiteral("\u0130x ax");
    ASSERT_NE(dotted.toLower().size(), dotted.size());
    EXPECT_EQ(FindLine::find(dotted, u"x"), rangesOf({{1, 1}, {4, 1}}));
    EXPECT_EQ(FindLine::find(dotted, u"AX"), rangesOf({{3, 2}}));
}

TEST(FindLine, PiecesMarkAMatchAcrossRunsAlike)
{
    // "see link" with the match "e li" crossing the run boundary at 4.
    FindLine line{FindLine::find(u"see link", u"e li"), 0};
    ASSERT_EQ(line.ranges, rangesOf({{2, 4}}));
    EXPECT_EQ(line.pieces(u"see ", 0),
              (QList<FindLine::Piece>{{"se", Mark::none}, {"e ", Mark::current}}));
    EXPECT_EQ(line.pieces(u"link", 4), (QList<FindLine::Piece>{{"li", Mark::current}, {"nk", Mark::none}}));
    line.current = 1;
    EXPECT_EQ(line.pieces(u"link", 4)[0].mark, Mark::match);
    EXPECT_EQ(line.pieces(u"xyz", 20), (QList<FindLine::Piece>{{"xyz", Mark::none}}));
}

TEST(ChosenWord, SplitKeepsEveryCharacter)
{
    EXPECT_EQ(ChosenWord::split("  ab cd"), (QStringList{"  ", "ab ", "cd"}));
    EXPECT_EQ(ChosenWord::split("word"), (QStringList{"word"}));
    EXPECT_EQ(ChosenWord::split("a\nb  "), (QStringList{"a\n", "b  "}));
    EXPECT_TRUE(ChosenWord::split("").isEmpty());
}

TEST(InlineMarkdown, RunsAndPlainText)
{
    using Run = InlineMarkdown::Run;
    struct Case {
        QString text;
        QString plain;
    };
    const QList<Case> cases{
        {"plain *it* **bold** ~~gone~~ `code`", "plain it bold gone code"},
        {"a [site](https://x.com/a_(b)) b", "a site b"},
        {"keep\n  lines  \nand <b>tags</b>", "keep\n  lines  \nand <b>tags</b>"},
        {"2 * 3 * 4 and snake_case_name", "2 * 3 * 4 and snake_case_name"},
        {"unclosed [bracket and `tick", "unclosed [bracket and `tick"},
        {"\\*escaped\\*", "*escaped*"},
        {"***both***", "both"},
        {"<https://x.com> after", "https://x.com after"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InlineMarkdown::plain(c.text), c.plain) << c.text.toStdString();

    const QList<Run> runs = InlineMarkdown::runs("a **b *c*** `d` [**e**](u)");
    ASSERT_EQ(runs.size(), 7);
    EXPECT_EQ(runs[1], (Run{"b ", true}));
    EXPECT_EQ(runs[2], (Run{"c", true, true}));
    EXPECT_TRUE(runs[4].code);
    EXPECT_EQ(runs[6].link, QString("u"));
    EXPECT_TRUE(runs[6].strong);
}

TEST(LinkPieces, BareAddresses)
{
    using Pieces = QList<LinkPiece>;
    EXPECT_EQ(linkPieces("see www.x.com."),
              (Pieces{{"see ", {}}, {"www.x.com", QUrl("http://www.x.com")}, {".", {}}}));
    EXPECT_EQ(linkPieces("(https://x.com/a_(b)), ok"),
              (Pieces{{"(", {}}, {"https://x.com/a_(b)", QUrl("https://x.com/a_(b)")}, {"), ok", {}}}));
    EXPECT_EQ(linkPieces("x.com and me@x.com"), (Pieces{{"x.com and me@x.com", {}}}));
    EXPECT_EQ(linkPieces("HTTPS://X.COM"), (Pieces{{"HTTPS://X.COM", {}}}));
    // With "http" elsewhere the capital scheme is an address too.
    EXPECT_EQ(linkPieces("HTTPS://X.COM http")[0].url, QUrl("HTTPS://X.COM"));
    // The address inside another starts before the cursor: dropped.
    EXPECT_EQ(linkPieces("http://www.x.com\"x").size(), 2);
    EXPECT_EQ(linkPieces("<http://x.com>")[1].text, "http://x.com");
}

TEST(FindText, BlocksAndTables)
{
    EXPECT_EQ(findText(MarkdownBlock::paragraph("a **b** [c](u)")), "a b c");
    EXPECT_EQ(findText(MarkdownBlock::paragraph("cost $$x^2$$ now")), "");
    EXPECT_EQ(findText(MarkdownBlock::code(QString("MerMaid"), "graph")), "");
    EXPECT_EQ(findText(MarkdownBlock::code(QString("js"), "x *y*")), "x *y*");
    EXPECT_EQ(findText(MarkdownBlock::rule()), "");
    EXPECT_EQ(findTableCells({"h1", "h2"}, {{"a"}, {"b", "c", "extra"}}),
              (QStringList{"h1", "h2", "a", "", "b", "c"}));
    EXPECT_EQ(findText(MarkdownBlock::table({"*h*"}, {}, {{"a"}})), "ha");
}

TEST(MessageLine, ForBlocksShiftsTheCurrentMatch)
{
    MessageLine line;
    line.find = FindMarks{"x", 3};
    const QList<MarkdownBlock> blocks{MarkdownBlock::paragraph("x x"), MarkdownBlock::paragraph("x"),
                                      MarkdownBlock::paragraph("x")};
    const QList<MessageLine> lines = MessageLine::forBlocks(blocks, line);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].find->current, 3);
    EXPECT_EQ(lines[1].find->current, 1);
    EXPECT_EQ(lines[2].find->current, 0);
    line.find->current.reset();
    EXPECT_EQ(MessageLine::forBlocks(blocks, line)[2], line);
}

TEST(MessageLine, PlainRunWordsAndMarks)
{
    MessageLine line = MessageLine::bubble(Look::make(false), QColor(20, 20, 20));
    line.marksWords = true;
    const StyledText run = line.plainRun("ab cd", line.colour, true, false, false, 5, FindLine{});
    ASSERT_EQ(run.spans.size(), 2);
    EXPECT_EQ(run.spans[0].word, (ChosenWord{5, "ab "}));
    EXPECT_EQ(run.spans[1].word, (ChosenWord{8, "cd"}));
    EXPECT_EQ(run.spans[0].weight, QFont::DemiBold);

    line.marksWords = false;
    FindLine matches{rangesOf({{6, 2}}), 0};
    const StyledText marked = line.plainRun("ab cd", line.colour, false, false, false, 5, matches);
    ASSERT_EQ(marked.spans.size(), 3);
    EXPECT_EQ(marked.spans[1].background, line.look.warn);
    EXPECT_EQ(marked.spans[1].colour, line.look.onWarn);
    EXPECT_EQ(marked.text, "ab cd");
}

TEST(MessageLine, AMatchAcrossALinkIsMarkedInBothRunsAlike)
{
    MessageLine line = MessageLine::bubble(Look::make(false), QColor(20, 20, 20));
    line.marksNames = false;
    line.find = FindMarks{"e li", 0};
    const Prose built = prose("see [link](https://x.com) now", line);
    ASSERT_EQ(built.text.text, "see link now");
    QList<std::pair<QString, bool>> marked;
    for (const TextSpan& span : built.text.spans)
        if (span.background)
            marked.append({built.text.text.mid(span.start, span.length), span.linkRun});
    EXPECT_EQ(marked, (QList<std::pair<QString, bool>>{{"e ", false}, {"li", true}}));
    EXPECT_TRUE(built.hasLinks);
}

TEST(MessageLine, FindMarkedTextAndRounding)
{
    const Look look = Look::make(true);
    const StyledText text = findMarkedText("one two one", FindMarks{"one", 1}, look, false);
    ASSERT_EQ(text.spans.size(), 3);
    EXPECT_EQ(text.spans[0].background, Look::withAlpha(look.warn, 0.3));
    EXPECT_EQ(text.spans[2].background, look.warn);
    EXPECT_EQ(findMarkedText("a b", std::nullopt, look, true).spans.size(), 2);
    EXPECT_DOUBLE_EQ(roundHundredths(14 * 0.93), 13.02);
    EXPECT_DOUBLE_EQ(roundHundredths(15 * 0.93), 13.95);
}

} // namespace MessageMarksTests
