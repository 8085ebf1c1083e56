// The product sheet's parts: the buy button, the description that folds
// to three lines, the stars, and the tiles of other products.

#include "app/cards/private/DesktopProductSheet.h"

#include "app/cards/ProductsCardView.h"
#include "app/cards/private/ProductSheetCommon.h"
#include "app/kit/CardParts.h"
#include "app/render/InlineMarkdown.h"
#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace pelmar {

namespace {

QFont productSheetFont(const Look& look, qreal points, QFont::Weight weight = QFont::Normal, bool digits = false)
{
    QFont font = cardFont(look, points, weight);
    // The system font's digits are tabular already.
    Q_UNUSED(digits);
    return font;
}

// Whole pixels per line, so a height of 16.4 counts as 17. Size hints and painting both use it and
// therefore agree on where each line lies.
qreal productSheetLine(const QFont& font)
{
    return std::ceil(QFontMetricsF(font).height());
}

// The description's laid-out text: inline Markdown runs as formats.
std::unique_ptr<QTextLayout> productDescriptionLayout(const QString& text, const QFont& font, const Look& look,
                                                      qreal width, const QColor& ink)
{
    const QList<InlineMarkdown::Run> runs = InlineMarkdown::runs(text);
    QString plain;
    QList<QTextLayout::FormatRange> formats;
    for (const InlineMarkdown::Run& run : runs) {
        QTextLayout::FormatRange range;
        // The formats count positions in the joined plain text, so each range starts where the
        // text so far ends. Runs "a ", "bc" and " d" give the ranges 0 to 2, 2 to 4 and 4 to 6.
        range.start = int(plain.size());
        range.length = int(run.text.size());
        if (run.strong)
            range.format.setFontWeight(QFont::DemiBold);
        if (run.emphasised)
            range.format.setFontItalic(true);
        if (run.struck)
            range.format.setFontStrikeOut(true);
        if (run.code)
            range.format.setFont(look.monoFont(13));
        range.format.setForeground(run.link ? look.accent() : ink);
        formats.append(range);
        plain += run.text;
    }
    auto layout = std::make_unique<QTextLayout>(plain, font);
    layout->setFormats(formats);
    QTextOption option;
    // Breaks inside a word when it is wider than the line, so a long address does not run out of
    // the column.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    qreal y = 0;
    // QTextLayout does not stack its lines; each one gets its width and its position here. An
    // invalid line marks the end of the text.
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        // The width can be zero before the first real layout; at least 1 keeps the line breaking
        // well defined.
        line.setLineWidth(std::max<qreal>(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

} // namespace

// --- DesktopProductBuyButton ---------------------------------------------------------------

DesktopProductBuyButton::DesktopProductBuyButton(QWidget* parent) : QAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setHandCursor(this);
}

void DesktopProductBuyButton::set(const QString& label, std::optional<ProductsCard::Status> status, const Look& look)
{
    setText(label);
    setAccessibleName(label);
    m_status = status;
    m_look = look;
    // Any status, buying or bought, disables the button; only a product without one can be bought.
    setEnabled(!status);
    setFixedHeight(look.px(38));
    update();
}

// Bought gets a pale wash and Buying the normal colour at 55 %. An empty status equals neither
// value, so it falls through to the full colour.
QColor DesktopProductBuyButton::fill() const
{
    if (m_status == ProductsCard::Status::Bought)
        return m_look.statusWash(m_look.working);
    QColor buy = m_look.toggleTint();
    if (m_status == ProductsCard::Status::Buying)
        buy.setAlphaF(0.55f);
    return buy;
}

QSize DesktopProductBuyButton::sizeHint() const
{
    return {m_look.px(200), m_look.px(38)};
}

// Only the painted capsule takes clicks; the corners of the rectangle outside the curve do not.
// paintEvent() builds the same shape, and the two have to stay alike.
bool DesktopProductBuyButton::hitButton(const QPoint& pos) const
{
    QPainterPath shape;
    Capsule::add(shape, QRectF(rect()));
    return shape.contains(QPointF(pos));
}

void DesktopProductBuyButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so the pressed state fades the fill and the label together.
    if (isDown())
        painter.setOpacity(0.75);
    const QRectF box(rect());
    QPainterPath shape;
    Capsule::add(shape, box);
    painter.fillPath(shape, fill());
    painter.setFont(cardFont(m_look, 15, QFont::Medium));
    painter.setPen(m_status == ProductsCard::Status::Bought ? m_look.success() : m_look.yoursText);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
}

// --- DesktopProductDescription -------------------------------------------------------------

DesktopProductDescription::DesktopProductDescription(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag the layout would go by sizeHint() alone and not ask for the height that
    // belongs to the actual column width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The button is in no layout; resizeEvent() places it under the text.
    auto* more = new ProductSheetTextButton(this);
    m_more = more;
    connect(m_more, &QAbstractButton::clicked, this, &DesktopProductDescription::toggle);
}

void DesktopProductDescription::set(const QString& text, const QColor& ink, const QColor& grey, const Look& look)
{
    // Only a new text folds the description again. The sheet calls this on every refresh, and a
    // reader who has opened the text should not see it close.
    if (text != m_text)
        m_open = false;
    m_text = text;
    m_ink = ink;
    m_grey = grey;
    m_look = look;
    // Called directly because a new text or font need not change the size, and the button must be
    // renewed anyway. The handler does not use its argument, so null is fine.
    resizeEvent(nullptr);
    // Tells the layout to ask for the height again, which depends on the text and on whether it is
    // open.
    updateGeometry();
    update();
}

// Flips the state first, as the button's label, its position and the height are all derived from
// it.
void DesktopProductDescription::toggle()
{
    m_open = !m_open;
    resizeEvent(nullptr);
    updateGeometry();
    update();
}

// The height of the first maxLines lines; 0 means all of them. It is the bottom edge of the last
// line counted: with five lines of 17, a limit of 3 gives 34 + 17 = 51, and no limit gives 85.
qreal DesktopProductDescription::textHeight(qreal width, int maxLines) const
{
    if (m_text.isEmpty())
        return 0;
    const auto layout = productDescriptionLayout(m_text, cardFont(m_look, 14), m_look, width, m_ink);
    const int lines = maxLines > 0 ? std::min(maxLines, layout->lineCount()) : layout->lineCount();
    if (lines == 0)
        return 0;
    const QTextLine last = layout->lineAt(lines - 1);
    return std::ceil(last.y() + last.height());
}

qreal DesktopProductDescription::wholeHeight(qreal width) const
{
    return textHeight(width, 0);
}

qreal DesktopProductDescription::shownHeight(qreal width) const
{
    return textHeight(width, m_open ? 0 : 3);
}

// Whether folding hides anything at this width, whatever the present state. The 1 absorbs
// rounding: five lines of 17 give 85 > 52 and fold, three lines give 51 > 52, which is false, and
// need no button.
bool DesktopProductDescription::foldsAway(qreal width) const
{
    return wholeHeight(width) > textHeight(width, 3) + 1;
}

int DesktopProductDescription::heightForWidth(int width) const
{
    qreal height = shownHeight(width);
    // An open text keeps room for the button even if a wider window makes it fit in three lines,
    // so it can still be folded. With lines of 17 at a scale of 1, five lines need 51 + 4 + 17 =
    // 72 folded and 85 + 4 + 17 = 106 open.
    if (m_open || foldsAway(width))
        height += m_look.pt(4) + productSheetLine(cardFont(m_look, 14));
    return int(std::ceil(height));
}

QSize DesktopProductDescription::sizeHint() const
{
    // Before it is laid out the widget may be very narrow, and the text would then ask for a huge
    // height; 360 is the least width assumed.
    const int width = std::max(this->width(), m_look.px(360));
    return {width, heightForWidth(width)};
}

void DesktopProductDescription::resizeEvent(QResizeEvent*)
{
    // The same condition as in heightForWidth(). If the two differ, the button is cut off or an
    // empty line remains.
    const bool showsButton = m_open || foldsAway(width());
    auto* more = static_cast<ProductSheetTextButton*>(m_more);
    more->set(m_open ? ProductsCard::seeLess() : ProductsCard::seeMore(), cardFont(m_look, 14), m_grey,
              Qt::AlignLeft, int(productSheetLine(cardFont(m_look, 14))));
    more->setVisible(showsButton);
    // Below the lines that are shown, after the same gap of 4 that heightForWidth() adds.
    const int top = int(std::ceil(shownHeight(width()) + m_look.pt(4)));
    more->setGeometry(0, top, more->sizeHint().width(), more->height());
}

void DesktopProductDescription::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Built with the same font and width as in textHeight(), so the line breaks match the height
    // that was measured.
    const auto layout = productDescriptionLayout(m_text, cardFont(m_look, 14), m_look, width(), m_ink);
    // The whole text is laid out but only three lines are drawn while folded; the button takes the
    // place of the fourth.
    const int lines = m_open ? layout->lineCount() : std::min(3, layout->lineCount());
    painter.setPen(m_ink);
    for (int i = 0; i < lines; ++i)
        layout->lineAt(i).draw(&painter, QPointF(0, 0));
}

