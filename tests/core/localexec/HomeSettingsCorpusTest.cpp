// Replays the corpus of the sandbox home's settings (fuzz/corpus/npmrc):
// each file, read as npm's, git's and Cargo's, is written anew as what
// reads back as itself and keeps no credential. Under the sanitizers a
// regression fails here, not only under scripts/fuzz.
#include "fuzz/HomeSettingsInputs.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace HomeSettingsCorpusTests {

using namespace pelmar;

TEST(HomeSettingsCorpus, EveryFileIsWrittenAnewSoundly)
{
    const QDir corpus(QStringLiteral(PELMAR_SOURCE_DIR "/fuzz/corpus/npmrc"));
    const QFileInfoList files = corpus.entryInfoList(QDir::Files);
    ASSERT_GE(files.size(), 10) << "corpus missing at " << corpus.path().toStdString();
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_STREQ(fuzz::homeSettingsFault(file.readAll()), "") << info.fileName().toStdString();
    }
}

} // namespace HomeSettingsCorpusTests
