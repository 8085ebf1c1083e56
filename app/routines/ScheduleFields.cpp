#include "app/routines/private/ScheduleFields.h"

#include "app/routines/private/FlowLine.h"
#include "app/routines/private/Pills.h"
#include "app/routines/private/RoutineMenus.h"
#include "app/ui/Theme.h"
#include "core/routines/RoutineWords.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace pelmar {

using RoutineSchedule::Shape;

// --- CustomScheduleField ---------------------------------------------------------

CustomScheduleField::CustomScheduleField(Theme& theme, QString text, qreal width, std::function<void(QString)> change,
                                         std::function<void(QString)> done, QWidget* parent)
    : QLineEdit(parent), m_theme(theme), m_change(std::move(change)), m_done(std::move(done))
{
    setFrame(false);
    setAccessibleName(tr("Schedule"));
    setText(text);
    const Look& look = theme.look();
    setFixedSize(int(std::max(width, 0.0)), look.px(32));
    setFont(look.font(14));
    setTextMargins(look.px(10), 0, look.px(10), 0);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, look.ink());
    setPalette(palette);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& typed) {
        if (const auto change = m_change)
            change(typed);
    });
}

void CustomScheduleField::paintEvent(QPaintEvent* event)
{
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Look& look = m_theme.look();
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(look.ground());
        p.setPen(QPen(look.ink(0.15), 1));
        p.drawRoundedRect(box, look.pt(10), look.pt(10));
    }
    QLineEdit::paintEvent(event);
}

void CustomScheduleField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (const auto done = m_done)
        done(text());
}

void CustomScheduleField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        clearFocus();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// --- GridLine ------------------------------------------------------------------------

GridLine::GridLine(Theme& theme, const QString& label, QWidget* parent) : QWidget(parent), m_label(label)
{
    const Look& look = theme.look();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(look.px(8));
    auto* title = new QWidget(this);
    title->setFixedWidth(look.px(44));
    title->setMinimumHeight(look.px(26));
    auto* text = new Word(theme, label, title, 12);
    text->setGeometry(0, (look.px(26) - text->sizeHint().height()) / 2, look.px(44), text->sizeHint().height());
    row->addWidget(title, 0, Qt::AlignTop);
    auto* pills = new QWidget(this);
    m_flow = new FlowLine(look.pt(6), look.pt(6), pills);
    row->addWidget(pills, 1);
}

void GridLine::add(QWidget* widget)
{
    m_flow->addWidget(widget);
}

// --- AdvancedGrid ---------------------------------------------------------------------

namespace {

ChoicePill<int>::Options scheduleFieldsHours(int from, int minute)
{
    ChoicePill<int>::Options options;
    for (int hour = from; hour < 24; ++hour)
        options.append({hour, RoutineWords::timeText(hour, minute)});
    return options;
}

template <typename T>
ChoicePill<qint64>::Options scheduleFieldsNumbers(const QList<T>& values)
{
    ChoicePill<qint64>::Options options;
    for (T value : values)
        options.append({qint64(value), QString::number(value)});
    return options;
}

ChoicePill<QString>::Options scheduleFieldsUnits(const QStringList& units)
{
    ChoicePill<QString>::Options options;
    for (const QString& unit : units)
        options.append({unit, RoutineWords::unitLabel(unit)});
    return options;
}

} // namespace

