#include "app/state/private/DemoSession.h"

#include "core/base/Clock.h"
#include "core/backend/AgentBackend.h"
#include "core/store/AppStore.h"
#include "core/voice/CallEngine.h"

#include "support/EventLoop.h"
#include "support/TempDir.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace DemoSessionTests {

using namespace pelmar;

TEST(DemoSession, ConnectsTheStoreToTheDemoWithItsProfileAndItsOwnDrafts)
{
    test::TempDir dir;
    QSettings drafts(dir.filePath("demo.ini"), QSettings::IniFormat);
    VirtualTime time;
    {
        DemoSession session(DemoSession::Setup{&drafts, &time, &time});
        test::run(session.start());
        test::drainEvents();
        AppStore& store = session.store();
        ASSERT_TRUE(store.account());
        EXPECT_FALSE(store.account()->name.isEmpty());
        EXPECT_EQ(store.backend(), session.backend());
        EXPECT_TRUE(store.hasAgents());
        EXPECT_FALSE(store.readsServerCopy()) << "the demo has no chat cache";
        store.saveDraft("a demo draft", store.agents().constFirst().id);
    }
    // The session's end writes the draft that waited for its pause.
    EXPECT_TRUE(drafts.contains("pelmar.drafts"));
    for (int i = 0; i < 3; ++i) {
        test::drainEvents();
        time.advance(std::chrono::hours(1));
    }
    test::drainEvents();
}

TEST(DemoSession, ACallInTheDemoPlaysItsScriptIntoTheStore)
{
    test::TempDir dir;
    QSettings drafts(dir.filePath("demo.ini"), QSettings::IniFormat);
    VirtualTime time;
    {
        DemoSession session(DemoSession::Setup{&drafts, &time, &time});
        test::run(session.start());
        test::drainEvents();
        AppStore& store = session.store();
        const std::shared_ptr<CallEngine> engine = session.backend()->call();
        ASSERT_TRUE(engine);
        const Agent& agent = store.agents().constFirst();
        engine->start(agent.id, agent.name, "");
        test::drainEvents();
        ASSERT_TRUE(store.call());
        EXPECT_EQ(store.call()->phase, CallState::Phase::ringing);
        EXPECT_EQ(store.call()->agentId, agent.id);

        // The script connects at 2.4 s and greets at 3.2 s, on the session's time.
        for (int step = 0; step < 40; ++step) {
            time.advance(std::chrono::milliseconds(100));
            test::drainEvents();
        }
        ASSERT_TRUE(store.call());
        EXPECT_EQ(store.call()->phase, CallState::Phase::live);
        EXPECT_EQ(store.call()->lines.size(), 1);

        engine->hangUp();
        test::drainEvents();
        EXPECT_EQ(store.call()->phase, CallState::Phase::ended);
        time.advance(std::chrono::milliseconds(1200));
        test::drainEvents();
        EXPECT_FALSE(store.call());
    }
    for (int i = 0; i < 3; ++i) {
        test::drainEvents();
        time.advance(std::chrono::hours(1));
    }
    test::drainEvents();
}

} // namespace DemoSessionTests