// --- DesktopProductStars ---------------------------------------------------------------------

DesktopProductStars::DesktopProductStars(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Lets clicks through to the reviews row underneath, which is the button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DesktopProductStars::set(const ProductsCard::Product& product, const QColor& ink, const QColor& grey,
                              const Look& look)
{
    m_product = product;
    m_ink = ink;
    m_grey = grey;
    m_look = look;
    // The rating and the count change the width, and the size policy is fixed, so the layout has
    // to ask again.
    updateGeometry();
    update();
}

QStringList DesktopProductStars::symbols() const
{
    QStringList marks;
    for (const ProductsCard::Product::Star star : m_product.stars())
        marks.append(star == ProductsCard::Product::Star::Full   ? QStringLiteral("star.fill")
                     : star == ProductsCard::Product::Star::Half ? QStringLiteral("star.leadinghalf.filled")
                                                                 : QStringLiteral("star"));
    return marks;
}

QSize DesktopProductStars::sizeHint() const
{
    const QFont font = productSheetFont(m_look, 13, QFont::Normal, true);
    const QFontMetricsF metrics(font);
    // Five stars of 12 and the four gaps of 1 between them: 64 at a scale of 1. The rating and the
    // count each add a gap of 5 and their own width, and only if present.
    qreal width = 5 * m_look.pt(12) + 4 * m_look.pt(1);
    if (const auto rating = m_product.ratingText())
        width += m_look.pt(5) + metrics.horizontalAdvance(*rating);
    if (const auto count = m_product.reviewCountText())
        width += m_look.pt(5) + metrics.horizontalAdvance(*count);
    // The extra pixel makes room for the one that paintEvent() adds to its text boxes.
    return {int(std::ceil(width)) + 1, int(productSheetLine(font))};
}

void DesktopProductStars::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = productSheetFont(m_look, 13, QFont::Normal, true);
    const QFontMetricsF metrics(font);
    const qreal glyph = m_look.pt(12);
    qreal x = 0;
    const QColor star(245, 165, 36);
    for (const QString& symbol : symbols()) {
        Icons::paint(painter, QRectF(x, (height() - glyph) / 2, glyph, glyph), symbol, star);
        x += glyph + m_look.pt(1);
    }
    // The loop leaves a gap after the last star as well. With five stars x is 65; adding 5 and
    // taking 1 off gives 69, which is the 64 of sizeHint() plus the gap.
    x += m_look.pt(5) - m_look.pt(1);
    painter.setFont(font);
    if (const auto rating = m_product.ratingText()) {
        painter.setPen(Look::withAlpha(m_ink, 0.7));
        const qreal w = metrics.horizontalAdvance(*rating);
        // One pixel wider than measured, so that rounding does not clip the last character.
        painter.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, *rating);
        x += w + m_look.pt(5);
    }
    if (const auto count = m_product.reviewCountText()) {
        painter.setPen(m_grey);
        painter.drawText(QRectF(x, 0, metrics.horizontalAdvance(*count) + 1, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, *count);
    }
}

