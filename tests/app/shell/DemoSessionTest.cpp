#include "app/shell/DemoSession.h"

#include "core/base/Clock.h"
#include "core/store/AppStore.h"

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
        EXPECT_TRUE(drafts.contains("pelmar.drafts"));
    }
    for (int i = 0; i < 3; ++i) {
        test::drainEvents();
        time.advance(std::chrono::hours(1));
    }
    test::drainEvents();
}

} // namespace DemoSessionTests
