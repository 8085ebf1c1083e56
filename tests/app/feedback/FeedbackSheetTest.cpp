/*
 * Drives the feedback dialog by keys, clicks, drops and the clipboard against a fake backend, then
 * checks the page shown, the report built and the request sent. The fixture holds the app harness,
 * the backend and a parent window. A test that needs a connection calls signIn() before open().
 * The backend answers on the harness's clock, so a send stays in flight until a test moves that
 * clock, usually through the fixture's settle(). Pages change as the test answers the question,
 * goes back or submits, while the report carries over between them.
 */
#include "app/feedback/DesktopFeedbackSheet.h"
#include "app/feedback/private/FeedbackSheetParts.h"
#include "app/kit/SettingsBlocks.h"
#include "app/ui/Announcer.h"
#include "app/ui/Controls.h"
#include "app/ui/ProminentButton.h"
#include "app/ui/Theme.h"
#include "core/account/PelmarAPIError.h"
#include "core/gateway/GatewayError.h"
#include "core/store/ServiceLink.h"

#include "app/AppHarness.h"
#include "app/ReaderListening.h"
#include "support/FakeBackend.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace FeedbackSheetTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;
using Page = DesktopFeedbackSheet::Page;
using Kind = FeedbackSheets::Kind;

// A row takes items while their widths plus the gaps fit. With a gap of 8, two items of 100 make
// 208; a third would make 316, over 300, so it starts a new row. An item wider than the limit
// still gets a row to itself, as the 400 in 300 does, so no item is dropped.
TEST(FeedbackFlow, RowsWrapAndTheFirstItemAlwaysFits)
{
    using Row = DesktopFeedbackFlow::Row;
    // One input and its expected rows. Each Row lists item indexes, then the row's width and
    // height; the height is that of the tallest item, so 28 next to 30 gives 30.
    struct Case {
        QList<QSize> sizes;
        int width;
        QList<Row> rows;
    };
    // The case with the largest int as its width also guards the arithmetic: adding a gap or an
    // item to that limit would overflow. The last case says that no items make no rows, not one
    // empty row.
    const Case cases[] = {
        {{{100, 28}, {100, 30}, {100, 28}}, 300, {Row{{0, 1}, 208, 30}, Row{{2}, 100, 28}}},
        {{{400, 28}, {50, 28}}, 300, {Row{{0}, 400, 28}, Row{{1}, 50, 28}}},
        {{{100, 28}, {100, 28}}, std::numeric_limits<int>::max(), {Row{{0, 1}, 208, 28}}},
        {{}, 300, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopFeedbackFlow::rows(c.sizes, c.width, 8), c.rows) << c.width;

    // The same rule through real widgets. The items are children of host, which deletes them when
    // it leaves scope, so the bare new needs no matching delete.
    QWidget host;
    auto* flow = new DesktopFeedbackFlow(&host);
    flow->setFlowSpacing(8);
    for (int i = 0; i < 3; ++i) {
        auto* item = new QWidget(&host);
        item->setFixedSize(100, 28);
        flow->addWidget(item);
    }
    // Two items fit in the first row and the third wraps, so the height is 28 + 8 + 28 = 64: the
    // spacing counts between rows as well as between items.
    EXPECT_EQ(flow->heightForWidth(300), 28 + 8 + 28);
}

// Member order matters here: the backend is built with a pointer to the harness's clock, so h has
// to be declared before it and is destroyed after it.
class FeedbackSheetTest : public ::testing::Test {
protected:
    AppHarness h{false};
    // Sharing the harness's clock is what makes a delay given to the backend, such as 1s, run on
    // test time instead of real time.
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);
    QTemporaryDir files;
    // Parent of the sheets that open() makes. As a fixture member it outlives the sheets held in
    // the test bodies.
    QWidget window;

    void SetUp() override
    {
        // The window has to be shown as well as sized: a test clicks through its windowHandle(),
        // which is null until a native window exists.
        window.resize(900, 700);
        window.show();
    }

    // Connects the service with `agents` as the account's list. An empty array is still a
    // signed-in account, just one with no agent to offer.
    void signIn(JSON agents)
    {
        // The list is in place before connect() runs, so a request made while connecting already
        // finds it.
        backend->setFallback("listAgents", {JSON::object({{"agents", std::move(agents)}}), nullptr, 0ms, nullptr});
        run(h.service().connect(backend));
        h.advance(0ms);
    }

    // The caller owns the sheet although it also has a parent. Destroying it through the
    // unique_ptr takes it off the window's child list, so it isn't deleted twice.
    std::unique_ptr<DesktopFeedbackSheet> open(Kind kind)
    {
        auto sheet = std::make_unique<DesktopFeedbackSheet>(h.store(), h.context->theme(), kind, &window);
        sheet->show();
        return sheet;
    }

    // Writes a plain red PNG into the temporary directory and returns its path. The content is the
    // same each time, so a test that must tell pictures apart gives them different sizes. Reusing
    // a name overwrites the earlier file.
    QString picture(const QString& name, QSize size = {40, 30})
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = files.filePath(name);
        image.save(path, "PNG");
        return path;
    }

    // The key goes to the widget named, not to whichever has the focus. Tests of focus therefore
    // pass the focus widget themselves.
    void key(QWidget* at, int code, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(at, Qt::Key(code), mods);
    }

    // Waits until no send is running and no screenshot is being read. Each poll moves the test
    // clock by 100ms and qWaitFor handles events in between, so an answer due in 1s arrives after
    // about ten polls. The 5000 is real milliseconds; false means the work didn't end in time,
    // which is why callers assert on the result.
    bool settle(DesktopFeedbackSheet& sheet)
    {
        return QTest::qWaitFor([&] {
            h.advance(100ms);
            return !sheet.sending() && sheet.readingScreenshots() == 0;
        }, 5000);
    }
};

