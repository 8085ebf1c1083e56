/*
 * Checks what may be attached and what a paste or a drag yields as files. AttachmentLimits is
 * asked in three steps: the size of a single file, how many files still fit, and the sentence that
 * tells the user what was left out. PasteReader is given clipboard contents in various mixtures
 * and returns either files or nothing, and nothing leaves the paste to be handled otherwise. The
 * two halves share no state, and most of the checks run from tables of cases.
 */
#include "app/composer/private/PasteReader.h"
#include "app/state/AttachmentLimits.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

namespace AttachmentLimitsTests {

using namespace pelmar;
using Refusal = AttachmentLimits::Refusal;

TEST(AttachmentLimits, ChecksSizesByKind)
{
    struct Case {
        QString name;
        qint64 size;
        std::optional<Refusal> expected;
    };
    // Each limit is inclusive: 25 MB is 25 × 1024 × 1024 = 26214400 bytes and passes, one byte
    // more doesn't; video has 200 MB = 209715200. Only the last extension counts, in any case, so
    // "movie.webm.txt", a bare "mp4" and a dot in a folder's name get the ordinary limit. An empty
    // file is refused whatever its kind.
    const QList<Case> cases{
        {"a.pdf", 26214400, std::nullopt},
        {"a.pdf", 26214401, Refusal::TooLarge},
        {"clip.MOV", 209715200, std::nullopt},
        {"clip.MOV", 209715201, Refusal::TooLarge},
        {"movie.webm.txt", 26214401, Refusal::TooLarge},
        {"Trailer.M4V", 100000000, std::nullopt},
        {"video.mp4", 0, Refusal::Empty},
        {"mp4", 26214401, Refusal::TooLarge},
        {"dir.mov/notes", 26214401, Refusal::TooLarge},
        {"b.ogv", 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AttachmentLimits::check(c.name, c.size), c.expected) << c.name.toStdString() << " " << c.size;
    EXPECT_FALSE(AttachmentLimits::isVideo(u"movie.webm.txt"));
    EXPECT_TRUE(AttachmentLimits::isVideo(u"Trailer.M4V"));
    EXPECT_EQ(AttachmentLimits::limit(u"x.webm"), 209715200);
}

TEST(AttachmentLimits, AdmitsWhatFitsAndSaysWhatDidnt)
{
    using Admission = AttachmentLimits::Admission;
    // The arguments are the files offered and those already attached. With 5 of 6 places taken,
    // one of the three is admitted and two are reported.
    EXPECT_EQ(AttachmentLimits::admit(3, 5), (Admission{1, "Only 6 attachments allowed — 2 weren't added."}));
    EXPECT_EQ(AttachmentLimits::admit(2, 5), (Admission{1, "Only 6 attachments allowed — 1 wasn't added."}));
    EXPECT_EQ(AttachmentLimits::admit(4, 0), (Admission{4, std::nullopt}));
    // Full, but nothing was offered, so there is nothing to tell.
    EXPECT_EQ(AttachmentLimits::admit(0, 6), (Admission{0, std::nullopt}));
    // More than six already attached counts as no room, not as minus three, so both files are
    // reported and the admitted number stays at 0.
    EXPECT_EQ(AttachmentLimits::admit(2, 9), (Admission{0, "Only 6 attachments allowed — 2 weren't added."}));
}

TEST(AttachmentLimits, SummarisesRefusals)
{
    EXPECT_FALSE(AttachmentLimits::summary({}));
    EXPECT_EQ(AttachmentLimits::summary({{"big.pdf", Refusal::TooLarge}}),
              "\"big.pdf\" is too large to attach (max 25 MB).");
    EXPECT_EQ(AttachmentLimits::summary({{"big.mov", Refusal::TooLarge}}),
              "\"big.mov\" is too large to attach (max 200 MB for video).");
    // The name holds a "%1" of its own, which must come out as written and not be taken for a
    // placeholder of the message.
    EXPECT_EQ(AttachmentLimits::summary({{"e %1.txt", Refusal::Empty}}), "\"e %1.txt\" is empty, so it wasn't attached.");
    EXPECT_EQ(AttachmentLimits::summary({{"x.bin", Refusal::Failed}}), "Couldn't attach \"x.bin\".");
    // Different reasons can't share one explanation, so only the number is given. When all are too
    // large, as in the next case, the reason is kept and both limits are named.
    EXPECT_EQ(AttachmentLimits::summary({{"a.png", Refusal::Empty}, {"b.mov", Refusal::TooLarge}}),
              "2 files couldn't be attached.");
    EXPECT_EQ(AttachmentLimits::summary({{"a.png", Refusal::TooLarge}, {"b.mov", Refusal::TooLarge}}),
              "2 files are too large to attach (max 25 MB, or 200 MB for video).");
}

namespace {

// A small picture as the bytes of the given format. They stay empty if Qt has no writer for it, so
// the TIFF round needs that image plugin.
QByteArray encoded(const char* format)
{
    // Width and height differ, and the size differs from the other picture used below, so the size
    // alone identifies it after decoding.
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

TEST(PasteReader, FilesFirstThenTextThenPictures)
{
    const QByteArray png = encoded("PNG");
    const QUrl file = QUrl::fromLocalFile("/tmp/report.pdf");
    struct Case {
        const char* what;
        std::function<void(QMimeData&)> fill;
        // No value means that the paste is not one of files; an empty list would be a different
        // answer.
        std::optional<QList<IncomingFile>> expected;
    };
    const QList<Case> cases{
        {"file URLs and text", [&](QMimeData& m) { m.setUrls({file, QUrl::fromLocalFile("/tmp/b.png")}); m.setText("words"); },
         QList<IncomingFile>{IncomingFile::fromUrl(file), IncomingFile::fromUrl(QUrl::fromLocalFile("/tmp/b.png"))}},
        {"a web address and its text", [](QMimeData& m) { m.setUrls({QUrl("https://example.com")}); m.setText("https://example.com"); },
         std::nullopt},
        {"PNG alone", [&](QMimeData& m) { m.setData("image/png", png); },
         QList<IncomingFile>{IncomingFile::fromData("image.png", png)}},
        {"PNG and text", [&](QMimeData& m) { m.setData("image/png", png); m.setText("caption"); }, std::nullopt},
        {"PNG and an empty text", [&](QMimeData& m) { m.setData("image/png", png); m.setText(""); },
         QList<IncomingFile>{IncomingFile::fromData("image.png", png)}},
        {"HTML only", [](QMimeData& m) { m.setHtml("<img src=\"file:///etc/passwd\">"); }, std::nullopt},
        {"undecodable TIFF", [](QMimeData& m) { m.setData("image/tiff", "not a tiff"); }, std::nullopt},
        {"nothing", [](QMimeData&) {}, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new object for each case, so that no format is left over from the one before.
        QMimeData mime;
        c.fill(mime);
        EXPECT_EQ(PasteReader::readFiles(mime), c.expected) << c.what;
    }

    // TIFF (and any other picture format) comes out as PNG named image.png.
    for (const char* format : {"TIFF", "BMP"}) {
        QMimeData mime;
        // Qt's writer is given the format in capitals, while the MIME type needs it in small
        // letters: "TIFF" becomes "image/tiff".
        mime.setData(QStringLiteral("image/") + QString::fromLatin1(format).toLower(), encoded(format));
        const auto files = PasteReader::readFiles(mime);
        ASSERT_TRUE(files && files->size() == 1) << format;
        EXPECT_EQ(files->first().name, "image.png");
        // Naming the format makes the decoder accept PNG only. Bytes passed through unconverted
        // would give a null image, and the size check would fail.
        const QImage decoded = QImage::fromData(files->first().data, "PNG");
        EXPECT_EQ(decoded.size(), QSize(4, 3)) << format;
    }

    // A drawing another program put there (from any page) is never drawn:
    // QtSvg would open the picture of this computer it names, and its pixels
    // would be sent. Offered beside a picture, the picture is taken.
    test::TempDir dir;
    QImage local(6, 5, QImage::Format_ARGB32);
    local.fill(Qt::blue);
    // The picture has to exist on disk; otherwise the refusal below could come merely from a
    // reference that leads nowhere.
    ASSERT_TRUE(local.save(dir.filePath("local.png"), "PNG"));
    const QByteArray drawing = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                               "width='6' height='5'><image width='6' height='5' xlink:href='"
                               + QFile::encodeName(dir.filePath("local.png")) + "'/></svg>";
    QMimeData svg;
    svg.setData("image/svg+xml", drawing);
    EXPECT_EQ(PasteReader::readFiles(svg), std::nullopt);
    svg.setData("image/bmp", encoded("BMP"));
    const auto beside = PasteReader::readFiles(svg);
    ASSERT_TRUE(beside && beside->size() == 1);
    // 4 × 3 is the size of the BMP; 6 × 5 would mean that the drawing or the local picture had
    // been used.
    EXPECT_EQ(QImage::fromData(beside->first().data, "PNG").size(), QSize(4, 3));

    QMimeData drag;
    drag.setText("plain");
    EXPECT_FALSE(PasteReader::dragHasFiles(drag));
    drag.setUrls({QUrl("https://example.com")});
    EXPECT_FALSE(PasteReader::dragHasFiles(drag));
    // Replaces the web address. The text is still there, so a local file makes this a drag of
    // files even beside text.
    drag.setUrls({file});
    EXPECT_TRUE(PasteReader::dragHasFiles(drag));
}

} // namespace AttachmentLimitsTests
