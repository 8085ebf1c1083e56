#include "core/requests/LinkIcons.h"

#include "support/EventLoop.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace LinkIconsTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

TEST(LinkIcons, OneFetchPerSiteAndAnswersFromMemory)
{
    QStringList asked;
    const LinkIcons::Source source = [&asked](QString key) -> QCoro::Task<std::optional<QByteArray>> {
        asked.append(key);
        if (key == "example.com")
            co_return QByteArray("PNG");
        co_return std::nullopt;
    };
    LinkIcons icons(source);
    QSignalSpy changed(&icons, &LinkIcons::changed);

    // No site, another scheme, web mail: no key and no fetch.
    for (const char* link : {"mailto:ann@example.com", "file:///tmp/a.txt", "https://mail.google.com/mail/u/0",
                             "https://outlook.live.com/mail", "https://outlook.office365.com/owa"})
        EXPECT_EQ(icons.icon(QUrl(link)), std::nullopt) << link;
    EXPECT_EQ(LinkIcons::key(QUrl("https://WWW.Example.com./a")), "example.com");
    EXPECT_EQ(icons.fetches(), 0);

    // Case, "www." and a final dot share one fetch; the first calls answer
    // none even though the source answers at once.
    EXPECT_EQ(icons.icon(QUrl("https://WWW.Example.com./a")), std::nullopt);
    EXPECT_EQ(icons.icon(QUrl("http://example.com/b")), std::nullopt);
    EXPECT_EQ(icons.fetches(), 1);
    EXPECT_EQ(icons.generation(), 0u);
    drainEvents();
    EXPECT_EQ(icons.generation(), 1u);
    EXPECT_EQ(changed.count(), 1);
    const auto icon = icons.icon(QUrl("https://example.com/c"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->key, "example.com");
    EXPECT_EQ(icon->data, "PNG");

    // A site without an icon answers none from then on, without asking again.
    EXPECT_EQ(icons.icon(QUrl("https://bare.example/")), std::nullopt);
    drainEvents();
    EXPECT_EQ(icons.icon(QUrl("https://bare.example/x")), std::nullopt);
    EXPECT_EQ(icons.generation(), 1u);
    EXPECT_EQ(asked, QStringList({"example.com", "bare.example"}));
}

} // namespace

} // namespace LinkIconsTests
