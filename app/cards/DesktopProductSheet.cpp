// The product sheet over the chat: one product in full with its page that
// scrolls, and the layer that dims the window behind it.

#include "app/cards/private/DesktopProductSheet.h"

#include "app/cards/ProductsCardView.h"
#include "app/cards/private/ProductSheetCommon.h"
#include "app/kit/CardParts.h"
#include "app/state/OverlayFlags.h"
#include "app/ui/DialogKeyboard.h"
#include "app/ui/Controls.h"
#include "app/ui/OutsideClickCatcher.h"
#include "app/ui/SheetRoom.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/store/CardAnswers.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

// The context string has to stay the same for every string looked up here, because translations
// are filed under the context and the text together.
QString productSheetWords(const char* text)
{
    return QCoreApplication::translate("DesktopProductSheet", text);
}

// A spring of response 0.5 s and damping 0.85 over the 0.7 s it takes to
// settle, as an easing curve.
qreal productSheetSpring(qreal progress)
{
    // The formula does not land on 1 by itself: at 0.7 s it gives about 1.001, so the last step is
    // pinned and the page ends exactly on its target.
    if (progress >= 1)
        return 1;
    constexpr double response = 0.5;
    constexpr double damping = 0.85;
    // This has to agree with the 700 ms set on the animation in scrollToTop(), otherwise the curve
    // is cut off before it settles or plays at another speed.
    constexpr double duration = 0.7;
    const double omega = 2 * M_PI / response;
    const double damped = omega * std::sqrt(1 - damping * damping);
    const double t = progress * duration;
    // An underdamped step response: 0 at the start, then a fast rise and a small overshoot.
    // Halfway, at t = 0.35 s, it is already at about 0.988; near 0.47 s it peaks roughly 0.6 %
    // past 1.
    return 1 - std::exp(-damping * omega * t) * (std::cos(damped * t) + damping * omega / damped * std::sin(damped * t));
}

// A block with space above it; hidden with its content.
QWidget* productSheetSpaced(QWidget* content, QWidget* parent)
{
    // The space is the box's own top margin, so hiding the box takes away both the content and its
    // gap. Hiding only the content would leave the gap in the column.
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // From here on content->parentWidget() is the box. apply() relies on that to set the space and
    // to hide a block without keeping a pointer to each box.
    content->setParent(box);
    column->addWidget(content);
    return box;
}

// Takes the box, not its content, and a distance already scaled to pixels. It replaces the margin,
// so calling it on each apply() does not add up.
void productSheetSpace(QWidget* box, int above)
{
    box->layout()->setContentsMargins(0, above, 0, 0);
}

// The price line of the sheet.
class ProductSheetPrice final : public QWidget {
public:
    explicit ProductSheetPrice(QWidget* parent) : QWidget(parent)
    {
        // The height comes from set(), so the column must not stretch this line.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void set(const QString& price, const std::optional<QString>& listPrice, const QColor& ink, const QColor& grey,
             const Look& look)
    {
        m_price = price;
        m_list = listPrice;
        m_ink = ink;
        m_grey = grey;
        m_look = look;
        // Rounded up so that a fractional height does not cut off the bottom pixel row. The size
        // 16 has to match the one in paintEvent().
        setFixedHeight(int(std::ceil(DesktopProductPrice::height(16, look))));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        DesktopProductPrice::paint(painter, QPointF(0, 0), m_price, m_list, m_ink, m_grey, 16, m_look);
    }

private:
    QString m_price;
    std::optional<QString> m_list;
    QColor m_ink;
    QColor m_grey;
    Look m_look;
};

