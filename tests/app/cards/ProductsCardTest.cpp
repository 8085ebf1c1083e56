/*
 * Puts product rows into real ProductsCardView widgets and checks their layout, hover, buying, the
 * sheet that a tile opens, and picture loading. The fixture owns the screen that sheets are laid
 * on; a test clicks a tile, finds the sheet through layer(), and drains events before judging what
 * closed or was sent. Backend calls are counted or held by name, so the state before an answer can
 * be looked at. The picture tests add a local https server and change the process-wide TLS
 * default, which teardown puts back once the loads have had time to end.
 */
#include "app/cards/private/DesktopProductSheet.h"
#include "app/cards/ProductsCardView.h"
#include "app/kit/CardParts.h"
#include "app/state/Pictures.h"
#include "app/ui/Controls.h"
#include "app/ui/SheetRoom.h"
#include "app/ui/OutsideClickCatcher.h"
#include "app/ui/Theme.h"

#include "app/cards/CardTestData.h"
#include "support/LoopbackServer.h"
#include "support/LoopbackVetting.h"
#include "support/Needs.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QImageWriter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSslConfiguration>
#include <QTest>
#include <QThread>
#include <QVariantAnimation>

#include <httplib.h>

namespace ProductsCardTests {

using namespace pelmar;

// Title, address and price all follow from the index: 1 gives "Trail shoe 1", a path ending in
// /p/1 and $41.00. The review count of 128 comes only with a rating, so a product made without one
// has neither, which the hidden reviews in the single-product sheet depend on.
ProductsCard::Product productsItem(qint64 index, std::optional<double> rating = std::nullopt,
                                   std::optional<QUrl> image = std::nullopt)
{
    return ProductsCard::Product(index, QStringLiteral("Trail shoe %1").arg(index),
                                 QUrl(QStringLiteral("https://shop.example/p/%1").arg(index)), "shop.example",
                                 QStringLiteral("$%1.00").arg(40 + index), std::nullopt, std::move(image),
                                 QStringLiteral("Light and *quick*."), std::nullopt, rating,
                                 rating ? std::optional<qint64>(128) : std::nullopt);
}

// Indexes run from 0 to count - 1, so a product's index equals its place in the card. Tests count
// on this when they click tiles()[1] and expect index 1 in the sheet and in the call. No picture
// address is given.
ChatRow::Products productsRow(const QString& id, int count)
{
    ProductsCard card;
    for (int i = 0; i < count; ++i)
        card.products.append(productsItem(i, 4.2));
    return ChatRow::Products{id, card};
}

TEST(ProductsRules, GridWidthsAndStars)
{
    // From one product on, each further column adds 188: 200, 388, 576. Growth stops at three
    // columns, so seven products ask for no more than three do. Zero is a case of its own: 188
    // less than 200 would be 12, not 16.
    EXPECT_EQ(ProductsCardView::gridWidth(0), 16);
    EXPECT_EQ(ProductsCardView::gridWidth(1), 200);
    EXPECT_EQ(ProductsCardView::gridWidth(2), 388);
    EXPECT_EQ(ProductsCardView::gridWidth(3), 576);
    EXPECT_EQ(ProductsCardView::gridWidth(7), 576);

    // The ratings lie on both sides of the points where the fifth star changes: 4.2 leaves it
    // empty, 4.3 makes it half and 4.75 fills it, as rounding to the nearest half does. The text
    // is rounded separately, to one decimal, so 4.75 reads "4.8".
    const QString full = "star.fill", half = "star.leadinghalf.filled", empty = "star";
    const struct {
        double rating;
        QStringList marks;
        QString text;
    } cases[] = {{4.2, {full, full, full, full, empty}, "4.2"},
                 {4.3, {full, full, full, full, half}, "4.3"},
                 {4.75, {full, full, full, full, full}, "4.8"}};
    for (const auto& c : cases) {
        DesktopProductStars stars;
        const ProductsCard::Product product = productsItem(0, c.rating);
        stars.set(product, Qt::black, Qt::gray, Look::make(false));
        EXPECT_EQ(stars.symbols(), c.marks) << c.rating;
        EXPECT_EQ(product.ratingText(), c.text);
    }
}

struct ProductsCardFixture : test::CardFixture {
    QWidget screen;

