/*
 * Draws the products an agent found as one rounded panel holding either a grid of tiles or a list
 * of rows. Binding or refreshing a card runs apply(), which keeps one tile and one row for each
 * product and fills both, then place(), which measures the room and shows only one of the two
 * sets. Sizes are worked out by static functions that repeat the arithmetic of the paint code, so
 * a spacing changed in one must be changed in the other. Hover in the list belongs to the card,
 * which paints the wash behind its rows. A click goes to open(), which puts a product sheet over
 * the window, and a later bind of the same entry passes the new card on to that sheet.
 */
#include "app/cards/ProductsCardView.h"

#include "app/cards/private/DesktopProductSheet.h"
#include "app/cards/ProcessCardParts.h"
#include "app/kit/CardParts.h"
#include "app/kit/StatusPill.h"
#include "app/state/Pictures.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/SheetRoom.h"
#include "core/agents/Agent.h"
#include "core/base/Detach.h"
#include "core/store/AgentRoster.h"
#include "core/store/CardAnswers.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace pelmar {

namespace {

// Price text passes `digits` as true, but the flag changes nothing: the font depends on look,
// points and weight alone.
QFont productsFont(const Look& look, qreal points, QFont::Weight weight = QFont::Normal, bool digits = false)
{
    QFont font = cardFont(look, points, weight);
    // The system font's digits are tabular already.
    Q_UNUSED(digits);
    return font;
}

// Rounded up to a whole pixel, so a font 16.4 high counts as 17; measuring and painting both add
// up these rounded lines and so stay in step.
qreal productsLine(const QFont& font)
{
    return std::ceil(QFontMetricsF(font).height());
}

// Every status other than Bought takes the info colour. The third colour is the same one thinned
// to 20% in the dark scheme and 10% in the light one.
StatusPill::Colours productsPillColours(ProductsCard::Status status, const Look& look)
{
    const QColor colour = status == ProductsCard::Status::Bought ? look.success() : look.info();
    return {colour, colour, Look::withAlpha(colour, look.dark ? 0.2 : 0.1)};
}

// Shared by the hovered row's background and the dividers, so the two have the same tint.
QColor productsWash(const Look& look)
{
    return ProcessColours::hairline(look);
}

} // namespace

ProductColours ProductColours::card(const Look& look)
{
    return {ProcessColours::ink(look), ProcessColours::grey(look), ProcessColours::hairline(look)};
}

// --- DesktopProductPicture ----------------------------------------------------------

DesktopProductPicture::DesktopProductPicture(Pictures& pictures, QWidget* parent)
    : QWidget(parent), m_pictures(pictures)
{
    // Mouse events pass through to the button the picture sits in, so a tile or row is also
    // clicked through its picture.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The fields are stored before load() runs, because load() reads the address, agent, look and fit
// from them.
void DesktopProductPicture::set(const std::optional<QUrl>& url, const QString& agentId, const Look& look, bool fit,
                                qreal radius, Border border, const QColor& hairline)
{
    m_url = url;
    m_agentId = agentId;
    m_look = look;
    m_fit = fit;
    m_radius = radius;
    m_border = border;
    m_hairline = hairline;
    // A hidden picture waits for showEvent() instead. As the card fills both a tile and a row for
    // each product, this keeps the layout that isn't shown from fetching its pictures.
    if (isVisible())
        load();
    update();
}

void DesktopProductPicture::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    load();
}

