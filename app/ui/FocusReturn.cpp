#include "app/ui/FocusReturn.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace pelmar {

namespace {

constexpr char neverProperty[] = "pelmarNeverReturn";
constexpr char holderProperty[] = "pelmarHoldsKeyboard";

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
    for (const QWidget* at = widget; at && !at->isWindow(); at = at->parentWidget()) {
        if (at->property(neverProperty).toBool())
            return true;
    }
    return false;
}

void FocusReturn::markHolder(QWidget* widget)
{
    widget->setProperty(holderProperty, true);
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
