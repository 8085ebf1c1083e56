#include "core/account/PelmarAPIError.h"
#include "core/agents/Agent.h"
#include "core/diagnostics/RecentActivity.h"
#include "core/feedback/DeviceFacts.h"
#include "core/feedback/Diagnostics.h"
#include "core/feedback/FeedbackReport.h"

#include "core/store/StoreFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace FeedbackTests {

using namespace pelmar;
using namespace pelmar::test;

DeviceFacts feedbackFacts()
{
    return DeviceFacts{"Linux", "0.1.0 (7)", "ThinkPad X1", "Debian GNU/Linux 12 (bookworm)", "en", "Europe/Berlin"};
}

TEST(FeedbackReport, ReadinessCountsWhatTheUserSees)
{
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
    struct Case {
        QString message;
        bool ready;
    };
    const Case cases[] = {
        {QStringLiteral(" \n\t \r\n"), false},
        {QString(5000, u'a'), true},
        {QString(5001, u'a'), false},
        {QStringLiteral("x") + QString(5000, u' '), false}, // trimming would fit; the count is made before it
        {flag.repeated(5000), true},                        // 10,000 UTF-16 units, 5,000 characters
        {QStringLiteral("  hi  "), true},
    };
    for (const Case& c : cases) {
        FeedbackReport report(FeedbackReport::Kind::feedback);
        report.message = c.message;
        EXPECT_EQ(report.isReady(), c.ready) << c.message.size();
    }

    FeedbackReport report(FeedbackReport::Kind::issue);
    for (const char* topic : {"A", "B", "A"})
        report.toggleTopic(QString::fromLatin1(topic));
    EXPECT_EQ(report.topics, QStringList({"B"}));
    report.screenshots = {"1", "2", "3", "4", "5"};
    EXPECT_EQ(report.screenshotsLeft(), 0);
    EXPECT_EQ(FeedbackReport::kindFrom(u"issue"), FeedbackReport::Kind::issue);
    EXPECT_EQ(FeedbackReport::kindFrom(u"Issue"), std::nullopt);
}

TEST(FeedbackReport, TheBodyCarriesOnlyWhatWasChosen)
{
    FeedbackReport report(FeedbackReport::Kind::feedback);
    report.message = QStringLiteral("  It works \n");
    report.includesDiagnostics = true;
    JSON bare = report.requestBody(feedbackFacts(), QString());
    EXPECT_EQ(bare.objectValue()->keys(), QStringList({"appVersion", "device", "kind", "language", "message",
                                                      "osVersion", "platform", "timeZone"}));
    EXPECT_EQ(bare.value(u"message"), JSON("It works"));
    EXPECT_EQ(bare.value(u"kind"), JSON("feedback"));

    report.kind = FeedbackReport::Kind::issue;
    report.agent = FeedbackAgent{"a1", "Ada", std::nullopt};
    report.topics = {"Chats", "Agents"};
    report.screenshots = {QByteArray("one"), QByteArray("two")};
    const JSON full = report.requestBody(feedbackFacts(), QStringLiteral("logs"));
    EXPECT_EQ(full.value(u"agent"), JSON::object({{"id", "a1"}, {"name", "Ada"}, {"title", nullptr}}));
    EXPECT_EQ(full.value(u"topics"), JSON::array({"Chats", "Agents"}));
    EXPECT_EQ(full.value(u"screenshots"),
              JSON::array({JSON::object({{"filename", "screenshot-1.jpg"}, {"data", "b25l"}}),
                           JSON::object({{"filename", "screenshot-2.jpg"}, {"data", "dHdv"}})}));
    EXPECT_EQ(full.value(u"diagnostics"), JSON("logs"));
    report.includesDiagnostics = false;
    EXPECT_FALSE(report.requestBody(feedbackFacts(), QStringLiteral("logs")).value(u"diagnostics"));
}

TEST(FeedbackAgent, ChoicesLeaveOutGroupsHiddenAndPurposefulAgents)
{
    auto agent = [](const char* id, const char* title) {
        Agent a;
        a.id = QString::fromLatin1(id);
        a.name = a.id.toUpper();
        a.title = QString::fromLatin1(title);
        return a;
    };
    Agent group = agent("g", "");
    group.isGroup = true;
    Agent hidden = agent("h", "");
    hidden.isHidden = true;
    Agent saver = agent("s", "");
    saver.purpose = QStringLiteral("disk-saver");
    const QList<FeedbackAgent> choices =
        FeedbackAgent::choices({agent("b", " \n "), group, hidden, saver, agent("a", " Writer ")});
    ASSERT_EQ(choices.size(), 2);
    EXPECT_EQ(choices[0].label(), "B");
    EXPECT_EQ(choices[1].label(), QStringLiteral("A \u00b7 Writer"));
    EXPECT_EQ(FeedbackTopic::all().size(), 11);
    EXPECT_EQ(FeedbackTopic::all().first().title(), "Account and sign-in");
}

