/*
 * Pins the short texts made from account data: the display name and second line, the initials, and
 * the version, time and account messages. The calls take plain values and answer at once, so no
 * server or event loop is needed.
 */
#include "core/account/AccountDisplay.h"
#include "core/account/AccountInitials.h"
#include "core/account/AccountMenu.h"

#include "LanguageGuard.h"

#include <gtest/gtest.h>

namespace AccountDisplayTests {

using namespace pelmar;

TEST(AccountDisplay, DropsBlanksAndRepeats)
{
    // A name of nothing but whitespace counts as absent, and the title then falls back to the
    // app's name, not to the address.
    const AccountDisplay blank(QStringLiteral("  \n "), QStringLiteral("a@b.c"));
    EXPECT_FALSE(blank.name);
    EXPECT_EQ(blank.secondary, u"a@b.c");
    EXPECT_EQ(blank.title(), u"Pelmar");

    // The two are compared trimmed and without regard to case, so the address is dropped as a
    // repeat while the name keeps its capitals.
    const AccountDisplay same(QStringLiteral(" River@Stone.io "), QStringLiteral("river@stone.io"));
    EXPECT_EQ(same.name, u"River@Stone.io");
    EXPECT_FALSE(same.secondary);

    const AccountDisplay both(QStringLiteral("River"), QStringLiteral(" river@stone.io\t"));
    EXPECT_EQ(both.title(), u"River");
    EXPECT_EQ(both.secondary, u"river@stone.io");
    EXPECT_FALSE(AccountDisplay(std::nullopt, QStringLiteral(" ")).secondary);
}

TEST(AccountInitials, FromWordsBracketsScriptsAndSymbols)
{
    // The first and last words count, so "river middle stone" gives RS. Bracketed text is dropped,
    // even when the bracket never closes, unless nothing else is left: "(admin)" gives A. A joined
    // emoji or a letter with a combining accent is one character, and ß becomes SS in upper case.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"river stone", u"RS"},
        {u"river", u"R"},
        {u"mid-century modern", u"MM"},
        {u"3d studio", u"3S"},
        {u"river middle stone", u"RS"},
        {u"river stone (admin)", u"RS"},
        {u"river (stone", u"R"},
        {u"(admin)", u"A"},
        {u"【公式】", u"公"},
        {u"😀", u"😀"},
        {u"👩‍👩‍👧 ", u"👩‍👩‍👧"},
        {u"—", u"?"},
        {u"", u"?"},
        {u" ( ) ", u"?"},
        {u"ßig", u"SS"},
        {u"e\u0301mile zola", u"E\u0301Z"},
    };
    for (const auto& [name, initials] : cases)
        EXPECT_EQ(AccountInitials::initials(QString::fromUtf16(name)), QString::fromUtf16(initials))
            << QString::fromUtf16(name).toStdString();
}

TEST(AboutPelmar, VersionTexts)
{
    test::LanguageGuard english;
    EXPECT_EQ(AboutPelmar::versionInfo("1.4.2", "stable", "linux"), u"Version: 1.4.2\nRelease Track: stable\nOS: linux");
    EXPECT_EQ(AboutPelmar::versionText("1.4.2"), u"Version 1.4.2");
    // Times are in milliseconds, the earlier one first: 59,900 apart still counts and 60,000 does
    // not. A moment 1,000 ahead of now counts too, while NaN gives no text.
    EXPECT_EQ(AboutPelmar::justNowText(0, 59'900), u"just now");
    EXPECT_EQ(AboutPelmar::justNowText(1000, 0), u"just now");
    EXPECT_FALSE(AboutPelmar::justNowText(0, 60'000));
    EXPECT_FALSE(AboutPelmar::justNowText(NAN, 0));
    EXPECT_EQ(AccountMenu::signOutMessage(), u"You’ll need to sign in again to use Pelmar.");
    EXPECT_EQ(AccountMenu::deletedAppleMessage(),
              u"Your account was deleted. Your subscription through Apple keeps running until you cancel it in "
              u"Settings › your name › Subscriptions.");
}

} // namespace AccountDisplayTests
