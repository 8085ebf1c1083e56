/*
 * Checks how the mark of an agent or group is chosen, measured and painted, and how the pictures
 * behind it are decoded and kept. Picture sources go through AgentPictureCache, whose table all
 * tests share, so the fixture clears it before and after each one. AgentMark::drawing() turns an
 * agent, a roster and a size into a kind, its members and a frame, and frame() must give the same
 * size without the drawing. The paint tests draw on images in memory and compare pixels.
 */
#include "app/kit/AgentMark.h"
#include "app/kit/AgentPictureCache.h"
#include "app/ui/Look.h"
#include "core/agents/Agent.h"
#include "core/agents/AgentFaces.h"
#include "core/agents/AgentPictureSource.h"
#include "core/agents/GroupLayout.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

namespace AgentMarkTests {

using namespace pelmar;
using Kind = AgentMark::Drawing::Kind;

namespace {

// Makes a real picture of one colour. PNG loses nothing, so the painted pixels can be compared
// with that exact colour.
QString agentMarkTestURL(QColor colour, QSize size = QSize(8, 8))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Saving fills bytes through the buffer, so the Base64 text can only be taken after this.
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// Without a URL the agent has no picture of its own.
Agent agentMarkTestAgent(const QString& id, std::optional<QString> url = std::nullopt)
{
    Agent agent;
    agent.id = id;
    agent.name = id;
    agent.avatarDataURL = std::move(url);
    return agent;
}

Agent agentMarkTestGroup(const QString& id, const QStringList& members)
{
    Agent group = agentMarkTestAgent(id);
    group.isGroup = true;
    group.memberIds = members;
    return group;
}

// The key is given by the test and not derived from the URL, so one URL can fill many table
// entries.
AgentPictureSource agentMarkTestOwn(const QString& url, const QString& key)
{
    return AgentPictureSource(AgentPictureSource::Own{url, key});
}

struct AgentMarkTest : ::testing::Test {
    void SetUp() override { AgentPictureCache::clearAll(); }
    void TearDown() override { AgentPictureCache::clearAll(); }
};

} // namespace

TEST_F(AgentMarkTest, FailedDecodesAreNullAndStored)
{
    const QString good = agentMarkTestURL(Qt::red);
    // The comma parts the header from the Base64 text. The second case puts a line break 20
    // characters after it and leaves the rest as it was, so the break alone makes the decode fail.
    const qsizetype comma = good.indexOf(u',');
    const struct {
        const char* what;
        QString url;
    } cases[] = {
        {"no comma", QStringLiteral("data:image/png;base64")},
        {"a line break in the Base64", good.left(comma + 20) + u'\n' + good.mid(comma + 20)},
        {"bytes that are no picture", QStringLiteral("data:image/png;base64,aGVsbG8=")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString key = QString::fromLatin1(c.what);
        // Compared by difference, so decodes made earlier don't matter.
        const int before = AgentPictureCache::decodeCount();
        EXPECT_TRUE(AgentPictureCache::image(agentMarkTestOwn(c.url, key)).isNull());
        // A failure is kept as a null picture under its key. Without that, a broken picture would
        // be decoded again each time it is asked for.
        EXPECT_TRUE(AgentPictureCache::holds(key));
        EXPECT_TRUE(AgentPictureCache::image(agentMarkTestOwn(c.url, key)).isNull());
        EXPECT_EQ(AgentPictureCache::decodeCount(), before + 1) << "asked again, not decoded again";
    }
    // The same URL without the line break decodes to its full size.
    EXPECT_EQ(AgentPictureCache::image(agentMarkTestOwn(good, QStringLiteral("good"))).size(), QSize(8, 8));
}

TEST_F(AgentMarkTest, ThePictureTableEmptiesPast200)
{
    // A URL that fails fills the table as well as a good one, as failures are stored too.
    const QString none = QStringLiteral("data:image/png;base64");
    for (int i = 0; i < 200; ++i)
        AgentPictureCache::image(agentMarkTestOwn(none, QString::number(i)));
    ASSERT_EQ(AgentPictureCache::tableSize(), 200);
    // The limit is looked at before the insert: 200 entries are not past 200, so this key makes
    // 201. The next new key finds 201, empties the table and is left as the one entry.
    AgentPictureCache::image(agentMarkTestOwn(none, QStringLiteral("200")));
    EXPECT_EQ(AgentPictureCache::tableSize(), 201) << "at 200 a new key is added";
    // Asked at 201, where an insert would empty the table: a key already held must be answered
    // without reaching that step.
    AgentPictureCache::image(agentMarkTestOwn(none, QStringLiteral("0")));
    EXPECT_EQ(AgentPictureCache::tableSize(), 201) << "a known key inserts nothing";
    AgentPictureCache::image(agentMarkTestOwn(none, QStringLiteral("new")));
    EXPECT_EQ(AgentPictureCache::tableSize(), 1);
    EXPECT_TRUE(AgentPictureCache::holds(QStringLiteral("new")));
}

TEST_F(AgentMarkTest, GroupKeysHoldTheGroupsId)
{
    const QString url = agentMarkTestURL(Qt::blue);
    Agent one = agentMarkTestGroup(QStringLiteral("g1"), {});
    one.avatarDataURL = url;
    // Same picture and members, another id. The keys must differ by the id alone, or two groups
    // could share one table entry.
    Agent two = one;
    two.id = QStringLiteral("g2");
    EXPECT_NE(AgentPictureCache::avatarKey(one), AgentPictureCache::avatarKey(two));
    // The key ends in the URL's length in bytes: a URL of 120 bytes would give "g|g1|120".
    EXPECT_EQ(AgentPictureCache::avatarKey(one),
              QStringLiteral("g|g1|") + QString::number(url.toUtf8().size()));
    two.avatarDataURL = QStringLiteral("https://example.com/a.png");
    EXPECT_FALSE(AgentPictureCache::avatarKey(two)) << "only data:image counts for a group";
}

TEST_F(AgentMarkTest, WhatAGroupDraws)
{
    QList<Agent> roster;
    QStringList ids;
    for (int i = 0; i < 5; ++i) {
        const QString id = QStringLiteral("m%1").arg(i);
        // The red part goes 0, 40, 80, 120, 160, so no two members share a picture.
        roster.append(agentMarkTestAgent(id, agentMarkTestURL(QColor(40 * i, 90, 200))));
        ids.append(id);
    }
    const auto draw = [&roster](const QStringList& members, double size, bool row = false) {
        return AgentMark::drawing(agentMarkTestGroup(QStringLiteral("g"), members), roster, size, row);
    };

    // Two members at 20 make a row without being asked; at 21 they make a cluster unless a row is
    // asked for. In a row each circle after the first adds 0.625 of the size: two at 20 give 1.625
    // × 20 = 32.5.
    AgentMark::Drawing two = draw(ids.mid(0, 2), 20);
    EXPECT_EQ(two.kind, Kind::row);
    EXPECT_DOUBLE_EQ(two.frameWidth, 32.5);
    EXPECT_DOUBLE_EQ(two.frameHeight, 20);
    EXPECT_EQ(draw(ids.mid(0, 2), 21).kind, Kind::cluster);
    EXPECT_EQ(draw(ids.mid(0, 2), 21, true).kind, Kind::row);
    // The second circle is 14 wide, two thirds of 21, and starts at (7, 7), so it ends exactly at
    // the frame's edge.
    EXPECT_EQ(GroupLayout::slots(2, 21).value(1), (GroupLayout::Slot{7, 7, 14}));
    EXPECT_EQ(draw(ids.mid(0, 1), 12).kind, Kind::cluster) << "one member is one full circle";
    // A member the roster doesn't hold doesn't count, so this group has nobody to draw.
    EXPECT_EQ(draw({QStringLiteral("nobody")}, 30).kind, Kind::emptyGroup);

    AgentMark::Drawing five = draw(ids, 40);
    EXPECT_EQ(five.kind, Kind::cluster);
    // A cluster has four places. Five members fill three, and the fourth stands for the other two:
    // 5 - 3 = 2.
    const QList<MarkMember> shown = GroupMark::shown(five.members);
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[3], MarkMember::more(2));

    // With the count on, four members take four places, 1 + 3 × 0.625 = 2.875 sizes wide. With it
    // off, three places are left and none of them is a count.
    QList<MarkMember> four = five.members.mid(0, 4);
    EXPECT_EQ(MarkRow::shown(four, true).size(), 4);
    EXPECT_DOUBLE_EQ(MarkRow::width(MarkRow::shown(four, true).size(), 16), 2.875 * 16);
    const QList<MarkMember> uncounted = MarkRow::shown(four, false);
    EXPECT_EQ(uncounted.size(), 3);
    EXPECT_TRUE(std::none_of(uncounted.cbegin(), uncounted.cend(),
                             [](const MarkMember& m) { return m.kind == MarkMember::Kind::more; }));
    EXPECT_EQ(MarkRow::shown(five.members, true).last(), MarkMember::more(2));
    // An empty row is a case of its own: by the same steps it would come to 1 - 0.625 = 0.375 of
    // the size and not 0.
    EXPECT_EQ(MarkRow::width(0, 16), 0);

    Agent own = agentMarkTestGroup(QStringLiteral("g"), ids);
    // A picture that decodes goes before the members.
    own.avatarDataURL = agentMarkTestURL(Qt::green);
    EXPECT_EQ(AgentMark::drawing(own, roster, 30).kind, Kind::picture);
}

// frame() is for layout before anything is drawn. If it differed from the drawing's own frame, the
// mark would not fit the place kept for it.
TEST_F(AgentMarkTest, FramesAreTheDrawingsFramesAndDecodeNoAgentsPicture)
{
    QList<Agent> roster;
    QStringList ids;
    for (int i = 0; i < 5; ++i) {
        const QString id = QStringLiteral("m%1").arg(i);
        roster.append(agentMarkTestAgent(id, agentMarkTestURL(QColor(40 * i, 90, 200))));
        ids.append(id);
    }
    Agent own = agentMarkTestGroup(QStringLiteral("own"), ids);
    own.avatarDataURL = agentMarkTestURL(Qt::green);
    // The URL has the right form but doesn't decode, so the frame can't be told from the presence
    // of a URL alone.
    Agent broken = agentMarkTestGroup(QStringLiteral("broken"), ids.mid(0, 3));
    broken.avatarDataURL = QStringLiteral("data:image/png;base64,aGVsbG8=");
    const struct {
        const char* what;
        Agent agent;
        double size;
        bool row;
    } cases[] = {
        {"an agent", roster[0], 52, true},
        {"an agent without a picture", agentMarkTestAgent(QStringLiteral("bare")), 16, false},
        {"two at 20", agentMarkTestGroup(QStringLiteral("g"), ids.mid(0, 2)), 20, false},
        {"two at 21", agentMarkTestGroup(QStringLiteral("g"), ids.mid(0, 2)), 21, false},
        {"two at 21 in a row", agentMarkTestGroup(QStringLiteral("g"), ids.mid(0, 2)), 21, true},
        {"five in a row", agentMarkTestGroup(QStringLiteral("g"), ids), 52, true},
        {"one member", agentMarkTestGroup(QStringLiteral("g"), ids.mid(0, 1)), 12, true},
        {"members unknown", agentMarkTestGroup(QStringLiteral("g"), {QStringLiteral("nobody")}), 30, true},
        {"a group's own picture", own, 52, true},
        {"a group's own picture that is none", broken, 52, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, as a picture left by the case before would hide a decode made by
        // frame(). For the same reason frame() runs before drawing().
        AgentPictureCache::clearAll();
        const int before = AgentPictureCache::decodeCount();
        const QSizeF frame = AgentMark::frame(c.agent, roster, c.size, c.row);
        // Only single agents are held to no decode. For a group the frame can depend on whether
        // its own picture decodes.
        if (!c.agent.isGroup) {
            EXPECT_EQ(AgentPictureCache::decodeCount(), before);
        }
        const AgentMark::Drawing drawn = AgentMark::drawing(c.agent, roster, c.size, c.row);
        EXPECT_DOUBLE_EQ(frame.width(), drawn.frameWidth);
        EXPECT_DOUBLE_EQ(frame.height(), drawn.frameHeight);
    }
}

TEST_F(AgentMarkTest, PaintedMarksLeaveTransparentGapsAndFallBackToFaces)
{
    const Look look = Look::make(false);
    QList<Agent> roster{agentMarkTestAgent(QStringLiteral("r"), agentMarkTestURL(Qt::red)),
                        agentMarkTestAgent(QStringLiteral("b"), agentMarkTestURL(Qt::blue))};
    // The canvas starts transparent and keeps alpha, so a cleared pixel can be told from a painted
    // one.
    QImage canvas(60, 60, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        AgentMark::paint(painter, QRectF(0, 0, 60, 60),
                         agentMarkTestGroup(QStringLiteral("g"), {QStringLiteral("r"), QStringLiteral("b")}), roster,
                         look);
    }
    // Cluster at 60: red circle of 40 at (0, 0), blue at (20, 20), with a
    // cleared ring around the blue one over the red.
    EXPECT_EQ(QColor(canvas.pixel(12, 12)), QColor(Qt::red));
    EXPECT_EQ(QColor(canvas.pixel(45, 45)), QColor(Qt::blue));
    // The pixel is about 22 from the blue centre (40, 40), just outside its radius of 20, and
    // about 6 from the red centre (20, 20). Red would show here if the ring weren't cleared.
    EXPECT_EQ(qAlpha(canvas.pixel(24, 24)), 0) << "the gap is cleared, not painted";

    // An id outside the roster shows its default face.
    const std::optional<AgentFace> face = AgentFaces::defaultFace(u"ghost");
    ASSERT_TRUE(face);
    QImage byId(40, 40, QImage::Format_ARGB32_Premultiplied);
    QImage byFace(40, 40, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; both are filled, or the comparison of whole images
    // below would mean nothing.
    byId.fill(Qt::transparent);
    byFace.fill(Qt::transparent);
    {
        QPainter painter(&byId);
        AgentIdMark::paint(painter, QRectF(0, 0, 40, 40), QStringLiteral("ghost"), roster, look);
    }
    {
        QPainter painter(&byFace);
        // The face goes through the cache as a source of its own and is painted under the source's
        // key, the way a picture is.
        const AgentPictureSource source(*face);
        AgentPicture::paint(painter, QRectF(0, 0, 40, 40), AgentPictureCache::image(source), source.key(), look);
    }
    // Without a real picture here, two marks that both lack the face could still be equal.
    EXPECT_FALSE(AgentPictureCache::image(AgentPictureSource(*face)).isNull());
    EXPECT_EQ(byId, byFace);
}

// The ring round a picture is laid down from a kept picture of it; it looks
// as stroking it in place does, at the window's sizes and pixel ratios, also
// on a rectangle between pixels (where the kept ring is resampled). The ring
// is a tenth of the ink, about 25 steps on white: a ring out of place or of
// another width differs by that much.
TEST_F(AgentMarkTest, AKeptRingLooksAsTheRingStrokedInPlace)
{
    const struct {
        QRectF rect;
        qreal ratio;
        int tolerance;
    } cases[] = {
        {QRectF(4, 4, 28, 28), 1, 4},
        {QRectF(2, 6, 22, 22), 2, 2},
        {QRectF(3.5, 2.25, 32, 32), 1, 12},
    };
    for (const Look& look : {Look::make(false), Look::make(true)}) {
        for (const auto& c : cases) {
            const auto canvas = [&] {
                // The image has 40 × ratio pixels a side while the painter still works in 40
                // units: at ratio 2 that is 80 pixels, and the same rectangle covers twice as many
                // each way.
                QImage image(QSize(40, 40) * c.ratio, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(c.ratio);
                image.fill(Qt::white);
                return image;
            };
            QImage kept = canvas();
            QImage stroked = canvas();
            {
                QPainter painter(&kept);
                // With no picture, paint() lays down just the highlighted disc and the ring, which
                // the other canvas draws by hand.
                AgentPicture::paint(painter, c.rect, QImage(), QString(), look);
            }
            {
                QPainter painter(&stroked);
                painter.setRenderHint(QPainter::Antialiasing);
                // The disc is filled without a pen, so the ring drawn after it is the one line at
                // the edge.
                painter.setPen(Qt::NoPen);
                painter.setBrush(look.rowHighlight());
                painter.drawEllipse(c.rect);
                // A pen is centred on its path. Moving the path in by half the pen's width puts
                // the ring's outer edge on the rectangle: where pt() changes nothing, a ring from
                // x = 4 runs along 4.25 and covers 4 to 4.5.
                const qreal half = look.pt(0.25);
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QPen(look.ink(0.1), look.pt(0.5)));
                painter.drawEllipse(c.rect.adjusted(half, half, -half, -half));
            }
            // The largest difference in one colour channel over all pixels. Alpha is left out, as
            // both canvases start as opaque white.
            int most = 0;
            for (int y = 0; y < kept.height(); ++y) {
                for (int x = 0; x < kept.width(); ++x) {
                    const QRgb a = kept.pixel(x, y);
                    const QRgb b = stroked.pixel(x, y);
                    most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                     std::abs(qBlue(a) - qBlue(b))});
                }
            }
            // The rectangle between pixels is allowed 12 steps for the resampling, still about
            // half of what a misplaced ring would give.
            EXPECT_LE(most, c.tolerance) << "at " << c.rect.x() << "," << c.rect.y() << " ×" << c.ratio
                                         << (look.dark ? " dark" : " light");
        }
    }
}

} // namespace AgentMarkTests
