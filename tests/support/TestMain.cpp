// The shared entry of every test executable: it creates the Qt application
// object the code under test expects, then runs GoogleTest.
#include "support/QtMessageCheck.h"
#include "support/SoundServer.h"

#include "core/base/EndProcess.h"

#include <gtest/gtest.h>

#ifdef PELMAR_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <QLocale>
#include <QStandardPaths>

int main(int argc, char** argv)
{
    // Tests never touch the user's real settings, caches or keychain folders.
    QStandardPaths::setTestModeEnabled(true);
    // Times, dates and numbers are worded in one locale, whatever the
    // machine's (its clock decides 12 or 24 hours).
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
#ifdef PELMAR_TEST_GUI
    // The web engine stays out of the sanitized view tests (a page it
    // closes trips AddressSanitizer): drawings there fall back to their
    // text at once, and the real pages are tested by the web-view tests
    // and the journeys.
    if (!qEnvironmentVariableIsSet("PELMAR_MODULES_OFF"))
        qputenv("PELMAR_MODULES_OFF", "web");
#endif
    TestApplication::setApplicationName(QStringLiteral("PelmarTests"));
    TestApplication::setOrganizationName(QStringLiteral("Pelmar"));
    ::testing::InitGoogleTest(&argc, argv);
    // A warning from Qt or the application fails the test it came in,
    // unless the test declared it.
    pelmar::test::installQtMessageCheck();
    int status = 0;
    {
        TestApplication app(argc, argv);
        status = RUN_ALL_TESTS();
    }
    status = pelmar::test::finishQtMessageCheck(status);
    pelmar::test::endOwnSoundServer();
    // As the application ends: without the libraries' teardown at exit.
    pelmar::endProcess(status);
}
