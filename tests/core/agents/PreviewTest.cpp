#include "core/agents/Agent.h"
#include "core/agents/Entry.h"
#include "core/agents/JoinedCard.h"
#include "core/agents/Preview.h"

#include <gtest/gtest.h>

namespace PreviewTests {

using pelmar::Agent;
using pelmar::JSON;
namespace Preview = pelmar::Preview;

namespace {

JSON parsed(const char* json)
{
    return JSON::parseText(QString::fromUtf8(json));
}

std::optional<QString> line(const char* kind, const char* raw)
{
    return Preview::line(QString::fromUtf8(kind), parsed(raw));
}

} // namespace

TEST(Preview, MessageLines)
{
    EXPECT_FALSE(line("message", R"({"content":"  \n "})"));
    EXPECT_FALSE(line("message", R"({"content":"hi","toAgent":{"id":"a"}})"));
    EXPECT_EQ(line("message", R"({"content":"**One**\n\n  **Two**  "})"), u"One Two");
    EXPECT_FALSE(line("tool-call", R"({"content":"hi"})"));
}

TEST(Preview, SendMessageLines)
{
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {R"({"author":{"id":"a","name":"Ann"},"message":{"type":"text","content":"**Hi**"}})", "Ann: Hi"},
        {R"({"author":{"id":"a","name":"Ann"},"message":{"type":"image","content":"**Hi**"}})", "Ann: Hi"},
        {R"({"author":{"id":"a"},"message":{"content":"Hi"}})", ": Hi"},
        {R"({"author":{"id":"a","name":"Ann"},"message":{"type":"text"}})", std::nullopt},
        {R"({"message":{"type":"widget","widget":{"prompt":"Pick one"}}})", "Pick one"},
        {R"({"message":{"type":"connector","connector":"Gmail","variant":"connected"}})", "Gmail connected"},
        {R"({"message":{"type":"connector","connector":"Gmail"}})", "Connect Gmail"},
        {R"({"message":{"type":"connector"}})", std::nullopt},
        {R"({"message":{"type":"connectors","connectors":["Slack","","Linear"]}})", "Connect Slack, Linear"},
        {R"({"message":{"type":"connectors","connectors":[]}})", "Connect tools"},
        {R"({"message":{"type":"listener-connect","platform":"slack"}})", "Connect Slack"},
        {R"({"message":{"type":"listener-connect","platform":"Slack"}})", "Connect GitHub"},
        {R"({"message":{"type":"agent-joined","name":"Mia"}})", "Mia just joined your team"},
        {R"({"message":{"type":"attachment","url":"https://x.test/files/my%20notes.txt"}})", "My notes"},
        {R"({"message":{"type":"attachment","file_name":"q3_plan.pdf"}})", "Q3 plan"},
        {R"({"message":{"type":"attachment"}})", "Sent a file"},
        {R"({"author":{"id":"a","name":"Ann"}})", std::nullopt},
    };
    for (const auto& [raw, expected] : cases)
        EXPECT_EQ(line("send-message", raw), expected) << raw;
}

TEST(Preview, CountLabelsAndAttachmentSummaries)
{
    EXPECT_EQ(Preview::countLabel("pdf", 1), u"1 PDF");
    EXPECT_EQ(Preview::countLabel("pdf", 3), u"3 PDFs");
    EXPECT_EQ(Preview::countLabel("sketch", 1), u"1 file");
    EXPECT_EQ(Preview::countLabel("image", 0), u"0 images");
    EXPECT_EQ(Preview::countLabel("image", -1), u"-1 images");

    auto kinds = [](const char* json) { return *parsed(json).objectPtr(); };
    EXPECT_EQ(Preview::attachmentSummary(3, kinds(R"({"pdf":1,"image":2})")), u"Sent 3 files · 2 images, 1 PDF");
    EXPECT_EQ(Preview::attachmentSummary(0, {}), u"Sent 1 file");
    EXPECT_EQ(Preview::attachmentSummary(4, kinds(R"({"image":1})")), u"Sent 4 images");
    EXPECT_EQ(Preview::attachmentSummary(5, kinds(R"({"image":0,"pdf":-2,"video":2.5,"audio":"1","zip":1})")),
        u"Sent 5 files · 1 file, 3 videos");
}

TEST(Preview, LastEntryLines)
{
    EXPECT_EQ(Preview::lastEntryLine(parsed(R"({"kind":"link","url":"https://a.test"})")),
        u"Sent a link · https://a.test");
    EXPECT_FALSE(Preview::lastEntryLine(parsed(R"({"kind":"link","url":""})")));
    EXPECT_EQ(Preview::lastEntryLine(parsed(R"({"kind":"attachment","kinds":{"pdf":1}})")), u"Sent 1 PDF");
    EXPECT_EQ(Preview::lastEntryLine(parsed(R"({"kind":"attachment","count":1e300})")), u"Sent 1 file");
    EXPECT_EQ(Preview::lastEntryLine(parsed(R"({"kind":"text","text":""})")), u"");
    EXPECT_EQ(Preview::lastEntryLine(parsed(R"({"kind":"text","text":"**Yes**"})")), u"Yes");
    EXPECT_FALSE(Preview::lastEntryLine(parsed(R"({"kind":"poll"})")));
    EXPECT_FALSE(Preview::lastEntryLine(parsed(R"({"text":"x"})")));
}

TEST(Preview, PlainTextCleansMarkdown)
{
    const std::pair<const char*, const char*> cases[] = {
        {"## Plan\n- **Buy** [milk](notes.md)\n- done", "Plan Buy milk done"},
        {"snake_case_name", "snake_case_name"},
        {"see ![a chart](c.png) here", "see a chart here"},
        {"> quoted\n1. first\n2) second", "quoted first second"},
        {"`code` and ~~old~~ *it* _em_", "code and old it em"},
        {"a $$x^2$$ b \\(y\\) \\[z\\] costs \\$5", "a x^2 b y z costs $5"},
        {"| a | b |\n|---|---|", "a b --- ---"},
        {"# Title\u2028## Next", "Title Next"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Preview::plainText(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

TEST(Preview, PlainTextCutsLongTextsToTwoThousandCharacters)
{
    const QString text = QString(2500, u'a') + QStringLiteral(" tail");
    EXPECT_EQ(Preview::plainText(text), QString(2000, u'a'));
    // Characters, not code units: an emoji counts once.
    const QString emoji = QString::fromUtf8("👍");
    QString many;
    for (int i = 0; i < 2001; ++i)
        many += emoji;
    EXPECT_EQ(Preview::plainText(many).size(), 4000);
}

TEST(Preview, FlattenJoinsTrimmedLines)
{
    EXPECT_EQ(Preview::flatten(QString::fromUtf8("**a**\r\n\t b `c`\u2029\u00a0__d__ \u000b")), u"a b c d");
}

TEST(Preview, FileDisplayNames)
{
    const std::pair<QString, QString> cases[] = {
        {"my_report-final.pdf", "My report-final"},
        {"design-doc-final.docx", "Design doc final"},
        {"archive.tar.gz", "Archive.tar"},
        {".env", ".env"},
        {QString(32, u'a') + ".xlsx", "Spreadsheet"},
        {QString(32, u'F') + ".pdf", "PDF"},
        {QString(32, u'0') + ".zip", "File"},
        {QString(31, u'0') + ".zip", QString(31, u'0')},
        {"photo.jpeg2000", "Photo.jpeg2000"},
        {"v1.22", "V1.22"},
        {"___.md", "___.md"},
        {"ßtraße.txt", "SStraße"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(pelmar::fileDisplayName(name), expected) << name.toStdString();
}

TEST(Preview, FileNameFromPath)
{
    EXPECT_EQ(pelmar::fileNameFromPath("https://x.test/a/b%20c.txt/"), u"b c.txt");
    EXPECT_EQ(pelmar::fileNameFromPath(""), u"");
    EXPECT_EQ(pelmar::fileNameFromPath("///"), u"///");
    EXPECT_EQ(pelmar::fileNameFromPath("a/100%.txt"), u"100%.txt");
    EXPECT_EQ(pelmar::fileNameFromPath("a/%FF.txt"), u"%FF.txt");
}

TEST(Preview, SubtitleChoosesTheFirstLineThatApplies)
{
    Agent a;
    a.id = "a";
    a.description = "Helps";
    EXPECT_EQ(a.subtitle(), u"Helps");
    a.lastMessagePreview = "**bold**";
    EXPECT_EQ(a.subtitle(), u"bold");
    a.lastEntry = parsed(R"({"kind":"link","url":"u"})");
    EXPECT_EQ(a.subtitle(), u"Sent a link · u");
    a.awaitingUserResponse = true;
    a.waitingReason = "";
    EXPECT_EQ(a.subtitle(), u"Sent a link · u");
    a.waitingReason = "approve";
    EXPECT_EQ(a.subtitle(), u"Waiting for you: approve");
}

TEST(Preview, JoinedLineNamesTheAgentVerbatim)
{
    EXPECT_EQ(pelmar::JoinedCard::headline("Mia"), u"Mia just joined your team");
    EXPECT_EQ(pelmar::JoinedCard::headline("%2"), u"%2 just joined your team");
}

} // namespace PreviewTests
