#include "Journey.h"

#include "app/kit/SettingsBlocks.h"
#include "app/settings/private/SettingsHelpPage.h"
#include "app/settings/SettingsLayer.h"
#include "app/shell/MainScreen.h"
#include "app/state/SettingsState.h"
#include "app/ui/Links.h"

#include "support/EventLoop.h"
#include "support/QtMessageCheck.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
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
    void TearDown() override { qputenv("PATH", m_path); }

    // Puts on the PATH an xdg-open that does what Debian's does where it
    // finds no browser: it says so and exits 4.
    // With `finds`, one that hands the link on and exits 0.
    void installOpener(bool finds)
    {
        QFile script(m_empty.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(finds ? "#!/bin/sh\nexit 0\n"
                           : "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 4\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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

} // namespace LinkJourneys
