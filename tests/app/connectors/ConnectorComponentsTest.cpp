/*
 * Checks the pieces the connector pages are built from at two levels. The plain tests call static
 * functions that turn plugin data into a kind, a label or a list of rows, and compare the results
 * with tables of cases, so no widget is made. The fixture tests build real widgets over one
 * harness's theme and plugins model, then press them with mouse, keys or click() and read signal
 * spies, focus and visibility. Small builders at the top supply the actions, servers and tools
 * that the cases share. Time moves in these tests only when a test advances the harness clock.
 */
#include "app/AppHarness.h"

#include "app/kit/AppLogoTile.h"

#include "app/connectors/private/AccountCards.h"
#include "app/connectors/private/LineText.h"
#include "app/connectors/private/PageCards.h"
#include "app/connectors/private/PageHead.h"
#include "app/connectors/private/PluginIcon.h"
#include "app/connectors/private/PluginMarks.h"
#include "app/connectors/private/PluginRows.h"
#include "app/connectors/private/SetupPage.h"
#include "app/state/PluginsState.h"
#include "core/base/Detach.h"
#include "core/plugins/AppsComingSoon.h"
#include "core/wire/JSON.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace ConnectorComponentsTests {

using namespace pelmar;
using namespace pelmar::test;
using Kind = PluginPill::Kind;
using Control = PageActionView::Control;
using SignIn = PluginsModel::SignInState;

// Lets the case tables name an action by number: 0 is Add, 1 Uninstall, 2 Remove with its reason,
// and 3, like every other number, falls to Managed.
Plugins::PageAction action(int which)
{
    Plugins::PageAction a;
    switch (which) {
    case 0:
        a.value = Plugins::PageAction::Add{};
        break;
    case 1:
        a.value = Plugins::PageAction::Uninstall{};
        break;
    case 2:
        a.value = Plugins::PageAction::Remove{QStringLiteral("Added by your team")};
        break;
    default:
        a.value = Plugins::PageAction::Managed{QStringLiteral("Managed by your team")};
        break;
    }
    return a;
}

// Builds a server that differs between cases in status and detail alone, so a changed mark can be
// traced to one of those two.
PluginServer row(const QString& status, std::optional<QString> detail = std::nullopt)
{
    PluginServer server;
    server.id = QStringLiteral("gh");
    server.name = QStringLiteral("GitHub");
    server.status = status;
    server.statusDetail = std::move(detail);
    server.accountKey = QStringLiteral("default");
    return server;
}

// The last field is the disabled flag, the reverse of what a switch shows: passing true gives a
// tool whose switch is off.
PluginTool tool(const QString& name, bool disabled)
{
    return {name, std::nullopt, QStringLiteral("does ") + name, disabled};
}

TEST(ConnectorComponents, PillsTakeClicksOnlyWhenClickableAndDimOnlyWhenDisabled)
{
    struct Case {
        Kind kind;
        bool disabled;
        bool clicks;
        double opacity;
    };
    // The two answers are independent. Disabling a primary pill stops its clicks and dims it to
    // 0.56, while label and soon pills refuse clicks at full opacity because of their kind.
    for (const Case& c : {Case{Kind::secondary, false, true, 1.0}, Case{Kind::primary, false, true, 1.0},
                          Case{Kind::primary, true, false, 0.56}, Case{Kind::label, false, false, 1.0},
                          Case{Kind::soon, false, false, 1.0}}) {
        EXPECT_EQ(PluginPill::takesClicks(c.kind, c.disabled), c.clicks) << int(c.kind) << c.disabled;
        EXPECT_DOUBLE_EQ(PluginPill::opacity(c.disabled), c.opacity);
    }
}

