#include "app/avatar/AvatarEditorModel.h"
#include "app/credentials/CredentialRows.h"
#include "app/kit/AgentPictureCache.h"
#include "app/render/BubbleParts.h"
#include "app/render/private/LinkIcons.h"
#include "app/state/Pictures.h"

#include "app/AppHarness.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace PictureDecodeTests {

using namespace pelmar;

QByteArray decodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray decodeGoodPng()
{
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 220));
    return decodePng(image);
}

// A real picture of 5000 × 5000 pixels in one bit each: a few kilobytes on
// the wire, within the toolkit's own allocation limit, yet more pixels than
// any icon or chat picture is allowed.
QByteArray decodeWidePng()
{
    QImage image(5000, 5000, QImage::Format_Mono);
    image.fill(0);
    return decodePng(image);
}

quint32 decodeCrc(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// A PNG whose valid header claims 60000 × 60000 pixels in 16-bit RGBA
// (nearly 29 GB decoded), followed by nothing a decoder could use.
QByteArray decodeBombPng()
{
    QByteArray ihdr("IHDR");
    char numbers[8];
    qToBigEndian(quint32(60000), numbers);
    qToBigEndian(quint32(60000), numbers + 4);
    ihdr.append(numbers, 8);
    ihdr.append("\x10\x06\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    char word[4];
    qToBigEndian(quint32(13), word);
    png.append(word, 4);
    png.append(ihdr);
    qToBigEndian(decodeCrc(ihdr), word);
    png.append(word, 4);
    const QByteArray iend("IEND");
    qToBigEndian(quint32(0), word);
    png.append(word, 4);
    png.append(iend);
    qToBigEndian(decodeCrc(iend), word);
    png.append(word, 4);
    return png;
}

// A GIF whose screen and only frame claim 60000 × 60000 pixels.
QByteArray decodeBombGif()
{
    QByteArray gif("GIF89a");
    gif.append("\x60\xea\x60\xea\x00\x00\x00", 7);
    gif.append("\x2c\x00\x00\x00\x00\x60\xea\x60\xea\x00", 10);
    gif.append("\x02\x02\x44\x01\x00\x3b", 6);
    return gif;
}

std::optional<QSize> sizeOf(const std::optional<QImage>& image)
{
    if (!image || image->isNull())
        return std::nullopt;
    return image->size();
}

struct PictureDecodePaths : ::testing::Test {
    test::AppHarness app{false};

    // Whether the site picture tile of a credential row shows `bytes` as
    // its icon once its lookup answered them.
    bool credentialTileShows(const QByteArray& bytes)
    {
        DesktopSiteIconTile tile(app.context->theme(), 28);
        tile.setLookup([bytes](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return bytes; });
        tile.set(QStringLiteral("bank.example"), QStringLiteral("Bank"), false);
        tile.lookUp();
        test::drainEvents();
        return tile.hasIcon();
    }
};

TEST_F(PictureDecodePaths, EveryPathRefusesAClaimedHugePictureAndDecodesAGoodOneAsBefore)
{
    int keys = 0;
    const struct {
        const char* path;
        std::function<std::optional<QSize>(const QByteArray&)> decode;
        // What a good 120 × 80 picture decodes to.
        QSize good;
        // Whether a real 5000 × 5000 picture is taken: only a photo the
        // person picks for an avatar is scaled down instead.
        bool wide;
    } paths[] = {
        {"chat picture",
         [](const QByteArray& b) { return sizeOf(Pictures::decode(b, QSize(40, 40))); }, {60, 40},
         false},
        {"link card icon", [](const QByteArray& b) { return sizeOf(LinkCardView::icon(b)); },
         {64, 42}, false},
        {"site icon in text",
         [&keys](const QByteArray& b) {
             return sizeOf(siteIconImage(QStringLiteral("decode-%1").arg(++keys), b, 16));
         },
         {16, 16}, false},
        {"site icon",
         [](const QByteArray& b) { return sizeOf(Pictures::decode(b, Pictures::siteIcon())); },
         {120, 80}, false},
        {"agent face",
         [](const QByteArray& b) -> std::optional<QSize> {
             return sizeOf(AgentPictureCache::decodeBytes(b, 96));
         },
         {96, 64}, false},
        {"avatar candidate",
         [](const QByteArray& b) -> std::optional<QSize> {
             return sizeOf(AvatarEditorModel::decodeCandidate(b));
         },
         {120, 80}, true},
    };
    const QByteArray good = decodeGoodPng();
    const QByteArray wide = decodeWidePng();
    for (const auto& each : paths) {
        EXPECT_EQ(each.decode(decodeBombPng()), std::nullopt) << each.path;
        EXPECT_EQ(each.decode(decodeBombGif()), std::nullopt) << each.path;
        EXPECT_EQ(each.decode(wide).has_value(), each.wide) << each.path;
        EXPECT_EQ(each.decode(good), std::optional(each.good)) << each.path;
    }
    // The colours come through as they were.
    EXPECT_EQ(Pictures::decode(good, QSize(40, 40))->pixelColor(10, 10), QColor(20, 120, 220));
}

TEST_F(PictureDecodePaths, ACredentialSiteIconClaimingTooManyPixelsShowsTheLetter)
{
    EXPECT_TRUE(credentialTileShows(decodeGoodPng()));
    EXPECT_FALSE(credentialTileShows(decodeWidePng()));
    EXPECT_FALSE(credentialTileShows(decodeBombPng()));
}

} // namespace PictureDecodeTests
