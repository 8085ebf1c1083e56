/*
 * Follows attachments from being staged in a chat's control to being shown in the strip above its
 * composer. Staging takes what there is room for, reads it on pool threads and hands the results
 * back as events, so tests wait for the count of open reads to reach zero before they look at
 * files or notices. Notices expire on a virtual clock, which the fixture moves. The later tests
 * call the picture and photo helpers directly, then check that the strip picks a chip or a tile by
 * the same rules and keeps its items by id.
 */
#include "app/composer/AttachmentStrip.h"
#include "app/composer/private/Attachments.h"
#include "app/state/ChatControl.h"
#include "app/state/OverlayFlags.h"
#include "core/base/Clock.h"

#include "support/EventLoop.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace StagingTests {

using namespace pelmar;
using namespace std::chrono_literals;
using Refusal = AttachmentLimits::Refusal;

struct StagingFixture : ::testing::Test {
    VirtualTime time;
    OverlayFlags flags;
    // Built from the clock and the flags, so it is declared after both and destroyed before them.
    // Held by pointer so that a test can destroy it while reads are still running.
    std::unique_ptr<ChatControl> control = std::make_unique<ChatControl>(time, &flags);
    test::TempDir dir;

    // Moves the clock first, then delivers the events that the due timers posted.
    void advance(std::chrono::milliseconds step)
    {
        time.advance(step);
        test::drainEvents();
    }
    // Longer than the five seconds a notice lives, so pending timers run out before the members
    // go. It touches only the clock, so it also works once a test has reset the control.
    void TearDown() override { advance(10s); }

