#include "app/state/AccountState.h"

#include "app/state/OverlayFlags.h"
#include "core/account/ApproachingClosed.h"

#include <QApplication>
#include <QSettings>
#include <QWidget>

namespace pelmar {

void AccountState::setAboutOpen(bool open)
{
    m_flags.aboutIsOpen = open;
    if (m_aboutOpen == open)
        return;
    m_aboutOpen = open;
    Q_EMIT aboutOpenChanged();
}

void AccountState::showAbout()
{
    if (m_aboutOpen)
        return;
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    setAboutOpen(true);
}

bool AccountState::nearLimitClosed(const QString& warningKey) const
{
    return ApproachingClosed::contains(warningKey, m_settings.value(ApproachingClosed::key()).toString());
}

void AccountState::closeNearLimit(const QString& warningKey)
{
    const QString stored = m_settings.value(ApproachingClosed::key()).toString();
    m_settings.setValue(ApproachingClosed::key(), ApproachingClosed::adding(warningKey, stored));
}

} // namespace pelmar

#include "moc_AccountState.cpp"
