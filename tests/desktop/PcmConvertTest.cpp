#include "desktop/PcmConvert.h"

#include <QtEndian>
#include <QList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace PcmConvertTests {

using namespace pelmar;
using PcmConvert::Format;
using PcmConvert::Sample;

namespace {

QList<qint16> samples(const QByteArray& pcm)
{
    QList<qint16> out;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        out.append(qFromLittleEndian<qint16>(pcm.constData() + i));
    return out;
}

} // namespace

TEST(PcmConvert, TheServicesOwnFormPassesUntouched)
{
    const QByteArray pcm("\x01\x02\x03\x04\x05", 5);
    EXPECT_EQ(PcmConvert::toMono16(pcm, {Sample::Int16, 1, 16'000}, 16'000), pcm.left(4));
    EXPECT_EQ(PcmConvert::fromMono16(pcm, 16'000, {Sample::Int16, 1, 16'000}), pcm.left(4));
}

TEST(PcmConvert, StereoFloatAt48kBecomesMonoAt16k)
{
    // 480 frames of a 1 kHz tone, left and right opposite halves.
    QByteArray data(480 * 2 * 4, Qt::Uninitialized);
    for (int f = 0; f < 480; ++f) {
        const float value = float(std::sin(2 * M_PI * 1000 * f / 48'000.0));
        const float left = value, right = value * 0.5f;
        std::memcpy(data.data() + f * 8, &left, 4);
        std::memcpy(data.data() + f * 8 + 4, &right, 4);
    }
    const QList<qint16> mono = samples(PcmConvert::toMono16(data, {Sample::Float, 2, 48'000}, 16'000));
    ASSERT_EQ(mono.size(), 160);
    for (int i = 0; i < 160; ++i) {
        const double expected = std::sin(2 * M_PI * 1000 * (i * 3) / 48'000.0) * 0.75 * 32767;
        EXPECT_NEAR(mono[i], expected, 2) << i;
    }
}

TEST(PcmConvert, MonoGoesOutOnEveryChannel)
{
    QByteArray pcm(4, Qt::Uninitialized);
    qToLittleEndian(qint16(16'384), pcm.data());
    qToLittleEndian(qint16(-16'384), pcm.data() + 2);
    const QByteArray out = PcmConvert::fromMono16(pcm, 16'000, {Sample::Int32, 2, 16'000});
    ASSERT_EQ(out.size(), 16);
    EXPECT_EQ(qFromLittleEndian<qint32>(out.constData()), qFromLittleEndian<qint32>(out.constData() + 4));
    EXPECT_NEAR(qFromLittleEndian<qint32>(out.constData()) / 2147483647.0, 0.5, 1e-4);
    EXPECT_NEAR(qFromLittleEndian<qint32>(out.constData() + 8) / 2147483647.0, -0.5, 1e-4);

    const QByteArray up = PcmConvert::fromMono16(pcm, 16'000, {Sample::UInt8, 1, 48'000});
    EXPECT_EQ(up.size(), 6);
}

} // namespace PcmConvertTests
