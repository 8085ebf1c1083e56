#pragma once

#include <QByteArray>
#include <QtPlugin>

#include <memory>

namespace pelmar {

class AudioRecorder;
class VoiceAudio;

// The system's speakers and microphone, over QtMultimedia, in a module of
// its own (see HeavyModules): QtMultimedia and its codecs are mapped only
// once something is about to sound.
class AudioModule {
public:
    virtual ~AudioModule() = default;

    // Whether there is a device to play on.
    virtual bool hasOutput() const = 0;
    // Starts playing 16-bit mono PCM at `sampleRate` on the default output,
    // on the calling thread (which runs an event loop). The answer keeps it
    // playing; dropping it stops the sound. None without a device.
    virtual std::shared_ptr<void> playOnce(const QByteArray& pcm, int sampleRate) = 0;
    // A conversation's microphone and speakers.
    virtual std::unique_ptr<VoiceAudio> voiceAudio() = 0;
    // A recorder of the default microphone (dictation).
    virtual std::unique_ptr<AudioRecorder> recorder() = 0;

    // The loaded module, or null when it is not there.
    static AudioModule* shared();
};

} // namespace pelmar

#define PelmarAudioModule_iid "ai.pelmar.desktop.AudioModule/2"
Q_DECLARE_INTERFACE(pelmar::AudioModule, PelmarAudioModule_iid)
