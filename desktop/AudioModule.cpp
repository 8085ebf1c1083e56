#include "desktop/AudioModule.h"

#include "desktop/HeavyModules.h"
#include "desktop/VoiceAudio.h"

#include <QObject>

namespace pelmar {

AudioModule* AudioModule::shared()
{
    return qobject_cast<AudioModule*>(HeavyModules::load(QStringLiteral("audio")));
}

std::unique_ptr<VoiceAudio> VoiceAudio::system()
{
    AudioModule* module = AudioModule::shared();
    return module ? module->voiceAudio() : nullptr;
}

} // namespace pelmar
