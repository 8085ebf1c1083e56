#include "app/ui/Look.h"
#include "app/viewers/private/CodeBody.h"
#include "app/viewers/private/CodeColours.h"
#include "app/viewers/private/JSONBody.h"
#include "app/viewers/private/TableBody.h"

#include "support/EventLoop.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QScrollBar>
#include <QTreeView>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace FileBodiesTests {

using namespace pelmar;
using Token = CodeColours::Token;
using Run = CodeColours::Run;

Run fileBodiesRun(qsizetype start, qsizetype length, std::optional<Token> colour, bool italic = false,
                  std::optional<CodeColours::Mark> mark = std::nullopt)
{
    return Run{start, length, colour, italic, false, mark};
}

TEST(CodeColours, HTMLBecomesRuns)
{
    using Runs = CodeColours::Runs;
    const struct {
        const char* html;
        Runs runs;
    } cases[] = {
        {R"(<span class="hljs-keyword">if</span> <span class="hljs-string">&quot;a&quot;</span>)",
         {fileBodiesRun(0, 2, Token::keyword), fileBodiesRun(2, 1, {}), fileBodiesRun(3, 3, Token::string)}},
        {"plain text", {fileBodiesRun(0, 10, {})}},
        {"", {}},
        {R"(<span class="hljs-comment hljs-string">x</span>)", {fileBodiesRun(0, 1, Token::string, true)}},
        {R"(<span class="hljs-title hljs-class">C</span>)", {fileBodiesRun(0, 1, Token::title)}},
        {R"(<span class="hljs-class"><span class="hljs-title">C</span></span>)", {fileBodiesRun(0, 1, Token::number)}},
        {R"(<span class="hljs-string"><span>in</span></span>)", {fileBodiesRun(0, 2, Token::string)}},
        {R"(<span class="hljs-addition">+a</span><span class="hljs-deletion">-b</span>)",
         {fileBodiesRun(0, 2, Token::string, false, CodeColours::Mark::added),
          fileBodiesRun(2, 2, Token::deletion, false, CodeColours::Mark::removed)}},
        {R"(<span class="hljs-addition hljs-deletion">x</span>)",
         {fileBodiesRun(0, 1, Token::deletion, false, CodeColours::Mark::added)}},
        {"a &amp;&lt;&gt;&quot;&#x27;&#39;&apos;", {fileBodiesRun(0, 9, {})}},
        {"&abcdefghi; & x", {fileBodiesRun(0, 15, {})}},
        {"&#x1F600;", {fileBodiesRun(0, 2, {})}},
        {"ok<span class=\"hljs-keyword\"", {fileBodiesRun(0, 2, {})}},
        {"</span></span>x", {fileBodiesRun(0, 1, {})}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodeColours::runs(QString::fromUtf8(c.html)), c.runs) << c.html;
}

// A stand-in for highlight.js's page that answers whatever it was given.
struct FileBodiesEngine : CodeColours::Engine {
    std::optional<QString> html;
    int calls = 0;
    void run(const QString&, std::function<void(std::optional<QString>)> done) override
    {
        ++calls;
        done(html);
    }
};

TEST(CodeBody, LinesNumbersAndThePitch)
{
    const std::pair<int, qreal> rules[] = {{1, 37}, {9, 37}, {10, 43.2}, {100, 50.8}, {1000, 58.4}};
    for (const auto& [lines, thickness] : rules)
        EXPECT_NEAR(CodeBody::ruleThickness(lines), thickness, 1e-9) << lines;
    EXPECT_EQ(CodeBody::lineCount(u""), 1);
    EXPECT_EQ(CodeBody::lineCount(u"a\n"), 2);
    EXPECT_EQ(CodeBody::lineCount(u"a\r\nb"), 2);
    EXPECT_EQ(CodeBody::lineCount(u"a\rb\rc"), 1) << "carriage returns alone are one line";

    QString text;
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    const Look look = Look::make(false);
    CodeBody body(text, QStringLiteral("notes.txt"), look);
    body.resize(600, 400);
    body.show();
    test::drainEvents();
    EXPECT_EQ(body.lines(), 1001);
    EXPECT_EQ(body.lineNumbers()->width(), qCeil(58.4));
    const QTextBlock third = body.document()->findBlockByNumber(2);
    EXPECT_EQ(body.document()->documentLayout()->blockBoundingRect(third).height(), 20) << "every line 20 pt";
    body.lineNumbers()->grab();
    const QList<int> shown = body.lineNumbers()->painted();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), 1);
    EXPECT_LE(shown.size(), 22) << "only the visible lines are numbered";
    body.verticalScrollBar()->setValue(500);
    body.lineNumbers()->grab();
    EXPECT_GE(body.lineNumbers()->painted().first(), 490);
}

