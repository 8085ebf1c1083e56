#include "desktop/DocumentConverter.h"
#include "desktop/ProcessEnd.h"

#include "support/EventLoop.h"
#include "support/Needs.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/keyctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace DocumentConverterTests {

using namespace pelmar;
using Outcome = DocumentConverter::Outcome;

// What a conversion gave, waited for with a deadline.
struct Heard {
    bool done = false;
    DocumentConverter::Result result;
};

bool waitFor(Heard& heard, int ms = 60000)
{
    return test::waitUntil([&] { return heard.done; }, ms);
}

// An "office" that is a shell script: what a conversion runs, confined as
// LibreOffice would be, reporting what it can see in place of a PDF.
QString officeScript(const test::TempDir& dir, const QByteArray& body)
{
    const QString path = dir.filePath("office");
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\n" + body);
    script.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

DocumentConverter::Settings withOffice(const QString& office)
{
    DocumentConverter::Settings settings;
    settings.office = office;
    return settings;
}

TEST(DocumentConversionArguments, RefuseControlCharactersAndUnknownKinds)
{
    const DocumentConverter::Layout good{"/usr/bin/bwrap", "/usr/bin/soffice", "/tmp/pelmar-convert-ab12", "docx", 5, 6};
    const std::optional<QStringList> list = DocumentConverter::arguments(good);
    ASSERT_TRUE(list);
    for (const char* expected : {"--unshare-all", "--unshare-user", "--disable-userns", "--die-with-parent", "--new-session",
                                 "--clearenv", "--headless"})
        EXPECT_TRUE(list->contains(QString::fromLatin1(expected))) << expected;
    EXPECT_EQ(list->at(list->indexOf("--seccomp") + 1), "5");
    EXPECT_EQ(list->at(list->indexOf("--file") + 1), "6");
    EXPECT_EQ(list->last(), "/tmp/work/in.docx");
    EXPECT_FALSE(list->contains("/home")) << "nothing of the user's home";

    struct Case {
        const char* what;
        DocumentConverter::Layout layout;
    };
    const QString nul = QStringLiteral("/tmp/x") + QChar(0) + QStringLiteral("--bind/");
    const Case refused[] = {
        {"a NUL in the folder", {good.bubblewrap, good.office, nul, "docx", 5, 6}},
        {"a line feed in the folder", {good.bubblewrap, good.office, "/tmp/x\n--bind", "docx", 5, 6}},
        {"an escape in the office's path", {good.bubblewrap, "/usr/bin/soff\x1b" "ice", good.folder, "docx", 5, 6}},
        {"a DEL in bubblewrap's path", {"/usr/bin/bw\x7frap", good.office, good.folder, "docx", 5, 6}},
        {"an unknown kind", {good.bubblewrap, good.office, good.folder, "sh", 5, 6}},
        {"a kind carrying a path", {good.bubblewrap, good.office, good.folder, "docx /etc/shadow", 5, 6}},
        {"a relative folder", {good.bubblewrap, good.office, "tmp/x", "docx", 5, 6}},
        {"no system call filter", {good.bubblewrap, good.office, good.folder, "docx", -1, 6}},
        {"no settings for the office", {good.bubblewrap, good.office, good.folder, "docx", 5, -1}},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(DocumentConverter::arguments(c.layout)) << c.what;
}

// The office runs with nothing of the user's: no network but loopback, no
// home, display or session bus, a /tmp of its own, a one-line account list,
// the system read-only, and none of our descriptors; under the agents'
// system call filter, unable to make a user namespace, with macros off in
// the profile it finds.
TEST(DocumentConverter, TheOfficeRunsConfined)
{
    if (QStandardPaths::findExecutable("bwrap").isEmpty())
        PELMAR_NEEDS("bubblewrap");
    test::TempDir dir;
    // A descriptor of ours that a careless start would hand on.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    QFile::remove(QDir::tempPath() + "/pelmar-converter-probe");
    const QString office = officeScript(dir, R"SH(
out=/tmp/out/in.pdf
{
  echo "home=$HOME"
  echo "display=${DISPLAY:-none} bus=${DBUS_SESSION_BUS_ADDRESS:-none}"
  echo "accounts=$(wc -l < /etc/passwd)"
  echo "links=$(tail -n +3 /proc/net/dev | cut -d: -f1 | tr -d ' ' | tr '\n' ' ')"
  echo "fds=$(ls /proc/$$/fd | tr '\n' ' ')"
  touch /usr/pelmar-probe 2>/dev/null && echo "usr=writable" || echo "usr=read-only"
  touch /tmp/pelmar-converter-probe && echo "tmp=writable"
  ls /home 2>/dev/null | wc -l | sed 's/^/homes=/'
  echo "input=$(cat /tmp/work/in.docx)"
  grep '^Seccomp:' /proc/self/status | tr -d ' \t'
  unshare -U true 2>/dev/null && echo "userns=made" || echo "userns=refused"
  grep -c 'DisableMacrosExecution.*true' ~/.config/libreoffice/4/user/registrymodifications.xcu | sed 's/^/macros-off=/'
  echo "keys=$(cat /proc/keys | wc -c),$(cat /proc/key-users | wc -c)"
} > "$out"
)SH");
    // A key of this user's, whose name the office must not see.
    const long key = ::syscall(SYS_add_key, "user", "pelmar-converter-keys-probe", "x", 1, KEY_SPEC_USER_KEYRING);
    DocumentConverter converter(withOffice(office));
    ASSERT_TRUE(converter.available());
    Heard heard;
    auto conversion = converter.convert("the document's bytes", QStringLiteral("docx"), [&](const DocumentConverter::Result& r) {
        heard.result = r;
        heard.done = true;
    });
    ASSERT_TRUE(waitFor(heard));
    ::close(leaked);
    if (key >= 0)
        ::syscall(SYS_keyctl, KEYCTL_INVALIDATE, key);
    ASSERT_EQ(heard.result.outcome, Outcome::converted);
    const QString report = QString::fromUtf8(heard.result.pdf);
    EXPECT_TRUE(report.contains("home=/tmp/home")) << report.toStdString();
    EXPECT_TRUE(report.contains("display=none bus=none")) << report.toStdString();
    EXPECT_TRUE(report.contains("accounts=1")) << report.toStdString();
    EXPECT_TRUE(report.contains("links=lo \n")) << report.toStdString();
    EXPECT_TRUE(report.contains("usr=read-only")) << report.toStdString();
    EXPECT_TRUE(report.contains("homes=0")) << report.toStdString();
    EXPECT_TRUE(report.contains("input=the document's bytes")) << report.toStdString();
    EXPECT_TRUE(report.contains("Seccomp:2\n")) << report.toStdString();
    EXPECT_TRUE(report.contains("userns=refused")) << report.toStdString();
    EXPECT_TRUE(report.contains("macros-off=1\n")) << report.toStdString();
    EXPECT_TRUE(report.contains("keys=0,0\n")) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral(" %1 ").arg(leaked))) << report.toStdString();
    EXPECT_FALSE(QFile::exists(QDir::tempPath() + "/pelmar-converter-probe")) << "its /tmp is its own";
}

