#include "desktop/LocalImageShrink.h"

#include "support/Needs.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace LocalImageShrinkTests {

using namespace pelmar;

namespace {

// Noise compresses badly, so the sizes are realistic for photos.
QByteArray image(int width, int height, const char* format, int quality = -1)
{
    QImage picture(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = random.generate() | 0xff000000;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(picture);
    return bytes;
}

QSize sizeOf(const QByteArray& bytes, QByteArray* format = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (format)
        *format = reader.format();
    return reader.size();
}

} // namespace

TEST(LocalImageShrink, LargeImagesAreScaledInTheirOwnType)
{
    const QByteArray jpeg = image(4000, 3000, "jpeg", 80);
    QByteArray format;
    const QSize size = sizeOf(LocalImageShrink::shrink(jpeg), &format);
    EXPECT_EQ(format, "jpeg");
    EXPECT_LE(size.width(), 1024);
    EXPECT_LE(size.height(), 768);
}

TEST(LocalImageShrink, WebPBecomesAPngOfAtMostAMebibyte)
{
    if (!QImageWriter::supportedImageFormats().contains("webp"))
        PELMAR_NEEDS("a WebP image writer (qt6-image-formats-plugins)");
    const QByteArray webp = image(900, 900, "webp", 100);
    ASSERT_GT(webp.size(), 1048576);
    QByteArray format;
    const QByteArray shrunk = LocalImageShrink::shrink(webp);
    const QSize size = sizeOf(shrunk, &format);
    EXPECT_EQ(format, "png");
    EXPECT_LE(size.width(), 900);
    EXPECT_LE(shrunk.size(), 1048576);
}

// A drawing (SVG) the agent reads is handed on as it is, never drawn, however
// large: QtSvg would open what its document names, here a device that never
// ends.
TEST(LocalImageShrink, DrawingsPassUnchangedAndUndrawn)
{
    const QByteArray large = "<?xml-stylesheet type=\"text/css\" href=\"/dev/zero\"?>"
                             "<svg xmlns='http://www.w3.org/2000/svg' width='4000' height='3000'><!-- "
                             + QByteArray(1100000, 'x') + " --><rect width='4000' height='3000'/></svg>";
    EXPECT_EQ(LocalImageShrink::shrink(large), large);
    const QByteArray small = "<svg xmlns='http://www.w3.org/2000/svg' width='4000' height='3000'>"
                             "<image width='10' height='10' href='/dev/zero'/></svg>";
    EXPECT_EQ(LocalImageShrink::shrink(small), small);
    EXPECT_EQ(LocalImageShrink::thumbnail(small, 100, "png"), std::nullopt);
}

TEST(LocalImageShrink, SmallImagesAndNonImagesPassUnchanged)
{
    const QByteArray png = image(100, 100, "png");
    EXPECT_EQ(LocalImageShrink::shrink(png), png);
    EXPECT_EQ(LocalImageShrink::shrink("not an image"), QByteArray("not an image"));
}

} // namespace LocalImageShrinkTests
