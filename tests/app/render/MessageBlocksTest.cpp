/*
 * Follows Markdown from parsed blocks through layout at a width to paint, and checks the result by
 * text descriptions, hit tests and pixels. Layouts are measured before their drawings, spots or
 * hits are read, and again where a change must show. Link icons live in one store shared by the
 * whole process, so a test that needs a host with or without an icon stores that state itself
 * first. The later tests cover reuse: which cached layouts are rebuilt, and how much of a changed
 * reply keeps its pixels.
 */
#include "app/render/DrawingView.h"
#include "app/render/private/LinkIcons.h"
#include "app/render/MentionClicks.h"
#include "app/render/MessageBlocks.h"
#include "app/render/MessageTextView.h"
#include "app/state/ViewHooks.h"
#include "app/state/Viewers.h"
#include "app/state/WindowState.h"
#include "core/agents/AgentPictureSource.h"
#include "core/agents/Brands.h"
#include "core/agents/Markdown.h"
#include "core/store/AgentRoster.h"

#include "../AppHarness.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace MessageBlocksTests {

using namespace pelmar;

// The default text size is left alone here; the numbers expected below rest on it being 14, and
// tests that need 15 set it on their own copy.
MessageLine lineOf(bool dark = false)
{
    MessageLine line = MessageLine::bubble(Look::make(dark), dark ? Look::grey(252) : Look::grey(20));
    return line;
}

// Measures at 640 before describing, so the strings carry laid-out sizes and tops. Parts of a list
// item come indented, which is why callers trim a line before matching its start.
QStringList describe(const QString& text, MessageLine line = lineOf(), MessageBlocks::Options options = {})
{
    MessageBlocks blocks(Markdown::blocks(text), line, options);
    blocks.measure(640);
    return blocks.describe();
}

