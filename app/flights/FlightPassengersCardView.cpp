#include "app/flights/FlightPassengersCardView.h"

#include "app/flights/private/DesktopTravellersSheet.h"
#include "app/kit/AirlineMark.h"
#include "app/kit/CardParts.h"
#include "app/kit/ContentParts.h"
#include "app/kit/StatusPill.h"
#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace pelmar {

namespace {

QString flightPassengersText(const char* text)
{
    return QCoreApplication::translate("FlightPassengersCardView", text);
}

} // namespace

// --- The flight's lines ------------------------------------------------------------

DesktopFlightLines::DesktopFlightLines(QWidget* parent) : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_times = new CardText(this);
    m_price = new CardText(this);
    m_changed = new CardText(this);
    for (CardText* line : {m_times, m_price, m_changed})
        m_column->addWidget(line);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QString DesktopFlightLines::priceText(const BookedFlight& flight)
{
    QStringList parts;
    for (const QString& part : {flight.priceNote, flight.total}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(" · "));
}

void DesktopFlightLines::set(const BookedFlight& flight, const QColor& ink, const QColor& grey, const QColor& alert,
                             const Look& look)
{
    m_column->setSpacing(look.px(3));
    const QString times = flight.timesLine();
    m_times->set(times, cardFont(look, 14), ink);
    m_times->setVisible(!times.isEmpty());
    const QString price = priceText(flight);
    m_price->set(price, cardFont(look, 12), grey);
    m_price->setVisible(!price.isEmpty());
    m_changed->set(flight.changed, cardFont(look, 12, QFont::Medium), alert);
    m_changed->setVisible(!flight.changed.isEmpty());
    setVisible(!times.isEmpty() || !price.isEmpty() || !flight.changed.isEmpty());
}

// --- The capsule button ----------------------------------------------------------------