// The reviews row: a button over the picture, the title and the stars.
class ProductSheetReviewsRow final : public QAbstractButton {
public:
    explicit ProductSheetReviewsRow(QWidget* parent) : QAbstractButton(parent)
    {
        // Tab reaches the row, but a click does not move the keyboard focus onto it.
        setFocusPolicy(Qt::TabFocus);
        setHandCursor(this);
        setToolTip(productSheetWords("Opens the reviews on the shop's page"));
    }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so it must be defined. There is nothing to
    // draw, as the child widgets paint themselves.
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

// --- DesktopProductSheet -------------------------------------------------------------------

DesktopProductSheet::DesktopProductSheet(CardAnswers& cards, Theme& theme, Pictures& pictures, QString entryId,
                                         QString agentId, QString agentName, ProductsCard card,
                                         ProductsCard::Product current, QWidget* parent)
    : QWidget(parent), m_cards(cards), m_theme(theme), m_pictures(pictures), m_entryId(std::move(entryId)),
      m_agentId(std::move(agentId)), m_agentName(std::move(agentName)), m_card(std::move(card)),
      m_current(std::move(current))
{
    // The sheet itself has to be able to hold the focus: ProductSheetLayer::show() gives it the
    // focus so that keyPressEvent() gets Escape and Return.
    setFocusPolicy(Qt::StrongFocus);
    // Must be set before apply() at the end of the constructor, which takes every size, font and
    // colour from it.
    m_look = theme.look();

    m_area = new QScrollArea(this);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The page follows the width of the viewport, so the text wraps and no sideways scrolling is
    // needed.
    m_area->setWidgetResizable(true);
    m_area->viewport()->setAutoFillBackground(false);
    m_area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Created without a parent because setWidget() on the next line takes ownership.
    m_page = new QWidget;
    m_area->setWidget(m_page);
    // setWidget turns the page's fill on; the sheet's own ground shows.
    m_page->setAutoFillBackground(false);
    // The order of the items is part of the contract with apply(), which finds the layouts by
    // position: item 0 of the page is the top section, and item 1 of the top section is the detail
    // column. Anything inserted before them breaks the casts there.
    auto* page = new QVBoxLayout(m_page);
    page->setSpacing(0);

    // The top section: the picture and the detail column.
    auto* top = new QHBoxLayout;
    top->setAlignment(Qt::AlignTop);
    m_picture = new DesktopProductPicture(pictures, m_page);
    top->addWidget(m_picture, 0, Qt::AlignTop);
    auto* detail = new QVBoxLayout;
    detail->setSpacing(0);
    m_soldBy = new CardText(m_page);
    m_soldBy->setOneLine();
    detail->addWidget(m_soldBy);
    // This and the following blocks start without a parent; productSheetSpaced() moves each into
    // its box, which belongs to the page.
    m_title = new CardText;
    detail->addWidget(productSheetSpaced(m_title, m_page));
    m_price = new ProductSheetPrice(nullptr);
    detail->addWidget(productSheetSpaced(m_price, m_page));
    m_buy = new DesktopProductBuyButton;
    connect(m_buy, &QAbstractButton::clicked, this, &DesktopProductSheet::buy);
    detail->addWidget(productSheetSpaced(m_buy, m_page));
    // Kept in m_website through a base pointer; apply() casts it back to ProductSheetTextButton,
    // so no other type may be stored there.
    auto* website = new ProductSheetTextButton(nullptr);
    m_website = website;
    connect(m_website, &QAbstractButton::clicked, this, &DesktopProductSheet::openPage);
    detail->addWidget(productSheetSpaced(m_website, m_page));
    m_description = new DesktopProductDescription;
    detail->addWidget(productSheetSpaced(m_description, m_page));

    m_reviewsBox = new QWidget(m_page);
    auto* reviews = new QVBoxLayout(m_reviewsBox);
    reviews->setSpacing(0);
    m_reviewsTitle = new CardText(m_reviewsBox);
    m_reviewsTitle->setOneLine();
    reviews->addWidget(m_reviewsTitle);
    auto* row = new ProductSheetReviewsRow(m_reviewsBox);
    m_reviewsRow = row;
    connect(m_reviewsRow, &QAbstractButton::clicked, this, &DesktopProductSheet::openPage);
    // apply() reaches the words as item 1 of this layout, so the picture has to be added first.
    auto* rowLayout = new QHBoxLayout(m_reviewsRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    m_reviewsPicture = new DesktopProductPicture(pictures, m_reviewsRow);
    rowLayout->addWidget(m_reviewsPicture, 0, Qt::AlignVCenter);
    auto* rowWords = new QVBoxLayout;
    m_reviewsName = new CardText(m_reviewsRow);
    m_reviewsName->setOneLine();
    rowWords->addWidget(m_reviewsName);
    m_stars = new DesktopProductStars(m_reviewsRow);
    rowWords->addWidget(m_stars, 0, Qt::AlignLeft);
    rowLayout->addLayout(rowWords, 1);
    reviews->addWidget(m_reviewsRow);
    detail->addWidget(m_reviewsBox);
    // Takes up the spare height when the picture is taller than the words, so the blocks stay
    // together at the top.
    detail->addStretch(1);
    top->addLayout(detail, 1);
    page->addLayout(top);

    // More like this.
    m_moreBox = new QWidget(m_page);
    auto* more = new QVBoxLayout(m_moreBox);
    more->setSpacing(0);
    m_moreTitle = new CardText(m_moreBox);
    m_moreTitle->setOneLine();
    // The title has a layout of its own so that only it gets side margins; the strip below runs
    // the full width of the sheet. apply() finds this layout as item 0.
    auto* moreTitleBox = new QVBoxLayout;
    moreTitleBox->addWidget(m_moreTitle);
    more->addLayout(moreTitleBox);
    m_stripArea = new QScrollArea(m_moreBox);
    m_stripArea->setFrameShape(QFrame::NoFrame);
    m_stripArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stripArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip page keeps its own width, which may exceed the viewport, and so can be scrolled
    // sideways although no bar is shown. In return, apply() must call adjustSize() on it whenever
    // the tiles change.
    m_stripArea->setWidgetResizable(false);
    m_stripArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_stripArea->viewport()->setAutoFillBackground(false);
    auto* stripPage = new QWidget;
    m_stripRow = new QHBoxLayout(stripPage);
    m_stripRow->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_stripArea->setWidget(stripPage);
    stripPage->setAutoFillBackground(false);
    more->addWidget(m_stripArea);
    page->addWidget(m_moreBox);
    page->addStretch(1);

    // A child of the sheet and not of the page, so it stays in its corner while the page scrolls.
    // resizeEvent() gives it its place.
    m_close = new GlassDiscButton(theme, QStringLiteral("xmark"), productSheetWords("Close"), 32, false, this);
    connect(m_close, &QAbstractButton::clicked, this, &DesktopProductSheet::dismiss);

    // Has to come last, since it touches every widget and layout built above.
    apply();
}

DesktopProductSheet::~DesktopProductSheet() = default;

QSize DesktopProductSheet::sizeHint() const
{
    return {m_look.px(780), m_look.px(600)};
}

// Both actions may be empty; buy() and dismiss() check before calling them.
void DesktopProductSheet::setActions(std::function<void(const ProductsCard::Product&)> buy,
                                     std::function<void()> dismiss)
{
    m_buyAction = std::move(buy);
    m_dismiss = std::move(dismiss);
}

void DesktopProductSheet::setCard(const ProductsCard& card)
{
    // An equal card changes nothing on screen, so the whole refill is skipped.
    if (card == m_card)
        return;
    m_card = card;
    apply();
}

// Needed beside setCard(): the pressed product is held by m_cards, so the sheet can be out of date
// although m_card is unchanged.
void DesktopProductSheet::refresh()
{
    apply();
}

void DesktopProductSheet::setCurrent(const ProductsCard::Product& product)
{
    // Compared before m_current is overwritten. New data for the same index leaves the page where
    // the reader scrolled it; only a different product starts at the top.
    const bool moved = product.index != m_current.index;
    // Copied before apply() runs, because the argument can come from a tile that apply() is about
    // to refill. After that call the argument is not read again.
    m_current = product;
    apply();
    if (moved)
        scrollToTop();
}

// The card as it is shown: the stored one with the pressed product applied. It is worked out anew
// on each call and m_card stays as it was given, so setCard() can still compare like with like.
ProductsCard DesktopProductSheet::effectiveCard() const
{
    return m_card.startBuying(m_cards.pressedProduct(m_entryId));
}

// Looks the product up again by index, so a newer card also renews what is shown. If the current
// index is 2 and setCard() brings a new price for 2, that price appears; if the new card has no
// index 2, the copy in m_current remains on screen.
ProductsCard::Product DesktopProductSheet::shownProduct() const
{
    const ProductsCard card = effectiveCard();
    for (const ProductsCard::Product& product : card.products)
        if (product.index == m_current.index)
            return product;
    return m_current;
}

std::optional<ProductsCard::Status> DesktopProductSheet::status() const
{
    return effectiveCard().status(shownProduct());
}

void DesktopProductSheet::buy()
{
    // The check is repeated here, not left to the disabled button alone, so a product that already
    // has a status is not bought again whichever way the call comes.
    if (status() || !m_buyAction)
        return;
    m_buyAction(shownProduct());
}

void DesktopProductSheet::dismiss()
{
    if (m_dismiss)
        m_dismiss();
}

// Shared by the website button and the reviews row; the address is that of the product shown at
// the moment of the click.
void DesktopProductSheet::openPage()
{
    openSecureAddress(shownProduct().url);
}

void DesktopProductSheet::scrollToTop()
{
    QScrollBar* bar = m_area->verticalScrollBar();
    // Counts every request, including those that move nothing or jump without an animation.
    ++m_resets;
    // A run still in progress would go on setting the bar and undo the jump below.
    if (m_scroll)
        m_scroll->stop();
    // With reduced motion the page jumps. Already at the top, there is no distance to animate.
    if (m_theme.reduceMotion() || bar->value() == bar->minimum()) {
        bar->setValue(bar->minimum());
        return;
    }
    // Made on first use and then kept, so the signal is connected once and each step moves the bar
    // once.
    if (!m_scroll) {
        m_scroll = new QVariantAnimation(this);
        m_scroll->setDuration(700);
        QEasingCurve spring;
        spring.setCustomType(productSheetSpring);
        m_scroll->setEasingCurve(spring);
        // The overshoot of the curve asks for a value just below the minimum, for instance about
        // -6 on the way from 1000 to 0. QScrollBar clamps it, so the page simply rests at the top.
        connect(m_scroll, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_area->verticalScrollBar()->setValue(int(std::round(value.toDouble())));
        });
    }
    // Starts from the present position, so a call in the middle of a run carries on from there
    // without a jump. Both ends are doubles because the animation needs one type for start and
    // end.
    m_scroll->setStartValue(double(bar->value()));
    m_scroll->setEndValue(double(bar->minimum()));
    m_scroll->start();
}

// The one place that brings the widgets in line with the state. The constructor, setCard(),
// refresh() and setCurrent() all end up here, so it must be repeatable: it sets values and
// replaces margins, and only the strip gains or loses widgets.
void DesktopProductSheet::apply()
{
    const Look& look = m_look;
    const ProductSheetColours colours = ProductSheetColours::of(look);
    const ProductsCard card = effectiveCard();
    const ProductsCard::Product product = shownProduct();
    const std::optional<ProductsCard::Status> status = card.status(product);

    auto* page = static_cast<QVBoxLayout*>(m_page->layout());
    page->setContentsMargins(0, 0, 0, look.px(28));
    // These casts depend on the order in which the constructor filled the layouts.
    auto* top = static_cast<QHBoxLayout*>(page->itemAt(0)->layout());
    top->setContentsMargins(look.px(28), look.px(28), look.px(28), 0);
    top->setSpacing(look.px(28));
    static_cast<QVBoxLayout*>(top->itemAt(1)->layout())->setContentsMargins(0, look.px(8), 0, 0);

    // During construction the sheet does not have its final width yet; resizeEvent() corrects the
    // side once it does.
    const int side = pictureSide();
    m_picture->setFixedSize(side, side);
    m_picture->set(product.imageURL, m_agentId, look, true, 16, DesktopProductPicture::Border::Inside,
                   colours.hairline);
    m_soldBy->set(product.soldByLine(), cardFont(look, 13), colours.grey);
    m_title->set(product.title, cardFont(look, 22), colours.ink);
    productSheetSpace(m_title->parentWidget(), look.px(4));
    // Hides the box, and with it the space above. A missing price is not written to the widget,
    // which just keeps its old content out of sight.
    m_price->parentWidget()->setVisible(product.price.has_value());
    if (product.price)
        static_cast<ProductSheetPrice*>(m_price)->set(*product.price, product.listPrice, colours.ink, colours.grey,
                                                      look);
    productSheetSpace(m_price->parentWidget(), look.px(6));
    // Without a status the label offers the purchase; with one it names the status, and the button
    // disables itself.
    m_buy->set(status ? ProductsCard::label(*status) : ProductsCard::buyLabel(m_agentName), status, look);
    productSheetSpace(m_buy->parentWidget(), look.px(18));
    static_cast<ProductSheetTextButton*>(m_website)
        ->set(ProductsCard::viewWebsite(), cardFont(look, 15), colours.ink, Qt::AlignHCenter, look.px(36));
    productSheetSpace(m_website->parentWidget(), look.px(4));
    m_description->parentWidget()->setVisible(product.detail.has_value());
    if (product.detail)
        m_description->set(*product.detail, colours.ink, colours.grey, look);
    productSheetSpace(m_description->parentWidget(), look.px(20));

    // No stars means no reviews block at all. The widgets in it are filled all the same, which
    // does no harm while the box is hidden.
    const bool rated = !product.stars().isEmpty();
    m_reviewsBox->setVisible(rated);
    m_reviewsBox->layout()->setContentsMargins(0, look.px(26), 0, 0);
    static_cast<QVBoxLayout*>(m_reviewsBox->layout())->setSpacing(look.px(10));
    m_reviewsTitle->set(ProductsCard::reviews(), cardFont(look, 16, QFont::Medium), colours.ink);
    m_reviewsRow->layout()->setSpacing(look.px(12));
    static_cast<QHBoxLayout*>(m_reviewsRow->layout())->itemAt(1)->layout()->setSpacing(look.px(3));
    m_reviewsPicture->setFixedSize(look.px(48), look.px(48));
    m_reviewsPicture->set(product.imageURL, m_agentId, look, true, 8, DesktopProductPicture::Border::Centred,
                          colours.hairline);
    m_reviewsName->set(product.title, cardFont(look, 14), colours.ink);
    m_stars->set(product, colours.ink, colours.grey, look);

    const QList<ProductsCard::Product> others = card.others(product);
    m_moreBox->setVisible(!others.isEmpty());
    static_cast<QVBoxLayout*>(m_moreBox->layout())->setContentsMargins(0, 0, 0, 0);
    static_cast<QVBoxLayout*>(m_moreBox->layout())->itemAt(0)->layout()->setContentsMargins(look.px(28), look.px(30),
                                                                                           look.px(28), look.px(10));
    m_moreTitle->set(ProductsCard::moreLikeThis(), cardFont(look, 16, QFont::Medium), colours.ink);
    m_stripRow->setContentsMargins(look.px(28), 0, look.px(28), 0);
    m_stripRow->setSpacing(look.px(14));
    // Tiles are reused. Going from 4 others to 2 deletes the last two, going back adds two, and
    // the loop below refills all of them. Deleting a tile also takes it out of the row's layout.
    while (m_strip.size() > others.size())
        delete m_strip.takeLast();
    while (m_strip.size() < others.size()) {
        auto* tile = new DesktopProductTile(m_pictures, m_stripArea->widget());
        // Asks the tile for its product at the time of the click. A product captured here would be
        // out of date as soon as the tile is refilled.
        connect(tile, &QAbstractButton::clicked, this, [this, tile] { setCurrent(tile->product()); });
        m_stripRow->addWidget(tile, 0, Qt::AlignTop);
        m_strip.append(tile);
    }
    // Tiles without a price are shorter, so the strip takes the height of the tallest one.
    int stripHeight = 0;
    for (qsizetype i = 0; i < others.size(); ++i) {
        m_strip[i]->set(others[i], m_agentId, look);
        stripHeight = std::max(stripHeight, m_strip[i]->sizeHint().height());
    }
    // Must follow the refill: the strip area does not resize its page, so a page left at its old
    // size would cut off added tiles.
    m_stripArea->widget()->adjustSize();
    m_stripArea->setFixedHeight(stripHeight);

    setAccessibleName(product.title);
    update();
}

int DesktopProductSheet::pictureSide() const
{
    // The picture gives way to the words beside it in a sheet narrower than
    // its own width (a small window): the paddings and the gap take 84 pt,
    // the detail column keeps at least 200, and the page's scroll bar its
    // width.
    const int room = width() - m_area->verticalScrollBar()->sizeHint().width() - m_look.px(28 * 3 + 200);
    // At a scale of 1 with a bar 15 wide, a sheet of 780 leaves 780 - 15 - 284 = 481, capped at
    // 340. A sheet of 500 gives 201. A sheet of 380 gives 81, raised to 120, and there the detail
    // column gets less than its 200.
    return std::clamp(room, m_look.px(120), m_look.px(340));
}

void DesktopProductSheet::resizeEvent(QResizeEvent*)
{
    // The side depends on the width, so it is worked out again here. It is set only when it
    // differs, which spares the page a needless layout.
    if (const int side = pictureSide(); m_picture->width() != side)
        m_picture->setFixedSize(side, side);
    // The sheet has no layout of its own; the scroll area and the close button are placed by hand.
    m_area->setGeometry(rect());
    const int side = m_look.px(32);
    m_close->setGeometry(width() - m_look.px(12) - side, m_look.px(12), side, side);
    // The button overlaps the scroll area and has to stay above it to be seen and clicked.
    m_close->raise();
}

void DesktopProductSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        dismiss();
        return;
    }
    // Return and the keypad's Enter both buy, with or without modifiers. While the button is
    // disabled the key falls through to QWidget, as do all other keys.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_buy->isEnabled()) {
        event->accept();
        buy();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DesktopProductSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel inwards, so the one-pixel outline falls on whole pixels and is not cut at the
    // edge. The corners outside the shape stay unpainted and show the dimmed layer.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_look.pt(12), m_look.pt(12));
    painter.fillPath(shape, ProductSheetColours::of(m_look).ground);
    painter.setPen(QPen(m_look.ink(m_look.dark ? 0.12 : 0.1), 1));
    painter.drawPath(shape);
}