    void SetUp() override
    {
        test::CardFixture::SetUp();
        // Large enough for the sheet at its full 780 × 600 with its margins; tests of smaller
        // windows resize the screen themselves.
        screen.resize(1040, 760);
        screen.show();
    }
    void TearDown() override
    {
        // The screen is a member and outlives this method, so sheets left open would still be its
        // children while the base fixture takes its own state down. findChildren returns a list of
        // its own, so deleting while walking it does not disturb the loop.
        for (auto* layer : screen.findChildren<ProductSheetLayer*>())
            delete layer;
        test::CardFixture::TearDown();
    }
    // Binds before showing and drains events last, so that the geometry is settled when a test
    // reads it. The caller owns the view, but the sheets it opens go onto the screen, which is
    // where layer() searches.
    std::unique_ptr<ProductsCardView> card(const ChatRow::Products& row, int width)
    {
        auto view = std::make_unique<ProductsCardView>(*host, &screen);
        bind(*view, row.id, row, width);
        view->show();
        test::drainEvents();
        return view;
    }
    // The sheet up now (a closed one hides at once and goes later).
    ProductSheetLayer* layer()
    {
        for (ProductSheetLayer* found : screen.findChildren<ProductSheetLayer*>())
            if (!found->isHidden())
                return found;
        // Null means that no sheet is up, so a test asserts on layer() before it reaches for
        // sheet(). After a close and a reopen it must be asked again, since the earlier pointer
        // belongs to the closed sheet.
        return nullptr;
    }
};

TEST_F(ProductsCardFixture, FourProductsAreAGridWhenThereIsRoomElseAList)
{
    const ChatRow::Products row = productsRow("c1", 4);
    // 576 is gridWidth(3), the very least a full grid needs, and the 575 used further down is one
    // short of it. The pair pins the switch between grid and list to a single unit. Four products
    // need no more width than three because the fourth wraps.
    auto wide = card(row, look().px(576));
    EXPECT_TRUE(wide->showsGrid());
    ASSERT_EQ(wide->tiles().size(), 4);
    const QList<DesktopProductCardTile*>& tiles = wide->tiles();
    // Three tiles share the first line, and the fourth starts the second line under the first
    // tile.
    EXPECT_EQ(tiles[1]->y(), tiles[0]->y());
    EXPECT_EQ(tiles[2]->y(), tiles[0]->y());
    EXPECT_GT(tiles[3]->y(), tiles[0]->y());
    EXPECT_EQ(tiles[3]->x(), tiles[0]->x());
    // Tiles and list rows both exist in either form; the choice of form only decides which set is
    // visible. A test must therefore look at visibility, as the size of either list says nothing
    // about the form.
    for (ProductListRow* listRow : wide->rows())
        EXPECT_FALSE(listRow->isVisibleTo(wide.get()));
    EXPECT_TRUE(wide->dividerRects().isEmpty());

    auto narrow = card(row, look().px(575));
    EXPECT_FALSE(narrow->showsGrid());
    for (DesktopProductCardTile* tile : narrow->tiles())
        EXPECT_FALSE(tile->isVisibleTo(narrow.get()));
    ASSERT_EQ(narrow->rows().size(), 4);
    for (ProductListRow* listRow : narrow->rows())
        EXPECT_TRUE(listRow->isVisibleTo(narrow.get()));
    EXPECT_EQ(narrow->dividerRects().size(), 3);
    // QRect::bottom() is y + height - 1, hence the + 1. The list's height ends exactly at its last
    // row, with no space below it.
    EXPECT_EQ(narrow->heightForWidth(narrow->width()), narrow->rows().last()->geometry().bottom() + 1);

    // The last row entered keeps the wash, whatever order the events come in.
    Q_EMIT narrow->rows()[0]->entered();
    // Row 0's leave arrives after row 1's enter. A leave may therefore clear the hover only if it
    // comes from the row that holds it; clearing on any leave would end here with no row washed.
    Q_EMIT narrow->rows()[1]->entered();
    Q_EMIT narrow->rows()[0]->left();
    EXPECT_EQ(narrow->hovered(), 1);
    EXPECT_TRUE(narrow->rows()[1]->isWashed());
    EXPECT_FALSE(narrow->rows()[0]->isWashed());
}

TEST_F(ProductsCardFixture, BuyInTheSheetClosesItAndShowsBuyingBeforeAnyAnswer)
{
    auto view = card(productsRow("c1", 3), look().px(600));
    QTest::mouseClick(view->tiles()[1], Qt::LeftButton);
    ASSERT_TRUE(layer());
    // Good only until Buy closes this sheet; the pointer is taken afresh after the tile is clicked
    // again.
    DesktopProductSheet* sheet = layer()->sheet();
    EXPECT_TRUE(app.context->flags().productSheetShown);
    EXPECT_EQ(sheet->shownProduct().index, 1);
    EXPECT_EQ(sheet->buyButton()->text(), "Buy");
    // The strip leaves out the product being shown: three products make two entries.
    EXPECT_EQ(sheet->strip().size(), 2);

    // The answer is kept back until held->answer(), so what is checked in between is what the card
    // records by itself: the sheet gone, the flag cleared and the tile at Buying. A card that
    // waited for the reply would fail here.
    auto held = backend->hold("rpc:buyProduct");
    QTest::mouseClick(sheet->buyButton(), Qt::LeftButton, {}, sheet->buyButton()->rect().center());
    test::drainEvents();
    EXPECT_FALSE(layer());
    EXPECT_FALSE(app.context->flags().productSheetShown);
    EXPECT_EQ(view->tiles()[1]->status(), ProductsCard::Status::Buying);
    EXPECT_EQ(*backend->lastArgs("rpc:buyProduct").value(u"index")->intValue(), 1);

    // Opened again, the sheet shows "Buying", dimmed, and sends nothing more.
    QTest::mouseClick(view->tiles()[1], Qt::LeftButton);
    ASSERT_TRUE(layer());
    sheet = layer()->sheet();
    EXPECT_EQ(sheet->buyButton()->text(), "Buying");
    EXPECT_FALSE(sheet->buyButton()->isEnabled());
    EXPECT_NEAR(sheet->buyButton()->fill().alphaF(), 0.55, 0.01);
    // Return and a direct buy() both get past the disabled button's own refusal of clicks. The
    // count staying at 1 shows that a second purchase is stopped further in than the button, and
    // the sheet stays up because nothing was bought.
    QTest::keyClick(sheet, Qt::Key_Return);
    sheet->buy();
    test::drainEvents();
    EXPECT_TRUE(layer());
    EXPECT_EQ(backend->count("rpc:buyProduct"), 1);
    held->answer(JSON::object({}));
    test::drainEvents();

    // Escape closes it.
    QTest::keyClick(sheet, Qt::Key_Escape);
    test::drainEvents();
    EXPECT_FALSE(layer());
}

TEST_F(ProductsCardFixture, ReturnBuysAndAClickOutsideCloses)
{
    auto view = card(productsRow("c1", 2), look().px(600));
    QTest::mouseClick(view->tiles()[0], Qt::LeftButton);
    ASSERT_TRUE(layer());
    EXPECT_TRUE(layer()->outsideClicks()->isWatching());
    ASSERT_TRUE(screen.windowHandle());
    // Sent to the window and not to a widget, so Qt works out the target as it does for a real
    // click. The sheet keeps at least its margin from every edge, so (3, 3) lies outside it.
    QTest::mouseClick(screen.windowHandle(), Qt::LeftButton, {}, QPoint(3, 3));
    test::drainEvents();
    EXPECT_FALSE(layer());
    EXPECT_EQ(backend->count("rpc:buyProduct"), 0);

    QTest::mouseClick(view->tiles()[0], Qt::LeftButton);
    ASSERT_TRUE(layer());
    // The key goes to the sheet itself, not to the Buy button, and must do all that a click on Buy
    // does: close the sheet and send one call.
    QTest::keyClick(layer()->sheet(), Qt::Key_Return);
    test::drainEvents();
    EXPECT_FALSE(layer());
    EXPECT_EQ(backend->count("rpc:buyProduct"), 1);
}

// The sheet keeps its 780 × 600 where the window has room for it; in a
// smaller one, down to the smallest of 512 × 520, it takes the window less
// 16 pt on every side, its picture gives way to the words beside it, and
// its close button and Buy stand inside the window as it opens, the page
// no wider than its view.
TEST_F(ProductsCardFixture, InASmallWindowTheSheetTakesTheRoomThereIsWithCloseAndBuyInSight)
{
    auto view = card(productsRow("c1", 3), look().px(600));
    // With a margin of 16 and a scale of 1, 1040 × 760 leaves room for the full 780 × 600, 512 ×
    // 520 gives 480 × 488, and 640 × 560 gives 608 × 528. The card itself is made once and keeps
    // its width; only the window around it changes.
    const QSize windows[] = {{1040, 760}, {512, 520}, {640, 560}};
    for (const QSize& size : windows) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        screen.resize(size);
        test::drainEvents();
        QTest::mouseClick(view->tiles()[0], Qt::LeftButton);
        ASSERT_TRUE(layer());
        test::drainEvents();
        DesktopProductSheet* sheet = layer()->sheet();
        const int margin = SheetRoom::margin(look());
        EXPECT_EQ(sheet->size(), QSize(std::min(look().px(780), size.width() - 2 * margin),
                                       std::min(look().px(600), size.height() - 2 * margin)));
        EXPECT_TRUE(screen.rect().adjusted(margin, margin, -margin, -margin).contains(sheet->geometry()));
        QScrollArea* page = sheet->scrollArea();
        EXPECT_LE(page->widget()->width(), page->viewport()->width());
        for (QWidget* button : std::initializer_list<QWidget*>{sheet->closeButton(), sheet->buyButton()}) {
            EXPECT_TRUE(button->isVisible());
            if (button == sheet->buyButton()) {
                // Buy lies in the scrolled page, so lying within the window would not prove that
                // it can be seen: it could be scrolled out of the viewport. It is therefore
                // measured in the viewport's coordinates first, while the close button is measured
                // only against the sheet.
                const QRect at(button->mapTo(page->viewport(), QPoint(0, 0)), button->size());
                EXPECT_TRUE(page->viewport()->rect().contains(at)) << at.x() << "," << at.y();
            }
            // sheet->geometry() is relative to the sheet's parent, whereas this rectangle is
            // relative to the screen. The two can be compared only while that parent starts at the
            // screen's top left corner.
            const QRect inWindow(button->mapTo(&screen, QPoint(0, 0)), button->size());
            EXPECT_TRUE(sheet->geometry().contains(inWindow)) << button->metaObject()->className();
        }
        QTest::keyClick(sheet, Qt::Key_Escape);
        test::drainEvents();
        // Fatal, because a sheet left over from this size would be the one layer() finds in the
        // next round.
        ASSERT_FALSE(layer());
    }
}

