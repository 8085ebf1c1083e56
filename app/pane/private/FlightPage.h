#pragma once

#include "core/requests/FlightsCard.h"

#include <QWidget>

class QLabel;

namespace pelmar {

class AirlineMark;
class RemoteLogos;
class Theme;

// One leg of an offer on a card: its route and the airline's mark, the
// departing and arriving times, and the flight, cabin and time in the air.
class FlightLegCard final : public QWidget {
    Q_OBJECT

public:
    FlightLegCard(Theme& theme, RemoteLogos& logos, const FlightLeg& leg, const QString& logo,
                  QWidget* parent = nullptr);

    // The detail lines under the divider.
    static QStringList detailLines(const FlightLeg& leg);
    AirlineMark* mark() const { return m_mark; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    AirlineMark* m_mark = nullptr;
};

// A flight offer in full, display only, every text selectable: the route
// and its summary, the total price, each journey as its leg cards with the
// layovers between them, and the fare rules.
class FlightPage final : public QWidget {
    Q_OBJECT

public:
    FlightPage(Theme& theme, RemoteLogos& logos, const FlightOffer& offer, QWidget* parent = nullptr);

    // "From → To", from the legs where the offer leaves an end out.
    static QString routeText(const FlightOffer& offer);
    static QString routeText(const QString& from, const QString& to);
    // Every text shown, in order (for tests and accessibility).
    QStringList texts() const;

private:
    Theme& m_theme;
};

} // namespace pelmar
