/*
 * Tests starter packs from the link that names one to the sidebar section that holds its agents. A
 * pack's JSON is decoded once and reused, so the loading and adding tests share the same members
 * and the same one without a name. Adding creates the members one after another, records a problem
 * for each failure, refreshes the roster and gathers the new ids in a section derived from the
 * pack's id. The fake backend hands out scripted answers in call order, so their order must follow
 * the order of the members.
 */
#include "core/account/PelmarAPIError.h"
#include "core/onboarding/StarterPack.h"

#include "ScriptedStore.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

namespace StarterPackTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

// Each agent covers one edge: no name, a non-text app, no details at all, and an empty face. The
// first must be dropped and the other three kept.
const char* const salesPack = R"({"id":"sales-team","folder":"Sales","summary":"Sell more.",
    "appNames":{"gmail":"Gmail"},
    "agents":[{"title":"nameless"},
              {"name":"Researcher","title":"Research","face":"man-01","description":"Finds leads.",
               "apps":["gmail",3,"slack"]},
              {"name":"Writer"},
              {"name":"Closer","face":""}]})";

StarterPack sales()
{
    return *StarterPack::decode(JSON::parseData(salesPack));
}

// The error type has to be named by the caller, while the result type follows from the task. A
// failure of another type passes through unchanged, and a task that succeeds ends in the runtime
// error.
template <typename E, typename T>
E failureOf(QCoro::Task<T> task)
{
    try {
        run(std::move(task));
    } catch (const E& error) {
        return error;
    }
    throw std::runtime_error("expected a failure of another kind");
}

class Packs : public ::testing::Test {
protected:
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    ScriptedStore store;

    void SetUp() override { store.current = backend; }
};

} // namespace

TEST(StarterPack, IdsAndLinks)
{
    // Ids consist of lower-case letters, digits and hyphens, from 1 to 64 characters, so 64 pass
    // and 65 do not.
    const std::pair<QString, bool> ids[] = {
        {"team-1", true}, {QString(64, u'a'), true}, {"", false}, {"Team", false},
        {"team_1", false}, {"team 1", false}, {QString(65, u'a'), false}, {"../x", false},
    };
    for (const auto& [id, valid] : ids)
        EXPECT_EQ(StarterPack::isValidId(id), valid) << id.toStdString();

    // Letter case in the scheme does not matter, but the host, the path and the query must fit
    // exactly: one additional parameter already spoils the link. The id has to pass the same check
    // as above.
    const std::pair<const char*, std::optional<QString>> links[] = {
        {"PELMAR://app/v1/pack/add?id=sales-team", QStringLiteral("sales-team")},
        {"pelmar://app/v1/pack/add?id=sales-team&x=1", std::nullopt},
        {"pelmar://app/v1/pack/open?id=sales-team", std::nullopt},
        {"pelmar://app/v1/pack/add?id=Sales", std::nullopt},
        {"pelmar://web/v1/pack/add?id=sales", std::nullopt},
        {"https://app/v1/pack/add?id=sales", std::nullopt},
        {"pelmar://app/v1/pack/add", std::nullopt},
    };
    for (const auto& [link, id] : links)
        EXPECT_EQ(StarterPack::idFromLink(QUrl(link), "pelmar"), id) << link;
}

TEST(StarterPack, DecodesThePackJSON)
{
    const StarterPack pack = sales();
    EXPECT_EQ(pack.title, u"Sales");
    EXPECT_EQ(pack.summary, u"Sell more.");
    // Four agents are listed and the one without a name is left out, leaving three.
    ASSERT_EQ(pack.members.size(), 3);
    const StarterPack::Member& researcher = pack.members.first();
    EXPECT_EQ(researcher.instructions, u"Finds leads.");
    // The number 3 is skipped, and slack, which has no entry in appNames, uses its id as its
    // display name.
    EXPECT_EQ(researcher.apps, (QList<StarterPack::App>{{"gmail", "Gmail"}, {"slack", "slack"}}));
    EXPECT_EQ(pack.members[1].instructions, u"");

    // One broken rule each: an upper-case id, an empty folder, no agent with a name, and an array
    // where an object is expected.
    for (const char* json : {R"({"id":"Sales","folder":"S","agents":[{"name":"a"}]})",
                             R"({"id":"s","folder":"","agents":[{"name":"a"}]})",
                             R"({"id":"s","folder":"S","agents":[{"title":"a"}]})", "[]"})
        EXPECT_FALSE(StarterPack::decode(JSON::parseData(json))) << json;
}

