#pragma once

#include <memory>

namespace pelmar {

class AudioRecorder;

// The default microphone recorded with QMediaRecorder (AAC in MPEG-4), its
// level read from a QAudioSource beside it.
std::unique_ptr<AudioRecorder> makeSystemRecorder();

} // namespace pelmar