// Compares the address with the last one handled and starts a load only when it differs. Repeated
// set() and show calls therefore cost nothing, and an address whose load failed is not asked for
// again until another one has been set in between.
void DesktopProductPicture::load()
{
    const QString key = m_url ? m_url->toString() : QString();
    if (key == m_loadKey)
        return;
    // Recorded before the https test on purpose: when the address is removed or is not https, the
    // changed key makes the callback drop a load still under way for the old one.
    m_loadKey = key;
    if (!m_url || m_url->scheme() != u"https")
        return;
    ++m_loads;
    QPointer<DesktopProductPicture> self(this);
    const qreal ratio = std::max<qreal>(1, devicePixelRatioF());
    // The size asked for is in device pixels, with each side taken as at least 48 scaled points. A
    // side of 168 at a ratio of 1.5 asks for 252. A fitted picture passes an invalid QSize instead
    // of a target.
    const QSize pixels(int(std::ceil(std::max(width(), m_look.px(48)) * ratio)),
                       int(std::ceil(std::max(height(), m_look.px(48)) * ratio)));
    m_pictures.load(Pictures::Ask{key, m_agentId, Pictures::cardBudget, Pictures::From::web}, m_fit ? QSize() : pixels,
                    this, [self, key](std::optional<QImage> image) {
                        // The answer may come after the widget is gone, without an image, or after
                        // the address has changed. If A is asked for and B is set before A
                        // arrives, the key is A but m_loadKey is B, so A's image is dropped.
                        if (!self || !image || self->m_loadKey != key)
                            return;
                        self->m_loaded = std::move(*image);
                        self->update();
                    });
}

void DesktopProductPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, m_look.pt(m_radius), m_look.pt(m_radius));
    painter.save();
    // The clip rounds the corners and also cuts off what a filling picture has beyond the box.
    painter.setClipPath(shape);
    painter.fillRect(box, ProcessColours::raised(m_look));
    if (!m_loaded.isNull()) {
        // In a box of 168 × 168, a 400 × 200 image becomes 168 × 84 when fitted, leaving backdrop
        // above and below, and 336 × 168 when filling, losing 84 at either side.
        const QSizeF size = QSizeF(m_loaded.size())
                                .scaled(box.size(), m_fit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size), m_loaded);
    } else {
        const qreal glyph = m_look.pt(18);
        Icons::paint(painter, QRectF(box.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)), u"bag",
                     ProcessColours::grey(m_look));
    }
    // Ends the clip, which would otherwise also cut into the border's stroke.
    painter.restore();
    if (m_border != Border::None) {
        const qreal line = m_look.pt(1);
        // A stroke is centred on its path, so Inside moves the path in by half the line to keep
        // the whole stroke within the box. The radius shrinks by the same amount, which keeps the
        // curve parallel to the picture's edge.
        const qreal inset = m_border == Border::Inside ? line / 2 : 0;
        QPainterPath edge;
        edge.addRoundedRect(box.adjusted(inset, inset, -inset, -inset), m_look.pt(m_radius) - inset,
                            m_look.pt(m_radius) - inset);
        painter.setPen(QPen(m_hairline, line));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(edge);
    }
}

// --- DesktopProductPrice --------------------------------------------------------------

namespace DesktopProductPrice {

// The same sum paint() uses to place the texts: the price, then a 4 pt gap and the former price if
// there is one.
qreal width(const QString& price, const std::optional<QString>& listPrice, qreal size, const Look& look)
{
    const QFontMetricsF metrics(productsFont(look, size, QFont::Normal, true));
    qreal w = metrics.horizontalAdvance(price);
    if (listPrice)
        w += look.pt(4) + metrics.horizontalAdvance(*listPrice);
    return std::ceil(w);
}

qreal height(qreal size, const Look& look)
{
    return productsLine(productsFont(look, size, QFont::Normal, true));
}

// `at` is the top left corner of the line. The painter's font and pen are put back at the end, so
// a caller can go on painting with its own.
void paint(QPainter& painter, const QPointF& at, const QString& price, const std::optional<QString>& listPrice,
           const QColor& ink, const QColor& grey, qreal size, const Look& look)
{
    painter.save();
    QFont font = productsFont(look, size, QFont::Normal, true);
    const QFontMetricsF metrics(font);
    const qreal h = height(size, look);
    painter.setFont(font);
    painter.setPen(ink);
    const qreal priceWidth = metrics.horizontalAdvance(price);
    // The extra pixel leaves room for rounding, as the box is otherwise exactly as wide as the
    // measured text.
    painter.drawText(QRectF(at.x(), at.y(), priceWidth + 1, h), Qt::AlignLeft | Qt::AlignVCenter, price);
    if (listPrice) {
        font.setStrikeOut(true);
        painter.setFont(font);
        painter.setPen(grey);
        painter.drawText(QRectF(at.x() + priceWidth + look.pt(4), at.y(), metrics.horizontalAdvance(*listPrice) + 1, h),
                         Qt::AlignLeft | Qt::AlignVCenter, *listPrice);
    }
    painter.restore();
}

} // namespace DesktopProductPrice

