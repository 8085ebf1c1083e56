/*
 * Checks how the store reads files that belong to a chat: whole contents, short facts and
 * previews. Contents come in pieces from the backend, with one single read as the way out when the
 * first piece is empty. Files the user sent are kept by the store and answer every kind of read
 * without a backend call. Every read has its own limit, and the tests place sizes just at or just
 * above it.
 */
#include "StoreFixture.h"

#include "core/gateway/GatewayError.h"
#include "core/transcript/FileLine.h"

#include <QFile>
#include <QTemporaryDir>

using namespace pelmar;
using namespace pelmar::test;

namespace {

// Every test starts connected. Those that need a store without a backend call resetAll themselves.
class AppStoreFiles : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        connect();
    }

    // The fill letter marks which piece a byte came from, so the last byte of a joined file shows
    // that the last piece was put at the end.
    static QByteArray bytes(qint64 size, char fill) { return QByteArray(size, fill); }

    // Builds one answer to a piece request. Without a total the key is left out altogether, not
    // sent as null.
    static JSON chunk(const QByteArray& piece, std::optional<qint64> total)
    {
        JSON::Object object{{"bytesBase64", QString::fromLatin1(piece.toBase64())}};
        if (total)
            object.insert("totalSize", *total);
        return JSON(object);
    }

    // Lists the offsets in call order, which shows both how many pieces were asked for and where
    // each began. Every recorded call under the key must carry a whole-number offset, since the
    // value is used unchecked.
    QList<qint64> offsets(const QString& key) const
    {
        QList<qint64> result;
        for (const JSON& args : backend->argsOf(key))
            result.append(*args.value(u"offset")->intValue());
        return result;
    }
};

TEST_F(AppStoreFiles, LargeFilesComeInFourMebibytePiecesUpToTheCap)
{
    // 9 MiB needs three pieces of 4, 4 and 1 MiB, starting at 0, 4194304 and 8388608. The last
    // request still asks for the full piece length although only 1 MiB is left.
    const qint64 total = 9 * 1024 * 1024;
    backend->answer("rpc:readAttachmentChunk", chunk(bytes(AppStore::fileChunkBytes, 'a'), total));
    backend->answer("rpc:readAttachmentChunk", chunk(bytes(AppStore::fileChunkBytes, 'b'), total));
    backend->answer("rpc:readAttachmentChunk", chunk(bytes(1024 * 1024, 'c'), total));
    // The file URL becomes a plain path before it is sent: the scheme goes and %20 turns into a
    // space.
    const auto read = run(store->readAttachmentImage("file:///home/box/out/big%20file.bin", "a1", 60 * 1024 * 1024, true));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), total);
    EXPECT_EQ(read->back(), 'c');
    EXPECT_EQ(offsets("rpc:readAttachmentChunk"), (QList<qint64>{0, 4194304, 8388608}));
    EXPECT_EQ(backend->lastArgs("rpc:readAttachmentChunk"), JSON::object({{"path", "/home/box/out/big file.bin"},
                                                                          {"agentId", "a1"},
                                                                          {"offset", 8388608},
                                                                          {"length", 4194304}}));
    EXPECT_EQ(backend->count("rpc:readAttachmentImage"), 0);

    // The cap is checked between pieces.
    backend->answer("rpc:readAttachmentChunk", chunk(bytes(AppStore::fileChunkBytes, 'a'), total));
    // With a cap of 100 the first piece is already past the limit, so no second one is asked for.
    // The piece is returned whole, all 4194304 bytes, and is not cut down to 100.
    EXPECT_EQ(run(store->readAttachmentImage("/box/big", "a1", 100, true))->size(), AppStore::fileChunkBytes);
}

TEST_F(AppStoreFiles, AFailedPieceKeepsWhatCameAndAnEmptyStartFallsBackToOneRead)
{
    backend->answer("rpc:readAttachmentChunk", chunk(bytes(AppStore::fileChunkBytes, 'a'), 9 * 1024 * 1024));
    // The second piece fails after 4 MiB have arrived. The caller gets those bytes instead of
    // nothing, and the single read is not tried.
    backend->fail("rpc:readAttachmentChunk", GatewayError("gone", true));
    const auto partial = run(store->readAttachmentImage("/box/big", "a1", 60 * 1024 * 1024, true));
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->size(), 4194304);
    EXPECT_EQ(backend->count("rpc:readAttachmentImage"), 0);

    // No bytes in the first piece: one single read, through the waking call.
    backend->answer("rpc:readAttachmentChunk", JSON::object({{"totalSize", 5}}));
    // The answer is queued under the rpc key and still serves the call made as rpcAwake. Recorded
    // calls keep the two names apart, which is why the rpc count is still 0 at the end of this
    // test.
    backend->answer("rpc:readAttachmentImage", JSON::object({{"dataUrl", "data:image/png;base64,aGVsbG8="}}));
    EXPECT_EQ(run(store->readAttachmentImage("docs/pic.png", "a1", 1000, false)), QByteArray("hello"));
    EXPECT_EQ(backend->lastArgs("rpcAwake:readAttachmentImage"), JSON::object({{"path", "docs/pic.png"}}));

    // A failed first piece ends the read: nothing, and no single read.
    backend->fail("rpc:readAttachmentChunk", GatewayError("gone", true));
    EXPECT_FALSE(run(store->readAttachmentImage("/box/x", "a1", 1000, true)));
    EXPECT_EQ(backend->count("rpc:readAttachmentImage"), 0);
}

