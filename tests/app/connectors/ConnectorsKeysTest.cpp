#include "app/AppHarness.h"

#include "app/connectors/PluginsPanel.h"
#include "app/connectors/private/DetailPages.h"
#include "app/connectors/private/PluginsList.h"
#include "app/kit/PlateGroup.h"
#include "app/shell/ViewParts.h"
#include "app/signin/ConnectConsentLayer.h"
#include "app/state/DesktopConnector.h"
#include "app/state/PluginsState.h"
#include "app/ui/Announcer.h"
#include "app/ui/Controls.h"
#include "core/base/Detach.h"
#include "core/store/ServiceLink.h"
#include "core/wire/JSON.h"
#include "support/FakeBackend.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace ConnectorsKeysTests {

using namespace std::chrono_literals;
using namespace pelmar;
using namespace pelmar::test;
using Page = PluginsModel::Page;

JSON keysEntry(const QString& id, const QString& category)
{
    return JSON::object({{"id", id}, {"name", id}, {"displayName", id.toUpper()}, {"category", category}});
}

JSON keysServer(const QString& id, const QString& status, const QString& pluginId)
{
    return JSON::object({{"pluginId", pluginId},
                         {"id", id},
                         {"name", id.toUpper()},
                         {"status", status},
                         {"accountKey", "default"}});
}

// The connectors window shown and active, driven by keys as a person with a
// screen reader drives it.
class ConnectorsKeysTest : public ::testing::Test {
protected:
    AppHarness h{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);
    PluginsState& state = h.context->plugins();
    PluginsModel& model = state.model();
    std::unique_ptr<PluginsLayer> layer;
    // The window the layers lie in, when a test puts the consent card over
    // the connectors window as the window does.
    std::unique_ptr<QWidget> host;
    ConnectConsentLayer* consent = nullptr;

    void SetUp() override { model.setStore(&h.store()); }
    void TearDown() override
    {
        // A layer in the host window goes with it.
        if (host)
            (void)layer.release();
        layer.reset();
        host.reset();
        h.advance(1h);
    }

    void answer(const QString& action, JSON value)
    {
        backend->setFallback(QStringLiteral("rpc:desktopMcp:") + action, {std::move(value), nullptr, 0ms, nullptr});
    }

    // Two sections, one of seven (its heading opens the rest) and one of
    // two, and one of the catalogue's servers connected.
    void open()
    {
        run(h.service().connect(backend));
        h.advance(0ms);
        JSON::Array entries;
        for (int i = 0; i < 7; ++i)
            entries.append(keysEntry(QStringLiteral("t%1").arg(i), QStringLiteral("Tools")));
        entries.append(keysEntry(QStringLiteral("stripe"), QStringLiteral("Finance")));
        entries.append(keysEntry(QStringLiteral("bank"), QStringLiteral("Finance")));
        answer("getCatalog", JSON(entries));
        answer("listServers", JSON::array({keysServer("bank", "connected", "bank")}));
        answer("listEffectivePlugins", JSON::array({}));
        runDetached(model.refresh(std::nullopt));
        h.advance(1s);
        layer = std::make_unique<PluginsLayer>(pluginsParts(*h.context), host.get());
        layer->resize(1040, 760);
        QWidget* window = host ? host.get() : layer.get();
        if (host) {
            host->resize(1040, 760);
            // The consent card lies over every layer of the window.
            consent = new ConnectConsentLayer(h.context->theme(), h.context->keyHooks(), h.context->connector(),
                                              h.context->browserSignIns(), host.get());
            consent->setGeometry(host->rect());
        }
        window->show();
        QApplication::setActiveWindow(window);
        state.open();
        h.advance(0ms);
        ASSERT_TRUE(layer->panel());
    }

    PluginsList* list() const { return layer->panel()->list(); }

    void press(int key, Qt::KeyboardModifiers held = Qt::NoModifier)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, Qt::Key(key), held);
        h.advance(0ms);
    }

    // The list's accessible element of an entry, by its key.
    QAccessibleInterface* element(const QString& key) const
    {
        QAccessibleInterface* own = QAccessible::queryAccessibleInterface(list());
        for (int i = 0; own && i < own->childCount(); ++i) {
            QAccessibleInterface* child = own->child(i);
            if (child && child->text(QAccessible::Name).startsWith(key))
                return child;
        }
        return nullptr;
    }
};

