#include "app/shell/LaunchOptions.h"
#include "app/shell/MainWindow.h"

#include <gtest/gtest.h>

namespace LaunchOptionsTests {

using pelmar::LaunchOptions;

TEST(LaunchOptions, DemoComesFromTheFlagOrTheEnvironment)
{
    QProcessEnvironment none;
    QProcessEnvironment demoEnv;
    demoEnv.insert(QStringLiteral("PELMAR_DEMO"), QStringLiteral("1"));
    QProcessEnvironment offEnv;
    offEnv.insert(QStringLiteral("PELMAR_DEMO"), QStringLiteral("0"));

    EXPECT_FALSE(LaunchOptions::parse({"pelmar"}, none).demo);
    EXPECT_TRUE(LaunchOptions::parse({"pelmar", "--demo"}, none).demo);
    EXPECT_TRUE(LaunchOptions::parse({"pelmar"}, demoEnv).demo);
    EXPECT_FALSE(LaunchOptions::parse({"pelmar"}, offEnv).demo);
    // The program's own path is never read as a flag.
    EXPECT_FALSE(LaunchOptions::parse({"--demo"}, none).demo);
}

TEST(MainWindow, OpensTitledAtItsDefaultSize)
{
    pelmar::MainWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), u"Pelmar");
    EXPECT_EQ(window.size(), QSize(1040, 760));
}

} // namespace LaunchOptionsTests
