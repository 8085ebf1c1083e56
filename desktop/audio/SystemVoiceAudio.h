#pragma once

#include <memory>

namespace pelmar {

class VoiceAudio;

// The default microphone and speakers over QtMultimedia.
std::unique_ptr<VoiceAudio> makeSystemVoiceAudio();

} // namespace pelmar
