#include "core/localexec/LocalExec.h"

#include <gtest/gtest.h>

namespace LocalExecTests {

using namespace pelmar;
using namespace std::chrono_literals;

TEST(LocalExec, LimitsAndTexts)
{
    EXPECT_EQ(LocalExec::maxFrameBytes, 139875670);
    EXPECT_EQ(LocalExec::formatMiB(1048576), QStringLiteral("1.0 MiB"));
    EXPECT_EQ(LocalExec::formatMiB(150 * 1048576), QStringLiteral("150.0 MiB"));
    EXPECT_TRUE(LocalExec::fileTooLargeText(150 * 1048576)
                    .startsWith(QStringLiteral("File is 150.0 MiB, which exceeds Pelmar's 100.0 MiB limit")));
    EXPECT_EQ(LocalExec::workingDirectoryFallbackText("build", "/r"),
              QStringLiteral("working directory build does not exist on this machine; running in /r instead\n"));
    EXPECT_TRUE(LocalExec::uploadTooLargeText().startsWith(QStringLiteral("The upload exceeds Pelmar's 100.0 MiB")));
}

TEST(LocalExec, PathsAgainstTheRoot)
{
    EXPECT_EQ(LocalExec::absolutePath("../../x", "/r"), QStringLiteral("/x"));
    EXPECT_EQ(LocalExec::absolutePath("/a/./b//c/", "/z"), QStringLiteral("/a/b/c"));
    EXPECT_EQ(LocalExec::absolutePath("a/../b", "/r"), QStringLiteral("/r/b"));
    EXPECT_EQ(LocalExec::absolutePath("/", "/r"), QStringLiteral("/"));
    struct Case {
        const char* path;
        bool outside;
    };
    for (const Case& c : {Case{"/r", false}, Case{"/r/a", false}, Case{"/ra", true}, Case{"/", true},
                          Case{"/r/..x", true}, Case{"/r/a/../../etc", true}})
        EXPECT_EQ(LocalExec::isOutside("/r", c.path), c.outside) << c.path;
}

TEST(LocalExec, WorkingDirectoryAndCandidates)
{
    auto exists = [](const QString& path) { return path == u"/r/src"; };
    EXPECT_EQ(LocalExec::workingDirectory("   ", "/r", exists), (LocalExec::WorkingDirectory{}));
    EXPECT_EQ(LocalExec::workingDirectory("src", "/r", exists), (LocalExec::WorkingDirectory{"/r/src", std::nullopt}));
    EXPECT_EQ(LocalExec::workingDirectory("build", "/r", exists),
              (LocalExec::WorkingDirectory{"/r", LocalExec::workingDirectoryFallbackText("build", "/r")}));

    auto resolve = [](const QString& path) { return path == u"/r/src" ? QStringLiteral("/real/src") : path; };
    EXPECT_EQ(LocalExec::workingDirectoryCandidates("shellStreamArgs", "src", "/r", "/cur", resolve),
              (QStringList{"/r/src", "src", "/real/src"}));
    EXPECT_EQ(LocalExec::workingDirectoryCandidates("shellStreamArgs", "/r/src", "/r", "/cur", resolve),
              (QStringList{"/r/src", "/real/src"}));
    EXPECT_EQ(LocalExec::workingDirectoryCandidates("backgroundShellSpawnArgs", "", "/r", "/cur", resolve),
              (QStringList{"/cur"}));
    EXPECT_EQ(LocalExec::workingDirectoryCandidates("lsArgs", "src", "/r", "/cur", resolve), QStringList());
}

TEST(LocalExec, TerminalFilesTimeoutsRetriesAndBackOff)
{
    EXPECT_TRUE(LocalExec::isTerminalFile("/r/terminals/12.txt", "/r/terminals/"));
    EXPECT_FALSE(LocalExec::isTerminalFile("/r/terminals/a/12.txt", "/r/terminals"));
    EXPECT_FALSE(LocalExec::isTerminalFile("/r/terminals/12.TXT", "/r/terminals"));
    EXPECT_FALSE(LocalExec::isTerminalFile("/r/terminals/12.txt", ""));

    EXPECT_EQ(LocalExec::effectiveTimeoutMs(0, false, false, std::nullopt), 30000);
    EXPECT_EQ(LocalExec::effectiveTimeoutMs(0, false, true, std::nullopt), 0);
    EXPECT_EQ(LocalExec::effectiveTimeoutMs(0, false, false, 60000), 0);
    EXPECT_EQ(LocalExec::effectiveTimeoutMs(5000, false, true, 1), 5000);
    EXPECT_EQ(LocalExec::effectiveTimeoutMs(0, true, false, std::nullopt), 0);

    for (int status : {500, 503, 401, 408, 429, 0})
        EXPECT_TRUE(LocalExec::isRetryableStatus(status)) << status;
    for (int status : {400, 403, 404, 409, 499})
        EXPECT_FALSE(LocalExec::isRetryableStatus(status)) << status;

    QList<std::chrono::milliseconds> delays;
    for (int attempt = 0; attempt <= 7; ++attempt)
        delays << LocalExec::reconnectDelay(attempt);
    EXPECT_EQ(delays, (QList<std::chrono::milliseconds>{1s, 1s, 2s, 4s, 8s, 10s, 10s, 10s}));
}

} // namespace LocalExecTests
