#include "core/localexec/LocalExec.h"
#include "core/localexec/LocalHandsError.h"
#include "core/localexec/SensitivePaths.h"
#include "support/LocalHandsFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace LocalHandsRequestsTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;

namespace {

class LocalHandsRequestsTest : public LocalHandsFixture {
protected:
    static JSON args(std::initializer_list<std::pair<QString, JSON>> members) { return JSON::object(members); }

    QList<JSON> finish(const QString& requestId)
    {
        EXPECT_TRUE(waitFor(requestId, ends)) << requestId.toStdString();
        return messagesFor(requestId);
    }

    static JSON result(const JSON& message, const char* key) { return message.value(QString::fromLatin1(key)).value_or(JSON()); }
};

} // namespace

TEST_F(LocalHandsRequestsTest, ShellCommandAnswersStartOutputExitAndClose)
{
    exec("r1", "shellStreamArgs", args({{"command", "printf 'hi\\n'"}}));
    const auto messages = finish("r1");
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(messages[0], JSON::object({{"id", 1}, {"localExecutionTimeMs", 0}, {"shellStream", LocalExecWire::start()}}));
    EXPECT_EQ(result(messages[1], "shellStream"), JSON::object({{"stdout", JSON::object({{"data", "hi\n"}})}}));
    EXPECT_EQ(result(messages[2], "shellStream"),
              JSON::object({{"exit", JSON::object({{"cwd", home.path()}, {"localExecutionTimeMs", 0}})}}));
    EXPECT_EQ(messages[3], JSON::object({{"streamClose", JSON::object({{"id", 1}})}}));
    const QList<JSON> frames = framesFor("r1");
    EXPECT_EQ(frames[0].value(u"kind"), JSON("client"));
    EXPECT_EQ(frames[3].value(u"kind"), JSON("control"));
}

TEST_F(LocalHandsRequestsTest, OnlyPermittedRequestsTakeAnExecId)
{
    home.writeFile("notes.txt", "one\n");
    exec("r1", "readArgs", args({{"path", "notes.txt"}}));
    finish("r1");
    permission = LocalToolPermission::Never;
    exec("r2", "readArgs", args({{"path", "notes.txt"}}));
    EXPECT_EQ(finish("r2"), QList<JSON>{JSON::object({{"throw", JSON::object({{"error", LocalExec::neverText()}})}})});
    permission = LocalToolPermission::Ask;
    approvals->record({"a-1", "read-file", "notes.txt", std::nullopt});
    exec("r3", "readArgs", args({{"path", "notes.txt"}}), QStringLiteral("a-1"));
    const auto approved = finish("r3");
    EXPECT_EQ(result(approved.first(), "id"), JSON(2));
    exec("r4", "readArgs", args({{"path", "other.txt"}}), QStringLiteral("a-1"));
    EXPECT_EQ(finish("r4"),
              QList<JSON>{JSON::object({{"throw", JSON::object({{"error", LocalExec::notApprovedText()}})}})});
}

TEST_F(LocalHandsRequestsTest, KindsWithoutHandlersAndFramesWithoutMessages)
{
    exec("r1", "writeShellStdinArgs", args({{"chars", "y\n"}}));
    ASSERT_TRUE(waitFor("r1", [](const QList<JSON>& m) { return m.size() == 2; }));
    EXPECT_EQ(messagesFor("r1"),
              (QList<JSON>{JSON::object({{"throw", JSON::object({{"error", LocalExec::noHandlerText("writeShellStdinArgs")},
                                                                 {"id", 1}})}}),
                           JSON::object({{"streamClose", JSON::object({{"id", 1}})}})}));
    feed(JSON::object({{"kind", "exec"}, {"requestId", "r2"}}));
    EXPECT_EQ(finish("r2"), QList<JSON>{JSON::object(
                                {{"throw", JSON::object({{"error", "local-exec exec request carried no server message"}})}})});
    LocalExecLog::flush();
    EXPECT_TRUE(home.readFile(".pelmar/local-exec-daemon.log")
                    .contains("No handler found for server message of type writeShellStdinArgs\n"));
}