TEST(ConnectorComponents, PageActionsChooseInTheirOrder)
{
    struct Case {
        int action;
        bool adding;
        bool soon;
        bool large;
        Control control;
    };
    // The first three rows pin the precedence for Add: soon wins over a running add, the spinner
    // wins over the pill, and the size matters last, choosing between connectPill and
    // connectPrimary. Uninstall draws nothing here, and Remove keeps its label even with adding
    // and soon both set.
    for (const Case& c : {Case{0, true, true, true, Control::soon}, Case{0, true, false, true, Control::spinner},
                          Case{0, false, false, true, Control::connectPill},
                          Case{0, false, false, false, Control::connectPrimary},
                          Case{1, false, false, true, Control::nothing}, Case{2, true, true, true, Control::label},
                          Case{3, false, false, false, Control::label}})
        EXPECT_EQ(PageActionView::choose(action(c.action), c.adding, c.soon, c.large), c.control) << c.action;
    // Remove and Uninstall, which get no button from choose, find their wording in this group
    // instead; Managed and Add have no title at all.
    EXPECT_EQ(RemoveGroup::title(action(2)), QStringLiteral("Remove"));
    EXPECT_EQ(RemoveGroup::title(action(1)), QStringLiteral("Uninstall"));
    EXPECT_EQ(RemoveGroup::title(action(3)), std::nullopt);
    EXPECT_EQ(RemoveGroup::title(action(0)), std::nullopt);
}

TEST(ConnectorComponents, ServerMarksFollowStatusAndSignIn)
{
    struct Case {
        QString status;
        SignIn signIn;
        bool busy;
        RowTrailing::Kind kind;
        QString text;
    };
    // For needsAuth the sign-in state picks the mark: none gives a plus, waiting gives Reopen,
    // timedOut gives Retry. The last two rows differ by one capital letter and still give
    // different kinds, so the status has to be matched case-sensitively.
    for (const Case& c : {Case{"needsAuth", SignIn::none, false, RowTrailing::Kind::plus, {}},
                          Case{"needsAuth", SignIn::waiting, true, RowTrailing::Kind::pill, "Reopen"},
                          Case{"needsAuth", SignIn::timedOut, false, RowTrailing::Kind::pill, "Retry"},
                          Case{"connected", SignIn::none, true, RowTrailing::Kind::added, "Connected"},
                          Case{"Connected", SignIn::none, false, RowTrailing::Kind::status, "Connected"}}) {
        const RowTrailing mark = PluginRows::serverMark(row(c.status), QStringLiteral("GitHub"), c.signIn, c.busy);
        EXPECT_EQ(mark.kind, c.kind) << c.status.toStdString() << int(c.signIn);
        // The plus row names no text, so whatever text that mark carries is left unchecked.
        if (!c.text.isEmpty()) {
            EXPECT_EQ(mark.text, c.text) << c.status.toStdString();
        }
        // Busy disables the mark of a server that still needs signing in. The label stays "Connect
        // GitHub" even when the visible text is Reopen or Retry, so a screen reader hears what is
        // being connected.
        if (c.status == u"needsAuth") {
            EXPECT_EQ(mark.disabled, c.busy);
            EXPECT_EQ(mark.label, QStringLiteral("Connect GitHub"));
        }
    }
    EXPECT_EQ(PluginRows::serverMark(row("error", QStringLiteral("token expired")), "GitHub", SignIn::none, false).tooltip,
              QStringLiteral("token expired"));
    // The tooltip needs both an error status and a detail; missing either gives an empty string.
    // QString compares null and empty as equal, so both forms pass.
    EXPECT_EQ(StatusWord::tooltip(QStringLiteral("error"), std::nullopt), QString());
    EXPECT_EQ(StatusWord::tooltip(QStringLiteral("needsAuth"), QStringLiteral("x")), QString());
}

TEST(ConnectorComponents, ToolsCardSumsUpAndLabelsItsSwitches)
{
    // Two of the five are disabled, which gives 5 - 2 = 3 in the summary below. The names all
    // begin with gh_, which the expected titles leave out.
    const QList<PluginTool> tools{tool("gh_list_issues", false), tool("gh_create_issue", true),
                                  tool("gh_close", false), tool("gh_merge", true), tool("gh_view", false)};
    const std::optional<ToolsCard::Content> content = ToolsCard::content(tools, QStringLiteral("Couldn't switch"));
    ASSERT_TRUE(content);
    EXPECT_EQ(content->summary, QStringLiteral("3 of 5 enabled"));
    EXPECT_EQ(content->rows[0].title, QStringLiteral("List issues"));
    // A label says what pressing the switch would do, not how it stands: the disabled
    // gh_create_issue reads Enable, and the enabled gh_list_issues reads Disable.
    EXPECT_EQ(content->rows[1].label, QStringLiteral("Enable Create issue"));
    EXPECT_EQ(content->rows[3].label, QStringLiteral("Enable Merge"));
    EXPECT_EQ(content->rows[0].label, QStringLiteral("Disable List issues"));
    EXPECT_EQ(content->failure, QStringLiteral("Couldn't switch"));
    // With no tools there is no card, even when there is a failure to report.
    EXPECT_EQ(ToolsCard::content({}, QStringLiteral("failure")), std::nullopt);
}

