/*
 * Checks which chats the store keeps on disk, when it shows them again, and when it must drop
 * them. The cache is a real one in a temporary folder with its own worker, while the live service
 * is a fake whose replies can be held and whose time the tests advance by hand. A connect first
 * shows the saved roster if its owner fits the account, then asks for the live one, which replaces
 * it and opens the way for writing. Holding a reply, or the saved file itself, lets a test stop
 * between these steps and look at what is shown.
 */
#include "StoreFixture.h"

#include "core/cache/SavedChats.h"
#include "core/cache/SavedChatsFormat.h"
#include "core/sidebar/SidebarSections.h"
#include "support/Heard.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <thread>

namespace AppStoreCacheTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;

namespace {

// Wraps the connect in a task with a result, so that launch() can report when it is done. The
// backend is taken by value and lives as long as the coroutine; the store is a reference and must
// outlive it.
QCoro::Task<bool> connected(AppStore& store, std::shared_ptr<FakeBackend> backend)
{
    auto connect = store.connect(backend);
    co_await std::move(connect);
    co_return true;
}

// The chat id is taken by value because the coroutine may go on after the caller's temporary
// string is gone.
QCoro::Task<bool> linesRead(AppStore& store, QString chatId)
{
    auto read = store.readServerLines(chatId);
    co_await std::move(read);
    co_return true;
}

// A saved file whose read lasts until the test ends it: a named pipe that a
// thread of the test fills once released, as slow as a roster of any size.
class HeldFile {
public:
    // The folder must exist before mkfifo, and the path must still be free. The thread starts in
    // the body, when the path and the gate it uses are already constructed.
    HeldFile(const QString& path, QByteArray content) : m_path(QFile::encodeName(path))
    {
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_EQ(::mkfifo(m_path.constData(), 0600), 0);
        m_writer = std::thread([this, content = std::move(content), gate = m_gate.get_future()] {
            // Writing to a pipe whose reader has gone raises SIGPIPE, which would end the whole
            // test process. Blocked in this thread, it leaves write() to fail with an error, and
            // the loop stops.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            const int fd = ::open(m_path.constData(), O_WRONLY); // until a reader opens it
            // Waiting after the open matters: the reader then has a writer at the other end, so
            // its read blocks instead of meeting the end of the file at once.
            gate.wait();
            // A pipe takes no more than fits its buffer, so a large roster needs many writes, each
            // going on from where the last one stopped. Closing afterwards gives the reader its
            // end of file.
            for (qsizetype done = 0; fd >= 0 && done < content.size();) {
                const ssize_t wrote = ::write(fd, content.constData() + done, size_t(content.size() - done));
                if (wrote <= 0)
                    break;
                done += wrote;
            }
            if (fd >= 0)
                ::close(fd);
        });
    }
    ~HeldFile()
    {
        // Still joinable means release() was never called, and destroying a joinable thread would
        // terminate the program. The non-blocking open returns at once and frees a writer still
        // stuck in its own open.
        if (m_writer.joinable()) {
            // Never read: a reader of our own lets the writer go.
            const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
            release();
            if (fd >= 0)
                ::close(fd);
        }
    }
    // May be called once: a second set_value would throw. It returns when the writer is finished,
    // so content larger than the pipe's buffer needs a reader that is taking it.
    void release()
    {
        m_gate.set_value();
        m_writer.join();
    }

private:
    QByteArray m_path;
    std::promise<void> m_gate;
    std::thread m_writer;
};

// Puts a cache and a known account in place before each test. Tests may point folder and saved
// elsewhere, but must keep the two together, since the disk helpers read folder and wait on saved.
class AppStoreCache : public StoreFixture {
protected:
    QString folder = dir.filePath(QStringLiteral("cache"));
    std::shared_ptr<SavedChats> saved = std::make_shared<SavedChats>(folder);

    void SetUp() override
    {
        StoreFixture::SetUp();
        store->setSaved(saved);
        store->setAccount(ann());
    }

    static Account ann(std::optional<QString> id = QStringLiteral("u1"), QString email = QStringLiteral("ann@example.com"))
    {
        Account account;
        account.name = QStringLiteral("Ann");
        account.email = email;
        account.id = id;
        return account;
    }

    // What is on disk now, as a fresh cache reads it.
    std::optional<SavedChats::Roster> rosterOnDisk()
    {
        // Pending writes must land first. The second cache object then has no memory of its own,
        // so what it returns can come from the files alone.
        saved->waitForWrites();
        return SavedChats(folder).loadRoster();
    }

