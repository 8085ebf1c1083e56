/*
 * Tests the settings page that lists stored logins and contacts, from its first load to the sheets
 * it opens. The page begins loading when it is shown and moves from starting to ready or failed,
 * so the backend's answer must be set before open() is called. Rows are compared with the model's
 * entries, with what a screen reader is told and with the Tab order. Site pictures come from a
 * scripted lookup that records which sites were asked for.
 */
#include "app/credentials/SettingsCredentialsPage.h"
#include "app/kit/SettingsBlocks.h"
#include "app/state/SettingsState.h"
#include "core/gateway/GatewayError.h"

#include "app/credentials/CredentialsFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace SettingsCredentialsPageTests {

using namespace pelmar;
using Phase = SettingsCredentialsPage::Phase;

// Builds the page inside the shared host window and reads its rows back from the groups' layouts.
struct CredentialsPageFixture : test::CredentialsFixture {
    QStringList asked;
    // Owned by the host.
    SettingsCredentialsPage* page = nullptr;

    // A page inside the host, its site pictures from a script: "bank.example"
    // has one, every other site none.
    SettingsCredentialsPage& open()
    {
        // The host is the parent and deletes the page in TearDown, so the pointer must not be used
        // after that.
        page = new SettingsCredentialsPage(app.context->theme(), app.service(), app.context->settingsState(),
                                           app.context->ownerAuthenticator(), host.get());
        // The lambda is not a coroutine itself: it records the site and returns the task of
        // pageIcon, so its captured pointer is not needed once the task is suspended.
        page->setIconLookup([this](QString site) -> QCoro::Task<std::optional<QByteArray>> {
            asked.append(site);
            return pageIcon(site);
        });
        // Call open() once per test: Qt keeps a widget's first layout and will not replace it with
        // a second.
        host->setLayout(new QVBoxLayout);
        host->layout()->addWidget(page);
        page->show();
        test::drainEvents();
        return *page;
    }
    // The site is taken by value because a coroutine keeps its own copy of such a parameter, while
    // a reference could outlive the caller's string.
    static QCoro::Task<std::optional<QByteArray>> pageIcon(QString site)
    {
        if (site != "bank.example")
            co_return std::nullopt;
        // A real PNG is encoded, since the tile has to decode the bytes before it can report an
        // icon.
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        co_return bytes;
    }
    // Sets the answer for the next load; an empty list stands for an empty store. The entries are
    // taken by value so they can be moved into the array.
    void list(QList<JSON> entries)
    {
        JSON::Array array;
        for (JSON& entry : entries)
            array.append(std::move(entry));
        backend->answer("api:credentials", JSON::object({{"entries", JSON(std::move(array))}}));
    }
    // The rows of a group's card, in order.
    static QList<QWidget*> rowsOf(SettingsGroup* group)
    {
        QList<QWidget*> rows;
        QVBoxLayout* layout = group->card()->rows();
        for (int i = 0; i < layout->count(); ++i) {
            // Layout items without a widget, such as spacers, are skipped.
            if (QWidget* row = layout->itemAt(i)->widget())
                rows.append(row);
        }
        return rows;
    }
};

TEST_F(CredentialsPageFixture, AnEmptyStoreShowsTheAddRowsWithoutDividersAndTheLinkRow)
{
    list({});
    SettingsCredentialsPage& page = open();
    ASSERT_EQ(page.phase(), Phase::ready);
    // Comparing the whole list shows that the add row is the only row, with no leftover line or
    // placeholder around it.
    EXPECT_EQ(rowsOf(page.loginsGroup()), QList<QWidget*>({page.addLoginRow()}));
    EXPECT_EQ(rowsOf(page.contactsGroup()), QList<QWidget*>({page.addContactRow()}));
    EXPECT_EQ(rowsOf(page.cardsGroup()), QList<QWidget*>({page.linkRow()}));
    // A divider separates a row from the one above it, so a row that comes first has none.
    EXPECT_FALSE(page.addLoginRow()->divided());
    EXPECT_FALSE(page.addContactRow()->divided());
    EXPECT_EQ(page.loginsGroup()->titleLabel()->text(), "Logins");
    EXPECT_EQ(page.contactsGroup()->titleLabel()->text(), "Contact info");

    QTest::mouseClick(page.addLoginRow(), Qt::LeftButton);
    ASSERT_TRUE(page.editing().has_value());
    EXPECT_EQ(page.editing()->id(), "new-login");
    // Rejecting the sheet stands for closing it; the page must then forget what was being edited,
    // or the next click would start from old state.
    page.sheet()->reject();
    test::drainEvents();
    EXPECT_FALSE(page.editing().has_value());
    QTest::mouseClick(page.addContactRow(), Qt::LeftButton);
    EXPECT_EQ(page.editing()->id(), "new-contact");
    page.sheet()->reject();
    test::drainEvents();

    QTest::mouseClick(page.linkRow(), Qt::LeftButton);
    // The link row opens no sheet; it moves the settings window to another page.
    EXPECT_EQ(app.context->settingsState().page(), SettingsState::Page::wallet);
}

