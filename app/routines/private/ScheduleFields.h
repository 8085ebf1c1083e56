#pragma once

#include "app/routines/private/RowEdit.h"
#include "core/routines/RoutineSchedule.h"

#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace pelmar {

class Theme;

// The editor of a schedule's text: single line, 32 points high. Typing
// hands every text to `change`; losing focus (Return included) hands the
// final text to `done`.
class CustomScheduleField final : public QLineEdit {
    Q_OBJECT

public:
    CustomScheduleField(Theme& theme, QString text, qreal width, std::function<void(QString)> change,
                        std::function<void(QString)> done, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Theme& m_theme;
    std::function<void(QString)> m_change;
    std::function<void(QString)> m_done;
};

// One line of the advanced grid: a label 44 points wide, then its pills.
class GridLine final : public QWidget {
    Q_OBJECT

public:
    GridLine(Theme& theme, const QString& label, QWidget* parent = nullptr);
    // Adds a pill, word or button to the line.
    void add(QWidget* widget);
    const QString& label() const { return m_label; }

private:
    QString m_label;
    class FlowLine* m_flow;
};

// Months, days and times of an advanced schedule; every change hands the
// whole new shape to `save`.
class AdvancedGrid final : public QWidget {
    Q_OBJECT

public:
    using Save = std::function<void(RoutineSchedule::Shape)>;
    AdvancedGrid(Theme& theme, const RoutineSchedule::Shape::Advanced& shape, Save save, QWidget* parent = nullptr);

private:
    void saveWith(const RoutineSchedule::Shape::Advanced& shape) const;

    Theme& m_theme;
    RoutineSchedule::Shape::Advanced m_shape;
    Save m_save;
};

// A schedule row as a sentence: the Frequency pill and the pills of the
// shape, the advanced grid, or the schedule's text itself ("Custom"). A
// pick saves at once; a frequency whose sentence is not picked yet waits
// as `pending` without touching the row.
class ScheduleFields final : public QWidget {
    Q_OBJECT

public:
    ScheduleFields(Theme& theme, RowEdit edit, const QString& text, qreal line, QWidget* parent = nullptr);

    // The frequency key shown.
    QString mode() const;
    const std::optional<RoutineSchedule::Shape>& pending() const { return m_pending; }
    // The shape the sentence shows.
    std::optional<RoutineSchedule::Shape> shape() const;

    void save(const RoutineSchedule::Shape& shape);
    void commitCustom(const QString& text);
    void pickFrequency(const QString& key);
    // The amount an interval keeps when its unit changes.
    static qint64 amountFor(const QString& unit, qint64 amount);
    // Takes the row's new text.
    void setText(const QString& text);

private:
    void rebuild();
    // Makes the sentence for the text and the mode shown.
    void buildContent();
    void addShapePills(class FlowLine* flow, const RoutineSchedule::Shape& shape);

    Theme& m_theme;
    RowEdit m_edit;
    QString m_text;
    qreal m_line;
    std::optional<QString> m_chosen;
    std::optional<RoutineSchedule::Shape> m_pending;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    CustomScheduleField* m_custom = nullptr;
    // The sentence is being made anew: a text field of the old one that
    // loses the keyboard meanwhile commits nothing.
    bool m_rebuilding = false;
};

} // namespace pelmar
