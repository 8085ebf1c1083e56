#include "core/requests/LinkMetadataReader.h"
#include "core/requests/LinkPreviewPolicy.h"
#include "core/wire/TransportError.h"

#include "support/EventLoop.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

#include <QNetworkAccessManager>
#include <QProcess>
#include <QSslConfiguration>

#include <httplib.h>

#include <gtest/gtest.h>

namespace LinkFetchTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

TEST(LinkPreviewPolicy, AllowsOnlyPublicHTTPSSites)
{
    const struct {
        QString text;
        std::optional<QString> allowed;
    } cases[] = {
        {"HTTPS://Acme.COM./x?y=1", "https://acme.com/x?y=1"},
        {"https://acme.com:443/", "https://acme.com:443/"},
        {"https://acme.com:8443/", std::nullopt},
        {"http://acme.com/", std::nullopt},
        {"https://ann:pw@acme.com/", std::nullopt},
        {"https://acme/", std::nullopt},
        {"https://printer.local/", std::nullopt},
        {"https://db.internal./", std::nullopt},
        {"https://localhost/", std::nullopt},
        {"https://a.svc/", std::nullopt},
        {"https://127.0.0.1/", std::nullopt},
        {"https://10.1.2.3/", std::nullopt},
        {"https://169.254.169.254/", std::nullopt},
        {"https://[::1]/", std::nullopt},
        {"https://[::ffff:10.0.0.1]/", std::nullopt},
        {"https://[fd00::1]/", std::nullopt},
        {"https://93.184.216.34/", "https://93.184.216.34/"},
        {"https://[2606:4700::1111]/", "https://[2606:4700::1111]/"},
        {"https://acme.com/" + QString(2040, u'a'), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto url = LinkPreviewPolicy::allowedURL(c.text);
        EXPECT_EQ(url ? std::optional(url->toString()) : std::nullopt, c.allowed) << c.text.left(60).toStdString();
    }
}

TEST(LinkPreviewPolicy, LinkHrefTakesTheFirstMatchingLink)
{
    const QStringList icons{"icon", "shortcut"};
    EXPECT_EQ(LinkPreviewPolicy::linkHref(
                  "<!-- <link rel=icon href=/hidden.png> --><LINK REL=\"Shortcut Icon\" HREF=\" /a.png?x=1&amp;y=2 \">"
                  "<link rel=icon href=/b.png>",
                  icons),
              "/a.png?x=1&y=2");
    EXPECT_EQ(LinkPreviewPolicy::linkHref("<link rel='apple-touch-icon' href='/t.png'><link rel=icon>", icons),
              std::nullopt);
    EXPECT_EQ(LinkPreviewPolicy::linkHref("<linked rel=icon href=/x><link rel=stylesheet href=/s.css>", icons),
              std::nullopt);
}

// A loopback https site whose certificate the fetcher is made to trust: the
// same checks as for a public site, with the loopback address let in.
class LinkFetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                  "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                                  dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            GTEST_SKIP() << "openssl could not make a certificate";
        m_savedTLS = QSslConfiguration::defaultConfiguration();
        server = std::make_unique<LoopbackServer>(dir.filePath("cert.pem"), dir.filePath("key.pem"));
        server->http().Get("/icon.png", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("PNGDATA", "image/png; charset=binary");
        });
        server->http().Get("/page", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(std::string(100, 'x'), "text/html");
        });
        server->http().Get("/text.png", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("<html>", "text/html");
        });
        server->http().Get("/big.png", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(std::string(LinkMetadataReader::imageCap + 1, 'p'), "image/png");
        });
        server->http().Get("/missing.png", [](const httplib::Request&, httplib::Response& r) {
            r.status = 404;
            r.set_content("PNGDATA", "image/png");
        });
        server->http().Get(R"(/hop/(\d+))", [this](const httplib::Request& request, httplib::Response& r) {
            const int n = std::stoi(request.matches[1]);
            r.status = 302;
            r.set_header("Location", n == 0 ? "/icon.png" : QString(base() + "/hop/" + QString::number(n - 1)).toStdString());
        });
        server->http().Get("/inside", [](const httplib::Request&, httplib::Response& r) {
            r.status = 301;
            r.set_header("Location", "https://10.0.0.1/icon.png");
        });
        server->start();
    }

    void TearDown() override
    {
        if (server)
            QSslConfiguration::setDefaultConfiguration(m_savedTLS);
        server.reset();
    }

    void trustServer()
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(dir.filePath("cert.pem"));
        QSslConfiguration::setDefaultConfiguration(tls);
    }

    QString base() const { return server->base(); }

    LinkPreviewPolicy::Vetting loopbackVetting()
    {
        LinkPreviewPolicy::Vetting vetting;
        const QString port = QString::number(server->port());
        vetting.allowedURL = [port](const QString& text) -> std::optional<QUrl> {
            const QUrl url(text);
            if (url.scheme() == u"https" && url.host() == u"127.0.0.1" && QString::number(url.port()) == port)
                return url;
            return LinkPreviewPolicy::allowedURL(text);
        };
        vetting.allowedAddress = [](const QHostAddress& address) {
            return address.isLoopback() || LinkPreviewPolicy::isPublicAddress(address);
        };
        return vetting;
    }

    TempDir dir;
    std::unique_ptr<LoopbackServer> server;
    QNetworkAccessManager manager;

