#include "core/agents/Entry.h"
#include "core/requests/FlightBookingAnswer.h"
#include "core/requests/FlightPassengersCard.h"
#include "core/requests/FlightText.h"
#include "core/requests/FlightsCard.h"
#include "core/requests/ProductsCard.h"
#include "core/wire/JSON.h"

#include <QTimeZone>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace FlightCardsTests {

using namespace pelmar;

namespace {

Entry cardEntry(JSON top = JSON::object({}))
{
    return Entry(QStringLiteral("e1"), QStringLiteral("send-message"), top);
}

JSON flight(JSON::Array seats = {})
{
    return JSON::object({{"offerId", " off_1 "},
                         {"route", "SEA → DEN"},
                         {"depart", "2:30 PM"},
                         {"arrive", "6:40 AM +1"},
                         {"date", "Fri, Oct 16"},
                         {"stops", "Nonstop · 2h 40m"},
                         {"conditionsUrl", "http://airline.example/rules"},
                         {"lastFlightDate", "2030-06-15"},
                         {"passengers", JSON(std::move(seats))}});
}

Traveller goodTraveller()
{
    Traveller t = Traveller::blank("p1");
    t.title = Traveller::Title::Ms;
    t.gender = Traveller::Gender::F;
    t.givenName = "Ann";
    t.familyName = "Lee";
    t.bornOn = "1990-04-30";
    t.email = " ann@example.com ";
    t.phone = "+1 (206) 555-0100";
    return t;
}

const QDateTime checkedOn(QDate(2030, 1, 10), QTime(12, 0));

std::optional<QString> problemOf(const Traveller& t, bool passport = false,
                                 std::optional<QString> adultDate = std::nullopt)
{
    const auto problem = t.problem(passport, adultDate, checkedOn);
    return problem ? std::optional(problem->message) : std::nullopt;
}

TEST(FlightPassengersCard, ReadsTheFlightPrefillAndState)
{
    const JSON message = JSON::object(
        {{"type", "flight-passengers"},
         {"flight", flight({JSON::object({{"id", "p1"}}), JSON::object({{"id", "p2"}, {"type", "child"}}), JSON("x")})},
         {"prefill", JSON::array({JSON::object({{"given_name", "Ann"}}), JSON(3), JSON::object({{"email", "c@d.e"}})})}});
    const auto card = FlightPassengersCard::fromJSON(
        message, cardEntry(JSON::object({{"passengersState", "saved"}, {"passengersNames", JSON::array({"Ann", "", 4})},
                                         {"passengersNote", "  "}, {"passengersCheckoutId", " c9 "}})));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->flight.offerId, "off_1");
    EXPECT_EQ(card->flight.conditionsURL, std::nullopt);
    EXPECT_EQ(card->state, FlightPassengersCard::State::Saved);
    EXPECT_EQ(card->names, QStringList{"Ann"});
    EXPECT_EQ(card->note, std::nullopt);
    EXPECT_EQ(card->checkoutId, " c9 ");
    EXPECT_EQ(card->statusLine(), "Ann");
    EXPECT_EQ(card->flight.timesLine(), "Fri, Oct 16 · 2:30pm – 6:40am+1 · Nonstop");
    EXPECT_EQ(card->flight.travellerHeading(1), "Traveller 2 · Child");
    EXPECT_EQ(card->flight.adultCheckDate(0), "2030-06-15");
    EXPECT_EQ(card->flight.adultCheckDate(1), std::nullopt);
    EXPECT_EQ(card->flight.adultCheckDate(7), "2030-06-15");

    // Three prefills for two seats: the third is dropped, the ids are the seats'.
    const QList<Traveller> starting = card->startingTravellers();
    ASSERT_EQ(starting.size(), 2);
    EXPECT_EQ(starting[0].givenName, "Ann");
    EXPECT_EQ(starting[0].id, "p1");
    EXPECT_EQ(starting[1], Traveller::blank("p2"));

    const auto lone = FlightPassengersCard::fromJSON(JSON::object({{"flight", flight()}}), cardEntry());
    ASSERT_TRUE(lone);
    EXPECT_EQ(lone->flight.passengers, (QList<BookedFlight::Seat>{{"", "adult"}}));
    EXPECT_EQ(lone->state, FlightPassengersCard::State::Open);
    EXPECT_EQ(lone->flight.travellerHeading(0), "Adult");

