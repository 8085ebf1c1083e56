#pragma once

#include <QByteArray>
#include <QList>

namespace pelmar {

// The two sounds of a call, synthesised so that no sound files ship: the
// ringing tone heard while a call connects and the short chime when it
// ends. Mono float samples at 44,100 per second, wrapped as a WAV file in
// memory for the audio player.
namespace CallTones {

inline constexpr int sampleRate = 44'100;
// One ring cycle: 0.8 s of tone, then 0.4 s of silence.
inline constexpr int cycleSamples = 52'920;
inline constexpr int toneSamples = 35'280;
inline constexpr int rampSamples = 2'646;
// Each end note, then its gap of silence.
inline constexpr int noteSamples = 5'733;
inline constexpr int noteGapSamples = 1'764;
// What the tone player plays them at.
inline constexpr float ringVolume = 0.1f;
inline constexpr float endVolume = 0.07f;

// `count` ring cycles of 440 Hz and 480 Hz mixed; none for a count of 0 or
// less.
QList<float> ring(int count, float volume);
// Two notes, 784 Hz then 523.25 Hz, each with a short rise and a fall to a
// thousandth of its level, each followed by a gap.
QList<float> endTone(float volume);
// Whether a WAV file can hold that many samples (its sizes are 32-bit).
bool fitsWAV(qint64 samples);
// A 16-bit PCM WAV file of the samples; empty when there are more than the
// format's 32-bit sizes can describe.
QByteArray wav(const QList<float>& samples);

// `wav(ring(count, volume))` and `wav(endTone(volume))`, made once per
// count and volume and kept: a call rings the same few cycles over and
// over.
QByteArray ringWAV(int count, float volume);
QByteArray endToneWAV(float volume);

} // namespace CallTones

} // namespace pelmar
