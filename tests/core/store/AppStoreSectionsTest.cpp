/*
 * Follows the sidebar's sections between the list the store shows, the cache on disk and the host
 * settings of the service. An edit is a function that takes a list and gives the changed one, so
 * it can be applied to whichever copy is current, and the result is written back to the service.
 * Held and failed requests bring reads, writes and edits into a chosen order, to show which list
 * wins and what is put back. The store must know a list, from the cache or from a read, before it
 * takes an edit.
 */
#include "StoreFixture.h"

#include "core/cache/SavedChats.h"
#include "core/gateway/GatewayError.h"
#include "core/sidebar/SidebarSections.h"

namespace AppStoreSectionsTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;

namespace {

// Gives a task without a result the value true, so that it can be launched and watched like the
// calls that return something. The task is moved in and lives until it has ended.
QCoro::Task<bool> finished(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

class AppStoreSections : public StoreFixture {
protected:
    // For "a" this gives the id a, the text A and the single agent agent-a.
    static SidebarSection section(const QString& id)
    {
        return SidebarSection{id, id.toUpper(), {QStringLiteral("agent-") + id}};
    }

    static QList<SidebarSection> sections(const QStringList& ids)
    {
        QList<SidebarSection> list;
        for (const QString& id : ids)
            list.append(section(id));
        // The list is normalized so that settings() built from it can be compared as a whole with
        // the arguments the store sends.
        return SidebarSections::normalize(list);
    }

    static JSON settings(const QStringList& ids)
    {
        return JSON::object({{"sidebarSections", SidebarSections::encode(sections(ids))}});
    }

    // The user's sections shown, without the one of the agents left over.
    QStringList shown() const
    {
        QStringList ids;
        // A store that knows no sections yet gives an empty list here, the same as one without
        // sections of the user's.
        if (const auto& list = store->sidebarSections())
            for (const SidebarSection& s : *list)
                if (s.id != QStringView(SidebarSections::unassignedId))
                    ids.append(s.id);
        return ids;
    }

    // The start reads the host settings twice: for the pins, then for the
    // sections.
    void connectWith(const JSON& hostSettings)
    {
        backend->answer("rpc:getHostSettings", hostSettings);
        backend->answer("rpc:getHostSettings", hostSettings);
        connect();
    }

    static AppStore::SectionEdit without(const QString& id)
    {
        // The id is captured by value, because the edit can run after the caller's string is gone.
        return [id](const QList<SidebarSection>& list) {
            QList<SidebarSection> kept;
            for (const SidebarSection& s : list)
                if (s.id != id)
                    kept.append(s);
            return kept;
        };
    }

    static AppStore::SectionEdit with(const QString& id)
    {
        return [id](QList<SidebarSection> list) {
            // The new section goes to the front: with("b") on the list a gives b, a.
            list.prepend(section(id));
            return list;
        };
    }
};

} // namespace

TEST_F(AppStoreSections, UnknownSectionsRefuseEdits)
{
    // The store has not connected and has no cache here, so there is no list that an edit could
    // start from.
    EXPECT_FALSE(store->editSidebarSections(with("a")));
    EXPECT_EQ(store->addSidebarSection({"x"}), std::nullopt);
    EXPECT_EQ(backend->count("rpc:setHostSettings"), 0);
}

TEST_F(AppStoreSections, AReadOvertakenByAnEditIsDropped)
{
    connectWith(settings({"a"}));
    ASSERT_EQ(shown(), QStringList{"a"});

    // This read goes out before the edit and comes back after it with the list from before. Taking
    // its answer would make b vanish again.
    auto read = backend->hold("rpc:getHostSettings");
    auto reading = launch(finished(store->getHostSettings()));
    settle();
    ASSERT_TRUE(store->editSidebarSections(with("b")));
    read->answer(settings({"a"}));
    settle();
    ASSERT_TRUE(reading->done);
    EXPECT_EQ(shown(), (QStringList{"b", "a"}));

    // An edit that changes nothing sends nothing.
    const int writes = backend->count("rpc:setHostSettings");
    EXPECT_TRUE(store->editSidebarSections([](QList<SidebarSection> list) { return list; }));
    settle();
    EXPECT_EQ(backend->count("rpc:setHostSettings"), writes);

    // Two sections made in the same millisecond differ.
    const auto first = store->addSidebarSection({"agent-a"});
    const auto second = store->addSidebarSection({"agent-b"});
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
}

TEST_F(AppStoreSections, AnEditOfTheCachedListIsAppliedToTheServicesCopy)
{
    Account ann;
    ann.email = QStringLiteral("ann@example.com");
    ann.id = QStringLiteral("u1");
    const QString folder = dir.filePath(QStringLiteral("cache"));
    {
        SavedChats earlier(folder);
        earlier.saveLayout({}, sections({"a", "b"}), SavedChatsOwner::fromAccount(ann).value());
        // The writes must be on disk before the second SavedChats opens the same folder.
        earlier.waitForWrites();
    }
    store->setSaved(std::make_shared<SavedChats>(folder));
    store->setAccount(ann);
    // The connection reads through rpcIfAwake and the edit through rpc. One can therefore be held
    // while the other is answered, and until then the sections shown can only be the cache's.
    auto connectRead = backend->hold("rpcIfAwake:getHostSettings");
    auto connecting = launch(finished(store->connect(backend)));
    settleCache();
    ASSERT_EQ(shown(), (QStringList{"a", "b"})) << "the cache's sections";

    // The service has c where the cache has b. Removing b from the cached list would leave a alone
    // and the write would lose c; removing it from the service's copy leaves a, c.
    backend->answer("rpc:getHostSettings", settings({"a", "c"}));
    ASSERT_TRUE(store->editSidebarSections(without("b")));
    settle();
    EXPECT_EQ(shown(), (QStringList{"a", "c"}));
    EXPECT_EQ(backend->lastArgs("rpc:setHostSettings"), settings({"a", "c"}));

    // The start's own read of the sections comes after the edit.
    backend->answer("rpc:getHostSettings", settings({"a", "c"}));
    // This answer lacks c and is older than the edit, so it must not replace the list shown.
    connectRead->answer(settings({"a"}));
    settle();
    ASSERT_TRUE(connecting->done);
    EXPECT_EQ(shown(), (QStringList{"a", "c"}));
}

TEST_F(AppStoreSections, AFailedReconcilingReadUndoesOnlyAnUntouchedEdit)
{
    const QString folder = dir.filePath(QStringLiteral("cache"));
    Account ann;
    ann.email = QStringLiteral("ann@example.com");
    {
        SavedChats earlier(folder);
        earlier.saveLayout({}, sections({"a", "b"}), SavedChatsOwner::fromAccount(ann).value());
        earlier.waitForWrites();
    }
    store->setSaved(std::make_shared<SavedChats>(folder));
    store->setAccount(ann);
    auto connectRead = backend->hold("rpcIfAwake:getHostSettings");
    auto connecting = launch(finished(store->connect(backend)));
    settleCache();

    // The edit needs the service's copy to work on. When that read fails, the cached list from
    // before the edit is shown again.
    backend->fail("rpc:getHostSettings", GatewayError(QStringLiteral("offline"), false));
    ASSERT_TRUE(store->editSidebarSections(without("b")));
    settle();
    EXPECT_EQ(shown(), (QStringList{"a", "b"})) << "put back";

    auto slowRead = backend->hold("rpc:getHostSettings");
    ASSERT_TRUE(store->editSidebarSections(without("b")));
    settle();
    // The list x arrives while the edit's read is still open. Putting a, b back after the failure
    // would overwrite it, so the undo must first see that the list is no longer the edit's own.
    store->applyHostSettings(settings({"x"}));
    slowRead->fail(GatewayError(QStringLiteral("offline"), false));
    settle();
    EXPECT_EQ(shown(), QStringList{"x"}) << "a newer list stays";

    connectRead->answer(settings({"a"}));
    settle();
    ASSERT_TRUE(connecting->done);
}

TEST_F(AppStoreSections, AFailedWriteReadsTheServicesCopyOnce)
{
    connectWith(settings({"a"}));
    // The start has read the settings too, so the reads are counted from here.
    const int reads = backend->count("rpcIfAwake:getHostSettings");
    backend->fail("rpc:setHostSettings", GatewayError(QStringLiteral("gateway setHostSettings failed: no"), true));
    backend->answer("rpc:getHostSettings", settings({"a"}));
    ASSERT_TRUE(store->editSidebarSections(with("b")));
    settle();
    EXPECT_EQ(backend->count("rpcIfAwake:getHostSettings"), reads + 1);
    EXPECT_EQ(shown(), QStringList{"a"}) << "the service's copy is back";
}

TEST_F(AppStoreSections, OneWriteAtATimeAndTheNewestListLast)
{
    connectWith(settings({"a"}));
    auto firstWrite = backend->hold("rpc:setHostSettings");
    ASSERT_TRUE(store->editSidebarSections(with("b")));
    settle();
    ASSERT_TRUE(store->editSidebarSections(with("c")));
    ASSERT_TRUE(store->editSidebarSections(with("d")));
    settle();
    EXPECT_EQ(backend->count("rpc:setHostSettings"), 1) << "the later edits wait for the write out";

    firstWrite->answer();
    settle();
    EXPECT_EQ(backend->count("rpc:setHostSettings"), 2) << "only the newest waiting list is sent";
    // Each edit starts from the list shown, so c made c, b, a and d made d, c, b, a while the
    // first write was out. The last list contains the earlier edits, so leaving out the one
    // between loses nothing.
    EXPECT_EQ(backend->lastArgs("rpc:setHostSettings"), settings({"d", "c", "b", "a"}));
}

} // namespace AppStoreSectionsTests