// --- ProductSheetLayer ----------------------------------------------------------------------

ProductSheetLayer* ProductSheetLayer::show(CardAnswers& cards, Theme& theme, Pictures& pictures, OverlayFlags& flags,
                                           QWidget* window, const QString& entryId, const QString& agentId,
                                           const QString& agentName, const ProductsCard& card,
                                           const ProductsCard::Product& product)
{
    // The parent becomes the widget SheetRoom gives for the window; the search for older layers
    // has to use the same one.
    window = SheetRoom::content(window);
    const QList<ProductSheetLayer*> old = window->findChildren<ProductSheetLayer*>(QString(), Qt::FindDirectChildrenOnly);
    // The old layers go before the new one is built, because their destructor clears
    // productSheetShown. The other way round, the flag would be false with a sheet open. This also
    // covers a layer that has closed and still waits for its deleteLater().
    qDeleteAll(old);
    auto* layer = new ProductSheetLayer(cards, theme, pictures, flags, window, entryId, agentId, agentName, card,
                                        product);
    // Qualified because the static show() of this class hides the one from QWidget.
    layer->QWidget::show();
    layer->m_sheet->setFocus(Qt::OtherFocusReason);
    // The caller does not own the result: it is a child of the window and deletes itself after
    // close().
    return layer;
}

