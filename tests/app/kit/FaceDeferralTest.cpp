#include "app/kit/AgentMark.h"
#include "app/kit/AgentPictureCache.h"
#include "app/ui/Look.h"
#include "core/agents/Agent.h"
#include "core/agents/AgentFaces.h"
#include "core/agents/AgentPictureSource.h"

#include "support/EventLoop.h"

#include <QBuffer>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace FaceDeferralTests {

using namespace pelmar;

namespace {

Agent faceDeferralAgent(const QString& id)
{
    Agent agent;
    agent.id = id;
    agent.name = id;
    return agent;
}

// Paints one agent's mark over its whole face, noting at each paint
// whether the picture was there to draw.
class FaceDeferralMark final : public QWidget {
public:
    explicit FaceDeferralMark(Agent agent) : m_agent(std::move(agent)), m_look(Look::make(false))
    {
        resize(48, 48);
    }

    QList<bool> paints;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        AgentMark::paint(painter, QRectF(rect()), m_agent, {m_agent}, m_look);
        paints.append(AgentPictureCache::holds(*AgentPictureCache::avatarKey(m_agent)));
    }

private:
    Agent m_agent;
    Look m_look;
};

struct FaceDeferralTest : ::testing::Test {
    void SetUp() override { AgentPictureCache::clearAll(); }
    void TearDown() override { AgentPictureCache::clearAll(); }
};

} // namespace

TEST_F(FaceDeferralTest, AFaceWaitsForTheFirstFrameAndItsMarkRepaintsWhenItLands)
{
    const Agent agent = faceDeferralAgent(QStringLiteral("deferred-face"));
    const QString key = *AgentPictureCache::avatarKey(agent);
    const Look look = Look::make(false);
    const int before = AgentPictureCache::decodeCount();
    AgentPictureCache::deferFirstDecodes();

    // Before any window is on screen the mark paints its disc and the face
    // only waits, however many turns go by.
    QImage early(48, 48, QImage::Format_ARGB32_Premultiplied);
    early.fill(Qt::transparent);
    {
        QPainter painter(&early);
        AgentMark::paint(painter, QRectF(0, 0, 48, 48), agent, {agent}, look);
    }
    // The disc is a faint tint; a face stands on an opaque backdrop.
    EXPECT_LT(early.pixelColor(24, 24).alpha(), 64);
    EXPECT_TRUE(AgentPictureCache::waiting(key));
    test::drainEvents();
    EXPECT_EQ(AgentPictureCache::decodeCount(), before);
    EXPECT_EQ(AgentPictureCache::waitingCount(), 1);

    // Shown, it paints without the face, then again once the face lands.
    FaceDeferralMark mark(agent);
    mark.show();
    ASSERT_TRUE(test::waitUntil([&] { return mark.paints.size() >= 2; })) << "no repaint after the decode";
    EXPECT_FALSE(mark.paints.first()) << "the first frame waited for the decode";
    EXPECT_TRUE(mark.paints.last());
    EXPECT_EQ(AgentPictureCache::decodeCount(), before + 1);
    EXPECT_FALSE(AgentPictureCache::waiting(key));
    QImage landed(48, 48, QImage::Format_ARGB32_Premultiplied);
    landed.fill(Qt::transparent);
    {
        QPainter painter(&landed);
        AgentMark::paint(painter, QRectF(0, 0, 48, 48), agent, {agent}, look);
    }
    EXPECT_EQ(landed.pixelColor(24, 24).alpha(), 255) << "the face is drawn";

    // The deferral is over: a face asked for now decodes at once.
    EXPECT_FALSE(AgentPictureCache::decodesDeferred());
    const std::optional<AgentPictureSource> later = pictureSource(faceDeferralAgent(QStringLiteral("asked-later")));
    ASSERT_TRUE(later);
    EXPECT_FALSE(AgentPictureCache::image(later).isNull());
}

TEST_F(FaceDeferralTest, AGroupsOwnPictureKeepsItsShapeWhileItWaits)
{
    // A group whose own picture waits is laid out and drawn as that
    // picture's disc, not as its members, so nothing moves when it lands.
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
    }
    Agent group = faceDeferralAgent(QStringLiteral("g"));
    group.isGroup = true;
    group.memberIds = {QStringLiteral("a"), QStringLiteral("b")};
    group.avatarDataURL = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    const QList<Agent> roster{faceDeferralAgent(QStringLiteral("a")), faceDeferralAgent(QStringLiteral("b")), group};

    AgentPictureCache::deferFirstDecodes();
    const AgentMark::Drawing waiting = AgentMark::drawing(group, roster, 16);
    EXPECT_EQ(waiting.kind, AgentMark::Drawing::Kind::picture);
    EXPECT_TRUE(waiting.image.isNull());
    EXPECT_EQ(AgentMark::frame(group, roster, 16), QSizeF(16, 16));

    AgentPictureCache::clearAll();
    const AgentMark::Drawing landed = AgentMark::drawing(group, roster, 16);
    EXPECT_EQ(landed.kind, AgentMark::Drawing::Kind::picture);
    EXPECT_FALSE(landed.image.isNull());
}

} // namespace FaceDeferralTests
