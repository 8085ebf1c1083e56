/*
 * Checks the small values that cards are built from: question options, call lines, cloud agent
 * details and flight offers. Each test feeds JSON or text to a reader and compares the result,
 * with broken entries mixed in among good ones to show which are skipped and which fall back to a
 * default. The flight tests build their text in two steps, first the offers as JSON and then the
 * fence around them. Nothing is kept from one test to the next.
 */
#include "core/voice/CallLine.h"
#include "core/transcript/CloudAgentInfo.h"
#include "core/requests/FlightsCard.h"
#include "core/transcript/QuestionCard.h"
#include "core/wire/JSON.h"

#include <gtest/gtest.h>

namespace CardValuesTests {

using namespace pelmar;

TEST(CardValues, QuestionOptionsAndAnswers)
{
    // Of eight entries three are kept. An option needs a label that is not empty, so a value alone
    // is not enough, while a bare string serves as both label and value.
    const auto options = QuestionOption::listFromJSON(JSON::array({
        "", JSON::object({{"label", ""}}), JSON::object({{"value", "x"}}), 4, JSON(), "Plain",
        JSON::object({{"label", "Apple"}, {"value", "a"}, {"style", "danger"}, {"description", ""}}),
        JSON::object({{"label", "Banana"}, {"value", ""}, {"style", "Primary"}}),
    }));
    ASSERT_EQ(options.size(), 3);
    EXPECT_EQ(options[0], QuestionOption("Plain", std::nullopt, QString("Plain")));
    EXPECT_EQ(options[1], QuestionOption("Apple", std::nullopt, QString("a"), QuestionOption::Style::Danger));
    // An empty value falls back to the label, so an answer can still be matched to its option.
    EXPECT_EQ(options[2].value, "Banana");
    EXPECT_EQ(options[2].style, QuestionOption::Style::Plain);

    QuestionCard card{"Which?", std::nullopt, {QuestionOption("Apple", std::nullopt, QString("a")),
                                                QuestionOption("Banana", std::nullopt, QString("b"))}};
    // An answer holds one value a line. "b" is turned into its label, the empty line is dropped,
    // and "c", which matches no option, stays as written.
    EXPECT_EQ(card.answerText("b\n\nc"), "Banana, c");
    EXPECT_TRUE(card.isOpen());
    card.answer = "a";
    EXPECT_FALSE(card.isOpen());
    // The answer is cleared first so that the dismissal alone has to close the card.
    card.answer.reset();
    card.isDismissed = true;
    EXPECT_FALSE(card.isOpen());
}

TEST(CardValues, CallLinesSkipWhatDoesNotRead)
{
    // Only an object with text that is a string and not empty makes a line. The text is not
    // trimmed, and "User" with a capital does not count as the user.
    const auto lines = CallLine::listFromJSON(JSON::array({
        JSON::object({{"text", ""}}), JSON::object({{"text", 3}}), "hello",
        JSON::object({{"text", " hi "}, {"speaker", "user"}}), JSON::object({{"text", "yo"}, {"speaker", "User"}}),
    }));
    EXPECT_EQ(lines, (QList<CallLine>{{true, " hi "}, {false, "yo"}}));
}

TEST(CardValues, CloudAgentInfoReading)
{
    // An object without members is still an agent, with default values; only something that is not
    // an object gives nothing.
    EXPECT_EQ(*CloudAgentInfo::fromJSON(JSON::object({})), CloudAgentInfo::placeholder());
    EXPECT_FALSE(CloudAgentInfo::fromJSON(JSON("x")));
    const auto info = CloudAgentInfo::fromJSON(JSON::object({
        {"status", "Running"}, {"prNumber", 12.5}, {"filesChanged", "3"}, {"linesAdded", -4},
        {"prUrl", "https://github.com/o/r/pull/13"}, {"name", "  fixer "},
    }));
    ASSERT_TRUE(info);
    // Status words are matched with case. An unknown status counts as live, so a word this code
    // does not know does not end the agent's run on the card.
    EXPECT_EQ(info->status, CloudAgentInfo::Status::Unknown);
    EXPECT_TRUE(info->isLive());
    EXPECT_EQ(info->pullRequestNumber, 13);
    // The count came as the string "3", which is not read as a number, and a count of 0 has no
    // text to show.
    EXPECT_EQ(info->filesChanged, 0);
    EXPECT_FALSE(info->filesChangedText());
    EXPECT_EQ(info->linesAdded, -4);
    EXPECT_EQ(info->name, "fixer");
    // There is an address but nothing said about its state, hence "unknown". Further down, an
    // address that is refused leaves no pull request, and the word is "none".
    EXPECT_EQ(info->pullRequestWord(), "unknown");
    for (const JSON& bad : {JSON(0), JSON(-3), JSON("7")})
        EXPECT_FALSE(CloudAgentInfo::fromJSON(JSON::object({{"prNumber", bad}}))->pullRequestNumber);
    // A pull request address the card would open must be https.
    EXPECT_EQ(CloudAgentInfo::fromJSON(JSON::object({{"prUrl", "javascript:alert(1)"}}))->pullRequestURL, "");
    EXPECT_EQ(CloudAgentInfo::fromJSON(JSON::object({{"prUrl", "http://x.io/1"}}))->pullRequestWord(), "none");
    EXPECT_EQ(CloudAgentInfo::fromJSON(JSON::object({{"filesChanged", 1}}))->filesChangedText(), "1 file changed");
    EXPECT_EQ(CloudAgentInfo::fromJSON(JSON::object({{"filesChanged", 4}}))->filesChangedText(), "4 files changed");
}

TEST(CardValues, CloudAgentPolling)
{
    CloudAgentInfo finished;
    finished.status = CloudAgentInfo::Status::Finished;
    CloudAgentInfo running;
    running.status = CloudAgentInfo::Status::Running;
    // The first argument is the latest result and the second the last details known. A running
    // agent is asked again after 5.
    EXPECT_EQ(CloudAgentInfo::pollDelay(running, std::nullopt), 5.0);
    EXPECT_EQ(CloudAgentInfo::pollDelay(finished, std::nullopt), std::nullopt);
    // An empty result ends the polling, even if the agent was last seen running.
    EXPECT_EQ(CloudAgentInfo::pollDelay(CloudAgentInfo::Empty{}, running), std::nullopt);
    // A failure alone does not end it. With nothing known the wait is the long one, with a running
    // agent the usual 5, and after a finished one there is nothing left to ask for.
    EXPECT_EQ(CloudAgentInfo::pollDelay(CloudAgentInfo::Failed{}, std::nullopt), 60.0);
    EXPECT_EQ(CloudAgentInfo::pollDelay(CloudAgentInfo::Failed{}, running), 5.0);
    EXPECT_EQ(CloudAgentInfo::pollDelay(CloudAgentInfo::Failed{}, finished), std::nullopt);

    // The slash in the id must be escaped as %2F, or it would split the id into two path segments.
    // The closing slash of the base address is not doubled.
    const auto page = CloudAgentInfo::agentPageURL("bc/1 x", "https://app.example/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->toString(QUrl::FullyEncoded), "https://app.example/agents/bc%2F1%20x");
}

namespace {

QString block(const QString& body)
{
    return QStringLiteral("```pelmar-flights\n") + body + QStringLiteral("\n```");
}

// Each offer has a price of the wrong type and one leg that is not an object. With withNull a null
// goes in before the third offer, so the list has n + 1 entries.
QString offers(int n, bool withNull = false)
{
    JSON::Array list;
    for (int i = 0; i < n; ++i) {
        if (withNull && i == 2)
            list.append(JSON());
        list.append(JSON::object({{"airline", QStringLiteral(" Air %1 ").arg(i)}, {"price", 120},
                                  {"legs", JSON::array({JSON::object({{"flight", "LH1"}}), 3})}}));
    }
    return QString::fromUtf8(JSON::object({{"title", " Flights "}, {"subtitle", "LIS · Test results"}, {"offers", JSON(list)}})
                                 .encodedData());
}

} // namespace

TEST(CardValues, FlightsBlock)
{
    // Eleven entries hold ten offers, and eight are kept. The null is skipped before the limit is
    // counted, otherwise only seven would be left, and "Air 2" keeps index 2.
    const auto card = FlightsCard::fromText("  " + block(offers(10, true)) + "\n");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->offers.size(), 8);
    EXPECT_EQ(card->offers[2].airline, "Air 2");
    EXPECT_EQ(card->offers[0].price, ""); // a number is not a string
    EXPECT_EQ(card->offers[0].legs.size(), 1);
    EXPECT_EQ(card->title, "Flights");
    EXPECT_TRUE(card->isTest);

    // The block must be the whole message and hold at least one offer that reads. In turn: text
    // before, text after, a word on the fence line, a second fence inside, no offers, none that
    // read, broken JSON and no body.
    const QStringList bad = {"Here: " + block(offers(1)), block(offers(1)) + " thanks",
                                QStringLiteral("```pelmar-flights extra\n") + offers(1) + "\n```",
                                block("```\n" + offers(1)), block("{\"offers\": []}"), block("{\"offers\": [1]}"),
                                block("{nope"), QStringLiteral("```pelmar-flights```")};
    for (const QString& text : bad)
        EXPECT_FALSE(FlightsCard::fromText(text)) << text.toStdString();
}

TEST(CardValues, AirlineMonograms)
{
    // The first two letters in capitals, except that a leading "Air" is passed over: "Air France"
    // gives "FR" and not "AI". An empty name gives a question mark.
    EXPECT_EQ(FlightOffer::airlineMonogram("British Airways"), "BR");
    EXPECT_EQ(FlightOffer::airlineMonogram("Air France"), "FR");
    EXPECT_EQ(FlightOffer::airlineMonogram("American Airlines"), "AM");
    EXPECT_EQ(FlightOffer::airlineMonogram("Delta"), "DE");
    EXPECT_EQ(FlightOffer::airlineMonogram(""), "?");
}

} // namespace CardValuesTests
