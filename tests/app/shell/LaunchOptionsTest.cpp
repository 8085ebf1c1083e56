#include "app/shell/LaunchOptions.h"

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

} // namespace LaunchOptionsTests