TEST_F(AppStoreFiles, SingleReadsDecodeTheTextAfterTheFirstComma)
{
    struct Case {
        JSON answer;
        std::optional<QByteArray> bytes;
    };
    // Whatever stands before the first comma is ignored, even when it does not mention base64. A
    // dataUrl that is not text is passed over in favour of url. Text without a comma, text that
    // does not decode and an object with neither key all give nothing.
    const QList<Case> cases = {
        {JSON("data:text/plain;base64,aGk="), QByteArray("hi")},
        {JSON::object({{"url", "data:,aGk="}}), QByteArray("hi")},
        {JSON::object({{"dataUrl", 4}, {"url", "x,aGk="}}), QByteArray("hi")},
        {JSON("no comma"), std::nullopt},
        {JSON("data:,not base64!"), std::nullopt},
        {JSON::object({}), std::nullopt},
    };
    for (const Case& c : cases) {
        backend->answer("rpc:readAttachmentImage", c.answer);
        // Only the single read is given an answer here, so the bytes can come from nowhere else.
        EXPECT_EQ(run(store->readAttachmentImage("/box/a", "a1", 0, true)), c.bytes)
            << c.answer.encodedData().toStdString();
    }
    backend->fail("rpc:readAttachmentImage", GatewayError("x", true));
    EXPECT_FALSE(run(store->readAttachmentImage("/box/a", "a1", 0, true)));
    // Neither the undecodable answers nor the failed call raise a banner; the caller just gets
    // nothing.
    EXPECT_FALSE(store->problem());
}

TEST_F(AppStoreFiles, FileFactsAreReadOnceAndFailuresAskAgain)
{
    backend->answer("rpc:readAttachmentText", JSON::object({{"kind", "text"}}));
    const AppStore::FileFacts facts = run(store->readAttachmentText("file:///box/notes.md", true));
    // The answer names a kind but no size, so the label says the file couldn't be read while the
    // text flag still follows the kind. It counts as an answer all the same and is kept: the same
    // question below causes no second call.
    EXPECT_EQ(facts, (AppStore::FileFacts{QStringLiteral("Couldn't read file"), true}));
    EXPECT_EQ(backend->lastArgs("rpc:readAttachmentText"), JSON::object({{"path", "/box/notes.md"}}));
    EXPECT_EQ(run(store->readAttachmentText("file:///box/notes.md", true)), facts);
    EXPECT_EQ(backend->count("rpc:readAttachmentText"), 1);

    backend->answer("rpc:readAttachmentText", JSON::object({{"bytes", 2048}, {"kind", "binary"}}));
    EXPECT_EQ(run(store->readAttachmentText("/box/a.bin", true)), (AppStore::FileFacts{FileLine::size(2048), false}));

    backend->fail("rpcAwake:readAttachmentText", GatewayError("asleep", true));
    // A failure gives empty facts and is not kept, so the same path is asked again right after and
    // then gets its real size.
    EXPECT_EQ(run(store->readAttachmentText("/box/b.txt", false)), AppStore::FileFacts{});
    backend->answer("rpcAwake:readAttachmentText", JSON::object({{"bytes", 3}, {"kind", "text"}}));
    EXPECT_EQ(run(store->readAttachmentText("/box/b.txt", false)), (AppStore::FileFacts{FileLine::size(3), true}));

    store->resetAll();
    EXPECT_EQ(run(store->readAttachmentText("/box/b.txt", false)), AppStore::FileFacts{}) << "the reset forgets";
}

