/*
 * Draws the card kit's widgets and checks sampled pixels, sizes and click counts against values
 * taken from a Look, several of them in both the light and the dark theme. The colour tests work
 * out the expected blend with cardFrameOver, then compare through cardFrameNear, which leaves room
 * for rounding. The last two tests rely on the fixture's control, app and lines: one reads and
 * writes state kept per entry, the other stores a long transcript and lets a TranscriptView settle
 * before asking which rows have widgets.
 */
#include "app/cards/CardKinds.h"
#include "app/chat/TranscriptView.h"
#include "app/kit/CardButton.h"
#include "app/kit/CardShell.h"
#include "app/kit/StatusPill.h"
#include "core/store/ChatBook.h"

#include "app/cards/CardTestData.h"
#include "app/shell/ChatParts.h"
#include "app/shell/RowKinds.h"

#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>

namespace CardFrameTests {

using namespace pelmar;

// Unlike the render calls below, which pass only DrawChildren, grab() also paints the widget's own
// background.
QImage cardFrameGrab(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The tolerance bounds each channel by itself, not their sum. Alpha is not compared.
bool cardFrameNear(QColor a, QColor b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// What a colour at an opacity gives over an opaque ground.
QColor cardFrameOver(QColor top, QColor ground)
{
    // Black at 0.4 over white gives 0 * 0.4 + 255 * 0.6 = 153 in each channel. The result is
    // opaque, so it can serve as the ground of the next layer.
    const double a = top.alphaF();
    return QColor(qRound(top.red() * a + ground.red() * (1 - a)), qRound(top.green() * a + ground.green() * (1 - a)),
                  qRound(top.blue() * a + ground.blue() * (1 - a)));
}

struct CardFrameFixture : test::CardFixture {};

TEST_F(CardFrameFixture, NeutralPillTakesInkDotTextAndWashAndLargeOnlyGrows)
{
    for (bool dark : {false, true}) {
        const Look look = Look::make(dark);
        // Holds no colour at all, so each of the three lookups has to fall back to the look's
        // neutral one.
        const StatusPill::Colours none;
        EXPECT_EQ(StatusPill::dotColour(look, none), look.ink(0.4));
        EXPECT_EQ(StatusPill::inkColour(look, none), look.ink(0.6));
        EXPECT_EQ(StatusPill::washColour(look, none), look.wash());
        // A given colour replaces only its own.
        const StatusPill::Colours dot{look.working, std::nullopt, std::nullopt};
        EXPECT_EQ(StatusPill::dotColour(look, dot), look.working);
        EXPECT_EQ(StatusPill::inkColour(look, dot), look.ink(0.6));
        EXPECT_EQ(StatusPill::washColour(look, dot), look.wash());
    }
    // The dark wash is compared exactly, the light one only by its alpha, anywhere from 0.060 to
    // 0.066.
    EXPECT_EQ(Look::make(true).wash(), QColor::fromRgbF(119 / 255.0, 119 / 255.0, 119 / 255.0, 0.14));
    EXPECT_NEAR(Look::make(false).wash().alphaF(), 0.063, 0.003);

    const Look look = Look::make(false);
    EXPECT_EQ(StatusPill::measure("Dismissed", look, false).height(), 20);
    EXPECT_EQ(StatusPill::measure("Dismissed", look, true).height(), 22);
    EXPECT_EQ(StatusPill::textFont(look, false).pixelSize(), look.font(12).pixelSize());
    EXPECT_EQ(StatusPill::textFont(look, true).pixelSize(), look.font(13).pixelSize());
    EXPECT_LT(StatusPill::measure("Dismissed", look, false).width(),
              StatusPill::measure("Dismissed and a much longer note", look, false).width());

    // Painted: the dot's middle shows the ink at 0.4 over the wash.
    StatusPill pill;
    // The text goes in before sizeHint() is read, as the pill's width depends on it.
    pill.set("Saved", look);
    pill.resize(pill.sizeHint());
    QImage image(pill.size(), QImage::Format_ARGB32);
    // With DrawChildren alone no window background is painted, so the translucent wash blends with
    // this fill.
    image.fill(look.ground());
    pill.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Layers are blended in the order they are painted: the wash over the ground, then the dot
    // over that result.
    const QColor washed = cardFrameOver(look.wash(), look.ground());
    const QColor dot = cardFrameOver(look.ink(0.4), washed);
    EXPECT_TRUE(cardFrameNear(image.pixelColor(look.px(8) + look.px(3), image.height() / 2), dot, 6));
    // Three pixels from the right edge, past the text, only the wash covers the ground.
    EXPECT_TRUE(cardFrameNear(image.pixelColor(image.width() - 3, image.height() / 2), washed, 4));
}

TEST_F(CardFrameFixture, DarkShellIsFlatGreyAndLightShellHasAHairline)
{
    for (bool dark : {true, false}) {
        const Look look = Look::make(dark);
        QImage image(300, 120, QImage::Format_ARGB32);
        image.fill(look.ground());
        CardShell shell;
        shell.setLook(look);
        shell.resize(300, 120);
        shell.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_TRUE(cardFrameNear(image.pixelColor(150, 60), dark ? QColor(38, 38, 38) : QColor(233, 233, 235), 1));
        // Under the panel: the ground in the dark (no shadow), a faint
        // shade of it in the light.
        const QColor below = image.pixelColor(150, 119);
        // Row 119 is the last of the 120, at the shell's bottom edge.
        if (dark) {
            EXPECT_TRUE(cardFrameNear(below, look.ground(), 1)) << below.name().toStdString();
            // The dark card's edge mixes only its fill and the ground.
            EXPECT_LE(image.pixelColor(0, 60).red(), 38);
        } else {
            EXPECT_LT(below.blue(), 252) << below.name().toStdString();
        }
    }
}

TEST_F(CardFrameFixture, ShellSpansItsWidthWithContentAtTheLeft)
{
    CardShell shell;
    shell.setLook(look());
    auto* word = new QLabel("Hi", &shell);
    shell.column()->addWidget(word);
    // heightForWidth() gives -1 for a widget whose layout does not tie height to width; the size
    // hint's height then stands in.
    shell.resize(500, shell.heightForWidth(500) > 0 ? shell.heightForWidth(500) : shell.sizeHint().height());
    shell.show();
    // The label gets its final place only once the pending layout events have run.
    test::drainEvents();
    EXPECT_EQ(shell.width(), 500);
    EXPECT_LE(word->x(), look().px(13));
    // Far less than the shell's 500, so the label was not stretched across the column.
    EXPECT_LT(word->width(), 200);
}

TEST_F(CardFrameFixture, ButtonClicksAnywhereAndGrowsWithItsTitle)
{
    // Declared before the button, so it outlives the callback that holds a reference to it.
    int runs = 0;
    CardButton button("Submit", true, nullptr, [&] { ++runs; });
    button.setLook(look());
    button.resize(button.sizeHint());
    button.show();
    EXPECT_EQ(button.height(), look().px(32));
    // The corner region, far from the glyphs.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(3, button.height() - 4));
    // The opposite corner, top right.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(button.width() - 3, 3));
    EXPECT_EQ(runs, 2);
    // Qt drops mouse input to a disabled widget, so the count stays at 2.
    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_EQ(runs, 2);

    CardButton longer("Submit the whole of this long answer now", false);
    longer.setLook(look());
    // The title has 40 characters against 6; the factor of three leaves room for the padding both
    // buttons share.
    EXPECT_GT(longer.sizeHint().width(), button.sizeHint().width() * 3);
    EXPECT_EQ(longer.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

    // Prominent: the accent fill; plain: the wash inside a faint line.
    const QImage filled = cardFrameGrab(button);
    // The button is still disabled from above when grabbed, so the fill must be the full accent in
    // that state too.
    EXPECT_TRUE(cardFrameNear(filled.pixelColor(4, filled.height() / 2), look().accentFill(), 2));
}

TEST_F(CardFrameFixture, ViewStateIsKeptPerEntryAndStartsAfreshForANewValue)
{
    struct Ticks {
        QSet<int> picked;
    };
    CardViewState& state = CardViewState::of(*control);
    EXPECT_EQ(&state, &CardViewState::of(*control));
    // The insert goes through the returned pointer, and the next get with the same id and value
    // must see it, so get hands out the kept object.
    state.get<Ticks>("e1", 7)->picked.insert(2);
    EXPECT_TRUE(state.get<Ticks>("e1", 7)->picked.contains(2));
    EXPECT_TRUE(state.get<Ticks>("e2", 7)->picked.isEmpty());
    // Same entry as the first, but 8 in place of 7: the ticks are gone.
    EXPECT_TRUE(state.get<Ticks>("e1", 8)->picked.isEmpty());
}

// The transcript makes card widgets only for rows in view, from the kinds'
// registry, and gives a recycled widget the state of the row it shows.
TEST_F(CardFrameFixture, TranscriptMakesCardsForVisibleRowsOnly)
{
    // Eighty rows in all, each text line followed by a secret card.
    for (int i = 0; i < 40; ++i) {
        lines.add(lines.text(QStringLiteral("t%1").arg(i), "A line"));
        lines.add(lines.secret(QStringLiteral("s%1").arg(i), QStringLiteral("KEY_%1").arg(i)));
    }
    lines.store(app.chats());
    TranscriptView view(transcriptParts(*app.context), standardRows(), *control, lines.agentId);
    view.resize(700, 600);
    view.show();
    test::drainEvents();
    view.settle();
    test::drainEvents();
    int cards = 0;
    for (int i = 0; i < 40; ++i) {
        // A row without a widget yields null and is passed over.
        if (QWidget* widget = view.rowWidget(QStringLiteral("s%1").arg(i))) {
            ++cards;
            EXPECT_NE(qobject_cast<Card*>(widget), nullptr);
            const std::optional<QRectF> rect = view.rowRect(QStringLiteral("s%1").arg(i));
            // Stops here if there is no rectangle, since it is dereferenced below.
            ASSERT_TRUE(rect);
            // The widget stands over its row, as tall as the card measures
            // (the hidden measuring card agrees with the one shown).
            EXPECT_NEAR(widget->height(), widget->heightForWidth(widget->width()), 1);
            EXPECT_NEAR(rect->height() - widget->height(), app.context->theme().look().pt(4), 2);
        }
    }
    EXPECT_GT(cards, 0);
    // Building a card for each of the 40 secrets would break this bound.
    EXPECT_LT(cards, 20);
    // The view opens at its end: the last card has a widget, the first has none.
    EXPECT_NE(view.rowWidget("s39"), nullptr);
    EXPECT_EQ(view.rowWidget("s0"), nullptr);
}

} // namespace CardFrameTests