    EXPECT_FALSE(FlightPassengersCard::fromJSON(
        JSON::object({{"flight", flight().setting("offerId", "OFF_1")}}), cardEntry()));
    EXPECT_FALSE(FlightPassengersCard::fromJSON(JSON::object({{"flight", flight().setting("route", " ")}}), cardEntry()));
}

TEST(Traveller, ChecksInOrderAndReportsTheFirstProblem)
{
    EXPECT_EQ(problemOf(goodTraveller()), std::nullopt);
    const QString forty(40, u'a');
    const struct {
        std::function<void(Traveller&)> change;
        std::optional<QString> message;
    } cases[] = {
        {[&](Traveller& t) { t.givenName = forty; }, std::nullopt},
        {[&](Traveller& t) { t.givenName = forty + u'a'; }, "Write the first name as on the ID."},
        {[](Traveller& t) { t.givenName = "Ann2"; }, "Write the first name as on the ID."},
        {[](Traveller& t) { t.givenName = "A_n"; }, "Write the first name as on the ID."},
        {[](Traveller& t) { t.givenName = "   "; }, "Write the first name as on the ID."},
        {[](Traveller& t) { t.familyName = "O'Brien-Élan de la"; }, std::nullopt},
        {[](Traveller& t) { t.title.reset(); t.gender.reset(); }, "Choose a title."},
        {[](Traveller& t) { t.bornOn = "2023-04-31"; }, "The date of birth isn't right."},
        {[](Traveller& t) { t.bornOn = "2023-4-30"; }, "The date of birth isn't right."},
        {[](Traveller& t) { t.bornOn = "2030-01-10"; }, "The date of birth isn't right."},
        {[](Traveller& t) { t.bornOn = "1899-12-31"; }, "The date of birth isn't right."},
        {[](Traveller& t) { t.bornOn = "1900-01-01"; }, std::nullopt},
        {[](Traveller& t) { t.email = "ann@example"; t.phone = "12"; }, "The email address isn't right."},
        {[](Traveller& t) { t.email = "ann@example.c"; }, "The email address isn't right."},
        {[](Traveller& t) { t.phone = "1 206 555 0100"; }, "The phone number needs its country code, like +1 206 555 0100."},
        {[](Traveller& t) { t.phone = "+0123456789"; }, "The phone number needs its country code, like +1 206 555 0100."},
        {[](Traveller& t) { t.phone = "+123456"; }, "The phone number needs its country code, like +1 206 555 0100."},
        {[](Traveller& t) { t.phone = "+1234567"; }, std::nullopt},
        {[](Traveller& t) { t.phone = "+123456789012345"; }, std::nullopt},
        {[](Traveller& t) { t.phone = "+1234567890123456"; }, "The phone number needs its country code, like +1 206 555 0100."},
        {[](Traveller& t) { t.passportNumber = "AB 12345"; t.passportCountry = "no"; t.passportExpires = "2030-01-11"; },
         std::nullopt},
        {[](Traveller& t) { t.passportNumber = "AB12345"; t.passportCountry = "NOR"; t.passportExpires = "2031-01-01"; },
         "Choose the passport's country."},
        {[](Traveller& t) { t.passportNumber = "AB12345"; t.passportCountry = "NO"; t.passportExpires = "2030-01-10"; },
         "That passport has expired."},
        {[](Traveller& t) { t.passportNumber = "AB12345"; t.passportCountry = "NO"; t.passportExpires = "soon"; },
         "That passport has expired."},
        {[](Traveller& t) { t.passportNumber = "AB\t12345"; }, "The passport number isn't right."},
    };
    for (const auto& c : cases) {
        Traveller t = goodTraveller();
        c.change(t);
        EXPECT_EQ(problemOf(t), c.message) << t.givenName.toStdString() << " " << t.bornOn.toStdString() << " "
                                           << t.phone.toStdString() << " " << t.passportNumber.toStdString();
    }

    Traveller spaces = goodTraveller();
    spaces.passportNumber = "   ";
    EXPECT_EQ(problemOf(spaces, true), "This airline needs the passport.");
    EXPECT_EQ(problemOf(spaces, false), std::nullopt);
}