TEST_F(ConnectorsKeysTest, TabGoesThroughSearchCategorySwitchListAndCloseInReadingOrder)
{
    open();
    QLineEdit* field = layer->panel()->bar()->search()->field();
    QWidget* close = layer->panel()->head()->closeButton();
    EXPECT_EQ(QApplication::focusWidget(), field) << "the window opens in its search, where typing finds a connector";
    const QList<QWidget*> order{layer->panel()->bar()->category(), layer->panel()->bar()->segments(), list(), close,
                                field};
    for (QWidget* next : order) {
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), close);
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), list());

    // The category button opens its menu by key; the switch changes tab
    // by arrows and reads as a tab list.
    CategoryButton* category = layer->panel()->bar()->category();
    category->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_TRUE(category->menu());
    EXPECT_TRUE(category->menu()->isVisible());
    category->menu()->close();
    GlassSegments* segments = layer->panel()->bar()->segments();
    segments->setFocus(Qt::TabFocusReason);
    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(segments);
    ASSERT_EQ(tabs->role(), QAccessible::PageTabList);
    ASSERT_EQ(tabs->childCount(), 2);
    EXPECT_TRUE(tabs->child(0)->state().selected);
    press(Qt::Key_Right);
    EXPECT_EQ(model.tab(), PluginsModel::Tab::yours);
    EXPECT_EQ(tabs->child(1)->text(QAccessible::Name), "Yours");
    EXPECT_TRUE(tabs->child(1)->state().selected);
    EXPECT_TRUE(tabs->child(1)->state().focused);
    EXPECT_FALSE(tabs->child(0)->state().selected);
    press(Qt::Key_Left);
    EXPECT_EQ(model.tab(), PluginsModel::Tab::marketplace);
}

TEST_F(ConnectorsKeysTest, ArrowsLightEntriesTheAccessibleListReportsAndReturnOpensThem)
{
    open();
    list()->setFocus(Qt::TabFocusReason);
    h.advance(0ms);
    // The headings that open a section are stops too, in reading order:
    // Finance's two rows (its heading opens nothing), the Tools heading,
    // six of its rows.
    QStringList keys;
    for (const PluginsList::Stop& stop : list()->stops())
        keys.append(stop.key);
    ASSERT_EQ(keys.size(), 9);
    EXPECT_EQ(keys.mid(0, 3), (QStringList{"entry:bank", "entry:stripe", "heading:category:Tools"}));
    EXPECT_EQ(list()->litKey(), keys.first()) << "the keyboard comes onto the first entry";

    QAccessibleInterface* own = QAccessible::queryAccessibleInterface(list());
    ASSERT_EQ(own->role(), QAccessible::List);
    EXPECT_EQ(own->text(QAccessible::Name), "Connectors");

    // Each row names the connector and its state.
    press(Qt::Key_End);
    EXPECT_EQ(list()->litKey(), keys.last());
    press(Qt::Key_Home);
    EXPECT_EQ(list()->litKey(), "entry:bank");
    press(Qt::Key_Up);
    EXPECT_EQ(list()->litKey(), "entry:bank") << "Up stays on the first";
    QAccessibleInterface* bank = element(QStringLiteral("BANK"));
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->text(QAccessible::Name), "BANK, Connected");
    EXPECT_EQ(bank->role(), QAccessible::ListItem);
    EXPECT_TRUE(bank->state().focused);
    EXPECT_TRUE(bank->state().selected);
    press(Qt::Key_Down);
    QAccessibleInterface* stripe = element(QStringLiteral("STRIPE"));
    ASSERT_TRUE(stripe);
    EXPECT_EQ(stripe->text(QAccessible::Name), "STRIPE, Not connected");
    EXPECT_TRUE(stripe->state().focused);
    EXPECT_FALSE(bank->state().selected) << "only the lit entry is the chosen one";

    // A heading leads its rows and is no item of the list: a reader counts
    // the rows alone, though the arrows stop on the heading too.
    QAccessibleInterface* tools = element(QStringLiteral("Tools"));
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->role(), QAccessible::Heading);
    int items = 0;
    for (int i = 0; i < own->childCount(); ++i)
        if (own->child(i) && own->child(i)->role() == QAccessible::ListItem)
            ++items;
    EXPECT_EQ(items, keys.size() - 1);

    // Return on a heading opens its section; Space on a row, its page.
    press(Qt::Key_Down);
    ASSERT_EQ(list()->litKey(), "heading:category:Tools");
    press(Qt::Key_Return);
    ASSERT_EQ(model.path().size(), 1);
    EXPECT_EQ(model.path().first().kind, Page::Kind::category);
    model.setPath({});
    h.advance(0ms);
    list()->setFocus(Qt::TabFocusReason);
    list()->setLit(QStringLiteral("entry:stripe"));
    press(Qt::Key_Space);
    EXPECT_EQ(model.path(), (QList<Page>{Page{Page::Kind::plugin, "stripe"}}));

    // The page opened by keys takes the keyboard on its first control and
    // is told by its title; its back button by keys gives the keyboard
    // back to the list, on the entry it opened.
    PluginPages* pages = layer->panel()->pages();
    ASSERT_TRUE(pages);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && pages->isAncestorOf(focus))
        << "the keyboard is on " << (focus ? focus->metaObject()->className() : "nothing");
    EXPECT_EQ(Announcer::lastSaid(layer.get()), "STRIPE");
    GlassDiscButton* back = layer->panel()->head()->backButton();
    back->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    EXPECT_TRUE(model.path().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), list());
    EXPECT_EQ(list()->litKey(), "entry:stripe");
}

