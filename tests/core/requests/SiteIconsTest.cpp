#include "core/base/Bytes.h"
#include "core/requests/LinkMetadataReader.h"
#include "core/requests/SiteIcons.h"
#include "core/wire/TransportError.h"

#include "support/EventLoop.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <QCoroTimer>

#include <mutex>

#include <gtest/gtest.h>

namespace SiteIconsTests {

using namespace pelmar;
using namespace pelmar::test;
using namespace std::chrono_literals;

namespace {

// What the scripted sites answer, shared between the test and the icons'
// thread.
struct Script {
    std::mutex mutex;
    QHash<QString, LinkMetadataReader::Page> pages; // by address; missing: the network fails
    QHash<QString, QByteArray> images;               // by address; missing: no image
    QStringList asked;                               // every address, pages and images, in order

    void record(const QString& address)
    {
        std::lock_guard lock(mutex);
        asked.append(address);
    }
    QStringList requests()
    {
        std::lock_guard lock(mutex);
        return asked;
    }
};

class ScriptedReader : public LinkMetadataReader {
public:
    ScriptedReader(QNetworkAccessManager* manager, std::shared_ptr<Script> script)
        : LinkMetadataReader(manager), m_script(std::move(script))
    {
    }

    QCoro::Task<Page> fetchPage(QUrl url, qint64, QString, bool, CancelToken) override
    {
        const QString address = url.toString();
        m_script->record(address);
        // A real page takes a while: lookups of the same host meanwhile join this one.
        co_await QCoro::sleepFor(20ms);
        std::lock_guard lock(m_script->mutex);
        if (!m_script->pages.contains(address))
            throw TransportError(TransportError::Kind::Other, QStringLiteral("The network is down."));
        co_return m_script->pages.value(address);
    }

    QCoro::Task<std::optional<QByteArray>> fetchImage(QString address, CancelToken) override
    {
        m_script->record(address);
        std::lock_guard lock(m_script->mutex);
        if (!m_script->images.contains(address))
            co_return std::nullopt;
        co_return m_script->images.value(address);
    }

private:
    std::shared_ptr<Script> m_script;
};

LinkMetadataReader::Page page(int status, const QByteArray& body = {}, const QString& finalURL = {})
{
    LinkMetadataReader::Page p;
    p.status = status;
    p.contentType = QStringLiteral("text/html");
    p.body = body;
    p.finalURL = QUrl(finalURL);
    return p;
}

class SiteIconsTest : public ::testing::Test {
protected:
    TempDir dir;
    std::shared_ptr<Script> script = std::make_shared<Script>();
    QString cacheDir = dir.filePath(QStringLiteral("site-icons"));

    std::unique_ptr<SiteIcons> make(bool withDisk = true)
    {
        SiteIcons::Options options;
        if (withDisk)
            options.cacheDir = cacheDir;
        // "Decodes" anything but the bytes "broken", marking what it made.
        options.downscale = [](const QByteArray& image, int edge) -> std::optional<QByteArray> {
            if (image == "broken")
                return std::nullopt;
            return QByteArray("png:") + image + '@' + QByteArray::number(edge);
        };
        options.makeReader = [script = script](QNetworkAccessManager* manager) {
            return std::make_unique<ScriptedReader>(manager, script);
        };
        return std::make_unique<SiteIcons>(std::move(options));
    }

    QString cacheFile(const QString& host) const { return QDir(cacheDir).filePath(SiteIcons::cacheFileName(host)); }

