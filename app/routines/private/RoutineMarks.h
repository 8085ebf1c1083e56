#pragma once

#include "app/ui/Controls.h"
#include "core/routines/Routine.h"

#include <QColor>
#include <QPainterPath>
#include <QWidget>

namespace pelmar {

class FrameTicks;
class Theme;
struct Look;

// The clock of scheduled routines and schedule triggers: a circle and two
// hands on a 24-unit grid fitted to the rectangle's shorter side.
struct ClockGlyph {
    static QPainterPath path(const QRectF& rect);
    // Stroked with round caps and joins.
    static void stroke(QPainter& painter, const QRectF& rect, const QColor& colour, qreal lineWidth);
};

// Eight fading capsules turning once every 1.2 s, the angle read from the
// clock so every spinner on screen agrees; still at angle 0 under Reduce
// Motion.
class RoutineSpinner final : public QWidget {
    Q_OBJECT

public:
    RoutineSpinner(Theme& theme, QColor colour, qreal size, QWidget* parent = nullptr);

    // The turn in degrees at a moment (milliseconds since 1970).
    static qreal angleAt(qint64 ms);
    qreal angle() const;
    bool isTurning() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();

    Theme& m_theme;
    QColor m_colour;
    qreal m_size;
    FrameTicks* m_timer;
};

// The routine's mark in the list: paused, running or scheduled.
class RoutineIcon final : public QWidget {
    Q_OBJECT

public:
    enum class Kind { paused, running, scheduled };

    RoutineIcon(Theme& theme, const Routine& routine, QWidget* parent = nullptr);

    static Kind kindOf(const Routine& routine);
    Kind kind() const { return m_kind; }
    void setRoutine(const Routine& routine);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    Kind m_kind = Kind::scheduled;
    RoutineSpinner* m_spinner;
};

// The mark of one run: a spinner while running, a green check for "ok", a
// red cross for anything else.
class RunStatusIcon final : public QWidget {
    Q_OBJECT

public:
    RunStatusIcon(Theme& theme, QString status, QWidget* parent = nullptr);

    const QString& status() const { return m_status; }
    // "checkmark", "xmark", or empty while running.
    QString symbol() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QString m_status;
    RoutineSpinner* m_spinner = nullptr;
};

// One line of text at 13 points, shown verbatim and cut at the tail.
class RoutineLine final : public QWidget {
    Q_OBJECT

public:
    RoutineLine(Theme& theme, QString text, QColor colour, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text, const QColor& colour);
    QString shownText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QString m_text;
    QColor m_colour;
};

// The text buttons of the editor's control bar: primary (dark fill) or
// secondary (grey wash), 32 points high.
class RoutineButton final : public HandButton {
    Q_OBJECT

public:
    RoutineButton(Theme& theme, QString title, bool primary, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    bool isHovering() const { return m_hovering; }
    // The fill as painted now.
    QColor fill() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme& m_theme;
    bool m_primary;
    bool m_hovering = false;
};

} // namespace pelmar
