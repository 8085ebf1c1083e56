// The check every test binary runs under: Qt's and the application's
// warnings fail the test they come in, unless the test declared them.

#include "support/QtMessageCheck.h"

#include <QLoggingCategory>

#include <functional>
#include <thread>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace QtMessageCheckTests {

using namespace pelmar;

// The category's name is expected in brackets in the failure, as in "undeclared Qt critical
// (pelmar.tests.check)"; a plain qWarning is reported without one.
Q_LOGGING_CATEGORY(qtMessageCheckTestLog, "pelmar.tests.check")

// The failures `give` causes, caught before they reach the running test.
QStringList qtMessageCheckFailures(const std::function<void()>& give)
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        // Anything `give` starts on another thread must be joined before it returns: the reporter
        // catches failures from all threads, but just until this inner scope ends. After that,
        // failures count against the running test again.
        give();
    }
    QStringList failures;
    for (int i = 0; i < results.size(); ++i)
        failures.append(QString::fromStdString(results.GetTestPartResult(i).message()));
    return failures;
}

TEST(QtMessageCheck, UndeclaredWarningsFailTheTestFromAnyThread)
{
    // Each case is one function to run under the interception, so a case may give several
    // messages, as the debug and info one does.
    struct Case {
        const char* what;
        std::function<void()> give;
        const char* named; // what the failure says; nullptr: no failure
    };
    const Case cases[] = {
        {"a warning", [] { qWarning("the toolkit refused something"); },
         "undeclared Qt warning: the toolkit refused something"},
        {"a critical of a category", [] { qCCritical(qtMessageCheckTestLog) << "a store went missing"; },
         "undeclared Qt critical (pelmar.tests.check): a store went missing"},
        {"a warning from another thread",
         [] { std::thread([] { qWarning("said by a worker"); }).join(); }, "said by a worker"},
        {"debug and info lines", [] {
             qDebug("only a note");
             qInfo("only information");
         }, nullptr},
    };
    for (const Case& c : cases) {
        const QStringList failures = qtMessageCheckFailures(c.give);
        // These cases must leave no failure at all, so there is no text to compare and the loop
        // moves on.
        if (!c.named) {
            EXPECT_TRUE(failures.isEmpty()) << c.what << ": " << failures.join(u'\n').toStdString();
            continue;
        }
        // Exactly one: a message reported twice is as wrong as one missed. The assertion also
        // keeps first() below from being called on an empty list.
        ASSERT_EQ(failures.size(), 1) << c.what;
        // Part of the text is enough, since the failure may carry more around it; the worker's
        // case names just the message.
        EXPECT_TRUE(failures.first().contains(QString::fromLatin1(c.named))) << failures.first().toStdString();
    }
}

TEST(QtMessageCheck, ADeclaredMessagePassesOnlyWhileItsGuardLives)
{
    // The expectations inside this function run under the interception too. If one fails it
    // doesn't fail the test directly but joins the list, and the size check below then finds more
    // than one failure.
    QStringList failures = qtMessageCheckFailures([] {
        test::ExpectedQtMessage refused(QStringLiteral("^unique connections require"));
        qWarning("unique connections require a pointer to member function");
        // The guard was made on the test's thread but has to cover a message from another one. The
        // join keeps that message within the guard's life and settles the count before it is read.
        std::thread([] { qWarning("unique connections require a pointer to member function"); }).join();
        // Another message in its time still fails.
        qWarning("Negative sizes (305,-1)");
        // Two for the matching message, once from each thread; the one about negative sizes
        // doesn't fit the pattern and isn't counted.
        EXPECT_EQ(refused.seen(), 2);
        // A test that waits for the host's noise counts it too.
        test::ExpectedQtMessage noise(QStringLiteral("^PulseAudioService:"));
        // This message is also in the table of host noise below and would pass undeclared, so the
        // count shows that a guard sees a message even when it is noise.
        qWarning("PulseAudioService: pa_context_connect() failed");
        EXPECT_EQ(noise.seen(), 1);
    });
    // The one failure left is the undeclared message about negative sizes.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().contains("Negative sizes"));

    // The same words that passed twice above, now given after the guard's scope has ended.
    failures = qtMessageCheckFailures([] { qWarning("unique connections require a pointer to member function"); });
    EXPECT_EQ(failures.size(), 1) << "the guard is gone";
}

// Each entry of the host's noise takes the message the machine gives, and
// a fault that looks like it still fails.
TEST(QtMessageCheck, OnlyTheHostsOwnNoisePasses)
{
    // The category counts as well as the words: "Failed to connect: Connection refused" is noise
    // from qt.multimedia.player and a fault from "default".
    struct Case {
        const char* category;
        const char* message;
        bool noise;
    };
    const Case cases[] = {
        {"default", "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", true},
        {"default", "This plugin does not support propagateSizeHints()", true},
        {"default", "This plugin does not support raise()", true},
        {"default", "This plugin does not support grabbing the keyboard", true},
        {"default", "No suitable graphics backend found", true},
        {"default", "QRhi* initializeRHI(QRhi*) : No RHI backend. Using CPU conversion.", true},
        {"default", "PulseAudioService: pa_context_connect() failed", true},
        {"qt.multimedia.player", "Warning: \"Failed to connect: Connection refused\"", true},
        {"default", "QSpiApplication::keyEventError  \"org.freedesktop.DBus.Error.NoReply\" \"Did not receive a reply.\"",
         true},
        {"default", "QSpiApplication::notifyKeyboardListenerCallback with no queued key called", true},
        {"default", "Failed to start video surface due to main thread blocked.", true},
        // The same words from elsewhere, and faults.
        {"default", "Warning: \"Failed to connect: Connection refused\"", false},
        {"default", "QWidget::setMinimumSize: (/QLabel) Negative sizes (305,-1) are not possible", false},
        {"default", "QObject::connect(AppStore, DesktopSession): unique connections require a pointer to member "
                    "function of a QObject subclass", false},
        {"default", "QIODevice::read (QFile, \"/tmp/computer-stream.log\"): WriteOnly device", false},
        {"default", "Qt WebEngine seems to be initialized from a plugin.", false},
        {"pelmar.modules", "module \"web\" unavailable: \"not found\"", false},
    };
    // Asks isHostNoise() directly, so nothing is logged and no failure has to be caught. The
    // message is printed to tell which row went wrong, as the loop goes on after a failed one.
    for (const Case& c : cases)
        EXPECT_EQ(test::isHostNoise(c.category, QString::fromUtf8(c.message)), c.noise) << c.message;
}

} // namespace QtMessageCheckTests
