#include "app/composer/private/FieldChips.h"
#include "app/composer/private/MentionIcon.h"
#include "app/kit/AgentMark.h"
#include "app/kit/AppLogoTile.h"
#include "core/store/AgentRoster.h"

#include "app/AppHarness.h"
#include "app/ui/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>

namespace FieldChipsTests {

using namespace pelmar;
using Chip = ComposerChip;

namespace {

Chip mention(qsizetype start, const QString& label)
{
    return Chip{start, {Chip::Mention{"id-" + label, label}}};
}

} // namespace

TEST(FieldChips, RenderAndReadBackAreOneMapping)
{
    const QChar object(QChar::ObjectReplacementCharacter);
    struct Case {
        QString text;
        QList<Chip> chips;
        QString shown;
        QList<Chip> readBack;
    };
    const QList<Case> cases{
        {"Hi @Ana", {mention(3, "Ana")}, QStringLiteral("Hi ") + object, {mention(3, "Ana")}},
        {"", {}, "", {}},
        {"Hi @Bob", {mention(3, "Ana")}, "Hi @Bob", {}},
        {"Hi", {mention(3, "Ana")}, "Hi", {}},
        {"@Ana", {mention(0, "Ana"), Chip{0, {Chip::Mention{"other", "Ana"}}}}, QString(object), {mention(0, "Ana")}},
        {"👍🏽 @Ana\nsee #42 ok", {mention(2, "Ana"), Chip{11, {Chip::PullRequest{42, {}, {}}}}},
         QStringLiteral("👍🏽 ") + object + "\nsee " + object + " ok",
         {mention(2, "Ana"), Chip{11, {Chip::PullRequest{42, {}, {}}}}}},
        // Neighbours that would join a token into one character stay beside
        // the chip: a prepended mark before it, combining marks after it.
        {"x\u0600@Ana y", {mention(2, "Ana")}, QStringLiteral("x\u0600") + object + " y", {mention(2, "Ana")}},
        {"a@b\u0301z #7\u20e3", {mention(1, "b"), Chip{6, {Chip::PullRequest{7, {}, {}}}}},
         QStringLiteral("a") + object + QStringLiteral("\u0301z ") + object + QStringLiteral("\u20e3"),
         {mention(1, "b"), Chip{6, {Chip::PullRequest{7, {}, {}}}}}},
    };
    for (const Case& c : cases) {
        QTextDocument document;
        FieldChips::renderText(document, c.text, c.chips, QTextCharFormat());
        EXPECT_EQ(document.toPlainText(), c.shown) << c.text.toStdString();
        const ComposerDocument::Content read = FieldChips::readField(document);
        EXPECT_EQ(read.text, c.text) << c.text.toStdString();
        EXPECT_EQ(read.chips, c.readBack) << c.text.toStdString();
    }

    // A part of the field (what a copy takes): chips as their tokens.
    QTextDocument document;
    FieldChips::renderText(document, "x @Ana y\nz", {mention(2, "Ana")}, QTextCharFormat());
    EXPECT_EQ(FieldChips::readField(document, 0, 5).text, "x @Ana y");
    EXPECT_EQ(FieldChips::readField(document, 2, 7).text, "@Ana y\nz");
    EXPECT_EQ(FieldChips::readField(document, 4).text, "y\nz");

    // A stray object character that is no chip disappears; a typed line
    // break inside a paragraph reads as a line feed.
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString(object) + QChar(QChar::LineSeparator) + "w");
    EXPECT_EQ(FieldChips::readField(document).text, "x @Ana y\nz\nw");
}

// The field's own mapping, over random texts of joining characters with
// chips among them.
TEST(FieldChips, RandomTextsWithChipsRenderAndReadBackUnchanged)
{
    const QStringList pieces{"a", " ", "\n", "\u0301", "\u0600", "\u200D", "\uFE0F", "🇫", "\u1100", "\u1161", "👩"};
    const QList<Chip::Node> nodes{{Chip::Mention{"m", "b"}}, {Chip::Mention{"f", "🇫"}}, {Chip::Mention{"h", "\u1100"}},
                                  {Chip::PullRequest{7, {}, {}}}};
    QRandomGenerator random(115);
    for (int round = 0; round < 1000; ++round) {
        ComposerDocument::ContentWriter writer;
        const int length = random.bounded(1, 8);
        for (int i = 0; i < length; ++i) {
            if (random.bounded(3) == 0)
                writer.appendChip(nodes[random.bounded(int(nodes.size()))]);
            else
                writer.appendText(pieces[random.bounded(int(pieces.size()))]);
        }
        const ComposerDocument::Content content = writer.take();
        QTextDocument document;
        FieldChips::renderText(document, content.text, content.chips, QTextCharFormat());
        const ComposerDocument::Content read = FieldChips::readField(document);
        ASSERT_EQ(read.text, content.text);
        ASSERT_EQ(read.chips, content.chips) << content.text.toStdString();
    }
}

TEST(FieldChips, ShowsSentDecidesTheClearAfterASend)
{
    struct Case {
        QString field;
        QString sent;
        bool clears;
    };
    for (const Case& c : QList<Case>{{"Hello", "Hello", true},
                                     {" Hello \n", "Hello", true},
                                     {"llo", "Hello", true},
                                     {"o", "Hello", false},
                                     {"Hell", "Hello", false},
                                     {"Re: Hello", "Hello", false},
                                     {"Hello there", "Hello", false},
                                     {"o", "o", true},
                                     {"xo", "o", false},
                                     {"", "Hello", false}}) {
        EXPECT_EQ(FieldChips::showsSent(c.field, c.sent), c.clears) << c.field.toStdString() << " / " << c.sent.toStdString();
    }
}