TEST_F(ProductsCardFixture, SheetWordsAndItsScrollResetOnlyOnAnotherProduct)
{
    ProductsCard card;
    card.products = {productsItem(0, 4.2), productsItem(1, 4.3)};
    // Built directly, with no layer around it. It is a local with the screen as parent, so it is
    // destroyed first and takes itself off the screen's list of children. The spaces and line
    // break around the name must be trimmed for "Buy with Ana"; the blank name given to the second
    // sheet falls back to plain "Buy".
    DesktopProductSheet sheet(app.cards(), app.context->theme(), app.context->pictures(), "c1", lines.agentId,
                              "  Ana \n", card, card.products[0], &screen);
    sheet.resize(sheet.sizeHint());
    sheet.show();
    test::drainEvents();
    EXPECT_EQ(sheet.buyButton()->text(), "Buy with Ana");
    EXPECT_EQ(sheet.soldBy()->text(), "Sold by: shop.example");
    EXPECT_EQ(sheet.stars()->symbols().size(), 5);
    EXPECT_TRUE(sheet.reviews()->isVisibleTo(&sheet));
    EXPECT_TRUE(sheet.moreLikeThis()->isVisibleTo(&sheet));
    EXPECT_EQ(sheet.closeButton()->symbol(), "xmark");

    // Choosing the product already shown moves nothing.
    sheet.setCurrent(card.products[0]);
    EXPECT_EQ(sheet.scrollResets(), 0);
    // Another product, scrolled down: back to the top with the spring.
    QScrollBar* bar = sheet.scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    const int down = bar->value();
    // Product 0 is shown and the strip leaves it out, so the first entry is product 1. Its 4.3
    // rating also turns the last star into a half, which shows that the stars were set anew.
    QTest::mouseClick(sheet.strip().first(), Qt::LeftButton);
    EXPECT_EQ(sheet.scrollResets(), 1);
    EXPECT_EQ(sheet.shownProduct().index, 1);
    EXPECT_EQ(sheet.stars()->symbols().last(), "star.leadinghalf.filled");
    // If the whole page fits its view, the bar's maximum is 0 and there is no way to travel, so
    // the animation is looked at only after a real scroll. The final position is checked in either
    // case.
    if (down > 0) {
        ASSERT_TRUE(sheet.scrollAnimation());
        EXPECT_EQ(sheet.scrollAnimation()->state(), QAbstractAnimation::Running);
        EXPECT_TRUE(test::waitUntil(
            [&] { return sheet.scrollAnimation()->state() == QAbstractAnimation::Stopped; }, 10000));
    }
    EXPECT_EQ(bar->value(), bar->minimum());

    // With Reduce Motion it jumps.
    app.context->theme().setReduceMotion(true);
    // Scrolled down again, as the bar is back at the top by now. The value is read straight after
    // setCurrent(), with no wait, so an animated return would fail.
    bar->setValue(bar->maximum());
    sheet.setCurrent(card.products[0]);
    EXPECT_EQ(bar->value(), bar->minimum());
    // The second sheet is given the same theme, so the setting is put back before it is made.
    app.context->theme().setReduceMotion(false);

    // One product: no "More like this"; no rating: no reviews.
    ProductsCard lone;
    lone.products = {productsItem(5)};
    DesktopProductSheet single(app.cards(), app.context->theme(), app.context->pictures(), "c2", lines.agentId, " ",
                               lone, lone.products[0], &screen);
    EXPECT_FALSE(single.moreLikeThis()->isVisibleTo(&single));
    EXPECT_FALSE(single.reviews()->isVisibleTo(&single));
    EXPECT_EQ(single.buyButton()->text(), "Buy");
}

