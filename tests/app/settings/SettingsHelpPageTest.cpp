/*
 * Checks the Help and Legal settings pages: web rows hand an address to the desktop, and sheet
 * rows change which feedback sheet is showing. For the fixture's tests, https and http addresses
 * go to a recorder instead of a browser, so clicks can be compared with the expected addresses in
 * order. Those come from SettingsWebPages, whose rules have a table test of their own without the
 * fixture. The last test checks which widget class the settings panel makes for three of its
 * pages.
 */
#include "app/settings/private/SettingsHelpPage.h"

#include "../AppHarness.h"
#include "app/kit/SettingsBlocks.h"
#include "app/settings/SettingsLayer.h"
#include "app/shell/ViewParts.h"
#include "app/state/FeedbackSheets.h"
#include "app/state/SettingsState.h"
#include "core/account/AccountMenu.h"

#include <QDesktopServices>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace pelmar::test {

namespace {

// Stands in for the browser: records what the desktop was asked to open.
class SettingsHelpPageOpened : public QObject {
    Q_OBJECT

public:
    // In the order they were asked for, with repeats kept.
    QList<QUrl> urls;

public Q_SLOTS:
    // Found by its name, given as "open" in SetUp(), so renaming it means changing that string as
    // well; the compiler would not notice.
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace

class SettingsHelpPageTest : public ::testing::Test {
protected:
    AppHarness h;
    SettingsHelpPageOpened opened;