// --- DesktopProductTile ----------------------------------------------------------------------

DesktopProductTile::DesktopProductTile(Pictures& pictures, QWidget* parent) : QAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setHandCursor(this);
    m_picture = new DesktopProductPicture(pictures, this);
}

// Called again whenever the sheet reuses the tile. The product is kept because the sheet reads it
// back when the tile is clicked.
void DesktopProductTile::set(const ProductsCard::Product& product, const QString& agentId, const Look& look)
{
    m_product = product;
    m_look = look;
    const ProductSheetColours colours = ProductSheetColours::of(look);
    m_picture->setGeometry(0, 0, look.px(120), look.px(120));
    m_picture->set(product.imageURL, agentId, look, true, 10, DesktopProductPicture::Border::Centred,
                   colours.hairline);
    // The title is only painted, so assistive tools need it as the accessible name.
    setAccessibleName(product.title);
    updateGeometry();
    update();
}

QSize DesktopProductTile::sizeHint() const
{
    // The same steps as in paintEvent(): the picture with its gap, the title, a gap of 2, the
    // shop. With lines of 16 at a scale of 1 that is 126 + 16 + 2 + 16 = 160; a price 16 high
    // makes it 178.
    qreal height = m_look.pt(120 + 6) + productSheetLine(productSheetFont(m_look, 13, QFont::DemiBold)) + m_look.pt(2)
        + productSheetLine(productSheetFont(m_look, 13));
    if (m_product.price)
        height += m_look.pt(2) + DesktopProductPrice::height(13, m_look);
    return {m_look.px(120), int(std::ceil(height))};
}

void DesktopProductTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ProductSheetColours colours = ProductSheetColours::of(m_look);
    const qreal width = this->width();
    // Starts below the picture, which is a child and paints itself. A change to any distance here
    // has to be made in sizeHint() too, or the last line is cut off.
    qreal y = m_look.pt(120 + 6);
    const QFont titleFont = productSheetFont(m_look, 13, QFont::DemiBold);
    const QFont shopFont = productSheetFont(m_look, 13);
    const qreal titleLine = productSheetLine(titleFont);
    painter.setFont(titleFont);
    painter.setPen(colours.ink);
    // The tile has a fixed width, so a long title ends in an ellipsis and does not wrap; the
    // height therefore does not depend on its length.
    painter.drawText(QRectF(0, y, width, titleLine), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(titleFont).elidedText(m_product.title, Qt::ElideRight, width));
    y += titleLine + m_look.pt(2);
    const qreal shopLine = productSheetLine(shopFont);
    painter.setFont(shopFont);
    painter.setPen(colours.grey);
    painter.drawText(QRectF(0, y, width, shopLine), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(shopFont).elidedText(m_product.sellerName(), Qt::ElideRight, width));
    y += shopLine + m_look.pt(2);
    if (m_product.price)
        DesktopProductPrice::paint(painter, QPointF(0, y), *m_product.price, m_product.listPrice, colours.ink,
                                   colours.grey, 13, m_look);
}

} // namespace pelmar
