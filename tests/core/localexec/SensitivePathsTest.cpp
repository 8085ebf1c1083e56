/*
 * Pins down which files and folders may not be touched and how a path or a shell command is
 * matched against them. Path cases go straight to the path rule, while command cases pass through
 * a small helper that fixes the home folder and hands over the candidate working directories. A
 * match answers with the listed entry, not the path that was asked about, and no match answers
 * with nothing. The last test takes the text helpers one by one: folding, resolving, home
 * expansion and telling a path word from a command word.
 */
#include "core/localexec/SensitivePaths.h"

#include <gtest/gtest.h>

namespace SensitivePathsTests {

using namespace pelmar;

namespace {

const QString home = QStringLiteral("/home/u");

// The candidates are the directories the command might be running in. With none given, a relative
// path can still match through a cd inside the command itself.
std::optional<QString> command(const QString& text, const QStringList& candidates = {})
{
    return SensitivePaths::commandEntry(text, home, candidates);
}

} // namespace

TEST(SensitivePaths, EntriesEndWithThisComputersOwnPlaces)
{
    const QStringList& entries = SensitivePaths::entries();
    ASSERT_EQ(entries.size(), 39);
    EXPECT_EQ(entries.at(0), QStringLiteral(".ssh"));
    EXPECT_EQ(entries.at(27), QStringLiteral("/private/etc/master.passwd"));
    // Taking everything from index 28 to the end pins both the order and the absence of extras: 28
    // earlier entries plus these 11 make the 39 asserted above. A new entry therefore has to
    // change the size and this list together.
    EXPECT_EQ(entries.mid(28), (QStringList{".local/share/keyrings", ".local/share/kwalletd", ".password-store",
                                            ".config/google-chrome", ".config/chromium", ".config/BraveSoftware",
                                            ".mozilla", ".config/microsoft-edge", ".config/Pelmar",
                                            ".local/share/Pelmar", "/etc/gshadow"}));
}

TEST(SensitivePaths, PathRule)
{
    struct Case {
        const char* path;
        std::optional<QString> entry;
    };
    // Matching ignores letter case and works on whole path components, so .SSH matches while .sshx
    // does not. A relative path counts from the home folder, which is why /tmp/.ssh is free but
    // .ssh/config is not. A parent such as .config does not match merely because listed folders
    // lie below it.
    const Case cases[] = {
        {"/home/u/.ssh", ".ssh"},
        {"/HOME/U/.SSH/id_rsa", ".ssh"},
        {"~/.ssh/", ".ssh"},
        {"$HOME/.aws/credentials", ".aws"},
        {"${HOME}/.netrc", ".netrc"},
        {"'~/.kube/config'", ".kube"},
        {".ssh/config", ".ssh"},
        {"/home/u/project/../.gnupg/x", ".gnupg"},
        {"/etc/shadow", "/etc/shadow"},
        {"/etc/gshadow", "/etc/gshadow"},
        {"/home/u/.config/google-chrome/Default/Cookies", ".config/google-chrome"},
        {"/home/u/.local/share/keyrings/login.keyring", ".local/share/keyrings"},
        {"/home/u/.sshx", std::nullopt},
        {"/tmp/.ssh", std::nullopt},
        {"/home/u/.config", std::nullopt},
        {"/home/u/project/main.c", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SensitivePaths::pathEntry(QString::fromUtf8(c.path), home), c.entry) << c.path;
}

TEST(SensitivePaths, RefusalTextNamesThePlaceOnThisComputer)
{
    EXPECT_EQ(SensitivePaths::refusal(QStringLiteral("read-file"), QStringLiteral("~/.ssh/id_rsa"), home),
              QStringLiteral("Pelmar does not read, write or run anything under ~/.ssh on this computer: it holds "
                             "keys or sign-ins. Ask the person to do that part themselves."));
    EXPECT_EQ(SensitivePaths::refusalText(QStringLiteral("/etc/shadow")),
              QStringLiteral("Pelmar does not read, write or run anything under /etc/shadow on this computer: it "
                             "holds keys or sign-ins. Ask the person to do that part themselves."));
    // The tool name takes part in the decision: the same folder that is refused for read-file
    // gives no refusal for send-input.
    EXPECT_EQ(SensitivePaths::refusal(QStringLiteral("send-input"), QStringLiteral("~/.ssh"), home), std::nullopt);
}

TEST(SensitivePaths, CommandRule)
{
    struct Case {
        const char* command;
        QStringList candidates;
        std::optional<QString> entry;
    };
    // Relative paths are tried against this directory: ../.ssh/id_rsa becomes /home/u/.ssh/id_rsa
    // and matches .ssh.
    const QStringList project{"/home/u/project"};
    // The two keyrings rows without ls show that a word in command position is not taken for a
    // path, even behind an assignment and nohup. The backslash and quote rows show that shell
    // quoting is undone before matching.
    const Case cases[] = {
        {"cat ~/.ssh/id_rsa", {}, ".ssh"},
        {"cat $HOME/.aws/credentials", {}, ".aws"},
        {"cat \"${HOME}/.netrc\"", {}, ".netrc"},
        {"cp x ~/.docker/config.json", {}, ".docker/config.json"},
        {"grep -r token /home/u/.config/gh/hosts.yml", {}, ".config/gh/hosts.yml"},
        {"cd ~ && cat .ssh/id_rsa", {}, ".ssh"},
        {"git -C ~/.config/op status", {}, ".config/op"},
        {"cd ~/.local/share && ls keyrings", {}, ".local/share/keyrings"},
        {"cd ~/.local/share && keyrings", {}, std::nullopt},
        {"cd ~/.local/share && FOO=1 nohup keyrings", {}, std::nullopt},
        {"cat ../.ssh/id_rsa", project, ".ssh"},
        {"cat ../../u/.aws/config", project, ".aws"},
        {"cat ../../../../../home/u/.npmrc", project, ".npmrc"},
        {"cat ~-/.ssh/x", {"/home/u"}, ".ssh"},
        {"cat \\~/.s\\sh/key", {}, ".ssh"},
        {"cat ~/'.ss'h/key", {}, ".ssh"},
        {"cat /home/u/project/../.pelmar/local-tool-approvals.json", {}, ".pelmar"},
        {"sudo cat /etc/gshadow", {}, "/etc/gshadow"},
        {"echo hello", {}, std::nullopt},
        {"ls /home/u/.config/gh", {}, std::nullopt},
        {"cd - && cd +1 && ls", {}, std::nullopt},
        {"", {}, std::nullopt},
        {"cat .sshx sshkeys", {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(command(QString::fromUtf8(c.command), c.candidates), c.entry) << c.command;
}

TEST(SensitivePaths, Helpers)
{
    EXPECT_EQ(SensitivePaths::foldDotDot(QStringLiteral("/a/b/../c")), QStringLiteral("/a/c"));
    EXPECT_EQ(SensitivePaths::foldDotDot(QStringLiteral("cat x/../y")), QStringLiteral("cat y"));
    QString deep = QStringLiteral("/r");
    for (int i = 0; i < 70; ++i)
        deep += QStringLiteral("/d/..");
    // One step a pass, at most 64 passes.
    EXPECT_EQ(SensitivePaths::foldDotDot(deep), QStringLiteral("/r") + QStringLiteral("/d/..").repeated(6));
    // The pushd target is resolved from /tmp, where the cd led, and its quotes keep the space in
    // the name. The git -C target is tried from the start directory and from both visited ones,
    // giving three results. The start directory /w is not listed by itself.
    EXPECT_EQ(SensitivePaths::visitedDirectories(QStringLiteral("cd /tmp && pushd -q \"a b\"; git -C sub log"),
                                                 QStringLiteral("/w"), home),
              (QStringList{"/tmp", "/tmp/a b", "/w/sub", "/tmp/sub", "/tmp/a b/sub"}));
    EXPECT_EQ(SensitivePaths::resolve(QStringLiteral("../x"), QStringLiteral("/a/b"), home), QStringLiteral("/a/x"));
    // Outer blanks and quotes are dropped, backslashes count as slashes and repeated separators
    // shrink to one.
    EXPECT_EQ(SensitivePaths::expandHome(QStringLiteral(" \"~//a\\\\b\" "), home), QStringLiteral("/home/u/a/b"));
    EXPECT_EQ(SensitivePaths::normalizedHome(QStringLiteral("//home//u/")), QStringLiteral("/home/u"));
    // The first argument is the text standing before a word. After an assignment's bracket the
    // word can be a path, while a bracket after a semicolon opens a new command.
    EXPECT_TRUE(SensitivePaths::isPathPosition(QStringLiteral("x=("), std::nullopt));
    EXPECT_FALSE(SensitivePaths::isPathPosition(QStringLiteral("a; ("), std::nullopt));
    EXPECT_TRUE(SensitivePaths::isPathPosition(QStringLiteral("cat \""), std::nullopt));
}

} // namespace SensitivePathsTests
