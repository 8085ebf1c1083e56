#include "desktop/PcmConvert.h"

#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pelmar::PcmConvert {

namespace {

int sampleBytes(Sample sample)
{
    switch (sample) {
    case Sample::UInt8:
        return 1;
    case Sample::Int16:
        return 2;
    case Sample::Int32:
    case Sample::Float:
        return 4;
    }
    return 2;
}

float readSample(const char* at, Sample sample)
{
    switch (sample) {
    case Sample::UInt8:
        return (float(quint8(*at)) - 128.0f) / 128.0f;
    case Sample::Int16:
        return float(qFromLittleEndian<qint16>(at)) / 32768.0f;
    case Sample::Int32:
        return float(double(qFromLittleEndian<qint32>(at)) / 2147483648.0);
    case Sample::Float: {
        float value;
        std::memcpy(&value, at, 4);
        return std::isfinite(value) ? value : 0.0f;
    }
    }
    return 0;
}

void writeSample(char* at, Sample sample, float value)
{
    value = std::clamp(value, -1.0f, 1.0f);
    switch (sample) {
    case Sample::UInt8:
        *at = char(quint8(std::lround(value * 127.0f + 128.0f)));
        return;
    case Sample::Int16:
        qToLittleEndian(qint16(std::lround(value * 32767.0f)), at);
        return;
    case Sample::Int32:
        qToLittleEndian(qint32(std::llround(double(value) * 2147483647.0)), at);
        return;
    case Sample::Float:
        std::memcpy(at, &value, 4);
        return;
    }
}

QList<float> resample(const QList<float>& in, int fromRate, int toRate)
{
    if (fromRate == toRate || in.isEmpty() || fromRate <= 0 || toRate <= 0)
        return in;
    const qsizetype count = qsizetype(std::llround(double(in.size()) * toRate / fromRate));
    QList<float> out(count);
    const double step = double(fromRate) / toRate;
    for (qsizetype i = 0; i < count; ++i) {
        const double position = i * step;
        const qsizetype left = std::min(qsizetype(position), in.size() - 1);
        const qsizetype right = std::min(left + 1, in.size() - 1);
        const float weight = float(position - double(left));
        out[i] = in[left] * (1.0f - weight) + in[right] * weight;
    }
    return out;
}

} // namespace

int bytesPerFrame(const Format& format)
{
    return sampleBytes(format.sample) * std::max(format.channels, 1);
}

QByteArray toMono16(const QByteArray& data, const Format& from, int rate)
{
    if (from == Format{Sample::Int16, 1, rate})
        return data.left(data.size() / 2 * 2);
    const int frame = bytesPerFrame(from);
    const int size = sampleBytes(from.sample);
    const int channels = std::max(from.channels, 1);
    const qsizetype frames = data.size() / frame;
    QList<float> mono(frames);
    for (qsizetype f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += readSample(data.constData() + f * frame + c * size, from.sample);
        mono[f] = sum / channels;
    }
    const QList<float> out = resample(mono, from.rate, rate);
    QByteArray pcm(out.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < out.size(); ++i)
        writeSample(pcm.data() + i * 2, Sample::Int16, out[i]);
    return pcm;
}

QByteArray fromMono16(const QByteArray& pcm, int rate, const Format& to)
{
    if (to == Format{Sample::Int16, 1, rate})
        return pcm.left(pcm.size() / 2 * 2);
    QList<float> mono(pcm.size() / 2);
    for (qsizetype i = 0; i < mono.size(); ++i)
        mono[i] = readSample(pcm.constData() + i * 2, Sample::Int16);
    const QList<float> out = resample(mono, rate, to.rate);
    const int frame = bytesPerFrame(to);
    const int size = sampleBytes(to.sample);
    QByteArray data(out.size() * frame, Qt::Uninitialized);
    for (qsizetype f = 0; f < out.size(); ++f) {
        for (int c = 0; c < std::max(to.channels, 1); ++c)
            writeSample(data.data() + f * frame + c * size, to.sample, out[f]);
    }
    return data;
}

} // namespace pelmar::PcmConvert