// --- DesktopProductCardTile --------------------------------------------------------------

DesktopProductCardTile::DesktopProductCardTile(Pictures& pictures, QWidget* parent) : QAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setHandCursor(this);
    m_picture = new DesktopProductPicture(pictures, this);
}

void DesktopProductCardTile::set(const ProductsCard::Product& product, std::optional<ProductsCard::Status> status,
                                 const QString& agentId, const Look& look)
{
    m_product = product;
    m_status = status;
    m_look = look;
    const ProductColours colours = ProductColours::card(look);
    m_picture->setGeometry(look.px(8), look.px(8), look.px(168), look.px(168));
    m_picture->set(product.imageURL, agentId, look, false, 12, DesktopProductPicture::Border::Inside,
                   colours.hairline);
    // The texts are painted rather than held in labels, so the accessible name has to carry them:
    // title, shop, price and status, where a missing price or status is left out together with its
    // comma.
    setAccessibleName(product.title + u", " + product.sellerName()
                      + (product.price ? u", " + *product.price : QString())
                      + (status ? u", " + ProductsCard::label(*status) : QString()));
    updateGeometry();
    update();
}

// Follows paintEvent() step by step. Two title lines are counted even for a short title, so all
// tiles are equally high and their shop and price rows line up. At scale 1, with a title line of
// 16, a shop line of 15 and a price row of 20, the height is 184 + 32 + 2 + 15 + 4 + 20 + 8 = 265.
QSizeF DesktopProductCardTile::size(const Look& look)
{
    const qreal title = productsLine(productsFont(look, 13, QFont::Medium));
    const qreal shop = productsLine(productsFont(look, 12));
    const qreal price = std::max(look.pt(20), DesktopProductPrice::height(13, look));
    return {look.pt(168 + 16), look.pt(8 + 168 + 8) + 2 * title + look.pt(2) + shop + look.pt(2 + 2) + price
                                   + look.pt(8)};
}

QSize DesktopProductCardTile::sizeHint() const
{
    const QSizeF s = size(m_look);
    return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
}

void DesktopProductCardTile::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    update();
}

void DesktopProductCardTile::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    update();
}

void DesktopProductCardTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ProductColours colours = ProductColours::card(m_look);
    const QRectF box(rect());
    if (m_hovering) {
        QPainterPath shape;
        shape.addRoundedRect(box, m_look.pt(14), m_look.pt(14));
        painter.fillPath(shape, colours.hairline);
    }
    const QFont titleFont = productsFont(m_look, 13, QFont::Medium);
    const QFont shopFont = productsFont(m_look, 12);
    // Text stands 2 pt further in than the picture on both sides: it starts at 10 pt and, being
    // 164 pt wide, ends at 174 of the tile's 184.
    const qreal left = m_look.pt(8 + 2);
    const qreal textWidth = m_look.pt(168 - 4);
    qreal y = m_look.pt(8 + 168 + 8);
    const qreal titleLine = productsLine(titleFont);
    paintCardLines(&painter, QRectF(left, y, textWidth, 2 * titleLine), m_product.title, titleFont, colours.ink, 2);
    // Moves on by two lines whatever the title used, as size() counted them.
    y += 2 * titleLine + m_look.pt(2);
    const qreal shopLine = productsLine(shopFont);
    painter.setFont(shopFont);
    painter.setPen(colours.grey);
    painter.drawText(QRectF(left, y, textWidth, shopLine), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(shopFont).elidedText(m_product.sellerName(), Qt::ElideRight, textWidth));
    y += shopLine + m_look.pt(2 + 2);
    // Price and pill are each centred in this row, which is at least 20 pt high, and either may be
    // missing without the other moving.
    const qreal rowHeight = std::max(m_look.pt(20), DesktopProductPrice::height(13, m_look));
    if (m_product.price) {
        const qreal h = DesktopProductPrice::height(13, m_look);
        DesktopProductPrice::paint(painter, QPointF(left, y + (rowHeight - h) / 2), *m_product.price,
                                   m_product.listPrice, colours.ink, colours.grey, 13, m_look);
    }
    if (m_status) {
        const QString words = ProductsCard::label(*m_status);
        const QSizeF pill = StatusPill::measure(words, m_look, false);
        StatusPill::paint(painter, QPointF(left + textWidth - pill.width(), y + (rowHeight - pill.height()) / 2), words,
                          m_look, productsPillColours(*m_status, m_look), false);
    }
}

