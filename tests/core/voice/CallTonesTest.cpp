/*
 * Checks the generated call sounds at two levels: the float samples of the ring and the end chime,
 * and the bytes of the WAV files made from them. Expected samples are recomputed from the sine
 * formulas at 44,100 samples per second, and header fields are read back at their byte offsets.
 * The last test ties both together by comparing the ready-made files with freshly encoded ones.
 */
#include "core/voice/CallTones.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace CallTonesTests {

using namespace pelmar;

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

// Neither reader checks bounds, so the tests assert the array's size before reading.
quint32 u32(const QByteArray& data, int at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

qint16 s16(const QByteArray& data, int at)
{
    return qFromLittleEndian<qint16>(data.constData() + at);
}

} // namespace

TEST(CallTones, OneRingCycleIsToneThenSilence)
{
    const QList<float> ring = CallTones::ring(1, 1);
    // 52,920 samples are 1.2 s: 0.8 s of tone up to sample 35,280, then 0.4 s of silence.
    ASSERT_EQ(ring.size(), 52'920);
    EXPECT_EQ(ring[0], 0.0f);
    // Sample 2646 lies 0.06 s in, where the tone is at full volume. Halving the sum of the two
    // sines keeps it within -1 to 1.
    const double t = 2646.0 / 44100;
    EXPECT_FLOAT_EQ(ring[2646], float((std::sin(twoPi * 440 * t) + std::sin(twoPi * 480 * t)) / 2));
    for (qsizetype i = 35'280; i < 52'920; ++i)
        ASSERT_EQ(ring[i], 0.0f) << i;

    EXPECT_EQ(CallTones::ring(7, 0.1f).size(), 370'440);
    EXPECT_TRUE(CallTones::ring(0, 1).isEmpty());
    EXPECT_TRUE(CallTones::ring(-3, 1).isEmpty());
}

TEST(CallTones, TheEndChimeIsTwoNotesEachWithItsGap)
{
    const QList<float> chime = CallTones::endTone(1);
    // Each note takes 7,497 samples: 5,733 of sound (0.13 s) and 1,764 of gap (0.04 s).
    ASSERT_EQ(chime.size(), 14'994);
    // The note rises linearly over 529.2 samples (0.012 s), so sample 529 is just short of full
    // level.
    EXPECT_FLOAT_EQ(chime[529], float(std::sin(twoPi * 784 * 529 / 44100) * 529 / 529.2));
    // The fall reaches about a thousandth of the level at the note's end.
    EXPECT_LE(std::abs(chime[5732]), 0.0011f);
    for (qsizetype i = 5'733; i < 7'497; ++i)
        ASSERT_EQ(chime[i], 0.0f) << i;
    // The second note starts at 7,497, so this is its sample 1, at 1/529.2 of the level.
    EXPECT_FLOAT_EQ(chime[7'498], float(std::sin(twoPi * 523.25 / 44100) / 529.2));
}

TEST(CallTones, WAVHoldsSixteenBitMonoSamples)
{
    const QByteArray empty = CallTones::wav({});
    ASSERT_EQ(empty.size(), 44);
    EXPECT_EQ(empty.left(4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36.
    EXPECT_EQ(u32(empty, 4), 36u);
    EXPECT_EQ(empty.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(empty, 16), 16u);
    EXPECT_EQ(s16(empty, 20), 1);
    EXPECT_EQ(s16(empty, 22), 1);
    EXPECT_EQ(u32(empty, 24), 44'100u);
    EXPECT_EQ(u32(empty, 28), 88'200u);
    EXPECT_EQ(s16(empty, 32), 2);
    EXPECT_EQ(s16(empty, 34), 16);
    EXPECT_EQ(empty.mid(36, 4), "data");
    EXPECT_EQ(u32(empty, 40), 0u);

    // Four samples make 8 data bytes. Out-of-range values are clamped, 0.5 * 32767 = 16383.5 is
    // truncated, and NaN comes out as full positive level.
    const QByteArray three = CallTones::wav({1.5f, -2.0f, 0.5f, std::numeric_limits<float>::quiet_NaN()});
    ASSERT_EQ(three.size(), 52);
    EXPECT_EQ(u32(three, 4), 44u);
    EXPECT_EQ(u32(three, 40), 8u);
    EXPECT_EQ(s16(three, 44), 32767);
    EXPECT_EQ(s16(three, 46), -32767);
    EXPECT_EQ(s16(three, 48), 16383);
    EXPECT_EQ(s16(three, 50), 32767);
}

TEST(CallTones, SampleCountsPastTheFormatsSizesGiveNoFile)
{
    // The RIFF size is a 32-bit field holding 36 + 2 * count. This count gives 4,294,967,294,
    // which fits; one more gives exactly 2^32.
    EXPECT_TRUE(CallTones::fitsWAV(2'147'483'629));
    EXPECT_FALSE(CallTones::fitsWAV(2'147'483'630));
    EXPECT_FALSE(CallTones::fitsWAV(-1));
}

TEST(CallTones, FilesAreMadeOncePerCountAndVolume)
{
    const QByteArray first = CallTones::ringWAV(2, CallTones::ringVolume);
    EXPECT_EQ(first, CallTones::wav(CallTones::ring(2, CallTones::ringVolume)));
    // Equal data pointers show that the bytes are shared and not built again. Holding first keeps
    // its buffer alive, so a new one couldn't land at the same address.
    EXPECT_EQ(CallTones::ringWAV(2, CallTones::ringVolume).constData(), first.constData());
    EXPECT_NE(CallTones::ringWAV(1, CallTones::ringVolume), first);
    EXPECT_EQ(CallTones::endToneWAV(CallTones::endVolume), CallTones::wav(CallTones::endTone(CallTones::endVolume)));
}

} // namespace CallTonesTests