TEST(MessageBlocks, HeadingsInDocumentAndChat)
{
    // Level 1 in a document is 14 * 1.55 = 21.7, with line height and tracking as multiples of
    // that rounded size. The last flag marks the first block, which gets no space above.
    EXPECT_EQ(headingStyle(1, 14, true, true), (HeadingStyle{21.7, 21.7 * 1.3, -0.012 * 21.7, 0, true}));
    const HeadingStyle h1 = headingStyle(1, 14, true, false);
    EXPECT_DOUBLE_EQ(h1.lineHeight, 28.21);
    EXPECT_DOUBLE_EQ(h1.tracking, -0.2604);
    EXPECT_EQ(h1.top, 20);
    // Sizes are kept to hundredths: 14.005 comes back as 14.01.
    EXPECT_EQ(headingStyle(5, 14.005, true, false).size, 14.01);
    // In a chat the space above goes by level, not by position: level 3 has 8 even as the first
    // block, and level 1 has 0 even when it is not first.
    EXPECT_EQ(headingStyle(3, 14, false, true), (HeadingStyle{14, 20, -0.042, 8, false}));
    EXPECT_EQ(headingStyle(1, 14, false, false).top, 0);

    MessageBlocks::Options document;
    document.document = true;
    document.spacing = 12;
    // The same heading level appears twice, so the only cause of top=0 against top=20 is its place
    // in the document.
    const QStringList lines = describe("# Top\n\npara\n\n# Again", lineOf(), document);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains("size=21.7 ") && lines[0].contains("top=0 ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[2].contains("top=20 ")) << lines[2].toStdString();
    EXPECT_TRUE(describe("### Small")[0].contains("top=8 "));
}

TEST(MessageBlocks, DrawingsCodeAndProse)
{
    // The fence's language is matched without regard to case or outer spaces, but as a whole: a
    // second word after it makes the block plain code.
    EXPECT_EQ(describe("```MerMaid \ngraph TD\n```"), QStringList{"drawing diagram"});
    EXPECT_EQ(describe("```mermaid extra\ngraph TD\n```"), QStringList{"code lines=1"});
    // A lone $$ has no partner and stays text. One closed pair turns the whole paragraph into a
    // single inline drawing, while a block of its own is display maths.
    EXPECT_TRUE(describe("price $$ only")[0].startsWith("text "));
    EXPECT_EQ(describe("a $$x$$ b"), QStringList{"drawing mathsInLine"});
    EXPECT_EQ(describe("$$\nx^2\n$$"), QStringList{"drawing maths"});
    // While streaming a diagram is its code.
    MessageBlocks::Options streaming;
    // The fence in this sample is already closed, so it is the option and not a missing end that
    // keeps the diagram as code.
    streaming.streaming = true;
    EXPECT_EQ(describe("```mermaid\ngraph TD\n```", lineOf(), streaming), QStringList{"code lines=1"});
    // A failed diagram turns to code and stays so.
    MessageBlocks failing(Markdown::blocks("```mermaid\nnope\n```"), lineOf());
    // The first measure gives the block as a drawing, which the failure then names by index 0; the
    // second lays it out again as code.
    failing.measure(400);
    ASSERT_EQ(failing.drawings().size(), 1);
    failing.setDrawingFailed(0);
    failing.measure(400);
    EXPECT_TRUE(failing.drawings().isEmpty());
    EXPECT_EQ(failing.describe(), QStringList{"code lines=1"});
}

TEST(MessageBlocks, CodeLines)
{
    // A trailing newline opens a further, empty line, so "a\n" counts two lines, and empty code
    // still counts one.
    MessageBlocks one(QList<MarkdownBlock>{MarkdownBlock::code(std::nullopt, "a\n")}, lineOf());
    one.measure(300);
    EXPECT_EQ(one.describe(), QStringList{"code lines=2"});
    MessageBlocks empty(QList<MarkdownBlock>{MarkdownBlock::code(std::nullopt, "")}, lineOf());
    // One 18 pt line between 6 pt paddings.
    EXPECT_DOUBLE_EQ(empty.measure(300), 30);
    EXPECT_EQ(empty.describe(), QStringList{"code lines=1"});

    // A long line scrolls sideways; the copy button shows while hovered.
    MessageBlocks wide(QList<MarkdownBlock>{MarkdownBlock::code(std::nullopt, QString(300, u'x'))}, lineOf());
    // 300 letters cannot fit in 200, so the block has somewhere to scroll and reports that it took
    // the movement.
    wide.measure(200);
    EXPECT_TRUE(wide.scrollSideways(QPointF(10, 10), 50));
    EXPECT_EQ(wide.hitTest(QPointF(190, 10)).kind, MessageBlocks::Hit::Kind::text);
    EXPECT_TRUE(wide.setPointer(QPointF(100, 10)));
    // The point is (184, 16), 16 in from the top and right edges. It hits the button only while
    // the pointer is over the block; once the pointer leaves, the same point is text again. The
    // copied text is the whole line, however far it was scrolled.
    const MessageBlocks::Hit copy = wide.hitTest(QPointF(200 - 4 - 12, 4 + 12));
    EXPECT_EQ(copy.kind, MessageBlocks::Hit::Kind::copyCode);
    EXPECT_EQ(copy.text, QString(300, u'x'));
    EXPECT_TRUE(wide.setPointer(std::nullopt));
    EXPECT_EQ(wide.hitTest(QPointF(200 - 4 - 12, 4 + 12)).kind, MessageBlocks::Hit::Kind::text);
}

TEST(MessageBlocks, ListsMarkersAndTasks)
{
    // Numbering starts from the first number in the source, 7, not from 1. The section call takes
    // what stands between the first pair of quotes in a marker's description.
    const QStringList numbered = describe("7. a\n8. b\n9. c");
    QStringList markers;
    for (const QString& line : numbered)
        if (line.trimmed().startsWith("marker"))
            markers.append(line.trimmed().section(u'"', 1, 1));
    EXPECT_EQ(markers, (QStringList{"7.", "8.", "9."}));

    const QStringList nested = describe("- a\n  - b\n    - c\n      - d");
    QStringList bullets;
    for (const QString& line : nested)
        if (line.trimmed().startsWith("marker"))
            bullets.append(line.trimmed().section(u'"', 1, 1) + line.section(u'=', -1));
    EXPECT_EQ(bullets, (QStringList{"\u202216", "\u25E612", "\u25AA12", "\u25AA12"}));

    // One task item is enough to change the whole list: the plain item between the two also loses
    // its marker, and the text of all three is set at 13 on 18.
    const QStringList tasks = describe("- [x] done\n- plain\n- [ ] open");
    EXPECT_TRUE(tasks.contains("item top=0"));
    EXPECT_TRUE(tasks.contains("  [x]"));
    EXPECT_TRUE(tasks.contains("item top=4"));
    EXPECT_TRUE(tasks.contains("item top=8"));
    EXPECT_TRUE(tasks.filter("marker").isEmpty());
    EXPECT_TRUE(tasks.filter("size=13 line=18").size() == 3);
}

TEST(MessageBlocks, TablesAndRules)
{
    // Rows are fitted to the header's two columns: "3" is filled up with an empty cell and the 7
    // is dropped. The header and three rows make four, with three separators between them.
    const QStringList table = describe("| a | b |\n|---|:-:|\n| 1 | 2 |\n| 3 |\n| 5 | 6 | 7 |");
    ASSERT_FALSE(table.isEmpty());
    EXPECT_TRUE(table[0].startsWith("table 2x4 separators=3 cell=13/18")) << table[0].toStdString();
    MessageLine fifteen = lineOf();
    fifteen.size = 15;
    MessageBlocks::Options document;
    document.document = true;
    // In a document cells follow the text size: 15 * 0.93 = 13.95, on a line of 13.95 * 1.6 =
    // 22.32.
    EXPECT_TRUE(describe("| a |\n|---|\n| 1 |", fifteen, document)[0].endsWith("cell=13.95/22.32"));
    EXPECT_EQ(describe("---"), QStringList{"rule height=1"});
    // A document gives the same 1 high rule 12 more of room.
    EXPECT_EQ(describe("---", lineOf(), document), QStringList{"rule height=13"});
    // A wide table scrolls sideways.
    MessageBlocks wide(Markdown::blocks("| " + QString(200, u'w') + " |\n|---|\n| x |"), lineOf());
    wide.measure(120);
    EXPECT_TRUE(wide.scrollSideways(QPointF(10, 10), 40));
    // measure returns a height, so this holds the wide cell to few lines: at 18 a line, seven
    // would already pass 120. The 200 letters must run on sideways rather than wrap.
    EXPECT_LE(wide.measure(120), 120);
}

TEST(MessageBlocks, MentionPillsAndClicks)
{
    test::AppHarness h;
    h.start();
    const QList<Mentions::AgentName>& names = h.roster().mentionNames();
    ASSERT_FALSE(names.isEmpty());
    const Mentions::AgentName agent = names.first();
    MessageLine line = lineOf();
    // The second name is known to the line but is not in the roster, so it still becomes a pill,
    // though one that opens nothing.
    line.agents = {agent, Mentions::AgentName{"Zyx Gone", "gone-id", std::nullopt}};
    MessageBlocks blocks(QList<MarkdownBlock>{MarkdownBlock::paragraph("Ask " + agent.name + " or " + agent.name
                                                                       + ", not Zyx Gone.")},
                         line);
    blocks.measure(600);
    // An agent named twice is listed once here, in order of first mention, while the spots below
    // keep one entry for each place in the text.
    EXPECT_EQ(blocks.mentionedAgents(), (QStringList{agent.id, "gone-id"}));
    const auto texts = blocks.texts();
    ASSERT_EQ(texts.size(), 1);
    const MentionSpots& spots = texts[0].first->spots();
    ASSERT_EQ(spots.spots.size(), 3);
    EXPECT_EQ(spots.spots[0].agentId, agent.id);
    EXPECT_EQ(spots.spots[1].agentId, agent.id);
    // A spot's rectangle is relative to its own text, so it is moved by that text's position
    // before hit testing the message. The pill takes clicks up to 2 outside its left edge, and no
    // longer at 3.
    const QRectF pill = spots.spots[0].rect.translated(texts[0].second);
    EXPECT_EQ(blocks.hitTest(QPointF(pill.left() - 2, pill.center().y())).agentId, agent.id);
    EXPECT_NE(blocks.hitTest(QPointF(pill.left() - 3, pill.center().y())).kind, MessageBlocks::Hit::Kind::mention);
    EXPECT_EQ(mentionActions(blocks.mentionedAgents(), line).first(),
              (MentionAction{"Open " + agent.name, agent.id}));

    // A pill shows the picture its own window's hook draws; none drawn
    // without one. Two windows' hooks each reach only their own pills.
    {
        Mentions::AgentName pictured = agent;
        pictured.picture = AgentPictureSource(AgentPictureSource::Own{"data:image/png;base64,", "own"});
        line.agents = {pictured};
        // The hook ignores which agent it is asked for and returns a flat square, so the colour
        // found on the canvas tells which hook was called.
        const auto filled = [](QColor colour) -> MentionPicture {
            return [colour](const AgentPictureSource&, int diameter) -> std::optional<QImage> {
                QImage square(diameter, diameter, QImage::Format_ARGB32_Premultiplied);
                square.fill(colour);
                return square;
            };
        };
        const MentionPicture red = filled(Qt::red);
        const MentionPicture blue = filled(Qt::blue);
        const auto shown = [&](const MentionPicture* hook) {
            MessageLine own = line;
            // The line holds only a pointer to the hook, so the hook must outlive the layout that
            // paints with it; red and blue are locals of the enclosing block for that reason.
            own.mentionPicture = hook;
            MessageBlocks drawn(QList<MarkdownBlock>{MarkdownBlock::paragraph("Ask " + agent.name + ".")}, own);
            drawn.measure(600);
            QImage canvas(600, 60, QImage::Format_ARGB32_Premultiplied);
            canvas.fill(Qt::white);
            QPainter painter(&canvas);
            for (const auto& [text, at] : drawn.texts())
                text->paint(painter, at);
            // The painter is ended before the pixels are read. Only pure red or blue counts, so
            // blended edge pixels cannot pass for a picture.
            painter.end();
            QSet<QRgb> colours;
            for (int y = 0; y < canvas.height(); ++y)
                for (int x = 0; x < canvas.width(); ++x)
                    colours.insert(canvas.pixel(x, y));
            return std::pair{colours.contains(qRgb(255, 0, 0)), colours.contains(qRgb(0, 0, 255))};
        };
        EXPECT_EQ(shown(&red), std::pair(true, false));
        EXPECT_EQ(shown(&blue), std::pair(false, true));
        EXPECT_EQ(shown(nullptr), std::pair(false, false));
    }

    // A refused mention must leave the window as it was, so the count of openings is compared as
    // well as the result. A known agent raises it by exactly one and becomes the selection.
    WindowState& window = h.context->window();
    const qint64 opened = window.opened();
    EXPECT_FALSE(openMention("gone-id", window, h.roster(), h.store()));
    EXPECT_EQ(window.opened(), opened);
    EXPECT_TRUE(openMention(agent.id, window, h.roster(), h.store()));
    EXPECT_EQ(window.opened(), opened + 1);
    EXPECT_EQ(window.selected(), agent.id);
}

TEST(MessageBlocks, LinksBrandsAndSiteIcons)
{
    MessageLine line = lineOf();
    line.size = 15;
    // A brand's mark: 16 pt, lowered 2.7.
    const BrandMention* notion = Brands::find("Notion");
    ASSERT_NE(notion, nullptr);
    const Prose branded = prose("Open Notion today", line);
    const auto mark = std::find_if(branded.text.spans.begin(), branded.text.spans.end(),
                                   [](const TextSpan& s) { return s.object.kind == TextObject::Kind::brandMark; });
    ASSERT_NE(mark, branded.text.spans.end());
    EXPECT_EQ(mark->object.width, 16);
    EXPECT_DOUBLE_EQ(mark->object.baselineOffset, -2.7);
    BrandMention clear = *notion;
    // Brand colours carry their alpha last. Read the way QColor reads eight digits, alpha first,
    // this string would have an alpha of 0x11 = 17 instead of 0.
    clear.light = "#11223300";
    EXPECT_EQ(brandColour(clear, false).alpha(), 0);

    // Links: the site icon once the store has it, at the same size.
    LinkIcons::shared().store("no-icon.example", std::nullopt);
    // A host stored without an icon still gives a link, but the span carries no object to draw.
    const Prose before = prose("see https://no-icon.example/x now", line);
    EXPECT_TRUE(before.hasLinks);
    EXPECT_EQ(before.text.spans[1].object.kind, TextObject::Kind::none);
    // The picture is 8 wide and the span below 16, so the width comes from the text and not from
    // the image.
    QImage png(8, 8, QImage::Format_ARGB32);
    png.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    png.save(&buffer, "PNG");
    LinkIcons::shared().store("icons.example", data);
    const Prose after = prose("see https://icons.example/x now", line);
    ASSERT_GE(after.text.spans.size(), 3);
    EXPECT_EQ(after.text.spans[1].object.kind, TextObject::Kind::siteIcon);
    EXPECT_EQ(after.text.spans[1].object.width, 16);
    MessageLine plainNames = line;
    // Turning off name marks takes the site icon away too, even though the store has one for this
    // host.
    plainNames.marksNames = false;
    EXPECT_EQ(prose("see https://icons.example/x now", plainNames).text.spans[1].object.kind,
              TextObject::Kind::none);

    // The 202nd icon empties the cache first.
    for (int i = 0; siteIconCacheSize() < 201; ++i)
        ASSERT_TRUE(siteIconImage(QStringLiteral("fill-%1").arg(i), data, 16));
    EXPECT_EQ(siteIconCacheSize(), 201);
    siteIconImage("one-more", data, 16);
    EXPECT_EQ(siteIconCacheSize(), 1);
    EXPECT_FALSE(siteIconImage("bad", "not an image", 16));

    // Inline code: thin spaces around the code at 13.02 for size 14.
    const Prose code = prose("run `ls` now", lineOf());
    // The thin spaces are part of the laid-out text, next to the ordinary spaces around them, so
    // positions in it differ from those in the source. The size is 14 * 0.93 = 13.02.
    ASSERT_EQ(code.text.text, QString("run \u2009ls\u2009 now"));
    EXPECT_DOUBLE_EQ(code.text.spans[1].size, 13.02);
    EXPECT_TRUE(code.text.spans[1].background.has_value());
    // Struck text is ink at 0.4.
    EXPECT_EQ(prose("~~old~~", lineOf()).text.spans[0].colour, lineOf().ink(0.4));
}

// A centred line starts at its own x; what sits on it (links, pills,
// marks) stays within the text as drawn.
TEST(MessageBlocks, CentredTextKeepsItsLinksOnTheLine)
{
    test::AppHarness h;
    MessageLine line = lineOf();
    LinkIcons::shared().store("no-icon.example", std::nullopt);
    MessageTextView::Style style;
    style.colour = line.ink();
    style.alignment = Qt::AlignHCenter;
    MessageTextView view(prose("see https://no-icon.example/x", line).text, style, Look::make(false));
    const qreal width = 600;
    view.layout(width);
    ASSERT_EQ(view.spots().links.size(), 1);
    const QRectF link = view.spots().links.first();
    // The link is the last word, so its right edge must meet the end of the centred text. Spots
    // measured from the left edge of the box would be off by exactly this margin.
    const qreal left = (width - view.naturalWidth()) / 2;
    EXPECT_GT(link.left(), left);
    EXPECT_NEAR(link.right(), left + view.naturalWidth(), 1);
}

TEST(MessageBlocks, CacheRebuildsOnlyWhatChanged)
{
    MessageBlocksCache cache;
    MessageLine line = lineOf();
    const auto first = cache.get("r", "hi", line, {});
    // The same pointer means the layout was reused. The find marks are part of what is compared,
    // so new marks on unchanged text must give a new one.
    EXPECT_EQ(cache.get("r", "hi", line, {}), first);
    line.find = FindMarks{"hi", 0};
    EXPECT_NE(cache.get("r", "hi", line, {}), first);

    // A message with links builds again when a site icon lands.
    LinkIcons::shared().store("late.example", std::nullopt);
    const auto linked = cache.get("l", "see https://late.example/a", line, {});
    EXPECT_EQ(cache.get("l", "see https://late.example/a", line, {}), linked);
    // These bytes are no readable picture; the arrival of data for the host is enough to make the
    // layout stale.
    LinkIcons::shared().store("late.example", QByteArray("icon"));
    EXPECT_NE(cache.get("l", "see https://late.example/a", line, {}), linked);

    // A diagram Mermaid refused stays code in the next layout.
    const QString diagram = "```mermaid\nnope\n```";
    cache.get("d", diagram, line, {})->setDrawingFailed(0);
    // Clearing the marks changes the line and forces a new build, so the failure seen below has
    // been carried over from the layout it replaces.
    line.find.reset();
    EXPECT_TRUE(cache.get("d", diagram, line, {})->drawingFailed(0));
    // The layouts kept under "r" and "l" are dropped, leaving one.
    cache.retain({"d"});
    EXPECT_EQ(cache.size(), 1);

    Viewers viewers;
    openDiagramFullScreen(viewers, "graph TD");
    ASSERT_TRUE(viewers.shown());
    EXPECT_EQ(viewers.shown()->kind, Viewers::Shown::Kind::diagram);
    EXPECT_EQ(viewers.shown()->text, "graph TD");
}

TEST(MessageBlocks, PaintsSomethingInBothSchemes)
{
    for (const bool dark : {false, true}) {
        MessageBlocks blocks(Markdown::blocks("**Hello** world\n\n- one\n- two\n\n```\ncode\n```"), lineOf(dark));
        const qreal h = blocks.measure(300);
        ASSERT_GT(h, 40);
        // The height may be fractional, so it is rounded up to keep the last row of pixels. On a
        // transparent ground any pixel with alpha was painted, whichever scheme's ink it has.
        QImage image(300, int(std::ceil(h)), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        blocks.paint(painter, QPointF(0, 0));
        painter.end();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(inked, 200);
    }
}

} // namespace MessageBlocksTests

namespace MessageBlocksTests {

// A reply that changed (as a streamed one does) paints exactly as before
// above the point it names, and that point is as low as the change allows.
TEST(MessageBlocks, AChangedReplyPaintsAsBeforeAboveItsFirstChangedLine)
{
    // Six repeats make 336 characters, which wrap over several lines at 300 and so leave unchanged
    // lines above a change near the end.
    const QString prose = QString("The figures for the quarter are in, and they read well. ").repeated(6);
    struct Case {
        const char* what;
        QString before;
        QString after;
        bool narrows;
    };
    // Where narrows is true, some height must be found unchanged; where it is false, 0 is an
    // allowed answer, but any larger one must still hold in the pixels. The emphasis case adds
    // only a closing star at the end, yet restyles words before it, so comparing the source text
    // alone would claim too much.
    const QList<Case> cases = {
        {"a word on the last line", prose + "More", prose + "More words", true},
        {"new lines at the end", prose, prose + QString("Then the next part, at length. ").repeated(5), true},
        {"a second paragraph grows", "Opening line.\n\n" + prose, "Opening line.\n\n" + prose + "Again.", true},
        {"the first word changed", prose, "Those" + prose.mid(3), false},
        {"emphasis closed over earlier words", "Lead *in the figures", "Lead *in the figures*", false},
        {"a list item grows", "- one\n- two", "- one\n- two three", false},
        {"a quote grows", "> quoted", "> quoted words", false},
        {"the same text", prose, prose, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBlocks before(Markdown::blocks(c.before), lineOf());
        MessageBlocks after(Markdown::blocks(c.after), lineOf());
        // Both replies are measured at the same width before they are compared, since a different
        // width would wrap the lines differently.
        const qreal oldHeight = before.measure(300);
        const qreal height = after.measure(300);
        const qreal same = after.unchangedAbove(before);
        EXPECT_GE(same, 0);
        EXPECT_LE(same, std::min(height, oldHeight));
        if (c.narrows) {
            EXPECT_GT(same, 0);
        }
        if (c.before == c.after) {
            EXPECT_EQ(same, height);
        }
        // Painted on the same ground, the two agree on every pixel above.
        auto paint = [&](const MessageBlocks& blocks) {
            // Both images take the taller height, so they have equal sizes and their rows can be
            // compared byte for byte.
            QImage image(300, int(std::ceil(std::max(height, oldHeight))) + 4, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            blocks.paint(painter, QPointF(0, 0));
            return image;
        };
        const QImage was = paint(before);
        const QImage now = paint(after);
        // Rounding down leaves out the row that the limit cuts through: with a limit of 40.6, rows
        // 0 to 39 are compared.
        for (int y = 0; y < int(std::floor(same)); ++y)
            ASSERT_EQ(std::memcmp(was.constScanLine(y), now.constScanLine(y), size_t(was.bytesPerLine())), 0)
                << "row " << y << " of " << same;
    }
}

} // namespace MessageBlocksTests