FlightCapsuleButton::FlightCapsuleButton(const QString& title, qreal points, qreal height, bool stretched,
                                         QWidget* parent)
    : QAbstractButton(parent), m_points(points), m_height(height), m_stretched(stretched)
{
    setText(title);
    setAccessibleName(title);
    setHandCursor(this);
    setSizePolicy(stretched ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor FlightCapsuleButton::fill(const Look& look)
{
    return look.toggleTint();
}

void FlightCapsuleButton::setLook(const Look& look)
{
    m_look = look;
    updateGeometry();
    update();
}

QSize FlightCapsuleButton::sizeHint() const
{
    const QFontMetricsF metrics(cardFont(m_look, m_points, QFont::Medium));
    const int width = std::max(m_look.px(88), int(std::ceil(metrics.horizontalAdvance(text()) + m_look.pt(32))));
    return {width, m_look.px(m_height)};
}

QSize FlightCapsuleButton::minimumSizeHint() const
{
    return m_stretched ? QSize(m_look.px(88), m_look.px(m_height)) : sizeHint();
}

void FlightCapsuleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath capsule;
    Capsule::add(capsule, box);
    painter.fillPath(capsule, fill(m_look));
    if (text().isEmpty())
        return;
    painter.setFont(cardFont(m_look, m_points, QFont::Medium));
    painter.setPen(m_look.onAccent);
    painter.drawText(box.adjusted(m_look.pt(16), 0, -m_look.pt(16), 0), Qt::AlignCenter | Qt::TextSingleLine, text());
}

// --- The card ------------------------------------------------------------------------------

QColor FlightPassengersCardView::cardFill(const Look& look)
{
    return look.controlFill();
}

QColor FlightPassengersCardView::ink(const Look& look)
{
    return look.label();
}

QColor FlightPassengersCardView::grey(const Look& look)
{
    return look.detailLabel();
}

QColor FlightPassengersCardView::savedGreen()
{
    return {0, 201, 114};
}

FlightPassengersCardView::FlightPassengersCardView(RowHost& host, QWidget* parent) : CardOf(host, parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel = new QWidget(this);
    outer->addWidget(m_panel);
    auto* column = new QVBoxLayout(m_panel);
    column->setObjectName(QStringLiteral("flightPassengersColumn"));

    auto* header = new QHBoxLayout;
    header->setObjectName(QStringLiteral("flightPassengersHeader"));
    m_mark = new AirlineMark(host.logos(), m_panel);
    header->addWidget(m_mark, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto* titleRow = new QHBoxLayout;
    titleRow->setObjectName(QStringLiteral("flightPassengersTitleRow"));
    m_title = new CardText(m_panel);
    m_title->setOneLine();
    m_title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    titleRow->addWidget(m_title, 0, Qt::AlignVCenter);
    m_test = new StatusPill(m_panel);
    titleRow->addWidget(m_test, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    m_route = new CardText(m_panel);
    titles->addWidget(m_route);
    header->addLayout(titles, 1);
    column->addLayout(header);

    m_lines = new DesktopFlightLines(m_panel);
    column->addWidget(m_lines);

    m_open = new QWidget(m_panel);
    auto* open = new QVBoxLayout(m_open);
    open->setObjectName(QStringLiteral("flightPassengersOpen"));
    open->setContentsMargins(0, 0, 0, 0);
    m_note = new CardText(m_open);
    open->addWidget(m_note);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setObjectName(QStringLiteral("flightPassengersButtonRow"));
    buttonRow->addStretch(1);
    m_add = new FlightCapsuleButton(FlightPassengersCard::addDetailsTitle(), 14, 32, false, m_open);
    connect(m_add, &QAbstractButton::clicked, this, &FlightPassengersCardView::fill);
    buttonRow->addWidget(m_add);
    open->addLayout(buttonRow);
    column->addWidget(m_open);

    m_done = new QWidget(m_panel);
    auto* done = new QHBoxLayout(m_done);
    done->setObjectName(QStringLiteral("flightPassengersDone"));
    done->setContentsMargins(0, 0, 0, 0);
    m_symbol = new CardSymbol(m_done);
    done->addWidget(m_symbol, 0, Qt::AlignTop);
    m_status = new CardText(m_done);
    done->addWidget(m_status, 1, Qt::AlignTop);
    column->addWidget(m_done);
}

void FlightPassengersCardView::bind(const QString&, const QString&, const FlightPassengersCard& card, const Look& look)
{
    m_card = card;
    const BookedFlight& flight = card.flight;
    auto spacing = [&](const char* name, qreal points) {
        if (auto* layout = findChild<QLayout*>(QLatin1String(name)))
            layout->setSpacing(look.px(points));
    };
    auto* column = findChild<QVBoxLayout*>(QStringLiteral("flightPassengersColumn"));
    column->setContentsMargins(look.px(16), look.px(16), look.px(16), look.px(16));
    spacing("flightPassengersColumn", 14);
    spacing("flightPassengersHeader", 12);
    spacing("flightPassengersTitleRow", 6);
    spacing("flightPassengersOpen", 8);
    spacing("flightPassengersButtonRow", 12);
    spacing("flightPassengersDone", 10);

    const QColor inkColour = ink(look);
    const QColor greyColour = grey(look);
    m_mark->set(flight.airline, flight.logo, AirlineMark::Style{.side = 44, .ringWidth = 0.5}, look);
    m_title->set(FlightPassengersCard::travellersTitle(), cardFont(look, 15, QFont::DemiBold), inkColour);
    m_test->set(flightPassengersText("Test"), look);
    m_test->setVisible(flight.isTest);
    m_route->set(flight.route, cardFont(look, 13), greyColour);
    m_lines->set(flight, inkColour, greyColour, look.danger(), look);

    const bool open = card.state == FlightPassengersCard::State::Open;
    m_open->setVisible(open);
    m_done->setVisible(!open);
    if (open) {
        m_note->set(card.note.value_or(QString()), cardFont(look, 12), look.danger());
        m_note->setVisible(card.note && !card.note->isEmpty());
        m_add->setLook(look);
        m_add->setEnabled(!isMeasuring());
    } else {
        const bool saved = card.state == FlightPassengersCard::State::Saved;
        m_symbol->set(saved ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("minus.circle.fill"), 15, 18,
                      saved ? savedGreen() : greyColour, look);
        m_status->set(card.statusLine().value_or(QString()), cardFont(look, 14, QFont::Medium), inkColour);
    }
    setAccessibleName(FlightPassengersCard::travellersTitle() + QStringLiteral(", ") + flight.route);
    update();
    contentChanged();
}

void FlightPassengersCardView::fill()
{
    if (isMeasuring() || m_card.state != FlightPassengersCard::State::Open)
        return;
    const RowHost& h = host();
    DesktopTravellersLayer::present({h.cards, h.theme, h.clock, h.logos(), h.flags}, window(), entryId(), agentId(),
                                    m_card);
}

void FlightPassengersCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const qreal radius = look().pt(20);
    shape.addRoundedRect(QRectF(m_panel->geometry()), radius, radius);
    painter.fillPath(shape, cardFill(look()));
}

} // namespace pelmar

#include "moc_FlightPassengersCardView.cpp"
