#pragma once

#include "app/flights/private/DesktopCalendar.h"
#include "app/kit/SettingsBlocks.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>

namespace pelmar {

// A settings row for a date kept as text ("1990-04-30"): its trailing
// button shows the date ("Mar 3, 2026") or "Choose", and opens the month
// calendar in a popup under itself. Opening on a text that holds no date
// writes the start date at once; picks write the text and leave the popup
// open until the user clicks elsewhere. Always divided from the row above.
class DesktopDayRow final : public SettingsLine {
    Q_OBJECT

public:
    DesktopDayRow(Theme& theme, QString label, std::function<QString()> read,
                  std::function<void(const QString&)> write, QWidget* parent = nullptr);

    // The dates that may be picked, the one offered while the text holds
    // none, and today.
    struct Bounds {
        DayRange range;
        QDateTime start;
        QDate today;
    };
    // Bounds asked for afresh whenever they are needed (the calendar
    // opening), so that bounds counted from now follow the clock.
    void setBounds(std::function<Bounds()> bounds);
    void setRange(const DayRange& range, const QDateTime& start, QDate today);
    Bounds bounds() const;
    DayRange range() const { return bounds().range; }
    // Shows the text again (after it changed elsewhere).
    void refresh();

    QAbstractButton* button() const { return m_button; }
    QString buttonText() const;
    // Opens the calendar (as a click on the button does).
    void open();
    bool isOpen() const { return m_popup != nullptr; }
    DesktopCalendar* calendar() const { return m_calendar; }
    QWidget* popup() const { return m_popup; }

private:
    // The date the text holds at 12:00, else `start`.
    QDateTime chosen(const QDateTime& start) const;

    Theme& m_theme;
    std::function<QString()> m_read;
    std::function<void(const QString&)> m_write;
    std::function<Bounds()> m_bounds;
    QAbstractButton* m_button = nullptr;
    QPointer<QWidget> m_popup;
    QPointer<DesktopCalendar> m_calendar;
};

} // namespace pelmar
