#include "Journey.h"

#include "app/kit/SettingsBlocks.h"
#include "app/settings/private/SettingsHelpPage.h"
#include "app/settings/SettingsLayer.h"
#include "app/shell/DesktopEntryOffer.h"
#include "app/shell/MainScreen.h"
#include "app/state/SettingsState.h"
#include "app/ui/Links.h"
#include "desktop/DesktopEntry.h"

#include "support/EventLoop.h"
#include "support/QtMessageCheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace LinkJourneys {

using namespace pelmar;
using namespace pelmar::journey;

// A desktop where no browser can be started: no xdg-open, no $BROWSER and
// none of the browsers Qt looks for on a PATH that holds nothing.
class NoBrowserJourney : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        ASSERT_TRUE(m_empty.isValid());
        m_path = qgetenv("PATH");
        qputenv("PATH", m_empty.path().toLocal8Bit());
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
    }
    void TearDown() override
    {
        qputenv("PATH", m_path);
        Links::watchDesktopOpener(true);
    }

    // Has links go to an xdg-open that does what Debian's does where it
    // finds no browser: it says so and exits 4. With `finds`, one that
    // hands the link on and exits 0. (One on the PATH is never run: the
    // window takes only the system's own.)
    void installOpener(bool finds)
    {
        QFile script(m_empty.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(finds ? "#!/bin/sh\nexit 0\n"
                           : "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 4\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        Links::watchDesktopOpener(true, script.fileName());
    }

    void openHelpCenter()
    {
        input.chord({"Control_L", "comma"});
        SettingsNav* nav = nullptr;
        ASSERT_TRUE(waitFor([&] { return (nav = screen().findChild<SettingsNav*>()) && nav->isVisible(); },
                            "the settings' pages"));
        SettingsNavEntry* help = nav->entry(SettingsState::Page::help);
        ASSERT_TRUE(help);
        input.click(*help);
        SettingsHelpPage* page = nullptr;
        ASSERT_TRUE(waitFor([&] { return (page = screen().findChild<SettingsHelpPage*>()) && page->isVisible(); },
                            "the help page"));
        input.click(*page->helpCenterRow());
    }

private:
    QTemporaryDir m_empty;
    QByteArray m_path;
    // What Qt and the window log when no browser takes a link: what these
    // journeys bring about.
    test::ExpectedQtMessage m_noBrowser{QStringLiteral("^Unable to detect a web browser to launch ")};
    test::ExpectedQtMessage m_noOpener{QStringLiteral("^(xdg-open found nothing to|nothing could) open a link to ")};
};

// The Help Center row of the settings, with no browser to be had: the
// window says it couldn't open the browser, shows the link, and Copy Link
// puts the link on the clipboard.
TEST_F(NoBrowserJourney, AHelpLinkThatNoBrowserTakesIsToldAndCanBeCopied)
{
    openHelpCenter();

    QWidget* notice = nullptr;
    ASSERT_TRUE(waitFor([&] { return (notice = Links::failureNotice(&window())) != nullptr; },
                        "the window telling the link failed", 5000));
    auto* title = notice->findChild<QLabel*>(QStringLiteral("linkFailureTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Couldn't open the browser"));
    const QString link = SettingsWebPages::helpCenter()->toString();
    EXPECT_EQ(notice->accessibleDescription(), link);
    // On top of the settings, within the window.
    const QRect shown(notice->mapTo(&window(), QPoint(0, 0)), notice->size());
    EXPECT_TRUE(window().rect().contains(shown));
    QWidget* top = window().childAt(shown.center());
    EXPECT_TRUE(top == notice || notice->isAncestorOf(top)) << "the notice lies under something";

    QGuiApplication::clipboard()->clear();
    auto* copy = notice->findChild<QAbstractButton*>(QStringLiteral("linkFailureCopy"));
    ASSERT_TRUE(copy);
    input.click(*copy);
    EXPECT_TRUE(waitFor([&] { return QGuiApplication::clipboard()->text() == link; }, "the link copied", 5000));

    auto* close = notice->findChild<QAbstractButton*>(QStringLiteral("linkFailureClose"));
    ASSERT_TRUE(close);
    input.click(*close);
    EXPECT_TRUE(waitFor([&] { return Links::failureNotice(&window()) == nullptr; }, "the notice closed", 5000));
}

// Where xdg-open is installed (Debian's xdg-utils) but finds no browser,
// its failure is heard and told the same way; where it hands the link on,
// nothing is said.
TEST_F(NoBrowserJourney, AnXdgOpenThatFindsNoBrowserIsTold)
{
    installOpener(true);
    openHelpCenter();
    // Time for xdg-open to end and be heard.
    test::waitUntil([] { return false; }, 700);
    EXPECT_EQ(Links::failureNotice(&window()), nullptr) << "told of a link xdg-open took";

    installOpener(false);
    auto* page = screen().findChild<SettingsHelpPage*>();
    ASSERT_TRUE(page);
    input.click(*page->helpCenterRow());
    QWidget* notice = nullptr;
    ASSERT_TRUE(waitFor([&] { return (notice = Links::failureNotice(&window())) != nullptr; },
                        "the window telling the link failed", 5000));
    EXPECT_EQ(notice->accessibleDescription(), SettingsWebPages::helpCenter()->toString());
}

// The offer to add Pelmar to the applications, answered "Add" by a click in
// a home Pelmar was never added to, on a machine without xdg-mime (neither
// the system nor any of PATH's folders holds it, as on a desktop without
// xdg-utils). The
// desktop's own files need no helper: the entry is written and named the
// links' handler, the home's other defaults kept. Where a step can't be
// done (a folder where a file goes, a file where a folder goes: what even
// root can't write through), the box says which, and what was done.
TEST_F(Journey, AddingTheDesktopEntryNeedsNoXdgMimeAndAFailedStepIsNamed)
{
    const QString linksFailed =
        QStringLiteral("Pelmar was added to your applications, but links can't be handed to it yet");
    const struct {
        const char* name;
        // What stands in the way, under the fresh home: a folder, or a
        // plain file when it ends in "/".
        const char* blocked;
        QString message;
        QString informative;
        bool entryWritten;
    } cases[] = {
        {"nothing in the way", nullptr, {}, {}, true},
        {"the defaults file a folder", ".config/mimeapps.list", linksFailed,
         QStringLiteral("Make Pelmar the app for pelmar links in your desktop's settings, then reopen Pelmar"), true},
        {"the applications folder a file", ".local/share/applications/",
         QStringLiteral("Pelmar couldn't add itself to your applications"),
         QStringLiteral("Add Pelmar to your applications manually, then reopen Pelmar"), false},
    };
    QStringList path;
    for (const QString& folder : qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts))
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime"), {folder}).isEmpty())
            path.append(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home(QDir::home().filePath(QStringLiteral("fresh-XXXXXX")));
        ASSERT_TRUE(home.isValid());
        const QDir fresh(home.path());
        // A home lived in: the browser already takes web pages.
        ASSERT_TRUE(fresh.mkpath(QStringLiteral(".config")));
        {
            QFile defaults(fresh.filePath(QStringLiteral(".config/mimeapps.list")));
            ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
            defaults.write("[Default Applications]\ntext/html=firefox.desktop;\n");
        }
        if (c.blocked) {
            const QString blocked = fresh.filePath(QString::fromLatin1(c.blocked));
            QFile::remove(blocked);
            if (blocked.endsWith(u'/')) {
                ASSERT_TRUE(fresh.mkpath(QFileInfo(blocked.chopped(1)).path()));
                QFile file(blocked.chopped(1));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            } else {
                ASSERT_TRUE(fresh.mkpath(blocked));
            }
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), fresh.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), fresh.filePath(QStringLiteral(".local/share")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), fresh.filePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("PATH"), path.join(u':'));
        DesktopEntryOffer::Setup setup;
        setup.environment = environment;
        setup.enabled = true;
        setup.xdgMime = fresh.filePath(QStringLiteral("no-xdg-mime"));
        DesktopEntryOffer offer(setup);
        offer.offer(&window());
        // Asked once the desktop's files are read off the window's thread;
        // clicked once the window manager has placed it and given it the
        // keyboard, as a person sees it.
        ASSERT_TRUE(waitFor([&] { return offer.question() && offer.question()->isVisible() && offer.question()->isActiveWindow(); },
                            "the offer shown and given the keyboard"));
        QAbstractButton* add = nullptr;
        for (QAbstractButton* button : offer.question()->buttons())
            if (button->text() == u"Add")
                add = button;
        ASSERT_TRUE(add);
        input.click(*add);
        ASSERT_TRUE(waitFor([&] { return !offer.question(); }, "the offer answered"));
        // A failure's box comes at once; success leaves none.
        test::waitUntil([&] { return offer.failure() != nullptr; }, 1000);

        const QString entry = fresh.filePath(QStringLiteral(".local/share/applications/pelmar.desktop"));
        EXPECT_EQ(QFileInfo(entry).isFile(), c.entryWritten);
        if (c.message.isEmpty()) {
            EXPECT_EQ(offer.failure(), nullptr) << offer.failure()->text().toStdString();
            EXPECT_FALSE(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
            QFile defaults(fresh.filePath(QStringLiteral(".config/mimeapps.list")));
            ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(defaults.readAll()),
                      QStringLiteral("[Default Applications]\ntext/html=firefox.desktop;\n"
                                     "x-scheme-handler/pelmar=pelmar.desktop;\n"));
            // Registered: the next launch has nothing to ask.
            EXPECT_FALSE(DesktopEntry::needsOffer(QCoreApplication::applicationFilePath(), environment));
            // A box shown here would stand modal over the cases after.
            if (QMessageBox* box = offer.failure())
                box->close();
            continue;
        }
        ASSERT_TRUE(offer.failure());
        // Shown once the files are written off the window's thread, and
        // given the keyboard as it shows.
        ASSERT_TRUE(waitFor([&] { return offer.failure()->isVisible() && offer.failure()->isActiveWindow(); },
                            "the failure shown and given the keyboard"));
        EXPECT_EQ(offer.failure()->text(), c.message);
        EXPECT_EQ(offer.failure()->informativeText(), c.informative);
        // Return takes its OK, as a person reading it would.
        input.chord({"Return"});
        EXPECT_TRUE(waitFor([&] { return !offer.failure(); }, "the failure closed"));
    }
}

} // namespace LinkJourneys
