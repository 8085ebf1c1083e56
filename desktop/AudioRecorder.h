#pragma once

#include <QString>

#include <functional>

namespace pelmar {

// Records the default microphone into a file as AAC in MPEG-4, and reads
// its level while it does. Main thread only.
class AudioRecorder {
public:
    virtual ~AudioRecorder() = default;

    // Whether the system has a default input device.
    virtual bool hasInput() const = 0;
    // Starts recording into `path` (which exists, empty); false when the
    // recording does not start.
    virtual bool record(const QString& path) = 0;
    // The average power since the last read, in decibels relative to full
    // scale (-160 for silence).
    virtual double averagePower() = 0;
    // Stops; `finished` runs once the file is complete, or the recorder gave
    // up on it. Safe to call once only.
    virtual void stop(std::function<void()> finished) = 0;
};

} // namespace pelmar