TEST(FieldChips, ChipsPaintAsPills)
{
    test::AppHarness h;
    QTextDocument document;
    const Look look = h.context->theme().look();
    FieldChips::ChipPainter::install(document, look, &h.roster());
    FieldChips::renderText(document, "see #42", {Chip{4, {Chip::PullRequest{42, {}, {}}}}}, QTextCharFormat());
    EXPECT_EQ(FieldChips::ChipPainter::title({Chip::PullRequest{42, {}, {}}}), "#42");
    EXPECT_EQ(FieldChips::ChipPainter::title({Chip::Workflow{"mcp:x", "GitHub (create issue)", {}, {}}}),
              "GitHub (create issue)");
    document.setTextWidth(300);
    // The pill is wider than the four characters it stands for.
    QTextDocument plain;
    plain.setPlainText("see #42");
    plain.setTextWidth(300);
    EXPECT_GT(document.idealWidth(), plain.idealWidth() + look.pt(20));
    QImage image(300, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    document.drawContents(&painter);
}

// A mention shows the agent's face and a connector its logo, in the "@"
// list's rows and in the chips alike: every pixel the agent mark or the logo
// tile paints solid is the same where the row or the chip shows it.
TEST(FieldChips, MentionsShowFacesAndConnectorsTheirLogos)
{
    using Row = ComposerLists::MentionRow;
    test::AppHarness h;
    h.start();
    const QList<Agent> roster = h.roster().agents();
    const auto single = std::find_if(roster.begin(), roster.end(), [](const Agent& a) { return !a.isGroup; });
    ASSERT_NE(single, roster.end());
    const Agent agent = *single;
    const Look look = h.context->theme().look();
    const qreal side = look.pt(16);
    const QRectF box(look.pt(5), (look.pt(20) - side) / 2, side, side);
    const QSize size(int(look.pt(200)), int(look.pt(20)));
    const auto drawn = [&](const std::function<void(QPainter&)>& paint, QColor ground) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(ground);
        QPainter painter(&image);
        paint(painter);
        return image;
    };
    // Whether `shown` has every solid pixel of `expected` (painted alone).
    const auto sameMark = [&](const std::function<void(QPainter&)>& shown,
                              const std::function<void(QPainter&)>& expected) {
        const QImage mark = drawn(expected, Qt::transparent);
        const QImage seen = drawn(shown, Qt::white);
        int solid = 0;
        for (int y = int(box.top()); y < int(box.bottom()); ++y) {
            for (int x = int(box.left()); x < int(box.right()); ++x) {
                if (qAlpha(mark.pixel(x, y)) != 255)
                    continue;
                ++solid;
                if (seen.pixel(x, y) != mark.pixel(x, y))
                    return false;
            }
        }
        return solid > int(side);
    };
    const auto face = [&](QPainter& p) { AgentIdMark::paint(p, box, agent.id, roster, look); };
    const auto logo = [&](QPainter& p) { paintAppLogoTile(p, box, QStringLiteral("GitHub"), look); };

    // A chip drawn as the field draws it, from the document's own format.
    QTextDocument document;
    FieldChips::ChipPainter* chips = FieldChips::ChipPainter::install(document, look, &h.roster());
    const QString text = u'@' + agent.name + QStringLiteral(" @GitHub (create issue)");
    FieldChips::renderText(document, text,
                           {Chip{0, {Chip::Mention{agent.id, agent.name}}},
                            Chip{agent.name.size() + 2, {Chip::Workflow{"mcp:github", "GitHub (create issue)", {}, {}}}}},
                           QTextCharFormat());
    const auto chip = [&](int nth) {
        return [&, nth](QPainter& p) {
            int seen = 0;
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
                for (auto it = block.begin(); !it.atEnd(); ++it) {
                    const QTextCharFormat format = it.fragment().charFormat();
                    if (format.objectType() >= QTextFormat::UserObject && seen++ == nth)
                        // The box the layout gives: the chip's part above the baseline.
                        chips->drawObject(&p,
                                          QRectF(0, 0, size.width(),
                                                 chips->intrinsicSize(&document, it.fragment().position(), format)
                                                     .height()),
                                          &document, it.fragment().position(), format);
                }
            }
        };
    };
    const struct {
        const char* what;
        std::function<void(QPainter&)> shown;
        std::function<void(QPainter&)> expected;
    } cases[] = {
        {"an agent in the list", [&](QPainter& p) { MentionIcon::paint(p, box, Row::AgentIcon{agent.id}, look, &h.roster()); },
         face},
        {"a connector in the list",
         [&](QPainter& p) { MentionIcon::paint(p, box, Row::ConnectorIcon{{}, {}, QStringLiteral("GitHub")}, look, &h.roster()); },
         logo},
        {"an agent's chip", chip(0), face},
        {"a connector workflow's chip", chip(1), logo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Faces decode off the GUI thread: both sides once they have.
        EXPECT_TRUE(test::waitUntil([&] { return sameMark(c.shown, c.expected); }));
    }
}

} // namespace FieldChipsTests

