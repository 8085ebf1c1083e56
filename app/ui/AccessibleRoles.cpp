#include "app/ui/AccessibleRoles.h"

#include "app/ui/private/AccessibleLineEdit.h"
#include "app/ui/private/AccessibleMenuItems.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QWidget>

namespace pelmar {

namespace {

const char* const roleProperty = "pelmarAccessibleRole";
const char* const modalProperty = "pelmarAccessibleModal";
const char* const combinedProperty = "pelmarAccessibleCombined";
const char* const hiddenProperty = "pelmarAccessibleHidden";
// Set on a choice: whether it is the chosen one.
const char* const chosenProperty = "pelmarAccessibleChosen";
// Set on an option or an expander: checked or expanded.
const char* const checkedProperty = "pelmarAccessibleChecked";
const char* const expandedProperty = "pelmarAccessibleExpanded";
// Set on a popup window that is read as a window of the application.
const char* const popupProperty = "pelmarAccessiblePopup";
// The button's name was borrowed from its tooltip (and follows it).
const char* const borrowedProperty = "pelmarNameFromToolTip";

// A marked widget: its role, its modal, hidden and chosen states, and as
// name its own, else a button's or a label's text or a window's title; a
// combined or hidden one has no children, a button keeps its press.
class MarkedAccessible final : public QAccessibleWidget {
public:
    MarkedAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        if (kind != QAccessible::Name || !text.isEmpty())
            return text;
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget()))
            return button->text();
        if (const auto* label = qobject_cast<const QLabel*>(widget()))
            return label->text();
        return widget()->windowTitle();
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (widget()->property(modalProperty).toBool())
            state.modal = true;
        if (hidden())
            state.invisible = true;
        if (const QVariant chosen = widget()->property(chosenProperty); chosen.isValid()) {
            state.selectable = true;
            state.selected = chosen.toBool();
        }
        if (const QVariant checked = widget()->property(checkedProperty); checked.isValid()) {
            state.checkable = true;
            state.checked = checked.toBool();
        }
        if (const QVariant expanded = widget()->property(expandedProperty); expanded.isValid()) {
            state.expandable = true;
            state.expanded = expanded.toBool();
            state.collapsed = !expanded.toBool();
        }
        return state;
    }

    int childCount() const override { return leaf() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        return leaf() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return leaf() ? -1 : QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        return leaf() ? nullptr : QAccessibleWidget::childAt(x, y);
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (button() && button()->isEnabled())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && button() && button()->isEnabled()) {
            button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    bool hidden() const { return widget()->property(hiddenProperty).toBool(); }
    bool leaf() const { return hidden() || widget()->property(combinedProperty).toBool(); }
    QAbstractButton* button() const { return qobject_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* markedFactory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(roleProperty);
    if (role.isValid())
        return new MarkedAccessible(static_cast<QWidget*>(object), QAccessible::Role(role.toInt()));
    // A chosen-or-not button keeps the role of a button.
    if (object->property(chosenProperty).isValid() && qobject_cast<QAbstractButton*>(object))
        return new MarkedAccessible(static_cast<QWidget*>(object), QAccessible::Button);
    return nullptr;
}

// The main window a marked popup is read in: the one it opens from, if it
// opens from one (those alone list their popups among their children).
QWidget* readingWindow(const QWidget& popup)
{
    QWidget* opener = popup.parentWidget() ? popup.parentWidget()->window() : nullptr;
    return qobject_cast<QMainWindow*>(opener) ? opener : nullptr;
}

// The marked popups shown now that are read in `window`, or in the
// application when `window` is null.
QList<QWidget*> shownPopups(const QWidget* window)
{
    QList<QWidget*> shown;
    for (QWidget* popup : QApplication::topLevelWidgets()) {
        if (!popup->isVisible() || popup->windowType() != Qt::Popup || !popup->property(popupProperty).toBool())
            continue;
        if (readingWindow(*popup) == window)
            shown.append(popup);
    }
    return shown;
}

// Children as Qt lists them, then `extra` after them.
int indexAmong(const QList<QWidget*>& extra, int own, const QAccessibleInterface* child)
{
    if (!child || !child->object())
        return -1;
    const qsizetype at = extra.indexOf(qobject_cast<QWidget*>(child->object()));
    return at < 0 ? -1 : own + int(at);
}

// The application as Qt gives it, and the marked popups read in no main
// window: Qt leaves popups out of the application's windows, so such a
// picker would be nowhere in what a screen reader walks.
class ApplicationAccessible final : public QAccessibleApplication {
public:
    int childCount() const override { return QAccessibleApplication::childCount() + int(shownPopups(nullptr).size()); }
    QAccessibleInterface* child(int index) const override
    {
        const int own = QAccessibleApplication::childCount();
        if (index < own)
            return QAccessibleApplication::child(index);
        const QList<QWidget*> shown = shownPopups(nullptr);
        index -= own;
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int own = QAccessibleApplication::indexOfChild(child);
        return own >= 0 ? own : indexAmong(shownPopups(nullptr), QAccessibleApplication::childCount(), child);
    }
};

// A main window, with the marked popups opened from it read among its
// children (after its own), as a menu opened from it is: a screen reader
// then takes a picker's field for a part of the window it already reads,
// rather than for a window of its own that it left, and announces no
// window come back as the picker opens and closes.
class WindowAccessible final : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

    int childCount() const override { return QAccessibleWidget::childCount() + int(shownPopups(widget()).size()); }
    QAccessibleInterface* child(int index) const override
    {
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        const QList<QWidget*> shown = shownPopups(widget());
        index -= own;
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int own = QAccessibleWidget::indexOfChild(child);
        return own >= 0 ? own : indexAmong(shownPopups(widget()), QAccessibleWidget::childCount(), child);
    }
};

