// Replays the SVG logos' fuzz corpus (fuzz/corpus/svglogo) as its target
// runs it: each input gives no logo or a rebuilt one that names nothing
// outside itself and rebuilds as itself, and what QtSvg is handed draws.
#include "fuzz/SvgLogoInputs.h"

#include "app/state/RemoteLogos.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace SvgLogoCorpusTests {

using namespace pelmar;

TEST(SvgLogoCorpus, EveryInputGivesNoLogoOrOneThatNamesNothingOutside)
{
    const QDir corpus(QStringLiteral(PELMAR_SOURCE_DIR "/fuzz/corpus/svglogo"));
    const QFileInfoList files = corpus.entryInfoList(QDir::Files);
    ASSERT_GE(files.size(), 10) << "corpus missing at " << corpus.path().toStdString();
    int kept = 0;
    int refused = 0;
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << info.fileName().toStdString();
        const QByteArray input = file.readAll();
        EXPECT_STREQ(fuzz::svgLogoFault(input), "") << info.fileName().toStdString();
        if (SvgLogo::rebuilt(input)) {
            ++kept;
            (void)RemoteLogos::drawSVG(input);
        } else {
            ++refused;
        }
    }
    // A corpus of only refusals (or only logos) would test half the rule.
    EXPECT_GE(kept, 3);
    EXPECT_GE(refused, 3);
}

} // namespace SvgLogoCorpusTests