    void writeCache(const QString& host, const QByteArray& data, const QDateTime& modified)
    {
        QDir().mkpath(cacheDir);
        QFile file(cacheFile(host));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
};

TEST_F(SiteIconsTest, OneFetchPerHostHoweverItIsWritten)
{
    script->pages.insert("https://acme.com/", page(200, "<link rel=\"Apple-Touch-Icon\" href=\"/touch.png\">",
                                                   "https://acme.com/"));
    script->images.insert("https://acme.com/touch.png", "T");
    auto icons = make();
    auto first = launch(icons->icon("acme.com"));
    auto second = launch(icons->icon("HTTPS://WWW.Acme.com/x"));
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(first->value, std::optional<std::optional<QByteArray>>(QByteArray("png:T@128")));
    EXPECT_EQ(second->value, first->value);
    EXPECT_EQ(script->requests(), (QStringList{"https://acme.com/", "https://acme.com/touch.png"}));

    // Once known, the memory answers.
    EXPECT_EQ(run(icons->icon("acme.com.")), QByteArray("png:T@128"));
    EXPECT_EQ(script->requests().size(), 2);

    QFile file(cacheFile("acme.com"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "png:T@128");
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_EQ(QFileInfo(cacheDir).permissions() & (QFileDevice::ReadOther | QFileDevice::ExeOther), 0);
    EXPECT_EQ(SiteIcons::cacheFileName("acme.com"), sha256Hex("acme.com") + ".png");
}

TEST_F(SiteIconsTest, TextWithoutAHostAsksNothing)
{
    auto icons = make();
    for (const char* website : {"", "acme .com", "acme", "www.com"})
        EXPECT_EQ(run(icons->icon(website)), std::nullopt) << website;
    EXPECT_TRUE(script->requests().isEmpty());
}

TEST_F(SiteIconsTest, FreshFilesAnswerAndStaleOnesAreFetchedAgain)
{
    const QDateTime now = QDateTime::currentDateTime();
    writeCache("empty.com", "", now.addSecs(-3600));
    writeCache("kept.com", "icon", now.addDays(-6));
    writeCache("stale.com", "old", now.addDays(-8));
    script->images.insert("https://stale.com/favicon.ico", "new");
    script->pages.insert("https://stale.com/", page(200, "", "https://stale.com/"));

    auto icons = make();
    EXPECT_EQ(run(icons->icon("empty.com")), std::nullopt);
    EXPECT_EQ(run(icons->icon("kept.com")), QByteArray("icon"));
    EXPECT_TRUE(script->requests().isEmpty());

    EXPECT_EQ(run(icons->icon("stale.com")), QByteArray("png:new@128"));
    QFile file(cacheFile("stale.com"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "png:new@128");
}

TEST_F(SiteIconsTest, CandidatesInOrderAndAMissingPageStillAsksTheFavicon)
{
    script->pages.insert("https://acme.com/", page(404));
    auto icons = make();
    EXPECT_EQ(run(icons->icon("acme.com")), std::nullopt);
    EXPECT_EQ(script->requests(), (QStringList{"https://acme.com/", "https://acme.com/favicon.ico"}));
    // The site answered: "no icon" is remembered for the week.
    QFile empty(cacheFile("acme.com"));
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    EXPECT_TRUE(empty.readAll().isEmpty());

    script->pages.insert("https://shop.com/",
                         page(200,
                              "<link rel=\"icon\" href=\"/i.png\"><link rel=\"apple-touch-icon\" href=\"t.png\">",
                              "https://www.shop-cdn.com/home/"));
    script->images.insert("https://shop.com/favicon.ico", "broken");
    EXPECT_EQ(run(icons->icon("shop.com")), std::nullopt);
    EXPECT_EQ(script->requests().mid(2),
              (QStringList{"https://shop.com/", "https://www.shop-cdn.com/home/t.png", "https://www.shop-cdn.com/i.png",
                           "https://www.shop-cdn.com/favicon.ico", "https://shop.com/favicon.ico"}));
}

TEST_F(SiteIconsTest, ANetworkFailureWritesNoFile)
{
    auto icons = make();
    EXPECT_EQ(run(icons->icon("down.com")), std::nullopt);
    EXPECT_EQ(script->requests(), (QStringList{"https://down.com/", "https://down.com/favicon.ico"}));
    EXPECT_FALSE(QFile::exists(cacheFile("down.com")));

    // Without a disk cache lookups still work and nothing is written.
    script->pages.insert("https://up.com/", page(200, "", "https://up.com/"));
    script->images.insert("https://up.com/favicon.ico", "F");
    auto memoryOnly = make(false);
    EXPECT_EQ(run(memoryOnly->icon("up.com")), QByteArray("png:F@128"));
    EXPECT_FALSE(QFile::exists(cacheFile("up.com")));
}

} // namespace

} // namespace SiteIconsTests