TEST_F(LocalHandsRequestsTest, ReadsAndTheirFailures)
{
    QByteArray lines;
    for (int i = 1; i <= 10; ++i)
        lines += QByteArray::number(i) + (i < 10 ? "\n" : "");
    home.writeFile("notes.txt", lines);
    QDir(home.path()).mkpath("folder");
    QFile sparse(home.filePath("huge.bin"));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    ASSERT_TRUE(sparse.resize(200LL * 1024 * 1024));
    sparse.close();
    home.writeFile(".ssh/id_rsa", "KEY");
    ASSERT_EQ(::symlink("/etc/hostname", home.filePath("escape").toLocal8Bit().constData()), 0);

    struct Case {
        const char* id;
        const char* path;
        JSON expected;
    };
    const QString notes = home.filePath("notes.txt");
    const Case cases[] = {
        {"a", "notes.txt",
         JSON::object({{"success", JSON::object({{"path", notes}, {"content", "8\n9\n10"}, {"totalLines", 10},
                                                  {"fileSize", "20"}, {"rangeApplied", true}})}})},
        {"b", "folder", JSON::object({{"invalidFile", JSON::object({{"path", home.filePath("folder")},
                                                                     {"reason", "Path is a directory, not a file"}})}})},
        {"c", "missing.txt", JSON::object({{"fileNotFound", JSON::object({{"path", home.filePath("missing.txt")}})}})},
        {"d", "huge.bin", JSON::object({{"error", JSON::object({{"path", home.filePath("huge.bin")},
                                                                 {"error", LocalExec::fileTooLargeText(209715200)}})}})},
    };
    for (const Case& c : cases) {
        exec(c.id, "readArgs", args({{"path", c.path}, {"offset", -3}}));
        const auto messages = finish(c.id);
        ASSERT_EQ(messages.size(), 2) << c.id;
        EXPECT_EQ(result(messages[0], "readResult"), c.expected) << c.id;
    }
    struct Refusal {
        const char* id;
        const char* path;
        QString text;
    };
    // A sensitive path is refused at the gate, before the request takes an
    // exec id; the root's own checks refuse with the request's id.
    exec("e", "readArgs", args({{"path", "~/.ssh/id_rsa"}}));
    EXPECT_EQ(finish("e"), QList<JSON>{JSON::object(
                               {{"throw", JSON::object({{"error", *SensitivePaths::refusalText(".ssh")}})}})});
    const Refusal refusals[] = {
        {"f", "../../etc/passwd", LocalExec::outsideRootText("/etc/passwd")},
        {"g", "escape", LocalExec::symlinkEscapeText(home.filePath("escape"))},
    };
    for (const Refusal& r : refusals) {
        exec(r.id, "readArgs", args({{"path", r.path}}));
        const auto messages = finish(r.id);
        ASSERT_EQ(messages.size(), 1) << r.id;
        const JSON thrown = result(messages[0], "throw");
        EXPECT_EQ(thrown.value(u"error"), JSON(r.text)) << r.id;
        EXPECT_EQ(thrown.value(u"stackTrace"), JSON(QString("Error: " + r.text))) << r.id;
        EXPECT_TRUE(thrown.value(u"id")) << r.id;
    }
}

TEST_F(LocalHandsRequestsTest, PathSwappedForALinkAfterTheCheckIsNeverRead)
{
    home.writeFile(".ssh/id_rsa", "SECRET KEY");
    home.writeFile(".ssh/notes.txt", "SECRET NOTES");
    home.writeFile("project/notes.txt", "plain");
    home.writeFile("project/dir/notes.txt", "plain");
    const auto [absolute, resolved] = provider->checkPath("project/notes.txt");
    EXPECT_EQ(provider->readFileResult(absolute, {}, {}, resolved).value(u"success")->value(u"content"),
              JSON("plain"));

    // The file becomes a link to a key.
    QFile::remove(resolved);
    ASSERT_EQ(::symlink(home.filePath(".ssh/id_rsa").toLocal8Bit().constData(), resolved.toLocal8Bit().constData()), 0);
    try {
        provider->readFileResult(absolute, {}, {}, resolved);
        FAIL() << "read through a swapped link";
    } catch (const LocalHandsError& error) {
        EXPECT_EQ(error.message(), LocalExec::symlinkEscapeText(absolute));
    }

    // A folder on the way becomes a link into a sensitive place.
    const auto [inner, innerResolved] = provider->checkPath("project/dir/notes.txt");
    ASSERT_TRUE(QDir(home.path()).rename("project/dir", "project/dir.old"));
    ASSERT_EQ(::symlink(home.filePath(".ssh").toLocal8Bit().constData(),
                        home.filePath("project/dir").toLocal8Bit().constData()),
              0);
    try {
        provider->readFileResult(inner, {}, {}, innerResolved);
        FAIL() << "read through a swapped folder";
    } catch (const LocalHandsError& error) {
        EXPECT_EQ(error.message(), *SensitivePaths::refusalText(".ssh"));
    }
}

