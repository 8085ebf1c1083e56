#include "app/state/AccountState.h"

#include "app/state/OverlayFlags.h"

#include <QApplication>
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

} // namespace pelmar
