// The purchase card's parts: the button that opens the checkout, the
// checkout page's preview under it, and the row that shows the card paid
// with.

#include "app/cards/PurchaseCardView.h"

#include "app/cards/private/PaymentMarks.h"
#include "app/cards/private/PurchaseWords.h"
#include "app/cards/ProcessCardParts.h"
#include "app/kit/CardParts.h"
#include "app/kit/ContentParts.h"
#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QVBoxLayout>

#include <cmath>

namespace pelmar {

// --- ReviewOrderButton -------------------------------------------------------------

ReviewOrderButton::ReviewOrderButton(QWidget* parent) : QAbstractButton(parent)
{
    // Fixed both ways, so layouts keep the button at its sizeHint(), which follows the words and
    // the look.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The button takes focus from the Tab key but not from a mouse click.
    setFocusPolicy(Qt::TabFocus);
    setHandCursor(this);
    setToolTip(purchaseWords("Open the computer on the checkout"));
}

// Stores what paintEvent() draws. The text and the look both change the width that sizeHint()
// works out, so the layout is told to ask again before the repaint.
void ReviewOrderButton::set(const std::optional<QImage>& icon, const Look& look)
{
    m_icon = icon;
    m_look = look;
    setText(PurchaseCard::texts().reviewOrder);
    setAccessibleName(text());
    updateGeometry();
    update();
}

// Adds up the same run that paintEvent() walks from left to right. Before the words come 4 + 18 +
// 6 = 28 points for margin, disc and gap, and after them 6 + 11 + 10 = 27 for gap, arrow and
// margin. Words 80 wide at one pixel per point give 135. The sum is rounded up so that a fraction
// is not cut from the end.
QSize ReviewOrderButton::sizeHint() const
{
    const QFontMetricsF metrics(cardFont(m_look, 12, QFont::Medium));
    const qreal width = m_look.pt(4 + 18 + 6) + metrics.horizontalAdvance(text()) + m_look.pt(6 + 11 + 10);
    return {int(std::ceil(width)), m_look.px(28)};
}

// The click area is the same capsule that is painted, so a press in the corners of the rectangle
// outside the curve does not count as a click.
bool ReviewOrderButton::hitButton(const QPoint& pos) const
{
    QPainterPath shape;
    Capsule::add(shape, QRectF(rect()));
    return shape.contains(QPointF(pos));
}

void ReviewOrderButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    QPainterPath shape;
    Capsule::add(shape, box);
    paintGlassSurface(painter, shape, m_look);
    // Set after the glass is painted, so a pressed button fades its disc, words and arrow while
    // the surface keeps its full strength.
    if (isDown())
        painter.setOpacity(0.7);
    const QColor ink = ProcessColours::ink(m_look);
    qreal x = m_look.pt(4);
    const qreal disc = m_look.pt(18);
    const QRectF discBox(x, (box.height() - disc) / 2, disc, disc);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_look.onAccent);
    painter.drawEllipse(discBox);
    // An absent image and an empty one are treated alike: both fall to the globe.
    if (m_icon && !m_icon->isNull()) {
        // Three points off each side of the 18 point disc leave a 12 point circle for the icon.
        const QRectF inner = discBox.adjusted(m_look.pt(3), m_look.pt(3), -m_look.pt(3), -m_look.pt(3));
        painter.save();
        QPainterPath clip;
        clip.addEllipse(inner);
        painter.setClipPath(clip);
        // The whole icon is kept: at one pixel per point, a 48 by 24 image becomes 12 by 6 and is
        // centred in the circle.
        const QSizeF fitted = QSizeF(m_icon->size()).scaled(inner.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(inner.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), *m_icon);
        // Drops the circular clip, which would otherwise hide the words and the arrow drawn next.
        painter.restore();
    } else {
        const qreal glyph = m_look.pt(10);
        Icons::paint(painter, QRectF(discBox.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)), u"globe",
                     Look::grey(115));
    }
    x += disc + m_look.pt(6);
    const QFont font = cardFont(m_look, 12, QFont::Medium);
    const qreal words = QFontMetricsF(font).horizontalAdvance(text());
    painter.setFont(font);
    painter.setPen(ink);
    // The box is one unit wider than the measured words, as room for rounding.
    painter.drawText(QRectF(x, 0, words + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     text());
    x += words + m_look.pt(6);
    const qreal arrow = m_look.pt(10);
    Icons::paint(painter, QRectF(x, (box.height() - arrow) / 2, arrow, arrow), u"arrow.up.left.and.arrow.down.right",
                 ink);
}