ProductSheetLayer::ProductSheetLayer(CardAnswers& cards, Theme& theme, Pictures& pictures, OverlayFlags& flags,
                                     QWidget* window, const QString& entryId, const QString& agentId,
                                     const QString& agentName, const ProductsCard& card,
                                     const ProductsCard::Product& product)
    : QWidget(window), m_theme(theme), m_flags(flags), m_entryId(entryId), m_agentId(agentId)
{
    setObjectName(QStringLiteral("productSheetLayer"));
    m_sheet = new DesktopProductSheet(cards, theme, pictures, entryId, agentId, agentName, card, product, this);
    new DialogKeyboard(this, product.title);
    // The callbacks below hold this guarded pointer, which turns null when the layer is destroyed,
    // so a late call does nothing.
    QPointer<ProductSheetLayer> self(this);
    const std::function<void()> close = [self] {
        if (self)
            self->close();
    };
    m_sheet->setActions(
        [self, cards = &cards, entryId, agentId](const ProductsCard::Product& chosen) {
            // The sheet closes at once; the card shows "Buying" meanwhile.
            if (self)
                self->close();
            // Runs after close(), so it uses only what was captured: copies of the ids and the
            // address of the answers, which has to outlive the sheet. The lambda itself is still
            // alive because close() merely schedules the deletion.
            runDetached(cards->buyProduct(agentId, entryId, chosen.index));
        },
        close);
    m_outside = new OutsideClickCatcher(m_sheet, close, true);
    // Changes of any card arrive here; only those of this sheet's entry lead to a refill.
    cards.onCardStateChanged(this, [this](const QString& entry) {
        if (entry == m_entryId)
            m_sheet->refresh();
    });
    // A child is not told when its parent is resized, so the layer watches the parent's events to
    // keep covering it.
    window->installEventFilter(this);
    flags.productSheetShown = true;
    place();
    raise();
}

