/*
 * Checks how the base address of the account service is chosen, tested and joined with a path, and
 * how the client names itself. Choosing and testing are separate steps: the choice only needs an
 * address that parses, while joining refuses one that would send secrets in the clear. Each test
 * runs a table of inputs through static functions, so no server or sign-in is needed.
 */
#include "core/account/PelmarConfig.h"
#include "core/wire/TransportError.h"

#include <gtest/gtest.h>

namespace PelmarConfigTests {

using namespace pelmar;

TEST(PelmarConfig, TrimsEveryTrailingSlashAndNothingElse)
{
    // Only slashes at the end go: "a/b/" keeps its inner one, and a text of nothing but a slash
    // becomes empty.
    const std::pair<QString, QString> cases[] = {
        {"https://a.b/", "https://a.b"}, {"https://a.b//", "https://a.b"}, {"https://a.b", "https://a.b"},
        {"/", ""},                       {"", ""},                         {"a/b/", "a/b"},
    };
    for (const auto& [text, trimmed] : cases)
        EXPECT_EQ(PelmarConfig::trimTrailingSlashes(text), trimmed) << text.toStdString();
}

TEST(PelmarConfig, JoinsABaseWithAPathWithoutEncodingIt)
{
    struct Case {
        const char* base;
        const char* path;
        const char* joined;
    };
    const Case cases[] = {
        {"https://a.b/", "/oauth/token", "https://a.b/oauth/token"},
        {"https://a.b", "/oauth/token", "https://a.b/oauth/token"},
        {"https://a.b//", "/oauth/token", "https://a.b/oauth/token"},
        {"https://a.b/v2/", "/desktop/api/user/profile", "https://a.b/v2/desktop/api/user/profile"},
        {"http://127.0.0.1:9000", "/desktop/api/chats/agents?limit=5&after=x", "http://127.0.0.1:9000/desktop/api/chats/agents?limit=5&after=x"},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url = PelmarConfig::join(QUrl(QString::fromUtf8(c.base)), QString::fromUtf8(c.path));
        ASSERT_TRUE(url) << c.base;
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromUtf8(c.joined));
    }
}

TEST(PelmarConfig, RefusesBasesThatAreMalformedOrWouldSendSecretsInTheClear)
{
    using Kind = TransportError::Kind;
    const std::pair<QString, std::optional<Kind>> cases[] = {
        {"https://api.example.com", std::nullopt},
        {"http://127.0.0.1:9000", std::nullopt},
        {"http://localhost:8080/", std::nullopt},
        {"http://[::1]:9000", std::nullopt},
        {"http://example.com", Kind::InsecureAddress},
        {"http://10.0.0.1", Kind::InsecureAddress},
        {"ftp://a.b", Kind::InsecureAddress},
        {"not an address", Kind::BadAddress},
        {"https://", Kind::BadAddress},
        {"", Kind::BadAddress},
    };
    for (const auto& [base, refusal] : cases) {
        SCOPED_TRACE(base.toStdString());
        // The three functions must agree: what the first calls unusable, the second answers with
        // nothing and the third with an exception that tells the reason.
        EXPECT_EQ(PelmarConfig::isUsableBase(QUrl(base)), !refusal);
        EXPECT_EQ(PelmarConfig::join(QUrl(base), QStringLiteral("/oauth/token")).has_value(), !refusal);
        try {
            PelmarConfig::address(QUrl(base), QStringLiteral("/oauth/token"));
            EXPECT_FALSE(refusal);
        } catch (const TransportError& error) {
            // An unexpected exception fails here too, since a kind never equals an empty optional.
            EXPECT_EQ(error.kind(), refusal);
        }
    }
}

TEST(PelmarConfig, ChoosesTheLaunchArgumentThenTheEnvironmentThenTheBuiltInBase)
{
    const QUrl standard = PelmarConfig::defaultBase();
    // The refused field holds the rejected text and not just a flag, because the notice quotes it.
    const struct {
        QStringList arguments;
        std::optional<QString> environment;
        QUrl base;
        std::optional<QString> refused;
    } cases[] = {
        {{"--demo", "--api=http://127.0.0.1:9000", "--api=https://later.example"}, "https://env.example",
         QUrl("http://127.0.0.1:9000"), std::nullopt},
        {{}, "https://env.example", QUrl("https://env.example"), std::nullopt},
        {{}, std::nullopt, standard, std::nullopt},
        // A text that doesn't parse (an empty one doesn't) gives the built-in
        // base, also over a good PELMAR_API; so does a refused PELMAR_API.
        {{"--api="}, "https://env.example", standard, ""},
        {{"--api=not an address"}, "https://env.example", standard, "not an address"},
        {{"--api=https://a.test/%zz"}, std::nullopt, standard, "https://a.test/%zz"},
        {{}, "", standard, ""},
        {{}, "http://exa mple.test", standard, "http://exa mple.test"},
        // An insecure choice is kept, so that every request fails rather than
        // silently going elsewhere.
        {{"--api=http://example.com"}, std::nullopt, QUrl("http://example.com"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const PelmarConfig::BaseChoice choice = PelmarConfig::chooseBase(c.arguments, c.environment);
        EXPECT_EQ(choice.base, c.base);
        EXPECT_EQ(choice.refused, c.refused);
        // A notice exists exactly when something was refused, so a caller can use its emptiness to
        // decide whether to print it.
        EXPECT_EQ(choice.notice().isEmpty(), !c.refused);
    }
    EXPECT_EQ(PelmarConfig::chooseBase({"--api=nope here"}, std::nullopt).notice(),
              QStringLiteral("pelmar: \"nope here\" is not a web address; using the account service at ") + standard.toString());

    // The built-in base is where refused choices end up, so it has to pass the same test as a
    // chosen one.
    EXPECT_EQ(PelmarConfig::defaultBase().scheme(), u"https");
    EXPECT_TRUE(PelmarConfig::isUsableBase(PelmarConfig::defaultBase()));
}

TEST(PelmarConfig, NamesTheClientAndItsSignInHeaders)
{
    EXPECT_EQ(PelmarConfig::clientVersion("1.4.2", "57"), u"linux-1.4.2+57");
    // Without arguments the version and build number come from the build's definitions, put
    // together in the same form as above.
    EXPECT_EQ(PelmarConfig::clientVersion(),
              QStringLiteral("linux-") + QStringLiteral(PELMAR_VERSION) + u'+' + QStringLiteral(PELMAR_BUILD_NUMBER));
    const HTTPHeaders headers = PelmarConfig::signInHeaders("linux-1.4.2+57", "fr-CA");
    // The full list is compared, so adding a header to the sign-in requests, an authorization one
    // for example, would fail here.
    EXPECT_EQ(headers, (HTTPHeaders{{"x-pelmar-client-version", "linux-1.4.2+57"}, {"accept-language", "fr-CA"}}));
}

} // namespace PelmarConfigTests
