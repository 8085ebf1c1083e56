#include "app/flights/DesktopFlightCheckoutBlock.h"

#include "app/kit/AirlineMark.h"
#include "app/kit/CardParts.h"
#include "app/kit/ContentParts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pelmar {

QColor DesktopFlightCheckoutBlock::ink(const Look& look)
{
    return look.label();
}

QColor DesktopFlightCheckoutBlock::grey(const Look& look)
{
    return look.detailLabel();
}

QColor DesktopFlightCheckoutBlock::ground(const Look& look)
{
    return look.elevatedFill();
}

DesktopFlightCheckoutBlock::DesktopFlightCheckoutBlock(RemoteLogos& logos, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("checkoutRow"));
    m_mark = new AirlineMark(logos, this);
    row->addWidget(m_mark, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setObjectName(QStringLiteral("checkoutColumn"));
    m_route = new CardText(this);
    column->addWidget(m_route);
    m_times = new CardText(this);
    column->addWidget(m_times);
    m_travellersLine = new QWidget(this);
    auto* travellers = new QHBoxLayout(m_travellersLine);
    travellers->setObjectName(QStringLiteral("checkoutTravellers"));
    travellers->setContentsMargins(0, 0, 0, 0);
    m_person = new CardSymbol(m_travellersLine);
    travellers->addWidget(m_person, 0, Qt::AlignTop);
    m_travellers = new CardText(m_travellersLine);
    travellers->addWidget(m_travellers, 1);
    column->addWidget(m_travellersLine);
    m_changed = new CardText(this);
    column->addWidget(m_changed);
    row->addLayout(column, 1);
}

void DesktopFlightCheckoutBlock::set(const BookedFlight& flight, const Look& look)
{
    m_look = look;
    auto* row = findChild<QHBoxLayout*>(QStringLiteral("checkoutRow"));
    row->setContentsMargins(look.px(12), look.px(12), look.px(12), look.px(12));
    row->setSpacing(look.px(12));
    findChild<QVBoxLayout*>(QStringLiteral("checkoutColumn"))->setSpacing(look.px(2));
    findChild<QHBoxLayout*>(QStringLiteral("checkoutTravellers"))->setSpacing(look.px(4));

    m_mark->set(flight.airline, flight.logo, AirlineMark::Style{.side = 36, .ringWidth = 0.5}, look);
    m_route->set(flight.route, look.font(14, QFont::Medium), ink(look));
    const QString times = flight.timesLine();
    m_times->set(times, look.font(12), grey(look));
    m_times->setVisible(!times.isEmpty());
    m_person->set(QStringLiteral("person.fill"), 12, 14, grey(look), look);
    m_travellers->set(flight.travellers.join(QStringLiteral(", ")), look.font(12), grey(look));
    m_travellersLine->setVisible(!flight.travellers.isEmpty());
    m_changed->set(flight.changed, look.font(12, QFont::Medium), look.danger());
    m_changed->setVisible(!flight.changed.isEmpty());
    updateGeometry();
    update();
}

void DesktopFlightCheckoutBlock::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_look.pt(12), m_look.pt(12));
    painter.fillPath(shape, ground(m_look));
}

} // namespace pelmar

#include "moc_DesktopFlightCheckoutBlock.cpp"
