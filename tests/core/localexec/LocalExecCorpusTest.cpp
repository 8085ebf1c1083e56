// Replays the local-exec parser's corpus (fuzz/corpus/localexec): each file
// is a request stream, fed in many seeded random chunkings and with two
// caps; every chunking must give the events of the whole stream. Under the
// sanitizers a framing regression fails here, not only under scripts/fuzz.
#include "fuzz/LocalExecFrames.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <random>

namespace LocalExecCorpusTests {

using namespace pelmar;

TEST(LocalExecCorpus, EveryChunkingGivesTheEventsOfTheWholeStream)
{
    const QDir corpus(QStringLiteral(PELMAR_SOURCE_DIR "/fuzz/corpus/localexec"));
    const QFileInfoList files = corpus.entryInfoList(QDir::Files);
    ASSERT_GE(files.size(), 10) << "corpus missing at " << corpus.path().toStdString();
    std::mt19937 random(20240611);
    int frames = 0, tooLarge = 0;
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray stream = file.readAll();
        for (const qint64 cap : {qint64(4096), LocalExec::maxFrameBytes}) {
            const auto expected = fuzz::expectedEvents(stream, cap);
            for (const auto& event : expected) {
                frames += event.kind == LocalExecEventParser::Event::Kind::Frame;
                tooLarge += event.kind == LocalExecEventParser::Event::Kind::TooLarge;
            }
            for (int round = 0; round < 40; ++round) {
                std::uniform_int_distribution<qsizetype> size(1, round < 20 ? 8 : 5000);
                LocalExecEventParser parser(cap);
                QList<LocalExecEventParser::Event> events;
                for (qsizetype i = 0; i < stream.size();) {
                    const qsizetype n = size(random);
                    events += parser.feed(QByteArrayView(stream).sliced(i, std::min(n, stream.size() - i)));
                    i += n;
                }
                ASSERT_EQ(events, expected) << info.fileName().toStdString() << " cap " << cap << " round " << round;
            }
        }
    }
    // The corpus exercises both kinds: a parser that dropped everything
    // would pass the comparison above.
    EXPECT_GT(frames, 20);
    EXPECT_GT(tooLarge, 2);
}

} // namespace LocalExecCorpusTests
