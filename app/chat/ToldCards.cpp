#include "app/chat/private/ToldCards.h"

#include "app/ui/AccessibleQuiet.h"

#include <QWidget>

#include <utility>

namespace pelmar {

ToldCards::ToldCards()
{
    QAccessible::installActivationObserver(this);
}

ToldCards::~ToldCards()
{
    QAccessible::removeActivationObserver(this);
}

void ToldCards::told(const QString& rowId)
{
    m_told.removeOne(rowId);
    m_told.append(rowId);
    if (m_told.size() > kept)
        drop(m_told.takeFirst());
}

bool ToldCards::keep(const QString& rowId, QWidget* widget)
{
    if (!QAccessible::isActive() || !m_told.contains(rowId))
        return false;
    {
        // A reader hears that the card goes out of sight, not each part.
        const AccessibleQuiet::Parts quiet(widget);
        widget->hide();
    }
    m_widgets.insert(rowId, widget);
    return true;
}

QWidget* ToldCards::take(const QString& rowId)
{
    return m_widgets.take(rowId).data();
}

void ToldCards::forgetGone(const std::function<bool(const QString&)>& holds)
{
    if (!QAccessible::isActive()) {
        accessibilityActiveChanged(false);
        return;
    }
    const QStringList told = m_told;
    for (const QString& rowId : told) {
        if (!holds(rowId)) {
            m_told.removeOne(rowId);
            drop(rowId);
        }
    }
}

void ToldCards::accessibilityActiveChanged(bool active)
{
    if (active)
        return;
    const QStringList told = std::exchange(m_told, {});
    for (const QString& rowId : told)
        drop(rowId);
}

void ToldCards::drop(const QString& rowId)
{
    QWidget* widget = take(rowId);
    if (!widget)
        return;
    // It goes as a card leaving the view goes while a reader listens: the
    // reader is told the card goes, not each part.
    AccessibleQuiet::silenceParts(widget);
    widget->deleteLater();
}

} // namespace pelmar
