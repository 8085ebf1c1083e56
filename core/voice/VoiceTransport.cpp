#include "core/voice/CallTonePlaying.h"
#include "core/voice/VoiceTransport.h"

namespace pelmar {

VoiceTransport::~VoiceTransport() = default;
CallTonePlaying::~CallTonePlaying() = default;

} // namespace pelmar