TEST_F(ConnectorsKeysTest, ARowsOwnControlConnectsByKeysAndStaysApartFromItsPage)
{
    open();
    list()->setFocus(Qt::TabFocusReason);
    list()->setLit(QStringLiteral("entry:stripe"));
    press(Qt::Key_Right);
    EXPECT_TRUE(list()->onControl());
    QAccessibleInterface* stripe = element(QStringLiteral("STRIPE"));
    ASSERT_TRUE(stripe);
    ASSERT_EQ(stripe->childCount(), 1);
    QAccessibleInterface* connect = stripe->child(0);
    EXPECT_EQ(connect->text(QAccessible::Name), "Connect STRIPE");
    EXPECT_EQ(connect->role(), QAccessible::Button);
    EXPECT_TRUE(connect->state().focused);
    EXPECT_FALSE(stripe->state().focused);
    press(Qt::Key_Return);
    EXPECT_TRUE(h.context->connector().asking().has_value()) << "connecting asks first, as a click does";
    EXPECT_TRUE(model.path().isEmpty()) << "the control connects without opening the page";

    // A connected row has no control to step onto.
    list()->setLit(QStringLiteral("entry:bank"));
    press(Qt::Key_Right);
    EXPECT_FALSE(list()->onControl());
    press(Qt::Key_Left);
    EXPECT_FALSE(list()->onControl());
}

// A connected connector's page has its accounts and tools cards made after
// the page itself: opened by keys, it still takes the keyboard on its
// first control, and Tab goes down the page as it reads.
TEST_F(ConnectorsKeysTest, AConnectedPageOpensOnItsFirstControlAndTabGoesDownIt)
{
    answer("listServerTools", JSON::array({JSON::object({{"name", "read"}, {"description", "Reads"}}),
                                           JSON::object({{"name", "post"}, {"description", "Posts"}})}));
    open();
    list()->setFocus(Qt::TabFocusReason);
    list()->setLit(QStringLiteral("entry:bank"));
    press(Qt::Key_Return);
    h.advance(1s);
    QWidget* page = layer->panel()->findChild<PluginPages*>();
    ASSERT_TRUE(page);
    QList<QWidget*> controls;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled())
            controls.append(widget);
    }
    ASSERT_GE(controls.size(), 2) << "the tools' and the connectors' folds at least";
    const auto top = [page](const QWidget* widget) { return widget->mapTo(page, QPoint(0, 0)).y(); };
    std::stable_sort(controls.begin(), controls.end(),
                     [&](const QWidget* a, const QWidget* b) { return top(a) < top(b); });
    EXPECT_EQ(QApplication::focusWidget(), controls.first()) << QApplication::focusWidget()->metaObject()->className();
    for (qsizetype i = 1; i < controls.size(); ++i) {
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), controls[i]) << "control " << i;
    }
}

TEST_F(ConnectorsKeysTest, ReturnInTheSearchOpensTheFirstResult)
{
    open();
    QLineEdit* field = layer->panel()->bar()->search()->field();
    ASSERT_EQ(QApplication::focusWidget(), field);
    QTest::keyClicks(field, QStringLiteral("stripe"));
    press(Qt::Key_Return);
    EXPECT_EQ(model.path(), (QList<Page>{Page{Page::Kind::plugin, "stripe"}}));

    // Nothing found: Return does nothing.
    model.setPath({});
    h.advance(0ms);
    field->setFocus(Qt::OtherFocusReason);
    field->clear();
    QTest::keyClicks(field, QStringLiteral("zzz"));
    press(Qt::Key_Return);
    EXPECT_TRUE(model.path().isEmpty());
}

