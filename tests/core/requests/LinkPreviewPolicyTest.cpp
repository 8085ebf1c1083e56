/*
 * Pins down which link addresses may be fetched for a preview and what is then read out of a page.
 * The checks run from the address inwards: URL text through allowedURL, the IPv4 and IPv6 literal
 * parsers, the page scraper with its entity, attribute and whitespace helpers, and last the
 * sign-in test. The scraper applies the same kind of address rule to the links it finds, so a
 * change to that rule can show up in both groups. Everything is called directly on fixed strings,
 * with no state shared between tests.
 */
#include "core/requests/LinkPreviewPolicy.h"

#include <gtest/gtest.h>

namespace LinkPreviewPolicyTests {

using namespace pelmar;
using namespace pelmar::LinkPreviewPolicy;

namespace {

TEST(LinkVetting, OnlyPlainHTTPSAddressesOfPublicHosts)
{
    const struct {
        QString text;
        bool allowed;
    } cases[] = {
        {"HTTPS://A.EXAMPLE:443", true},
        {"https://a.example.", true},
        {"https://[2a01::1]", true},
        {"https://23.45.67.89/x", true},
        {"http://a.example/", false},
        {"ftp://a.example/", false},
        {"a.example/x", false},
        {"https://ann@a.example/", false},
        {"https://ann:pw@a.example/", false},
        {"https://a.example:8443/", false},
        {"https://localhost/", false},
        {"https://printer/", false},
        {"https://nas.local/", false},
        {"https://svc.cluster/", false},
        {"https://x.internal/", false},
        {"https://a.b.onion/", false},
        {"https://127.0.0.1/", false},
        {"https://100.64.0.1/", false},
        {"https://0.0.0.0/", false},
        {"https://255.255.255.255/", false},
        // Read as decimal 10.1.1.1 (the URL parser alone would read octal).
        {"https://010.1.1.1/", false},
        // Read by the URL parser as 127.0.0.1.
        {"https://0x7f.1/", false},
        {"https://169.254.169.254/latest", false},
        {"https://[::1]/", false},
        {"https://[::]/", false},
        {"https://[fe80::1]/", false},
        {"https://[fd00::1]/", false},
        {"https://[2001:db8::1]/", false},
        {"https://[::ffff:127.0.0.1]/", false},
        {"https://[::ffff:8.8.8.8]/", false},
        {"https://[2a01::1%25eth0]/", false},
        {"https://[2a01::1.2.3.4%25eth0]/", false},
        {"https://[::127.0.0.1]/", false},
        // With a final dot the URL parser keeps these as names; the
        // resolver drops the dot and reads the address.
        {"https://127.1./", false},
        {"https://0177.0.0.1./", false},
        {"https://10.1./", false},
        {"https://192.168.1./", false},
        {"https://169.254.43518./", false},
        {"https://0x7f.1./", false},
        {"https://8.8./", true},
        {"https://1.1.1.1./", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(allowedURL(c.text).has_value(), c.allowed) << c.text.toStdString();
    // The address comes back as parsed, final dot and all.
    EXPECT_EQ(allowedURL("https://a.example./p")->host(), "a.example.");

    // The base is 18 characters long, so 2030 letters bring the address to exactly 2048, the
    // longest allowed, and 2031 letters go one past it.
    const QString base = "https://a.example/";
    EXPECT_TRUE(allowedURL(base + QString(2048 - base.size(), u'a')));
    EXPECT_FALSE(allowedURL(base + QString(2049 - base.size(), u'a')));
    // Characters as a person counts them: 2048 flags are 2048 characters.
    QString flags = base;
    // One flag is two code points and four UTF-16 units. The loop stops after 513 flags at 18 + 4
    // * 513 = 2070 units, which is over 2048 by QString::size() but just 531 characters as seen on
    // screen.
    while (flags.size() < 2048 + 20)
        flags += QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
    EXPECT_TRUE(allowedURL(flags));
}

TEST(LinkVetting, LiteralParsers)
{
    // A "::" must stand for at least one group: after seven groups it fills the eighth, after
    // eight there is nothing left for it. It may appear once, a group has at most four hex digits,
    // and a zone suffix such as %eth0 makes the text no literal.
    const struct {
        QString text;
        bool parses;
    } six[] = {
        {"1:2:3:4:5:6:7:8", true},  {"1:2:3:4:5:6:7:8:9", false}, {"1::2::3", false}, {"::", true},
        {"1:2:3:4:5:6:7::", true},  {"1:2:3:4:5:6:7:8::", false}, {"::ffff:1.2.3.4", true},
        {"64:ff9b::1.2.3.4", true}, {"fe80::1%eth0", false},      {"12345::", false},
    };
    for (const auto& c : six)
        EXPECT_EQ(ipv6Bytes(c.text).has_value(), c.parses) << c.text.toStdString();
    // The dotted tail fills the last four of the 16 bytes, so 1 lands at index 12 and 4 at index
    // 15, while the group 64 is padded to the bytes 00 64.
    const auto tail = ipv6Bytes(u"64:ff9b::1.2.3.4");
    ASSERT_TRUE(tail);
    EXPECT_EQ((*tail)[0], 0x00);
    EXPECT_EQ((*tail)[1], 0x64);
    EXPECT_EQ((*tail)[12], 1);
    EXPECT_EQ((*tail)[15], 4);
    // A leading zero does not switch to octal, which would have given 8 here. The extra
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(ipv4Bytes(u"010.1.1.1"), (std::array<std::uint8_t, 4>{10, 1, 1, 1}));
    EXPECT_FALSE(ipv4Bytes(u"1.2.3"));
    EXPECT_FALSE(ipv4Bytes(u"1.2.3.256"));
    EXPECT_FALSE(ipv4Bytes(u"1.2..4"));
    EXPECT_FALSE(isSpecialPurpose(u"23.45.67.89"));
    EXPECT_TRUE(isSpecialPurpose(u"198.19.0.1"));
    // Text that is no address literal counts as special purpose, so a caller must sort out host
    // names before asking.
    EXPECT_TRUE(isSpecialPurpose(u"a.example"));
}

TEST(LinkScrape, DecodesTheSixReferencesThenNumbers)
{
    // The ampersand reference is decoded before the others, so "&amp;lt;" becomes "&lt;" and then
    // "<". Its own result is not scanned for it again, which is why "&amp;amp;" stops at "&amp;".
    // A surrogate code, an upper-case X, an unlisted name and a number too large for a character
    // are left as written.
    const struct {
        QString text;
        QString decoded;
    } cases[] = {
        {"&amp;lt;", "<"},
        {"&amp;amp;", "&amp;"},
        {"&AMP; &Quot;&apos;&nbsp;&gt;", "& \"' >"},
        {"&#8217;&#x2019;", QString(QChar(0x2019)) + QChar(0x2019)},
        {"&#xD800; &#X41; &eacute; &#99999999999;", "&#xD800; &#X41; &eacute; &#99999999999;"},
        {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeEntities(c.text), c.decoded) << c.text.toStdString();
}

TEST(LinkScrape, ReadsThePageByItsTags)
{
    // The Open Graph title wins over the title element, and its property name matches in any case.
    // The canonical link has no href, so the page's own address stands in, and "../pic.jpg" is
    // resolved against /a/ to give /pic.jpg.
    const QUrl base("https://news.example/a/b?c");
    const Scraped both = scrape(R"(<title>Element</title><meta property="OG:TITLE" content='Open &amp;lt; Graph'>
        <meta name=description content=Bare><link rel="shortcut icon" href="/i.png"><link rel=canonical>
        <meta property="og:image" content="../pic.jpg"><meta property="og:site_name" content="">)",
                                base);
    EXPECT_EQ(both.title, "Open < Graph");
    EXPECT_EQ(both.description, "Bare");
    EXPECT_EQ(both.siteName, "");
    EXPECT_EQ(both.canonicalUrl, "https://news.example/a/b?c");
    EXPECT_EQ(both.imageUrl, "https://news.example/pic.jpg");
    EXPECT_EQ(both.faviconUrl, "https://news.example/i.png");

    EXPECT_EQ(scrape("<TITLE> Caps </TITLE>", base).title, "Caps");
    EXPECT_EQ(scrape("<title lang=x>Not this</title>", base).title, "");
    EXPECT_EQ(scrape("", base).title, "");

    // Addresses that may not be fetched are dropped; a canonical one falls
    // back to the page's own.
    const Scraped refused = scrape(R"(<meta property=og:image content="http://news.example/p.jpg">
        <link rel=canonical href="https://10.0.0.1/"><link rel=icon href="https://nas.local/i.png">)",
                                   base);
    EXPECT_EQ(refused.imageUrl, std::nullopt);
    EXPECT_EQ(refused.faviconUrl, std::nullopt);
    EXPECT_EQ(refused.canonicalUrl, "https://news.example/a/b?c");

    // A 600-character title with tabs, breaks and runs of spaces: one line
    // of 512.
    QString messy;
    // Each round adds 19 characters that shrink to 17 once the tab, break and space become one
    // space. The first 600 therefore clean down to 538, still long enough for the cut at 512 to be
    // what sets the length.
    while (messy.size() < 600)
        messy += QStringLiteral("abcdefghijklmnop\t\n ");
    const QString title = scrape("<title>" + messy.left(600) + "</title>", base).title;
    EXPECT_EQ(title.size(), 512);
    EXPECT_FALSE(title.contains(u'\t') || title.contains(u'\n') || title.contains(QStringLiteral("  ")));

    EXPECT_EQ(attributeValue(u"<meta xname=\"a\" name=b>", "name"), "a");
    // An attribute that is present but empty gives an empty string, while a missing one gives
    // nullopt.
    EXPECT_EQ(attributeValue(u"<meta content=''>", "content"), "");
    EXPECT_EQ(attributeValue(u"<meta>", "content"), std::nullopt);
    // Control characters turn into spaces and the spaces at the end are trimmed. The literal is
    // split after \x01 because the b would otherwise be read as another hex digit of the escape.
    EXPECT_EQ(clean(QString::fromUtf8("a\x01" "b\u0085c  "), 10), "a b c");
}

TEST(LinkScrape, SignInPages)
{
    // A sign-in word higher up the path is not enough by itself, as /login/help shows. Percent
    // escapes are decoded before matching: %73 is "s", so the last segment reads "signin".
    const struct {
        QString url;
        bool signIn;
    } cases[] = {
        {"https://login.example.com/x", true},
        {"https://example.com/account/signin", true},
        {"https://example.com/SignIn/Identifier?x", true},
        {"https://accounts.google.com/o", true},
        {"https://example.com/a/%73ignin", true},
        {"https://example.com/login/help", false},
        {"https://example.com/blog", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(looksLikeSignIn(QUrl(c.url)), c.signIn) << c.url.toStdString();
}

} // namespace

} // namespace LinkPreviewPolicyTests