AdvancedGrid::AdvancedGrid(Theme& theme, const Shape::Advanced& shape, Save save, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_shape(shape), m_save(std::move(save))
{
    using RoutineSchedule::Days;
    using RoutineSchedule::TimeOfDay;
    const Look& look = theme.look();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(look.px(8));
    // Menus stay open across saves that rebuild this grid: their actions
    // hold the save and the shape, never the grid.
    const Save saveShape = m_save;
    const auto saveAdvanced = [saveShape](const Shape::Advanced& next) {
        if (saveShape)
            saveShape(Shape{next});
    };

    auto* months = new GridLine(theme, tr("Months"), this);
    months->add(new MenuPill(theme, RoutineWords::monthsLabel(shape.months), tr("Months"),
                             [saveAdvanced, shape](QRect rect) {
                                 RoutineMenus::months(shape.months,
                                                      [saveAdvanced, shape](std::optional<QList<int>> chosen) {
                                                          Shape::Advanced next = shape;
                                                          next.months = chosen;
                                                          saveAdvanced(next);
                                                      },
                                                      rect);
                             }));
    column->addWidget(months);

    auto* days = new GridLine(theme, tr("Days"), this);
    QString dayMode = QStringLiteral("every-day");
    if (std::holds_alternative<Days::DaysOfWeek>(shape.days.value))
        dayMode = QStringLiteral("days-of-week");
    else if (std::holds_alternative<Days::DaysOfMonth>(shape.days.value))
        dayMode = QStringLiteral("days-of-month");
    days->add(new ChoicePill<QString>(theme, tr("Days"), RoutineWords::dayModes(), {}, dayMode,
                                      [saveAdvanced, shape](QString mode) {
                                          Shape::Advanced next = shape;
                                          if (mode == u"days-of-week")
                                              next.days = Days{Days::DaysOfWeek{{1}}};
                                          else if (mode == u"days-of-month")
                                              next.days = Days{Days::DaysOfMonth{{1}}};
                                          else
                                              next.days = Days{Days::EveryDay{}};
                                          saveAdvanced(next);
                                      }));
    const auto numbersPill = [&](const QString& label, const QString& text, const RoutineMenus::NumberOptions& options,
                                 const QList<int>& chosen, bool weekdays) {
        return new MenuPill(theme, text, label, [saveAdvanced, shape, options, chosen, weekdays](QRect rect) {
            RoutineMenus::pickNumbers(options, chosen,
                                      [saveAdvanced, shape, weekdays](QList<int> picked) {
                                          Shape::Advanced next = shape;
                                          if (weekdays)
                                              next.days = Days{Days::DaysOfWeek{picked}};
                                          else
                                              next.days = Days{Days::DaysOfMonth{picked}};
                                          saveAdvanced(next);
                                      },
                                      rect);
        });
    };
    if (const auto* week = std::get_if<Days::DaysOfWeek>(&shape.days.value)) {
        RoutineMenus::NumberOptions options;
        for (int day : RoutineSchedule::weekOrder())
            options.append({day, RoutineWords::dayNames().value(day)});
        days->add(numbersPill(tr("Days of the week"), RoutineWords::weekdaysLabel(week->days), options, week->days,
                              true));
    } else if (const auto* month = std::get_if<Days::DaysOfMonth>(&shape.days.value)) {
        RoutineMenus::NumberOptions options;
        for (int day = 1; day <= 31; ++day)
            options.append({day, RoutineWords::ordinal(day)});
        days->add(numbersPill(tr("Days of the month"), RoutineWords::monthDaysLabel(month->days), options, month->days,
                              false));
    }
    column->addWidget(days);

    auto* time = new GridLine(theme, tr("Time"), this);
    const auto* interval = std::get_if<TimeOfDay::Interval>(&shape.time.value);
    time->add(new ChoicePill<QString>(theme, tr("Time mode"), RoutineWords::timeModes(), {},
                                      interval ? QStringLiteral("interval") : QStringLiteral("at-times"),
                                      [saveAdvanced, shape](QString mode) {
                                          Shape::Advanced next = shape;
                                          if (mode == u"interval")
                                              next.time = TimeOfDay{TimeOfDay::Interval{QStringLiteral("minutes"), 30, 0, 23}};
                                          else
                                              next.time = TimeOfDay{TimeOfDay::AtTimes{0, {8}}};
                                          saveAdvanced(next);
                                      }));
    if (interval) {
        const TimeOfDay::Interval every = *interval;
        const auto withInterval = [saveAdvanced, shape](const TimeOfDay::Interval& next) {
            Shape::Advanced changed = shape;
            changed.time = TimeOfDay{next};
            saveAdvanced(changed);
        };
        time->add(new ChoicePill<qint64>(theme, tr("Interval amount"),
                                         scheduleFieldsNumbers(RoutineSchedule::intervalChoices(every.unit, every.amount)),
                                         {}, every.amount, [withInterval, every](qint64 amount) {
                                             TimeOfDay::Interval next = every;
                                             next.amount = int(amount);
                                             withInterval(next);
                                         }));
        time->add(new ChoicePill<QString>(theme, tr("Interval unit"), scheduleFieldsUnits(RoutineSchedule::everyUnits()),
                                          {}, every.unit, [withInterval, every](QString unit) {
                                              TimeOfDay::Interval next = every;
                                              next.amount = int(ScheduleFields::amountFor(unit, every.amount));
                                              next.unit = unit;
                                              withInterval(next);
                                          }));
        time->add(new Word(theme, tr("between")));
        time->add(new ChoicePill<int>(theme, tr("From hour"), scheduleFieldsHours(0, 0), {}, every.fromHour,
                                      [withInterval, every](int hour) {
                                          TimeOfDay::Interval next = every;
                                          next.fromHour = hour;
                                          next.toHour = std::max(every.toHour, hour);
                                          withInterval(next);
                                      }));
        time->add(new Word(theme, tr("and")));
        time->add(new ChoicePill<int>(theme, tr("To hour"), scheduleFieldsHours(every.fromHour, 0), {}, every.toHour,
                                      [withInterval, every](int hour) {
                                          TimeOfDay::Interval next = every;
                                          next.toHour = hour;
                                          withInterval(next);
                                      }));
    } else {
        const auto at = std::get<TimeOfDay::AtTimes>(shape.time.value);
        const auto withTimes = [saveAdvanced, shape](int minute, const QList<int>& hours) {
            Shape::Advanced next = shape;
            next.time = TimeOfDay{TimeOfDay::AtTimes{minute, hours}};
            saveAdvanced(next);
        };
        const int first = at.hours.value(0, 0);
        time->add(TimePill::make(theme, RoutineSchedule::Time{first, at.minute},
                                 [withTimes, at](RoutineSchedule::Time picked) {
                                     QList<int> hours{picked.hour};
                                     for (qsizetype i = 1; i < at.hours.size(); ++i) {
                                         if (at.hours[i] != picked.hour)
                                             hours.append(at.hours[i]);
                                     }
                                     withTimes(picked.minute, hours);
                                 }));
        for (qsizetype i = 1; i < at.hours.size(); ++i) {
            auto* pair = new QWidget;
            auto* row = new QHBoxLayout(pair);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(look.px(2));
            QSet<int> taken;
            for (qsizetype j = 0; j < at.hours.size(); ++j) {
                if (j != i)
                    taken.insert(at.hours[j]);
            }
            row->addWidget(new ChoicePill<int>(theme, tr("Time %1").arg(i + 1), scheduleFieldsHours(0, at.minute), taken,
                                               at.hours[i], [withTimes, at, i](int hour) {
                                                   QList<int> hours = at.hours;
                                                   hours[i] = hour;
                                                   withTimes(at.minute, hours);
                                               }));
            const int hour = at.hours[i];
            auto* remove = new SmallIconButton(theme, QStringLiteral("xmark"),
                                               tr("Remove %1").arg(RoutineWords::timeText(hour, at.minute)));
            connect(remove, &QAbstractButton::clicked, remove, [withTimes, at, hour] {
                QList<int> hours = at.hours;
                hours.removeAll(hour);
                withTimes(at.minute, hours);
            });
            row->addWidget(remove);
            time->add(pair);
        }
        if (at.hours.size() <= 7) {
            auto* add = new SmallTextButton(theme, tr("Add time"));
            connect(add, &QAbstractButton::clicked, add, [withTimes, at, first] {
                const std::optional<int> next = RoutineSchedule::nextFreeHour(first, at.hours);
                if (!next)
                    return;
                QList<int> hours = at.hours;
                hours.append(*next);
                withTimes(at.minute, hours);
            });
            time->add(add);
        }
    }
    column->addWidget(time);
}

void AdvancedGrid::saveWith(const Shape::Advanced& shape) const
{
    if (m_save)
        m_save(Shape{shape});
}

// --- ScheduleFields ---------------------------------------------------------------------

ScheduleFields::ScheduleFields(Theme& theme, RowEdit edit, const QString& text, qreal line, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_edit(std::move(edit)), m_text(text), m_line(line),
      m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    if (!Shape::parse(text))
        m_chosen = QStringLiteral("custom");
    rebuild();
}

std::optional<Shape> ScheduleFields::shape() const
{
    if (m_pending)
        return m_pending;
    return Shape::parse(m_text);
}

QString ScheduleFields::mode() const
{
    if (m_pending)
        return m_pending->kind();
    if (m_chosen == u"custom")
        return QStringLiteral("custom");
    const std::optional<Shape> parsed = shape();
    if (!parsed)
        return QStringLiteral("custom");
    if (m_chosen == u"advanced")
        return QStringLiteral("advanced");
    return parsed->kind();
}

qint64 ScheduleFields::amountFor(const QString& unit, qint64 amount)
{
    for (const auto& [name, amounts] : RoutineSchedule::intervalChoiceTable()) {
        if (name == unit && amounts.contains(int(amount)))
            return amount;
    }
    return RoutineSchedule::defaultAmounts().value(unit, 1);
}

void ScheduleFields::save(const Shape& shape)
{
    m_pending.reset();
    m_text = shape.cron();
    m_edit.set(TriggerRow{TriggerRow::Schedule{m_text}});
    rebuild();
}

void ScheduleFields::commitCustom(const QString& text)
{
    if (!RoutineSchedule::isValid(text))
        return;
    m_edit.set(TriggerRow{TriggerRow::Schedule{RoutineSchedule::normalize(text)}});
}

void ScheduleFields::pickFrequency(const QString& key)
{
    if (key == mode())
        return;
    const std::optional<Shape> parsed = Shape::parse(m_text);
    if (key == u"custom") {
        m_pending.reset();
        m_chosen = key;
    } else if (key == u"advanced") {
        m_chosen = key;
        if (m_pending)
            m_pending = Shape::asAdvanced(m_pending);
        else if (!parsed)
            m_pending = Shape::asAdvanced(std::nullopt);
    } else {
        m_chosen.reset();
        if (!m_pending && parsed) {
            save(Shape::switched(key, parsed));
            return;
        }
        m_pending = Shape::switched(key, m_pending);
    }
    rebuild();
}

void ScheduleFields::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Typing in the schedule's own text only stages it: the field stays.
    if (m_custom && m_custom->hasFocus() && mode() == u"custom")
        return;
    rebuild();
}