TEST_F(ProductsCardFixture, DescriptionFoldsLongTextToThreeLines)
{
    DesktopProductDescription description;
    description.resize(300, 100);
    description.set("One short line.", Qt::black, Qt::gray, look());
    // How many lines the text takes depends on the width, so the height is asked for the same 300
    // that the widget gets. The widget is not shown yet, which is why isVisibleTo() is used: it
    // tells whether the button would appear along with its parent.
    description.resize(300, description.heightForWidth(300));
    EXPECT_FALSE(description.moreButton()->isVisibleTo(&description));
    QString longer;
    for (int i = 0; i < 40; ++i)
        longer += QStringLiteral("A **long** description word %1. ").arg(i);
    // The same widget takes the new text, so the button hidden for the short line has to come
    // back. Forty sentences at a width of 300 run far past three lines.
    description.set(longer, Qt::black, Qt::gray, look());
    description.resize(300, description.heightForWidth(300));
    description.show();
    ASSERT_TRUE(description.moreButton()->isVisibleTo(&description));
    EXPECT_EQ(description.moreButton()->text(), "See more");
    // Kept before toggle(), since heightForWidth() answers for the present state, folded or open.
    const int folded = description.heightForWidth(300);
    description.toggle();
    EXPECT_EQ(description.moreButton()->text(), "See less");
    EXPECT_GT(description.heightForWidth(300), folded);
}