TEST(CodeBody, ColoursComeOnceAndLateOnesAreDropped)
{
    auto engine = std::make_unique<FileBodiesEngine>();
    FileBodiesEngine* page = engine.get();
    CodeColours::shared().setEngineForTest(std::move(engine));
    page->html = QStringLiteral("<span class=\"hljs-keyword\">if</span> x");
    const Look light = Look::make(false);
    CodeBody body(QStringLiteral("if x"), QStringLiteral("a.ts"), light);
    ASSERT_TRUE(body.coloured());
    EXPECT_EQ(body.runs()->first(), fileBodiesRun(0, 2, Token::keyword));
    EXPECT_EQ(page->calls, 1);

    body.setContent(QStringLiteral("if x"), QStringLiteral("a.ts"), light);
    EXPECT_EQ(page->calls, 1) << "the same text and appearance keep what shows";
    CodeBody plain(QStringLiteral("if x"), QStringLiteral("notes.txt"), light);
    EXPECT_FALSE(plain.coloured());
    EXPECT_EQ(page->calls, 1) << "a name without a language asks nothing";

    page->html = std::nullopt;
    CodeBody refused(QStringLiteral("if x"), QStringLiteral("a.ts"), light);
    EXPECT_FALSE(refused.coloured()) << "no answer leaves the plain text";
    CodeColours::shared().setEngineForTest(nullptr);
    CodeBody missing(QStringLiteral("if x"), QStringLiteral("a.ts"), light);
    EXPECT_FALSE(missing.coloured());
}

TEST(JSONBody, LongContainersShowTheirFirst200)
{
    // No highlight.js page: the web engine stays out of the test.
    CodeColours::shared().setEngineForTest(nullptr);
    QString text = QStringLiteral("[");
    for (int i = 0; i < 1000; ++i)
        text += (i ? QStringLiteral(",") : QString()) + QString::number(i);
    text += QStringLiteral("]");
    JSONBody body(text, QStringLiteral("n.json"), Look::make(true));
    ASSERT_TRUE(test::waitUntil([&] { return body.parsed(); }));
    QAbstractItemModel* model = body.treeView()->model();
    const QModelIndex root = model->index(0, 0);
    EXPECT_EQ(model->data(root).toString(), QStringLiteral("[1000 items]"));
    ASSERT_EQ(model->rowCount(root), 201);
    EXPECT_EQ(model->data(model->index(199, 0, root)).toString(), QStringLiteral("199: 199"));
    EXPECT_EQ(model->data(model->index(200, 0, root)).toString(), QStringLiteral("… 800 more"));

    JSONBody nested(QStringLiteral("{\"a\":{\"b\":{\"c\":1}},\"id\":42}"), QStringLiteral("n.json"), Look::make(false));
    ASSERT_TRUE(test::waitUntil([&] { return nested.parsed(); }));
    QTreeView* view = nested.treeView();
    const QModelIndex top = view->model()->index(0, 0);
    const QModelIndex a = view->model()->index(0, 0, top);
    const QModelIndex b = view->model()->index(0, 0, a);
    EXPECT_TRUE(view->isExpanded(top));
    EXPECT_TRUE(view->isExpanded(a));
    EXPECT_FALSE(view->isExpanded(b)) << "deeper levels start closed";
    EXPECT_EQ(view->model()->data(view->model()->index(1, 0, top)).toString(), QStringLiteral("id: 42"));

    JSONBody broken(QStringLiteral("{\"a\":1,}"), QStringLiteral("b.json"), Look::make(false));
    ASSERT_TRUE(test::waitUntil([&] { return broken.parsed(); }));
    ASSERT_TRUE(broken.codeBody()) << "no JSON shows as code";
    EXPECT_EQ(broken.codeBody()->shownText(), QStringLiteral("{\"a\":1,}"));
}