ProductSheetLayer::~ProductSheetLayer()
{
    // Also needed without close(), for example when the window is destroyed and takes the layer
    // with it.
    m_flags.productSheetShown = false;
}

void ProductSheetLayer::close()
{
    // Several routes lead here, such as the close button, Escape and a click outside; after the
    // first call the rest do nothing.
    if (m_closing)
        return;
    m_closing = true;
    hide();
    // Cleared now, not only in the destructor, which runs later from the event loop.
    m_flags.productSheetShown = false;
    // Not deleted at once, because the call usually comes from a handler of the sheet or its
    // button, which must still exist when it returns.
    deleteLater();
}

void ProductSheetLayer::place()
{
    QWidget* window = parentWidget();
    // Comes first, since the sheet is then centred within the layer's new size().
    setGeometry(window->rect());
    m_sheet->setGeometry(SheetRoom::centred(m_sheet->sizeHint(), size(), m_theme.look()));
    update();
}

bool ProductSheetLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // Hands the event on to the base class, so the window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void ProductSheetLayer::paintEvent(QPaintEvent*)
{
    // The look is asked for at each paint, so the dimming follows the theme.
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.fillRect(rect(), look.sheetDim());
}

} // namespace pelmar

#include "private/moc_DesktopProductSheet.cpp"