TEST(ConnectorComponents, InformationShowsOnlyHttpsLinksAndDividesAfterTheFirstRow)
{
    PluginEntry entry;
    entry.id = QStringLiteral("x");
    using Row = InformationCard::Row;
    entry.homepage = QStringLiteral("https://example.com/x");
    QList<Row> rows = InformationCard::rows(entry, std::nullopt);
    // Stops the test here on a wrong count, since the lines after it index into the list.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].term, QStringLiteral("Website"));
    EXPECT_FALSE(rows[0].divided);
    for (const char* bad : {"", "http://", "http://example.com", "example.com", "javascript:alert(1)"}) {
        entry.homepage = QString::fromLatin1(bad);
        EXPECT_TRUE(InformationCard::rows(entry, std::nullopt).isEmpty()) << bad;
    }
    // The homepage still holds the last refused address from the loop, so the maker is the sole
    // source of a row here.
    ConnectorPage page;
    page.maker = QStringLiteral("Maker");
    rows = InformationCard::rows(entry, page);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].term, QStringLiteral("Developer"));
    EXPECT_FALSE(rows[0].divided);
    entry.category = QStringLiteral("Tools");
    // The http privacy link is dropped, leaving Category, Developer and Terms of Service: three
    // rows out of four possible ones.
    page.privacy = QUrl(QStringLiteral("http://example.com/privacy"));
    page.terms = QUrl(QStringLiteral("https://example.com/terms"));
    rows = InformationCard::rows(entry, page);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].term, QStringLiteral("Category"));
    // The divider goes by position, not by term: Developer had none as the first row above and
    // gains one now that Category stands before it.
    EXPECT_TRUE(rows[1].divided);
    EXPECT_EQ(rows[2].term, QStringLiteral("Terms of Service"));
    EXPECT_TRUE(rows[2].divided);
}

TEST(ConnectorComponents, MetaLineShowsTheDotOnlyBetweenMarketAndSource)
{
    EXPECT_TRUE(MetaLine::parts(std::nullopt, std::nullopt).isEmpty());
    EXPECT_TRUE(MetaLine::parts(std::nullopt, QStringLiteral("not an address")).isEmpty());
    const MetaLine::Parts market = MetaLine::parts(QStringLiteral("Acme"), std::nullopt);
    EXPECT_FALSE(market.dot);
    EXPECT_EQ(market.market, QStringLiteral("Acme"));
    // A source that is not https counts as absent, so there is nothing for the dot to separate.
    EXPECT_FALSE(MetaLine::parts(QStringLiteral("Acme"), QStringLiteral("http://acme.test")).dot);
    const MetaLine::Parts both = MetaLine::parts(QStringLiteral("Acme"), QStringLiteral("https://acme.test/repo"));
    EXPECT_TRUE(both.dot);
    EXPECT_EQ(both.source, QUrl(QStringLiteral("https://acme.test/repo")));
}

