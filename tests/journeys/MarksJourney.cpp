#include "Journey.h"

#include "app/chat/BubbleRow.h"
#include "app/chat/ChatPane.h"
#include "app/chat/TranscriptView.h"
#include "app/composer/MessageField.h"
#include "app/composer/PickList.h"
#include "app/composer/private/FieldChips.h"
#include "app/kit/AgentMark.h"
#include "app/kit/ChatHeader.h"
#include "app/render/MessageBlocks.h"
#include "app/ui/Theme.h"
#include "core/store/AgentRoster.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace MarksJourneys {

using namespace pelmar;
using namespace pelmar::journey;
using namespace std::chrono_literals;

// The share of pixels at which two pictures of one size differ clearly.
double differing(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 1;
    qsizetype count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) > 24 || std::abs(p.green() - q.green()) > 24
                || std::abs(p.blue() - q.blue()) > 24)
                ++count;
        }
    }
    return double(count) / double(a.width() * a.height());
}

// On a white ground: what the header's mark shows, and the agent's own
// mark as the marks draw it everywhere (a row for a group).
QImage headerMarkShown(QWidget& mark)
{
    QImage shown(mark.size(), QImage::Format_ARGB32);
    shown.fill(Qt::white);
    mark.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    return shown;
}
QImage agentMarkDrawn(const Agent& agent, const QList<Agent>& roster, const Look& look, QSize size)
{
    QImage drawn(size, QImage::Format_ARGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    AgentMark::paint(painter, QRectF(QPointF(0, 0), QSizeF(size)), agent, roster, look, true);
    return drawn;
}

// How far the pixels of `area` spread from its commonest shade: a face's
// lines do, an empty disc's flat fill doesn't.
int marked(const QImage& image, const QRect& area)
{
    QHash<int, int> shades;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++shades[qGray(image.pixel(x, y)) / 16];
    int common = 0;
    for (auto it = shades.cbegin(); it != shades.cend(); ++it)
        if (it.value() > shades.value(common))
            common = it.key();
    int far = 0;
    for (auto it = shades.cbegin(); it != shades.cend(); ++it)
        if (std::abs(it.key() - common) >= 4)
            far += it.value();
    return far;
}

// The chat's header shows the agent's own mark at 52 pt, not a letter.
TEST_F(Journey, TheChatHeaderShowsTheAgentsMark)
{
    const QString id = QStringLiteral("bookkeeper");
    openChat(id);
    const Look& look = context().theme().look();
    QAbstractButton* mark = chatPane()->chatHeader()->avatarButton();
    EXPECT_EQ(mark->size(), QSize(look.px(52), look.px(52)));
    EXPECT_LT(differing(headerMarkShown(*mark), agentMarkDrawn(*roster().agent(id), roster().agents(), look, mark->size())),
              0.02);
}

// A group's header shows the row of its members' marks.
TEST_F(Journey, AGroupsHeaderShowsItsMembersInARow)
{
    const QString id = QStringLiteral("launch-squad");
    openChat(id);
    const Agent& group = *roster().agent(id);
    const qsizetype members = roster().members(group).size();
    ASSERT_GE(members, 2);
    const Look& look = context().theme().look();
    QAbstractButton* mark = chatPane()->chatHeader()->avatarButton();
    const qsizetype shown = members > 4 ? 4 : members;
    EXPECT_EQ(mark->size(), QSize(look.px(52 * (1 + 0.625 * double(shown - 1))), look.px(52)));
    EXPECT_LT(differing(headerMarkShown(*mark), agentMarkDrawn(group, roster().agents(), look, mark->size())), 0.02);
}

// A mention of an agent in a message is a pill with the agent's face.
TEST_F(Journey, AMentionPillShowsTheAgentsFace)
{
    openChat(QStringLiteral("cards"));
    TranscriptView* rows = transcript();
    const QString rowId = QStringLiteral("x1");
    const auto* layout = dynamic_cast<const BubbleLayout*>(rows->rowLayout(rowId));
    ASSERT_TRUE(layout && layout->blocks()) << "the Markdown sample is laid out";
    QImage drawn(int(std::ceil(layout->contentWidth())), int(std::ceil(layout->height())),
                 QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::white);
    {
        QPainter painter(&drawn);
        layout->paint(painter, context().theme().look());
    }
    drawn = drawn.convertToFormat(QImage::Format_ARGB32);
    int pills = 0;
    for (const auto& [text, origin] : layout->blocks()->texts()) {
        for (const MentionSpots::Spot& spot : text->spots().spots) {
            ++pills;
            const QRectF pill = spot.rect.translated(layout->textRect().topLeft() + origin);
            // The face sits at the pill's leading end.
            const QRect face(pill.topLeft().toPoint(), QSize(int(pill.height()), int(pill.height())));
            EXPECT_GT(marked(drawn, face), face.width() * face.height() / 50)
                << "the pill of " << spot.agentId.toStdString() << " shows an empty disc";
        }
    }
    EXPECT_GE(pills, 1) << "the sample mentions agents";
}

// A mention picked by keys ("@", Down, Return) goes into the message field
// as a chip, text typed after it. On the screen its capsule, 20 points
// high, reaches the field font's descent and a point and a half under the
// text's baseline, as the letters' tails do, and shows whole.
TEST_F(Journey, AMentionChipInTheMessageFieldSitsOnTheBaselineAndShowsWhole)
{
    MessageField* field = composerField();
    ASSERT_TRUE(field);
    input.click(*field);
    input.type(QStringLiteral("Hi @"));
    PickList* list = nullptr;
    ASSERT_TRUE(advanceUntil(
        [&] {
            list = window().findChild<PickList*>();
            return list && list->isVisible() && list->kind() == PickRequest::Kind::Mention && list->rows().size() > 1;
        },
        "the mention list", 2s, 50ms));
    input.chord({"Down"});
    input.chord({"Return"});
    ASSERT_TRUE(advanceUntil(
        [&] { return !FieldChips::readField(*field->document()).chips.isEmpty(); }, "the mention chosen", 2s, 50ms));
    input.type(QStringLiteral("there"));
    ASSERT_TRUE(waitFor([&] { return field->toPlainText().endsWith(u"there"); }, "the text after the chip"));
    const ComposerDocument::Content content = FieldChips::readField(*field->document());
    ASSERT_EQ(content.chips.size(), 1);

    // The chip is the block's one object character: its middle column, and
    // the text's baseline on its line, in the field's viewport.
    const QTextBlock block = field->document()->firstBlock();
    const int chipAt = int(block.text().indexOf(QChar::ObjectReplacementCharacter));
    ASSERT_GE(chipAt, 0);
    QTextCursor at(field->document());
    at.setPosition(block.position() + chipAt);
    const int start = field->cursorRect(at).left();
    at.setPosition(block.position() + chipAt + 1);
    const int column = (start + field->cursorRect(at).left()) / 2;
    const QTextLine line = block.layout()->lineForTextPosition(chipAt);
    ASSERT_TRUE(line.isValid());
    const qreal blockTop = field->document()->documentLayout()->blockBoundingRect(block).top();
    const int baseline = qRound(blockTop + line.y() + line.ascent()) - field->verticalScrollBar()->value();
    // The ground at each height: a column past the end of the text.
    at.movePosition(QTextCursor::End);
    const int ground = field->cursorRect(at).right() + 12;
    QWidget* viewport = field->viewport();
    ASSERT_LT(ground, viewport->width());

    // What the X server shows, once the caret's blink and the field's
    // repaints have settled on one picture.
    const QPoint origin = viewport->mapTo(&window(), QPoint(0, 0));
    const auto shown = [&] {
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window().winId()).toImage();
        return shot.copy(QRect(origin, viewport->size())).convertToFormat(QImage::Format_RGB32);
    };
    const auto differs = [&](const QImage& shot, int x, int y) {
        const QColor here = shot.pixelColor(x, y);
        const QColor bare = shot.pixelColor(ground, y);
        return std::abs(here.red() - bare.red()) + std::abs(here.green() - bare.green())
            + std::abs(here.blue() - bare.blue())
            > 6;
    };
    // The capsule's rows down its middle column, and how far in from the
    // chip's start its first and last rows begin: a round end begins well
    // in, an end cut flat nearly where the middle row does.
    struct Capsule {
        int top = -1;
        int bottom = -1;
        int topInset = 0;
        int bottomInset = 0;
        bool operator==(const Capsule&) const = default;
    };
    const auto inset = [&](const QImage& shot, int y) {
        int x = std::max(0, start - 2);
        while (x < column && !differs(shot, x, y))
            ++x;
        return x - start;
    };
    Capsule capsule;
    QImage shot;
    waitAtRest(
        [&] {
            shot = shown();
            capsule = {};
            for (int y = 0; y < shot.height(); ++y) {
                if (differs(shot, column, y)) {
                    capsule.top = capsule.top < 0 ? y : capsule.top;
                    capsule.bottom = y;
                }
            }
            if (capsule.top >= 0) {
                capsule.topInset = inset(shot, capsule.top);
                capsule.bottomInset = inset(shot, capsule.bottom);
            }
            return capsule;
        },
        "the field's picture at rest");
    ASSERT_GE(capsule.top, 0) << "no chip painted";
    const Look& look = context().theme().look();
    const qreal below = QFontMetricsF(field->document()->defaultFont()).descent() + look.pt(1.5);
    EXPECT_NEAR(capsule.bottom + 1 - baseline, below, 1.0)
        << "the capsule's bottom against the baseline at " << baseline;
    EXPECT_NEAR(capsule.bottom + 1 - capsule.top, look.pt(20), 1.0)
        << "the capsule's height, " << capsule.top << " to " << capsule.bottom;
    const int middleInset = inset(shot, (capsule.top + capsule.bottom) / 2);
    EXPECT_GE(capsule.bottomInset - middleInset, look.pt(10) / 3) << "the capsule's bottom is cut flat";
    EXPECT_GE(capsule.topInset - middleInset, look.pt(10) / 3) << "the capsule's top is cut flat";
}

} // namespace MarksJourneys