    QStringList idsOnDisk()
    {
        // A missing roster and an empty one both give an empty list here; tests that need the
        // difference ask rosterOnDisk().
        QStringList result;
        if (const auto roster = rosterOnDisk())
            for (const Agent& agent : roster->agents)
                result.append(agent.id);
        return result;
    }

    std::optional<SavedChats::Lines> linesOnDisk(const QString& chatId)
    {
        saved->waitForWrites();
        return SavedChats(folder).loadLines(chatId);
    }

    // A cache as an earlier run left it.
    void seed(const SavedChatsOwner& owner, const QList<Agent>& agents, const QHash<QString, QList<Entry>>& lines = {})
    {
        // Written through a separate cache object that is waited for, so the files are complete
        // before a store looks at them. The layout always pins "c1", which lets tests tell through
        // pinnedIds() whether the saved layout was applied.
        SavedChats earlier(folder);
        earlier.saveRoster(agents, owner);
        for (auto it = lines.cbegin(); it != lines.cend(); ++it)
            earlier.saveLines(it.key(), it.value(), true);
        earlier.saveLayout({QStringLiteral("c1")}, QList<SidebarSection>{{"s1", "Work", {"c1"}}}, owner);
        earlier.waitForWrites();
        // The store's cache may have read the empty folder already.
        saved = std::make_shared<SavedChats>(folder);
        // There may be no store at this point, as in tests that reset it between cases.
        if (store)
            store->setSaved(saved);
    }

    // The cache reads and writes on its worker: lets its answers land.
    void settle()
    {
        // An answer from the worker needs the event loop to be delivered, and may then give the
        // worker new work, hence several rounds of both. The cache may already have been reset by
        // the test.
        for (int i = 0; i < 3; ++i) {
            if (saved)
                saved->waitForWrites();
            StoreFixture::settle();
        }
    }

    static QStringList agentIds(const QList<Agent>& agents)
    {
        QStringList ids;
        for (const Agent& agent : agents)
            ids.append(agent.id);
        return ids;
    }
};

} // namespace

TEST_F(AppStoreCache, RosterChangesWithinTwoSecondsAreWrittenOnce)
{
    backend->answer("listAgents", roster({"a1", "a2"}));
    connect();
    advance(3s);
    EXPECT_EQ(idsOnDisk(), (QStringList{"a1", "a2"}));

    // The two seconds run from this first change and are not restarted by the later ones: 400 +
    // 400 + 1100 ms is 1.9 s, and the last 100 ms complete them. Restarted at each change, the
    // write would come at 2.8 s. The saved order is newest first, so a5 with 7000 leads.
    emit(BackendEvent::AgentUpserted{agent("a3", 5000)});
    advance(400ms);
    emit(BackendEvent::AgentUpserted{agent("a4", 6000)});
    advance(400ms);
    emit(BackendEvent::AgentUpserted{agent("a5", 7000)});
    advance(1100ms);
    EXPECT_EQ(idsOnDisk(), (QStringList{"a1", "a2"})) << "1.9 s after the first change";
    advance(100ms);
    EXPECT_EQ(idsOnDisk(), (QStringList{"a5", "a4", "a3", "a1", "a2"})) << "all three in one write at 2 s";
}

TEST_F(AppStoreCache, NothingIsWrittenBeforeTheLiveRosterAndTheChangesWait)
{
    auto roster = backend->hold("listAgents");
    auto connecting = launch(connected(*store, backend));
    settle();
    // Agents and lines do arrive before the live roster, but neither an explicit save nor three
    // seconds, longer than the usual delay, may write them, as they could replace a good cache
    // with a partial one.
    emit(BackendEvent::Agents{{agent("a1", 5)}});
    store->setTranscript("a1", {message("m1", 1000)}, false);
    store->saveChatsNow();
    advance(3s);
    EXPECT_FALSE(rosterOnDisk());
    EXPECT_FALSE(linesOnDisk("a1"));

    // Qualified because the held reply named roster hides the fixture's helper of the same name.
    roster->answer(StoreFixture::roster({"a1"}));
    settle();
    ASSERT_TRUE(connecting->done);
    store->saveChatsNow();
    EXPECT_EQ(idsOnDisk(), QStringList{"a1"});
    ASSERT_TRUE(linesOnDisk("a1"));
    EXPECT_EQ(ids(linesOnDisk("a1")->entries), QStringList{"m1"}) << "the chat marked before was kept for this save";
}

