#pragma once

#include <QByteArray>

#include <string>

#include <gtest/gtest.h>

namespace pelmar::test {

// Whether this run is continuous integration's (CI set to anything but
// empty, "0" or "false"). There scripts/bootstrap has installed every tool
// the tests use, so a missing one is a fault of the machine to report.
inline bool runningInCI()
{
    const QByteArray ci = qgetenv("CI").trimmed().toLower();
    return !ci.isEmpty() && ci != "0" && ci != "false";
}

// How a test ends for want of something: skipped on a developer's machine,
// failed in CI.
inline ::testing::TestPartResult::Type neededResult()
{
    return runningInCI() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

inline std::string neededSummary(const std::string& what)
{
    return runningInCI() ? "needs " + what + ", which CI must have (scripts/bootstrap installs the tools)"
                         : "needs " + what + " (scripts/bootstrap installs the tools)";
}

} // namespace pelmar::test

// Ends the test (or its SetUp) for want of `what`, a tool or a condition of
// the machine, naming it: a skip, or in CI a failure. Details stream after
// it, as after GTEST_SKIP():
//     if (!found) PELMAR_NEEDS("bubblewrap") << "bwrap said: " << why;
#define PELMAR_NEEDS(what)                                                                                   \
    return ::testing::internal::AssertHelper(::pelmar::test::neededResult(), __FILE__, __LINE__,            \
                                             ::pelmar::test::neededSummary(what).c_str())                   \
        = ::testing::Message()
