#include "app/flights/private/DesktopDayRow.h"

#include "app/ui/Controls.h"
#include "app/ui/PopoverPlace.h"
#include "app/ui/PopupGround.h"
#include "app/ui/Theme.h"
#include "core/requests/FlightPassengersCard.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pelmar {

namespace {

// The date button: the text inset 12 pt on a 30 pt rounded wash.
class DesktopDayButton final : public QAbstractButton {
public:
    DesktopDayButton(Theme& theme, QWidget* parent) : QAbstractButton(parent), m_theme(theme)
    {
        setHandCursor(this);
        followLook(theme, this, [this](const Look&) {
            updateGeometry();
            update();
        });
    }
    void setLabel(const QString& label)
    {
        setText(label);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        const Look& look = m_theme.look();
        const QFontMetricsF metrics(look.font(13));
        return {int(std::ceil(metrics.horizontalAdvance(text()) + look.pt(24))), look.px(30)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), look.pt(8), look.pt(8));
        painter.fillPath(shape, look.ink(look.dark ? 0.10 : 0.06));
        painter.setFont(look.font(13));
        painter.setPen(look.ink());
        painter.drawText(QRectF(rect()).adjusted(look.pt(12), 0, -look.pt(12), 0), Qt::AlignCenter, text());
    }

private:
    Theme& m_theme;
};

// The popup that holds the calendar, padded 14 pt at the sides and 16 pt
// above and below, on the sheet's ground with a hairline edge.
class DesktopDayPopup final : public QWidget {
public:
    DesktopDayPopup(Theme& theme, QWidget* parent) : QWidget(parent, Qt::Popup), m_theme(theme)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        PopupGround::prepare(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape =
            PopupGround::shape(this, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look.pt(12));
        painter.fillPath(shape, look.optionFill());
        painter.setPen(QPen(look.ink(0.12), 1));
        painter.drawPath(shape);
    }

private:
    Theme& m_theme;
};

} // namespace

DesktopDayRow::DesktopDayRow(Theme& theme, QString label, std::function<QString()> read,
                             std::function<void(const QString&)> write, QWidget* parent)
    : SettingsLine(theme, label, parent), m_theme(theme), m_read(std::move(read)), m_write(std::move(write))
{
    setDivided(true);
    m_button = new DesktopDayButton(theme, this);
    m_button->setAccessibleName(label);
    connect(m_button, &QAbstractButton::clicked, this, &DesktopDayRow::open);
    setTrailing(m_button);
    refresh();
}

void DesktopDayRow::setBounds(std::function<Bounds()> bounds)
{
    m_bounds = std::move(bounds);
}

void DesktopDayRow::setRange(const DayRange& range, const QDateTime& start, QDate today)
{
    setBounds([fixed = Bounds{range, start, today}] { return fixed; });
}

DesktopDayRow::Bounds DesktopDayRow::bounds() const
{
    return m_bounds ? m_bounds() : Bounds{};
}

QString DesktopDayRow::buttonText() const
{
    return m_button->text();
}

void DesktopDayRow::refresh()
{
    const std::optional<QDate> date = FlightPassengersCard::parseDate(m_read());
    const std::optional<QDateTime> at = date ? DesktopCalendarModel::dayDate(*date, date->day()) : std::nullopt;
    static_cast<DesktopDayButton*>(m_button)->setLabel(
        at ? DesktopCalendarModel::dateText(*at, QStringLiteral("yMMMd"))
           : QCoreApplication::translate("DesktopDayRow", "Choose"));
    if (m_calendar)
        m_calendar->refresh();
}

QDateTime DesktopDayRow::chosen(const QDateTime& start) const
{
    if (const std::optional<QDate> date = FlightPassengersCard::parseDate(m_read())) {
        if (const std::optional<QDateTime> at = DesktopCalendarModel::dayDate(*date, date->day()))
            return *at;
    }
    return start;
}

void DesktopDayRow::open()
{
    if (m_popup)
        return;
    // Today's bounds, whenever the row was shown.
    const Bounds now = bounds();
    // The popup writes the start date at once when the text holds none.
    if (!FlightPassengersCard::parseDate(m_read()))
        m_write(FlightPassengersCard::dayString(now.start.date()));
    refresh();
    auto* popup = new DesktopDayPopup(m_theme, this);
    const Look& look = m_theme.look();
    auto* column = new QVBoxLayout(popup);
    column->setContentsMargins(look.px(14), look.px(16), look.px(14), look.px(16));
    m_calendar = new DesktopCalendar(
        m_theme, now.range, [this, start = now.start] { return chosen(start); },
        [this](const QDateTime& date) {
            m_write(FlightPassengersCard::dayString(date.date()));
            refresh();
        },
        popup);
    column->addWidget(m_calendar);
    m_calendar->setToday(now.today);
    m_calendar->refresh();
    m_popup = popup;
    popup->adjustSize();
    // Under the button, its right edge on the button's; above it, or moved
    // in, where the window has no room.
    const QRect button(m_button->mapToGlobal(QPoint(0, 0)), m_button->size());
    const QPoint at = PopoverPlace::place(
        {popup->size(), button, PopoverPlace::Side::below, PopoverPlace::Align::trailing, look.px(4)}, *m_button);
    popup->move(at);
    popup->show();
}

} // namespace pelmar

#include "private/moc_DesktopDayRow.cpp"
