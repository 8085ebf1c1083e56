#include "core/diagnostics/RecentActivity.h"

#include <QDir>

#include <gtest/gtest.h>

namespace RecentActivityTests {

using namespace pelmar;

namespace {

const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1'772'600'767'089, Qt::UTC); // 2026-03-04T05:06:07.089Z

} // namespace

TEST(RecentActivity, RecordsOneStampedFlatLine)
{
    RecentActivity::record(QStringLiteral("first\r\n\r\nsecond\u2028third\n"), stamp);
    EXPECT_EQ(RecentActivity::lines().last(), QStringLiteral("2026-03-04T05:06:07.089Z first second third"));
}

TEST(RecentActivity, KeepsOnlyTheNewestFourHundredLines)
{
    for (int i = 0; i <= RecentActivity::limit; ++i)
        RecentActivity::record(QStringLiteral("line %1").arg(i), stamp);
    QStringList lines = RecentActivity::lines();
    ASSERT_EQ(lines.size(), RecentActivity::limit);
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral(" line 1")));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" line 400")));
}

TEST(RecentActivity, HidesTheHomeFolderOnlyAsAWholeName)
{
    const QString home = QStringLiteral("/Users/someone/");
    const std::pair<const char*, const char*> cases[] = {
        {"/Users/someone/Library/Logs", "~/Library/Logs"},
        {"at /Users/someone", "at ~"},
        {"in /Users/someone.", "in ~."},
        {"/Users/someones", "/Users/someones"},
        {"/Users/someone-2", "/Users/someone-2"},
        {"/Users/someone.old", "/Users/someone.old"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(RecentActivity::hideHome(QString::fromUtf8(text), home), QString::fromUtf8(expected)) << text;
    EXPECT_EQ(RecentActivity::hideHome(QStringLiteral("/x"), QStringLiteral("/")), QStringLiteral("/x"));
}

TEST(RecentActivity, RedactsSecrets)
{
    const std::pair<const char*, const char*> cases[] = {
        {"GET https://g.example/a/b?token=abc#x done", "GET https://g.example/a/b?*** done"},
        {"wss://s.example/ws", "wss://s.example/ws"},
        {"token=abc123 api_key: zzz", "token=*** api_key: ***"},
        {R"({"password": "hunter2"})", R"({"password": "***"})"},
        {"authorization: Bearer abc.def", "authorization: Bearer ***"},
        {"jwt eyJhbGciOi.eyJzdWIi.sig_1 end", "jwt *** end"},
        {"id 123e4567-e89b-12d3-a456-426614174000 ok", "id 123e4567-e89b-12d3-a456-426614174000 ok"},
        {"k 0123456789abcdef0123456789abcdef", "k ***"},
        {"k 0123456789abcdef0123456789abcde", "k 0123456789abcdef0123456789abcde"},
        // Keys whose last word, after "_", "-" or ".", is secret-looking.
        {"network_token=abc", "network_token=***"},
        {"x-gateway-token: abc", "x-gateway-token: ***"},
        {"client.secret=abc", "client.secret=***"},
        {R"({"db_password":"hunter2"})", R"({"db_password":"***"})"},
        {"my_api_key=abc", "my_api_key=***"},
        // Other words stay: the secret-looking one must be the key's last.
        {"token_count=3 mytoken=abc tokens=4", "token_count=3 mytoken=abc tokens=4"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(RecentActivity::redact(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;

    RecentActivity::record(QDir::homePath() + QStringLiteral("/x Bearer s3cr3t"), stamp);
    EXPECT_TRUE(RecentActivity::lines().last().endsWith(QStringLiteral(" ~/x Bearer ***")));
}

} // namespace RecentActivityTests
