#include "app/cards/FlightsCardView.h"

#include "app/kit/CardParts.h"
#include "app/state/PaneState.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Shadows.h"
#include "core/requests/FlightText.h"
#include "core/search/FlightPane.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace pelmar {

namespace {

QString flightsWords(const char* text)
{
    return QCoreApplication::translate("FlightsCardView", text);
}

QFont flightsFont(const Look& look, qreal points, QFont::Weight weight = QFont::Normal, qreal tracking = 0)
{
    QFont font = look.font(points, weight);
    if (tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(tracking));
    return font;
}

qreal flightsAdvance(const QFont& font, const QString& text)
{
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

qreal flightsLine(const QFont& font)
{
    return std::ceil(QFontMetricsF(font).height());
}

} // namespace

// --- FlightRow ----------------------------------------------------------------

FlightRow::FlightRow(RemoteLogos& logos, QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setHandCursor(this);
    setAttribute(Qt::WA_Hover);
    m_mark = new AirlineMark(logos, this);
}

void FlightRow::set(const FlightOffer& offer, const Colours& colours, bool pressed, const Look& look)
{
    m_offer = offer;
    m_colours = colours;
    m_pressed = pressed;
    m_look = look;
    AirlineMark::Style style;
    style.side = 40;
    style.ringWidth = 0.5;
    m_mark->set(offer.airline, offer.logo, style, look);
    m_mark->resize(m_mark->sizeHint());
    setAccessibleName(offer.airline + u", " + offer.price);
    updateGeometry();
    resizeEvent(nullptr);
    update();
}

qreal FlightRow::timesWidth(const FlightTimes& times) const
{
    const QFont big = flightsFont(m_look, 14);
    qreal w = flightsAdvance(big, times.depart) + flightsAdvance(big, times.arrive) + m_look.pt(8 + 12 + 8);
    if (!times.label.isEmpty())
        w += flightsAdvance(flightsFont(m_look, 11), times.label) + m_look.pt(8 + 12);
    return w;
}

int FlightRow::wideWidth() const
{
    qreal times = std::max(m_look.pt(220), timesWidth(m_offer.outboundTimes()));
    if (const std::optional<FlightTimes> inbound = m_offer.inboundTimes())
        times = std::max(times, timesWidth(*inbound));
    const qreal price = flightsAdvance(flightsFont(m_look, 15, QFont::Medium, -0.15), m_offer.price);
    return int(std::ceil(m_look.pt(10 + 40 + 14 + 150 + 14) + times + m_look.pt(14) + price + m_look.pt(14 + 12 + 10)));
}

bool FlightRow::stackedFits(const FlightTimes& times, qreal room) const
{
    const QFont font = flightsFont(m_look, 14);
    qreal w = flightsAdvance(font, times.depart) + flightsAdvance(font, times.arrive) + m_look.pt(6 + 12 + 6);
    if (!times.label.isEmpty())
        w += flightsAdvance(flightsFont(m_look, 12), times.label) + m_look.pt(6 + 12 + 6);
    return w <= room;
}

int FlightRow::heightForWidth(int width) const
{
    const std::optional<FlightTimes> inbound = m_offer.inboundTimes();
    const qreal line14 = flightsLine(flightsFont(m_look, 14));
    qreal content = 0;
    if (width >= wideWidth()) {
        const qreal times = line14 + (inbound ? m_look.pt(6) + line14 : 0);
        const qreal airline = flightsLine(flightsFont(m_look, 14, QFont::Medium)) + m_look.pt(2)
            + flightsLine(flightsFont(m_look, 12));
        content = std::max({m_look.pt(40), times, airline});
    } else {
        const qreal room = width - m_look.pt(10 + 40 + 12 + 12 + 12 + 10);
        QPainter* none = nullptr;
        Q_UNUSED(none);
        qreal column = flightsLine(flightsFont(m_look, 15)) + m_look.pt(4);
        QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter measure(&scratch);
        column += paintStacked(measure, QRectF(0, 0, room, 0), m_offer.outboundTimes(), true);
        if (inbound)
            column += m_look.pt(4) + paintStacked(measure, QRectF(0, 0, room, 0), *inbound, true);
        content = std::max(m_look.pt(40), column);
    }
    return int(std::ceil(content + m_look.pt(20)));
}

QSize FlightRow::sizeHint() const
{
    const int w = wideWidth();
    return {w, heightForWidth(w)};
}

QSize FlightRow::minimumSizeHint() const
{
    return {m_look.px(10 + 40 + 12 + 60 + 12 + 12 + 10), 0};
}

void FlightRow::resizeEvent(QResizeEvent*)
{
    const qreal top = isWide() ? (height() - m_look.pt(40)) / 2 : m_look.pt(10);
    m_mark->move(int(m_look.pt(10)), int(std::round(isWide() ? top : (height() - m_look.pt(40)) / 2)));
}

void FlightRow::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    update();
}

