/*
 * Feeds pictures built in memory to FeedbackPictures::jpeg and reads the results back to compare
 * pixel size and format. One helper encodes a plain picture, if asked with an orientation mark,
 * and the other decodes what comes out. Input that is no picture must give no value.
 */
#include "desktop/FeedbackPictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

namespace FeedbackPicturesTests {

using namespace pelmar;

QByteArray feedbackPicture(QSize size, const char* format, QImageIOHandler::Transformations turn = {})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(turn);
    writer.write(image);
    return bytes;
}

// The size as a viewer shows it, with an orientation mark applied while reading.
QSize feedbackPictureSize(const QByteArray& jpeg, QByteArray* format = nullptr)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (format)
        *format = reader.format();
    return reader.read().size();
}

TEST(FeedbackPictures, ShrinkToFitReencodeAndComeUpright)
{
    QByteArray format;
    const std::optional<QByteArray> large = FeedbackPictures::jpeg(feedbackPicture({4000, 3000}, "png"));
    ASSERT_TRUE(large);
    // Both sides shrink by the same factor: 4000 × 0.4 = 1600 and 3000 × 0.4 = 1200.
    EXPECT_EQ(feedbackPictureSize(*large, &format), QSize(1600, 1200));
    EXPECT_EQ(format, "jpeg");

    const std::optional<QByteArray> small = FeedbackPictures::jpeg(feedbackPicture({800, 600}, "png"));
    ASSERT_TRUE(small);
    EXPECT_EQ(feedbackPictureSize(*small, &format), QSize(800, 600));
    EXPECT_EQ(format, "jpeg") << "a small picture is still re-encoded";

    // Stored on its side with an orientation mark: it comes out upright,
    // with no mark left to turn it again.
    const std::optional<QByteArray> turned =
        FeedbackPictures::jpeg(feedbackPicture({40, 20}, "jpeg", QImageIOHandler::TransformationRotate90));
    ASSERT_TRUE(turned);
    QBuffer plain;
    plain.setData(*turned);
    plain.open(QIODevice::ReadOnly);
    QImageReader reader(&plain);
    // Measures the stored pixels as they lie. With automatic turning on, a result still stored as
    // 40 × 20 with its mark would also read as 20 × 40.
    reader.setAutoTransform(false);
    EXPECT_EQ(reader.read().size(), QSize(20, 40));

    EXPECT_FALSE(FeedbackPictures::jpeg(QByteArray("not a picture")));
    EXPECT_FALSE(FeedbackPictures::jpeg({}));
}

} // namespace FeedbackPicturesTests