TEST_F(AppStoreFiles, PreviewsAskTheSizeFirstAndStopAboveTwentyFiveMebibytes)
{
    // The limit is 25 * 1024 * 1024 = 26214400 bytes, and this file is one byte over. The size
    // comes from a request of length 0, so it is turned down without any content being read.
    backend->answer("rpc:readAttachmentChunk", JSON::object({{"totalSize", 26214401}}));
    EXPECT_EQ(run(store->readPreview("/box/huge.mov", "a1")), AppStore::PreviewRead::tooLarge(26214401));
    EXPECT_EQ(backend->count("rpc:readAttachmentChunk"), 1);
    EXPECT_EQ(backend->lastArgs("rpc:readAttachmentChunk"),
              JSON::object({{"path", "/box/huge.mov"}, {"agentId", "a1"}, {"offset", 0}, {"length", 0}}));

    // Exactly at the limit is still allowed. This preview takes two calls, one for the size and
    // one for the content, which makes three with the call above. The piece gives its own total of
    // 3, so reading ends there.
    backend->answer("rpc:readAttachmentChunk", JSON::object({{"totalSize", 26214400}}));
    backend->answer("rpc:readAttachmentChunk", chunk("pdf", 3));
    EXPECT_EQ(run(store->readPreview("/box/fits.pdf", "a1")), AppStore::PreviewRead::ready("pdf"));
    EXPECT_EQ(backend->count("rpc:readAttachmentChunk"), 3);

    // Two failures are queued, so that the size question and a read after it can both fail.
    backend->fail("rpc:readAttachmentChunk", GatewayError("x", true));
    backend->fail("rpc:readAttachmentChunk", GatewayError("x", true));
    EXPECT_EQ(run(store->readPreview("/box/gone", "a1")), AppStore::PreviewRead::missing());
}

TEST_F(AppStoreFiles, SentFilesNeedNoCallEvenWithoutABackend)
{
    store->resetAll();
    // One file can be kept under several keys: its pending name and its path on the box both lead
    // to the same bytes.
    store->keepSentFile({"pending-0", "/home/box/attachments/a.txt"}, "héllo");
    store->keepSentFile({"pending-1"}, QByteArray(26214401, 'x'));
    // These two bytes are not valid UTF-8, so the facts below say it is not text.
    store->keepSentFile({"pending-2"}, QByteArray("\xff\xfe", 2));
    const int before = backend->calls.size();

    EXPECT_EQ(run(store->readAttachmentImage("/home/box/attachments/a.txt", "a1", 0, true)), QByteArray("héllo"));
    // A cap of 0 gave the whole file above, while a cap of 1 gives only the first byte. The size
    // is 6 for five letters because the accented one takes two bytes in UTF-8.
    EXPECT_EQ(run(store->readAttachmentImage("/home/box/attachments/a.txt", "a1", 1, true)), QByteArray("h"));
    EXPECT_EQ(run(store->readAttachmentText("pending-0", true)), (AppStore::FileFacts{FileLine::size(6), true}));
    EXPECT_EQ(run(store->readAttachmentText("pending-2", true)), (AppStore::FileFacts{FileLine::size(2), false}));
    EXPECT_EQ(run(store->readPreview("pending-1", "a1")), AppStore::PreviewRead::tooLarge(26214401));
    EXPECT_EQ(run(store->readPreview("pending-0", "a1")), AppStore::PreviewRead::ready("héllo"));
    EXPECT_EQ(backend->calls.size(), before);

    EXPECT_FALSE(run(store->readAttachmentImage("/elsewhere", "a1", 10, true)));
    EXPECT_EQ(run(store->readPreview("/elsewhere", "a1")), AppStore::PreviewRead::missing());
}

// A long film the user sent is read no further than each caller's cap: the
// file is sparse, so only a read past the cap would ever touch its gigabyte.
TEST_F(AppStoreFiles, ASentFileOnDiskIsReadNoFurtherThanTheCap)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("film.mp4");
    const qint64 size = 1024LL * 1024 * 1024;
    {
        // The inner block closes the file before the store opens it by its path.
        QFile film(path);
        ASSERT_TRUE(film.open(QIODevice::WriteOnly));
        ASSERT_TRUE(film.resize(size));
    }
    store->keepSentFile({"pending-film"}, FileSource::onDisk(path, size));
    const int before = backend->calls.size();

    // The cap is kept to the byte for a file on disk: 3 MiB + 1 is no multiple of a piece, and
    // exactly 3145729 bytes come back. Pieces from the backend, by contrast, are returned whole.
    const auto start = run(store->readAttachmentImage("pending-film", "a1", 3 * 1024 * 1024 + 1, false));
    ASSERT_TRUE(start);
    EXPECT_EQ(start->size(), 3 * 1024 * 1024 + 1);
    // The size is the one given when the file was kept. The flag is true although this is a film,
    // since its content is nothing but zero bytes, which are valid UTF-8.
    EXPECT_EQ(run(store->readAttachmentText("pending-film", true)), (AppStore::FileFacts{FileLine::size(size), true}));
    EXPECT_EQ(run(store->readPreview("pending-film", "a1")), AppStore::PreviewRead::tooLarge(size));
    EXPECT_EQ(backend->calls.size(), before);

    // A file that changed since it was chosen reads as nothing, not as less.
    ASSERT_TRUE(QFile::resize(path, 1024));
    // The file was kept with a size of 1 GiB and now has 1024 bytes. The cap of 4096 would allow
    // all of them, yet the mismatch makes the read give nothing.
    EXPECT_FALSE(run(store->readAttachmentImage("pending-film", "a1", 4096, false)));
}

} // namespace