void FlightRow::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    update();
}

void FlightRow::paintDashes(QPainter& painter, qreal left, qreal right, qreal y) const
{
    if (right <= left)
        return;
    QPen pen(Look::withAlpha(m_colours.grey, 0.55 * m_colours.grey.alphaF()), m_look.pt(1), Qt::CustomDashLine,
             Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({3, 3});
    painter.setPen(pen);
    painter.drawLine(QPointF(left, y), QPointF(right, y));
}

void FlightRow::paintAcross(QPainter& painter, const QRectF& box, const FlightTimes& times) const
{
    const QFont big = flightsFont(m_look, 14);
    const QFont small = flightsFont(m_look, 11);
    const qreal gap = m_look.pt(8);
    const qreal departW = flightsAdvance(big, times.depart);
    const qreal arriveW = flightsAdvance(big, times.arrive);
    const qreal labelW = times.label.isEmpty() ? 0 : flightsAdvance(small, times.label);
    const qreal y = box.center().y();
    painter.setFont(big);
    painter.setPen(m_colours.ink);
    painter.drawText(QRectF(box.left(), box.top(), departW + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     times.depart);
    painter.drawText(QRectF(box.right() - arriveW - 1, box.top(), arriveW + 1, box.height()),
                     Qt::AlignRight | Qt::AlignVCenter, times.arrive);
    const qreal from = box.left() + departW + gap;
    const qreal to = box.right() - arriveW - gap;
    if (labelW > 0) {
        const qreal dash = std::max(m_look.pt(12), (to - from - labelW - 2 * gap) / 2);
        paintDashes(painter, from, from + dash, y);
        painter.setFont(small);
        painter.setPen(m_colours.grey);
        painter.drawText(QRectF(from + dash + gap, box.top(), labelW + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         times.label);
        paintDashes(painter, to - dash, to, y);
    } else {
        paintDashes(painter, from, to, y);
    }
}

qreal FlightRow::paintStacked(QPainter& painter, const QRectF& box, const FlightTimes& times, bool measureOnly) const
{
    const QFont big = flightsFont(m_look, 14);
    const QFont small = flightsFont(m_look, 12);
    const qreal line = flightsLine(big);
    if (stackedFits(times, box.width())) {
        if (!measureOnly) {
            const qreal gap = m_look.pt(6);
            const qreal y = box.top() + line / 2;
            painter.setPen(m_colours.grey);
            painter.setFont(big);
            qreal x = box.left();
            auto text = [&](const QString& words, const QFont& font) {
                painter.setFont(font);
                painter.setPen(m_colours.grey);
                const qreal w = flightsAdvance(font, words);
                painter.drawText(QRectF(x, box.top(), w + 1, line), Qt::AlignLeft | Qt::AlignVCenter, words);
                x += w + gap;
            };
            text(times.depart, big);
            paintDashes(painter, x, x + m_look.pt(12), y);
            x += m_look.pt(12) + gap;
            if (!times.label.isEmpty()) {
                text(times.label, small);
                paintDashes(painter, x, x + m_look.pt(12), y);
                x += m_look.pt(12) + gap;
            }
            text(times.arrive, big);
        }
        return line;
    }
    // Two lines: the times joined by an en dash, the label under them.
    QStringList ends;
    for (const QString& part : {times.depart, times.arrive})
        if (!part.isEmpty())
            ends.append(part);
    const QString joined = ends.join(QStringLiteral(" \u2013 "));
    qreal height = line;
    if (!measureOnly) {
        painter.setFont(big);
        painter.setPen(m_colours.grey);
        painter.drawText(QRectF(box.left(), box.top(), box.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(big).elidedText(joined, Qt::ElideRight, box.width()));
    }
    if (!times.label.isEmpty()) {
        const qreal smallLine = flightsLine(small);
        if (!measureOnly) {
            painter.setFont(small);
            painter.drawText(QRectF(box.left(), box.top() + line + m_look.pt(1), box.width(), smallLine),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetricsF(small).elidedText(times.label, Qt::ElideRight, box.width()));
        }
        height += m_look.pt(1) + smallLine;
    }
    return height;
}

void FlightRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_hovering || m_pressed) {
        QPainterPath shape;
        shape.addRoundedRect(box, m_look.pt(12), m_look.pt(12));
        painter.fillPath(shape, m_look.pressedTint());
    }
    const QRectF inner = box.adjusted(m_look.pt(10), m_look.pt(10), -m_look.pt(10), -m_look.pt(10));
    const QColor chevron = m_look.chevron();
    const std::optional<FlightTimes> inbound = m_offer.inboundTimes();
    const qreal chevronSide = m_look.pt(12);
    const QRectF chevronBox(inner.right() - chevronSide, inner.center().y() - chevronSide / 2, chevronSide, chevronSide);
    Icons::paint(painter, chevronBox.adjusted(m_look.pt(1), m_look.pt(1), -m_look.pt(1), -m_look.pt(1)),
                 u"chevron.right", chevron);
    const qreal line14 = flightsLine(flightsFont(m_look, 14));

    if (isWide()) {
        const QFont priceFont = flightsFont(m_look, 15, QFont::Medium, -0.15);
        const qreal priceW = flightsAdvance(priceFont, m_offer.price);
        const qreal priceRight = chevronBox.left() - m_look.pt(14);
        painter.setFont(priceFont);
        painter.setPen(m_look.systemBlue());
        painter.drawText(QRectF(priceRight - priceW - 1, inner.top(), priceW + 1, inner.height()),
                         Qt::AlignRight | Qt::AlignVCenter, m_offer.price);
        // The airline column.
        const qreal airlineX = inner.left() + m_look.pt(40 + 14);
        const qreal airlineW = m_look.pt(150);
        const QFont nameFont = flightsFont(m_look, 14, QFont::Medium);
        const QFont stopsFont = flightsFont(m_look, 12);
        const qreal columnH = flightsLine(nameFont) + m_look.pt(2) + flightsLine(stopsFont);
        const qreal top = inner.center().y() - columnH / 2;
        painter.setFont(nameFont);
        painter.setPen(m_colours.ink);
        painter.drawText(QRectF(airlineX, top, airlineW, flightsLine(nameFont)), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(nameFont).elidedText(m_offer.airline, Qt::ElideRight, airlineW));
        painter.setFont(stopsFont);
        painter.setPen(m_colours.grey);
        painter.drawText(QRectF(airlineX, top + flightsLine(nameFont) + m_look.pt(2), airlineW, flightsLine(stopsFont)),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(stopsFont).elidedText(FlightText::firstPart(m_offer.stops), Qt::ElideRight,
                                                             airlineW));
        // The times column.
        const qreal timesX = airlineX + airlineW + m_look.pt(14);
        const qreal timesRight = priceRight - priceW - m_look.pt(14);
        const qreal timesH = line14 + (inbound ? m_look.pt(6) + line14 : 0);
        qreal y = inner.center().y() - timesH / 2;
        paintAcross(painter, QRectF(timesX, y, timesRight - timesX, line14), m_offer.outboundTimes());
        if (inbound) {
            y += line14 + m_look.pt(6);
            paintAcross(painter, QRectF(timesX, y, timesRight - timesX, line14), *inbound);
        }
        return;
    }

    // Narrow: name and price on the first line, the times stacked under.
    const qreal columnX = inner.left() + m_look.pt(40 + 12);
    const qreal columnRight = chevronBox.left() - m_look.pt(12);
    const QFont firstFont = flightsFont(m_look, 15, QFont::Normal, -0.15);
    const qreal firstLine = flightsLine(firstFont);
    const qreal priceW = flightsAdvance(firstFont, m_offer.price);
    painter.setFont(firstFont);
    painter.setPen(m_look.systemBlue());
    painter.drawText(QRectF(columnRight - priceW - 1, inner.top(), priceW + 1, firstLine),
                     Qt::AlignRight | Qt::AlignVCenter, m_offer.price);
    painter.setPen(m_colours.ink);
    const qreal nameW = std::max<qreal>(0, columnRight - priceW - m_look.pt(8) - columnX);
    painter.drawText(QRectF(columnX, inner.top(), nameW, firstLine), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(firstFont).elidedText(m_offer.airline, Qt::ElideRight, nameW));
    qreal y = inner.top() + firstLine + m_look.pt(4);
    const QRectF room(columnX, y, columnRight - columnX, 0);
    y += paintStacked(painter, room, m_offer.outboundTimes(), false);
    if (inbound)
        paintStacked(painter, QRectF(columnX, y + m_look.pt(4), room.width(), 0), *inbound, false);
}

// --- FlightsCardView --------------------------------------------------------------

FlightsCardView::FlightsCardView(RowHost& host, QWidget* parent) : CardOf(host, parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_heading = new QWidget(this);
    auto* heading = new QVBoxLayout(m_heading);
    heading->setSpacing(2);
    m_dateLine = new CardText(m_heading);
    m_travellers = new CardText(m_heading);
    heading->addWidget(m_dateLine);
    heading->addWidget(m_travellers);
    outer->addWidget(m_heading);
    auto* listBox = new QWidget(this);
    m_list = new QVBoxLayout(listBox);
    m_list->setSpacing(0);
    outer->addWidget(listBox);
    m_panel = listBox;

    PaneState& pane = host.pane;
    connect(&pane, &PaneState::isOpenChanged, this, &FlightsCardView::applyPressed);
    connect(&pane, &PaneState::flightChanged, this, &FlightsCardView::applyPressed);
}

void FlightsCardView::bind(const QString&, const QString&, const ChatRow::Flights& card, const Look& look)
{
    m_card = card;
    const QString date = card.card.dateLine();
    const QString travellers = card.card.travellersLine();
    m_dateLine->set(date, cardFont(look, 16, QFont::Medium, -0.2), look.label());
    m_dateLine->setVisible(!date.isEmpty());
    m_travellers->set(travellers, cardFont(look, 12, QFont::Normal, 0),
                      look.secondaryLabel());
    m_travellers->setVisible(!travellers.isEmpty());
    const bool heading = !date.isEmpty() || !travellers.isEmpty();
    m_heading->setVisible(heading);
    m_heading->layout()->setContentsMargins(look.px(16), look.px(14), look.px(16), look.px(6));
    m_list->setContentsMargins(look.px(6), heading ? 0 : look.px(6), look.px(6), look.px(6));

    // Rows are kept and reused; every offer gets one.
    while (m_rows.size() < card.card.offers.size()) {
        auto* row = new FlightRow(host().logos(), m_panel);
        const qsizetype index = m_rows.size();
        connect(row, &QAbstractButton::clicked, this, [this, index] {
            if (index < m_card.card.offers.size())
                openOffer(FlightPane::offerKey(m_card.id, index), m_card.card.offers[index]);
        });
        m_list->addWidget(row);
        m_rows.append(row);
    }
    m_shownRows.clear();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const bool used = i < card.card.offers.size();
        m_rows[i]->setVisible(used);
        if (used)
            m_shownRows.append(m_rows[i]);
    }
    applyPressed();
    setAccessibleName(date.isEmpty() ? flightsWords("Flights") : date);
    contentChanged();
    update();
}

void FlightsCardView::applyPressed()
{
    const PaneState& pane = host().pane;
    const FlightRow::Colours colours{look().label(), look().secondaryLabel()};
    for (qsizetype i = 0; i < m_shownRows.size(); ++i) {
        const bool pressed = pane.isOpen() && pane.flight() && pane.flight()->key == FlightPane::offerKey(m_card.id, i);
        m_shownRows[i]->set(m_card.card.offers[i], colours, pressed, look());
    }
}

void FlightsCardView::openOffer(const QString& key, const FlightOffer& offer)
{
    host().pane.toggleFlight(key, offer, agentId(), host().layout);
}

QList<QRectF> FlightsCardView::dividerRects() const
{
    QList<QRectF> rects;
    for (qsizetype i = 1; i < m_shownRows.size(); ++i) {
        const QRect row = m_shownRows[i]->geometry().translated(m_panel->pos());
        rects.append(QRectF(row.left() + look().pt(64), row.top() - look().pt(0.25),
                            row.width() - look().pt(64 + 10), look().pt(0.5)));
    }
    return rects;
}

void FlightsCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look& l = look();
    const QRectF panel = QRectF(rect()).adjusted(0, contentsMargins().top(), 0, -l.pt(1));
    const qreal radius = l.pt(18);
    if (!l.dark) {
        Shadows::paintDrop(painter, panel, radius, QPointF(0, l.pt(1)), Look::cardDrop());
    }
    QPainterPath shape;
    shape.addRoundedRect(panel, radius, radius);
    painter.fillPath(shape, l.cardFill());
    if (!l.dark) {
        const qreal grow = l.pt(0.25);
        QPainterPath outline;
        outline.addRoundedRect(panel.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
        painter.setPen(QPen(Look::cardEdge(), l.pt(0.5)));
        painter.drawPath(outline);
    }
    const QColor divider = l.separator();
    for (const QRectF& rect : dividerRects())
        painter.fillRect(rect, divider);
}

} // namespace pelmar

#include "moc_FlightsCardView.cpp"
