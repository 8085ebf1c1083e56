#include "core/wire/TransportPolicy.h"

#include <gtest/gtest.h>

namespace TransportPolicyTests {

using namespace pelmar;

TEST(TransportPolicy, OnlyHttpsOrLoopbackHttpOpensInTheBrowser)
{
    struct Case {
        const char* address;
        bool allowed;
    } cases[] = {
        {"https://accounts.example.com/oauth?x=1", true},
        {"HTTPS://example.com/", true},
        {"http://127.0.0.1:8787/cb", true},
        {"http://localhost:9000/", true},
        {"http://[::1]:9000/", true},
        {"http://example.com/a", false},
        {"http://127.0.0.1.example.com/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"pelmar://mcp-oauth?state=s", false},
        {"ftp://example.com/", false},
        {"https:///nohost", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransportPolicy::mayOpenInBrowser(QUrl(QString::fromUtf8(c.address))), c.allowed) << c.address;
}

} // namespace TransportPolicyTests
