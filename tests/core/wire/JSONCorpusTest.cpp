// Replays the JSON reader's fuzz corpus (fuzz/corpus/json): the inputs that
// once crashed it or read numbers wrong, and what fuzzing found worth
// keeping. Under the sanitizers a regression fails here, not only when
// someone runs scripts/fuzz.
#include "core/wire/JSON.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace JSONCorpusTests {

using pelmar::JSON;
using pelmar::JSONError;

TEST(JSONCorpus, EveryInputReadsOrFailsCleanlyAndAValueReadsBackEqual)
{
    const QDir corpus(QStringLiteral(PELMAR_SOURCE_DIR "/fuzz/corpus/json"));
    const QFileInfoList files = corpus.entryInfoList(QDir::Files);
    ASSERT_GE(files.size(), 100) << "corpus missing at " << corpus.path().toStdString();
    int read = 0;
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << info.fileName().toStdString();
        try {
            const JSON value = JSON::parseData(file.readAll());
            ++read;
            EXPECT_EQ(JSON::parseData(value.encodedData()), value) << info.fileName().toStdString();
        } catch (const JSONError&) {
        }
    }
    // Both kinds are there: a reader that refused everything would pass above.
    EXPECT_GT(read, 0);
    EXPECT_LT(read, files.size());
}

} // namespace JSONCorpusTests
