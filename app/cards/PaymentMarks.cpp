#include "app/cards/private/PaymentMarks.h"

#include "app/cards/ProcessCardParts.h"
#include "app/kit/CardParts.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Palettes.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <cmath>

namespace pelmar {

namespace {

QString paymentMarksWords(const char* text)
{
    return QCoreApplication::translate("DesktopPaymentMark", text);
}

QColor paymentMarksPrimary(const Look& look)
{
    return look.label();
}

QColor paymentMarksSecondary(const Look& look)
{
    return look.detailLabel();
}

QColor paymentMarksWash(const Look& look)
{
    return look.overlay(0.08, 0.08);
}

QColor paymentMarksFraction(double r, double g, double b, double a = 1.0)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

} // namespace

// --- DesktopPaymentMark -------------------------------------------------------------

DesktopPaymentMark::DesktopPaymentMark(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DesktopPaymentMark::set(const std::optional<QString>& brand, const QColor& edge, const Look& look)
{
    const bool sized = look.scale != m_look.scale;
    m_brand = brand;
    m_edge = edge;
    m_look = look;
    if (sized)
        updateGeometry();
    update();
}

DesktopPaymentMark::Content DesktopPaymentMark::content(const std::optional<QString>& brand)
{
    const QString key = brand ? brand->toLower() : QString();
    if (key == u"visa")
        return Content::Visa;
    if (key == u"mastercard")
        return Content::Mastercard;
    if (key == u"amex")
        return Content::Amex;
    if (key == u"discover")
        return Content::Discover;
    return Content::Generic;
}

QColor DesktopPaymentMark::ground(const std::optional<QString>& brand)
{
    return content(brand) == Content::Amex ? paymentMarksFraction(0, 0.44, 0.8) : PaymentPalette::face();
}

QSize DesktopPaymentMark::sizeHint() const
{
    return {m_look.px(40), m_look.px(27)};
}

void DesktopPaymentMark::paint(QPainter& painter, const QPointF& at, const std::optional<QString>& brand,
                               const QColor& edge, const Look& look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box(at, QSizeF(look.pt(40), look.pt(27)));
    const qreal radius = look.pt(6);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, ground(brand));

    const QPointF centre = box.center();
    auto text = [&](const QString& words, qreal points, bool italic, const QColor& colour) {
        QFont font = look.font(points, QFont::Black);
        font.setItalic(italic);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, words);
    };
    switch (content(brand)) {
    case Content::Visa:
        text(paymentMarksWords("VISA"), 11, true, paymentMarksFraction(0.1, 0.12, 0.44));
        break;
    case Content::Mastercard: {
        const qreal side = look.pt(12);
        const qreal overlap = look.pt(5);
        const qreal width = 2 * side - overlap;
        const QRectF left(centre.x() - width / 2, centre.y() - side / 2, side, side);
        painter.setPen(Qt::NoPen);
        painter.setBrush(paymentMarksFraction(0.92, 0, 0.11));
        painter.drawEllipse(left);
        painter.setBrush(paymentMarksFraction(0.97, 0.62, 0.11, 0.9));
        painter.drawEllipse(left.translated(side - overlap, 0));
        break;
    }
    case Content::Amex:
        text(paymentMarksWords("AMEX"), 9, false, PaymentPalette::lettering());
        break;
    case Content::Discover: {
        QFont font = look.font(7, QFont::Black);
        const QString words = paymentMarksWords("DISC");
        const qreal wordsWidth = QFontMetricsF(font).horizontalAdvance(words);
        const qreal dot = look.pt(6);
        const qreal width = wordsWidth + look.pt(1) + dot;
        const qreal left = centre.x() - width / 2;
        painter.setFont(font);
        painter.setPen(Look::grey(38));
        painter.drawText(QRectF(left, box.top(), wordsWidth + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         words);
        painter.setPen(Qt::NoPen);
        painter.setBrush(paymentMarksFraction(0.95, 0.45, 0.1));
        painter.drawEllipse(QRectF(left + wordsWidth + look.pt(1), centre.y() - dot / 2, dot, dot));
        break;
    }
    case Content::Generic: {
        const qreal glyph = look.pt(12);
        Icons::paint(painter, QRectF(centre - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
                     u"creditcard.fill", Look::grey(115));
        break;
    }
    }
    const qreal line = look.pt(0.5);
    QPainterPath edgePath;
    edgePath.addRoundedRect(box.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius - line / 2,
                            radius - line / 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(edge, line));
    painter.drawPath(edgePath);
    painter.restore();
}

void DesktopPaymentMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QPointF(0, 0), m_brand, m_edge, m_look);
}

