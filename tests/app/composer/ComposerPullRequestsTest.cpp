/*
 * Checks how pull requests are gathered for the composer, in two layers.
 * ComposerMenus::pullRequestLinks turns plain text into links, repeats included, and
 * ComposerLists::pullRequests walks a transcript and merges what it finds into one row per number.
 * The helpers build the input as raw JSON, the form in which entries are read. The tests work on
 * values alone and share no changing state, so they can run in any order.
 */
#include "app/composer/ComposerLists.h"

#include "core/agents/Entry.h"
#include "core/wire/JSON.h"

#include <gtest/gtest.h>

namespace ComposerPullRequestsTests {

using namespace pelmar;
using ComposerMenus::PullRequest;

namespace {

// Ends in a slash, so a case appends only the number and what follows it.
const QString gh = QStringLiteral("https://github.com/acme/app/pull/");

// A richText key is inserted only when one is given, because an entry that has one is read through
// its document instead of its content.
Entry message(const QString& id, const QString& content, std::optional<QString> richText = std::nullopt)
{
    JSON::Object raw{{"id", id}, {"kind", "message"}, {"content", content}};
    if (richText)
        raw.insert("richText", *richText);
    return Entry(id, "message", JSON(raw));
}

// The nodes are pasted in as raw JSON text, so they must be valid and separated by commas.
QString docWith(const QString& inlineNodes)
{
    return QStringLiteral(R"({"type":"doc","content":[{"type":"paragraph","content":[%1]}]})").arg(inlineNodes);
}

} // namespace

TEST(ComposerPullRequests, LinksInATextArePullRequestPages)
{
    struct Case {
        QString text;
        QList<PullRequest> expected;
    };
    // Closing punctuation and brackets stay out of the URL, while a path, query or fragment after
    // the number stays in. The host may be in capitals but the scheme may not, and "+9" reads as
    // 9. Zero, a number running into a letter, one too large for 64 bits and an empty path segment
    // give no link.
    const QList<Case> cases{
        {"see " + gh + "12.", {{12, gh + "12", {}}}},
        {gh + "12?!", {{12, gh + "12", {}}}},
        {"(" + gh + "3) <" + gh + "4>", {{3, gh + "3", {}}, {4, gh + "4", {}}}},
        {gh + "7/files?w=1#diff", {{7, gh + "7/files?w=1#diff", {}}}},
        {"https://www.GitHub.com/a/b/pull/+9", {{9, "https://www.GitHub.com/a/b/pull/+9", {}}}},
        {"https://github.com/acme/app/issues/12", {}},
        {gh + "0", {}},
        {gh + "12a", {}},
        {gh + "99999999999999999999", {}},
        {"https://github.com/acme//pull/5", {}},
        {"HTTPS://github.com/acme/app/pull/5", {}},
        {"https://gitlab.com/acme/app/pull/5", {}},
        {gh + "5 and " + gh + "5", {{5, gh + "5", {}}, {5, gh + "5", {}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposerMenus::pullRequestLinks(c.text), c.expected) << c.text.toStdString();

    // The review host's own form, when one is configured.
    EXPECT_EQ(ComposerMenus::pullRequestLinks(u"https://review.test/github/pr/o/r/31", u"review.test"),
              (QList<PullRequest>{{31, "https://review.test/github/pr/o/r/31", {}}}));
    EXPECT_TRUE(ComposerMenus::pullRequestLinks(u"https://review.test/github/pr/o/r/31", u"").isEmpty());
    // The configured host alone is not enough: the path has to name github too.
    EXPECT_TRUE(ComposerMenus::pullRequestLinks(u"https://review.test/gitlab/pr/o/r/31", u"review.test").isEmpty());
}

TEST(ComposerPullRequests, EachNamedOnceNewestPlaceMostTrustedData)
{
    EXPECT_TRUE(ComposerLists::pullRequests({}).isEmpty());

    const QString reference = docWith(
        R"({"type":"prReference","attrs":{"prNumber":12,"title":" Fix login ","url":"https://x.test/12"}})");
    const QList<Entry> entries{
        message("1", "old " + gh + "12"),
        message("2", "", reference),
        message("3", "middle " + gh + "12 and " + gh + "20"),
        Entry("4", "notice", JSON::object({{"id", "4"}, {"kind", "notice"}, {"text", QString("done: " + gh + "30")}})),
        Entry("5", "notice", JSON::object({{"id", "5"}, {"kind", "notice"}, {"text", ""}})),
        message("6", "newest " + gh + "12"),
    };
    const QList<PullRequest> found = ComposerLists::pullRequests(entries);
    // Number 12 occurs in entries 1, 2, 3 and 6. Entry 6, the newest, puts it first, but its URL
    // and trimmed title come from the reference in entry 2, which outranks plain links. Then come
    // 30 from entry 4 and 20 from entry 3.
    EXPECT_EQ(found, (QList<PullRequest>{{12, "https://x.test/12", "Fix login"}, {30, gh + "30", {}}, {20, gh + "20", {}}}));
}

TEST(ComposerPullRequests, SourcesByKind)
{
    // A document is read only through its nodes: its plain content is not.
    const QString nested = docWith(
        R"({"type":"bulletList","content":[{"type":"prReference","attrs":{"prNumber":8}}]},)"
        R"({"type":"text","text":"click here","marks":[{"type":"link","attrs":{"href":")" + gh + R"(41"}}]},)"
        R"({"type":"prReference","attrs":{"prNumber":0}},{"type":"prReference","attrs":{"prNumber":-3}},)"
        R"({"type":"prReference","attrs":{"prNumber":1e30}})");
    // Nodes are found at any depth and listed in reading order. 8 has no URL and keeps an empty
    // one, 41 comes from the link's href and not from its words, and 0, -3 and 1e30 are dropped.
    EXPECT_EQ(ComposerLists::pullRequests({message("1", gh + "77", nested)}),
              (QList<PullRequest>{{8, "", {}}, {41, gh + "41", {}}}));

    const JSON card = JSON::object({{"id", "c"},
                                    {"kind", "send-message"},
                                    {"message", JSON::object({{"type", "cloud-agent"}, {"bcId", "bc1"}, {"title", " T "}})}});
    const JSON text = JSON::object(
        {{"id", "t"}, {"kind", "send-message"}, {"message", JSON::object({{"type", "text"}, {"content", QString(gh + "9")}})}});
    // Without its card, a cloud agent message adds nothing.
    EXPECT_EQ(ComposerLists::pullRequests({Entry("c", "send-message", card), Entry("t", "send-message", text)}),
              (QList<PullRequest>{{9, gh + "9", {}}}));

    CloudAgentInfo info;
    info.pullRequestNumber = 9;
    info.pullRequestURL = gh + "9";
    const QList<PullRequest> withCard = ComposerLists::pullRequests(
        {Entry("c", "send-message", card), Entry("t", "send-message", text)}, {{"bc1", info}});
    // Both entries now name 9 and merge into one row. The title is the message's own " T ",
    // trimmed, since the card info sets none.
    EXPECT_EQ(withCard, (QList<PullRequest>{{9, gh + "9", "T"}}));
}

} // namespace ComposerPullRequestsTests
