#include "app/state/GeneralSettingsModel.h"

#include "../AppHarness.h"
#include "core/base/Detach.h"
#include "core/localexec/LocalToolApprovals.h"
#include "core/localexec/LocalToolSettings.h"
#include "core/store/ServiceLink.h"
#include "desktop/DesktopLocalPermission.h"
#include "support/FakeBackend.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace pelmar::test {

namespace {

JSON generalModelTeam(JSON ceiling)
{
    return JSON::object({{"localToolControls", JSON::object({{"permissionCeiling", std::move(ceiling)}})}});
}

} // namespace

class GeneralSettingsModelTest : public ::testing::Test {
protected:
    AppHarness h{false};
    std::shared_ptr<LocalToolApprovals> approvals = std::make_shared<LocalToolApprovals>(h.dir.filePath(".pelmar"));
    QString localFile = h.dir.filePath("local.conf");
    DesktopLocalPermission local{LocalToolSettings(localFile), approvals};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);

    void SetUp() override
    {
        run(h.service().connect(backend));
        h.service().setAccount(Account{"Ann", "ann@example.com", std::nullopt, QStringLiteral("u1")});
        h.advance(0ms);
        backend->setFallback("rpc:getHostSettings", {JSON::object({{"userTimeZoneOverride", "Europe/Paris"}})});
    }
    void TearDown() override { backend.reset(); }

    void team(JSON answer) { backend->setFallback("dashboard:GetTeamAdminSettingsOrEmptyIfNotInTeam", {answer}); }
    void load(GeneralSettingsModel& model)
    {
        runDetached(model.load(h.store()));
        for (int i = 0; i < 3; ++i)
            h.advance(1s);
    }
};

TEST_F(GeneralSettingsModelTest, TheTeamCeilingReadsFromItsNumber)
{
    using P = LocalToolPermission;
    const struct {
        JSON ceiling;
        std::optional<P> expected;
    } cases[] = {{1, P::Never}, {2, P::Ask}, {3, P::Always}, {2.6, P::Always}, {0, std::nullopt},
                 {4, std::nullopt}, {-1, std::nullopt}, {"2", std::nullopt}, {JSON(), std::nullopt}};
    for (const auto& c : cases) {
        team(c.ceiling.isNull() ? JSON(JSON::Object()) : generalModelTeam(c.ceiling));
        GeneralSettingsModel model(local, QStringLiteral("UTC"));
        load(model);
        EXPECT_EQ(model.ceiling(), c.expected) << c.ceiling.encodedData().toStdString();
        EXPECT_EQ(LocalToolSettings(localFile).ceiling(), c.expected);
    }
}

TEST_F(GeneralSettingsModelTest, AccessIsAtMostAskUntilTheTeamIsReadAndNeverLooserThanTheCeiling)
{
    LocalToolSettings(localFile).bindAccount("ann@example.com");
    LocalToolSettings(localFile).setChoice(LocalToolPermission::Always);
    GeneralSettingsModel model(local, QStringLiteral("UTC"));
    EXPECT_EQ(model.permission(), LocalToolPermission::Ask);

    // The team read fails: still at most ask.
    backend->fail("dashboard:GetTeamAdminSettingsOrEmptyIfNotInTeam", std::runtime_error("down"));
    load(model);
    EXPECT_EQ(model.permission(), LocalToolPermission::Ask);

    // Read with ceiling ask: the stored choice stays always, the access is ask.
    team(generalModelTeam(2));
    load(model);
    EXPECT_EQ(model.ceiling(), LocalToolPermission::Ask);
    EXPECT_EQ(model.permission(), LocalToolPermission::Ask);
    EXPECT_EQ(LocalToolSettings(localFile).choice(), LocalToolPermission::Always);

    // Choosing always is refused outright; never is stored and sent.
    const int writes = backend->count("rpc:setHostSettings");
    model.choosePermission(LocalToolPermission::Always, h.store());
    EXPECT_FALSE(model.permissionPending());
    h.advance(1s);
    EXPECT_EQ(backend->count("rpc:setHostSettings"), writes);
    model.choosePermission(LocalToolPermission::Never, h.store());
    EXPECT_TRUE(model.permissionPending());
    h.advance(2s);
    EXPECT_FALSE(model.permissionPending());
    EXPECT_EQ(model.permission(), LocalToolPermission::Never);
    EXPECT_EQ(backend->lastArgs("rpc:setHostSettings"), JSON::object({{"localToolPermission", "never"}}));
}

TEST_F(GeneralSettingsModelTest, AnotherAccountStartsOverAndLetterCaseIsTheSameAccount)
{
    LocalToolSettings stored(localFile);
    stored.bindAccount("ann@example.com");
    stored.setChoice(LocalToolPermission::Never);
    stored.setCeiling(LocalToolPermission::Never);
    backend->fail("dashboard:GetTeamAdminSettingsOrEmptyIfNotInTeam", std::runtime_error("down"));
    backend->fail("dashboard:GetTeamAdminSettingsOrEmptyIfNotInTeam", std::runtime_error("down"));

    h.service().setAccount(Account{"Ann", "ANN@Example.com", std::nullopt, QStringLiteral("u1")});
    GeneralSettingsModel same(local, QStringLiteral("UTC"));
    load(same);
    EXPECT_EQ(stored.choice(), LocalToolPermission::Never);
    EXPECT_EQ(stored.ceiling(), LocalToolPermission::Never);

    h.service().setAccount(Account{"Bo", "bo@example.com", std::nullopt, QStringLiteral("u2")});
    GeneralSettingsModel other(local, QStringLiteral("UTC"));
    load(other);
    EXPECT_EQ(stored.choice(), LocalToolPermission::Ask);
    EXPECT_EQ(stored.ceiling(), std::nullopt);
    EXPECT_EQ(other.permission(), LocalToolPermission::Ask);
}