    void SetUp() override
    {
        // Plain http is caught as well, so a row with such an address would show up in the list
        // and not reach the desktop.
        for (const char* scheme : {"https", "http"})
            QDesktopServices::setUrlHandler(scheme, &opened, "open");
    }
    void TearDown() override
    {
        // The handlers are shared by the whole process and point at opened. They have to go here,
        // before the fixture's members are destroyed.
        for (const char* scheme : {"https", "http"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
};

TEST(SettingsWebPages, OnlyAnHttpsRootGivesPages)
{
    const struct {
        const char* root;
        // Null marks a root that must be refused.
        const char* expected;
    } cases[] = {
        {"https://pelmar.ai/", "https://pelmar.ai/docs"},
        {"https://pelmar.ai", "https://pelmar.ai/docs"},
        {"https://www.example.com:8443/", "https://www.example.com:8443/docs"},
        {"http://pelmar.ai/", nullptr},
        {"ftp://pelmar.ai/", nullptr},
        {"https:///", nullptr},
        {"https://pelmar.ai/en/", nullptr},
        {"https://pelmar.ai/?ref=app", nullptr},
        {"https://someone@pelmar.ai/", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        // A root passes with https, a host and no path beyond "/"; a port is kept and the last
        // slash is optional. A query, a user name or a longer path such as "/en/" gives no page.
        // An empty result compares unequal to an address, so a wrong refusal fails the check
        // without being dereferenced.
        const std::optional<QUrl> url = SettingsWebPages::page(QString::fromUtf8(c.root), QStringLiteral("docs"));
        if (c.expected)
            EXPECT_EQ(url, QUrl(QString::fromUtf8(c.expected))) << c.root;
        else
            EXPECT_FALSE(url) << c.root;
    }
    // The build's own pages are https, at their fixed paths, with nothing added.
    const struct {
        const std::optional<QUrl>& url;
        const char* path;
    } pages[] = {{SettingsWebPages::helpCenter(), "/docs"},
                 {SettingsWebPages::privacy(), "/privacy"},
                 {SettingsWebPages::terms(), "/terms"}};
    for (const auto& page : pages) {
        // An ASSERT, since the lines below dereference the address.
        ASSERT_TRUE(page.url) << page.path;
        EXPECT_EQ(page.url->scheme(), "https");
        EXPECT_EQ(page.url->path(), page.path);
        EXPECT_FALSE(page.url->hasQuery());
        EXPECT_FALSE(page.url->hasFragment());
    }
}

TEST_F(SettingsHelpPageTest, WebRowsOpenTheSameAddressEveryTimeAndTheOverlayStays)
{
    // Opened on Help up front, so the end of the test can tell that the clicks neither closed the
    // settings nor changed the page.
    h.context->settingsState().open(SettingsState::Page::help);
    SettingsHelpPage help(h.context->theme(), h.context->feedback());
    SettingsLegalPage legal(h.context->theme());
    help.resize(600, 400);
    legal.resize(600, 400);
    help.show();
    legal.show();

    EXPECT_EQ(help.helpCenterRow()->label(), "Pelmar Help Center");
    EXPECT_EQ(help.helpCenterRow()->markSymbol(), "arrow.up.right");
    EXPECT_EQ(legal.privacyRow()->label(), "Privacy Policy");
    // The first row of a group has no divider above it, and the row after it has one.
    EXPECT_FALSE(legal.privacyRow()->divided());
    EXPECT_EQ(legal.termsRow()->label(), "Terms of Service");
    EXPECT_TRUE(legal.termsRow()->divided());
    EXPECT_EQ(legal.termsRow()->markSymbol(), "arrow.up.right");
    EXPECT_EQ(legal.group()->footerLabel()->text(), AboutPelmar::legalLine());
    // Without this, the line above would also pass if both texts were empty.
    EXPECT_FALSE(AboutPelmar::legalLine().isEmpty());

    // Two rounds, because a row must still work, with the same address, after its first click.
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(help.helpCenterRow(), Qt::LeftButton);
        QTest::mouseClick(legal.privacyRow(), Qt::LeftButton);
        QTest::mouseClick(legal.termsRow(), Qt::LeftButton);
    }
    // In the order of the clicks: three addresses a round, six in all.
    const QList<QUrl> once{*SettingsWebPages::helpCenter(), *SettingsWebPages::privacy(), *SettingsWebPages::terms()};
    EXPECT_EQ(opened.urls, once + once);
    EXPECT_TRUE(h.context->settingsState().isOpen());
    EXPECT_EQ(h.context->settingsState().page(), SettingsState::Page::help);
}

TEST_F(SettingsHelpPageTest, SheetRowsChangeTheSheetOnlyWhenItDiffers)
{
    SettingsHelpPage help(h.context->theme(), h.context->feedback());
    help.resize(600, 400);
    help.show();
    EXPECT_EQ(help.feedbackRow()->label(), "Send feedback");
    EXPECT_TRUE(help.feedbackRow()->divided());
    EXPECT_EQ(help.feedbackRow()->markSymbol(), "chevron.right");
    EXPECT_EQ(help.issueRow()->label(), "Report an issue");
    EXPECT_EQ(help.issueRow()->markSymbol(), "ladybug");

    FeedbackSheets& sheets = h.context->feedback();
    // Listens before the first click, so the counts below start from zero.
    QSignalSpy changes(&sheets, &FeedbackSheets::showingChanged);
    QTest::mouseClick(help.feedbackRow(), Qt::LeftButton);
    EXPECT_EQ(sheets.showing(), FeedbackSheets::Kind::feedback);
    EXPECT_EQ(changes.count(), 1);
    // Shown already: nobody hears of it again.
    QTest::mouseClick(help.feedbackRow(), Qt::LeftButton);
    EXPECT_EQ(changes.count(), 1);
    // Goes straight from one sheet to the other: a single change is signalled, not a closing and
    // then an opening, which would bring the count to 3.
    QTest::mouseClick(help.issueRow(), Qt::LeftButton);
    EXPECT_EQ(sheets.showing(), FeedbackSheets::Kind::issue);
    EXPECT_EQ(changes.count(), 2);
    // These rows stay inside the app and ask the desktop for nothing.
    EXPECT_TRUE(opened.urls.isEmpty());
}

TEST_F(SettingsHelpPageTest, ThePanelShowsTheNewPages)
{
    const struct {
        SettingsState::Page page;
        // The class name as Qt's meta-object reports it, namespace included, since makePage()
        // hands back a plain QWidget.
        const char* type;
    } cases[] = {{SettingsState::Page::help, "pelmar::SettingsHelpPage"},
                 {SettingsState::Page::legal, "pelmar::SettingsLegalPage"},
                 {SettingsState::Page::permissions, "pelmar::SettingsPermissionsPage"}};
    for (const auto& c : cases) {
        // Made without a panel around it, so the pointer here deletes each page before the next is
        // built.
        std::unique_ptr<QWidget> page(SettingsPanel::makePage(c.page, settingsParts(*h.context)));
        EXPECT_STREQ(page->metaObject()->className(), c.type);
    }
}

} // namespace pelmar::test

#include "SettingsHelpPageTest.moc"
