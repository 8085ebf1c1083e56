#include "app/avatar/private/SamplePlayer.h"

#include "support/EventLoop.h"
#include "support/Needs.h"
#include "support/SoundServer.h"
#include "support/TempDir.h"

#include <QFile>

#include <cmath>

#include <gtest/gtest.h>

namespace SamplePlayerTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

// A short mono 16-bit WAV of a quiet tone.
QByteArray samplePlayerTestWav(int milliseconds)
{
    const int rate = 16000;
    const int samples = rate * milliseconds / 1000;
    QByteArray pcm;
    for (int i = 0; i < samples; ++i) {
        const qint16 value = qint16(2000 * std::sin(2 * M_PI * 440 * i / rate));
        pcm.append(char(value & 0xff));
        pcm.append(char((value >> 8) & 0xff));
    }
    const auto le32 = [](quint32 v) {
        const char bytes[] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
        return QByteArray(bytes, 4);
    };
    const auto le16 = [](quint16 v) {
        const char bytes[] = {char(v & 0xff), char((v >> 8) & 0xff)};
        return QByteArray(bytes, 2);
    };
    QByteArray wav = "RIFF" + le32(36 + quint32(pcm.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1)
        + le32(rate) + le32(rate * 2) + le16(2) + le16(16) + "data" + le32(quint32(pcm.size()));
    return wav + pcm;
}

} // namespace

TEST(SamplePlayerTest, TheSystemPlayerPlaysASampleToItsEnd)
{
    if (const QString why = useOwnSoundServer(); !why.isEmpty())
        PELMAR_NEEDS("a sound server of the tests' own") << why.toStdString();
    SampleModule* module = SampleModule::shared();
    ASSERT_NE(module, nullptr) << "the samples module is built beside the application";
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(samplePlayerTestWav(150));
    file.close();

    SamplePlayer player;
    player.play(QUrl::fromLocalFile(path), QStringLiteral("v1"));
    EXPECT_EQ(player.playing(), QStringLiteral("v1"));
    EXPECT_TRUE(waitUntil([&] { return !player.playing(); }, 10000)) << "the end of the sample stops the player";
}

} // namespace SamplePlayerTests
