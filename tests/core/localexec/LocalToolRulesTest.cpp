#include "core/localexec/LocalExec.h"
#include "core/localexec/LocalToolRules.h"
#include "core/localexec/SensitivePaths.h"

#include <gtest/gtest.h>

namespace LocalToolRulesTests {

using namespace pelmar;
using enum LocalToolPermission;

namespace {

const QString terminals = QStringLiteral("/home/u/terminals");

LocalToolRequest request(const char* kind, JSON arguments)
{
    return *LocalToolRequest::fromServerMessage(QString::fromUtf8(kind), arguments, terminals);
}

LocalToolRules::Inputs inputs(std::optional<LocalToolRequest> request, LocalToolPermission permission,
                              std::optional<QString> approvalId = std::nullopt,
                              QHash<QString, LocalToolApproval> approvals = {})
{
    return {std::move(request), std::move(approvalId), permission, std::move(approvals), terminals,
            QStringLiteral("/home/u"), {}};
}

} // namespace

TEST(LocalToolRules, DescriptionsOfServerMessages)
{
    EXPECT_EQ(request("shellStreamArgs", JSON::object({{"command", "ls"}, {"isBackground", true}})),
              (LocalToolRequest{"run-command", "ls", terminals, std::nullopt, true}));
    EXPECT_EQ(request("forceBackgroundShellArgs", JSON::object({})),
              (LocalToolRequest{"run-command", "a command already running", std::nullopt, terminals, true}));
    EXPECT_EQ(request("readArgs", JSON::object({{"path", "/home/u/terminals/5.txt"}})).attachToResourcePath,
              terminals);
    EXPECT_EQ(request("redactedReadArgs", JSON::object({{"path", "/home/u/a.txt"}})).attachToResourcePath,
              std::nullopt);
    EXPECT_EQ(request("writeShellStdinArgs", JSON::object({{"chars", 5}})).target, QString());
    EXPECT_EQ(LocalToolRequest::fromServerMessage("undefined", JSON::object({}), terminals), std::nullopt);
}

TEST(LocalToolRules, SensitivePlacesComeFirstUnderEverySetting)
{
    const auto read = request("readArgs", JSON::object({{"path", "/home/u/.ssh"}}));
    const auto ssh = SensitivePaths::refusalText(".ssh");
    QHash<QString, LocalToolApproval> approvals{{"a", {"a", "read-file", "/home/u/.ssh", std::nullopt}}};
    EXPECT_EQ(LocalToolRules::check(inputs(read, Always)), ssh);
    EXPECT_EQ(LocalToolRules::check(inputs(read, Never)), ssh);
    EXPECT_EQ(LocalToolRules::check(inputs(read, Ask, QStringLiteral("a"), approvals)), ssh);
    // A command that starts in a sensitive folder.
    auto in = inputs(request("shellStreamArgs", JSON::object({{"command", "cat id_rsa"}})), Always);
    in.candidates = {"  ", "/home/u/.ssh"};
    EXPECT_EQ(LocalToolRules::check(in), ssh);
}

TEST(LocalToolRules, PermissionAndApprovals)
{
    const auto ls = request("shellStreamArgs", JSON::object({{"command", "ls"}}));
    EXPECT_EQ(LocalToolRules::check(inputs(ls, Always)), std::nullopt);
    EXPECT_EQ(LocalToolRules::check(inputs(ls, Never)), LocalExec::neverText());
    EXPECT_EQ(LocalToolRules::check(inputs(ls, Ask)), LocalExec::notApprovedText());
    const QHash<QString, LocalToolApproval> approvals{{"r1", {"r1", "run-command", "ls", std::nullopt}}};
    EXPECT_EQ(LocalToolRules::check(inputs(ls, Ask, QStringLiteral("r1"), approvals)), std::nullopt);
    EXPECT_EQ(LocalToolRules::check(inputs(ls, Ask, QStringLiteral("r2"), approvals)), LocalExec::notApprovedText());
    EXPECT_EQ(LocalToolRules::check(inputs(ls, Ask, QString(), approvals)), LocalExec::notApprovedText());
    const auto other = request("shellStreamArgs", JSON::object({{"command", "rm -rf x"}}));
    EXPECT_EQ(LocalToolRules::check(inputs(other, Ask, QStringLiteral("r1"), approvals)),
              LocalExec::notApprovedText());
    // An approved command also admits attaching to its shells.
    const auto force = request("forceBackgroundShellArgs", JSON::object({}));
    EXPECT_EQ(LocalToolRules::check(inputs(force, Ask, QStringLiteral("r1"), approvals)), std::nullopt);
    EXPECT_EQ(LocalToolRules::check(inputs(force, Ask, QStringLiteral("nope"), approvals)),
              LocalExec::notApprovedText());
    // A message that describes no action passes only under always.
    EXPECT_EQ(LocalToolRules::check(inputs(std::nullopt, Always)), std::nullopt);
    EXPECT_EQ(LocalToolRules::check(inputs(std::nullopt, Ask, QStringLiteral("r1"), approvals)),
              LocalExec::notApprovedText());
    EXPECT_TRUE(LocalToolRules::approvalMatches("read-file", "x", QStringLiteral("C:\\t"),
                                                {"read-file", "y", std::nullopt, QStringLiteral("C:/t"), false}));
}

} // namespace LocalToolRulesTests
