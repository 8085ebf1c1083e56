#include "app/ReaderListening.h"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <utility>

namespace pelmar::test {

namespace {

// The switch the platform's bridge flips as a reader comes and goes (on
// X11, the AT-SPI bridge as the session's reader starts and quits).
void setListening(bool listening)
{
    QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (platform)
        platform->setActive(listening);
}

} // namespace

ReaderListening::ReaderListening()
{
    setListening(true);
}

ReaderListening::~ReaderListening()
{
    stop();
}

void ReaderListening::stop()
{
    if (!std::exchange(m_listening, false))
        return;
    setListening(false);
}

} // namespace pelmar::test
