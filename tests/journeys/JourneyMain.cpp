// The journeys' entry: starts an X session of its own (see XSession), then
// Pelmar itself, as `pelmar --demo` starts, on virtual time, and runs the
// selected journey inside its event loop once the window is shown. A
// journey that fails leaves a picture of the screen beside the build.

#include "Journey.h"
#include "XSession.h"

#include "app/shell/Launch.h"
#include "core/base/Clock.h"
#include "core/base/EndProcess.h"
#include "desktop/DesktopEntry.h"

#include "support/QtMessageCheck.h"
#include "support/SoundServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace pelmar;

// Saves the whole screen (the window, its menus and popups, the window
// manager's frame) at a journey's first failure, and prints where.
class ScreenshotOnFailure final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override
    {
        m_taken = false;
        m_name = QStringLiteral("%1.%2").arg(test.test_suite_name(), test.name());
        m_name.replace(u'/', u'_');
    }

    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (!result.failed() || m_taken || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return;
        m_taken = true;
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        QDir().mkpath(QStringLiteral(PELMAR_JOURNEY_SHOTS));
        const QString path = QStringLiteral(PELMAR_JOURNEY_SHOTS "/%1.png").arg(m_name);
        if (screen->grabWindow(0).save(path))
            std::printf("journey screenshot: %s\n", qPrintable(path));
        else
            std::printf("journey screenshot could not be saved to %s\n", qPrintable(path));
    }

    bool m_taken = false;
    QString m_name;
};

} // namespace

// The window quits with the demo's scripted tasks still waiting on virtual
// time, so their frames stay unfreed at exit: no leak scan here, as for a
// run by hand (CTest says so in the environment too). The web engine
// (Chromium, built without the sanitizers) frees some of its own objects
// with a sized delete of another size; the check for that would stop a
// journey whose window draws a page, so it is off here.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0:new_delete_type_mismatch=0";
}

namespace {

int runJourneys(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScreenshotOnFailure);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    // A warning of the window's (Qt's or Pelmar's own) fails the journey it
    // came in, or, when it came while none ran (the window's start, its
    // end), the whole run.
    test::installQtMessageCheck();

    journey::World& world = journey::world();
    journey::XSession session;
    world.session = &session;
    world.failure = session.start();
    // The suites named Accessibility… read the window as a screen reader
    // does: their sessions have the accessibility bus too; those named
    // Orca… have Orca itself listening on it (the others run as a desktop
    // without assistive technology does).
    const std::string filter = ::testing::GTEST_FLAG(filter);
    const bool orca = filter.rfind("Orca", 0) == 0;
    if (world.failure.isEmpty() && (orca || filter.rfind("Accessibility", 0) == 0))
        world.failure = session.startAccessibility();
    if (world.failure.isEmpty() && orca)
        world.failure = session.startScreenReader();
    if (!world.failure.isEmpty())
        return test::finishQtMessageCheck(
            RUN_ALL_TESTS() == 0 && ::testing::UnitTest::GetInstance()->test_to_run_count() > 0 ? 0 : 1);

    // Pelmar is installed in this home: its desktop entry is there, so the
    // first window asks nothing before the journey starts.
    const QString binary = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    DesktopEntry::write(binary, QProcessEnvironment::systemEnvironment());

    // The suites named RealClock… run on the system's clock, as a person's
    // window does: what they see streaming comes at the demo's own pace.
    // The others move the demo's time themselves.
    VirtualTime time;
    const bool realClock = filter.rfind("RealClock", 0) == 0;
    world.time = realClock ? nullptr : &time;
    QByteArray program = QByteArray(argv[0]);
    QByteArray demo("--demo");
    char* arguments[] = {program.data(), demo.data(), nullptr};
    int count = 2;
    int result = 1;
    const int status = runApplication(
        count, arguments,
        [&world, &result](QWidget& window, AppContext& context) {
            world.window = qobject_cast<QMainWindow*>(&window);
            world.context = &context;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [&world, &result] {
                    result = RUN_ALL_TESTS();
                    world.window = nullptr;
                    world.context = nullptr;
                    QCoreApplication::exit(result);
                },
                Qt::QueuedConnection);
        },
        [&time, realClock](AppContext::Setup& setup) {
            if (realClock)
                return;
            setup.clock = &time;
            setup.sleeper = &time;
        });
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::printf("no journey matched the filter\n");
        return 1;
    }
    return test::finishQtMessageCheck(status == 0 ? result : status);
}

} // namespace

int main(int argc, char** argv)
{
    // The X session is down by the time the journeys return; the process
    // ends as the application does, without the libraries' teardown.
    const int status = runJourneys(argc, argv);
    pelmar::test::endOwnSoundServer();
    pelmar::endProcess(status);
}