// Product pictures from a loopback https site the loader is made to trust.
class ProductPictures : public ProductsCardFixture {
protected:
    void SetUp() override
    {
        ProductsCardFixture::SetUp();
        // The returned text is the reason why no certificate could be made. The server is created
        // only further down, so teardown can tell from a null server that the TLS default was not
        // yet changed.
        if (const std::optional<QString> why = pelmar::test::makeLoopbackCertificate(dir.path()))
            PELMAR_NEEDS("openssl") << why->toStdString();
        // The default belongs to the whole process. The new certificate is added to a copy, so the
        // authorities already there remain, and the saved one is what teardown restores.
        m_savedTLS = QSslConfiguration::defaultConfiguration();
        QSslConfiguration tls = m_savedTLS;
        tls.addCaCertificates(dir.filePath("cert.pem"));
        QSslConfiguration::setDefaultConfiguration(tls);
        server = std::make_unique<test::LoopbackServer>(dir.filePath("cert.pem"), dir.filePath("key.pem"));
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "png").write(image);
        const std::string png = bytes.toStdString();
        // The handlers run after SetUp has returned, so each captures the bytes by value.
        server->http().Get("/pic.png", [png](const httplib::Request&, httplib::Response& r) {
            r.set_content(png, "image/png");
        });
        // The body is a picture that would decode, so the 404 status is the only reason to refuse
        // it.
        server->http().Get("/missing.png", [png](const httplib::Request&, httplib::Response& r) {
            r.status = 404;
            r.set_content(png, "image/png");
        });
        // A picture's bytes under another type, and an SVG as what it says.
        server->http().Get("/page.png", [png](const httplib::Request&, httplib::Response& r) {
            // These are the same bytes as /pic.png, so only the declared type can keep them from
            // being shown.
            r.set_content(png, "text/html");
        });
        // Properly labelled, and its type begins with image/, so a test of that prefix alone would
        // let it through.
        server->http().Get("/drawing.svg", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" height=\"40\">"
                          "<rect width=\"60\" height=\"40\" fill=\"red\"/></svg>",
                          "image/svg+xml");
        });
        server->start();
        // Built from the server's port, so it follows start(). It is set on the loader before a
        // test binds any card, so that the first load already goes by it.
        const LinkPreviewPolicy::Vetting vetting = test::loopbackVetting(server->port());
        loader = &app.context->pictures();
        loader->setVetting(vetting);
    }
    void TearDown() override
    {
        // Lets the loads end before the site goes.
        for (int i = 0; i < 40; ++i) {
            // Forty rounds of 5 ms give the loads at least 200 ms, with events drained in each
            // round so that replies can be handled.
            QThread::msleep(5);
            test::drainEvents();
        }
        // With no server, m_savedTLS was perhaps never filled, and setting it would replace the
        // process's default with an empty configuration.
        if (server)
            QSslConfiguration::setDefaultConfiguration(m_savedTLS);
        server.reset();
        ProductsCardFixture::TearDown();
    }
    QUrl address(const char* path) const { return QUrl(server->base().replace("http://", "https://") + path); }
    // Gives up after 1000 rounds of 5 ms, about five seconds, and reports nothing when it does.
    // Callers must check the condition again afterwards.
    void waitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 1000 && !done(); ++i) {
            QThread::msleep(5);
            test::drainEvents();
        }
    }

    test::TempDir dir;
    std::unique_ptr<test::LoopbackServer> server;
    Pictures* loader = nullptr;

