/*
 * Checks how an entry is put into a few words when it is quoted or heads a thread. replyPreview
 * sorts the entry into a kind, and replyLine, replyPlaceholder and threadTitle give the short text
 * for a quote, an input field and a title. The remaining tests cover the wording of cards,
 * clipping to a length, and telling file names and pictures apart. Entries go in by pointer, and
 * null stands for a target that is not there.
 */
#include "TranscriptFixtures.h"

#include "core/transcript/ReplyPreview.h"

#include <gtest/gtest.h>

namespace ReplyPreviewTests {

using namespace pelmar;
using namespace Qt::StringLiterals;
using test::entry;
using P = Chat::ReplyPreview;

namespace {

// The type is set last, so the message is an attachment whatever type it was given.
Entry attachment(JSON message)
{
    return entry("e", "send-message", JSON::object({{"message", message.setting("type", "attachment")}}));
}

} // namespace

TEST(ReplyPreview, Classification)
{
    EXPECT_EQ(Chat::replyPreview(nullptr), P{P::Missing{}});
    // Content that is not a string reads as empty text. The entry still exists, so its line is
    // "(empty)" and not "(deleted)".
    const Entry numberContent = entry("e", "message", JSON::object({{"content", 5}}));
    EXPECT_EQ(Chat::replyPreview(&numberContent), P{P::Text{""}});
    EXPECT_EQ(Chat::replyLine(&numberContent, 72), "(empty)");

    // A send-message entry without a message is quoted as deleted, while its title falls back to a
    // general word.
    const Entry noMessage = entry("e", "send-message");
    EXPECT_EQ(Chat::replyLine(&noMessage, 72), "(deleted)");
    EXPECT_EQ(Chat::threadTitle(&noMessage), "Thread");

    // With neither a file name nor a file extension in the address, the attachment counts as a
    // link and is shown by its host.
    const Entry link = attachment(JSON::object({{"url", "https://files.example.com/x"}}));
    EXPECT_EQ(Chat::replyPreview(&link), P{P::Link{"https://files.example.com/x"}});
    EXPECT_EQ(Chat::replyLine(&link, 72), "files.example.com");
    EXPECT_EQ(Chat::replyPlaceholder(&link), "Reply to link…");

    // The address is as bare as the link's above; the file name alone makes this a picture, and
    // the upper case of its extension does not matter.
    const Entry photo = attachment(JSON::object({{"url", "https://x.io/x"}, {"file_name", "Cat.JPG"}}));
    EXPECT_EQ(Chat::replyLine(&photo, 72), "Photo");
    EXPECT_EQ(Chat::replyPlaceholder(&photo), "Reply to attachment…");
    const Entry pdf = attachment(JSON::object({{"url", "https://x.io/x"}, {"file_name", "q3_report.pdf"}}));
    EXPECT_EQ(Chat::replyPreview(&pdf), (P{P::File{"https://x.io/x", QString("q3_report.pdf")}}));
    // The name is made readable: the extension goes, the underscore becomes a space and the first
    // letter a capital, so q3_report.pdf reads "Q3 report".
    EXPECT_EQ(Chat::replyLine(&pdf, 72), "Q3 report");
    EXPECT_EQ(Chat::replyPlaceholder(&pdf), "Reply to file…");

    const Entry localPicture = attachment(JSON::object({{"url", "/tmp/shot.png"}}));
    EXPECT_EQ(Chat::replyPreview(&localPicture), P{P::Image{"/tmp/shot.png"}});
    // An empty path still gives a file, without a name, rather than a missing target.
    const Entry emptyFile = entry("e", "user-attachment", JSON::object({{"file_path", ""}}));
    EXPECT_EQ(Chat::replyPreview(&emptyFile), (P{P::File{"", std::nullopt}}));

    const Entry plain = test::userText("e", "hello");
    EXPECT_EQ(Chat::replyPlaceholder(&plain), "Reply…");
}

TEST(ReplyPreview, CardLines)
{
    // Missing parts shorten a line instead of leaving holes: no title drops the colon, an empty
    // subject gives way to the body, and connector names that are empty or no strings are skipped.
    // An unknown type, no type and a value that is no object all end in "Message".
    const std::pair<JSON, const char*> cases[] = {
        {JSON::object({{"type", "cloud-agent"}, {"title", " \tFix CI\t "}}), "Cloud agent: Fix CI"},
        {JSON::object({{"type", "cloud-agent"}}), "Cloud agent"},
        {JSON::object({{"type", "email-draft"}, {"draft", JSON::object({{"subject", ""}, {"body", "Hi"}})}}), "Hi"},
        {JSON::object({{"type", "connectors"}, {"connectors", JSON::array({1, 2})}}), "Connect tools"},
        {JSON::object({{"type", "connectors"}, {"connectors", JSON::array({"Gmail", "", "Slack"})}}), "Connect Gmail, Slack"},
        {JSON::object({{"type", "connector"}, {"connector", "Gmail"}, {"variant", "connected"}}), "Gmail connected"},
        {JSON::object({{"type", "listener-connect"}, {"platform", "Slack"}}), "Connect GitHub"},
        {JSON::object({{"type", "auto-review-approval"}, {"approval", JSON::object({{"summary", "rm"}})}}), "Approval required: rm"},
        {JSON::object({{"type", "agent-joined"}, {"name", "Bo"}}), "Bo just joined your team"},
        {JSON::object({{"type", "purchase"}}), "Checkout"},
        {JSON::object({{"type", "mystery"}}), "Message"},
        {JSON::object({}), "Message"},
        {JSON(4), "Message"},
    };
    for (const auto& [message, line] : cases)
        EXPECT_EQ(Chat::cardLine(message), QString::fromUtf8(line)) << line;
}

TEST(ReplyPreview, ClippingAndTitles)
{
    EXPECT_EQ(Chat::clipLine("  a \n\n b  c ", 10), "a b c");
    // The ellipsis counts towards the length: three letters and the mark make 4.
    EXPECT_EQ(Chat::clipLine("abcdef", 4), "abc…");
    // Cutting to three characters leaves "ab ", and the space goes before the mark is added, so
    // the result is shorter than the limit.
    EXPECT_EQ(Chat::clipLine("ab cd", 4), "ab…");
    EXPECT_EQ(Chat::clipLine("abc", 0), "…");

    const QString forty(40, u'x');
    // Forty characters just fit a title.
    const Entry exact = test::userText("e", forty);
    EXPECT_EQ(Chat::threadTitle(&exact), forty);
    // These 48 characters are cut to 39 to leave room for the mark. That keeps the comma as the
    // last one, and it is dropped too, so 38 letters remain.
    const Entry comma = test::userText("e", QString(38, u'x') + ", and more");
    EXPECT_EQ(Chat::threadTitle(&comma), QString(38, u'x') + "…");
    const Entry markup = test::userText("e", "``");
    EXPECT_EQ(Chat::threadTitle(&markup), "Thread");
    EXPECT_EQ(Chat::replyLine(&markup, 96), "(empty)");

    // A heading after a carriage return or a line separator loses its marks
    // in titles and quotes too.
    const Entry heading = test::userText("e", u"Notes\r## Plan\u2028> agreed"_s);
    EXPECT_EQ(Chat::threadTitle(&heading), "Notes Plan agreed");
    EXPECT_EQ(Chat::replyLine(&heading, 96), "Notes Plan agreed");
}

TEST(ReplyPreview, FileNamesAndPictures)
{
    EXPECT_EQ(Chat::fileName("https://x.io/a/My%20File.pdf"), "My File.pdf");
    // A slash at the end is ignored, but the root has no other name than the slash itself.
    EXPECT_EQ(Chat::fileName("/tmp/dir/"), "dir");
    EXPECT_EQ(Chat::fileName("/"), "/");
    for (const char* yes : {"a/b.c/photo.webp", "C:\\pics\\ANIM.GIF", "x.JPG"})
        EXPECT_TRUE(Chat::isImageName(yes)) << yes;
    // A picture needs a name before its extension: ".png" has none, and "photo." has no extension.
    for (const char* no : {".png", "photo.", "notes.txt", ""})
        EXPECT_FALSE(Chat::isImageName(no)) << no;
}

// Quoted lines are kept between layouts: a later quote of the same text at
// another length must still be clipped to that length.
TEST(ReplyPreview, QuotesOfOneTextAtSeveralLengths)
{
    const Entry quoted = test::userText("e", "**one** two three four five six");
    // "one two" is 7 characters, and the mark makes 8; "one two three" is 13, and the mark makes
    // 14. Asking for 8 again after 14 would show a kept line that was reused without regard to its
    // length.
    EXPECT_EQ(Chat::replyLine(&quoted, 8), "one two…");
    EXPECT_EQ(Chat::replyLine(&quoted, 14), "one two three…");
    EXPECT_EQ(Chat::replyLine(&quoted, 8), "one two…");
    EXPECT_EQ(Chat::threadTitle(&quoted), "one two three four five six");
    EXPECT_EQ(Chat::replyLine(&quoted, 96), "one two three four five six");
}

} // namespace ReplyPreviewTests
