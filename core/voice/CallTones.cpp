/*
 * Synthesises the ring and the end chime as float samples, packs them into WAV bytes and caches
 * the result. ringWAV and endToneWAV go through cached, which runs the synthesis and wav only when
 * it finds no entry for the count and volume. The cache is the one piece of shared state; it sits
 * behind a lock and its entries are not removed.
 */
#include "core/voice/CallTones.h"

#include "core/base/LockedBox.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace pelmar::CallTones {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;
// Rise and fall add up to 5,733, the length of a note, so the fall reaches a thousandth just as
// the note ends.
constexpr double riseSamples = 529.2;
constexpr double fallSamples = 5'203.8;
// The chunk sizes are 32-bit: 36 + 2n must stay below 2^32.
constexpr qint64 maxWAVSamples = 2'147'483'629;

void putU32(char* at, quint32 value)
{
    qToLittleEndian(value, at);
}

void putU16(char* at, quint16 value)
{
    qToLittleEndian(value, at);
}

qint16 pcm(float x)
{
    // NaN must be caught here, as converting it to an integer is undefined; it becomes full scale.
    // An input of -1 gives -32767, and 0.5 gives 16383.
    if (std::isnan(x) || x >= 1.0f)
        return 32767;
    return qint16(std::trunc(double(std::max(x, -1.0f)) * 32767.0));
}

struct Key {
    int count;
    quint32 volume;
    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed)
{
    return qHashMulti(seed, key.count, key.volume);
}

LockedBox<QHash<Key, QByteArray>>& toneCache()
{
    static LockedBox<QHash<Key, QByteArray>> box;
    return box;
}

// The end chime's count in the cache: no ring has a negative count.
constexpr int endToneKey = -1;

QByteArray cached(int count, float volume, QByteArray (*make)(int, float))
{
    const Key key{count, std::bit_cast<quint32>(volume)};
    // A missing key gives a null array, which is how a miss is told; a result that is itself null
    // is made again on the next call.
    if (auto found = toneCache().withLock([&](auto& map) { return map.value(key); }); !found.isNull())
        return found;
    // Made outside the lock; two threads racing make the same bytes.
    QByteArray made = make(count, volume);
    toneCache().withLock([&](auto& map) { map.insert(key, made); });
    return made;
}

} // namespace

QList<float> ring(int count, float volume)
{
    if (count <= 0)
        return {};
    // Starts as silence, so only the tone part of each cycle is written. The count is widened
    // first because 40,580 cycles would overflow an int.
    QList<float> samples(qsizetype(count) * cycleSamples, 0.0f);
    float* out = samples.data();
    for (int c = 0; c < count; ++c) {
        float* cycle = out + qsizetype(c) * cycleSamples;
        for (int j = 0; j < toneSamples; ++j) {
            const double t = double(j) / sampleRate;
            const double mix = (std::sin(twoPi * 440 * t) + std::sin(twoPi * 480 * t)) / 2;
            // Rises from 0 to 1 over 2,646 samples and falls the same way at the end, so the tone
            // does not click; sample 1,323 is at half level.
            const double envelope =
                std::min({1.0, double(j) / rampSamples, double(toneSamples - j) / rampSamples});
            cycle[j] = float(double(volume) * envelope * mix);
        }
    }
    return samples;
}

QList<float> endTone(float volume)
{
    QList<float> samples;
    samples.reserve(2 * (noteSamples + noteGapSamples));
    for (double frequency : {784.0, 523.25}) {
        for (int i = 0; i < noteSamples; ++i) {
            const double t = double(i) / sampleRate;
            const double envelope =
                i < riseSamples ? i / riseSamples : std::pow(0.001, (i - riseSamples) / fallSamples);
            samples.append(float(double(volume) * std::sin(twoPi * frequency * t) * envelope));
        }
        samples.append(QList<float>(noteGapSamples, 0.0f));
    }
    return samples;
}

bool fitsWAV(qint64 samples)
{
    return samples >= 0 && samples <= maxWAVSamples;
}

QByteArray wav(const QList<float>& samples)
{
    const qint64 n = samples.size();
    if (!fitsWAV(n))
        return {};
    // Left uninitialised, so the writes below must cover all 44 header bytes. Three samples give a
    // RIFF size of 42, a data size of 6 and 50 bytes in all.
    QByteArray data(44 + 2 * n, Qt::Uninitialized);
    char* p = data.data();
    std::memcpy(p, "RIFF", 4);
    putU32(p + 4, quint32(36 + 2 * n));
    std::memcpy(p + 8, "WAVEfmt ", 8);
    putU32(p + 16, 16);
    putU16(p + 20, 1);
    putU16(p + 22, 1);
    putU32(p + 24, sampleRate);
    putU32(p + 28, sampleRate * 2);
    putU16(p + 32, 2);
    putU16(p + 34, 16);
    std::memcpy(p + 36, "data", 4);
    putU32(p + 40, quint32(2 * n));
    char* out = p + 44;
    for (float x : samples) {
        qToLittleEndian(pcm(x), out);
        out += 2;
    }
    return data;
}

QByteArray ringWAV(int count, float volume)
{
    return cached(count, volume, [](int c, float v) { return wav(ring(c, v)); });
}

QByteArray endToneWAV(float volume)
{
    return cached(endToneKey, volume, [](int, float v) { return wav(endTone(v)); });
}

} // namespace pelmar::CallTones
