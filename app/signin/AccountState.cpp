#include "app/signin/AccountState.h"

#include "app/shell/OverlayFlags.h"

namespace pelmar {

void AccountState::setAboutOpen(bool open)
{
    m_flags.aboutIsOpen = open;
    if (m_aboutOpen == open)
        return;
    m_aboutOpen = open;
    Q_EMIT aboutOpenChanged();
}

} // namespace pelmar
