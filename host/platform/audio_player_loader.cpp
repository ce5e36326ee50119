/*
 * Makes the audio player through the C entry of a module that is loaded on demand.
 */
#include "platform/audio_player_loader.h"

#include "platform/module_loader.h"

namespace qv {

QString audioModulePath()
{
    return moduleBesideProgram(QString::fromUtf8(QV_AUDIO_MODULE_FILE));
}

std::unique_ptr<AudioPlayer> createModuleAudioPlayer(const QString& moduleFile)
{
    using CreateAudioPlayer = AudioPlayer* (*)();
    // moduleEntry throws instead of returning null, so the entry is called unchecked.
    const auto create =
        reinterpret_cast<CreateAudioPlayer>(moduleEntry(moduleFile, "quillavernCreateAudioPlayer", "audio player"));
    return std::unique_ptr<AudioPlayer>(create());
}

} // namespace qv
