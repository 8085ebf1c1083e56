#include "app/flights/BookFlightButton.h"

#include "app/flights/FlightPassengersCardView.h"
#include "app/ui/Spinner.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/requests/FlightBookingAnswer.h"
#include "core/store/CardAnswers.h"

#include <QCoreApplication>
#include <QAbstractButton>
#include <QLabel>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pelmar {

namespace {

QString bookFlightText(const char* text)
{
    return QCoreApplication::translate("BookFlightButton", text);
}

// One press's store call; the button may be gone when it answers.
QCoro::Task<> bookFlightStart(QPointer<BookFlightButton> button, CardAnswers& store, QString agentId, QString rowId,
                              qint64 index)
{
    const FlightBookingAnswer answer = co_await store.startFlightBooking(std::move(agentId), std::move(rowId), index);
    if (button)
        button->answered(answer);
}

} // namespace

BookFlightButton::BookFlightButton(CardAnswers& cards, Theme& theme, QString agentId, QString rowId, qint64 index,
                                   std::function<void()> booked, QWidget* parent)
    : QWidget(parent), m_cards(cards), m_theme(theme), m_agentId(std::move(agentId)), m_rowId(std::move(rowId)),
      m_index(index), m_booked(std::move(booked))
{
    setObjectName(QStringLiteral("bookFlightButton"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_refusal = new QLabel(this);
    m_refusal->setTextFormat(Qt::PlainText);
    m_refusal->setWordWrap(true);
    m_refusal->hide();
    column->addWidget(m_refusal);
    m_button = new FlightCapsuleButton(bookFlightText("Book with Pelmar"), 15, 36, true, this);
    m_button->setAccessibleDescription(bookFlightText("Shows the traveller form in the chat"));
    connect(m_button, &QAbstractButton::clicked, this, &BookFlightButton::book);
    column->addWidget(m_button);
    // The spinner stands in the middle of the capsule.
    auto* inside = new QHBoxLayout(m_button);
    inside->setContentsMargins(0, 0, 0, 0);
    m_spinner = new Spinner(m_button);
    m_spinner->setColour(theme.look().onAccent);
    m_spinner->hide();
    inside->addWidget(m_spinner, 0, Qt::AlignCenter);
    followLook(theme, this, [this](const Look&) { restyle(); });
}

QAbstractButton* BookFlightButton::button() const
{
    return m_button;
}

void BookFlightButton::restyle()
{
    const Look& look = m_theme.look();
    layout()->setSpacing(look.px(8));
    m_refusal->setFont(look.font(12));
    setInk(m_refusal, look.danger());
    m_button->setLook(look);
    const int side = look.px(16);
    m_spinner->setFixedSize(side, side);
    showState();
}

void BookFlightButton::showState()
{
    m_refusal->setText(m_refused.value_or(QString()));
    m_refusal->setVisible(m_refused.has_value());
    // While booking the spinner takes the label's place.
    m_button->setText(m_booking ? QString() : bookFlightText("Book with Pelmar"));
    m_button->setEnabled(!m_booking);
    m_spinner->setVisible(m_booking);
}

void BookFlightButton::book()
{
    if (m_booking)
        return;
    m_booking = true;
    m_refused.reset();
    showState();
    runDetached(bookFlightStart(QPointer<BookFlightButton>(this), m_cards, m_agentId, m_rowId, m_index));
}

void BookFlightButton::answered(const FlightBookingAnswer& answer)
{
    m_booking = false;
    if (answer.succeeded()) {
        showState();
        if (m_booked)
            m_booked();
        return;
    }
    m_refused = answer.message.value_or(QString());
    showState();
}

} // namespace pelmar

#include "moc_BookFlightButton.cpp"