private:
    QSslConfiguration m_savedTLS;
};

TEST_F(ProductPictures, AMissingPictureKeepsTheBag)
{
    ProductsCard products;
    products.products = {productsItem(0, std::nullopt, address("/pic.png")),
                         productsItem(1, std::nullopt, address("/missing.png"))};
    auto view = card(ChatRow::Products{"c1", products}, look().px(600));
    DesktopProductPicture* found = view->tiles()[0]->picture();
    DesktopProductPicture* missing = view->tiles()[1]->picture();
    waitFor([&] { return found->hasPicture(); });
    EXPECT_TRUE(found->hasPicture());
    waitFor([&] { return loader->loads() >= 2; });
    // That a picture never appears cannot be waited for, so about 300 ms more are given in which a
    // wrongly accepted one would show. One load afterwards means that the failure was not tried
    // again.
    for (int i = 0; i < 60; ++i) {
        QThread::msleep(5);
        test::drainEvents();
    }
    EXPECT_FALSE(missing->hasPicture());
    EXPECT_EQ(missing->loads(), 1);
    // The bag is painted on the backdrop where a picture would be.
    const QImage shown = missing->grab().toImage();
    // Sampled near the top edge at mid-width, clear of the 18 × 18 square around the centre that
    // is scanned below. Each differing pixel adds 1, and more than 10 of the 324 must differ for
    // something to count as drawn there.
    const QColor backdrop = shown.pixelColor(shown.width() / 2, 4);
    int marked = 0;
    for (int y = shown.height() / 2 - 9; y < shown.height() / 2 + 9; ++y)
        for (int x = shown.width() / 2 - 9; x < shown.width() / 2 + 9; ++x)
            marked += shown.pixelColor(x, y) != backdrop;
    EXPECT_GT(marked, 10);
}

TEST_F(ProductPictures, OnlyARasterPictureUnderAPictureTypeIsShown)
{
    ProductsCard products;
    products.products = {productsItem(0, std::nullopt, address("/pic.png")),
                         productsItem(1, std::nullopt, address("/page.png")),
                         productsItem(2, std::nullopt, address("/drawing.svg"))};
    auto view = card(ChatRow::Products{"c1", products}, look().px(600));
    // Waits for the good picture as well as for three loads, so the two refusals are judged when
    // the loader is known to work.
    waitFor([&] { return view->tiles()[0]->picture()->hasPicture() && loader->loads() >= 3; });
    for (int i = 0; i < 60; ++i) {
        QThread::msleep(5);
        test::drainEvents();
    }
    EXPECT_TRUE(view->tiles()[0]->picture()->hasPicture());
    EXPECT_FALSE(view->tiles()[1]->picture()->hasPicture());
    EXPECT_FALSE(view->tiles()[2]->picture()->hasPicture());
}

} // namespace ProductsCardTests
