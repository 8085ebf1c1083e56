#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

namespace pelmar {

class CardAnswers;
class FlightCapsuleButton;
class Spinner;
class Theme;
struct FlightBookingAnswer;

// Books one flight offer for an agent: a full-width blue capsule, "Book
// with Pelmar", that asks the store to start the booking. While the request
// runs it shows a spinner in place of its label and can't be pressed; a
// refusal shows its message above it until the next press; success calls
// `booked` once (the pane then closes, and the traveller form comes to the
// chat).
class BookFlightButton final : public QWidget {
    Q_OBJECT

public:
    BookFlightButton(CardAnswers& cards, Theme& theme, QString agentId, QString rowId, qint64 index,
                     std::function<void()> booked, QWidget* parent = nullptr);

    void book();
    // The store's answer, as the booking task hands it back.
    void answered(const FlightBookingAnswer& answer);

    bool isBooking() const { return m_booking; }
    const std::optional<QString>& refused() const { return m_refused; }
    QAbstractButton* button() const;
    QLabel* refusal() const { return m_refusal; }
    Spinner* spinner() const { return m_spinner; }

private:
    void restyle();
    void showState();

    CardAnswers& m_cards;
    Theme& m_theme;
    QString m_agentId;
    QString m_rowId;
    qint64 m_index;
    std::function<void()> m_booked;
    bool m_booking = false;
    std::optional<QString> m_refused;
    QLabel* m_refusal = nullptr;
    FlightCapsuleButton* m_button = nullptr;
    Spinner* m_spinner = nullptr;
};

} // namespace pelmar
