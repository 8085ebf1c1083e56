#pragma once

#include "app/ui/Look.h"

#include <QAbstractButton>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace pelmar {

class Theme;

// A closed range of instants; a day or a month may be picked when its span
// overlaps it.
struct DayRange {
    QDateTime lower;
    QDateTime upper;
    bool operator==(const DayRange&) const = default;
};

// What the month calendar shows and how it moves, without widgets: the
// shown month (its first day), the 42 cells of its grid, which days and
// months may be picked, the step targets and the jump from the lists.
// Dates it builds from a year, a month and a day are 12:00 of that day in
// local time; spans compare whole days with the range.
class DesktopCalendarModel {
public:
    DesktopCalendarModel(DayRange range, QDate month, Qt::DayOfWeek firstWeekday = QLocale().firstDayOfWeek());

    static constexpr int cellCount = 42;

    // 12:00 of that day, or none for a day the calendar doesn't have.
    static std::optional<QDateTime> noon(int year, int month, int day);
    // Day `n` of the month of `date`, at 12:00.
    static std::optional<QDateTime> dayDate(QDate date, int n);
    // The stand-alone month and year ("March 2026") in the current locale.
    static QString monthTitle(QDate month);
    // A date in the current locale by a template: "yMMMd" (Mar 3, 2026),
    // "yMMMMEEEEd" (Tuesday, March 3, 2026).
    static QString dateText(const QDateTime& date, const QString& dateTemplate);
    // The short stand-alone weekday names, the first weekday first.
    static QStringList weekdayNames(const QLocale& locale, Qt::DayOfWeek firstWeekday);

    const DayRange& range() const { return m_range; }
    QDate month() const { return m_month; }
    void setMonth(QDate date);
    Qt::DayOfWeek firstWeekday() const { return m_firstWeekday; }

    // Whether a span from `start` up to `end` overlaps the range.
    bool overlaps(const QDateTime& start, const QDateTime& end) const;
    // Whether the whole day of `date` overlaps the range.
    bool dayAllowed(QDate date) const;
    // Whether the month overlaps the range; false for a month that can't be built.
    bool monthAllowed(int year, int month) const;

    // Empty cells before the 1st: (weekday of the 1st − first weekday + 7) mod 7.
    int leadingBlanks() const;
    // The grid: 0 for an empty cell, else the day number; always 42 cells.
    QList<int> cells() const;

    // The month a step of `delta` months shows (the shown month when none).
    QDate stepTarget(int delta) const;
    bool stepEnabled(int delta) const;
    void step(int delta);

    // Shows that month and gives the chosen day moved into it (day of the
    // month kept where it exists), clamped into the range; none when the
    // month can't be built (nothing changes) or the day can't (only the
    // shown month changes).
    std::optional<QDateTime> jump(int year, int month, const QDateTime& day);
    // The years of the year list, ascending.
    QList<int> years() const;

private:
    DayRange m_range;
    QDate m_month;
    Qt::DayOfWeek m_firstWeekday;
};

// One day of the grid: a 36 pt circle and the day number in a 42 × 40 pt
// cell; blue fill when chosen today, a faint one when chosen, a hover
// tint while the pointer is over an allowed day.
class DesktopCalendarDay final : public QAbstractButton {
    Q_OBJECT

public:
    explicit DesktopCalendarDay(QWidget* parent = nullptr);

    void set(int number, bool chosen, bool today, bool allowed, const QString& label, const Look& look);
    int number() const { return m_number; }
    bool isChosen() const { return m_chosen; }
    bool isToday() const { return m_today; }
    bool isHovering() const { return m_hovering; }
    // The colours the cell paints with now.
    QColor circleFill() const;
    QColor numberColour() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_number = 0;
    bool m_chosen = false;
    bool m_today = false;
    bool m_hovering = false;
    Look m_look;
};

// A scrolling list of values (months or years), the chosen one on a blue
// wash; values not allowed are grey and can't be picked. Opens with the
// chosen row centred.
class DesktopCalendarList final : public QScrollArea {
    Q_OBJECT

public:
    struct Entry {
        int value = 0;
        QString name;
        bool allowed = true;
    };

    explicit DesktopCalendarList(QWidget* parent = nullptr);

    void set(const QList<Entry>& entries, int chosen, const Look& look);
    // Scrolls so that the chosen row sits in the middle.
    void centreChosen();
    QAbstractButton* row(int value) const;
    int chosen() const { return m_chosen; }

Q_SIGNALS:
    void picked(int value);

private:
    QWidget* m_rows = nullptr;
    QList<QAbstractButton*> m_buttons;
    int m_chosen = 0;
    Look m_look;
};

// The month calendar: the title (which swaps the grid for the month and
// year lists), the step buttons and the grid of days. It reads the chosen
// day through `read` on every refresh and writes picks through `write`;
// it never closes itself.
class DesktopCalendar final : public QWidget {
    Q_OBJECT

public:
    DesktopCalendar(Theme& theme, DayRange range, std::function<QDateTime()> read,
                    std::function<void(const QDateTime&)> write, QWidget* parent = nullptr);

    DesktopCalendarModel& model() { return m_model; }
    bool isChoosing() const { return m_choosing; }
    void setChoosing(bool choosing);
    // The day drawn as today (the system's date unless set).
    void setToday(QDate today) { m_today = today; }
    // Shows what the chosen day and the month hold now.
    void refresh();

    QAbstractButton* titleButton() const { return m_title; }
    QAbstractButton* previousButton() const { return m_previous; }
    QAbstractButton* nextButton() const { return m_next; }
    // The grid's cells in order (hidden ones are empty).
    const QList<DesktopCalendarDay*>& days() const { return m_days; }
    // The cell of day `n` of the shown month, or none.
    DesktopCalendarDay* day(int n) const;
    DesktopCalendarList* monthList() const { return m_months; }
    DesktopCalendarList* yearList() const { return m_years; }
    QString titleText() const;
    const QStringList& weekdays() const { return m_weekdays; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();
    void pickDay(int n);
    void jump(int year, int month);

    Theme& m_theme;
    DesktopCalendarModel m_model;
    std::function<QDateTime()> m_read;
    std::function<void(const QDateTime&)> m_write;
    bool m_choosing = false;
    QDate m_today;
    qreal m_turn = 0; // the title chevron's quarter turn, 0 to 1
    QVariantAnimation* m_turning = nullptr;
    QAbstractButton* m_title = nullptr;
    QAbstractButton* m_previous = nullptr;
    QAbstractButton* m_next = nullptr;
    QWidget* m_grid = nullptr;
    QList<DesktopCalendarDay*> m_days;
    QStringList m_weekdays;
    DesktopCalendarList* m_months = nullptr;
    DesktopCalendarList* m_years = nullptr;
};

} // namespace pelmar