TEST(ConnectorComponents, AppAccountsListOnlyWhenConnectedWithKnownAccounts)
{
    AppAccounts one;
    one.accounts.append({QStringLiteral("a"), QStringLiteral("Work Mail"), QStringLiteral("me@work"), {}});
    AppAccounts full = one;
    // Three accounts against a maximum of two puts this set past its limit, not merely at it.
    full.max = 2;
    full.accounts.append({QStringLiteral("b"), std::nullopt, std::nullopt, {}});
    full.accounts.append({QStringLiteral("c"), std::nullopt, std::nullopt, {}});
    const QString name = QStringLiteral("Gmail");
    const std::optional<QString> slug = QStringLiteral("gmail");

    // Each of these three calls takes away one condition for the list: the connection, the slug,
    // then the accounts themselves.
    EXPECT_FALSE(AppAccountsCard::content(false, slug, one, std::nullopt, name).list);
    EXPECT_FALSE(AppAccountsCard::content(true, std::nullopt, one, std::nullopt, name).list);
    EXPECT_FALSE(AppAccountsCard::content(true, slug, AppAccounts{}, std::nullopt, name).list);

    AppAccountsCard::Content shown = AppAccountsCard::content(true, slug, one, std::nullopt, name);
    ASSERT_TRUE(shown.list);
    // A lone account can't be removed from the list; the three in the full set below can.
    EXPECT_FALSE(shown.accounts[0].removable);
    EXPECT_EQ(shown.accounts[0].detail, QStringLiteral("me@work"));
    EXPECT_EQ(shown.add, AppAccountsCard::AddRow::button);
    EXPECT_TRUE(shown.addEnabled);
    // An add running for another app keeps the button but disables it, while one running for this
    // app replaces the button with the spinner.
    EXPECT_FALSE(AppAccountsCard::content(true, slug, one, QStringLiteral("Slack"), name).addEnabled);
    EXPECT_EQ(AppAccountsCard::content(true, slug, one, name, name).add, AppAccountsCard::AddRow::spinner);

    shown = AppAccountsCard::content(true, slug, full, std::nullopt, name);
    EXPECT_EQ(shown.add, AppAccountsCard::AddRow::none);
    EXPECT_TRUE(shown.accounts[0].removable);
    // An account with neither title nor detail is named by its place counted from one, so index 2
    // becomes "Account 3".
    EXPECT_EQ(shown.accounts[2].title, QStringLiteral("Account 3"));

    EXPECT_EQ(AppAccountsCard::loadKey(slug, true), QStringLiteral("gmail\u001Ftrue"));
    EXPECT_EQ(AppAccountsCard::loadKey(std::nullopt, false), QStringLiteral("\u001Ffalse"));
}

TEST(ConnectorComponents, TilesFieldsAndIconsPickTheirLook)
{
    // The limit itself is outside the compact range: 49.9 is compact and 50 is not.
    EXPECT_TRUE(SkillTile::isCompact(49.9));
    EXPECT_FALSE(SkillTile::isCompact(50));
    using Border = SetupField::Border;
    // Invalid outranks focus, and focus outranks the theme; the dark flag matters only for a field
    // that is neither.
    EXPECT_EQ(SetupField::border(true, true, false), Border::invalid);
    EXPECT_EQ(SetupField::border(false, true, true), Border::focused);
    EXPECT_EQ(SetupField::border(false, false, true), Border::darkPlain);
    EXPECT_EQ(SetupField::border(false, false, false), Border::lightPlain);

    const QHash<QString, QImage> none;
    EXPECT_EQ(PluginIcon::pick(QString(), std::nullopt, std::nullopt, none), PluginIcon::Picture{});
    // The address is known but its image is not in the map yet, so the first letter, raised to a
    // capital, stands in and wantsLogo asks for the picture.
    const PluginIcon::Picture letter = PluginIcon::pick(QStringLiteral("zzq unknown"), QStringLiteral("https://x/l.png"),
                                                        std::nullopt, none);
    EXPECT_EQ(letter.kind, PluginIcon::Picture::Kind::letter);
    EXPECT_EQ(letter.letter, QStringLiteral("Z"));
    EXPECT_TRUE(PluginIcon::wantsLogo(QStringLiteral("zzq unknown"), QStringLiteral("https://x/l.png"), std::nullopt, none));
    QHash<QString, QImage> logos;
    // Logos are keyed by their address. Once the image is there, pick switches to it and wantsLogo
    // stops asking.
    logos.insert(QStringLiteral("https://x/l.png"), QImage(4, 4, QImage::Format_ARGB32));
    EXPECT_EQ(PluginIcon::pick(QStringLiteral("zzq unknown"), QStringLiteral("https://x/l.png"), std::nullopt, logos).kind,
              PluginIcon::Picture::Kind::logo);
    EXPECT_FALSE(PluginIcon::wantsLogo(QStringLiteral("zzq unknown"), QStringLiteral("https://x/l.png"), std::nullopt, logos));
    EXPECT_NE(PluginIcon::pick(QStringLiteral("Gmail"), std::nullopt, std::nullopt, none).kind,
              PluginIcon::Picture::Kind::letter);
}

