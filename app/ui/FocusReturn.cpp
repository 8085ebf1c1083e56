/*
 * Keeps the marks that decide where the keyboard may go back to as dynamic properties on the
 * widgets themselves, so they go when the widget does. The two return marks also cover what lies
 * inside a marked widget, while the holder mark counts for that widget alone. The control last
 * given the keyboard back is one value for the whole application.
 */
#include "app/ui/FocusReturn.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace pelmar {

namespace {

constexpr char neverProperty[] = "pelmarNeverReturn";
constexpr char holderProperty[] = "pelmarHoldsKeyboard";
constexpr char byKeysProperty[] = "pelmarReturnByKeysOnly";

// Stops short of the window, so a mark on the window itself has no effect; a null widget counts as
// unmarked.
bool markedUp(const QWidget* widget, const char* property)
{
    for (const QWidget* at = widget; at && !at->isWindow(); at = at->parentWidget()) {
        if (at->property(property).toBool())
            return true;
    }
    return false;
}

// A QPointer, so it reads as null once the widget is destroyed.
QPointer<QWidget>& returningWidget()
{
    static QPointer<QWidget> widget;
    return widget;
}

} // namespace

void FocusReturn::markNeverReturn(QWidget* widget, bool never)
{
    widget->setProperty(neverProperty, never);
}

bool FocusReturn::neverReturn(const QWidget* widget)
{
    return markedUp(widget, neverProperty);
}

void FocusReturn::markReturnByKeysOnly(QWidget* widget)
{
    widget->setProperty(byKeysProperty, true);
}

bool FocusReturn::mayReturn(const QWidget* widget, bool byKeys)
{
    return !neverReturn(widget) && (byKeys || !markedUp(widget, byKeysProperty));
}

void FocusReturn::markHolder(QWidget* widget, bool holds)
{
    widget->setProperty(holderProperty, holds);
}

bool FocusReturn::isHolder(const QWidget* widget)
{
    return widget && widget->property(holderProperty).toBool();
}

QList<QWidget*> FocusReturn::shownHolders(const QWidget* window)
{
    QList<QWidget*> shown;
    if (!window)
        return shown;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // `findChildren` also goes into child windows, whose holders are left out here.
        if (isHolder(widget) && widget->isVisible() && widget->window() == window)
            shown.append(widget);
    }
    return shown;
}

void FocusReturn::noteReturning(QWidget* widget)
{
    returningWidget() = widget;
}

QWidget* FocusReturn::returning()
{
    return returningWidget();
}

} // namespace pelmar