// --- CheckoutPreview ----------------------------------------------------------------

CheckoutPreview::CheckoutPreview(QWidget* parent) : QWidget(parent)
{
    // Layouts ask for heightForWidth() only when the size policy carries this flag, so it is set
    // on the policy before that is handed over.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setHandCursor(this);
    setAccessibleName(purchaseWords("The checkout page"));
    // A child of the preview, so it lies over the painted picture and takes its own clicks. The
    // owner reaches it through reviewOrder() to fill and connect it.
    m_review = new ReviewOrderButton(this);
}

void CheckoutPreview::set(const std::optional<QImage>& picture, bool missing, const Look& look, bool still)
{
    m_picture = picture;
    m_missing = missing;
    m_look = look;
    m_zoom.setStill(still);
    // The handler does not read its event, so a null one can rerun the button's placement when no
    // resize has happened.
    resizeEvent(nullptr);
    update();
}

// Keeps the page at 1.6 to 1 whatever the picture's own shape: 488 wide gives 305 high.
int CheckoutPreview::heightForWidth(int width) const
{
    return int(std::round(width / 1.6));
}

QSize CheckoutPreview::sizeHint() const
{
    return {m_look.px(488), heightForWidth(m_look.px(488))};
}

void CheckoutPreview::resizeEvent(QResizeEvent*)
{
    const QSize size = m_review->sizeHint();
    // Pins the button 10 points from the right and bottom edges. At one pixel per point, a 155 by
    // 28 button in a 488 by 305 preview lands at 323, 267.
    m_review->setGeometry(width() - m_look.px(10) - size.width(), height() - m_look.px(10) - size.height(),
                          size.width(), size.height());
}

void CheckoutPreview::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // Sets the zoom target that leaveEvent() takes back to 1.0. Only the picture is scaled by it
    // in paintEvent(); the frame and the widget keep their size.
    m_zoom.scaleTo(1.02);
}

void CheckoutPreview::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_zoom.scaleTo(1.0);
}

void CheckoutPreview::mousePressEvent(QMouseEvent* event)
{
    // Accepting the left press brings the matching release to this widget. Other buttons are left
    // unaccepted, so the parent may handle them.
    event->setAccepted(event->button() == Qt::LeftButton);
}

// The click counts on release and inside the rounded shape, so dragging off the preview before
// letting go cancels it.
void CheckoutPreview::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_look.pt(12), m_look.pt(12));
    if (shape.contains(event->position()))
        Q_EMIT clicked();
}

void CheckoutPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    const qreal radius = m_look.pt(12);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    // The ground is painted first in each case, so a picture that is still loading shows as a
    // plain raised panel.
    painter.fillPath(shape, ProcessColours::raised(m_look));
    if (m_picture && !m_picture->isNull()) {
        painter.save();
        painter.setClipPath(shape);
        // Filled across the width from the top; grown from the top edge.
        const QSizeF size = QSizeF(m_picture->size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding) * m_zoom.scale();
        // At 488 by 305, an 800 by 1000 picture grows to 488 by 610 and the clip hides its lower
        // half. With the zoom at 1.02 it is 497.76 wide and starts 4.88 left of the edge, while
        // its top stays in place.
        painter.drawImage(QRectF(box.center().x() - size.width() / 2, box.top(), size.width(), size.height()),
                          *m_picture);
        painter.restore();
    } else if (m_missing) {
        // The photo glyph stands for a load that failed with nothing to show; an earlier picture
        // takes precedence over it.
        const qreal glyph = m_look.pt(18);
        Icons::paint(painter, QRectF(box.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)), u"photo",
                     ProcessColours::grey(m_look));
    }
    const qreal line = m_look.pt(1);
    QPainterPath edge;
    // The stroke is centred on its path, so the path moves in by half the line to stay inside the
    // widget. The radius shrinks by the same half, from 12 to 11.5 for a line of 1, which keeps
    // the curves parallel.
    edge.addRoundedRect(box.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius - line / 2, radius - line / 2);
    painter.setPen(QPen(ProcessColours::hairline(m_look), line));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(edge);
}