// Widgets over a demo context's theme and model.
class ConnectorWidgetsTest : public ::testing::Test {
protected:
    // Has to stay declared before the two references below, because members are initialised in
    // declaration order and both are reached through its context.
    AppHarness h{false};
    Theme& theme = h.context->theme();
    PluginsModel& model = h.context->plugins().model();
};

// The lightest opaque pixel of a drawn mark, as a grey level.
int connectorMarkLightest(const QPixmap& mark)
{
    const QImage image = mark.toImage().convertToFormat(QImage::Format_ARGB32);
    // Remains -1 when the mark has no fully opaque pixel, which is below every real level from 0
    // to 255.
    int lightest = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Half-transparent edge pixels are skipped. The level is the strongest channel, not an
            // average, so pure red counts as 255.
            if (qAlpha(pixel) == 255)
                lightest = std::max(lightest, qMax(qRed(pixel), qMax(qGreen(pixel), qBlue(pixel))));
        }
    }
    return lightest;
}

// Black marks read on a dark tile; marks with colours keep them.
TEST_F(ConnectorWidgetsTest, BlackMarksTurnLightInTheDark)
{
    const QString stripe = QStringLiteral(":/core/brands/stripe.svg");
    EXPECT_LT(connectorMarkLightest(logoPixmap(stripe, QSize(32, 32), false)), 30);
    EXPECT_GT(connectorMarkLightest(logoPixmap(stripe, QSize(32, 32), true)), 240);
    const QImage gmail = logoPixmap(QStringLiteral(":/core/brands/gmail.svg"), QSize(32, 32), true).toImage();
    bool red = false;
    for (int y = 0; y < gmail.height() && !red; ++y) {
        for (int x = 0; x < gmail.width() && !red; ++x) {
            const QColor c = gmail.pixelColor(x, y);
            // One strong red pixel is enough and ends both loops. The green limit keeps white out:
            // (250, 250, 250) passes on red but fails on green.
            red = c.alpha() == 255 && c.red() > 180 && c.green() < 120;
        }
    }
    EXPECT_TRUE(red);
}