void ScheduleFields::rebuild()
{
    // A pick made by keys rebuilds the sentence the keyboard is in: the
    // keyboard goes to the new sentence's control of the same name (the
    // day picked, the frequency), not on to whatever follows the old one in
    // the window, as a hidden control hands it on.
    QWidget* old = std::exchange(m_content, nullptr);
    QWidget* focus = QApplication::focusWidget();
    const bool held = old && focus && old->isAncestorOf(focus);
    const QString heldName = held ? focus->accessibleName() : QString();
    m_custom = nullptr;
    m_rebuilding = true;
    buildContent();
    if (held) {
        QWidget* again = nullptr;
        for (QWidget* each : m_content->findChildren<QWidget*>()) {
            if (!(each->focusPolicy() & Qt::TabFocus))
                continue;
            if (!again)
                again = each;
            if (each->accessibleName() == heldName) {
                again = each;
                break;
            }
        }
        if (again)
            again->setFocus(Qt::OtherFocusReason);
    }
    if (old) {
        // Hidden while rebuilding, so the text field it may hold does not
        // commit.
        m_column->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_rebuilding = false;
}

void ScheduleFields::buildContent()
{
    const Look& look = m_theme.look();
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(look.px(8));
    auto* sentence = new QWidget(m_content);
    auto* flow = new FlowLine(look.pt(6), look.pt(6), sentence);
    QPointer<ScheduleFields> self(this);
    const QString shown = mode();
    flow->addWidget(new ChoicePill<QString>(m_theme, tr("Frequency"), RoutineWords::shapeChoices(), {}, shown,
                                            [self](QString key) {
                                                if (self)
                                                    self->pickFrequency(key);
                                            }));
    const std::optional<Shape> current = shape();
    if (current && current->kind() == shown)
        addShapePills(flow, *current);
    column->addWidget(sentence);
    if (shown == u"advanced" && current) {
        const Shape advanced = Shape::asAdvanced(current);
        column->addWidget(new AdvancedGrid(m_theme, std::get<Shape::Advanced>(advanced.value),
                                           [self](Shape next) {
                                               if (self)
                                                   self->save(next);
                                           },
                                           m_content));
    }
    if (shown == u"custom") {
        m_custom = new CustomScheduleField(
            m_theme, m_text, m_line,
            [self](const QString& typed) {
                if (!self)
                    return;
                self->m_text = typed;
                self->m_edit.stage(TriggerRow{TriggerRow::Schedule{typed}});
            },
            [self](const QString& typed) {
                if (self && self->m_custom && !self->m_rebuilding)
                    self->commitCustom(typed);
            },
            m_content);
        column->addWidget(m_custom);
    }
    m_column->addWidget(m_content);
}

void ScheduleFields::addShapePills(FlowLine* flow, const Shape& shape)
{
    QPointer<ScheduleFields> self(this);
    const auto saving = [self](const Shape& next) {
        if (self)
            self->save(next);
    };
    const auto word = [&](const QString& text) { flow->addWidget(new Word(m_theme, text)); };
    const auto timePill = [&](RoutineSchedule::Time time, std::function<Shape(RoutineSchedule::Time)> make) {
        flow->addWidget(TimePill::make(m_theme, time, [saving, make](RoutineSchedule::Time picked) {
            saving(make(picked));
        }));
    };
    if (const auto* hourly = std::get_if<Shape::Hourly>(&shape.value)) {
        word(tr("at"));
        ChoicePill<int>::Options options;
        for (int minute : RoutineSchedule::minuteChoices(hourly->minute))
            options.append({minute, QStringLiteral(":%1").arg(minute, 2, 10, QLatin1Char('0'))});
        flow->addWidget(new ChoicePill<int>(m_theme, tr("Minute"), options, {}, hourly->minute,
                                            [saving](int minute) { saving(Shape{Shape::Hourly{minute}}); }));
    } else if (const auto* daily = std::get_if<Shape::Daily>(&shape.value)) {
        word(tr("at"));
        timePill(daily->time, [](RoutineSchedule::Time t) { return Shape{Shape::Daily{t}}; });
    } else if (const auto* weekdays = std::get_if<Shape::Weekdays>(&shape.value)) {
        word(tr("at"));
        timePill(weekdays->time, [](RoutineSchedule::Time t) { return Shape{Shape::Weekdays{t}}; });
    } else if (const auto* weekly = std::get_if<Shape::Weekly>(&shape.value)) {
        const Shape::Weekly base = *weekly;
        word(tr("on"));
        // One day: picking another moves the schedule to it.
        ChoicePill<int>::Options options;
        for (int day : RoutineSchedule::weekOrder())
            options.append({day, RoutineWords::dayNames().value(day)});
        flow->addWidget(new ChoicePill<int>(m_theme, tr("Day of week"), options, {}, base.dayOfWeek,
                                            [saving, base](int day) {
                                                saving(Shape{Shape::Weekly{day, base.time}});
                                            }));
        word(tr("at"));
        timePill(base.time, [base](RoutineSchedule::Time t) { return Shape{Shape::Weekly{base.dayOfWeek, t}}; });
    } else if (const auto* monthly = std::get_if<Shape::Monthly>(&shape.value)) {
        const Shape::Monthly base = *monthly;
        word(tr("on the"));
        ChoicePill<int>::Options options;
        for (int day = 1; day <= 31; ++day)
            options.append({day, RoutineWords::ordinal(day)});
        flow->addWidget(new ChoicePill<int>(m_theme, tr("Day of month"), options, {}, base.dayOfMonth,
                                            [saving, base](int day) {
                                                saving(Shape{Shape::Monthly{day, base.time}});
                                            }));
        word(tr("at"));
        timePill(base.time, [base](RoutineSchedule::Time t) { return Shape{Shape::Monthly{base.dayOfMonth, t}}; });
    } else if (const auto* interval = std::get_if<Shape::Interval>(&shape.value)) {
        const Shape::Interval base = *interval;
        word(tr("every"));
        flow->addWidget(new ChoicePill<qint64>(m_theme, tr("Interval amount"),
                                               scheduleFieldsNumbers(RoutineSchedule::intervalChoices(base.unit, base.amount)),
                                               {}, base.amount, [saving, base](qint64 amount) {
                                                   saving(Shape{Shape::Interval{amount, base.unit}});
                                               }));
        flow->addWidget(new ChoicePill<QString>(m_theme, tr("Interval unit"),
                                                scheduleFieldsUnits(RoutineSchedule::intervalUnits()), {}, base.unit,
                                                [saving, base](QString unit) {
                                                    saving(Shape{Shape::Interval{amountFor(unit, base.amount), unit}});
                                                }));
    }
}

} // namespace pelmar

#include "private/moc_ScheduleFields.cpp"
