#include "core/localexec/HomeSettings.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace HomeSettingsTests {

using namespace pelmar;

TEST(HomeSettings, ACredentialIsAUrlsUserPartItsQueryOrAWordThatSignsIn)
{
    const struct {
        const char* text;
        bool holds;
    } cases[] = {
        {"https://user:PASSWORD@registry.example/", true},
        {"https://TOKEN@github.com/org/repo", true},
        {"http://user:PASSWORD@proxy.example:3128", true},
        {"//registry.example/:_authToken", true},
        {"https://npm.corp.example/?token=abc", true},
        {"https://npm.corp.example/#k=abc", true},
        {"ghp_x as github.token", true},
        {"Authorization: Bearer abc", true},
        {"my-secret-helper", true},
        {"https://registry.npmjs.org/", false},
        {"http://proxy.example:3128", false},
        {"owner@example.com", false},
        {"Owner Name", false},
        {"gitdir:~/work/", false},
        {"https://github.com/a@b", false},
    };
    for (const auto& each : cases)
        EXPECT_EQ(HomeSettings::holdsCredential(QString::fromUtf8(each.text)), each.holds) << each.text;
}

// npm reads ~/.npmrc with the ini package: lines end at any run of CR and
// LF, quoted keys and values are JSON, a line without "=" sets its key to
// true, and what follows a [section] is no setting of npm's own.
TEST(HomeSettings, NpmSettingsComeBackOnlyWhereTheyHoldNoSecret)
{
    const struct {
        const char* what;
        QByteArray file;
        QByteArray kept;
    } cases[] = {
        {"plain settings",
         "registry=https://registry.npmjs.org/\nsave-exact = true\n; a comment\n# another\nfund=false\n",
         "registry=https://registry.npmjs.org/\nsave-exact=true\nfund=false\n"},
        {"tokens and passwords, for any registry",
         "//registry.npmjs.org/:_authToken=SECRET-1\n_auth=SECRET-2\n_password=SECRET-3\nusername=me\n"
         "email=me@example.com\notp=123456\ncertfile=/k\nkeyfile=/k\nalways-auth=true\n",
         ""},
        {"a password inside a value",
         "registry=https://user:SECRET-4@registry.example/\nhttps-proxy=http://user:SECRET-5@proxy.example:3128\n"
         "@corp:registry=https://npm.corp.example/?token=SECRET-6\nproxy=http://proxy.example:3128\n",
         "proxy=http://proxy.example:3128\n"},
        {"lines ending in CR alone", "registry=https://r.example/\r//r.example/:_authToken=SECRET-7\rfund=false\r",
         "registry=https://r.example/\nfund=false\n"},
        {"lines ending in CR LF", "fund=false\r\n_authToken=SECRET-8\r\n", "fund=false\n"},
        {"a quoted key, escaped as JSON", "\"//r.example/:_\\u0061uth\\u0054oken\"=SECRET-9\n'_auth'=SECRET-10\n"
                                          "\"fund\"=\"false\"\n",
         "fund=false\n"},
        {"a line without =", "//r.example/:_authToken SECRET-11\nfund\n", "fund=true\n"},
        {"a section's lines", "fund=false\n[registry]\nregistry=https://elsewhere.example/\n", "fund=false\n"},
        {"the environment", "registry=${REGISTRY}\n${KEY}=x\n", ""},
        {"the cache and other settings files", "cache=/home/u/.npm-cache\nuserconfig=/home/u/other\nglobalconfig=/x\n", ""},
        {"arrays and odd keys", "omit[]=dev\n__proto__=x\n", ""},
        {"a comment after a value, and escapes", "init-author-name=Ann \\; Bee ; comment\nmessage=\"v%s; done\"\n",
         "init-author-name=\"Ann ; Bee\"\nmessage=\"v%s; done\"\n"},
        {"a scoped registry", "@corp:registry=https://npm.corp.example/\n", "@corp:registry=https://npm.corp.example/\n"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(HomeSettings::npmrc(each.file), each.kept) << each.what;
}

// git's reader, step for step: a CR alone is white space, not a line end;
// a file git refuses gives nothing.
TEST(HomeSettings, GitSettingsComeBackOnlyFromTheList)
{
    const struct {
        const char* what;
        QByteArray file;
        QByteArray kept;
    } cases[] = {
        {"who commits and how git works",
         "[user]\n\tname = Owner\n\temail = owner@example.com\n[core]\n\teditor = vim\n[init]\n\tdefaultBranch = main\n",
         "[user]\n\tname = \"Owner\"\n\temail = \"owner@example.com\"\n[core]\n\teditor = \"vim\"\n"
         "[init]\n\tdefaultbranch = \"main\"\n"},
        {"a credential helper that hands out a password",
         "[credential]\n\thelper = \"!f() { echo password=SECRET-1; }; f\"\n[credential \"https://x.example\"]\n"
         "\tusername = me\n",
         ""},
        {"tokens in URLs, headers and other services' settings",
         "[url \"https://SECRET-2@github.com/\"]\n\tinsteadOf = https://github.com/\n"
         "[url \"https://github.com/\"]\n\tinsteadOf = https://x:SECRET-3@gh.example/\n"
         "[url \"git@github.com:\"]\n\tinsteadOf = https://github.com/\n"
         "[http]\n\textraheader = AUTHORIZATION: bearer SECRET-4\n[http \"https://x.example/\"]\n"
         "\textraHeader = X: SECRET-5\n[github]\n\ttoken = SECRET-6\n[sendemail]\n\tsmtpPass = SECRET-7\n"
         "[http]\n\tproxy = http://me:SECRET-8@proxy.example\n[alias]\n\tp = !curl -u me:SECRET-9 x\n",
         ""},
        {"what of them holds none",
         "[url \"https://mirror.example/\"]\n\tinsteadOf = https://github.com/\n[http]\n\tproxy = http://proxy.example:3128\n"
         "\tsslVerify\n[alias]\n\tco = checkout\n",
         "[url \"https://mirror.example/\"]\n\tinsteadof = \"https://github.com/\"\n[http]\n\tproxy = "
         "\"http://proxy.example:3128\"\n\tsslverify\n[alias]\n\tco = \"checkout\"\n"},
        {"a CR alone runs on the line",
         "[user]\r\tname = Owner\r[credential]\r\thelper = store SECRET-10\r", ""},
        {"quotes, escapes, comments and continued lines",
         "[user] name = \"Own\\\"er\" ; a comment\n\temail = a@\\\nexample.com # another\n[core \"odd\"]\n\teditor = x\n",
         "[user]\n\tname = \"Own\\\"er\"\n\temail = \"a@example.com\"\n"},
        {"a line git refuses", "[user]\n\tname = Owner\n\tbad line\n", ""},
        {"an escape git refuses", "[user]\n\tname = \"a\\qb\"\n", ""},
        {"a byte order mark", "\xef\xbb\xbf[user]\n\tname = Owner\n", "[user]\n\tname = \"Owner\"\n"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(HomeSettings::gitConfig(each.file, QStringLiteral("/home/u/.gitconfig"), QStringLiteral("/home/u")),
                  each.kept)
            << each.what;
}

TEST(HomeSettings, AGitIncludeIsKeptOnlyWhereTheSandboxWritesItAnew)
{
    const QByteArray file = "[include]\n\tpath = work.inc\n\tpath = ~/.gitconfig-local\n\tpath = ~other/x\n"
                            "\tpath = /etc/elsewhere\n[includeIf \"gitdir:~/work/\"]\n\tpath = ~/.gitconfig-work\n"
                            "[includeIf \"unknown:x\"]\n\tpath = ~/.gitconfig-work\n"
                            "[includeIf \"hasconfig:remote.*.url:https://me:SECRET@x.example/**\"]\n\tpath = ~/.x\n";
    QStringList asked;
    const QByteArray kept = HomeSettings::gitConfig(file, QStringLiteral("/home/u/.config/git/config"), QStringLiteral("/home/u"),
                                                    [&](const QString& path) {
                                                        asked << path;
                                                        return path != u"/etc/elsewhere";
                                                    });
    EXPECT_EQ(asked, (QStringList{"/home/u/.config/git/work.inc", "/home/u/.gitconfig-local", "/etc/elsewhere",
                                  "/home/u/.gitconfig-work", "/home/u/.x"}));
    EXPECT_EQ(kept, "[include]\n\tpath = \"/home/u/.config/git/work.inc\"\n\tpath = \"/home/u/.gitconfig-local\"\n"
                    "[includeif \"gitdir:~/work/\"]\n\tpath = \"/home/u/.gitconfig-work\"\n");
    // Without a filter no include is kept.
    EXPECT_EQ(HomeSettings::gitConfig(file, QStringLiteral("/home/u/.gitconfig"), QStringLiteral("/home/u")), "");
}

TEST(HomeSettings, CargoSettingsComeBackWithoutTokensOrUserParts)
{
    const struct {
        const char* what;
        QByteArray file;
        QByteArray kept;
    } cases[] = {
        {"builds, aliases, profiles and targets",
         "[build]\njobs = 4\nrustflags = [\"-C\", \"target-cpu=native\"]  # fast\n\n[alias]\nb = \"build\"\n"
         "t = [\"test\", \"--workspace\"]\n[profile.release]\nlto = true\n[target.x86_64-unknown-linux-gnu]\n"
         "linker = 'clang'\n",
         "[alias]\nb = \"build\"\nt = [\"test\", \"--workspace\"]\n\n[build]\njobs = 4\nrustflags = [\"-C\", "
         "\"target-cpu=native\"]\n\n[profile.release]\nlto = true\n\n[target.x86_64-unknown-linux-gnu]\nlinker = \"clang\"\n"},
        {"registries' tokens and credential providers",
         "[registry]\ntoken = \"SECRET-1\"\ndefault = \"corp\"\nglobal-credential-providers = [\"cargo:token\"]\n"
         "[registries.corp]\nindex = \"sparse+https://cargo.corp.example/\"\ntoken = \"SECRET-2\"\n"
         "credential-provider = \"cargo:token-from-stdout echo SECRET-3\"\n[registries]\nother = { index = "
         "\"https://me:SECRET-4@x.example/\", token = \"SECRET-5\" }\n",
         "[registries.corp]\nindex = \"sparse+https://cargo.corp.example/\"\n\n[registry]\ndefault = \"corp\"\n"},
        {"a proxy's password, a source's user part, the environment's tokens",
         "[http]\nproxy = \"http://me:SECRET-6@proxy.example:3128\"\ntimeout = 30\n[source.mirror]\n"
         "registry = \"https://me:SECRET-7@mirror.example/\"\n[env]\nGITHUB_TOKEN = \"SECRET-8\"\nDB = "
         "\"postgres://me:SECRET-9@db/x\"\nOPENSSL_DIR = { value = \"/opt/ssl\", force = true }\n",
         "[env.OPENSSL_DIR]\nvalue = \"/opt/ssl\"\nforce = true\n\n[http]\ntimeout = 30\n"},
        {"strings of every kind",
         "[alias]\na = \"\\u0062uild\\t\"\nb = 'C:\\path'\nc = \"\"\"\nmulti\\\n   line\"\"\"\nd = '''raw\n'''\n",
         "[alias]\na = \"build\\t\"\nb = \"C:\\\\path\"\nc = \"multiline\"\nd = \"raw\\n\"\n"},
        {"dotted keys and quoted ones", "build.jobs = 2\n\"alias\" . \"x y\" = \"run\"\n",
         "[alias]\n\"x y\" = \"run\"\n\n[build]\njobs = 2\n"},
        {"no TOML", "[build\njobs = 4\n", ""},
        {"a setting twice", "[build]\njobs = 4\njobs = 5\n", ""},
        {"an array of tables", "[[bin]]\nname = \"x\"\n[build]\njobs = 1\n", ""},
        {"deep nesting", "[alias]\nx = " + QByteArray(200, '[') + QByteArray(200, ']') + "\n", ""},
    };
    for (const auto& each : cases)
        EXPECT_EQ(HomeSettings::cargoConfig(each.file), each.kept) << each.what;
}

} // namespace HomeSettingsTests