// The consent card of a connector's page takes the keyboard onto Connect;
// Tab goes round Connect and Cancel and never reaches the page beneath;
// Return on Cancel cancels; each way out gives the keyboard back to the
// page's "Connect" at once, before the card has faded, and Return on
// Connect connects.
TEST_F(ConnectorsKeysTest, TheConsentCardHoldsTheKeyboardAndGivesItBackToConnect)
{
    host = std::make_unique<QWidget>();
    open();
    DesktopConnector& connector = h.context->connector();
    QLineEdit* field = layer->panel()->bar()->search()->field();
    QTest::keyClicks(field, QStringLiteral("stripe"));
    press(Qt::Key_Return);
    QAbstractButton* pill = nullptr;
    for (QAbstractButton* button : layer->panel()->findChildren<QAbstractButton*>())
        if (button->accessibleName() == u"Connect STRIPE" && button->isVisible())
            pill = button;
    ASSERT_TRUE(pill) << "the page's Connect";
    pill->setFocus(Qt::TabFocusReason);

    auto ask = [&] {
        press(Qt::Key_Space);
        ASSERT_TRUE(connector.asking());
        ASSERT_TRUE(consent->dialog());
    };
    ask();
    ConnectConsentDialog* dialog = consent->dialog();
    EXPECT_EQ(QApplication::focusWidget(), dialog->connectButton());
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(dialog);
    EXPECT_EQ(card->role(), QAccessible::Dialog);
    EXPECT_EQ(card->text(QAccessible::Name), "Connect STRIPE");
    EXPECT_TRUE(card->state().modal);
    const QList<QWidget*> round{dialog->closeButton(), dialog->connectButton(), dialog->closeButton()};
    for (QWidget* next : round) {
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->accessibleName().toStdString();
    }
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), dialog->connectButton());
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), dialog->closeButton());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog->closeButton())->text(QAccessible::Name), "Cancel");

    press(Qt::Key_Return);
    EXPECT_FALSE(connector.asking()) << "Return on Cancel cancels";
    EXPECT_FALSE(model.adding()) << "nothing was connected";
    EXPECT_EQ(QApplication::focusWidget(), pill) << "the keyboard back on Connect as the card leaves";

    ask();
    press(Qt::Key_Escape);
    EXPECT_FALSE(connector.asking());
    EXPECT_EQ(QApplication::focusWidget(), pill);
    // Tab goes on in the page, not into the card on its way out.
    press(Qt::Key_Tab);
    EXPECT_TRUE(layer->panel()->pages()->isAncestorOf(QApplication::focusWidget()));
    ASSERT_TRUE(waitUntil([&] { return !consent->isVisible(); })) << "the card and its dim gone";

    pill->setFocus(Qt::TabFocusReason);
    ask();
    QStringList added;
    QObject::connect(&model, &PluginsModel::addingChanged, consent, [&] {
        if (model.adding())
            added.append(*model.adding());
    });
    press(Qt::Key_Return);
    EXPECT_FALSE(connector.asking());
    EXPECT_EQ(added, QStringList{"stripe"}) << "Return on Connect connects";
}

// A consent the connectors window asked goes when the window closes, by
// whatever way it closes: nothing of it stays over the window, the keys
// are the window's again, and a question a chat's card asked stays.
TEST_F(ConnectorsKeysTest, ClosingTheWindowTakesTheConsentItAskedWithIt)
{
    host = std::make_unique<QWidget>();
    open();
    DesktopConnector& connector = h.context->connector();
    list()->setFocus(Qt::TabFocusReason);
    list()->setLit(QStringLiteral("entry:stripe"));
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    ASSERT_TRUE(connector.asking());
    ASSERT_TRUE(consent->dialog());
    state.close();
    EXPECT_FALSE(connector.asking());
    EXPECT_FALSE(h.context->keyHooks().consentAsking());
    EXPECT_TRUE(waitUntil([&] { return !consent->isVisible(); })) << "the card stays painted over the window";

    // A card's question is not the window's.
    state.open();
    h.advance(0ms);
    connector.askConsent(QStringLiteral("Acme"), nullptr, []() -> QCoro::Task<> { co_return; });
    state.close();
    EXPECT_TRUE(connector.asking());
    connector.dismiss();
}

} // namespace ConnectorsKeysTests