// --- DesktopLinkByStripe --------------------------------------------------------------

DesktopLinkByStripe::DesktopLinkByStripe(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString DesktopLinkByStripe::logoFile(PurchaseCard::Wallet wallet)
{
    return wallet == PurchaseCard::Wallet::Shop ? QStringLiteral(":/core/brands/shop.svg")
                                                : QStringLiteral(":/core/brands/link.svg");
}

QString DesktopLinkByStripe::name(PurchaseCard::Wallet wallet)
{
    return wallet == PurchaseCard::Wallet::Shop ? QStringLiteral("Shop") : QStringLiteral("Link by Stripe");
}

void DesktopLinkByStripe::set(const QColor& grey, PurchaseCard::Wallet wallet, const Look& look)
{
    m_grey = grey;
    m_wallet = wallet;
    m_look = look;
    // Looked up each time: the wallet works without its artwork.
    m_logo = QFile::exists(logoFile(wallet));
    setAccessibleName(name(wallet));
    updateGeometry();
    update();
}

QSize DesktopLinkByStripe::sizeHint() const
{
    const QFontMetricsF metrics(cardFont(m_look, 12));
    const qreal logo = m_logo ? m_look.pt(12 + 4) : 0;
    return {int(std::ceil(logo + metrics.horizontalAdvance(name(m_wallet)))) + 1,
            int(std::ceil(std::max(m_look.pt(12), metrics.height())))};
}

void DesktopLinkByStripe::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    qreal x = 0;
    if (m_logo) {
        const qreal side = m_look.pt(12);
        const QRectF box(0, (height() - side) / 2, side, side);
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(box, m_look.pt(3), m_look.pt(3));
        painter.setClipPath(clip);
        QSvgRenderer logo(logoFile(m_wallet));
        QSizeF size = logo.defaultSize();
        if (size.isEmpty())
            size = QSizeF(1, 1);
        logo.render(&painter, QRectF(box.topLeft(), size.scaled(box.size(), Qt::KeepAspectRatio)));
        painter.restore();
        x = side + m_look.pt(4);
    }
    painter.setFont(cardFont(m_look, 12));
    painter.setPen(m_grey);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     name(m_wallet));
}

// --- CardChoiceRow ------------------------------------------------------------------

CardChoiceRow::CardChoiceRow(QWidget* parent) : QAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setHandCursor(this);
}

void CardChoiceRow::set(const PurchaseCard::Choice& choice, bool selected, bool washed, const Look& look)
{
    m_choice = choice;
    m_selected = selected;
    m_washed = washed;
    m_look = look;
    setAccessibleName(nameLine() + u", " + numberLine());
    updateGeometry();
    update();
}

void CardChoiceRow::setWashed(bool washed)
{
    if (washed == m_washed)
        return;
    m_washed = washed;
    update();
}

QString CardChoiceRow::nameLine() const
{
    return m_choice.name.value_or(m_choice.brand);
}

QString CardChoiceRow::numberLine() const
{
    if (m_choice.last4.isEmpty())
        return m_choice.brand;
    return m_choice.brand + QStringLiteral(" \u2022\u2022\u2022\u2022 ") + m_choice.last4;
}

QSize CardChoiceRow::sizeHint() const
{
    const qreal name = QFontMetricsF(cardFont(m_look, 13, QFont::Medium)).height();
    const qreal number = QFontMetricsF(cardFont(m_look, 11)).height();
    const qreal content = std::max(m_look.pt(27), name + m_look.pt(1) + number);
    return {m_look.px(284), int(std::ceil(content + m_look.pt(12)))};
}

void CardChoiceRow::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    Q_EMIT entered();
}

void CardChoiceRow::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    Q_EMIT left();
}

void CardChoiceRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_washed) {
        QPainterPath shape;
        shape.addRoundedRect(box, m_look.pt(8), m_look.pt(8));
        painter.fillPath(shape, paymentMarksWash(m_look));
    }
    const qreal left = m_look.pt(10);
    DesktopPaymentMark::paint(painter, QPointF(left, (box.height() - m_look.pt(27)) / 2), m_choice.brand,
                              paymentMarksWash(m_look), m_look);
    const QFont nameFont = cardFont(m_look, 13, QFont::Medium);
    const QFont numberFont = cardFont(m_look, 11);
    const qreal nameHeight = QFontMetricsF(nameFont).height();
    const qreal numberHeight = QFontMetricsF(numberFont).height();
    const qreal textLeft = left + m_look.pt(40 + 10);
    const qreal check = m_selected ? m_look.pt(12 + 12) : m_look.pt(12);
    const qreal textWidth = std::max<qreal>(1, box.width() - textLeft - m_look.pt(10) - check);
    const qreal top = (box.height() - nameHeight - m_look.pt(1) - numberHeight) / 2;
    painter.setFont(nameFont);
    painter.setPen(paymentMarksPrimary(m_look));
    painter.drawText(QRectF(textLeft, top, textWidth, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(nameFont).elidedText(nameLine(), Qt::ElideRight, textWidth));
    painter.setFont(numberFont);
    painter.setPen(paymentMarksSecondary(m_look));
    painter.drawText(QRectF(textLeft, top + nameHeight + m_look.pt(1), textWidth, numberHeight),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(numberFont).elidedText(numberLine(), Qt::ElideRight, textWidth));
    if (m_selected) {
        const qreal glyph = m_look.pt(12);
        Icons::paint(painter,
                     QRectF(box.right() - m_look.pt(10) - glyph, (box.height() - glyph) / 2, glyph, glyph),
                     u"checkmark", m_look.toggleTint());
    }
}

// --- DesktopCardChooser ----------------------------------------------------------------

DesktopCardChooser::DesktopCardChooser(QWidget* parent) : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setSpacing(0);
    m_titleBox = new QVBoxLayout;
    m_title = new CardText(this);
    m_title->setOneLine();
    m_titleBox->addWidget(m_title);
    m_column->addLayout(m_titleBox);
    m_footerBox = new QVBoxLayout;
    m_footer = new CardText(this);
    m_footerBox->addWidget(m_footer);
    m_column->addLayout(m_footerBox);
}

void DesktopCardChooser::set(const QList<PurchaseCard::Choice>& cards, const std::optional<QString>& selected,
                             const Look& look, const QString& footer,
                             std::function<void(const PurchaseCard::Choice&)> pick)
{
    m_look = look;
    m_pick = std::move(pick);
    setFixedWidth(look.px(300));
    m_column->setContentsMargins(look.px(8), look.px(8), look.px(8), look.px(8));
    m_title->set(PurchaseCard::texts().payWith, cardFont(look, 12, QFont::DemiBold), paymentMarksSecondary(look));
    m_titleBox->setContentsMargins(look.px(10), look.px(4), look.px(10), look.px(4));

    while (m_rows.size() > cards.size())
        delete m_rows.takeLast();
    while (m_rows.size() < cards.size()) {
        auto* row = new CardChoiceRow(this);
        m_column->insertWidget(1 + int(m_rows.size()), row);
        connect(row, &CardChoiceRow::entered, this, [this, row] {
            m_hovered = row->choice().id;
            rewash();
        });
        connect(row, &CardChoiceRow::left, this, [this, row] {
            // Another row may have claimed the hover already.
            if (m_hovered == row->choice().id) {
                m_hovered.reset();
                rewash();
            }
        });
        connect(row, &QAbstractButton::clicked, this, [this, row] {
            if (m_pick)
                m_pick(row->choice());
        });
        m_rows.append(row);
    }
    for (qsizetype i = 0; i < cards.size(); ++i) {
        m_rows[i]->set(cards[i], selected && *selected == cards[i].id, m_hovered == cards[i].id, look);
    }
    m_column->setSpacing(look.px(2));
    m_footer->set(footer, cardFont(look, 11), paymentMarksSecondary(look));
    m_footerBox->setContentsMargins(look.px(10), look.px(6), look.px(10), 0);
    adjustSize();
}

void DesktopCardChooser::rewash()
{
    for (CardChoiceRow* row : std::as_const(m_rows))
        row->setWashed(m_hovered == row->choice().id);
}

} // namespace pelmar

#include "private/moc_PaymentMarks.cpp"
