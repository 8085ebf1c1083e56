#include "app/chat/TranscriptView.h"
#include "app/shell/AppContext.h"
#include "app/shell/ChatParts.h"
#include "app/shell/RowKinds.h"
#include "app/state/ChatControl.h"
#include "app/ui/CardMotion.h"
#include "app/ui/Theme.h"
#include "core/store/ChatBook.h"

#include "app/AppHarness.h"
#include "app/chat/ChatTestData.h"
#include "core/store/ChatBook.h"
#include "support/AnimationTime.h"
#include "support/EventLoop.h"
#include "support/SettingsPortalStandIn.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace DesktopMotionTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;

namespace {

const QString gnome = QStringLiteral("org.gnome.desktop.interface");
const QString animations = QStringLiteral("enable-animations");

// The application's models on a bus whose settings portal says what the
// desktop's animations are, with a card and a long transcript on screen.
struct MotionWorld {
    AnimationTime frames;
    PrivateBus bus;
    SettingsPortalStandIn portal{bus};
    std::unique_ptr<AppHarness> app;
    QWidget window;
    QWidget* card = new QWidget(&window);
    CardMotion* cardMotion = nullptr;
    ChatLines lines;
    std::unique_ptr<ChatControl> control;
    std::unique_ptr<TranscriptView> transcript;

    explicit MotionWorld(std::optional<bool> animationsOn)
    {
        if (animationsOn)
            portal.set(gnome, animations, *animationsOn);
        ready = !bus.address.isEmpty() && portal.run();
        app = std::make_unique<AppHarness>(false, bus.connect(QStringLiteral("pelmar")));
        // Where an earlier version kept a switch of its own, set on; it is
        // not read.
        app->settings.setValue(QStringLiteral("pelmar.reduceMotion"), true);
        // The colour scheme's read and the two animation keys'.
        ready = ready && waitUntil([&] { return portal.reads >= 3; });
        drainEvents();

        window.resize(400, 300);
        card->setGeometry(100, 100, 200, 100);
        cardMotion = new CardMotion(app->context->theme(), CardMotionStyle::dialog(), card);
        window.show();

        app->chats().setLayoutWorkerThreshold(1'000'000);
        lines.addAgent(200);
        lines.store(app->chats());
        control = std::make_unique<ChatControl>(app->time, &app->context->flags());
        transcript = std::make_unique<TranscriptView>(transcriptParts(*app->context), standardRows(), *control,
                                                      lines.agentId);
        transcript->resize(700, 600);
        transcript->show();
        drainEvents();
        transcript->settle();
    }

    double bottom() const { return transcript->contentHeight() - transcript->viewport()->height(); }
    void advance(std::chrono::milliseconds step)
    {
        app->advance(step);
        transcript->settle();
    }
    // Scrolls well back and asks for the latest: how far from the end the
    // transcript stands at once.
    double jumpToLatest()
    {
        transcript->scrollByUser(-app->context->theme().look().pt(2000));
        advance(800ms);
        QTest::mouseClick(transcript->toEndButton(), Qt::LeftButton);
        return bottom() - transcript->scrollTop();
    }
    // Whether a card coming in moves, or stands whole at once.
    bool cardMoves()
    {
        cardMotion->enter(true);
        const bool moving = cardMotion->isMoving() && cardMotion->shown() < 1;
        frames.pass(1s);
        return moving;
    }

    bool ready = false;
};

} // namespace

// With the desktop's animations off, nothing glides or grows, whatever an
// old stored switch said; turned on live, the motions run again.
TEST(DesktopMotion, TheDesktopsAnimationSettingStillsTheGlideAndTheCards)
{
    MotionWorld world(false);
    ASSERT_TRUE(world.ready) << "the portal stand-in did not start";
    Theme& theme = world.app->context->theme();
    ASSERT_TRUE(waitUntil([&] { return theme.reduceMotion(); }));
    EXPECT_FALSE(world.cardMoves());
    EXPECT_NEAR(world.jumpToLatest(), 0, 1) << "no glide with the desktop's animations off";

    world.portal.announce(gnome, QStringLiteral("enable-animations"), true);
    ASSERT_TRUE(waitUntil([&] { return !theme.reduceMotion(); }));
    EXPECT_TRUE(world.cardMoves());
    EXPECT_GT(world.jumpToLatest(), theme.look().pt(100)) << "the glide runs";
    world.advance(800ms);
    EXPECT_NEAR(world.bottom() - world.transcript->scrollTop(), 0, 1);
}

// No such key on the portal, whatever the old switch said: motion is on.
TEST(DesktopMotion, WithoutTheDesktopsSettingMotionIsOn)
{
    MotionWorld world(std::nullopt);
    ASSERT_TRUE(world.ready) << "the portal stand-in did not start";
    EXPECT_FALSE(world.app->context->theme().reduceMotion());
    EXPECT_TRUE(world.cardMoves());
    EXPECT_GT(world.jumpToLatest(), world.app->context->theme().look().pt(100));
}

} // namespace DesktopMotionTests
