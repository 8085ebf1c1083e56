#pragma once

class QObject;
class QWidget;

namespace pelmar {

// A widget made ready where no reader looks, told nothing of as it is
// filled. Qt tells assistive technology of every label whose text is set
// and of every part shown or hidden, seen or not: a card filled and shown
// as its row scrolls into view would send a screen reader a name and a
// showing for each of its labels, some forty events a row, and a reader
// walked through a chat of cards by quick keys falls behind them. A
// widget's parts that are new to every reader say nothing while it is
// filled and shown; the reader reads them as it comes to them. The widget
// itself still tells its own name and its showing, and its parts tell of
// every change after.
namespace AccessibleQuiet {

// While one lives, what `widget`'s parts (not the widget) tell assistive
// technology is held back.
class Parts {
public:
    explicit Parts(QWidget* widget);
    ~Parts();
    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;

private:
    QWidget* m_widget;
};

// `widget` and its parts never tell anything, for as long as it lives: one
// that is only measured, never shown, which no reader can reach.
void silence(QWidget* widget);

// From now on `widget`'s parts tell nothing (it is let go, and its parts
// die with it).
void silenceParts(QWidget* widget);

// Whether what `object` tells is held back now.
bool holds(const QObject* object);

} // namespace AccessibleQuiet

} // namespace pelmar