TEST(TableBody, WidthsCapsAndTheCellCard)
{
    const std::pair<qreal, qreal> widths[] = {{12, 40}, {100.2, 122}, {500, 360}};
    for (const auto& [measured, width] : widths)
        EXPECT_EQ(TableBody::columnWidth(measured), width) << measured;

    FilePreview::Sheet wide;
    wide.rows = {QStringList(250, QStringLiteral("v"))};
    EXPECT_EQ(TableBody::columnCount(wide), 200);
    EXPECT_EQ(TableBody::measureWidths(wide.rows, 200, Look::make(false)).size(), 200);

    FilePreview::Sheet sheet;
    sheet.rows = {{"Name", "Price", ""}, {"Tea", "3", "a long note"}, {"Cake", "", "x"}};
    QList<QStringList> late = sheet.rows;
    for (int i = 0; i < 250; ++i)
        late.append({"a", "b", i == 220 ? QString(300, u'W') : QString()});
    EXPECT_EQ(TableBody::measureWidths(late, 3, Look::make(false)),
              TableBody::measureWidths(late.mid(0, 200), 3, Look::make(false)))
        << "a long value past row 200 never widens its column";

    TableBody body(sheet, Look::make(false));
    body.resize(800, 500);
    body.show();
    body.choose({-1, 1});
    ASSERT_TRUE(body.detail()->isVisible());
    EXPECT_EQ(body.detail()->label(), QStringLiteral("Price · header"));
    body.choose({0, 2});
    EXPECT_EQ(body.detail()->label(), QStringLiteral("Column 3 · row 1"));
    EXPECT_EQ(body.detail()->words(), QStringLiteral("a long note"));
    EXPECT_LE(body.detail()->height(), int((500 - 24) * 0.45) + 1);
    body.choose({0, 2});
    EXPECT_FALSE(body.chosen()) << "the same cell again lets go";
    EXPECT_FALSE(body.detail()->isVisible());
    body.choose({1, 1});
    EXPECT_TRUE(body.chosen());
    EXPECT_FALSE(body.detail()->isVisible()) << "an empty cell is chosen without a card";

    TableBody empty(FilePreview::Sheet{}, Look::make(false));
    EXPECT_TRUE(empty.empty());
}

// A cell of megabytes measures and draws as a prefix of it does: what lies
// past the widest column never reaches the layout.
TEST(TableBody, AHugeCellShowsAsItsPrefix)
{
    QString huge;
    while (huge.size() < 4 * 1024 * 1024)
        huge += QStringLiteral("Tea, cake and a long note — ");
    const QString prefix = huge.left(8192);
    const auto sheetWith = [](const QString& cell) {
        FilePreview::Sheet sheet;
        sheet.rows = {{"Name", cell}, {cell, "3"}, {"Cake", "x"}};
        return sheet;
    };
    const FilePreview::Sheet whole = sheetWith(huge);
    const FilePreview::Sheet cut = sheetWith(prefix);
    const Look look = Look::make(false);
    EXPECT_EQ(TableBody::measureWidths(whole.rows, 2, look), TableBody::measureWidths(cut.rows, 2, look));
    EXPECT_EQ(TableBody::measureWidths(whole.rows, 2, look), (QList<qreal>{360, 360}));

    const auto drawn = [&](const FilePreview::Sheet& sheet) {
        TableBody body(sheet, look);
        body.resize(900, 300);
        return body.grid()->grab().toImage();
    };
    const QImage wholeImage = drawn(whole);
    ASSERT_FALSE(wholeImage.isNull());
    EXPECT_EQ(wholeImage, drawn(cut)) << "the huge cells and their prefix are drawn alike";
}

} // namespace FileBodiesTests
