#pragma once

#include "app/kit/Card.h"
#include "app/ui/Look.h"
#include "core/requests/BookedFlight.h"
#include "core/requests/FlightPassengersCard.h"

#include <QAbstractButton>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace pelmar {

class AirlineMark;
class CardSymbol;
class CardText;
class StatusPill;

// The flight's times, price and change lines, each only when it has text:
// the times in ink, the price note and total joined by " · " in grey, the
// change in the alert colour; every line wraps.
class DesktopFlightLines final : public QWidget {
    Q_OBJECT

public:
    explicit DesktopFlightLines(QWidget* parent = nullptr);
    void set(const BookedFlight& flight, const QColor& ink, const QColor& grey, const QColor& alert, const Look& look);

    CardText* timesLine() const { return m_times; }
    CardText* priceLine() const { return m_price; }
    CardText* changeLine() const { return m_changed; }
    // "priceNote · total", leaving out the empty ones.
    static QString priceText(const BookedFlight& flight);

private:
    QVBoxLayout* m_column = nullptr;
    CardText* m_times = nullptr;
    CardText* m_price = nullptr;
    CardText* m_changed = nullptr;
};

// The flights' blue capsule button: a one-line white label on the action
// blue, the whole capsule taking clicks, with the hand while enabled.
// Fixed: its ideal size (padding 16, at least 88 pt wide); stretched: the
// width it is given.
class FlightCapsuleButton final : public QAbstractButton {
    Q_OBJECT

public:
    FlightCapsuleButton(const QString& title, qreal points, qreal height, bool stretched, QWidget* parent = nullptr);
    void setLook(const Look& look);
    static QColor fill(const Look& look);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_points;
    qreal m_height;
    bool m_stretched;
    Look m_look;
};

// The traveller-details card of a flight booking: the airline's mark, the
// title with a "Test" pill on test bookings, the route, the flight's lines,
// then by state: the agent's note and "Add traveller details" (which opens
// the traveller sheet) while open, or the status line with its symbol once
// saved or canceled. It sends nothing itself.
class FlightPassengersCardView final : public CardOf<FlightPassengersCard> {
    Q_OBJECT

public:
    FlightPassengersCardView(RowHost& host, QWidget* parent);

    void bind(const QString& entryId, const QString& agentId, const FlightPassengersCard& card,
              const Look& look) override;

    // Opens the traveller sheet over the window (what the button does).
    void fill();

    const FlightPassengersCard& card() const { return m_card; }
    AirlineMark* mark() const { return m_mark; }
    StatusPill* testPill() const { return m_test; }
    CardText* routeText() const { return m_route; }
    DesktopFlightLines* lines() const { return m_lines; }
    CardText* noteText() const { return m_note; }
    QAbstractButton* addButton() const { return m_add; }
    CardSymbol* statusSymbol() const { return m_symbol; }
    CardText* statusText() const { return m_status; }
    QWidget* openPart() const { return m_open; }
    QWidget* donePart() const { return m_done; }

    // The card's colours.
    static QColor cardFill(const Look& look);
    static QColor ink(const Look& look);
    static QColor grey(const Look& look);
    static QColor savedGreen();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FlightPassengersCard m_card;
    QWidget* m_panel = nullptr;
    AirlineMark* m_mark = nullptr;
    CardText* m_title = nullptr;
    StatusPill* m_test = nullptr;
    CardText* m_route = nullptr;
    DesktopFlightLines* m_lines = nullptr;
    QWidget* m_open = nullptr;
    CardText* m_note = nullptr;
    FlightCapsuleButton* m_add = nullptr;
    QWidget* m_done = nullptr;
    CardSymbol* m_symbol = nullptr;
    CardText* m_status = nullptr;
};

} // namespace pelmar