TEST_F(GeneralSettingsModelTest, ALateReadKeepsTheNewerWriteButStillAppliesTheCeiling)
{
    team(generalModelTeam(1));
    GeneralSettingsModel model(local, QStringLiteral("America/Argentina/Buenos_Aires"));
    // Nothing is written before a successful read.
    model.setZoneOverride(QStringLiteral("Asia/Tokyo"), h.store());
    EXPECT_FALSE(model.zonePending());
    EXPECT_EQ(backend->count("rpc:setHostSettings"), 0);

    load(model);
    EXPECT_TRUE(model.hostRead().loaded);
    EXPECT_EQ(model.zoneOverride(), QStringLiteral("Europe/Paris"));

    // Automatic: the empty override travels with the detected zone.
    const auto write = backend->hold("rpc:setHostSettings");
    model.setZoneOverride(std::nullopt, h.store());
    EXPECT_TRUE(model.zonePending());
    write->answer(JSON(JSON::Object()));
    h.advance(0ms);
    EXPECT_EQ(backend->lastArgs("rpc:setHostSettings"),
              JSON::object({{"userTimeZone", "America/Argentina/Buenos_Aires"}, {"userTimeZoneOverride", ""}}));
    EXPECT_FALSE(model.zonePending());
    EXPECT_EQ(model.zoneOverride(), std::nullopt);

    // A read answered after a write began keeps only the ceiling.
    const auto read = backend->hold("rpc:getHostSettings");
    team(generalModelTeam(2));
    runDetached(model.load(h.store()));
    h.advance(0ms);
    model.setZoneOverride(QStringLiteral("Asia/Tokyo"), h.store());
    h.advance(0ms);
    read->answer(JSON::object({{"userTimeZoneOverride", "Europe/Paris"}}));
    for (int i = 0; i < 3; ++i)
        h.advance(1s);
    EXPECT_EQ(model.zoneOverride(), QStringLiteral("Asia/Tokyo"));
    EXPECT_EQ(model.ceiling(), LocalToolPermission::Ask);

    // A failed write keeps the override.
    backend->fail("rpc:setHostSettings", std::runtime_error("down"));
    model.setZoneOverride(QStringLiteral("Europe/Rome"), h.store());
    h.advance(0ms);
    EXPECT_EQ(model.zoneOverride(), QStringLiteral("Asia/Tokyo"));
    EXPECT_FALSE(model.zonePending());
}

TEST_F(GeneralSettingsModelTest, RulesReadCleanAndKeepTheirLimits)
{
    JSON::Array allow;
    for (int i = 0; i < 25; ++i)
        allow.append(QStringLiteral("rule %1").arg(i % 22));
    allow.insert(allow.begin() + 1, JSON("   "));
    allow.insert(allow.begin() + 2, JSON(QString(1500, u'x')));
    backend->setFallback("rpc:getHostSettings",
                         {JSON::object({{"autoReviewInstructions", JSON::object({{"allowInstructions", allow}})}})});
    GeneralSettingsModel model(local, QStringLiteral("UTC"));
    load(model);
    const QStringList& rules = model.rules().allow;
    ASSERT_EQ(rules.size(), 20);
    EXPECT_EQ(QSet<QString>(rules.begin(), rules.end()).size(), 20);
    EXPECT_EQ(rules.at(1).size(), 1000);
    using B = AutoReviewInstructions::Behavior;

    // A 21st rule is refused; a rule of the other list is not.
    model.setDraft(B::Allow, QStringLiteral("one more"));
    EXPECT_FALSE(model.canAdd(B::Allow));
    model.setDraft(B::Ask, QStringLiteral("  ask before paying  "));
    ASSERT_TRUE(model.canAdd(B::Ask));
    model.addRule(B::Ask, h.store());
    h.advance(0ms);
    EXPECT_EQ(model.rules().ask, QStringList{"ask before paying"});
    EXPECT_EQ(model.draft(B::Ask), QString());

    // Deleting a rule ahead of the edited one leaves the edit one lower.
    const AutoReviewInstructions::Rule edited{B::Allow, rules.at(5), 5};
    model.beginEditing(edited);
    model.deleteRule(AutoReviewInstructions::Rule{B::Allow, rules.at(2), 2}, h.store());
    h.advance(0ms);
    ASSERT_TRUE(model.editing());
    EXPECT_EQ(model.editing()->rule.listIndex, 4);
    EXPECT_EQ(model.editing()->rule.text, edited.text);
    EXPECT_FALSE(model.rulesPending());

    // Deleting the edited rule closes the edit at once.
    model.deleteRule(model.editing()->rule, h.store());
    EXPECT_FALSE(model.editing());
    h.advance(0ms);
    EXPECT_EQ(model.rules().allow.size(), 18);
}

TEST_F(GeneralSettingsModelTest, TheHardwareKeyProxyIsOnUnlessABooleanSaysOtherwise)
{
    QSettings& settings = h.settings;
    EXPECT_TRUE(GeneralSettingsModel::webauthnProxyEnabled(settings));
    settings.setValue("pelmar.webauthnProxyEnabled", "maybe");
    EXPECT_TRUE(GeneralSettingsModel::webauthnProxyEnabled(settings));
    GeneralSettingsModel::setWebauthnProxyEnabled(settings, false);
    EXPECT_FALSE(GeneralSettingsModel::webauthnProxyEnabled(settings));
    QSettings reread(settings.fileName(), QSettings::IniFormat);
    EXPECT_FALSE(GeneralSettingsModel::webauthnProxyEnabled(reread));
}

} // namespace pelmar::test