// A marked popup: a part of the main window it opens from (no window of
// its own, so it is never told active or inactive), else of the
// application.
class PopupAccessible final : public QAccessibleWidget {
public:
    explicit PopupAccessible(QWidget* popup) : QAccessibleWidget(popup, QAccessible::Client) {}

    QAccessibleInterface* parent() const override
    {
        QWidget* window = readingWindow(*widget());
        return QAccessible::queryAccessibleInterface(window ? static_cast<QObject*>(window) : qApp);
    }
};

QAccessibleInterface* windowsFactory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (!widget->isWindow())
        return nullptr;
    if (widget->windowType() == Qt::Popup && widget->property(popupProperty).toBool())
        return new PopupAccessible(widget);
    if (qobject_cast<QMainWindow*>(widget))
        return new WindowAccessible(widget);
    return nullptr;
}

QAccessibleInterface* applicationFactory(const QString&, QObject* object)
{
    if (object && object == qApp)
        return new ApplicationAccessible;
    return nullptr;
}

// Names each unnamed button after its tooltip as the tooltip is set.
class ToolTipNames final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ToolTipChange) {
            if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
                const bool borrowed = button->property(borrowedProperty).toBool();
                if (borrowed || (button->accessibleName().isEmpty() && button->text().isEmpty())) {
                    button->setAccessibleName(button->toolTip());
                    button->setProperty(borrowedProperty, true);
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// An interface made before a mark (setting a widget's name makes one to
// tell of the change) knew nothing of it: the next ask makes it anew.
void forgetInterface(QWidget* widget)
{
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)));
}

void mark(QWidget* widget, QAccessible::Role role)
{
    AccessibleRoles::install();
    widget->setProperty(roleProperty, int(role));
    forgetInterface(widget);
}

} // namespace

void AccessibleRoles::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(AccessibleLineEdit::factory);
        QAccessible::installFactory(applicationFactory);
        QAccessible::installFactory(windowsFactory);
        QAccessible::installFactory(markedFactory);
        QAccessible::installFactory(AccessibleMenuItems::factory);
        qApp->installEventFilter(new ToolTipNames(qApp));
        return true;
    }();
    Q_UNUSED(installed);
}

void AccessibleRoles::markDialog(QWidget* widget, bool modal)
{
    widget->setProperty(modalProperty, modal);
    mark(widget, QAccessible::Dialog);
}

void AccessibleRoles::markHeading(QWidget* widget)
{
    mark(widget, QAccessible::Heading);
}

void AccessibleRoles::markGroup(QWidget* widget)
{
    mark(widget, QAccessible::Grouping);
}

void AccessibleRoles::markCombined(QWidget* widget)
{
    widget->setProperty(combinedProperty, true);
    mark(widget, QAccessible::StaticText);
}

void AccessibleRoles::markHidden(QWidget* widget)
{
    widget->setProperty(hiddenProperty, true);
    mark(widget, QAccessible::Client);
}

void AccessibleRoles::markChosen(QWidget* widget, bool chosen)
{
    install();
    const QVariant was = widget->property(chosenProperty);
    widget->setProperty(chosenProperty, chosen);
    if (!was.isValid()) {
        forgetInterface(widget);
        return;
    }
    if (was.toBool() != chosen && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(widget, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void AccessibleRoles::markOption(QWidget* widget, bool several, bool checked)
{
    const QAccessible::Role role = several ? QAccessible::CheckBox : QAccessible::RadioButton;
    const QVariant was = widget->property(checkedProperty);
    const bool sameRole = widget->property(roleProperty).toInt() == int(role);
    widget->setProperty(checkedProperty, checked);
    if (!sameRole) {
        mark(widget, role);
        return;
    }
    if (was.toBool() != checked && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(widget, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void AccessibleRoles::markPopupWindow(QWidget* window)
{
    install();
    window->setProperty(popupProperty, true);
    forgetInterface(window);
}

void AccessibleRoles::markExpander(QWidget* widget, bool expanded)
{
    install();
    const QVariant was = widget->property(expandedProperty);
    widget->setProperty(expandedProperty, expanded);
    if (!widget->property(roleProperty).isValid()) {
        mark(widget, QAccessible::Button);
        return;
    }
    if (was.isValid() && was.toBool() != expanded && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(widget, changed);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace pelmar
