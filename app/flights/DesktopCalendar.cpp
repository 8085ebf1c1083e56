#include "app/flights/private/DesktopCalendar.h"

#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"
#include "core/common/ChatCalendar.h"
#include "core/common/DateFormatter.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace pelmar {

namespace {

QString desktopCalendarText(const char* text)
{
    return QCoreApplication::translate("DesktopCalendar", text);
}

// The title: the month and year, then a chevron that turns down while the
// lists show.
class DesktopCalendarTitle final : public QAbstractButton {
public:
    DesktopCalendarTitle(QWidget* parent) : QAbstractButton(parent) { setHandCursor(this); }
    void set(const QString& text, qreal turn, const Look& look)
    {
        setText(text);
        m_turn = turn;
        m_look = look;
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(m_look.font(17, QFont::DemiBold));
        return {int(std::ceil(metrics.horizontalAdvance(text()) + m_look.pt(6 + 14))), m_look.px(32)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont font = m_look.font(17, QFont::DemiBold);
        const QFontMetricsF metrics(font);
        const qreal textWidth = metrics.horizontalAdvance(text());
        painter.setFont(font);
        painter.setPen(m_look.ink());
        painter.drawText(QRectF(0, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        const qreal side = m_look.pt(14);
        const QPointF centre(textWidth + m_look.pt(6) + side / 2, height() / 2.0);
        painter.translate(centre);
        painter.rotate(90 * m_turn);
        Icons::paint(painter, QRectF(-side / 2, -side / 2, side, side), u"chevron.right", m_look.systemBlue());
    }

private:
    qreal m_turn = 0;
    Look m_look;
};

// A step button: a chevron in a 36 × 32 pt frame, blue while enabled.
class DesktopCalendarStep final : public QAbstractButton {
public:
    DesktopCalendarStep(QString symbol, QWidget* parent) : QAbstractButton(parent), m_symbol(std::move(symbol))
    {
        setHandCursor(this);
    }
    void setLook(const Look& look)
    {
        m_look = look;
        updateGeometry();
        update();
    }
    QSize sizeHint() const override { return {m_look.px(36), m_look.px(32)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = m_look.pt(17);
        const QRectF box(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        Icons::paint(painter, box, m_symbol, isEnabled() ? m_look.systemBlue() : m_look.ink(0.4));
    }

private:
    QString m_symbol;
    Look m_look;
};

// One row of a list: the name on a rounded wash when chosen.
class DesktopCalendarListRow final : public QAbstractButton {
public:
    DesktopCalendarListRow(QWidget* parent) : QAbstractButton(parent) { setHandCursor(this); }
    void set(int value, const QString& name, bool chosen, const Look& look)
    {
        m_value = value;
        setText(name);
        m_chosen = chosen;
        m_look = look;
        setFixedHeight(look.px(36));
        update();
    }
    int value() const { return m_value; }
    bool isChosen() const { return m_chosen; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_chosen) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), m_look.pt(8), m_look.pt(8));
            painter.fillPath(shape, Look::withAlpha(m_look.systemBlue(), m_look.dark ? 0.24 : 0.14));
        }
        painter.setFont(m_look.font(17, m_chosen ? QFont::DemiBold : QFont::Normal));
        painter.setPen(m_chosen ? m_look.systemBlue() : isEnabled() ? m_look.ink() : m_look.ink(0.4));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    int m_value = 0;
    bool m_chosen = false;
    Look m_look;
};

} // namespace

// --- The model ------------------------------------------------------------------

DesktopCalendarModel::DesktopCalendarModel(DayRange range, QDate month, Qt::DayOfWeek firstWeekday)
    : m_range(std::move(range)), m_firstWeekday(firstWeekday)
{
    setMonth(month);
}

std::optional<QDateTime> DesktopCalendarModel::noon(int year, int month, int day)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    QDateTime at(date, QTime(12, 0));
    if (!at.isValid())
        return std::nullopt;
    return at;
}

std::optional<QDateTime> DesktopCalendarModel::dayDate(QDate date, int n)
{
    if (!date.isValid())
        return std::nullopt;
    return noon(date.year(), date.month(), n);
}

QString DesktopCalendarModel::monthTitle(QDate month)
{
    const std::optional<QDateTime> at = dayDate(month, 1);
    if (!at)
        return {};
    return cachedDateFormatter(QStringLiteral("LLLLyyyy"), ChatCalendar::current(), QLocale().name())->format(*at);
}

QString DesktopCalendarModel::dateText(const QDateTime& date, const QString& dateTemplate)
{
    return cachedDateFormatter(dateTemplate, ChatCalendar::current(), QLocale().name())->format(date);
}

QStringList DesktopCalendarModel::weekdayNames(const QLocale& locale, Qt::DayOfWeek firstWeekday)
{
    QStringList names;
    for (int i = 0; i < 7; ++i) {
        const int day = (int(firstWeekday) - 1 + i) % 7 + 1;
        names.append(locale.standaloneDayName(day, QLocale::ShortFormat));
    }
    return names;
}

void DesktopCalendarModel::setMonth(QDate date)
{
    if (date.isValid())
        m_month = QDate(date.year(), date.month(), 1);
}

bool DesktopCalendarModel::overlaps(const QDateTime& start, const QDateTime& end) const
{
    if (!start.isValid() || !end.isValid())
        return false;
    return end > m_range.lower && start <= m_range.upper;
}

bool DesktopCalendarModel::dayAllowed(QDate date) const
{
    if (!date.isValid())
        return false;
    return overlaps(date.startOfDay(), date.addDays(1).startOfDay());
}

bool DesktopCalendarModel::monthAllowed(int year, int month) const
{
    if (!noon(year, month, 1))
        return false;
    const QDate first(year, month, 1);
    return overlaps(first.startOfDay(), first.addMonths(1).startOfDay());
}

int DesktopCalendarModel::leadingBlanks() const
{
    if (!m_month.isValid())
        return 0;
    return (m_month.dayOfWeek() - int(m_firstWeekday) + 7) % 7;
}

QList<int> DesktopCalendarModel::cells() const
{
    QList<int> cells(leadingBlanks(), 0);
    const int days = m_month.isValid() ? m_month.daysInMonth() : 0;
    for (int n = 1; n <= days; ++n)
        cells.append(n);
    while (cells.size() < cellCount)
        cells.append(0);
    return cells;
}

QDate DesktopCalendarModel::stepTarget(int delta) const
{
    const QDate target = m_month.addMonths(delta);
    return target.isValid() ? target : m_month;
}

bool DesktopCalendarModel::stepEnabled(int delta) const
{
    const QDate target = stepTarget(delta);
    return monthAllowed(target.year(), target.month());
}

void DesktopCalendarModel::step(int delta)
{
    setMonth(stepTarget(delta));
}

std::optional<QDateTime> DesktopCalendarModel::jump(int year, int month, const QDateTime& day)
{
    if (!noon(year, month, 1))
        return std::nullopt;
    m_month = QDate(year, month, 1);
    const int last = m_month.daysInMonth();
    const int keep = day.isValid() ? day.date().day() : 1;
    const std::optional<QDateTime> candidate = noon(year, month, std::min(last, keep));
    if (!candidate)
        return std::nullopt;
    if (*candidate < m_range.lower)
        return m_range.lower;
    if (*candidate > m_range.upper)
        return m_range.upper;
    return candidate;
}

QList<int> DesktopCalendarModel::years() const
{
    QList<int> years;
    for (int year = m_range.lower.date().year(); year <= m_range.upper.date().year(); ++year)
        years.append(year);
    return years;
}

// --- The day cell ---------------------------------------------------------------

DesktopCalendarDay::DesktopCalendarDay(QWidget* parent) : QAbstractButton(parent)
{
    setHandCursor(this);
}

void DesktopCalendarDay::set(int number, bool chosen, bool today, bool allowed, const QString& label,
                             const Look& look)
{
    m_number = number;
    m_chosen = chosen;
    m_today = today;
    m_look = look;
    setText(QLocale().toString(number));
    setEnabled(allowed);
    setAccessibleName(label);
    update();
}

QColor DesktopCalendarDay::circleFill() const
{
    if (m_chosen && m_today)
        return m_look.systemBlue();
    if (m_chosen)
        return Look::withAlpha(m_look.systemBlue(), m_look.dark ? 0.24 : 0.14);
    if (m_hovering && isEnabled())
        return m_look.ink(0.07);
    return Qt::transparent;
}

QColor DesktopCalendarDay::numberColour() const
{
    if (!isEnabled())
        return m_look.ink(0.4);
    if (m_chosen && m_today)
        return m_look.onAccent;
    if (m_chosen || m_today)
        return m_look.systemBlue();
    return m_look.ink();
}

QSize DesktopCalendarDay::sizeHint() const
{
    return {m_look.px(42), m_look.px(40)};
}

void DesktopCalendarDay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = m_look.pt(36);
    const QRectF circle(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    const QColor fill = circleFill();
    if (fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(circle);
    }
    painter.setFont(m_look.font(17, m_chosen || m_today ? QFont::DemiBold : QFont::Normal));
    painter.setPen(numberColour());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void DesktopCalendarDay::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DesktopCalendarDay::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// --- The lists -------------------------------------------------------------------

DesktopCalendarList::DesktopCalendarList(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    m_rows = new QWidget;
    auto* column = new QVBoxLayout(m_rows);
    column->setContentsMargins(0, 0, 0, 0);
    setWidget(m_rows);
    // The popup's ground shows through (setWidget made the rows opaque).
    m_rows->setAutoFillBackground(false);
}

void DesktopCalendarList::set(const QList<Entry>& entries, int chosen, const Look& look)
{
    m_chosen = chosen;
    m_look = look;
    auto* column = static_cast<QVBoxLayout*>(m_rows->layout());
    column->setSpacing(look.px(2));
    while (m_buttons.size() < entries.size()) {
        auto* row = new DesktopCalendarListRow(m_rows);
        connect(row, &QAbstractButton::clicked, this, [this, row] { Q_EMIT picked(row->value()); });
        column->addWidget(row);
        m_buttons.append(row);
    }
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        auto* row = static_cast<DesktopCalendarListRow*>(m_buttons[i]);
        if (i < entries.size()) {
            const Entry& entry = entries[i];
            row->set(entry.value, entry.name, entry.value == chosen, look);
            row->setEnabled(entry.allowed);
            row->show();
        } else {
            row->hide();
        }
    }
}

void DesktopCalendarList::centreChosen()
{
    if (QAbstractButton* chosen = row(m_chosen)) {
        m_rows->adjustSize();
        const int centre = chosen->geometry().center().y();
        verticalScrollBar()->setValue(centre - viewport()->height() / 2);
    }
}

QAbstractButton* DesktopCalendarList::row(int value) const
{
    for (QAbstractButton* button : m_buttons) {
        auto* row = static_cast<DesktopCalendarListRow*>(button);
        if (row->isVisibleTo(m_rows) && row->value() == value)
            return row;
    }
    return nullptr;
}

// --- The calendar ----------------------------------------------------------------

DesktopCalendar::DesktopCalendar(Theme& theme, DayRange range, std::function<QDateTime()> read,
                                 std::function<void(const QDateTime&)> write, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_model(range, read().date()), m_read(std::move(read)),
      m_write(std::move(write))
{
    m_title = new DesktopCalendarTitle(this);
    connect(m_title, &QAbstractButton::clicked, this, [this] { setChoosing(!m_choosing); });
    m_previous = new DesktopCalendarStep(QStringLiteral("chevron.left"), this);
    m_previous->setAccessibleName(desktopCalendarText("Previous month"));
    m_next = new DesktopCalendarStep(QStringLiteral("chevron.right"), this);
    m_next->setAccessibleName(desktopCalendarText("Next month"));
    connect(m_previous, &QAbstractButton::clicked, this, [this] {
        m_model.step(-1);
        refresh();
    });
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        m_model.step(+1);
        refresh();
    });
    m_grid = new QWidget(this);
    for (int i = 0; i < DesktopCalendarModel::cellCount; ++i) {
        auto* day = new DesktopCalendarDay(m_grid);
        connect(day, &QAbstractButton::clicked, this, [this, day] { pickDay(day->number()); });
        m_days.append(day);
    }
    m_months = new DesktopCalendarList(this);
    m_years = new DesktopCalendarList(this);
    connect(m_months, &DesktopCalendarList::picked, this, [this](int month) { jump(m_model.month().year(), month); });
    connect(m_years, &DesktopCalendarList::picked, this, [this](int year) { jump(year, m_model.month().month()); });
    m_turning = new QVariantAnimation(this);
    m_turning->setDuration(200);
    m_turning->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_turning, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_turn = value.toReal();
        refresh();
    });
    followLook(theme, this, [this](const Look&) {
        relayout();
        refresh();
    });
}

