/*
 * Builds a fixed sample transcript in memory, handing back a list of JSON entries timed from the
 * clock value the caller passes in. The builders work from the inside out: legs go into offers,
 * offers into a fenced block of text, products and purchases into message bodies, and a wrapper
 * gives each body an id and a time. Nothing here is stored between calls. An answer, a dismissal
 * or a finished order is set on the outer entry and not in the message, so one body can serve for
 * both an open and a settled card.
 */
#include "core/demo/DemoData.h"

#include <cmath>

// The "cards" chat: one entry of every card and message kind the chat
// draws, some still open, some answered, so each card can be seen and
// tried without a service.

namespace pelmar::DemoData {

namespace {

// A "send-message" entry whose message is `message`.
JSON card(const QString& id, double minutes, double now, JSON message)
{
    // Keys added later with setting on the returned value, such as respondedValue or
    // purchaseState, land at this level beside message, not inside it. Card content belongs under
    // message; what has happened to the card since belongs out here.
    return JSON::object({
        {"kind", "send-message"},
        {"id", id},
        {"message", std::move(message)},
        {"timestampMs", stamp(minutes, now)},
    });
}

// One string joined from adjacent literals, so each line needs its own \n and each block an empty
// line before the next. It goes through two heading levels, inline styles, nested and task
// bullets, a quote, a code fence, a table and a rule. The table's second row aligns the names left
// and the prices right.
const char* const markdownSample = "## A heading\n"
                                   "\n"
                                   "A paragraph with `inline code`, *italic*, ~~strikethrough~~ and a "
                                   "[link to Pelmar](https://pelmar.example). Bookkeeper and Researcher keep "
                                   "**Stripe** and Google Calendar in step.\n"
                                   "\n"
                                   "- A bullet\n"
                                   "  - A nested bullet\n"
                                   "- [ ] An open task\n"
                                   "- [x] A done task\n"
                                   "\n"
                                   "> A quote, set apart.\n"
                                   "\n"
                                   "```js\n"
                                   "console.log(\"launch\");\n"
                                   "```\n"
                                   "\n"
                                   "| Name | Price |\n"
                                   "|:-----|------:|\n"
                                   "| Tea | 3 |\n"
                                   "| Coffee | 4 |\n"
                                   "\n"
                                   "---\n"
                                   "\n"
                                   "### Smaller heading\n"
                                   "\n"
                                   "End.";

// Puts the carrier code into the image name, so "DL" gives a name ending in DL.png. The code is
// used as it stands, with no change of case, and both offers and legs come through here, so the
// two show the same picture.
QString logo(const char* code)
{
    return QStringLiteral("https://images.example/airlines/%1.png").arg(QLatin1StringView(code));
}

// Text for one flight leg. Callers fill it by position from a braced list, and nearly all fields
// are plain strings, so two swapped values still compile and simply show in the wrong place. Keep
// the field order in step with the calls below. The pointers are not owned; the callers here pass
// string literals.
struct LegText {
    const char *from, *fromCity, *to, *toCity, *depart, *arrive, *departDay, *arriveDay, *flight, *carrier, *code,
        *duration;
    // Set on the leg that ends at the stop, not on the one that leaves it. Left out of the list it
    // stays null.
    const char* layover = nullptr;
    // Comes last, so a leg with a heading but no layover must pass nullptr for the layover first,
    // as the JetBlue legs do.
    const char* heading = nullptr;
};

// Turns the text into a JSON object. Cabin is the same for every leg, and the carrier code is not
// written out itself but only used to form the logo.
JSON leg(const LegText& t)
{
    JSON::Object leg{
        {"from", t.from},         {"fromCity", t.fromCity},   {"to", t.to},
        {"toCity", t.toCity},     {"depart", t.depart},       {"arrive", t.arrive},
        {"departDay", t.departDay}, {"arriveDay", t.arriveDay}, {"flight", t.flight},
        {"carrier", t.carrier},   {"logo", logo(t.code)},     {"cabin", "Economy"},
        {"duration", t.duration},
    };
    // A null layover or heading leaves the key out altogether instead of writing a null, so a
    // reader can test for the key's presence.
    if (t.layover)
        leg.insert("layover", t.layover);
    if (t.heading)
        leg.insert("heading", t.heading);
    return JSON(std::move(leg));
}

// Text for the summary of an offer, filled by position like LegText, with the same need to keep
// the order. It has no optional fields; extras such as offerId and returnTimes are added by the
// caller with setting.
struct OfferText {
    const char *airline, *code, *price, *priceNote, *date, *from, *fromCity, *to, *toCity, *depart, *arrive,
        *duration, *stops, *refundable, *changeable, *bags;
};

// Joins the summary to its legs. Nothing is worked out from the legs: times, duration and stops
// are taken from the text as given, so a change to a leg must be made by hand in its offer too.
// The legs are taken by value and moved into the object.
JSON offer(const OfferText& t, JSON::Array legs)
{
    return JSON::object({
        {"airline", t.airline},   {"logo", logo(t.code)},       {"price", t.price},
        {"priceNote", t.priceNote}, {"date", t.date},           {"from", t.from},
        {"fromCity", t.fromCity}, {"to", t.to},                 {"toCity", t.toCity},
        {"depart", t.depart},     {"arrive", t.arrive},         {"duration", t.duration},
        {"stops", t.stops},       {"refundable", t.refundable}, {"changeable", t.changeable},
        {"bags", t.bags},         {"legs", std::move(legs)},
    });
}

// Flights travel as message text, not as a card: the JSON is put inside a code fence whose
// language tag marks it for the reader. The line breaks after the tag and before the closing fence
// keep the JSON on lines of its own. The bytes are read back as UTF-8 because the text holds
// characters such as the middle dot.
QString flightsBlock(const JSON& block)
{
    return QStringLiteral("```pelmar-flights\n") + QString::fromUtf8(block.encodedData()) + QStringLiteral("\n```");
}

// Four offers for a single day: three nonstop with one leg each, and one with a stop and two legs,
// so both layouts appear in one block.
QString oneWayFlights()
{
    // Shared by the offers and their legs, so the dates cannot drift apart. The block's subtitle
    // and the passenger form in cardsTranscript spell the same day out again and need changing
    // with it.
    const char* day = "Sat, Oct 10";
    // The only offer in this block that carries an offerId. The passenger form's summary line
    // names this route, day and price too, so keep them in step.
    JSON delta = offer({"Delta Air Lines", "DL", "$233.40", "Economy · Delta Main Basic", day, "SEA", "Seattle", "LAX",
                        "Los Angeles", "2:30 PM", "5:10 PM", "2h 40m", "Nonstop", "No refund",
                        "$75.00 fee", "Carry-on included"},
                       {leg({"SEA", "Seattle", "LAX", "Los Angeles", "2:30 PM", "5:10 PM", day, day, "DL 2417",
                             "Delta Air Lines", "DL", "2h 40m"})})
                     .setting("offerId", "off_0000DemoDeltaSeaLax");
    JSON alaska = offer({"Alaska Airlines", "AS", "$263.40", "Economy · Main", day, "SEA", "Seattle", "LAX",
                         "Los Angeles", "7:05 AM", "9:48 AM", "2h 43m", "Nonstop", "No refund", "Free",
                         "1 checked bag"},
                        {leg({"SEA", "Seattle", "LAX", "Los Angeles", "7:05 AM", "9:48 AM", day, day, "AS 1062",
                              "Alaska Airlines", "AS", "2h 43m"})});
    JSON frontier = offer({"Frontier Airlines", "F9", "$233.98", "Economy · Basic", day, "SEA", "Seattle", "LAX",
                           "Los Angeles", "6:00 AM", "8:35 AM", "2h 35m", "Nonstop", "No refund",
                           "$99.00 fee", "Personal item only"},
                          {leg({"SEA", "Seattle", "LAX", "Los Angeles", "6:00 AM", "8:35 AM", day, day, "F9 2151",
                                "Frontier Airlines", "F9", "2h 35m"})});
    // The legs add up to the summary: 10:15 AM plus 1h 50m is 12:05 PM, the 1h 5m wait leads to
    // 1:10 PM, and 1h 55m more gives 3:05 PM, 4h 50m in all. The layover sits on the first leg.
    JSON southwest = offer({"Southwest Airlines", "WN", "$243.20", "Economy · Wanna Get Away", day, "SEA", "Seattle",
                            "LAX", "Los Angeles", "10:15 AM", "3:05 PM", "4h 50m", "1 stop in Sacramento",
                            "Full refund", "Free", "2 checked bags"},
                           {leg({"SEA", "Seattle", "SMF", "Sacramento", "10:15 AM", "12:05 PM", day, day, "WN 1834",
                                 "Southwest Airlines", "WN", "1h 50m", "1h 5m in Sacramento"}),
                            leg({"SMF", "Sacramento", "LAX", "Los Angeles", "1:10 PM", "3:05 PM", day, day, "WN 2290",
                                 "Southwest Airlines", "WN", "1h 55m"})});
    // Offers are listed in the order given here, which follows neither price nor departure time:
    // $233.40, $263.40, $233.98, $243.20.
    return flightsBlock(JSON::object({
        {"title", "Seattle to Los Angeles"},
        {"subtitle", "Sat, Oct 10 · 1 adult"},
        {"test", false},
        {"offers", JSON::array({delta, alaska, frontier, southwest})},
    }));
}

// Round trips in the same block format. Both directions share one legs array, and the headings on
// the legs mark where each direction starts.
QString returnFlights()
{
    const char* out = "Fri, Oct 16";
    const char* back = "Sun, Oct 18";
    // The summary's times and duration describe the way out; the way back gets only returnTimes.
    // Times are local to each airport, so 7:00 AM to 3:35 PM is 8h 35m on the clock, less three
    // hours between the zones, which gives the 5h 35m shown. Going west the three hours are added:
    // 3h 25m becomes 6h 25m.
    JSON jetBlue = offer({"JetBlue", "B6", "$1,224.80", "2 adults · Economy · Blue Refundable", out, "SFO",
                          "San Francisco", "JFK", "New York", "7:00 AM", "3:35 PM", "5h 35m", "Nonstop", "Full refund",
                          "Free", "1 checked bag each"},
                         {leg({"SFO", "San Francisco", "JFK", "New York", "7:00 AM", "3:35 PM", out, out, "B6 416",
                               "JetBlue", "B6", "5h 35m", nullptr, "Outbound"}),
                          leg({"JFK", "New York", "SFO", "San Francisco", "6:15 PM", "9:40 PM", back, back, "B6 915",
                               "JetBlue", "B6", "6h 25m", nullptr, "Return"})})
                       .setting("returnTimes", "6:15 PM – 9:40 PM");
    // Nonstop one way and one stop back, so there are three legs. "Return" stands on the first leg
    // home only; the leg from Chicago has no heading and so continues that direction. returnTimes
    // runs from the first departure home, 5:00 PM, to the last arrival, 10:25 PM.
    JSON united = offer({"United Airlines", "UA", "$1,376.20", "2 adults · Economy · Flexible", out, "SFO",
                         "San Francisco", "EWR", "New York", "8:00 AM", "4:29 PM", "5h 29m", "Nonstop out, 1 stop back",
                         "Full refund", "Free", "1 checked bag each"},
                        {leg({"SFO", "San Francisco", "EWR", "New York", "8:00 AM", "4:29 PM", out, out, "UA 1871",
                              "United Airlines", "UA", "5h 29m", nullptr, "Outbound"}),
                         leg({"EWR", "New York", "ORD", "Chicago", "5:00 PM", "6:35 PM", back, back, "UA 2312",
                              "United Airlines", "UA", "2h 35m", "1h 5m in Chicago", "Return"}),
                         leg({"ORD", "Chicago", "SFO", "San Francisco", "7:40 PM", "10:25 PM", back, back, "UA 1450",
                              "United Airlines", "UA", "4h 45m"})})
                      .setting("returnTimes", "5:00 PM – 10:25 PM");
    return flightsBlock(JSON::object({
        {"title", "San Francisco to New York"},
        {"subtitle", "Fri, Oct 16 – Sun, Oct 18 · Refundable · 2 adults"},
        {"test", false},
        {"offers", JSON::array({jetBlue, united})},
    }));
}

// Shared by the product list and the purchase, so both cards show the same seller.
const char* const shopName = "Linen & Loom";
// The product and checkout addresses below write the domain out again instead of using this
// constant, so change them together.
const char* const shopDomain = "linenandloom.example";

// A message with three products that differ in how much they carry: the shirt has a list price,
// rating and description, the trousers have no list price, and the overshirt has a list price but
// no rating or description.
JSON products()
{
    // Holds the fields that the three products share; what only some have is chained on with
    // setting. The slug is the last part of the address, and the outer QString makes the joined
    // pieces one plain string before it goes into the JSON.
    auto product = [](const char* title, const char* slug, const char* price) {
        return JSON::object({
            {"title", title},
            {"price", price},
            {"url", QString(QStringLiteral("https://linenandloom.example/products/") + QLatin1StringView(slug))},
            {"domain", shopDomain},
            {"seller", shopName},
        });
    };
    // The price is what is asked now and listPrice the higher one before, $72.00 against $90.00.
    // The description holds markdown bold marks.
    JSON shirt = product("Linen shirt, white", "linen-shirt-white", "$72.00")
                     .setting("listPrice", "$90.00")
                     .setting("rating", 4.6)
                     .setting("reviewCount", 212)
                     .setting("description", "A relaxed shirt in **washed European linen**. It softens with every "
                                             "wash. Cut long enough to wear untucked.");
    JSON trousers = product("Linen trousers", "linen-trousers", "$96.00")
                        .setting("rating", 4.3)
                        .setting("reviewCount", 87)
                        .setting("description", "Straight-leg trousers in the same washed linen, with an **elastic "
                                                "back waist** and deep side pockets.");
    JSON overshirt = product("Linen overshirt, sage green", "linen-overshirt-sage", "$110.00")
                         .setting("listPrice", "$138.00");
    // The content line tells the list in words: two products by name "and 1 more" make the three
    // in the array. Adding a product means changing that count by hand.
    return JSON::object({
        {"type", "products"},
        {"content", "Linen shirt, white · $72.00; Linen trousers · $96.00; and 1 more"},
        {"products", JSON::array({shirt, trousers, overshirt})},
    });
}

// A purchase with its checkout details. Amounts are whole cents while the display strings are in
// dollars, and nothing here adds them up: 7200 for the shirt plus 800 for shipping must equal the
// amount of 8000, shown as "$80.00" in both total and content.
JSON shopPurchase()
{
    // Used both as the id of the first saved card and as the link's paymentMethodId, so the link
    // points at a card that is in the list. That card is also the one marked isDefault and the one
    // repeated under card.
    const char* visa = "pm_1DemoVisa4242Sig";
    return JSON::object({
        {"type", "purchase"},
        {"content", QString(QStringLiteral("Checkout at ") + QLatin1StringView(shopDomain) + QStringLiteral(" · $80.00"))},
        {"purchase",
         JSON::object({
             {"merchant", shopName},
             {"domain", shopDomain},
             {"url", "https://linenandloom.example/checkout"},
             {"amount", 8000},
             {"currency", "usd"},
             {"total", "$80.00"},
             {"items", JSON::array({JSON::object({{"name", "Linen shirt, white"},
                                                  {"quantity", 1},
                                                  {"unitAmount", 7200},
                                                  {"description", "Size M"}})})},
             {"totals", JSON::array({JSON::object({{"type", "subtotal"}, {"label", "Subtotal"}, {"amount", 7200}}),
                                     JSON::object({{"type", "shipping"}, {"label", "Shipping"}, {"amount", 800}})})},
             {"card", JSON::object({{"brand", "Visa"}, {"last4", "1234"}, {"name", "Visa Signature"}})},
             {"cards", JSON::array({JSON::object({{"id", visa},
                                                  {"brand", "Visa"},
                                                  {"last4", "1234"},
                                                  {"name", "Visa Signature"},
                                                  {"isDefault", true}}),
                                    JSON::object({{"id", "pm_1DemoMastercard1005"},
                                                  {"brand", "Mastercard"},
                                                  {"last4", "1005"},
                                                  {"name", "Mastercard Debit"}})})},
             {"test", true},
             {"link", JSON::object({{"credentialType", "card"},
                                    {"context", "Demo"},
                                    {"test", true},
                                    {"paymentMethodId", visa}})},
         })},
    });
}

// One traveller to prefill the passenger form. The given name and email come from Sample, as the
// sender and sign-off of the email draft do, so the cards speak of the same person.
JSON traveller()
{
    return JSON::object({
        {"given_name", Sample::firstName()},
        {"family_name", "Ellis"},
        {"email", Sample::email()},
        {"phone_number", "+14155550134"},
    });
}

// The flight counterpart of shopPurchase. It starts from the same flightOffer that the passenger
// form shows, so the form and the purchase are about one flight.
JSON flightPurchase()
{
    // formEntryId names the form's entry in cardsTranscript by its id, "x12f". Rename that entry
    // and this link has to follow.
    JSON flight = flightOffer()
                      .setting("travellers", JSON::array({Sample::fullName()}))
                      .setting("formEntryId", "x12f");
    return flightPurchaseMessage(flight, QStringLiteral("https://delta.example/contract-of-carriage"));
}

// A simple question with a row of choices. It has no place for help text or a custom answer, which
// is why the plan question is written out in full instead.
JSON question(const char* prompt, std::initializer_list<JSON> options)
{
    return JSON::object({{"type", "widget"},
                         {"widget", JSON::object({{"prompt", prompt}, {"options", JSON(JSON::Array(options))}})}});
}

// A choice with a label alone. One that needs a description is built by hand, as "Pro" is.
JSON option(const char* label)
{
    return JSON::object({{"label", label}});
}

} // namespace

// Returns the entries in the order they are to be read. The larger bodies are built first, so that
// the list at the end stays easy to scan.
QList<JSON> cardsTranscript(double now)
{
    // The fullest form of the question widget: help text, one option with a description beside one
    // without, and allowCustom set.
    JSON plan = JSON::object({
        {"type", "widget"},
        {"widget", JSON::object({
                       {"prompt", "Which plan should I buy?"},
                       {"helpText", "Both renew monthly."},
                       {"options", JSON::array({JSON::object({{"label", "Pro"}, {"description", "$100 a month"}}),
                                                option("Team")})},
                       {"allowCustom", true},
                   })},
    });
    // The body is plain text with its own line breaks, and ends with the sender's first name on
    // the last line.
    JSON refund = JSON::object({
        {"type", "email-draft"},
        {"draft", JSON::object({
                      {"from", Sample::email()},
                      {"to", JSON::array({"avery@northwind.example"})},
                      {"subject", "Your refund"},
                      {"body", QString(QStringLiteral("Hi Avery,\nYour September refund of $960 is on its way.\n"
                                                      "It should arrive in 5 to 10 days.\n") +
                                       Sample::firstName())},
                  })},
    });
    JSON slack = JSON::object({
        {"type", "slack-draft"},
        {"draft", JSON::object({{"workspace", "Quillfen"},
                                {"target", "#launch"},
                                {"body", "Pricing page moves to the fast-follow list."}})},
    });
    // Status is "pending", which leaves this approval open. The command is only text for the card;
    // nothing here runs it.
    JSON approval = JSON::object({
        {"type", "auto-review-approval"},
        {"approval", JSON::object({{"requestId", "r1"},
                                   {"surface", "shell"},
                                   {"summary", "Delete 3 files in ~/Downloads"},
                                   {"reason", "Cleaning up the exports you asked for."},
                                   {"status", "pending"},
                                   {"command", "rm ~/Downloads/export-*.csv"}})},
    });
    // The content line sums up the flight in words and is written by hand, so it does not follow a
    // change in flightOffer. There is one prefilled traveller.
    JSON form = JSON::object({
        {"type", "flight-passengers"},
        {"content", "Traveller details for Seattle to Los Angeles · Sat, Oct 10 · $233.40"},
        {"flight", flightOffer()},
        {"prefill", JSON::array({traveller()})},
    });

    // The minutes fall from 90 to 77 down the list and no two are alike; fractions such as 82.5
    // fit an entry between its neighbours without moving the rest. Ids must stay unique as well.
    // An answered question has respondedValue equal to one of its option labels, and a dismissed
    // one has widgetDismissed instead. x12p and x12q hold the same purchase message, and only the
    // three purchase keys on the second turn it into a finished order.
    return {
        JSON::object({{"kind", "message"},
                      {"id", "x0u"},
                      {"role", "user"},
                      {"content", "Show me everything you can send me."},
                      {"isStreaming", false},
                      {"timestampMs", stamp(90, now)}}),
        textEntry("x1", markdownSample, 89, now),
        card("x2", 88, now, plan),
        card("x3", 87, now, question("Send the reminder now?", {option("Yes"), option("Later")}))
            .setting("respondedValue", "Yes"),
        card("x4", 86, now, question("Archive the old tickets?", {option("Yes"), option("No")}))
            .setting("widgetDismissed", true),
        card("x5", 85, now, refund),
        card("x6", 84, now, slack),
        textEntry("x7", oneWayFlights(), 83, now),
        textEntry("x7r", returnFlights(), 82.5, now),
        card("x8", 82, now,
             JSON::object({{"type", "connector"},
                           {"variant", "connect"},
                           {"connector", "Linear"},
                           {"reason", "To read the launch tickets."}})),
        card("x8b", 81.5, now,
             JSON::object({{"type", "listener-connect"}, {"platform", "slack"}, {"reason", "so this routine can fire"}})),
        card("x9", 81, now, approval),
        card("x10", 80, now,
             JSON::object({{"type", "secret-request"},
                           {"secretRequest", JSON::object({{"label", "Stripe API key"},
                                                           {"description", "So I can read last month's payouts."}})}})),
        card("x11", 79, now,
             JSON::object({{"type", "text"},
                           {"content", "Sign in to the bank's site on the computer, then press I'm done."}}))
            .setting("boxRequestId", "box-1"),
        card("x12", 78, now, JSON::object({{"type", "cloud-agent"}, {"bcId", "bc-1"}})),
        card("x12o", 77.6, now, products()),
        card("x12p", 77.5, now, shopPurchase()),
        card("x12q", 77.4, now, shopPurchase())
            .setting("purchaseState", "ordered")
            .setting("purchaseOrder", "1042")
            .setting("purchaseNote", "Arrives Thu, Oct 18"),
        card("x12f", 77.3, now, form),
        card("x12g", 77.2, now, flightPurchase())
            .setting("purchaseState", "ordered")
            .setting("purchaseOrder", "RZPNX8")
            .setting("purchaseNote", "Booked with Delta Air Lines"),
        attachmentEntry("x13", "exports/Payouts September.pdf", 77, now),
    };
}

} // namespace pelmar::DemoData
