/*
 * Checks three kinds of content card: flight offers, a cloud agent's progress and a teammate who
 * joined. What a card hands on is caught on its way out: logo asks by a recording fetcher, web
 * links by a URL handler, and status reads by the fake backend's count of calls. Polling is tested
 * by stepping the app's time with advance() and counting again. The logo fetcher and the URL
 * handler are set after the base fixture is up and taken out before it goes down.
 */
#include "app/cards/CloudAgentCardView.h"
#include "app/cards/FlightsCardView.h"
#include "app/cards/JoinedCardView.h"
#include "app/kit/AirlineMark.h"
#include "app/kit/CardButton.h"
#include "app/kit/CardParts.h"
#include "app/kit/ContentParts.h"
#include "app/kit/StatusPill.h"
#include "app/shell/ChatParts.h"
#include "app/state/PaneState.h"
#include "app/state/Pictures.h"
#include "app/state/WindowState.h"
#include "core/search/FlightPane.h"
#include "core/store/AgentRoster.h"

#include "app/cards/CardTestData.h"

#include <QDesktopServices>
#include <QTest>
#include <QUrl>

#include <chrono>

namespace ContentCardsTests {

using namespace pelmar;
using namespace std::chrono_literals;

// Catches the addresses the cards hand the system.
class ContentOpened final : public QObject {
    Q_OBJECT

public:
    // In the order they were opened, repeats included, so the size tells how often a link was
    // followed.
    QList<QUrl> urls;
public Q_SLOTS:
    // The URL handler calls this by its name, so it has to stay a slot named open that takes one
    // QUrl. The Q_OBJECT it needs is why the moc output is included at the end.
    void open(const QUrl& url) { urls.append(url); }
};

// --- Flight offers ------------------------------------------------------------

FlightOffer contentOffer(const QString& airline, const QString& price, const QString& logo = {})
{
    // Only the airline, the price and the logo vary; the times, the length and the stops are alike
    // in all offers.
    FlightOffer offer;
    offer.airline = airline;
    offer.price = price;
    offer.logo = logo;
    offer.depart = "8:00 AM";
    offer.arrive = "11:05 AM";
    offer.duration = "3h 05m";
    offer.stops = "Nonstop";
    return offer;
}

// Records what the marks ask of the logo fetcher.
class ContentLogos final : public RemoteLogos {
public:
    // Asks nothing of its pictures (it answers every ask itself).
    ContentLogos() : RemoteLogos(pictures) {}
    Pictures pictures{nullptr};
    // One entry for each ask, the address and the scheme with a bar between, so a repeated ask
    // shows as well as one in the wrong scheme.
    QStringList asked;
    QCoro::Task<std::optional<QImage>> image(QUrl url, bool dark) override
    {
        // A QCoro task starts running when it is called, and nothing is awaited here, so the ask
        // is recorded and the picture ready by the time the call returns.
        asked.append(url.toString() + (dark ? "|dark" : "|light"));
        QImage square(64, 64, QImage::Format_ARGB32);
        square.fill(Qt::red);
        co_return square;
    }
};

TEST(FlightOfferRules, KeysAndInitials)
{
    // The key is the row's id and the offer's index, counted from 0. The pane tests below find
    // their flights by it.
    EXPECT_EQ(FlightPane::offerKey("r7", 2), "r7:2");
    EXPECT_EQ(FlightPane::offerKey("r42", 0), "r42:0");
    // Three words still give two letters, and an empty name gives a question mark, so a mark
    // always has something to draw in these cases.
    EXPECT_EQ(FlightOffer::airlineMonogram("Delta Air Lines"), "DL");
    EXPECT_EQ(FlightOffer::airlineMonogram("Qatar Airways"), "QA");
    EXPECT_EQ(FlightOffer::airlineMonogram(""), "?");
    // An https or data address is accepted, while http and ftp give nullopt. Without an address
    // the mark stays on its initials.
    EXPECT_EQ(AirlineMark::logoURL("http://logos.example.com/dl.png"), std::nullopt);
    EXPECT_EQ(AirlineMark::logoURL("ftp://x/y.png"), std::nullopt);
    EXPECT_TRUE(AirlineMark::logoURL("https://logos.example.com/dl.png"));
    EXPECT_TRUE(AirlineMark::logoURL("data:image/png;base64,AAAA"));
}

struct FlightsFixture : test::CardFixture {
    ContentLogos logos;
    void SetUp() override
    {
        test::CardFixture::SetUp();
        // Set after the base is up and before a card is made, so the first binding already asks
        // this fetcher.
        app.context->setLogos(&logos);
    }
    void TearDown() override
    {
        // The fetcher is a member of this fixture and is destroyed before the base's app, so the
        // context must not keep pointing at it.
        app.context->setLogos(nullptr);
        test::CardFixture::TearDown();
    }
    // The first offer has an http logo and the others https ones, so a card of two covers both
    // cases. Prices count up from $200.
    ChatRow::Flights card(int offers, const QString& title = "Flights to Denver")
    {
        ChatRow::Flights row{"r7", {}};
        row.card.title = title;
        for (int i = 0; i < offers; ++i)
            row.card.offers.append(contentOffer(i == 0 ? "Delta Air Lines" : "Qatar Airways", QString("$%1").arg(200 + i),
                                                i == 0 ? "http://logos.example.com/dl.png"
                                                       : "https://logos.example.com/qr.png"));
        return row;
    }
};

TEST_F(FlightsFixture, RowsOpenAndCloseThePaneByOfferKey)
{
    auto view = make<FlightsCardView>("r7", card(3), 680);
    ASSERT_EQ(view->rows().size(), 3);
    // Dividers lie between rows: three rows have two, and a single row, as bound at the end, has
    // none.
    EXPECT_EQ(view->dividerRects().size(), 2);
    EXPECT_TRUE(view->hasHeading());
    PaneState& pane = app.context->pane();

    QTest::mouseClick(view->rows()[2], Qt::LeftButton);
    ASSERT_TRUE(pane.isOpen());
    ASSERT_TRUE(pane.flight());
    // The last of three rows has index 2, hence r7:2.
    EXPECT_EQ(pane.flight()->key, "r7:2");
    EXPECT_EQ(pane.flight()->agentId, lines.agentId);
    EXPECT_TRUE(view->rows()[2]->isPressed());
    EXPECT_FALSE(view->rows()[1]->isPressed());

    // Another row moves the highlight; the shown one closes the pane.
    QTest::mouseClick(view->rows()[1], Qt::LeftButton);
    EXPECT_EQ(pane.flight()->key, "r7:1");
    EXPECT_TRUE(view->rows()[1]->isPressed());
    EXPECT_FALSE(view->rows()[2]->isPressed());
    QTest::mouseClick(view->rows()[1], Qt::LeftButton);
    EXPECT_FALSE(pane.isOpen());
    // Closed with its flight still set: nothing is highlighted.
    EXPECT_TRUE(pane.flight());
    EXPECT_FALSE(view->rows()[1]->isPressed());

    // The same widget is bound to fewer offers and an empty title, so the surplus rows, the
    // dividers and the heading all have to go.
    bind(*view, "r7", card(1, ""), 680);
    EXPECT_EQ(view->rows().size(), 1);
    EXPECT_TRUE(view->dividerRects().isEmpty());
    EXPECT_FALSE(view->hasHeading());
}

TEST_F(FlightsFixture, RowsStackWhenNarrowAndOnlySafeLogosAreFetched)
{
    auto view = make<FlightsCardView>("r7", card(2), 680);
    test::drainEvents();
    EXPECT_TRUE(view->rows()[0]->isWide());
    // Kept as a number, because the next binding lays the same row out anew.
    const int wideHeight = view->rows()[0]->height();
    bind(*view, "r7", card(2), 360);
    test::drainEvents();
    EXPECT_FALSE(view->rows()[0]->isWide());
    EXPECT_GE(view->rows()[0]->height(), wideHeight);

    // The http logo never reaches the fetcher; the https one does, again
    // for the other scheme, with the initials meanwhile.
    EXPECT_EQ(logos.asked, QStringList{"https://logos.example.com/qr.png|light"});
    EXPECT_FALSE(view->rows()[0]->mark()->picture());
    EXPECT_TRUE(view->rows()[1]->mark()->picture());
    setDark(true);
    // The id and the offers are the same as before, so the changed look alone must be enough to
    // ask again.
    view->bindIfChanged("r7", lines.agentId, card(2), qHash(QString("r7")), look());
    EXPECT_EQ(logos.asked.size(), 2);
    EXPECT_EQ(logos.asked.last(), "https://logos.example.com/qr.png|dark");
}

// Each window's marks ask its own fetcher: a second window with a fetcher
// of its own takes nothing from the first, and the first still asks its
// own after the second was made.
TEST_F(FlightsFixture, EachWindowsMarksAskItsOwnFetcher)
{
    test::AppHarness second(false);
    ContentLogos secondLogos;
    second.context->setLogos(&secondLogos);
    ChatControl secondControl(second.time, &second.context->flags());
    // This host is built from the second window's context, and that is what ties a card's marks to
    // that window's fetcher.
    RowHost secondHost{rowServices(*second.context), secondControl, {}};

    auto mine = make<FlightsCardView>("r7", card(2), 680);
    // make() builds on the fixture's own host, so the second window's card is made by hand and
    // only bound with the helper.
    FlightsCardView theirs(secondHost, nullptr);
    bind(theirs, "r7", card(2), 680);
    test::drainEvents();
    EXPECT_EQ(logos.asked, QStringList{"https://logos.example.com/qr.png|light"});
    EXPECT_EQ(secondLogos.asked, QStringList{"https://logos.example.com/qr.png|light"});

    // Changes the look of the fixture's own app; the second window keeps its own.
    setDark(true);
    mine->bindIfChanged("r7", lines.agentId, card(2), qHash(QString("r7")), look());
    test::drainEvents();
    EXPECT_EQ(logos.asked.size(), 2);
    EXPECT_EQ(secondLogos.asked.size(), 1) << "the first window's change asks nothing of the second's fetcher";
    EXPECT_TRUE(theirs.rows()[1]->mark()->picture());
}

// --- Cloud agent ------------------------------------------------------------------

struct CloudFixture : test::CardFixture {
    ContentOpened opened;
    void SetUp() override
    {
        test::CardFixture::SetUp();
        // URL handlers hold for the whole application, so this one has to be taken out again
        // before the receiver is gone.
        QDesktopServices::setUrlHandler("https", &opened, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler("https");
        test::CardFixture::TearDown();
    }
    void advance(std::chrono::milliseconds step) { app.advance(step); }
};

TEST_F(CloudFixture, PollsWhileRunningAndStopsWhenOver)
{
    // Given before the card is made, because the first ask already happens while make() shows it.
    backend->answer("rpc:getCloudAgentInfo",
                    JSON::object({{"name", ""}, {"status", "running"}, {"prNumber", 42}, {"filesChanged", 1},
                                  {"linesAdded", 10}, {"linesRemoved", 3}}));
    auto view = make<CloudAgentCardView>("c1", ChatRow::CloudAgent{"c1", "bc1"});
    test::drainEvents();
    EXPECT_EQ(backend->count("rpc:getCloudAgentInfo"), 1);
    // The answer has an empty name, no branch and no link: the title falls back to fixed words and
    // is disabled, and the branch line and the button are hidden.
    EXPECT_EQ(view->title()->text(), "Cloud agent");
    EXPECT_FALSE(view->title()->isEnabled());
    EXPECT_EQ(view->pill()->text(), "Running");
    EXPECT_FALSE(view->branch()->isVisibleTo(view.get()));
    EXPECT_EQ(view->pullRequestNumber()->text(), "PR #42");
    EXPECT_EQ(view->filesText()->text(), "1 file changed");
    EXPECT_FALSE(view->viewButton()->isVisibleTo(view.get()));
    // Its lines are measured, not left at an empty column's height.
    EXPECT_GT(view->heightForWidth(520), 3 * view->filesText()->sizeHint().height());

    // An unknown status keeps asking every 5 s.
    backend->answer("rpc:getCloudAgentInfo", JSON::object({{"status", "paused"}}));
    advance(5s);
    EXPECT_EQ(backend->count("rpc:getCloudAgentInfo"), 2);
    EXPECT_EQ(view->pill()->text(), "Status unavailable");
    // This answer has no file counts, and those of the answer before are not kept: a new answer
    // replaces the old one whole.
    EXPECT_FALSE(view->changeLine()->isVisibleTo(view.get()));

    backend->setFallback("rpc:getCloudAgentInfo",
                         {JSON::object({{"name", "Fix login"}, {"status", "finished"}, {"branchName", "fix/login"},
                                        {"prUrl", "https://github.com/acme/app/pull/7"}}),
                          {}, {}, {}});
    advance(5s);
    EXPECT_EQ(backend->count("rpc:getCloudAgentInfo"), 3);
    EXPECT_EQ(view->pill()->text(), "Done");
    EXPECT_TRUE(view->viewButton()->isVisibleTo(view.get()));
    // Two minutes would hold 24 asks at the 5 s pace, or two at the one-minute pace of a failure,
    // so an unchanged count shows that asking has ended.
    advance(120s);
    EXPECT_EQ(backend->count("rpc:getCloudAgentInfo"), 3);
    QTest::mouseClick(view->viewButton(), Qt::LeftButton);
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl("https://github.com/acme/app/pull/7"));
}

TEST_F(CloudFixture, FailuresRetryEachMinuteAndANonObjectStops)
{
    backend->fail("rpc:getCloudAgentInfo", std::runtime_error("down"));
    // A queued failure serves one call, and the fallback answers once none is left. The first two
    // calls fail, and the third gets an empty value.
    backend->setFallback("rpc:getCloudAgentInfo", {{}, {}, {}, {}});
    auto view = make<CloudAgentCardView>("c1", ChatRow::CloudAgent{"c1", "bc1"});
    test::drainEvents();
    EXPECT_EQ(backend->count("rpc:getCloudAgentInfo"), 1);
    EXPECT_EQ(view->pill()->text(), "Status unavailable");
    // Queued before the minute is up, so that the second call fails as well.
    backend->fail("rpc:getCloudAgentInfo", std::runtime_error("down"));
    // Stepping 59 s and then 1 s pins the wait to a full minute: no call before it, one at its
    // end.
    advance(59s);
    EXPECT_EQ(backend->count("rpc:getCloudAgentInfo"), 1);
    advance(1s);
    EXPECT_EQ(backend->count("rpc:getCloudAgentInfo"), 2);
    // The fallback answer is no object: reading stops.
    advance(60s);
    EXPECT_EQ(backend->count("rpc:getCloudAgentInfo"), 3);
    // Five more minutes would bring five more asks if the empty answer were treated as a failure.
    advance(300s);
    EXPECT_EQ(backend->count("rpc:getCloudAgentInfo"), 3);
}

TEST_F(CloudFixture, HidingStopsTheLoopAndShowingStartsItAgain)
{
    // A fallback and not a single answer, since this test leads to several calls.
    backend->setFallback("rpc:getCloudAgentInfo", {JSON::object({{"status", "creating"}}), {}, {}, {}});
    auto view = make<CloudAgentCardView>("c1", ChatRow::CloudAgent{"c1", "bc1"});
    test::drainEvents();
    EXPECT_EQ(backend->count("rpc:getCloudAgentInfo"), 1);
    view->hide();
    // At the 5 s pace, 30 s would bring six more asks if the loop went on while hidden.
    advance(30s);
    EXPECT_EQ(backend->count("rpc:getCloudAgentInfo"), 1);
    view->show();
    test::drainEvents();
    // Showing the card asks at once and does not wait for the next step of time.
    EXPECT_EQ(backend->count("rpc:getCloudAgentInfo"), 2);
    // A recycled card shows the entry's last answer at once.
    auto other = make<CloudAgentCardView>("c1", ChatRow::CloudAgent{"c1", "bc1"});
    EXPECT_EQ(other->pill()->text(), "Creating");
}

// --- Joined -------------------------------------------------------------------------

struct JoinedFixture : test::CardFixture {
    void SetUp() override
    {
        // The roster's answer has to be in place before the base connects to the backend, so the
        // base's SetUp() comes second here, unlike in the fixtures above.
        backend->setFallback(
            "listAgents",
            {JSON::object({{"agents", JSON::array({JSON::object({{"id", "a1"}, {"name", "Nora"}, {"avatarShape", "woman-02"}}),
                                                   JSON::object({{"id", "a2"}, {"name", "Omar"}, {"avatarDataUrl", "data:image/png;base64,iVBORw0KGgo="}})})}}),
             {}, {}, {}});
        test::CardFixture::SetUp();
        app.advance(0ms);
    }
};

TEST_F(JoinedFixture, ColoursFollowTheFaceAndButtonsTheRoster)
{
    // Without this agent the card would take the path of a missing one, and the checks below would
    // fail for the wrong reason.
    ASSERT_TRUE(app.roster().agent("a1"));
    auto view = make<JoinedCardView>("j1", ChatRow::Joined{"j1", JoinedCard{"a1", "Nora B", "Writes your briefs."}}, 460);
    // The card says "Nora B" and the roster "Nora"; while the agent is there, the roster's name is
    // used.
    EXPECT_EQ(view->headline(), "Nora just joined your team");
    ASSERT_TRUE(view->colours());
    // The backdrop #BFD8F2: top 16 % toward white, bottom 24 % and deep 55 % toward black.
    const RGB base = RGB::fromHex(u"#BFD8F2");
    // Channels run from 0 to 1. Toward white adds a share of what is left up to 1: red is 191 /
    // 255 = 0.749, and 0.749 + 0.251 times 0.16 gives 0.789. Toward black takes away a share of
    // the value itself.
    EXPECT_NEAR(view->colours()->top.r, base.r + (1 - base.r) * 0.16, 1e-9);
    EXPECT_NEAR(view->colours()->bottom.g, base.g * (1 - 0.24), 1e-9);
    EXPECT_NEAR(view->colours()->deep.b, base.b * (1 - 0.55), 1e-9);
    EXPECT_TRUE(view->goToChatButton()->isVisibleTo(view.get()));
    // With an agent the height is fixed. The two parts are scaled one by one and then added, so
    // 169 scaled at once need not give the same.
    EXPECT_EQ(view->height(), look().px(168) + look().px(1));

    // Missing from the roster: the card's name, no buttons, text height.
    auto gone = make<JoinedCardView>("j2", ChatRow::Joined{"j2", JoinedCard{"zz", "Zed", ""}}, 460);
    EXPECT_EQ(gone->headline(), "Zed just joined your team");
    EXPECT_FALSE(gone->hasAgent());
    EXPECT_FALSE(gone->colours());
    EXPECT_FALSE(gone->goToChatButton()->isVisibleTo(gone.get()));
    // No agent means no fixed height: the card shrinks to its text and has to come out below the
    // 168 of the full one.
    EXPECT_LT(gone->height(), look().px(168));
}

TEST_F(JoinedFixture, ViewProfileOnTheSelectedChatOnlyOpensThePane)
{
    // This agent has a picture and no avatar shape, so there are no colours to take from the face.
    auto view = make<JoinedCardView>("j1", ChatRow::Joined{"j1", JoinedCard{"a2", "Omar", ""}}, 460);
    EXPECT_FALSE(view->colours());
    WindowState& window = app.context->window();
    PaneState& pane = app.context->pane();
    QTest::mouseClick(view->viewProfileButton(), Qt::LeftButton);
    // Another chat has to be opened first, so the click selects it, counts one opening and leaves
    // the profile section as a request to the pane.
    EXPECT_EQ(window.selected(), QString("a2"));
    EXPECT_EQ(window.opened(), 1);
    EXPECT_TRUE(pane.isOpen());
    EXPECT_EQ(pane.request(), (PaneState::Request{"a2", PaneState::Section::profile}));

    // The pane is closed and the old request cleared by hand, so that a request found after the
    // next click could only be a new one.
    pane.setOpen(false);
    pane.setRequest(std::nullopt);
    QTest::mouseClick(view->viewProfileButton(), Qt::LeftButton);
    EXPECT_TRUE(pane.isOpen());
    // The chat is already selected, so the click opens the pane and nothing else: the count stays
    // at 1 and no request is made.
    EXPECT_EQ(window.opened(), 1);
    EXPECT_FALSE(pane.request());

    QTest::mouseClick(view->goToChatButton(), Qt::LeftButton);
    // Going to the chat counts as an opening even when that chat is the selected one.
    EXPECT_EQ(window.opened(), 2);
}

} // namespace ContentCardsTests

#include "ContentCardsTest.moc"