void DesktopCalendar::setChoosing(bool choosing)
{
    if (choosing == m_choosing)
        return;
    m_choosing = choosing;
    const qreal target = choosing ? 1 : 0;
    m_turning->stop();
    if (m_theme.reduceMotion()) {
        m_turn = target;
    } else {
        m_turning->setStartValue(m_turn);
        m_turning->setEndValue(target);
        m_turning->start();
    }
    relayout();
    refresh();
    if (choosing) {
        m_months->centreChosen();
        m_years->centreChosen();
    }
}

QString DesktopCalendar::titleText() const
{
    return m_title->text();
}

DesktopCalendarDay* DesktopCalendar::day(int n) const
{
    for (DesktopCalendarDay* cell : m_days) {
        if (cell->isVisibleTo(m_grid) && cell->number() == n)
            return cell;
    }
    return nullptr;
}

QSize DesktopCalendar::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(294), look.px(32 + 10 + 260)};
}

void DesktopCalendar::relayout()
{
    const Look& look = m_theme.look();
    setFixedSize(sizeHint());
    static_cast<DesktopCalendarStep*>(m_previous)->setLook(look);
    static_cast<DesktopCalendarStep*>(m_next)->setLook(look);
    const int header = look.px(32);
    const QSize step = m_previous->sizeHint();
    m_next->setGeometry(width() - step.width(), 0, step.width(), header);
    m_previous->setGeometry(width() - 2 * step.width(), 0, step.width(), header);
    m_previous->setVisible(!m_choosing);
    m_next->setVisible(!m_choosing);
    const int top = header + look.px(10);
    const int body = look.px(260);
    m_grid->setGeometry(0, top, width(), body);
    m_grid->setVisible(!m_choosing);
    const int cellWidth = look.px(42);
    const int cellHeight = look.px(40);
    const int left = (width() - 7 * cellWidth) / 2;
    const int rowsTop = look.px(16 + 4);
    for (int i = 0; i < m_days.size(); ++i)
        m_days[i]->setGeometry(left + (i % 7) * cellWidth, rowsTop + (i / 7) * cellHeight, cellWidth, cellHeight);
    const int yearsWidth = look.px(96);
    const int gap = look.px(8);
    m_months->setGeometry(0, top, width() - yearsWidth - gap, body);
    m_years->setGeometry(width() - yearsWidth, top, yearsWidth, body);
    m_months->setVisible(m_choosing);
    m_years->setVisible(m_choosing);
}