TEST(Traveller, AdultsAreEighteenOnTheDayOfTheLastFlight)
{
    Traveller t = goodTraveller();
    t.bornOn = "2012-06-15";
    EXPECT_EQ(problemOf(t, false, "2030-06-15"), std::nullopt);
    t.bornOn = "2012-06-16";
    EXPECT_EQ(problemOf(t, false, "2030-06-15"),
              "An adult must be 18 or older on the day of the last flight; check the date of birth.");
    EXPECT_EQ(problemOf(t, false, std::nullopt), std::nullopt);
    EXPECT_EQ(problemOf(t, false, "2030-6-15"), std::nullopt);
    EXPECT_EQ(FlightPassengersCard::ageOn("2012-02-29", "2030-02-28"), 17);
    EXPECT_EQ(FlightPassengersCard::ageOn("2012-02-29", "2030-03-01"), 18);
}

TEST(Traveller, AnswerObject)
{
    Traveller t = goodTraveller();
    EXPECT_EQ(t.answerJSON(), JSON::object({{"id", "p1"}, {"title", "ms"}, {"gender", "f"}, {"given_name", "Ann"},
                                            {"family_name", "Lee"}, {"born_on", "1990-04-30"},
                                            {"email", "ann@example.com"}, {"phone_number", "+1 (206) 555-0100"}}));
    t.passportNumber = "ab123";
    t.passportCountry = "no";
    t.passportExpires = "2031-01-01";
    const JSON passport = t.answerJSON().value(u"passport").value_or(JSON());
    EXPECT_EQ(passport.value(u"issuing_country_code"), JSON("NO"));
}