TEST_F(Packs, LoadsFromTheService)
{
    backend->answer("api:packs/sales-team", JSON::parseData(salesPack));
    EXPECT_EQ(run(StarterPack::load("sales-team", store)), sales());

    // The service answers, but with something that does not decode as a pack. That is reported
    // like a pack that is gone, with status 404.
    backend->answer("api:packs/gone", JSON::object({{"id", "gone"}}));
    PelmarAPIError missing = failureOf<PelmarAPIError>(StarterPack::load("gone", store));
    EXPECT_EQ(missing.status(), 404);
    EXPECT_EQ(missing.message(), u"This team isn't available anymore.");

    // An id that could bend the request path is never sent.
    EXPECT_EQ(failureOf<PelmarAPIError>(StarterPack::load("../user/profile", store)).status(), 404);
    EXPECT_EQ(backend->count("api:../user/profile"), 0);

    // A failure from the service itself keeps its own text and is not replaced by the message
    // about a missing team.
    const QString quillfen = QStringLiteral("Quillfen' server answered packs/x with 500.");
    backend->fail("api:packs/x", PelmarAPIError(quillfen, 500));
    EXPECT_EQ(failureOf<PelmarAPIError>(StarterPack::load("x", store)).message(), quillfen);

    ScriptedStore signedOut;
    const PelmarAPIError first = failureOf<PelmarAPIError>(StarterPack::load("x", signedOut));
    EXPECT_EQ(first.status(), 401);
    EXPECT_EQ(first.message(), u"Sign in to Pelmar first.");
}

TEST_F(Packs, AddsEveryMemberItCanAndGathersThemInTheFolder)
{
    // The sections start out unset, so adding has to load the host settings before it can edit
    // them. Agent a2 already sits in Work, which lets the test see it move.
    store.loadedSections = SidebarSections::normalize({{"work", "Work", {"old", "a2"}}});
    // The answers fall to Researcher, Writer and Closer in that order, so the failure in the
    // middle shows that the last member is still tried.
    backend->answer("createAgent", "a1");
    backend->fail("createAgent", PelmarAPIError("Quillfen' server answered createAgent with 500.", 500));
    backend->answer("createAgent", "a2");

    const QStringList created = run(StarterPack::add(sales(), store));
    EXPECT_EQ(created, (QStringList{"a1", "a2"}));
    EXPECT_EQ(store.hostSettingsReads, 1);
    EXPECT_EQ(store.problems, QStringList{"Couldn't create Writer: Quillfen' server answered createAgent with 500."});
    EXPECT_EQ(store.rosterRefreshes, 1);
    EXPECT_EQ(store.sectionWrites, 1);
    // The new section comes first, and a2 is taken out of Work so that no agent appears in two
    // sections.
    const QList<SidebarSection> expected{
        {"pack-sales-team", "Sales", {"a1", "a2"}},
        {"work", "Work", {"old"}},
        {"__agents__", "Unassigned", {}},
    };
    EXPECT_EQ(store.sections, expected);

    // All three attempts are recorded, including the failed one. An empty face leaves out
    // avatarShape instead of sending an empty text.
    const QList<JSON> args = backend->argsOf("createAgent");
    ASSERT_EQ(args.size(), 3);
    EXPECT_EQ(args[0], JSON::parseData(R"({"name":"Researcher","title":"Research","description":"Finds leads.",
        "avatarShape":"man-01"})"));
    EXPECT_EQ(args[2], JSON::parseData(R"({"name":"Closer","title":"","description":""})"));

    // The section holds a1 and a2, but a1 is no longer in the roster, so a2 alone counts as added.
    store.roster = {"a2", "other"};
    EXPECT_EQ(StarterPack::addedAgentIds("sales-team", store), QStringList{"a2"});
    EXPECT_TRUE(StarterPack::addedAgentIds("other-pack", store).isEmpty());
}

TEST_F(Packs, NothingCreatedMakesNoSection)
{
    store.sections = QList<SidebarSection>{};
    // With all three creations failing there is no id to gather: three problems are noted, and the
    // sections are neither loaded nor written.
    backend->setFallback("createAgent", {JSON(), std::make_exception_ptr(PelmarAPIError("No", 500))});
    EXPECT_TRUE(run(StarterPack::add(sales(), store)).isEmpty());
    EXPECT_EQ(store.problems.size(), 3);
    EXPECT_EQ(store.sectionWrites, 0);
    EXPECT_EQ(store.hostSettingsReads, 0);

    // Without a backend no creation is tried, so there is neither a problem to note nor a roster
    // to refresh.
    ScriptedStore signedOut;
    EXPECT_TRUE(run(StarterPack::add(sales(), signedOut)).isEmpty());
    EXPECT_EQ(signedOut.rosterRefreshes, 0);
    EXPECT_TRUE(signedOut.problems.isEmpty());
}

TEST(StarterPack, AddingTwiceReplacesTheEarlierSection)
{
    const QList<SidebarSection> before =
        SidebarSections::normalize({{"pack-sales-team", "Sales", {"a1", "a2"}}, {"work", "Work", {"w"}}});
    // The section is found by the id built from the pack's id, and its members are replaced, not
    // merged: a1 and a2 give way to b1. They do not turn up under Unassigned either.
    const QList<SidebarSection> after = StarterPack::withSection(sales(), {"b1"}, before);
    const QList<SidebarSection> expected{
        {"pack-sales-team", "Sales", {"b1"}},
        {"work", "Work", {"w"}},
        {"__agents__", "Unassigned", {}},
    };
    EXPECT_EQ(after, expected);
}

} // namespace StarterPackTests