void DesktopCalendar::refresh()
{
    const Look& look = m_theme.look();
    const QDateTime chosen = m_read();
    const QDate month = m_model.month();
    auto* title = static_cast<DesktopCalendarTitle*>(m_title);
    title->set(DesktopCalendarModel::monthTitle(month), m_turn, look);
    const QSize titleSize = title->sizeHint();
    title->setGeometry(look.px(10), 0, std::min(titleSize.width(), width() - look.px(10 + 72)), look.px(32));
    m_previous->setEnabled(m_model.stepEnabled(-1));
    m_next->setEnabled(m_model.stepEnabled(+1));

    m_weekdays = DesktopCalendarModel::weekdayNames(QLocale(), m_model.firstWeekday());
    const QDate today = m_today.isValid() ? m_today : QDate::currentDate();
    const QList<int> cells = m_model.cells();
    for (int i = 0; i < m_days.size(); ++i) {
        DesktopCalendarDay* cell = m_days[i];
        const int n = cells[i];
        const std::optional<QDateTime> date = n > 0 ? DesktopCalendarModel::dayDate(month, n) : std::nullopt;
        if (!date) {
            cell->hide();
            continue;
        }
        const QDate day = date->date();
        cell->set(n, chosen.isValid() && day == chosen.date(), day == today, m_model.dayAllowed(day),
                  DesktopCalendarModel::dateText(*date, QStringLiteral("yMMMMEEEEd")), look);
        cell->show();
    }

    if (m_choosing) {
        const int year = month.year();
        QList<DesktopCalendarList::Entry> months;
        for (int m = 1; m <= 12; ++m)
            months.append({m, QLocale().standaloneMonthName(m, QLocale::LongFormat), m_model.monthAllowed(year, m)});
        m_months->set(months, month.month(), look);
        QList<DesktopCalendarList::Entry> years;
        for (int y : m_model.years())
            years.append({y, QString::number(y), true});
        m_years->set(years, year, look);
    }
    update();
}

void DesktopCalendar::paintEvent(QPaintEvent*)
{
    if (m_choosing)
        return;
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(look.font(12, QFont::DemiBold));
    painter.setPen(look.ink(0.4));
    const int cellWidth = look.px(42);
    const int left = (width() - 7 * cellWidth) / 2;
    const int top = m_grid->geometry().top();
    for (int i = 0; i < m_weekdays.size(); ++i)
        painter.drawText(QRect(left + i * cellWidth, top, cellWidth, look.px(16)), Qt::AlignCenter,
                         m_weekdays[i].toUpper());
}

void DesktopCalendar::pickDay(int n)
{
    if (const std::optional<QDateTime> date = DesktopCalendarModel::dayDate(m_model.month(), n))
        m_write(*date);
    refresh();
}

void DesktopCalendar::jump(int year, int month)
{
    const std::optional<QDateTime> day = m_model.jump(year, month, m_read());
    if (day)
        m_write(*day);
    refresh();
}

} // namespace pelmar

#include "private/moc_DesktopCalendar.cpp"