// --- ProductListRow ---------------------------------------------------------------------

ProductListRow::ProductListRow(Pictures& pictures, QWidget* parent) : QAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setHandCursor(this);
    m_picture = new DesktopProductPicture(pictures, this);
}

void ProductListRow::set(const ProductsCard::Product& product, std::optional<ProductsCard::Status> status,
                         const QString& agentId, bool washed, const Look& look)
{
    m_product = product;
    m_status = status;
    m_washed = washed;
    m_look = look;
    m_picture->set(product.imageURL, agentId, look, false, 10, DesktopProductPicture::Border::None, QColor());
    setAccessibleName(product.title + u", " + product.sellerName()
                      + (product.price ? u", " + *product.price : QString())
                      + (status ? u", " + ProductsCard::label(*status) : QString()));
    // The picture's place depends on the look's scale, which can change while the row keeps its
    // size and so gets no resize event. The handler doesn't use its argument, so null is fine
    // here.
    resizeEvent(nullptr);
    update();
}

// The parent is repainted, not the row, because the card draws the wash behind it. Nothing is
// repainted when the state stays the same.
void ProductListRow::setWashed(bool washed)
{
    if (washed == m_washed)
        return;
    m_washed = washed;
    if (parentWidget())
        parentWidget()->update();
}

// Must add up the same parts as paintEvent(). The picture and margins take 108 pt, so a row 400
// wide at scale 1 leaves 292 for text; the floor of 1 keeps the text width positive in a very
// narrow card. The picture sets the least height, 12 + 72 + 12 = 96 pt.
qreal ProductListRow::height(const ProductsCard::Product& product, qreal width, const Look& look)
{
    const QFont titleFont = productsFont(look, 14, QFont::DemiBold);
    const qreal textWidth = std::max<qreal>(1, width - look.pt(12 + 72 + 12 + 12));
    const qreal title = paintCardLines(nullptr, QRectF(0, 0, textWidth, 0), product.title, titleFont, QColor(), 2);
    const qreal shop = productsLine(productsFont(look, 12));
    // The pill's height is counted even for a product without a status, so a row doesn't grow when
    // one appears.
    const qreal bottom = std::max(productsLine(productsFont(look, 13, QFont::Normal, true)),
                                  StatusPill::measure(QStringLiteral("Buying"), look, true).height());
    const qreal texts = title + look.pt(2) + shop + look.pt(2) + bottom;
    return std::ceil(look.pt(12 + 12) + std::max(look.pt(72), texts));
}

void ProductListRow::resizeEvent(QResizeEvent*)
{
    const int side = m_look.px(72);
    // QWidget::height() is named in full because the static height() of this class hides it.
    m_picture->setGeometry(m_look.px(12), (QWidget::height() - side) / 2, side, side);
}

// The row only reports the pointer; the card decides which row is washed, so that at most one is.
void ProductListRow::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    Q_EMIT entered();
}

void ProductListRow::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    Q_EMIT left();
}

