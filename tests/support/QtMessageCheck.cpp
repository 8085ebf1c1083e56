#include "support/QtMessageCheck.h"

#include <QHash>
#include <QList>

#include <cstdio>
#include <mutex>

#include <gtest/gtest.h>

namespace pelmar::test {

namespace {

// The host's own noise: messages about the machine the tests run on, not
// about the code under test. Each is matched against the whole message
// text, with the category when one is given.
struct HostNoise {
    const char* category; // nullptr: any category
    const char* pattern;
};

const HostNoise hostNoise[] = {
    // A machine without a login session (CI, a bare machine, a test run as
    // another user) has no XDG_RUNTIME_DIR; Qt makes a folder of its own.
    {nullptr, "^QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to "},
    // The offscreen platform the view tests draw on has no window system:
    // it says so for each window request it drops.
    {nullptr, "^This plugin does not support (propagateSizeHints\\(\\)|raise\\(\\)|grabbing the keyboard|"
              "setting window masks|setParent!)"},
    // No GPU: the web engine and the film player's video draw in software.
    {nullptr, "^No suitable graphics backend found$"},
    {nullptr, "^QRhi\\* initializeRHI\\(QRhi\\*\\) : No RHI backend\\. Using CPU conversion\\.$"},
    // No sound server: QtMultimedia's device probe and GStreamer's sound
    // output find none (the tests that play sound start one of their own).
    {nullptr, "^PulseAudioService: pa_context_connect\\(\\) failed$"},
    {"qt.multimedia.player", "^Warning: \"Failed to connect: Connection refused\"$"},
    // A screen reader (Orca, a process of its own) that answers a key event
    // too late under load: Qt's accessibility bridge then hands the key on
    // itself and says so.
    {nullptr, "^QSpiApplication::keyEventError  \"org\\.freedesktop\\.DBus\\.Error\\.NoReply\" "},
    // Its answer, come after all, then finds no key waiting (the bridge
    // handed them all on at the error).
    {nullptr, "^QSpiApplication::notifyKeyboardListenerCallback with no queued key called$"},
    // A busy machine: Qt's video sink waits a fixed time for the window's
    // thread to set up a film's surface, gives up, and starts the surface
    // at a later frame (AFilmRefusedByABusyWindow shows the picture still
    // comes).
    {nullptr, "^Failed to start video surface due to main thread blocked\\.$"},
    // Qt's own: where a server cuts a connection, Qt's HTTP thread can
    // report a second error for a reply it has already failed, and the
    // reply ignores it with this line. It comes from a queued call inside
    // QtNetwork with nothing of Pelmar's on the stack (an abort of a failed
    // reply, which gave the same line, is mended).
    {nullptr, "^QNetworkReplyImplPrivate::error: Internal problem, this method must only be called once\\.$"},
};

struct CheckState {
    std::mutex mutex;
    QList<ExpectedQtMessage*> expected;
    QStringList outsideTests;
    QtMessageHandler previous = nullptr;
    bool installed = false;
};

CheckState& state()
{
    // Never destroyed: messages can come from threads still running while
    // the process exits.
    static CheckState* shared = new CheckState;
    return *shared;
}

const char* levelName(QtMsgType type)
{
    switch (type) {
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    default:
        return "message";
    }
}

void checkMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    CheckState& s = state();
    if (s.previous)
        s.previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg)
        return;
    // A test that declares a message counts it, the host's noise included.
    {
        std::lock_guard lock(s.mutex);
        for (ExpectedQtMessage* guard : std::as_const(s.expected)) {
            if (guard->take(message))
                return;
        }
    }
    if (isHostNoise(context.category, message))
        return;
    const QString described = QStringLiteral("Qt %1%2: %3")
                                  .arg(QString::fromLatin1(levelName(type)),
                                       context.category && qstrcmp(context.category, "default") != 0
                                           ? QStringLiteral(" (%1)").arg(QString::fromLatin1(context.category))
                                           : QString(),
                                       message);
    {
        std::lock_guard lock(s.mutex);
        if (!::testing::UnitTest::GetInstance()->current_test_info()) {
            s.outsideTests.append(described);
            return;
        }
    }
    ADD_FAILURE() << "undeclared " << described.toStdString()
                  << "\n(a message the test means to cause is declared with test::ExpectedQtMessage)";
}

} // namespace

bool isHostNoise(const char* category, const QString& message)
{
    for (const HostNoise& noise : hostNoise) {
        if (noise.category && qstrcmp(noise.category, category ? category : "") != 0)
            continue;
        static thread_local QHash<const char*, QRegularExpression> compiled;
        auto found = compiled.find(noise.pattern);
        if (found == compiled.end())
            found = compiled.insert(noise.pattern, QRegularExpression(QString::fromUtf8(noise.pattern)));
        if (found->match(message).hasMatch())
            return true;
    }
    return false;
}

void installQtMessageCheck()
{
    CheckState& s = state();
    if (s.installed)
        return;
    s.installed = true;
    s.previous = qInstallMessageHandler(checkMessage);
}

int finishQtMessageCheck(int status)
{
    CheckState& s = state();
    if (!s.installed)
        return status;
    qInstallMessageHandler(s.previous);
    s.installed = false;
    QStringList outside;
    {
        std::lock_guard lock(s.mutex);
        outside = s.outsideTests;
    }
    if (outside.isEmpty())
        return status;
    std::fprintf(stderr, "FAILED: %d undeclared Qt message(s) while no test ran:\n", int(outside.size()));
    for (const QString& line : std::as_const(outside))
        std::fprintf(stderr, "  %s\n", qPrintable(line));
    return 1;
}

ExpectedQtMessage::ExpectedQtMessage(const QString& pattern) : m_pattern(pattern)
{
    Q_ASSERT(m_pattern.isValid());
    CheckState& s = state();
    std::lock_guard lock(s.mutex);
    s.expected.append(this);
}

ExpectedQtMessage::~ExpectedQtMessage()
{
    CheckState& s = state();
    std::lock_guard lock(s.mutex);
    s.expected.removeOne(this);
}

bool ExpectedQtMessage::take(const QString& message)
{
    if (!m_pattern.match(message).hasMatch())
        return false;
    ++m_seen;
    return true;
}

} // namespace pelmar::test