    // Returns a value, so the check on opening can't be a fatal one. The bytes are flushed when
    // the QFile closes on return, before anyone uses the URL.
    QUrl file(const QString& name, const QByteArray& bytes)
    {
        QFile out(dir.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return QUrl::fromLocalFile(out.fileName());
    }
    // File i holds its own number as text. The default of -1 matches no index; files(7, 2) gives
    // f0.txt to f6.txt with f2.txt empty.
    QList<IncomingFile> files(int n, int emptyAt = -1)
    {
        QList<IncomingFile> list;
        for (int i = 0; i < n; ++i)
            list.append(IncomingFile::fromUrl(
                file(QStringLiteral("f%1.txt").arg(i), i == emptyAt ? QByteArray() : QByteArray::number(i))));
        return list;
    }
    // Reads run on real threads, so this waits in real time and not on the virtual clock. A
    // timeout ends only this function, and the test goes on to its own checks.
    void settle()
    {
        ASSERT_TRUE(test::waitUntil([&] { return control->reading() == 0; }));
        test::drainEvents();
    }
};

TEST_F(StagingFixture, SevenFilesStageSixThenTellOfTheSeventh)
{
    control->stage(files(7));
    // The limit is applied before reading: with room for six, the seventh file is never read.
    EXPECT_EQ(control->reading(), 6);
    // Nothing is said until the reads are back.
    EXPECT_FALSE(control->attachNotice());
    settle();
    ASSERT_EQ(control->staged().size(), 6);
    EXPECT_EQ(control->staged().first().name, "f0.txt");
    // Staged from disk: read only as it is sent.
    EXPECT_TRUE(control->staged().last().data.isOnDisk());
    EXPECT_EQ(control->staged().last().data.size(), 1);
    // The sixth file is f5.txt, whose content is the single character "5".
    EXPECT_EQ(control->staged().last().data.read(), "5");
    EXPECT_EQ(control->attachNotice(), "Only 6 attachments allowed — 1 wasn't added.");
}

// Of seven files, f6.txt falls to the limit before any read and f2.txt is then refused as empty,
// which leaves five. The place f2.txt gives up is not offered to f6.txt, and the notice names the
// refusal instead of the limit.
TEST_F(StagingFixture, AnEmptyFileAmongThemSaysOnlyItsOwnRefusal)
{
    control->stage(files(7, 2));
    settle();
    EXPECT_EQ(control->staged().size(), 5);
    EXPECT_EQ(control->attachNotice(), "\"f2.txt\" is empty, so it wasn't attached.");
}

TEST_F(StagingFixture, AFullStripReadsNothingAndSaysSoAtOnce)
{
    QList<StagedFile> six;
    for (int i = 0; i < 6; ++i)
        six.append(StagedFile{QString::number(i), "held.txt", "x"});
    // Fills the strip directly, so there is no room left. The notice is checked without settling
    // because no read has to come back first.
    control->setStaged(six);
    control->stage(files(1));
    EXPECT_EQ(control->reading(), 0);
    EXPECT_EQ(control->attachNotice(), "Only 6 attachments allowed — 1 wasn't added.");
}

TEST_F(StagingFixture, ReadFileNamesAndRefusesByTheRules)
{
    // A pasted picture without a name.
    EXPECT_EQ(ChatControl::readFile(IncomingFile::fromData({}, "png")),
              (ChatControl::ReadFile{"image.png", "png", std::nullopt}));
    // A 30 MB file is refused by its size, never read: unreadable, it would
    // otherwise be a failed read.
    const QString big = dir.filePath("big.bin");
    {
        QFile out(big);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Gives the file its 31457280 bytes of length without writing them.
        ASSERT_TRUE(out.resize(30LL * 1048576));
    }
    QFile::setPermissions(big, QFileDevice::Permissions());
    const ChatControl::ReadFile read = ChatControl::readFile(IncomingFile::fromUrl(QUrl::fromLocalFile(big)));
    EXPECT_EQ(read.refusal, Refusal::TooLarge);
    EXPECT_TRUE(read.data.isEmpty());
    // A file that is not there fails; the others of the batch go on.
    EXPECT_EQ(ChatControl::readFile(IncomingFile::fromUrl(QUrl::fromLocalFile(dir.filePath("gone.txt")))).refusal,
              Refusal::Failed);
    QList<IncomingFile> batch = files(2);
    // Placed between the two good files, so the test shows that a failure stops neither the one
    // before it nor the one after.
    batch.insert(1, IncomingFile::fromUrl(QUrl::fromLocalFile(dir.filePath("gone.txt"))));
    control->stage(batch);
    settle();
    EXPECT_EQ(control->staged().size(), 2);
    EXPECT_EQ(control->attachNotice(), "Couldn't attach \"gone.txt\".");
}

// The first notice would end at 5 s and the second, shown at 3 s, at 8 s. The checks fall at 5.5,
// 7.9 and 8.1 s, so a timer left over from the first would be caught at 5.5.
TEST_F(StagingFixture, ANewerNoticeLivesItsFullFiveSeconds)
{
    control->showAttachNotice("first");
    advance(3s);
    control->showAttachNotice("second");
    advance(2500ms);
    EXPECT_EQ(control->attachNotice(), "second");
    advance(2400ms);
    EXPECT_EQ(control->attachNotice(), "second");
    advance(200ms);
    EXPECT_FALSE(control->attachNotice());
}

TEST_F(StagingFixture, ReadsThatComeBackAfterTheControlWentAreDropped)
{
    ChatControl other(time, &flags);
    control->stage(files(3));
    other.stage({IncomingFile::fromUrl(file(QStringLiteral("kept.txt"), "kept"))});
    // Destroyed with its three reads possibly still under way.
    control.reset();
    // Every read finishes and posts what it read; the gone control's find
    // no one to hand it to, the living one's arrive: the other chat keeps
    // its own file and none of the gone one's.
    QThreadPool::globalInstance()->waitForDone();
    // Waiting for the pool only ends the reads; their results arrive with the events delivered
    // here.
    test::drainEvents();
    EXPECT_EQ(other.reading(), 0);
    ASSERT_EQ(other.staged().size(), 1);
    EXPECT_EQ(other.staged().first().name, "kept.txt");
    EXPECT_EQ(other.staged().first().data.read(), "kept");
    EXPECT_FALSE(other.attachNotice());
}

TEST_F(StagingFixture, UnstageRemovesOnlyThatFile)
{
    control->setStaged({StagedFile{"a", "a", "1"}, StagedFile{"b", "b", "2"}, StagedFile{"c", "c", "3"}});
    control->unstage("b");
    ASSERT_EQ(control->staged().size(), 2);
    // The middle file is gone and the last has moved up to index 1, so the order is kept.
    EXPECT_EQ(control->staged()[1].id, "c");
}

// --- Pictures and photos ------------------------------------------------------

QByteArray stagingImage(int w, int h, const char* format)
{
    QImage image(w, h, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so it is filled before it is encoded.
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

TEST(AttachmentsTest, PicturesAreKnownByTheirExtensionWhateverItsCase)
{
    EXPECT_TRUE(Attachments::isPicture("shot.PNG"));
    // HEIC is a picture format, but it is not among the extensions shown as pictures; the strip
    // therefore gives it a file chip.
    EXPECT_FALSE(Attachments::isPicture("photo.HEIC"));
    EXPECT_FALSE(Attachments::isPicture("README"));
    // Splits at the last dot, and the dot stays with the extension in its original case. A name
    // without a dot has an empty extension.
    EXPECT_EQ(Attachments::splitName("Report.final.PDF"), (std::pair<QString, QString>{"Report.final", ".PDF"}));
    EXPECT_EQ(Attachments::splitName("README"), (std::pair<QString, QString>{"README", ""}));
}

TEST(AttachmentsTest, ThumbnailsKeepTheirLongSideTo104Pixels)
{
    const QImage thumb = Attachments::pictureThumbnail(stagingImage(300, 3000, "PNG"));
    EXPECT_EQ(thumb.height(), 104);
    // 300 x 3000 scaled by 104/3000 is 10.4 pixels wide, so 11 allows for either rounding.
    EXPECT_LE(thumb.width(), 11);
    EXPECT_TRUE(Attachments::pictureThumbnail("not a picture").isNull());

    // An attached drawing is drawn through the SVG logos' gate: what its
    // document names (here a device that never ends) is never opened, and
    // the same drawing without it shows.
    const QByteArray drawing = "<svg xmlns='http://www.w3.org/2000/svg' width='4000' height='2000'>"
                               "<rect width='4000' height='2000' fill='red'/></svg>";
    const QImage drawn = Attachments::pictureThumbnail(drawing);
    // 4000 x 2000 scaled to a long side of 104 gives 52 for the other.
    EXPECT_EQ(drawn.size(), QSize(104, 52));
    // The centre pixel shows that the rectangle was really drawn and the image is not just blank
    // at the right size.
    EXPECT_EQ(drawn.pixelColor(52, 26), QColor(Qt::red));
    EXPECT_TRUE(Attachments::pictureThumbnail("<?xml-stylesheet type=\"text/css\" href=\"/dev/zero\"?>" + drawing).isNull());
}

TEST(AttachmentsTest, PhotosAreNamedInPickOrderAndOtherFormatsBecomeJpeg)
{
    test::TempDir dir;
    const auto put = [&](const QString& name, const QByteArray& bytes) {
        QFile out(dir.filePath(name));
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return QUrl::fromLocalFile(out.fileName());
    };
    // Five picks, one of them missing. It yields no file but still uses up its number, so c.tiff
    // becomes "Photo 3" and not "Photo 2".
    const QList<QUrl> picked{put("a.png", stagingImage(4, 4, "PNG")), QUrl::fromLocalFile(dir.filePath("gone.png")),
                             put("c.tiff", stagingImage(4, 4, "TIFF")), put("d.heic", "not decodable"),
                             put("e.png", {})};
    const QList<IncomingFile> files = Attachments::readPhotos(picked);
    ASSERT_EQ(files.size(), 4);
    EXPECT_EQ(files[0].name, "Photo 1.png");
    // A PNG passes through byte for byte, without being encoded again.
    EXPECT_EQ(files[0].data, stagingImage(4, 4, "PNG"));
    EXPECT_EQ(files[1].name, "Photo 3.jpg");
    QBuffer jpeg;
    // Set before opening, since QBuffer ignores setData while it is open.
    jpeg.setData(files[1].data);
    jpeg.open(QIODevice::ReadOnly);
    // Looks at the bytes, so a file merely renamed to .jpg would fail.
    EXPECT_EQ(QImageReader::imageFormat(&jpeg), "jpeg");
    // HEIC can't be decoded here: it keeps its bytes and its extension.
    EXPECT_EQ(files[2].name, "Photo 4.heic");
    EXPECT_EQ(files[2].data, "not decodable");
    // Sized before it is read: an empty one stays a reference that staging
    // refuses unread.
    EXPECT_EQ(files[3], IncomingFile::fromUrl(picked[4]));
}

TEST(AttachmentStripTest, ItemsByKindKeptByIdAndRemoveButtonsOutOfTheTabOrder)
{
    AttachmentStrip strip(Look::make(false));
    const StagedFile pdf{"1", "Report.final.PDF", QByteArray(2048, 'x')};
    const StagedFile heic{"2", "photo.HEIC", "x"};
    const StagedFile png{"3", "shot.PNG", stagingImage(300, 3000, "PNG")};
    strip.setFiles({pdf, heic, png});
    ASSERT_EQ(strip.items().size(), 3);
    auto* chip = qobject_cast<FileChip*>(strip.items()[0]);
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->stemText(), "Report.final");
    EXPECT_EQ(chip->extensionText(), ".PDF");
    // 2048 bytes divided by 1024.
    EXPECT_EQ(chip->sizeText(), "2.0 KB");
    EXPECT_EQ(chip->iconAsset(), "FileIcons/pdf");
    EXPECT_TRUE(qobject_cast<FileChip*>(strip.items()[1]));
    auto* tile = qobject_cast<PictureTile*>(strip.items()[2]);
    ASSERT_TRUE(tile);
    // The thumbnail is made after the tile exists, so it has to be waited for.
    ASSERT_TRUE(test::waitUntil([&] { return !tile->thumbnail().isNull(); }));
    EXPECT_EQ(tile->thumbnail().height(), 104);
    // Keeps the button out of the Tab order while it can still be clicked.
    EXPECT_EQ(tile->removeButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(tile->removeButton()->toolTip(), "Remove shot.PNG");
    // Removing the middle one keeps the others, thumbnail and all.
    strip.setFiles({pdf, png});
    ASSERT_EQ(strip.items().size(), 2);
    // The same object, moved from index 2 to 1: it was matched by its id, so its finished
    // thumbnail need not be made again.
    EXPECT_EQ(strip.items()[1], tile);
}

} // namespace StagingTests
