#include "app/ui/AccessibleHandlers.h"

namespace pelmar::AccessibleHandlers {

void forward(QAccessible::UpdateHandler previous, QAccessibleEvent* event)
{
    if (previous) {
        previous(event);
        return;
    }
    const QAccessible::UpdateHandler mine = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(mine);
}

} // namespace pelmar::AccessibleHandlers
