/*
 * Checks how downscaledImageData shrinks and re-encodes pictures, and what it refuses. Pictures
 * are encoded in memory, passed through, and decoded again to compare their size, while the
 * leading bytes tell the output format. Refused input must give std::nullopt.
 */
#include "desktop/ImageData.h"

#include "support/TempDir.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

namespace ImageDataTests {

using namespace pelmar;

namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

QImage decoded(const QByteArray& data)
{
    return QImage::fromData(data);
}

TEST(DownscaledImageData, DownscalesToTheLongerEdgeAndNeverEnlarges)
{
    QImage wide(512, 256, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    // The longer edge sets the factor: 512 / 128 = 4, so 256 becomes 64.
    const auto icon = downscaledImageData(encoded(wide, "JPEG"), 128, ImageFormat::PNG);
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->startsWith("\x89PNG"));
    EXPECT_EQ(decoded(*icon).size(), QSize(128, 64));

    QImage small(16, 32, QImage::Format_ARGB32);
    small.fill(Qt::blue);
    const auto kept = downscaledImageData(encoded(small, "PNG"), 128, ImageFormat::JPEG);
    ASSERT_TRUE(kept);
    // FF D8 opens a JPEG stream, so the PNG was re-encoded even though its size stayed.
    EXPECT_TRUE(kept->startsWith("\xff\xd8"));
    EXPECT_EQ(decoded(*kept).size(), QSize(16, 32));
}

TEST(DownscaledImageData, RefusesWhatIsNoPictureOrTooManyPixels)
{
    EXPECT_EQ(downscaledImageData("<html>", 128, ImageFormat::PNG), std::nullopt);
    EXPECT_EQ(downscaledImageData({}, 128, ImageFormat::PNG), std::nullopt);
    // A header that announces 6000 × 4001 pixels is refused before decoding.
    QImage tall(6000, 4001, QImage::Format_Mono);
    // A new QImage holds uninitialised pixels, so fill it before encoding. Format_Mono takes one
    // bit per pixel, which keeps so large a picture near 3 MB.
    tall.fill(0);
    EXPECT_EQ(downscaledImageData(encoded(tall, "PNG"), 128, ImageFormat::PNG), std::nullopt);
    // Exactly 24,000,000 pixels still pass; the one extra row above made 24,006,000.
    QImage fits(6000, 4000, QImage::Format_Mono);
    fits.fill(0);
    EXPECT_TRUE(downscaledImageData(encoded(fits, "PNG"), 128, ImageFormat::PNG));
}

// A page's icon or preview picture that is a drawing (SVG) is never drawn:
// QtSvg would open what its document names, a picture of this computer's
// (absolute or beside the working folder) or a device that never ends.
TEST(DownscaledImageData, ADrawingIsNeverDrawn)
{
    test::TempDir dir;
    QImage red(16, 16, QImage::Format_ARGB32);
    // A real, readable picture, so the first drawing's reference would resolve if it were
    // followed.
    red.fill(Qt::red);
    const QString local = dir.filePath("local.png");
    ASSERT_TRUE(red.save(local, "PNG"));
    const QByteArray open = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                            "width='16' height='16'>";
    // The last drawing refers to nothing outside itself and must be refused all the same: the
    // refusal doesn't depend on what a drawing names.
    const QByteArray drawings[] = {
        open + "<image width='16' height='16' xlink:href='" + QFile::encodeName(local) + "'/></svg>",
        "<?xml-stylesheet type=\"text/css\" href=\"/dev/zero\"?>" + open + "<rect width='16' height='16'/></svg>",
        open + "<rect width='16' height='16' fill='red'/></svg>",
    };
    for (const QByteArray& drawing : drawings) {
        // Both output formats and edge lengths are tried, so neither way in lets a drawing
        // through.
        EXPECT_EQ(downscaledImageData(drawing, 128, ImageFormat::PNG), std::nullopt) << drawing.constData();
        EXPECT_EQ(downscaledImageData(drawing, 1280, ImageFormat::JPEG), std::nullopt) << drawing.constData();
    }
}

} // namespace

} // namespace ImageDataTests