// The links of a page go to the opener it was handed, an https address
// only.
TEST_F(ConnectorWidgetsTest, LinksOpenThroughTheOpenerTheyWereHanded)
{
    // Declared ahead of the opener and the widgets because the lambda holds it by reference.
    QList<QUrl> opened;
    const ConnectorLinks::Opener opener = [&opened](const QUrl& url) { opened << url; };
    MetaLine line(theme, QStringLiteral("Acme"), QStringLiteral("https://acme.test/repo"), opener);
    line.resize(line.sizeHint());
    ASSERT_TRUE(line.sourceButton());
    QTest::mouseClick(line.sourceButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://acme.test/repo"))});

    PluginEntry entry;
    entry.id = QStringLiteral("x");
    entry.homepage = QStringLiteral("https://example.com/x");
    InformationCard card(theme, entry, std::nullopt, opener);
    const QList<InformationLink*> links = card.findChildren<InformationLink*>();
    ASSERT_EQ(links.size(), 1);
    links.first()->button()->click();
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last(), QUrl(QStringLiteral("https://example.com/x")));

    // A refused address returns false and leaves the opener uncalled, so the count stays at two.
    EXPECT_FALSE(ConnectorLinks::open(QUrl(QStringLiteral("http://example.com/x")), opener));
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(ConnectorWidgetsTest, LabelPillsIgnoreClicksAndSwitchesOnlyAsk)
{
    PluginPill pill(theme, QStringLiteral("Managed by your team"), Kind::label, false);
    pill.resize(pill.sizeHint());
    QSignalSpy clicks(&pill, &QAbstractButton::clicked);
    QTest::mouseClick(&pill, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);
    // The same pill changes kind in place, and the spy from before goes on counting, so the one
    // click recorded is this one.
    pill.set(QStringLiteral("Retry"), Kind::secondary, false);
    QTest::mouseClick(&pill, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);

    PluginSwitch toggle(theme);
    toggle.set(false, QStringLiteral("Enable Notes"), false);
    toggle.resize(toggle.sizeHint());
    QSignalSpy flips(&toggle, &PluginSwitch::flipped);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_EQ(flips.count(), 1);
    // A click emits flipped without moving the switch; it stays off until set is called with the
    // new value.
    EXPECT_FALSE(toggle.isOn());
}

TEST_F(ConnectorWidgetsTest, FoldShellStartsFoldedWithItsFooterShown)
{
    FoldShell shell(theme, QStringLiteral("Tools"));
    auto* row = new QWidget(shell.rowsBox());
    shell.rowsLayout()->addWidget(row);
    auto* footer = new QWidget(shell.footerBox());
    shell.footerLayout()->addWidget(footer);
    shell.resize(400, 300);
    // isVisible is true only when every ancestor is shown too, so without this the footer check
    // would fail even in a correct shell.
    shell.show();
    EXPECT_FALSE(shell.isOpen());
    EXPECT_FALSE(row->isVisible());
    EXPECT_TRUE(footer->isVisible());
    QTest::mouseClick(shell.foldLine(), Qt::LeftButton);
    EXPECT_TRUE(shell.isOpen());
    EXPECT_TRUE(row->isVisible());
    QTest::mouseClick(shell.foldLine(), Qt::LeftButton);
    EXPECT_FALSE(row->isVisible());
}

TEST_F(ConnectorWidgetsTest, PageActionsFollowTheBusyCount)
{
    PageActionView view(theme, model);
    view.set(action(0), false, QStringLiteral("GitHub"), false, true);
    ASSERT_EQ(view.control(), Control::connectPill);
    EXPECT_TRUE(view.shownWidget()->isEnabled());
    QSignalSpy adds(&view, &PageActionView::add);
    // A coroutine lambda reads its captures through the closure object, so the closure must
    // outlive the suspension; this local stays in scope until the clock has been advanced past the
    // sleep.
    const std::function<QCoro::Task<>()> body = [this]() -> QCoro::Task<> {
        co_await h.time.sleep(std::chrono::milliseconds(10));
    };
    runDetached(model.whileBusy(body));
    // The detached task has already run up to its sleep, so the count is raised before any time
    // passes.
    EXPECT_EQ(model.busy(), 1);
    EXPECT_FALSE(view.shownWidget()->isEnabled());
    h.advance(std::chrono::milliseconds(20));
    EXPECT_EQ(model.busy(), 0);
    EXPECT_TRUE(view.shownWidget()->isEnabled());
    // click() does nothing on a disabled button, so the recorded add also shows that the pill came
    // back to life.
    static_cast<QAbstractButton*>(view.shownWidget())->click();
    EXPECT_EQ(adds.count(), 1);
}

// The page's Connect, large or small, is a stop of Tab named for what it
// connects, in its place in reading order though made after the page around
// it, and Space on it connects.
TEST_F(ConnectorWidgetsTest, ThePagesConnectIsReachedAndPressedByKeys)
{
    for (const bool large : {true, false}) {
        SCOPED_TRACE(large ? "large" : "small");
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* before = new QPushButton(QStringLiteral("Back"), &window);
        auto* view = new PageActionView(theme, model, &window);
        auto* after = new QPushButton(QStringLiteral("1 connector"), &window);
        for (QWidget* each : {static_cast<QWidget*>(before), static_cast<QWidget*>(view), static_cast<QWidget*>(after)})
            column->addWidget(each);
        // The pill is made here, after the last button. Qt's default Tab order follows creation,
        // so the view has to place the pill between its neighbours itself.
        view->set(action(0), false, QStringLiteral("GitHub"), false, large);
        QWidget* pill = view->shownWidget();
        ASSERT_TRUE(pill);
        EXPECT_TRUE(pill->focusPolicy() & Qt::TabFocus);
        EXPECT_EQ(pill->accessibleName(), "Connect GitHub");
        window.show();
        // Keyboard focus is given within the active window, so this comes before setFocus.
        QApplication::setActiveWindow(&window);
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), pill) << "Tab from what stands before it";
        QSignalSpy adds(view, &PageActionView::add);
        QTest::keyClick(pill, Qt::Key_Space);
        EXPECT_EQ(adds.count(), 1);
    }
}

} // namespace ConnectorComponentsTests