TEST_F(AppStoreCache, ACacheIsShownOnlyToItsOwner)
{
    // When both sides have an id, the ids decide: u2 is refused despite the same address, and u1
    // is accepted despite an old one. Without an id the address decides, regardless of case.
    const struct {
        const char* name;
        SavedChatsOwner owner;
        bool shown;
    } cases[] = {
        {"another account id", SavedChatsOwner::make(QStringLiteral("u2"), QStringLiteral("ann@example.com")), false},
        {"the same e-mail without an id", SavedChatsOwner::make(std::nullopt, QStringLiteral("Ann@Example.com")), true},
        {"the same id", SavedChatsOwner::make(QStringLiteral("u1"), QStringLiteral("old@example.com")), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir caseDir;
        const QString caseFolder = caseDir.filePath(QStringLiteral("cache"));
        // seed() and rosterOnDisk() both work on this member, so it has to move to the case's own
        // folder before either is used.
        folder = caseFolder;
        seed(c.owner, {agent("x1", 5)});
        saved = std::make_shared<SavedChats>(caseFolder);
        auto fresh = std::make_shared<FakeBackend>(&time);
        auto roster = fresh->hold("listAgents");
        makeStore();
        store->setSaved(saved);
        store->setAccount(ann());
        auto connecting = launch(connected(*store, fresh));
        settle();
        EXPECT_EQ(agentIds(store->agents()), c.shown ? QStringList{"x1"} : QStringList{});
        EXPECT_EQ(store->showingSaved(), c.shown);
        // The layout follows the same owner check as the roster, so another account's pins don't
        // appear either.
        EXPECT_EQ(store->pinnedIds(), c.shown ? QStringList{"c1"} : QStringList{});
        EXPECT_EQ(rosterOnDisk().has_value(), c.shown) << "another account's cache is cleared";
        // The connect still waits for this reply and refers to the store, so it has to finish
        // before the store is reset below.
        roster->answer(JSON::object({{"agents", JSON::Array()}}));
        settle();
        store.reset();
        saved.reset();
        settle();
    }
}

TEST_F(AppStoreCache, TheSavedRosterIsReadWhileTheWindowGoesOnAnswering)
{
    const SavedChatsOwner owner = SavedChatsOwner::make(QStringLiteral("u1"), QStringLiteral("ann@example.com"));
    QList<Agent> many;
    // Times rise with the index, so x19999 is the newest and must come first once the roster is
    // shown.
    for (int i = 0; i < 20000; ++i)
        many.append(agent(QStringLiteral("x%1").arg(i), 1 + i));
    const QString held = dir.filePath(QStringLiteral("held"));
    HeldFile file(held + QStringLiteral("/roster.json"), SavedChatsFormat::encodeRoster(owner, many).value());
    saved = std::make_shared<SavedChats>(held);
    store->setSaved(saved);
    auto roster = backend->hold("listAgents");
    auto connecting = launch(connected(*store, backend));

    // The read is held on the cache's worker; this thread goes on answering.
    bool fired = false;
    // A timer with no delay fires when this thread gets back to its event loop. Were the file read
    // here, the thread would block on the pipe and never reach release().
    QTimer::singleShot(0, [&fired] { fired = true; });
    ASSERT_TRUE(waitUntil([&fired] { return fired; }));
    EXPECT_TRUE(store->agents().isEmpty());
    EXPECT_FALSE(connecting->done);

    // From here the worker can read to the end. The live reply is still held, so the agents seen
    // below can come from the file alone.
    file.release();
    settle();
    EXPECT_EQ(store->agents().size(), many.size());
    EXPECT_EQ(store->agents().first().id, QStringLiteral("x19999"));
    EXPECT_TRUE(store->showingSaved());
    EXPECT_EQ(backend->count("listAgents"), 1) << "the connect went on after the cached paint";
    roster->answer(StoreFixture::roster({"a1"}));
    settle();
    ASSERT_TRUE(connecting->done);
}

// What a read finds once the connect it was for has been overtaken is
// never shown: not by that connect, nor by a later one.
TEST_F(AppStoreCache, AConnectOvertakenDuringTheReadAppliesNothingStale)
{
    const SavedChatsOwner owner = SavedChatsOwner::make(QStringLiteral("u1"), QStringLiteral("ann@example.com"));
    const struct {
        const char* name;
        bool connectsAgain;
    } cases[] = {
        {"signed out", false},
        {"signed out, then connected again before the account is known", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir caseDir;
        const QString held = caseDir.filePath(QStringLiteral("cache"));
        folder = held;
        HeldFile file(held + QStringLiteral("/roster.json"),
                      SavedChatsFormat::encodeRoster(owner, {agent("x1", 5), agent("x2", 6)}).value());
        auto first = std::make_shared<FakeBackend>(&time);
        auto firstRoster = first->hold("listAgents");
        makeStore();
        saved = std::make_shared<SavedChats>(held);
        store->setSaved(saved);
        store->setAccount(ann());
        bool staleShown = false;
        // Looks at the agents on each change, because a stale roster shown for a moment would no
        // longer be visible at the end. Cached ids begin with x and live ones with a, which tells
        // them apart.
        store->onAgentsChanged(store.get(), [&] {
            for (const Agent& a : store->agents())
                staleShown = staleShown || a.id.startsWith(u'x');
        });
        auto connecting = launch(connected(*store, first));
        bool fired = false;
        QTimer::singleShot(0, [&fired] { fired = true; });
        ASSERT_TRUE(waitUntil([&fired] { return fired; }));

        // The sign-out comes while the worker is still reading the file, so the read ends with a
        // result whose connect is no longer the current one.
        store->resetAll();
        store->forgetSavedChats();
        auto again = std::make_shared<FakeBackend>(&time);
        auto againRoster = again->hold("listAgents");
        std::shared_ptr<Outcome<bool>> reconnecting;
        if (c.connectsAgain)
            reconnecting = launch(connected(*store, again));

        // Released after the second connect has begun, if there is one, so that this connect too
        // could wrongly pick up the late result.
        file.release();
        settle();
        EXPECT_FALSE(staleShown);
        EXPECT_TRUE(store->agents().isEmpty());
        EXPECT_FALSE(store->showingSaved());
        EXPECT_TRUE(connecting->done);
        EXPECT_EQ(first->count("listAgents"), 0) << "the overtaken connect ended at the read";
        if (reconnecting) {
            EXPECT_EQ(again->count("listAgents"), 1);
            againRoster->answer(StoreFixture::roster({"a1"}));
            settle();
            EXPECT_TRUE(reconnecting->done);
            EXPECT_EQ(agentIds(store->agents()), QStringList{"a1"});
        }
        EXPECT_FALSE(rosterOnDisk()) << "the sign-out forgot the cache";
        store.reset();
        saved.reset();
        settle();
    }
}

TEST_F(AppStoreCache, TheServicesCopyShowsUntilTheLiveRoster)
{
    store->setReadsServerCopy(true);
    // The service's own copy takes the place of a saved roster here. The entry 3 is no agent and
    // is skipped, and s2 with time 10 comes before s1 with 9.
    backend->answer("api:chats/agents", JSON::object({{"agents", JSON::array({agentJSON("s1", 9), 3, agentJSON("s2", 10)})}}));
    auto roster = backend->hold("listAgents");
    int shown = 0;
    auto connecting = launch(connected(*store, backend));
    Q_UNUSED(shown);
    settle();
    EXPECT_EQ(agentIds(store->agents()), (QStringList{"s2", "s1"}));
    EXPECT_TRUE(store->showingSaved());

    // Lines of a chat whose id needs escaping; provisional until the real
    // transcript comes.
    backend->answer("api:chats/lines?agentId=a%20b%2Fc&limit=300",
                    JSON::object({{"entries", JSON::array({message("m1", 1000).raw, JSON::object({{"id", "x"}})})},
                                  {"hasOlder", true}}));
    run(store->readServerLines("a b/c"));
    // Space and slash in the id must be escaped, or they would change the path and query being
    // asked for. The entry with nothing but an id is not a usable line and is left out.
    EXPECT_EQ(backend->count("api:chats/lines?agentId=a%20b%2Fc&limit=300"), 1);
    EXPECT_EQ(ids(store->transcript("a b/c")), QStringList{"m1"});
    EXPECT_TRUE(store->needsServerLines("a b/c")) << "still provisional";

    // An answer that comes after the chat's real transcript is dropped.
    auto late = backend->hold("api:chats/lines?agentId=s1&limit=300");
    auto reading = launch(linesRead(*store, "s1"));
    // Returns without a request of its own because the launched read is still in flight.
    run(store->readServerLines("s1"));
    EXPECT_EQ(backend->count("api:chats/lines?agentId=s1&limit=300"), 1) << "one read per chat at a time";
    // Real lines arrive between the request and its answer. The answer must then give way, or the
    // older copy would overwrite them.
    store->setTranscript("s1", {message("real", 2000)}, false);
    late->answer(JSON::object({{"entries", JSON::array({message("old", 1000).raw})}}));
    settle();
    ASSERT_TRUE(reading->done);
    EXPECT_EQ(ids(store->transcript("s1")), QStringList{"real"});

    // The live roster replaces the copy; a copy answered after it is dropped.
    roster->answer(StoreFixture::roster({"a1"}));
    settle();
    EXPECT_FALSE(store->showingSaved());
    backend->answer("api:chats/agents", JSON::object({{"agents", JSON::array({agentJSON("s9")})}}));
    run(store->listAgents());
    EXPECT_EQ(agentIds(store->agents()), QStringList{"a1"});
    ASSERT_TRUE(connecting->done);
}

TEST_F(AppStoreCache, CachedLinesAreProvisionalAndNeverWrittenBack)
{
    seed(SavedChatsOwner::make(QStringLiteral("u1"), QStringLiteral("ann@example.com")), {agent("a1", 5)},
         {{"a1", {message("c1", 1000), message("c2", 2000)}}});
    JSON::Object a1 = *agentJSON("a1", 5).objectPtr();
    // The roster names c3 as the last message while the cache ends at c2; this mismatch is what
    // makes the saved lines count as stale.
    a1.insert(QStringLiteral("lastMessageId"), QStringLiteral("c3"));
    backend->answer("listAgents", JSON::object({{"agents", JSON::array({JSON(a1)})}}));
    connect();
    // Held so that the test can look at the chat while it shows cached lines and the real page is
    // still on its way.
    auto page = backend->hold("transcriptPage");
    // The store is passed as a parameter and not captured: the lambda is a temporary, and its
    // captures would be gone when the coroutine resumes.
    auto entering = launch([](AppStore& s) -> QCoro::Task<bool> {
        auto enter = s.enterChat("a1");
        co_await std::move(enter);
        co_return true;
    }(*store));
    settle();
    EXPECT_EQ(ids(store->transcript("a1")), (QStringList{"c1", "c2"}));
    EXPECT_TRUE(store->savedLinesAreStale("a1")) << "the roster's last line is not among them";

    // Changed locally while provisional: not written.
    store->setTranscript("a1", {message("c1", 1000), message("c2", 2000), message("local", 3000)}, false);
    store->saveChatsNow();
    EXPECT_EQ(ids(linesOnDisk("a1")->entries), (QStringList{"c1", "c2"}));

    // The real page ends the provisional state, so this save is written. The line c1, known from
    // the cache alone, is gone, while the local line stays after c3.
    page->answer(StoreFixture::page({message("c2", 2000), message("c3", 3000)}));
    settle();
    ASSERT_TRUE(entering->done);
    EXPECT_FALSE(store->savedLinesAreStale("a1"));
    store->saveChatsNow();
    EXPECT_EQ(ids(linesOnDisk("a1")->entries), (QStringList{"c2", "c3", "local"}));
}

TEST_F(AppStoreCache, AnotherOwnerDropsCachedLinesButKeepsTheServicesRoster)
{
    // The cache is saved with an address and no id, so the owner check later rests on the address.
    seed(SavedChatsOwner::make(std::nullopt, QStringLiteral("ann@example.com")), {agent("a1", 5)},
         {{"a1", {message("c1", 1000)}}});
    store->setAccount(std::nullopt);
    store->setReadsServerCopy(true);
    backend->answer("api:chats/agents", JSON::object({{"agents", JSON::array({agentJSON("a1", 5)})}}));
    auto roster = backend->hold("listAgents");
    auto connecting = launch(connected(*store, backend));
    settle();
    run(store->restoreSavedLines("a1"));
    EXPECT_EQ(ids(store->transcript("a1")), QStringList{"c1"}) << "no account known yet: shown unchecked";

    // Now there is an account to check against, and bob's address does not fit the owner. What
    // came from the cache is taken back, both on screen and on disk, while the agents came from
    // the service and are not affected.
    store->setAccount(ann(QStringLiteral("u9"), QStringLiteral("bob@example.com")));
    settle();
    EXPECT_FALSE(store->hasTranscript("a1"));
    EXPECT_EQ(agentIds(store->agents()), QStringList{"a1"}) << "the service's copy stays";
    EXPECT_FALSE(rosterOnDisk());
    EXPECT_TRUE(store->pinnedIds().isEmpty());
    // No value, rather than an empty list: the store is back to having no saved sections at all.
    EXPECT_EQ(store->sidebarSections(), std::nullopt);
    roster->answer(StoreFixture::roster({"a1"}));
    settle();
    ASSERT_TRUE(connecting->done);
}

} // namespace AppStoreCacheTests