// A conversion that runs past its time is killed, and so is one whose
// viewer goes: nothing of either stays running, and no folder of theirs is
// left behind.
TEST(DocumentConverter, OverrunningAndDroppedConversionsAreKilled)
{
    if (QStandardPaths::findExecutable("bwrap").isEmpty())
        PELMAR_NEEDS("bubblewrap");
    test::TempDir dir;
    // Five minutes, written as only this process writes it: other suites
    // running at the same time start offices that sleep too.
    const QString length = QStringLiteral("300.%1").arg(QCoreApplication::applicationPid());
    const QString office = officeScript(dir, ("exec sleep " + length + "\n").toLatin1());
    const QByteArray sleeping = "sleep" + QByteArray(1, '\0') + length.toLatin1() + QByteArray(1, '\0');
    const auto sleepers = [&sleeping] {
        int found = 0;
        for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile command("/proc/" + pid + "/cmdline");
            if (command.open(QIODevice::ReadOnly) && command.readAll() == sleeping)
                ++found;
        }
        return found;
    };
    const int before = sleepers();
    // Other suites convert at the same time: the folders counted are this
    // test's own, in a temporary folder nobody else uses.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    const test::TempDir tmp;
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    const auto restoreTmp = qScopeGuard([&] {
        if (oldTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
    });
    const auto folders = [&] {
        return QDir(tmp.path()).entryList({"pelmar-convert-*"}, QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    const qsizetype foldersBefore = folders();

    DocumentConverter::Settings settings = withOffice(office);
    settings.timeLimit = std::chrono::milliseconds(1500);
    DocumentConverter converter(settings);
    Heard late;
    auto overrun = converter.convert("x", QStringLiteral("xlsx"), [&](const DocumentConverter::Result& r) {
        late.result = r;
        late.done = true;
    });
    ASSERT_TRUE(test::waitUntil([&] { return sleepers() == before + 1; }, 20000)) << "the office started";
    ASSERT_TRUE(waitFor(late, 20000));
    EXPECT_EQ(late.result.outcome, Outcome::timedOut);
    EXPECT_TRUE(test::waitUntil([&] { return sleepers() == before; }, 5000)) << "the office was killed";

    settings.timeLimit = std::chrono::minutes(5);
    converter.setSettings(settings);
    Heard never;
    auto dropped = converter.convert("y", QStringLiteral("docx"), [&](const DocumentConverter::Result&) { never.done = true; });
    ASSERT_TRUE(test::waitUntil([&] { return sleepers() == before + 1; }, 20000));
    const qint64 sandbox = dropped->processId();
    ASSERT_GT(sandbox, 0);
    dropped.reset();
    EXPECT_TRUE(processEnded(sandbox));
    EXPECT_TRUE(test::waitUntil([&] { return sleepers() == before; }, 5000)) << "the office went with its sandbox";
    test::drainEvents();
    EXPECT_FALSE(never.done) << "a dropped conversion tells nothing";
    EXPECT_EQ(folders(), foldersBefore);
}

// What a taken-over office leaves as its PDF is shown only when it is a
// regular file within the limit: a link to another PDF of the user's, a
// FIFO that no one writes, a 2 GiB file, a folder or nothing at all shows
// nothing (the viewer falls back), and the window keeps answering — the
// conversion's end reaches this event loop each time.
TEST(DocumentConverter, AnOutputThatIsNoPlainFileShowsNothing)
{
    if (QStandardPaths::findExecutable("bwrap").isEmpty())
        PELMAR_NEEDS("bubblewrap");
    test::TempDir dir;
    // Another PDF of the user's, which the office can't read but could name.
    const QString statementPath = dir.filePath("statement.pdf");
    {
        QFile file(statementPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 the user's own statement");
    }
    const QByteArray statement = QFile::encodeName(statementPath);
    const struct {
        const char* what;
        QByteArray script;
    } cases[] = {
        {"a link to another PDF", "ln -sf '" + statement + "' /tmp/out/in.pdf\n"},
        {"a FIFO", "mkfifo /tmp/out/in.pdf\n"},
        {"a 2 GiB file", "truncate -s 2G /tmp/out/in.pdf\n"},
        {"a file past the limit", "truncate -s " + QByteArray::number(DocumentConverter::maxPDFBytes + 1) + " /tmp/out/in.pdf\n"},
        {"a folder", "mkdir /tmp/out/in.pdf\n"},
        {"an empty file", ": > /tmp/out/in.pdf\n"},
        {"nothing", "true\n"},
    };
    for (const auto& each : cases) {
        const QString office = officeScript(dir, each.script);
        DocumentConverter converter(withOffice(office));
        ASSERT_TRUE(converter.available());
        Heard heard;
        auto conversion = converter.convert(QByteArray("bytes of ") + each.what, QStringLiteral("docx"),
                                            [&](const DocumentConverter::Result& r) {
                                                heard.result = r;
                                                heard.done = true;
                                            });
        ASSERT_TRUE(waitFor(heard)) << each.what;
        EXPECT_EQ(heard.result.outcome, Outcome::failed) << each.what;
        EXPECT_TRUE(heard.result.pdf.isEmpty()) << each.what;
    }
}

// A document whose macro would run on opening, change what it shows and
// write a file: LibreOffice converts it as it was written.
TEST(DocumentConverter, ADocumentsMacroDoesNotRun)
{
    DocumentConverter converter;
    if (!converter.available())
        PELMAR_NEEDS("LibreOffice (libreoffice-writer-nogui) and bubblewrap");
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        PELMAR_NEEDS("pdftotext (poppler-utils)");
    // A flat OpenDocument text, whatever its name says: the office goes by
    // what the bytes are.
    const QByteArray document = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:script="urn:oasis:names:tc:opendocument:xmlns:script:1.0" xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:ooo="http://openoffice.org/2004/office" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.text">
 <office:scripts>
  <office:script script:language="ooo:Basic">
   <ooo:libraries>
    <ooo:library-embedded ooo:name="Standard">
     <ooo:module ooo:name="Module1">
      <ooo:source-code>Sub Main
  n = FreeFile
  Open &quot;/tmp/out/macro-ran&quot; For Output As #n
  Print #n, &quot;ran&quot;
  Close #n
  ThisComponent.Text.setString(&quot;MACRO RAN&quot;)
End Sub
</ooo:source-code>
     </ooo:module>
    </ooo:library-embedded>
   </ooo:libraries>
  </office:script>
  <office:event-listeners>
   <script:event-listener script:language="ooo:script" script:event-name="dom:load"
    xlink:href="vnd.sun.star.script:Standard.Module1.Main?language=Basic&amp;location=document"/>
  </office:event-listeners>
 </office:scripts>
 <office:body><office:text><text:p>The quarterly plan</text:p></office:text></office:body>
</office:document>
)XML";
    Heard heard;
    auto conversion = converter.convert(document, QStringLiteral("docx"), [&](const DocumentConverter::Result& r) {
        heard.result = r;
        heard.done = true;
    });
    ASSERT_TRUE(waitFor(heard));
    ASSERT_EQ(heard.result.outcome, Outcome::converted);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-"), QStringLiteral("-")});
    text.write(heard.result.pdf);
    text.closeWriteChannel();
    ASSERT_TRUE(text.waitForFinished(30000));
    const QByteArray shown = text.readAllStandardOutput();
    EXPECT_TRUE(shown.contains("The quarterly plan")) << shown.constData();
    EXPECT_FALSE(shown.contains("MACRO RAN")) << shown.constData();
}

// A bwrap and a soffice planted in a folder early on the PATH (an agent's
// command could write ~/go/bin) never run: the converter takes the
// system's own.
TEST(DocumentConverter, PlantedProgramsOnThePathNeverRun)
{
    test::TempDir dir;
    const QString mark = dir.filePath("planted-ran");
    for (const char* name : {"bwrap", "soffice"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho ran >> '" + QFile::encodeName(mark) + "'\nexit 1\n");
        script.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()) + ':' + oldPath);
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", oldPath); });
    DocumentConverter converter;
    if (!converter.available())
        PELMAR_NEEDS("LibreOffice (libreoffice-writer-nogui) and bubblewrap");
    QFile report(":/demo/Launch review.docx");
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    Heard heard;
    auto conversion = converter.convert(report.readAll(), QStringLiteral("docx"), [&](const DocumentConverter::Result& r) {
        heard.result = r;
        heard.done = true;
    });
    ASSERT_TRUE(waitFor(heard));
    EXPECT_EQ(heard.result.outcome, Outcome::converted);
    EXPECT_FALSE(QFile::exists(mark));
}

// LibreOffice itself: the demo's one-page report becomes a PDF, and the
// same bytes again are answered from the session's cache with nothing run.
TEST(DocumentConverter, LibreOfficeMakesAPDFOnceASession)
{
    DocumentConverter converter;
    if (!converter.available())
        PELMAR_NEEDS("LibreOffice (libreoffice-writer-nogui) and bubblewrap");
    QFile report(":/demo/Launch review.docx");
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray bytes = report.readAll();
    Heard first;
    auto conversion = converter.convert(bytes, QStringLiteral("docx"), [&](const DocumentConverter::Result& r) {
        first.result = r;
        first.done = true;
    });
    EXPECT_TRUE(conversion->running());
    ASSERT_TRUE(waitFor(first));
    ASSERT_EQ(first.result.outcome, Outcome::converted);
    EXPECT_TRUE(first.result.pdf.startsWith("%PDF-"));
    EXPECT_EQ(converter.cached(bytes, QStringLiteral("docx")), first.result.pdf);

    Heard again;
    auto second = converter.convert(bytes, QStringLiteral("docx"), [&](const DocumentConverter::Result& r) {
        again.result = r;
        again.done = true;
    });
    EXPECT_FALSE(second->running()) << "answered from the cache";
    ASSERT_TRUE(waitFor(again, 1000));
    EXPECT_EQ(again.result.pdf, first.result.pdf);
}

} // namespace DocumentConverterTests