TEST_F(LocalHandsRequestsTest, HeartbeatsRunExactlyWhileTheRequestRuns)
{
    // In a folder of the home: the sandbox shows the home's folders, not
    // the files at its top.
    QDir(home.path()).mkpath(QStringLiteral("work"));
    exec("r1", "shellStreamArgs", args({{"command", "while [[ ! -e work/go ]]; do sleep 0.05; done"}}));
    ASSERT_TRUE(waitFor("r1", [](const QList<JSON>& m) { return !m.isEmpty(); }));
    auto heartbeats = [&] {
        int n = 0;
        for (const JSON& message : messagesFor("r1"))
            n += message.value(u"heartbeat") ? 1 : 0;
        return n;
    };
    time.advance(3s);
    ASSERT_TRUE(waitUntil([&] { return heartbeats() == 1; }));
    time.advance(3s);
    ASSERT_TRUE(waitUntil([&] { return heartbeats() == 2; }));
    time.advance(1s);
    home.writeFile("work/go", "");
    const auto messages = finish("r1");
    EXPECT_EQ(messages.last(), JSON::object({{"streamClose", JSON::object({{"id", 1}})}}));
    time.advance(3s);
    drainEvents();
    EXPECT_EQ(heartbeats(), 2);
}

TEST_F(LocalHandsRequestsTest, SecondRunUnderTheSameRequestIdStillTakesACancel)
{
    exec("r", "shellStreamArgs", args({{"command", "sleep 0.1"}}));
    exec("r", "shellStreamArgs", args({{"command", "while true; do sleep 0.05; done"}, {"isBackground", true}}));
    const JSON firstClosed = JSON::object({{"streamClose", JSON::object({{"id", 1}})}});
    ASSERT_TRUE(waitFor("r", [&](const QList<JSON>& m) { return m.contains(firstClosed); }));
    EXPECT_EQ(provider->inFlight(), QStringList{"r"});
    feed(JSON::object({{"kind", "cancel"}, {"requestId", "r"}}));
    time.advance(100ms);
    const JSON secondClosed = JSON::object({{"streamClose", JSON::object({{"id", 2}})}});
    ASSERT_TRUE(waitFor("r", [&](const QList<JSON>& m) { return m.contains(secondClosed); }));
    bool aborted = false;
    for (const JSON& message : messagesFor("r"))
        if (message.value(u"id") == JSON(2))
            if (const auto exit = message.value(u"shellStream").value_or(JSON()).value(u"exit"))
                aborted = exit->value(u"abortReason") == JSON("SHELL_ABORT_REASON_USER_ABORT");
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(provider->inFlight().isEmpty());
}

TEST_F(LocalHandsRequestsTest, BackgroundSpawnAnswersItsShell)
{
    exec("r1", "backgroundShellSpawnArgs", args({{"command", "print spawned"}, {"workingDirectory", "/tmp"}}));
    const auto messages = finish("r1");
    ASSERT_EQ(messages.size(), 2);
    const JSON success = result(messages[0], "backgroundShellSpawnResult").value(u"success").value_or(JSON());
    EXPECT_EQ(success.value(u"shellId"), JSON(4000));
    EXPECT_EQ(success.value(u"command"), JSON("print spawned"));
    EXPECT_EQ(success.value(u"workingDirectory"), JSON("/tmp"));
    ASSERT_TRUE(waitUntil([&] { return !provider->background()->isRunning(4000); }));
    BackgroundShells::flushTerminals();
    EXPECT_TRUE(home.readFile("terminals/4000.txt").contains("---\nspawned\n"));
}

} // namespace LocalHandsRequestsTests
