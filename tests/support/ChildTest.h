#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace pelmar::test {

// The variable that names the one child test a child process runs.
inline constexpr char childTestVariable[] = "PELMAR_CHILD_TEST";

namespace detail {

class ChildBody final : public ::testing::Test {
public:
    explicit ChildBody(void (*body)()) : m_body(body) {}
    void TestBody() override { m_body(); }

private:
    void (*m_body)();
};

inline bool registerChildTest(const char* suite, const char* name, const char* file, int line, void (*body)())
{
    if (qgetenv(childTestVariable) != QByteArray(suite) + '.' + name)
        return false;
    ::testing::RegisterTest(suite, name, nullptr, nullptr, file, line,
                            [body]() -> ::testing::Test* { return new ChildBody(body); });
    return true;
}

} // namespace detail

// How a test starts this executable to run the child test `test`
// ("Suite.Name") alone: its environment (on top of `base`) and arguments.
inline QProcessEnvironment childTestEnvironment(const QString& test,
                                                QProcessEnvironment base = QProcessEnvironment::systemEnvironment())
{
    base.insert(QString::fromLatin1(childTestVariable), test);
    return base;
}

inline QStringList childTestArguments(const QString& test)
{
    return {QStringLiteral("--gtest_filter=") + test};
}

} // namespace pelmar::test

// A test body that only a child process runs, started by another test
// with childTestEnvironment and childTestArguments: other runs neither list
// nor run it. Its suite must be its own (no TEST shares it).
#define PELMAR_CHILD_TEST(suite, name)                                                                       \
    static void suite##_##name##_child();                                                                   \
    [[maybe_unused]] static const bool suite##_##name##_registered =                                        \
        ::pelmar::test::detail::registerChildTest(#suite, #name, __FILE__, __LINE__, &suite##_##name##_child); \
    static void suite##_##name##_child()
