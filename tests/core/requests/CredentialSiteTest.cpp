/*
 * Pins, through a table of inputs, how a website as typed is reduced to a bare lower-case host,
 * with an empty string when none can be made out.
 */
#include "core/requests/CredentialSite.h"

#include <gtest/gtest.h>

namespace CredentialSiteTests {

using namespace pelmar;

namespace {

TEST(CredentialSite, HostIsTheBareLowerCaseName)
{
    const struct {
        const char* website;
        const char* host;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"acme", ""},
        {"acme. com", ""},
        {"acme .com", ""},
        {"https://", ""},
        {"www.acme", ""},
        {"  Acme.COM  ", "acme.com"},
        {"ACME.com.", "acme.com"},
        {"www.www.acme.com", "www.acme.com"},
        {"HTTPS://WWW.Acme.com.:8443/login?next=/", "acme.com"},
        {"https://WWW.Example.COM/x", "example.com"},
        {"http://shop.acme.co.uk/cart", "shop.acme.co.uk"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CredentialSite::host(QString::fromUtf8(c.website)), QString::fromUtf8(c.host)) << c.website;
}

} // namespace

} // namespace CredentialSiteTests