TEST(DeviceFacts, ReadTheSystemsFilesAndFallBack)
{
    QHash<QString, QByteArray> files;
    DeviceFacts::Sources sources;
    sources.readFile = [&files](const QString& path) -> std::optional<QByteArray> {
        if (!files.contains(path))
            return std::nullopt;
        return files.value(path);
    };
    sources.kernelRelease = [] { return QStringLiteral("6.1.0-18-amd64"); };
    sources.machine = [] { return QStringLiteral("x86_64"); };
    sources.osReleasePath = QStringLiteral("os");
    sources.productNamePath = QStringLiteral("dmi");

    EXPECT_EQ(DeviceFacts::osName(sources), "Linux 6.1.0-18-amd64");
    EXPECT_EQ(DeviceFacts::hardwareModel(sources), "x86_64");
    files.insert("os", "NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n");
    files.insert("dmi", QByteArray("ThinkPad X1 Carbon\n"));
    EXPECT_EQ(DeviceFacts::osName(sources), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(DeviceFacts::hardwareModel(sources), "ThinkPad X1 Carbon");
    files.insert("dmi", QByteArray("\0junk", 5));
    EXPECT_EQ(DeviceFacts::hardwareModel(sources), "x86_64") << "an empty product name falls back";

    EXPECT_EQ(DeviceFacts::versionText("", ""), "0 (0)");
    EXPECT_EQ(DeviceFacts::versionText("0.1.0", "42"), "0.1.0 (42)");
    const DeviceFacts facts = DeviceFacts::current("Linux", "1 (2)", sources);
    EXPECT_EQ(facts.platform, "Linux");
    EXPECT_FALSE(facts.timeZone.isEmpty());
}

TEST(Diagnostics, TheTextHasTheFactsTheActivityAndRedactedLogTails)
{
    TempDir dir;
    QFile stream(dir.filePath("computer-stream.log"));
    ASSERT_TRUE(stream.open(QIODevice::WriteOnly));
    for (int i = 1; i <= 1000; ++i)
        stream.write(QStringLiteral("line %1 token=abc%1\n\n").arg(i).toUtf8());
    stream.close();
    const QList<Diagnostics::LogTail> tails = Diagnostics::logTails(dir.path());
    ASSERT_EQ(tails.size(), 1) << "a missing log is left out";

    const QString none = Diagnostics::text(
        feedbackFacts(), {"Signed in: no", "Last problem shown: Bearer abc at " + QDir::homePath() + "/x"}, {}, {});
    EXPECT_TRUE(none.endsWith("Recent activity (oldest first):\nNothing yet.")) << none.toStdString();
    EXPECT_TRUE(none.startsWith("Pelmar Linux 0.1.0 (7)\nDevice: ThinkPad X1, Debian GNU/Linux 12 (bookworm)\n"
                                "Language: en, time zone: Europe/Berlin\nSigned in: no\n"
                                "Last problem shown: Bearer *** at ~/x\n\n"))
        << "store lines are redacted";

    const QString text = Diagnostics::text(feedbackFacts(), {}, {"2026 one"}, tails);
    const QStringList lines = text.split(u'\n');
    const qsizetype heading = lines.indexOf("computer-stream.log (last 300 lines):");
    ASSERT_GE(heading, 0);
    EXPECT_EQ(lines.size() - heading - 1, 300);
    EXPECT_EQ(lines[heading + 1], "line 701 token=***");
    EXPECT_EQ(lines.last(), "line 1000 token=***");

    // Only the last 256 KiB are read, cut wherever that falls.
    QFile big(dir.filePath("voice-call.log"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray("\xc3\xa9").repeated(150'000) + "z");
    big.close();
    const QList<Diagnostics::LogTail> both = Diagnostics::logTails(dir.path());
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[1].second.front(), QChar(0xFFFD)) << "the cut falls inside a character";
    EXPECT_EQ(both[1].second.size(), 1 + 131'071 + 1);
    EXPECT_TRUE(both[1].second.endsWith(u'z'));
}

class FeedbackSending : public StoreFixture {};

TEST_F(FeedbackSending, SignedOutFailsAtOnceAndErrorsPassUnchanged)
{
    FeedbackReport report(FeedbackReport::Kind::feedback);
    report.message = QStringLiteral("Hello");
    try {
        run(report.send(feedbackFacts(), std::nullopt, *store));
        FAIL() << "signed out must fail";
    } catch (const PelmarAPIError& error) {
        EXPECT_EQ(error.status(), 401);
        EXPECT_EQ(error.description(), "Sign in to Pelmar first.");
    }
    EXPECT_EQ(backend->count("api:feedback"), 0);

    connect();
    const QStringList lines = Diagnostics::storeLines(*store, *store, *store, *store);
    EXPECT_EQ(lines.value(0), "Signed in: no");
    EXPECT_EQ(lines.value(2), "Computer: unknown, stream not connected");
    EXPECT_EQ(lines.value(3), "Open chat: none");

    backend->answer("api:feedback", JSON::object({}));
    run(report.send(feedbackFacts(), std::nullopt, *store));
    EXPECT_EQ(backend->count("api:feedback"), 1);
    EXPECT_EQ(backend->lastArgs("api:feedback").value(u"method"), JSON("POST"));
    EXPECT_EQ(backend->lastArgs("api:feedback").value(u"body")->value(u"message"), JSON("Hello"));

    backend->fail("api:feedback", PelmarAPIError("Message too long", 400));
    try {
        run(report.send(feedbackFacts(), std::nullopt, *store));
        FAIL() << "a refusal must fail";
    } catch (const PelmarAPIError& error) {
        EXPECT_EQ(error.status(), 400);
        EXPECT_EQ(error.description(), "Message too long");
    }
}

} // namespace FeedbackTests