TEST(FlightBookingAnswer, SuccessFailureAndTheTravellerItPointsAt)
{
    EXPECT_EQ(FlightBookingAnswer::parse(JSON::object({{"ok", true}, {"entryId", "e2"}, {"message", "x"}, {"index", 1}})),
              (FlightBookingAnswer{"e2", std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(FlightBookingAnswer::parse(JSON::object({{"ok", "true"}, {"entryId", "e2"}})).message, "That didn't work.");
    EXPECT_EQ(FlightBookingAnswer::parse(JSON::object({{"ok", true}, {"entryId", ""}, {"message", "No seats"}})).message,
              "No seats");
    EXPECT_EQ(FlightBookingAnswer::parse(std::nullopt).message, "The computer didn't answer. Try again in a moment.");
    for (const JSON& odd : {JSON(), JSON::array({}), JSON("ok")})
        EXPECT_EQ(FlightBookingAnswer::parse(odd), FlightBookingAnswer::saying("That didn't work."));
    EXPECT_EQ(FlightBookingAnswer::parse(JSON::object({{"message", "Bad date"}, {"index", 1}, {"field", "born_on"}})),
              (FlightBookingAnswer{std::nullopt, "Bad date", 1, "born_on"}));

    const struct {
        JSON index;
        std::optional<qint64> read;
        qsizetype shown; // with two travellers
    } indexes[] = {
        {JSON(1.5), 2, 0}, {JSON(-0.5), -1, 0}, {JSON(1e300), std::nullopt, 0},
        {JSON("1"), std::nullopt, 0}, {JSON(1), 1, 1}, {JSON(5), 5, 0},
    };
    for (const auto& c : indexes) {
        const FlightBookingAnswer answer = FlightBookingAnswer::parse(JSON::object({{"index", c.index}}));
        EXPECT_EQ(answer.index, c.read) << c.index.encodedData().toStdString();
        EXPECT_EQ(answer.travellerIndex(2), c.shown) << c.index.encodedData().toStdString();
    }
}

TEST(FlightText, DurationsAndClocks)
{
    EXPECT_EQ(FlightText::minutes("2h 40m"), 160);
    EXPECT_EQ(FlightText::minutes("45m"), 45);
    EXPECT_EQ(FlightText::minutes("3h"), 180);
    EXPECT_EQ(FlightText::minutes("90"), std::nullopt);
    EXPECT_EQ(FlightText::minutes("99999999999999999h"), std::nullopt);
    EXPECT_EQ(FlightText::minutes("1h 9223372036854775807m"), std::nullopt);
    EXPECT_EQ(FlightText::duration(125), "2h05m");
    EXPECT_EQ(FlightText::clock("6:40 AM +1", true), "6:40am+1");
    EXPECT_EQ(FlightText::clock("6:40 AM +1", false), "6:40am");
    EXPECT_EQ(FlightText::clock("noon", true), "noon");
}

TEST(ProductsCard, StarsAndWhatTheServiceRecorded)
{
    auto product = [](double rating) {
        return JSON::object({{"title", "Mug"}, {"url", "https://shop.example/mug"}, {"rating", rating}});
    };
    using Star = ProductsCard::Product::Star;
    const JSON message = JSON::object({{"products", JSON::array({product(4.25), product(3.75), JSON::object({{"title", "x"}, {"url", "http://a.b"}}),
                                                                 product(9)})}});
    const auto card = ProductsCard::fromJSON(
        message, cardEntry(JSON::object({{"productsBought", JSON::array({1, 2.5, "3"})}, {"productsBuying", 3}})));
    ASSERT_TRUE(card);
    ASSERT_EQ(card->products.size(), 3);
    EXPECT_EQ(card->products[0].stars(), (QList<Star>{Star::Full, Star::Full, Star::Full, Star::Full, Star::Half}));
    EXPECT_EQ(card->products[1].stars(), (QList<Star>{Star::Full, Star::Full, Star::Full, Star::Full, Star::Empty}));
    EXPECT_EQ(card->products[2].index, 3);
    EXPECT_EQ(card->products[2].rating, std::nullopt);
    EXPECT_EQ(card->bought, (QSet<qint64>{1, 3}));
    EXPECT_EQ(card->buying, std::nullopt); // already bought
    EXPECT_EQ(card->status(card->products[1]), ProductsCard::Status::Bought);
}

} // namespace

namespace {

FlightLeg leg(const QString& duration, const QString& layover = {}, const QString& heading = {})
{
    FlightLeg l;
    l.duration = duration;
    l.layover = layover;
    l.heading = heading;
    return l;
}

TEST(FlightOfferWording, TimesWaysAndFareLines)
{
    FlightOffer offer;
    offer.duration = "4h 35m";
    offer.stops = "1 stop · SMF 1h 05m";
    offer.depart = "2:30 PM";
    offer.arrive = "6:40 AM +1";
    offer.date = "Fri, Oct 16";
    EXPECT_EQ(offer.outboundTimes(), (FlightTimes{"2:30pm", "4h35m · 1 stop", "6:40am+1"}));

    offer.returnTimes = "Return 8:00 AM – 1:05 PM · 1 stop";
    offer.legs = {leg("1h"), leg("2h 35m", "1h 10m in Chicago", "Return · Sun, Oct 18"), leg("4h 20m")};
    EXPECT_EQ(offer.inboundTimes(), (FlightTimes{"8:00am", "8h05m · 1 stop", "1:05pm"}));
    offer.legs[1].layover.clear();
    EXPECT_EQ(offer.inboundTimes()->label, "1 stop");
    // Durations that would overflow a sum give no total rather than a wrapped one.
    offer.legs[1].layover = "1h 10m in Chicago";
    offer.legs[2].duration = "2147483647m";
    EXPECT_EQ(offer.inboundTimes()->label, "1 stop");
    offer.returnTimes = "return 8:00 AM – 1:05 PM · 1 stop";
    EXPECT_EQ(offer.inboundTimes(), std::nullopt);

    const QList<FlightWay> ways = offer.ways();
    ASSERT_EQ(ways.size(), 2);
    EXPECT_EQ(ways[0].title, "Outbound · Fri, Oct 16");
    EXPECT_EQ(ways[0].legs.size(), 1);
    EXPECT_EQ(ways[1].title, "Return · Sun, Oct 18");
    EXPECT_EQ(ways[1].legs.size(), 2);

    offer.refundable = "Refund minus $25.00";
    offer.changeable = "$99.00 fee";
    offer.bags = "1 carry-on";
    EXPECT_EQ(offer.fareLines(),
              (QStringList{"Refund minus $25.00 if you cancel", "Changes for a $99.00 fee", "1 carry-on"}));

    FlightLeg operated;
    operated.flight = "UA 1281 · operated by SkyWest";
    operated.carrier = "United Airlines";
    EXPECT_EQ(operated.flightLines(), (QStringList{"UA 1281 · United Airlines", "Operated by SkyWest"}));
    EXPECT_EQ(FlightText::layoverLine("1h 05m in Sacramento"), "1h 05m layover in Sacramento");
    const auto [width, height] = AirlineLogo::fit(300, 100, 40);
    EXPECT_NEAR(height, 36.8 / std::sqrt(10.0), 1e-9);
    EXPECT_NEAR(width, 3 * height, 1e-9);
}

} // namespace

} // namespace FlightCardsTests