void ProductListRow::paintEvent(QPaintEvent*)
{
    // The card paints the row's wash, within its own rounded frame.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ProductColours colours = ProductColours::card(m_look);
    const QFont titleFont = productsFont(m_look, 14, QFont::DemiBold);
    const QFont shopFont = productsFont(m_look, 12);
    const QFont priceFont = productsFont(m_look, 13, QFont::Normal, true);
    const qreal left = m_look.pt(12 + 72 + 12);
    const qreal textWidth = std::max<qreal>(1, width() - left - m_look.pt(12));
    // With no painter this only measures the title, which may take one line or two. The whole text
    // block must be known first to be centred: 60 of text in a row of 96 starts at 18.
    const qreal title = paintCardLines(nullptr, QRectF(0, 0, textWidth, 0), m_product.title, titleFont, QColor(), 2);
    const qreal shop = productsLine(shopFont);
    const QString pillWords = m_status ? ProductsCard::label(*m_status) : QString();
    const qreal bottom =
        std::max(productsLine(priceFont), StatusPill::measure(QStringLiteral("Buying"), m_look, true).height());
    const qreal texts = title + m_look.pt(2) + shop + m_look.pt(2) + bottom;
    qreal y = (QWidget::height() - texts) / 2;
    paintCardLines(&painter, QRectF(left, y, textWidth, title), m_product.title, titleFont, colours.ink, 2);
    y += title + m_look.pt(2);
    painter.setFont(shopFont);
    painter.setPen(colours.grey);
    painter.drawText(QRectF(left, y, textWidth, shop), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(shopFont).elidedText(m_product.sellerName(), Qt::ElideRight, textWidth));
    y += shop + m_look.pt(2);
    if (m_product.price) {
        painter.setFont(priceFont);
        painter.setPen(colours.grey);
        painter.drawText(QRectF(left, y, textWidth, bottom), Qt::AlignLeft | Qt::AlignVCenter, *m_product.price);
    }
    if (m_status) {
        const QSizeF pill = StatusPill::measure(pillWords, m_look, true);
        StatusPill::paint(painter, QPointF(left + textWidth - pill.width(), y + (bottom - pill.height()) / 2),
                          pillWords, m_look, productsPillColours(*m_status, m_look), true);
    }
}

// --- ProductsCardView -------------------------------------------------------------------

ProductsCardView::ProductsCardView(RowHost& host, QWidget* parent) : CardOf(host, parent) {}

ProductsCardView::~ProductsCardView() = default;

// Gives 200 for one product, 388 for two and 576 for three or more, since the columns stop at
// three. Zero is handled apart because the formula would count a gap of -4 and give 12.
qreal ProductsCardView::gridWidth(qsizetype count)
{
    const qsizetype columns = std::min<qsizetype>(3, count);
    if (columns == 0)
        return 16;
    return columns * (168 + 16) + (columns - 1) * 4 + 16;
}

// Worked out anew at each call from the press kept for this entry in the host's card answers;
// m_card itself stays as it was bound.
ProductsCard ProductsCardView::effectiveCard() const
{
    return m_card.card.startBuying(host().cards.pressedProduct(entryId()));
}

// The hover survives a new version of the same entry but not a change of entry, so the ids must be
// compared before m_card is replaced. An open sheet is updated only if it belongs to this entry.
void ProductsCardView::bind(const QString& entryId, const QString&, const ChatRow::Products& card, const Look& look)
{
    if (entryId != m_card.id)
        m_hovered.reset();
    m_card = card;
    apply();
    contentChanged();
    if (ProductSheetLayer* layer = sheet(); layer && layer->entryId() == entryId)
        layer->sheet()->setCard(card.card);
}

// Needs no new card: apply() asks effectiveCard() again, which picks up a press made since the
// last time.
void ProductsCardView::refresh()
{
    apply();
    contentChanged();
}

