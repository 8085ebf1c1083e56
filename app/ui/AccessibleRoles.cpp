#include "app/ui/AccessibleRoles.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>

namespace pelmar {

namespace {

const char* const roleProperty = "pelmarAccessibleRole";
const char* const modalProperty = "pelmarAccessibleModal";
// The button's name was borrowed from its tooltip (and follows it).
const char* const borrowedProperty = "pelmarNameFromToolTip";

// A marked widget: its role, its modal state, and as name its own, else
// a label's text or a window's title.
class MarkedAccessible final : public QAccessibleWidget {
public:
    MarkedAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        if (kind != QAccessible::Name || !text.isEmpty())
            return text;
        if (const auto* label = qobject_cast<const QLabel*>(widget()))
            return label->text();
        return widget()->windowTitle();
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (widget()->property(modalProperty).toBool())
            state.modal = true;
        return state;
    }
};

QAccessibleInterface* markedFactory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(roleProperty);
    if (!role.isValid())
        return nullptr;
    return new MarkedAccessible(static_cast<QWidget*>(object), QAccessible::Role(role.toInt()));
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

void mark(QWidget* widget, QAccessible::Role role)
{
    widget->setProperty(roleProperty, int(role));
    // An interface made before the mark knew nothing of it.
    if (QAccessible::isActive())
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)));
}

} // namespace

void AccessibleRoles::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(markedFactory);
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

} // namespace pelmar
