#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace pelmar {

// An overlay or a sheet that holds the keyboard while it shows, as a
// dialog does: assistive technology reads it as a dialog under its name;
// when it shows it takes the keyboard onto its first control (unless the
// keyboard is in it already); Tab and Shift+Tab go round its own controls
// and never reach the window behind it; and when it hides, the keyboard
// goes back to where it was before (or, where that is gone, to
// `fallback`). Made by the overlay for itself; goes with it.
class DialogKeyboard final : public QObject {
    Q_OBJECT

public:
    DialogKeyboard(QWidget* dialog, const QString& name);
    ~DialogKeyboard() override;

    // The control that takes the keyboard when the dialog shows (the
    // first control in Tab order when this gives none).
    void setFirst(std::function<QWidget*()> first) { m_first = std::move(first); }
    // Where the keyboard goes when the dialog hides and what had it before
    // is gone or hidden.
    void setFallback(std::function<QWidget*()> fallback) { m_fallback = std::move(fallback); }
    // Controls Tab reaches after all the others, in this order, wherever
    // they stand in the window's chain (a panel's column foot and close
    // button after the page it shows, whose controls are made later).
    void setLast(std::function<QList<QWidget*>()> last) { m_last = std::move(last); }
    // Leaves Tab to the dialog's own handling (a palette steps its tabs
    // with it).
    void setKeepsTab(bool keeps) { m_keepsTab = keeps; }
    // A control with parts of its own that Tab goes through before the
    // next control (a list's row, then its button): given the focused
    // control and the direction, it steps within and says so, or leaves Tab
    // to the dialog.
    void setStepWithin(std::function<bool(QWidget* focus, bool forward)> step) { m_stepWithin = std::move(step); }
    // Leaves the keyboard where it is when the dialog shows (a palette
    // gives its field the keyboard itself, a moment later).
    void setTakesKeyboardOnShow(bool takes) { m_takesOnShow = takes; }
    void setName(const QString& name);

    // The dialog's controls in Tab order.
    QList<QWidget*> stops() const;
    // Takes the keyboard onto the first control now.
    void takeKeyboard();
    // Gives the keyboard back now, as the dialog's hiding would, and holds
    // it no more until the dialog shows again: a card on its way out, still
    // drawn while it fades, takes no keys.
    void letGo();

    static bool isStop(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool holds(const QWidget* widget) const;
    // Whether `widget` lies behind the dialog in the window.
    bool isBehind(const QWidget* widget) const;
    void giveBack();

    QPointer<QWidget> m_dialog;
    QPointer<QWidget> m_before;
    // Whether the keys had taken the keyboard to `m_before`.
    bool m_beforeByKeys = false;
    std::function<QWidget*()> m_first;
    std::function<QWidget*()> m_fallback;
    std::function<QList<QWidget*>()> m_last;
    std::function<bool(QWidget*, bool)> m_stepWithin;
    bool m_keepsTab = false;
    bool m_takesOnShow = true;
    // Let go of on its way out: it holds nothing until it shows again.
    bool m_letGo = false;
};

} // namespace pelmar