// Decides between grid and list and measures the panel for that choice; `grid` may be null when
// only the size is wanted. heightForWidth(), place() and paintEvent() all go through here, so they
// agree on the layout for a given width.
QSizeF ProductsCardView::panelSize(int width, bool* grid) const
{
    const Look& l = look();
    const qsizetype count = m_card.card.products.size();
    // Rounded down, so a width short by a fraction of a pixel still gets the grid: a need of 633.6
    // is met by 633.
    const bool fits = width >= int(std::floor(l.pt(gridWidth(count))));
    if (grid)
        *grid = fits;
    if (fits) {
        // Division rounded up: three products make one row, four make two. With tiles 265 high at
        // scale 1, two rows come to 530 + 4 + 16 = 550.
        const qsizetype rows = (count + 2) / 3;
        const QSizeF tile = DesktopProductCardTile::size(l);
        const qreal height = rows == 0 ? 0 : rows * tile.height() + (rows - 1) * l.pt(4);
        return {l.pt(gridWidth(count)), height + l.pt(16)};
    }
    qreal height = 0;
    for (const ProductsCard::Product& product : m_card.card.products)
        height += ProductListRow::height(product, width, l);
    // One divider fewer than there are rows, each at least one pixel so that it doesn't vanish at
    // a small scale; the lower bound covers an empty card.
    height += std::max<qsizetype>(0, count - 1) * std::max(1, l.px(1));
    return {qreal(width), height};
}

int ProductsCardView::heightForWidth(int width) const
{
    return contentsMargins().top() + int(std::ceil(panelSize(width, nullptr).height()));
}

// Tiles and rows are reused by position: surplus ones are deleted from the end, missing ones
// added, then all are filled. They must be filled before place() runs, because it measures each
// row by the product the row holds.
void ProductsCardView::apply()
{
    const Look& l = look();
    const ProductsCard shown = effectiveCard();
    Pictures& pictures = host().pictures;
    const qsizetype count = shown.products.size();
    while (m_tiles.size() > count)
        delete m_tiles.takeLast();
    while (m_rows.size() > count)
        delete m_rows.takeLast();
    while (m_tiles.size() < count) {
        auto* tile = new DesktopProductCardTile(pictures, this);
        // The product is read at the moment of the click, not captured here, since a later apply()
        // may give this tile another one.
        connect(tile, &QAbstractButton::clicked, this, [this, tile] { open(tile->product()); });
        m_tiles.append(tile);
    }
    while (m_rows.size() < count) {
        auto* row = new ProductListRow(pictures, this);
        connect(row, &QAbstractButton::clicked, this, [this, row] { open(row->product()); });
        // The hover is kept as the product's index, not the row's position, so after a rebind of
        // the same entry it stays with the product. The other rows are cleared here without
        // waiting for their own leave events.
        connect(row, &ProductListRow::entered, this, [this, row] {
            m_hovered = row->product().index;
            for (ProductListRow* other : std::as_const(m_rows))
                other->setWashed(other == row);
            update();
        });
        connect(row, &ProductListRow::left, this, [this, row] {
            // A neighbour may have claimed the hover already.
            if (m_hovered == row->product().index) {
                m_hovered.reset();
                row->setWashed(false);
                update();
            }
        });
        m_rows.append(row);
    }
    for (qsizetype i = 0; i < count; ++i) {
        const ProductsCard::Product& product = shown.products[i];
        m_tiles[i]->set(product, shown.status(product), agentId(), l);
        m_rows[i]->set(product, shown.status(product), agentId(), m_hovered == product.index, l);
    }
    place();
    update();
}

void ProductsCardView::resizeEvent(QResizeEvent* event)
{
    CardOf::resizeEvent(event);
    place();
}

