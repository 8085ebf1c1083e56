#pragma once

#include "app/kit/AirlineMark.h"
#include "app/kit/Card.h"
#include "core/requests/FlightsCard.h"
#include "core/transcript/ChatRow.h"

#include <QAbstractButton>
#include <QList>

class QVBoxLayout;

namespace pelmar {

class CardText;

// One offer of a flights card: the airline's mark, name and stops, the
// outbound (and return) times joined by dashed rules, the price and a
// chevron, across one line when the row is wide enough, else stacked.
// Highlighted while hovered or while the side pane shows its offer.
class FlightRow : public QAbstractButton {
    Q_OBJECT

public:
    struct Colours {
        QColor ink;
        QColor grey;
    };

    explicit FlightRow(RemoteLogos& logos, QWidget* parent = nullptr);
    void set(const FlightOffer& offer, const Colours& colours, bool pressed, const Look& look);

    const FlightOffer& offer() const { return m_offer; }
    bool isPressed() const { return m_pressed; }
    bool isHovering() const { return m_hovering; }
    // The width under which the row stacks its content, in pixels.
    int wideWidth() const;
    bool isWide() const { return width() >= wideWidth(); }
    AirlineMark* mark() const { return m_mark; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    qreal timesWidth(const FlightTimes& times) const;
    // Whether the narrow form's times fit on one line in `room` pixels.
    bool stackedFits(const FlightTimes& times, qreal room) const;
    void paintAcross(QPainter& painter, const QRectF& box, const FlightTimes& times) const;
    qreal paintStacked(QPainter& painter, const QRectF& box, const FlightTimes& times, bool measureOnly) const;
    void paintDashes(QPainter& painter, qreal left, qreal right, qreal y) const;

    FlightOffer m_offer;
    Colours m_colours;
    bool m_pressed = false;
    bool m_hovering = false;
    Look m_look;
    AirlineMark* m_mark = nullptr;
};

// The flight offers an agent found: an optional heading (the route and
// dates, the travellers) over one row per offer, divided by hairlines.
// Clicking a row shows its offer in the side pane, or closes the pane when
// it already shows that offer.
class FlightsCardView : public CardOf<ChatRow::Flights> {
    Q_OBJECT

public:
    FlightsCardView(RowHost& host, QWidget* parent);

    void bind(const QString& entryId, const QString& agentId, const ChatRow::Flights& card, const Look& look) override;

    void openOffer(const QString& key, const FlightOffer& offer);
    const QList<FlightRow*>& rows() const { return m_shownRows; }
    bool hasHeading() const { return m_heading->isVisible(); }
    // Where the hairlines between rows are drawn.
    QList<QRectF> dividerRects() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyPressed();

    ChatRow::Flights m_card;
    QWidget* m_panel = nullptr;
    QWidget* m_heading = nullptr;
    CardText* m_dateLine = nullptr;
    CardText* m_travellers = nullptr;
    QVBoxLayout* m_list = nullptr;
    QList<FlightRow*> m_rows;
    QList<FlightRow*> m_shownRows;
};

} // namespace pelmar