TEST_F(CredentialsPageFixture, RowsFollowTheModelByIdWithDividersTilesAndLabels)
{
    // The entries cover the title rules: a name is used if there is one, then the website for a
    // login or the email for a contact, and "l3" has neither.
    list({login("l1", "Bank", "bank.example", "me"), login("l2", "", "shop.example"), login("l3", "", ""),
          contact("c1", "", "me@home.example")});
    SettingsCredentialsPage& page = open();
    // In the model's order: by title, the untitled one first.
    const QList<DesktopCredentialLine*> logins = page.loginLines();
    ASSERT_EQ(logins.size(), 3);
    DesktopCredentialLine* untitled = logins[0];
    DesktopCredentialLine* bank = logins[1];
    DesktopCredentialLine* shop = logins[2];
    EXPECT_EQ(bank->entry().id, "l1");
    // Only the first line goes undivided; the add row now follows three lines and gets a divider.
    EXPECT_FALSE(untitled->divided());
    EXPECT_TRUE(bank->divided());
    EXPECT_TRUE(shop->divided());
    EXPECT_TRUE(page.addLoginRow()->divided());
    // The spoken name is the title and the username joined by a comma, or the title alone when
    // there is no username.
    EXPECT_EQ(bank->accessibleName(), "Bank, me");
    EXPECT_EQ(shop->titleText(), "shop.example");
    EXPECT_EQ(shop->accessibleName(), "shop.example");
    EXPECT_EQ(untitled->tile()->mark(), "");

    const DesktopCredentialLine* home = page.contactLines().value(0);
    ASSERT_TRUE(home);
    // With no name the email serves as the title, and it is also the subtitle.
    EXPECT_EQ(home->titleText(), "me@home.example");
    EXPECT_EQ(home->subtitleText(), "me@home.example");

    // Pictures are asked for as tiles paint, never for contact cards.
    host->grab();
    test::drainEvents();
    // An entry without a website must not cause a lookup for an empty site.
    EXPECT_FALSE(asked.contains(QString()));
    EXPECT_TRUE(asked.contains("bank.example"));
    EXPECT_FALSE(home->tile()->asked());
    EXPECT_FALSE(untitled->tile()->asked());
    EXPECT_TRUE(bank->tile()->hasIcon());
    EXPECT_FALSE(shop->tile()->hasIcon());
    // The lookup had no picture for this site, so the tile falls back to the first letter of
    // "shop.example", in capitals.
    EXPECT_EQ(shop->tile()->mark(), "S");

    QTest::mouseClick(shop, Qt::LeftButton);
    ASSERT_TRUE(page.editing().has_value());
    EXPECT_EQ(page.editing()->id(), "l2");
    page.sheet()->reject();
    test::drainEvents();

    // A deletion through the model drops only that row; the others stay.
    backend->answer("api:credentials/l2", JSON::object({}));
    // Runs the model's own removal to its end, without a sheet, so the page learns of it only
    // through the model.
    test::run(page.model()->remove("l2"));
    test::drainEvents();
    // The pointers are compared, not the texts: the remaining rows must be the same widgets, not
    // rebuilt ones, so focus and loaded pictures are not lost.
    EXPECT_EQ(page.loginLines(), QList<DesktopCredentialLine*>({untitled, bank}));
    EXPECT_TRUE(page.addLoginRow()->divided());
}