// Shows one set of widgets and hides the other, and records the choice in m_grid, which painting
// and dividerRects() rely on. It runs after each resize as well as after apply(), since both can
// change the layout.
void ProductsCardView::place()
{
    const Look& l = look();
    const int top = contentsMargins().top();
    bool grid = true;
    panelSize(width(), &grid);
    // A hover from the old layout would otherwise wash a row when the list comes back, with no
    // pointer over it.
    if (grid != m_grid)
        m_hovered.reset();
    m_grid = grid;
    if (grid) {
        const QSizeF tile = DesktopProductCardTile::size(l);
        for (qsizetype i = 0; i < m_tiles.size(); ++i) {
            // Products fill the grid row by row. The fourth, i = 3, has column 0 and row 1, so
            // with tiles 265 high at scale 1 it stands at x = 8 and y = top + 277.
            const qreal x = l.pt(8) + (i % 3) * (tile.width() + l.pt(4));
            const qreal y = top + l.pt(8) + (i / 3) * (tile.height() + l.pt(4));
            m_tiles[i]->setGeometry(QRectF(QPointF(x, y), tile).toRect());
            m_tiles[i]->show();
        }
        for (ProductListRow* row : std::as_const(m_rows))
            row->hide();
    } else {
        qreal y = top;
        const int divider = std::max(1, l.px(1));
        for (ProductListRow* row : std::as_const(m_rows)) {
            const int height = int(std::ceil(ProductListRow::height(row->product(), width(), l)));
            row->setGeometry(0, int(std::round(y)), width(), height);
            // Brings the row's own flag in line with m_hovered, which may just have been cleared
            // above.
            row->setWashed(m_hovered == row->product().index);
            row->show();
            y += height + divider;
        }
        for (DesktopProductCardTile* tile : std::as_const(m_tiles))
            tile->hide();
    }
}

// Derived from the placed rows, so it is right only after place(). The grid has no dividers, and
// the last row has none beneath it.
QList<QRectF> ProductsCardView::dividerRects() const
{
    QList<QRectF> rects;
    if (m_grid)
        return rects;
    const int divider = std::max(1, look().px(1));
    for (qsizetype i = 0; i + 1 < m_rows.size(); ++i) {
        const QRect row = m_rows[i]->geometry();
        // QRect::bottom() is the last pixel inside the row, so one more is the first of the gap: a
        // row at 0 that is 96 high ends at 95 and its divider starts at 96. The line is inset 12
        // pt on the left and runs to the card's right edge.
        rects.append(QRectF(look().pt(12), row.bottom() + 1, width() - look().pt(12), divider));
    }
    return rects;
}

void ProductsCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look& l = look();
    const QSizeF size = panelSize(width(), nullptr);
    const QRectF panel(0, contentsMargins().top(), size.width(), size.height());
    QPainterPath shape;
    shape.addRoundedRect(panel, l.pt(20), l.pt(20));
    painter.fillPath(shape, ProcessColours::fill(l));
    if (m_grid)
        return;
    // Keeps the wash of the first and last rows within the panel's rounded corners. The rows are
    // child widgets and paint their text over it afterwards.
    painter.setClipPath(shape);
    for (const ProductListRow* row : std::as_const(m_rows))
        if (row->isWashed())
            painter.fillRect(row->geometry(), productsWash(l));
    for (const QRectF& divider : dividerRects())
        painter.fillRect(divider, productsWash(l));
}

// Does nothing while the view is only being measured. The sheet gets the card as bound, without
// the pressed product applied, and an empty name when the roster doesn't know the agent.
void ProductsCardView::open(const ProductsCard::Product& product)
{
    QWidget* window = this->window();
    if (!window || isMeasuring())
        return;
    const Agent* agent = host().roster.agent(agentId());
    const RowHost& h = host();
    ProductSheetLayer::show(h.cards, h.theme, h.pictures, h.flags, window, entryId(), agentId(),
                            agent ? agent->name : QString(), m_card.card, product);
}

// Finds the first product sheet not hidden among the direct children of the window's sheet
// content, whichever entry it belongs to; a caller that cares must compare entryId(), as bind()
// does.
ProductSheetLayer* ProductsCardView::sheet() const
{
    QWidget* window = this->window();
    if (!window)
        return nullptr;
    for (ProductSheetLayer* layer :
         SheetRoom::content(window)->findChildren<ProductSheetLayer*>(QString(), Qt::FindDirectChildrenOnly))
        if (!layer->isHidden())
            return layer;
    return nullptr;
}

Card::Spoken ProductsCardView::spoken() const
{
    // The products it offers, by title; each is an element of its own
    // inside, with its shop, price and state.
    QStringList titles;
    for (const ProductsCard::Product& product : m_card.card.products)
        titles.append(product.title);
    return {tr("Products: %1").arg(titles.join(QStringLiteral(", "))), {}};
}

} // namespace pelmar

#include "moc_ProductsCardView.cpp"
