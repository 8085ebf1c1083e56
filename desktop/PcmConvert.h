#pragma once

#include <QByteArray>

namespace pelmar {

// Turns audio between the voice service's form (16-bit mono PCM) and what a
// sound device takes, when the device can't take that form itself.
namespace PcmConvert {

enum class Sample { UInt8, Int16, Int32, Float };

struct Format {
    Sample sample = Sample::Int16;
    int channels = 1;
    int rate = 16'000;
    bool operator==(const Format&) const = default;
};

int bytesPerFrame(const Format& format);

// Mixes the channels down and resamples (linearly) to 16-bit mono at `rate`.
QByteArray toMono16(const QByteArray& data, const Format& from, int rate);
// 16-bit mono at `rate` into `to`, the same signal on every channel.
QByteArray fromMono16(const QByteArray& pcm, int rate, const Format& to);

} // namespace PcmConvert

} // namespace pelmar
