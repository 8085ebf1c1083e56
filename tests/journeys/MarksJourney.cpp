#include "Journey.h"

#include "app/chat/BubbleRow.h"
#include "app/chat/ChatPane.h"
#include "app/chat/TranscriptView.h"
#include "app/kit/AgentMark.h"
#include "app/kit/ChatHeader.h"
#include "app/render/MessageBlocks.h"
#include "app/ui/Theme.h"
#include "core/store/AgentRoster.h"

#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <QPainter>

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

} // namespace MarksJourneys
