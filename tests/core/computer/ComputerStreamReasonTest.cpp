/*
 * Checks how one line of log text changes the reason shown for a screen that does not connect.
 * Each line yields one of three changes: set a new reason, clear the old one, or keep it as it is.
 * The rules rest on regular expressions, so their helper for captured groups is tested here as
 * well.
 */
#include "core/computer/ComputerStreamReason.h"

#include <gtest/gtest.h>

namespace ComputerStreamReasonTests {

using namespace pelmar;
using Change = ComputerStreamReason::Change;

// Keep and clear are different answers: an unrelated line must leave an earlier reason standing,
// while a connected line removes it.
TEST(ComputerStreamReason, ClassifiesLogLines)
{
    struct Case {
        const char* line;
        Change change;
    };
    // Several rows fix an order between rules. A connected state clears the reason even when the
    // same line says "Disconnected" and names a dialog, but "connectedX" and upper case do not
    // match. A dialog decides over a connecting state, and a console error is still found after
    // one. The timeout row without a method and cause is kept, since the sentence needs them. The
    // load failure swaps its parts: code -6 with "net error" reads "(net error, -6)".
    const Case cases[] = {
        {"[PelmarScreen] state=connected status=\"Disconnected\" dialog=noVNC_connect_dlg", Change::clear()},
        {"something state=connected", Change::clear()},
        {"guest connected to page", Change::clear()},
        {"[PelmarScreen] state=connectedX status=\"Connecting\" dialog=none", Change::keep()},
        {"STATE=CONNECTED", Change::keep()},
        {"local docker: gateway ready", Change::keep()},
        {"attach rewrite partition persist:x",
         Change::set("The screen webview used the wrong session partition; it was corrected.")},
        {"box reachability outcome=timeout method=ping cause=x",
         Change::set("The computer's gateway did not answer \"ping\" within the deadline.")},
        {"box reachability outcome=network method=status cause=ECONNRESET",
         Change::set("The computer's gateway could not be reached for \"status\" (ECONNRESET).")},
        {"box reachability outcome=box_blocked method=ping cause=x", Change::set("The computer is blocked or paused.")},
        {"box reachability outcome=http_500 method=ping cause=server",
         Change::set("The computer's gateway failed \"ping\": http_500 (server).")},
        {"box reachability outcome=timeout", Change::keep()},
        {"local docker FAILED: image not found", Change::set("image not found")},
        {"guest load FAILED code=-6 (net error)", Change::set("The screen page did not load (net error, -6).")},
        {"guest preload FAILED", Change::set("The screen page's helper script failed to load.")},
        {"guest renderer gone reason=crashed", Change::set("The screen page crashed.")},
        {"[PelmarScreen] noVNC did not start", Change::set("noVNC never started inside the screen page.")},
        {"[PelmarScreen] state=connecting status=\"\" dialog=noVNC_credentials_dlg",
         Change::set("The desktop is asking for a password.")},
        {"[PelmarScreen] state=connecting status=\"\" dialog=noVNC_connect_dlg",
         Change::set("noVNC is waiting for a Connect click: autoconnect did not fire.")},
        {"[PelmarScreen] state=failed status=\"Failed to connect to server\" dialog=none",
         Change::set("noVNC cannot reach the desktop's socket.")},
        {"[PelmarScreen] state=failed status=\"Something went wrong, connection is closed\" dialog=none",
         Change::set("The desktop closed the connection.")},
        {"[PelmarScreen] state=disconnected status=\"Disconnected\" dialog=none", Change::set("noVNC disconnected.")},
        {"[PelmarScreen] page error: ReferenceError: x", Change::set("Error inside the screen page: ReferenceError: x")},
        {"[PelmarScreen] state=connecting status=\"Connecting\" dialog=none", Change::keep()},
        {"[PelmarScreen] state=connecting guest console[error] boom", Change::set("Error inside the screen page: boom")},
        {"guest console[error] Uncaught TypeError", Change::set("Error inside the screen page: Uncaught TypeError")},
        {"", Change::keep()},
    };
    // The line is streamed into the failure message because all rows share this one assertion.
    for (const Case& c : cases)
        EXPECT_EQ(ComputerStreamReason::change(QString::fromUtf8(c.line)), c.change) << c.line;
}

TEST(ComputerStreamReason, LineEndRulesMeanTheVeryEnd)
{
    // "." never crosses a line break and the end is the end of the text, not
    // the place before a final line break.
    EXPECT_EQ(ComputerStreamReason::change("local docker FAILED: no space\n"), Change::keep());
    // A detail followed by more text is not cut down to its first line; the whole text fails to
    // match and the reason is kept.
    EXPECT_EQ(ComputerStreamReason::change("local docker FAILED: first\nsecond"), Change::keep());
    // U+2028, the Unicode line separator, counts as a line break just as a newline does.
    EXPECT_EQ(ComputerStreamReason::change(QStringLiteral("local docker FAILED: a\u2028b")), Change::keep());
}

TEST(ComputerStreamReason, Captures)
{
    // The pattern may match anywhere, here from the second character. Entry 0 is the whole match,
    // and the group that took no part yields an empty string, so later groups keep their index.
    EXPECT_EQ(ComputerStreamReason::captures(R"((a)(x)?(b))", "zab"), (QStringList{"ab", "a", "", "b"}));
    // An invalid pattern gives the same empty result as a pattern that finds nothing.
    EXPECT_FALSE(ComputerStreamReason::captures("(a", "a"));
    EXPECT_FALSE(ComputerStreamReason::captures("A", "a"));
    // In this syntax \z means the very end, whereas a plain $ would also match before the final
    // newline.
    EXPECT_FALSE(ComputerStreamReason::captures(R"(x\z)", "x\n"));
}

} // namespace ComputerStreamReasonTests