// --- PaymentRow --------------------------------------------------------------------

PaymentRow::PaymentRow(QWidget* parent) : QAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setHandCursor(this);
    // The order of adding matters: set() finds the column of words as item 1, between the mark and
    // the chevron.
    auto* row = new QHBoxLayout(this);
    m_mark = new DesktopPaymentMark(this);
    row->addWidget(m_mark, 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    m_line = new CardText(this);
    // Cutting in the middle keeps both the start and the end of a long line readable.
    m_line->setOneLine(Qt::ElideMiddle);
    words->addWidget(m_line);
    m_wallet = new DesktopLinkByStripe(this);
    words->addWidget(m_wallet, 0, Qt::AlignLeft);
    row->addLayout(words, 1);
    auto* chevron = new CardSymbol(this);
    // Lets a press on the chevron fall through to the button beneath it.
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_chevron = chevron;
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
}

// Asks for the chevron's own flag. isVisible() would also be false while a parent is hidden,
// whatever set() had chosen.
bool PaymentRow::showsChevron() const
{
    return !m_chevron->isHidden();
}

void PaymentRow::set(const PurchaseCard& shown, const Look& look)
{
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->setContentsMargins(0, look.px(9), 0, look.px(9));
    row->setSpacing(look.px(12));
    static_cast<QVBoxLayout*>(row->itemAt(1)->layout())->setSpacing(look.px(2));
    // While a choice is due, the mark gets no brand and the line is drawn in the tint instead of
    // the ink.
    const bool choose = shown.needsChoice();
    m_mark->set(choose ? std::nullopt : shown.cardBrand, ProcessColours::hairline(look), look);
    // The card's own line wins when there is one, even if a choice is due. Next comes the request
    // to choose, and last a general phrase naming the wallet.
    QString line;
    if (const std::optional<QString> cardLine = shown.cardLine())
        line = *cardLine;
    else if (choose)
        line = PurchaseCard::texts().chooseCard;
    else
        line = shown.wallet == PurchaseCard::Wallet::Shop ? purchaseWords("Your Shop card")
                                                          : purchaseWords("Your Link card");
    m_line->set(line, cardFont(look, 14, QFont::Medium), choose ? look.toggleTint() : ProcessColours::ink(look));
    m_wallet->set(ProcessColours::grey(look), shown.wallet, look);
    static_cast<CardSymbol*>(m_chevron)
        ->set(QStringLiteral("chevron.up.chevron.down"), 11, 14, ProcessColours::grey(look), look);
    // One answer drives the chevron, the click and the tooltip together, so a row without a
    // chevron is also disabled and cannot open the chooser.
    const bool canChoose = shown.canChoose();
    m_chevron->setVisible(canChoose);
    setEnabled(canChoose);
    setToolTip(canChoose ? PurchaseCard::texts().chooseCard : QString());
    // The parts are separate widgets, so the button's spoken name joins the line and the wallet's
    // name.
    setAccessibleName(line + u", " + DesktopLinkByStripe::name(shown.wallet));
}

// QAbstractButton leaves this method pure virtual, so it has to exist even though it draws
// nothing.
void PaymentRow::paintEvent(QPaintEvent*)
{
    // The children draw the row; the button only takes its clicks.
}

} // namespace pelmar
