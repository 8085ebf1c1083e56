#pragma once

#include "app/ui/Controls.h"
#include "app/ui/MenuBlocks.h"
#include "app/ui/WindowSpot.h"
#include "core/routines/RoutineSchedule.h"

#include <QActionGroup>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>
#include <utility>

namespace pelmar {

class Theme;
struct Look;

// Colours of the trigger sentences.
namespace PillColours {
// Pill grey (119) at the fill of a pill, hovered or not.
QColor fill(const Look& look, bool hovering);
// The hover wash of small buttons and rows: grey 119 at 0.173 dark, 0.09
// light.
QColor wash(const Look& look);
} // namespace PillColours

// A plain word of a trigger sentence: 13 points (the grid's labels 12),
// ink at 0.6, never cut.
class Word final : public QWidget {
    Q_OBJECT

public:
    Word(Theme& theme, QString text, QWidget* parent = nullptr, qreal points = 13);
    const QString& text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QString m_text;
    qreal m_points;
};

// The pill that shows a value and opens a menu at its own place: the text
// and a small chevron on a rounded grey fill with a thin outline. Pressing
// it hands `open` its rectangle in window coordinates (empty while it is in
// no window), once the press has ended.
class PillButton : public HandButton {
    Q_OBJECT

public:
    using Open = std::function<void(QRect)>;

    PillButton(Theme& theme, QString text, QString label, qreal border, Open open, QWidget* parent = nullptr);

    const QString& pillText() const { return m_text; }
    void setPillText(const QString& text);
    const QString& label() const { return m_label; }
    void setOpen(Open open) { m_open = std::move(open); }
    bool isHovering() const { return m_hovering; }
    QSize sizeHint() const override;
    // Opens as a press does, at once.
    void press();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

    Theme& m_theme;

private:
    QString m_text;
    QString m_label;
    qreal m_border;
    Open m_open;
    WindowSpot m_spot;
    bool m_hovering = false;
};

// One menu of choices, the current one checked; choosing another hands it
// to `pick`. Positioned on the current choice when `positioned` is set.
template <typename T>
struct ChoiceMenu {
    static void open(const QList<std::pair<T, QString>>& options, const QSet<T>& disabled, const T& value,
                     bool positioned, std::function<void(T)> pick, QRect rect, int minWidth)
    {
        QMenu* menu = Menus::makeMenu(QString(), minWidth);
        // One choice of many: the items show radio marks, not check boxes.
        auto* one = new QActionGroup(menu);
        one->setExclusive(true);
        QAction* current = nullptr;
        for (const auto& [option, label] : options) {
            const T chosen = option;
            auto* item = new BlockMenuItem(label, [pick, chosen] { pick(chosen); }, menu);
            item->setCheckable(true);
            one->addAction(item);
            item->setChecked(option == value);
            item->setEnabled(!disabled.contains(option));
            menu->addAction(item);
            if (option == value)
                current = item;
        }
        Menus::popUp(menu, positioned ? current : nullptr, rect);
        menu->deleteLater();
    }
};

// A pill over a list of options: shows the current option's label, opens
// the options positioned on it, and reports a newly chosen value.
template <typename T>
class ChoicePill final : public PillButton {
public:
    using Options = QList<std::pair<T, QString>>;

    ChoicePill(Theme& theme, QString label, Options options, QSet<T> disabled, T value, std::function<void(T)> pick,
               QWidget* parent = nullptr)
        : PillButton(theme, shownText(options, value), std::move(label), 0.05, {}, parent),
          m_options(std::move(options)), m_disabled(std::move(disabled)), m_value(std::move(value)),
          m_pick(std::move(pick))
    {
        QPointer<ChoicePill> self(this);
        setOpen([self](QRect rect) {
            if (!self)
                return;
            // Copies: the pick may rebuild the sentence this pill is in.
            const T value = self->m_value;
            const std::function<void(T)> pick = self->m_pick;
            const Options options = self->m_options;
            const QSet<T> disabled = self->m_disabled;
            ChoiceMenu<T>::open(options, disabled, value, true,
                                [value, pick](T chosen) { choose(value, pick, chosen); }, rect, 200);
        });
    }

    const Options& options() const { return m_options; }
    const T& value() const { return m_value; }
    void setValue(const T& value)
    {
        m_value = value;
        setPillText(shownText(m_options, value));
    }

    static QString shownText(const Options& options, const T& value)
    {
        for (const auto& [option, label] : options) {
            if (option == value)
                return label;
        }
        return QString();
    }
    // Hands on a value other than the current one.
    static void choose(const T& current, const std::function<void(T)>& pick, const T& chosen)
    {
        if (chosen == current || !pick)
            return;
        pick(chosen);
    }

private:
    Options m_options;
    QSet<T> m_disabled;
    T m_value;
    std::function<void(T)> m_pick;
};

// A pill whose caller pops its own menu at the pill's rectangle.
class MenuPill final : public PillButton {
    Q_OBJECT

public:
    MenuPill(Theme& theme, QString text, QString label, Open open, QWidget* parent = nullptr);
};

// A choice pill over the times of a day: the 96 quarter hours and the
// current time, labelled as clock times.
class TimePill final : public QObject {
    Q_OBJECT

public:
    static ChoicePill<int>* make(Theme& theme, RoutineSchedule::Time time,
                                 std::function<void(RoutineSchedule::Time)> change, QWidget* parent = nullptr);
    static ChoicePill<int>::Options options(RoutineSchedule::Time time);
};

// A text field drawn like a pill, as wide as its text or placeholder (at
// least 72 points, at most `line`). Every edit goes to `change`; losing the
// focus (Return included) calls `commit` once.
class PillField final : public QLineEdit {
    Q_OBJECT

public:
    PillField(Theme& theme, QString label, QString placeholder, QString value, bool autofocus, qreal line,
              std::function<void(QString)> change, std::function<void()> commit, QWidget* parent = nullptr);

    // Shows the value when it differs from the text.
    void setValue(const QString& value);
    void setLine(qreal line);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool isHovering() const { return m_hovering; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void restyle();

    Theme& m_theme;
    qreal m_line;
    bool m_autofocus;
    bool m_shown = false;
    bool m_hovering = false;
    std::function<void(QString)> m_change;
    std::function<void()> m_commit;
};

// A symbol button among the pills (removing a time): 24 points square.
class SmallIconButton final : public HandButton {
    Q_OBJECT

public:
    SmallIconButton(Theme& theme, QString symbol, QString label, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme& m_theme;
    QString m_symbol;
    bool m_hovering = false;
};

// "+" and a title among the pills ("Add time"), 24 points high.
class SmallTextButton final : public HandButton {
    Q_OBJECT

public:
    SmallTextButton(Theme& theme, QString title, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The plus-and-title row in a colour, within `rect`.
    static void paintRow(QPainter& painter, const QRectF& rect, const Look& look, const QString& title,
                         const QColor& colour);
    static qreal rowWidth(const Look& look, const QString& title);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme& m_theme;
    bool m_hovering = false;
};

} // namespace pelmar
