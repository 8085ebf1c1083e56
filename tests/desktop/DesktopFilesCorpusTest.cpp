// Replays the desktop files' fuzz corpus (fuzz/corpus/desktopfiles) as its
// target runs it: every mimeapps.list is rewritten keeping its other lines
// and read back naming Pelmar's handler, and every program path gives an
// entry that reads back as it, or none.
#include "fuzz/DesktopFileInputs.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace DesktopFilesCorpusTests {

using namespace pelmar;

TEST(DesktopFilesCorpus, EveryInputKeepsTheFilesLinesAndReadsBack)
{
    const QDir corpus(QStringLiteral(PELMAR_SOURCE_DIR "/fuzz/corpus/desktopfiles"));
    const QFileInfoList files = corpus.entryInfoList(QDir::Files);
    ASSERT_GE(files.size(), 10) << "corpus missing at " << corpus.path().toStdString();
    test::TempDir dir;
    int entries = 0;
    int refused = 0;
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << info.fileName().toStdString();
        const QByteArray input = file.readAll();
        EXPECT_STREQ(fuzz::desktopFileFault(input, dir.filePath("mimeapps.list")), "") << info.fileName().toStdString();
        if (input.startsWith("exec:"))
            ++(DesktopEntry::carries(QString::fromUtf8(input.mid(5))) ? entries : refused);
    }
    // Both paths an entry carries and paths it refuses are there.
    EXPECT_GE(entries, 2);
    EXPECT_GE(refused, 2);
}

} // namespace DesktopFilesCorpusTests