TEST_F(FeedbackSheetTest, TheFeedbackKindOpensOnItsPageWithoutAnAgentQuestionForJobAgents)
{
    // Three agents, each with a different reason not to be offered: a group, one hidden from the
    // sidebar and one with a purpose. With none left to choose, the sheet has no agent menu at
    // all.
    signIn(JSON::array({JSON::object({{"id", "g"}, {"name", "Team"}, {"isGroup", true}}),
                        JSON::object({{"id", "h"}, {"name", "Hid"}, {"isHiddenFromSidebar", true}}),
                        JSON::object({{"id", "s"}, {"name", "Saver"}, {"purpose", "disk-saver"}})}));
    auto sheet = open(Kind::feedback);
    EXPECT_EQ(sheet->page(), Page::feedback);
    EXPECT_TRUE(sheet->backButton()->isHidden());
    EXPECT_FALSE(sheet->closeButton()->isHidden());
    EXPECT_EQ(sheet->agentMenu(), nullptr);
    EXPECT_EQ(sheet->titleLabel()->text(), "Send Feedback");
    EXPECT_FALSE(sheet->primaryButton()->isEnabled()) << "nothing written";
    // Spaces alone count as nothing written, so the button stays off.
    sheet->editor()->setText(QStringLiteral("   "));
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    sheet->editor()->setText(QStringLiteral("Nice"));
    EXPECT_TRUE(sheet->primaryButton()->isEnabled());

    // Text beyond 5000 characters is cut, set or pasted.
    sheet->editor()->setText(QString(6000, u'x'));
    EXPECT_EQ(sheet->editor()->text().size(), 5000);
    EXPECT_EQ(sheet->report().message.size(), 5000);
    EXPECT_FALSE(sheet->editor()->placeholderShown());
    sheet->editor()->setText(QString());
    EXPECT_TRUE(sheet->editor()->placeholderShown());
    // Two different letters show which end is cut. The editor was emptied just before, so the
    // paste has the full 5000: all 3000 of the first letter stay and 2000 of the second, with the
    // tail dropped.
    QGuiApplication::clipboard()->setText(QString(3000, u'a') + QString(3000, u'b'));
    key(sheet->editor()->field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(sheet->report().message, QString(3000, u'a') + QString(2000, u'b'));
}

// Walks from the question to the issue page, back, and forward again with the other answer. The
// second answer must replace the first while the text, topics and screenshot stay.
TEST_F(FeedbackSheetTest, TheIssueKindAsksFirstAndBackKeepsWhatWasWritten)
{
    signIn(JSON::array({}));
    auto sheet = open(Kind::issue);
    EXPECT_EQ(sheet->page(), Page::question);
    EXPECT_TRUE(sheet->backButton()->isHidden());
    // Return sent to the sheet itself gives the including answer, the same as its primary button.
    key(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(sheet->page(), Page::issue);
    EXPECT_TRUE(sheet->report().includesDiagnostics) << "Return includes";
    EXPECT_TRUE(sheet->showsBack());
    EXPECT_FALSE(sheet->backButton()->isHidden());
    sheet->editor()->setText(QStringLiteral("It froze"));
    // Chips are found by topic id, so the test doesn't depend on their wording.
    const QList<DesktopFeedbackChip*> chips = sheet->findChildren<DesktopFeedbackChip*>();
    const auto chats = std::find_if(chips.begin(), chips.end(),
                                    [](const DesktopFeedbackChip* chip) { return chip->topic().id == "Chats"; });
    ASSERT_NE(chats, chips.end());
    QTest::mouseClick(*chats, Qt::LeftButton);
    EXPECT_TRUE((*chats)->isOn());
    // Toggling twice puts the topic back off. That is why the report checked later holds Chats
    // alone, and not Agents with it.
    sheet->toggleTopic(QStringLiteral("Agents"));
    sheet->toggleTopic(QStringLiteral("Agents"));
    sheet->addScreenshots({picture("a.png")});
    // The picture is read in the background, so the test waits for it before leaving the page;
    // otherwise the later count of one could depend on timing.
    ASSERT_TRUE(settle(*sheet));

    QTest::mouseClick(sheet->backButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->page(), Page::question);
    ASSERT_TRUE(sheet->secondaryButton());
    QTest::mouseClick(sheet->secondaryButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->page(), Page::issue);
    EXPECT_FALSE(sheet->report().includesDiagnostics);
    EXPECT_EQ(sheet->editor()->text(), "It froze");
    EXPECT_EQ(sheet->report().topics, QStringList({"Chats"}));
    EXPECT_EQ(sheet->report().screenshots.size(), 1);
    // The chips are looked up again, not taken from the earlier list, because a page change
    // replaces the old page's widgets. The new chips have to show the report's state.
    for (const DesktopFeedbackChip* chip : sheet->findChildren<DesktopFeedbackChip*>())
        EXPECT_EQ(chip->isOn(), chip->topic().id == "Chats") << chip->text().toStdString();

    sheet->goBack();
    QSignalSpy closed(sheet.get(), &QDialog::finished);
    key(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(closed.size(), 1) << "Escape closes while nothing is being sent";
}

// One sheet goes through a refusal from the server, a server fault, a lost connection and at last
// a success. The same message and agent are kept throughout, so the final request also proves that
// failures lose nothing.
TEST_F(FeedbackSheetTest, SendingOnceAndTheOutcomes)
{
    signIn(JSON::array({JSON::object({{"id", "a1"}, {"name", "Ada"}})}));
    auto sheet = open(Kind::feedback);
    SettingsMenu* agents = sheet->agentMenu();
    ASSERT_TRUE(agents);
    EXPECT_EQ(agents->faceText(), "None");
    // Builds the menu, triggers one entry without showing it, and deletes it. Index 0 is None, so
    // the first agent is at 1.
    auto pick = [agents](int index) {
        std::unique_ptr<QMenu> menu(agents->buildMenu(nullptr));
        menu->actions().at(index)->trigger();
    };
    pick(1);
    ASSERT_TRUE(sheet->report().agent);
    EXPECT_EQ(sheet->report().agent->id, "a1");
    EXPECT_EQ(agents->faceText(), "Ada");
    pick(0);
    EXPECT_FALSE(sheet->report().agent) << "None clears the agent";
    pick(1);
    sheet->editor()->setText(QStringLiteral("Hello"));

    // The answer takes a second of the test's time: the send stays in flight
    // until the clock moves, whatever the events handled meanwhile.
    backend->fail("api:feedback", PelmarAPIError(QStringLiteral("Too <b>long</b>"), 400), 1s);
    // The second press lands while the first send is in flight and must be ignored. The backend's
    // count of 1, checked once the sheet has settled, proves it.
    key(sheet->editor()->field(), Qt::Key_Return, Qt::ControlModifier);
    key(sheet->editor()->field(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(sheet->sending());
    EXPECT_TRUE(sheet->primaryButton()->busy());
    EXPECT_FALSE(sheet->closeButton()->isEnabled());
    // Nothing closes the sheet during a send: not its disc, Escape, a press
    // in the window under it, nor the window system's close.
    QSignalSpy closed(sheet.get(), &QDialog::finished);
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    key(sheet.get(), Qt::Key_Escape);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    // reject() is QDialog's own way out, so calling it directly checks the rule beneath the single
    // buttons and keys.
    sheet->reject();
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_TRUE(settle(*sheet));
    EXPECT_EQ(backend->count("api:feedback"), 1);
    // A 400 shows the server's own message. The 503 further down carries a message too, but the
    // sheet shows its general text in its place.
    EXPECT_EQ(sheet->failure(), "Too <b>long</b>");
    // The server's words show as they are, never as markup.
    const QList<QLabel*> shown = sheet->findChildren<QLabel*>();
    // Matches on the literal text and skips hidden labels. A QLabel left on its default format
    // would detect the tags and draw bold text, so the format is checked as well.
    const auto said = std::find_if(shown.begin(), shown.end(), [](const QLabel* label) {
        return label->text() == "Too <b>long</b>" && !label->isHidden();
    });
    ASSERT_NE(said, shown.end());
    EXPECT_EQ((*said)->textFormat(), Qt::PlainText);

    const QString generic = QStringLiteral("Couldn\u2019t send it. Check your connection and try again.");
    backend->fail("api:feedback", PelmarAPIError(QStringLiteral("Server down"), 503));
    sheet->submit();
    ASSERT_TRUE(settle(*sheet));
    EXPECT_EQ(sheet->failure(), generic);
    backend->fail("api:feedback", GatewayError(QStringLiteral("offline"), false));
    sheet->submit();
    ASSERT_TRUE(settle(*sheet));
    EXPECT_EQ(sheet->failure(), generic) << "no network";

    // Replaces the failure set before it, so the next submit succeeds without any change to the
    // report.
    backend->answer("api:feedback", JSON::object({}));
    sheet->submit();
    ASSERT_TRUE(settle(*sheet));
    EXPECT_EQ(sheet->page(), Page::done);
    EXPECT_EQ(backend->lastArgs("api:feedback").value(u"body")->value(u"message"), JSON("Hello"));
    // The agent goes out as an object, with a null title when the account's list gave none.
    EXPECT_EQ(backend->lastArgs("api:feedback").value(u"body")->value(u"agent"),
              JSON::object({{"id", "a1"}, {"name", "Ada"}, {"title", nullptr}}));
    EXPECT_TRUE(sheet->pageTexts().contains("Feedback sent"));
    // Return on the last page closes the sheet. The spy has been counting since the send in
    // flight, so a total of one also says that the earlier attempts closed nothing.
    key(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(closed.size(), 1);
}

// By keys: the question holds the keyboard on "Include and Continue", Tab
// goes round its two buttons and Return answers as the one it is on says;
// on every page Tab stays in the sheet; "Send Feedback" is a stop after the
// message, Return on it sends, and the thanks are told to a reader, as a
// failure's words are.
TEST_F(FeedbackSheetTest, TabStaysInEachPageAndTheOutcomeIsTold)
{
    ReaderListening reader;
    signIn(JSON::array({JSON::object({{"id", "a1"}, {"name", "Ada"}})}));
    // Qt has a focus widget only while one of its windows is active, so the window is made active
    // before focus is read.
    QApplication::setActiveWindow(&window);
    auto focus = [] { return QApplication::focusWidget(); };
    // Tab round `sheet` from where the keyboard is: every stop, in order,
    // until it comes back.
    auto round = [&](DesktopFeedbackSheet& sheet) {
        QList<QWidget*> stops{focus()};
        for (int i = 0; i < 40; ++i) {
            key(focus(), Qt::Key_Tab);
            EXPECT_TRUE(focus() && sheet.isAncestorOf(focus())) << "Tab left the sheet";
            if (!focus() || focus() == stops.constFirst())
                break;
            stops.append(focus());
        }
        EXPECT_EQ(focus(), stops.constFirst()) << "Tab never came round";
        return stops;
    };

    auto issue = open(Kind::issue);
    h.advance(0ms);
    EXPECT_EQ(focus(), issue->primaryButton()) << "the question holds the keyboard on Include and Continue";
    EXPECT_EQ(round(*issue), (QList<QWidget*>{issue->primaryButton(), issue->secondaryButton()}));
    // round() ended on the first button, so one Tab reaches the second. Return must now answer for
    // the focused button, not for the page's default.
    key(focus(), Qt::Key_Tab);
    key(focus(), Qt::Key_Return);
    EXPECT_EQ(issue->page(), Page::issue);
    EXPECT_FALSE(issue->report().includesDiagnostics) << "Return on Don't Include and Continue included";
    EXPECT_EQ(focus(), issue->editor()->field());
    // Text comes first because the button is disabled without it, and Tab skips disabled widgets.
    issue->editor()->setText(QStringLiteral("It froze"));
    EXPECT_TRUE(round(*issue).contains(issue->primaryButton())) << "Submit is no stop";
    // The first sheet is gone before the next opens, so the focus read afterwards belongs to the
    // new one.
    issue.reset();

    auto sheet = open(Kind::feedback);
    h.advance(0ms);
    ASSERT_EQ(focus(), sheet->editor()->field());
    sheet->editor()->setText(QStringLiteral("Hello"));
    const QList<QWidget*> stops = round(*sheet);
    // Three stops need both the text set above, which enables the button, and the signed-in agent,
    // which brings the menu.
    ASSERT_EQ(stops.size(), 3) << "the message, the agent, Send Feedback";
    EXPECT_EQ(stops.constLast(), sheet->primaryButton());
    EXPECT_EQ(sheet->primaryButton()->text(), "Send Feedback");

    backend->fail("api:feedback", PelmarAPIError(QStringLiteral("Server down"), 503));
    sheet->primaryButton()->setFocus(Qt::TabFocusReason);
    key(focus(), Qt::Key_Return);
    ASSERT_TRUE(settle(*sheet));
    EXPECT_EQ(Announcer::lastSaid(sheet.get()),
              QStringLiteral("Couldn\u2019t send it. Check your connection and try again."));
    backend->answer("api:feedback", JSON::object({}));
    // The focus is set again instead of trusting that it survived the failed send.
    sheet->primaryButton()->setFocus(Qt::TabFocusReason);
    key(focus(), Qt::Key_Return);
    ASSERT_TRUE(settle(*sheet));
    EXPECT_EQ(sheet->page(), Page::done);
    EXPECT_EQ(Announcer::lastSaid(sheet.get()), "Feedback sent");
    EXPECT_EQ(focus(), sheet->primaryButton()) << "the keyboard on Done";
    // With a single stop, the first Tab returns to it and the round ends at once.
    EXPECT_EQ(round(*sheet), QList<QWidget*>{sheet->primaryButton()});
}

TEST_F(FeedbackSheetTest, SignedOutASendFailsInPlainWords)
{
    // No signIn() here, so the service was never given the backend. The send has to end as a
    // failure the user can retry, not hang or close the sheet.
    auto sheet = open(Kind::feedback);
    sheet->editor()->setText(QStringLiteral("Hello"));
    sheet->submit();
    ASSERT_TRUE(settle(*sheet));
    EXPECT_EQ(sheet->failure(), QStringLiteral("Couldn\u2019t send it. Check your connection and try again."));
    EXPECT_EQ(sheet->page(), Page::feedback);
    EXPECT_EQ(sheet->report().message, "Hello") << "the report stays for another try";
}

TEST_F(FeedbackSheetTest, AnIssueCarriesDiagnosticsOnlyWhenTheUserSaidSo)
{
    signIn(JSON::array({}));
    // Set once, this answer serves both passes of the loop.
    backend->answer("api:feedback", JSON::object({}));
    for (const bool include : {false, true}) {
        auto sheet = open(Kind::issue);
        if (include)
            key(sheet.get(), Qt::Key_Return);
        else
            QTest::mouseClick(sheet->secondaryButton(), Qt::LeftButton);
        sheet->editor()->setText(QStringLiteral("It froze"));
        key(sheet->editor()->field(), Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(settle(*sheet));
        ASSERT_EQ(sheet->page(), Page::done) << include;
        // lastArgs() gives the latest request, so it is read inside the pass that made it.
        const JSON body = *backend->lastArgs("api:feedback").value(u"body");
        EXPECT_EQ(body.value(u"kind"), JSON("issue"));
        EXPECT_EQ(body.value(u"platform"), JSON("Linux"));
        const std::optional<JSON> diagnostics = body.value(u"diagnostics");
        // Declining leaves the key out of the body altogether; an empty string would fail here.
        EXPECT_EQ(bool(diagnostics), include);
        if (diagnostics) {
            // A value that isn't a string becomes empty text, so the checks below fail with a
            // message instead of reading a missing value.
            const QString text = diagnostics->stringValue().value_or(QString());
            EXPECT_TRUE(text.startsWith("Pelmar Linux ")) << text.toStdString();
            EXPECT_TRUE(text.contains("\nSigned in: ")) << text.toStdString();
            EXPECT_TRUE(text.contains("\n\nRecent activity (oldest first):\n")) << text.toStdString();
        }
        const QStringList texts = sheet->pageTexts();
        EXPECT_TRUE(texts.contains("Report sent"));
        EXPECT_TRUE(texts.contains(QStringLiteral("Thank you. We\u2019ll look into it.")));
    }
    EXPECT_EQ(backend->count("api:feedback"), 2);
}

// Typing may turn the send button on and off but must not lay out the header again. The test
// counts layout requests on the header and compares the positions of its two discs.
TEST_F(FeedbackSheetTest, TypingOnlyTurnsTheSendButton)
{
    signIn(JSON::array({}));
    auto sheet = open(Kind::issue);
    sheet->chooseDiagnostics(true);
    // The sheet's own settle() ends the page's ease, unlike the fixture's, which waits for work.
    // With the posted events then flushed, the positions recorded below are final and no leftover
    // request is counted.
    sheet->settle();
    QCoreApplication::sendPostedEvents();
    QWidget* header = sheet->closeButton()->parentWidget();
    const QRect back = sheet->backButton()->geometry();
    const QRect close = sheet->closeButton()->geometry();
    // Counts LayoutRequest events. Returning false lets each event go on to the header, so
    // watching doesn't change what it does.
    struct Count final : QObject {
        int relayouts = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            relayouts += event->type() == QEvent::LayoutRequest;
            return false;
        }
    } count;
    header->installEventFilter(&count);

    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    QTest::keyClicks(sheet->editor()->field(), QStringLiteral("It froze"));
    // Qt posts layout requests instead of sending them at once. Without this flush the count could
    // be zero simply because they were still queued.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(sheet->primaryButton()->isEnabled());
    // Select all and delete empties the field, which turns the button the other way.
    key(sheet->editor()->field(), Qt::Key_A, Qt::ControlModifier);
    key(sheet->editor()->field(), Qt::Key_Backspace);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    EXPECT_EQ(count.relayouts, 0) << "the header is laid out with the page, not with each key";

    // A failed send shows its text on the same page: the discs stay put.
    sheet->editor()->setText(QStringLiteral("It froze"));
    backend->fail("api:feedback", PelmarAPIError(QStringLiteral("No"), 400));
    sheet->submit();
    ASSERT_TRUE(settle(*sheet));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(count.relayouts, 0);
    EXPECT_EQ(sheet->backButton()->geometry(), back);
    EXPECT_EQ(sheet->closeButton()->geometry(), close);
    header->removeEventFilter(&count);
}

TEST_F(FeedbackSheetTest, ScreenshotsTakeOnlyWhatFits)
{
    signIn(JSON::array({}));
    auto sheet = open(Kind::issue);
    sheet->chooseDiagnostics(false);
    // Six pictures dropped on the row, told apart by their widths.
    QList<QUrl> six;
    // Widths run from 40 to 45, so the width of a decoded picture tells which file it came from.
    for (int i = 0; i < 6; ++i)
        six.append(QUrl::fromLocalFile(picture(QStringLiteral("p%1.png").arg(i), QSize(40 + i, 30))));
    ASSERT_TRUE(sheet->screenshotsRow());
    // The drag and drop events hold only a pointer to this data, so it has to outlive both.
    QMimeData dropped;
    dropped.setUrls(six);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sheet->screenshotsRow(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sheet->screenshotsRow(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_TRUE(settle(*sheet));
    // Six are offered and four is the limit: the first four stay, with widths 40 to 43, and the
    // last two are dropped.
    ASSERT_EQ(sheet->report().screenshots.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(QImage::fromData(sheet->report().screenshots[i]).width(), 40 + i) << "in the order dropped";
    EXPECT_EQ(sheet->addTile(), nullptr) << "no room, no add tile";

    // With four, a drop still counts as taken and adds nothing; one of no
    // files is not taken.
    EXPECT_TRUE(sheet->takeDrop(six));
    // A web address isn't a local file, so the drop is refused even though its name ends like a
    // picture's.
    EXPECT_FALSE(sheet->takeDrop({QUrl(QStringLiteral("https://example.com/a.png"))}));

    // Removing one leaves three and makes room, which brings the add tile back.
    sheet->removeScreenshot(0);
    EXPECT_NE(sheet->addTile(), nullptr);
    EXPECT_EQ(sheet->report().screenshots.size(), 3);
    sheet->addScreenshots({picture("x.png"), picture("y.png"), picture("z.png")});
    ASSERT_TRUE(settle(*sheet));
    EXPECT_EQ(sheet->report().screenshots.size(), 4) << "with three, only one more";

    // Of the four files taken one is no picture: three come in and the
    // fifth is never tried.
    sheet->removeScreenshot(0);
    // Index 0 each time, because the remaining pictures move down after a removal. Four calls
    // empty the row.
    sheet->removeScreenshot(0);
    sheet->removeScreenshot(0);
    sheet->removeScreenshot(0);
    // Named like a picture but holding text, so it passes as a file and fails only when it is
    // decoded.
    QFile text(files.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just words");
    text.close();
    sheet->addScreenshots({picture("1.png"), text.fileName(), picture("2.png"), picture("3.png"), picture("4.png")});
    ASSERT_TRUE(settle(*sheet));
    EXPECT_EQ(sheet->report().screenshots.size(), 3);
}

TEST_F(FeedbackSheetTest, PagesKeepTheSheetsWidthAndEaseToTheirHeight)
{
    signIn(JSON::array({}));
    auto sheet = open(Kind::issue);
    const int width = h.context->theme().look().px(DesktopFeedbackSheet::sheetWidth);
    EXPECT_EQ(sheet->width(), width);
    // The question page's height, kept as the starting point that the ease to the issue page is
    // measured against.
    const int asking = sheet->height();

    sheet->chooseDiagnostics(true);
    // The topic chips wrap inside the sheet instead of widening it.
    EXPECT_EQ(sheet->width(), width);
    EXPECT_EQ(sheet->height(), asking) << "the change starts from the old height";
    // The old page goes while the change runs; the layout must not keep it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    sheet->settle();
    EXPECT_EQ(sheet->width(), width);
    EXPECT_GT(sheet->height(), asking);
    EXPECT_EQ(sheet->height(), sheet->layout()->totalHeightForWidth(width));
    // All eleven chips wrap inside the page's margins, as many rows as the
    // flow makes for that width.
    const Look& look = h.context->theme().look();
    const int column = width - 2 * look.px(32);
    QList<QSize> sizes;
    // Chips in one row share a top edge, so the number of distinct tops is the number of rows on
    // screen.
    QSet<int> tops;
    for (const QAbstractButton* chip : sheet->findChildren<DesktopFeedbackChip*>()) {
        // A chip's own position is relative to its parent, so it is mapped to the sheet before
        // being compared with the sheet's margins.
        const QRect at(chip->mapTo(sheet.get(), QPoint(0, 0)), chip->size());
        EXPECT_GE(at.left(), look.px(32)) << chip->text().toStdString();
        // QRect::right() is left + width - 1, so a chip flush with the margin gives one less than
        // this bound.
        EXPECT_LE(at.right(), width - look.px(32)) << chip->text().toStdString();
        EXPECT_TRUE(sheet->rect().contains(at)) << chip->text().toStdString();
        sizes.append(chip->sizeHint());
        tops.insert(at.top());
    }
    ASSERT_EQ(sizes.size(), 11);
    // The expected count comes from the chips' real size hints, not a fixed number, so another
    // font doesn't break the test. The minimum of 3 makes sure that wrapping really took place.
    const qsizetype rows = DesktopFeedbackFlow::rows(sizes, column, look.px(8)).size();
    EXPECT_GE(rows, 3);
    EXPECT_EQ(tops.size(), rows);
}

TEST_F(FeedbackSheetTest, PageChangesEaseUnlessMotionIsReduced)
{
    signIn(JSON::array({}));
    auto sheet = open(Kind::issue);
    // Gives the duration of the first running animation under the sheet, or 0 when none runs, so
    // one number tells both whether and how long it eases.
    auto running = [&] {
        for (const QVariantAnimation* ease : sheet->findChildren<QVariantAnimation*>()) {
            if (ease->state() == QAbstractAnimation::Running)
                return ease->duration();
        }
        return 0;
    };
    const int width = h.context->theme().look().px(DesktopFeedbackSheet::sheetWidth);
    sheet->chooseDiagnostics(true);
    EXPECT_EQ(running(), 180);
    sheet->settle();
    EXPECT_EQ(running(), 0);
    sheet->goBack();
    EXPECT_EQ(running(), 0) << "Back returns at once";
    EXPECT_EQ(sheet->height(), sheet->layout()->totalHeightForWidth(width));

    // Set on the theme while the sheet is already open, so the sheet must heed the setting at the
    // time of the change, not just when it was built.
    h.context->theme().setReduceMotion(true);
    sheet->chooseDiagnostics(false);
    EXPECT_EQ(running(), 0);
    EXPECT_EQ(sheet->page(), Page::issue);
    EXPECT_EQ(sheet->width(), width);
    EXPECT_EQ(sheet->height(), sheet->layout()->totalHeightForWidth(width)) << "the new page stands at once";
}

} // namespace FeedbackSheetTests