// The rows are read and reached by Tab in the order they show, each group's
// logins before its "Add" row though they are made after it; Return on a
// login opens it as Space does.
TEST_F(CredentialsPageFixture, RowsAreReadAndTabbedInTheOrderTheyShowAndReturnOpensOne)
{
    list({login("l1", "Bank", "bank.example", "me"), login("l2", "", "shop.example"),
          contact("c1", "", "me@home.example")});
    SettingsCredentialsPage& page = open();
    // Qt gives keyboard focus only within the active window, so focusWidget would be null without
    // this.
    QApplication::setActiveWindow(host.get());
    const QList<DesktopCredentialLine*> logins = page.loginLines();
    ASSERT_EQ(logins.size(), 2);
    // The expected order runs through logins, then cards, then contacts, with each group's add row
    // after its entries.
    const QStringList shown{"Bank, me", "shop.example", "Add Login", "Link by Stripe", "me@home.example",
                            "Add Contact Info"};

    // As a reader lists them: the buttons of the groups' cards in order.
    QStringList read;
    // Only direct children with the button role are taken, in the order the accessibility tree
    // lists them.
    for (SettingsGroup* group : {page.loginsGroup(), page.cardsGroup(), page.contactsGroup()}) {
        QAccessibleInterface* card = QAccessible::queryAccessibleInterface(group->card());
        ASSERT_TRUE(card);
        for (int i = 0; i < card->childCount(); ++i)
            if (QAccessibleInterface* child = card->child(i); child && child->role() == QAccessible::Button)
                read.append(child->text(QAccessible::Name));
    }
    EXPECT_EQ(read, shown);

    // As Tab reaches them, from the first.
    logins.first()->setFocus(Qt::TabFocusReason);
    QStringList tabbed{QApplication::focusWidget()->accessibleName()};
    // Starts at 1 because the first name was read from the focused row before any Tab.
    for (int i = 1; i < shown.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // If focus is lost, an empty name is recorded, and the comparison below fails with the
        // full list instead of crashing here.
        tabbed.append(QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName() : QString());
    }
    EXPECT_EQ(tabbed, shown);

    // Return on a login opens it, as Space does.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        // Focus is set again in each round, because the sheet opened in the round before may have
        // taken it.
        logins.last()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(logins.last(), key);
        ASSERT_TRUE(page.editing().has_value()) << (key == Qt::Key_Return ? "Return" : "Space");
        EXPECT_EQ(page.editing()->id(), "l2");
        page.sheet()->reject();
        test::drainEvents();
    }
}

TEST_F(CredentialsPageFixture, AFailedFirstLoadOffersTryAgainAndRepeatedClicksSendOneRequest)
{
    backend->fail("api:credentials", GatewayError("offline", false));
    SettingsCredentialsPage& page = open();
    ASSERT_EQ(page.phase(), Phase::failed);
    EXPECT_TRUE(page.failureGroup()->isVisibleTo(&page));
    EXPECT_FALSE(page.loginsGroup()->isVisibleTo(&page));
    EXPECT_FALSE(page.failureLine()->label().isEmpty());

    // Replaces the failure with a request that stays open, so all three clicks fall within one
    // load.
    auto held = backend->hold("api:credentials");
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(page.tryAgain(), Qt::LeftButton);
    test::drainEvents();
    // The failed first load and one retry: the second and third clicks are ignored while a load is
    // running.
    EXPECT_EQ(backend->count("api:credentials"), 2);
    // The failure stays on screen until the retry is answered, so the page does not flicker back
    // to its starting state.
    EXPECT_EQ(page.phase(), Phase::failed);
    held->answer(JSON::object({{"entries", JSON::array({})}}));
    test::drainEvents();
    EXPECT_EQ(page.phase(), Phase::ready);
}

TEST_F(CredentialsPageFixture, SignedOutShowsSignInFirst)
{
    // Undoes the connection made in SetUp before the page exists, so its first load finds no
    // signed-in service.
    app.service().resetAll();
    test::drainEvents();
    SettingsCredentialsPage& page = open();
    ASSERT_EQ(page.phase(), Phase::failed);
    EXPECT_EQ(page.failureLine()->label(), "Sign in to Pelmar first.");
}

TEST_F(CredentialsPageFixture, BeforeShowingOnlyTheHeaderStands)
{
    // Made without a parent and not shown, so no load begins: there is no model yet, and the
    // header's text does not depend on one.
    SettingsCredentialsPage page(app.context->theme(), app.service(), app.context->settingsState(),
                                 app.context->ownerAuthenticator());
    EXPECT_EQ(page.phase(), Phase::starting);
    EXPECT_FALSE(page.model());
    EXPECT_EQ(page.header()->text(), "Logins and details your agents use to sign in and sign up for you.");
}

} // namespace SettingsCredentialsPageTests
