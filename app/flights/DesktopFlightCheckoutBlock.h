#pragma once

#include "app/ui/Look.h"
#include "core/requests/BookedFlight.h"

#include <QWidget>

namespace pelmar {

class AirlineMark;
class CardSymbol;
class CardText;
class RemoteLogos;

// The flight being paid for, inside a purchase's checkout card: the
// airline's mark, the route, then each of the times line, the travellers
// ("person.fill" and their names) and the flight's change only when it has
// text; on a white (light) or (58, 58, 60) (dark) rounded block.
class DesktopFlightCheckoutBlock final : public QWidget {
    Q_OBJECT

public:
    explicit DesktopFlightCheckoutBlock(RemoteLogos& logos, QWidget* parent = nullptr);

    void set(const BookedFlight& flight, const Look& look);

    AirlineMark* mark() const { return m_mark; }
    CardText* routeText() const { return m_route; }
    CardText* timesText() const { return m_times; }
    QWidget* travellersLine() const { return m_travellersLine; }
    CardText* travellersText() const { return m_travellers; }
    CardText* changeText() const { return m_changed; }

    static QColor ink(const Look& look);
    static QColor grey(const Look& look);
    static QColor ground(const Look& look);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    AirlineMark* m_mark = nullptr;
    CardText* m_route = nullptr;
    CardText* m_times = nullptr;
    QWidget* m_travellersLine = nullptr;
    CardSymbol* m_person = nullptr;
    CardText* m_travellers = nullptr;
    CardText* m_changed = nullptr;
};

} // namespace pelmar