private:
    QSslConfiguration m_savedTLS;
};

TEST_F(LinkFetch, ImagesOnlyOfAnImageTypeWithinTheCap)
{
    trustServer();
    LinkMetadataReader reader(&manager, loopbackVetting());
    EXPECT_EQ(run(reader.fetchImage(base() + "/icon.png")), QByteArray("PNGDATA"));
    EXPECT_EQ(run(reader.fetchImage(base() + "/text.png")), std::nullopt);
    EXPECT_EQ(run(reader.fetchImage(base() + "/missing.png")), std::nullopt);
    EXPECT_EQ(run(reader.fetchImage(base() + "/big.png")), std::nullopt);
    // The policy itself still refuses the loopback site.
    LinkMetadataReader strict(&manager);
    EXPECT_EQ(run(strict.fetchImage(base() + "/icon.png")), std::nullopt);
}

TEST_F(LinkFetch, RedirectsAreVettedAndCounted)
{
    trustServer();
    LinkMetadataReader reader(&manager, loopbackVetting());
    const auto page = run(reader.fetchPage(QUrl(base() + "/hop/5"), 1024, "image/png", false));
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "PNGDATA");
    EXPECT_EQ(page.redirects.size(), 6);
    EXPECT_EQ(page.finalURL, QUrl(base() + "/icon.png"));
    EXPECT_THROW(run(reader.fetchPage(QUrl(base() + "/hop/6"), 1024, "image/png", false)), TransportError);
    EXPECT_THROW(run(reader.fetchPage(QUrl(base() + "/inside"), 1024, "image/png", false)), TransportError);

    EXPECT_THROW(run(reader.fetchPage(QUrl(base() + "/page"), 10, "text/html", false)), TransportError);
    EXPECT_EQ(run(reader.fetchPage(QUrl(base() + "/page"), 10, "text/html", true)).body, QByteArray(10, 'x'));
}

TEST_F(LinkFetch, CertificateErrorsAreNeverIgnored)
{
    // The certificate is not trusted: the fetch fails rather than reading.
    LinkMetadataReader reader(&manager, loopbackVetting());
    EXPECT_EQ(run(reader.fetchImage(base() + "/icon.png")), std::nullopt);
    EXPECT_THROW(run(reader.fetchPage(QUrl(base() + "/page"), 1024, "text/html", true)), TransportError);
}

} // namespace

} // namespace LinkFetchTests
