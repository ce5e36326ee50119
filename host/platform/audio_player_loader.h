#pragma once

#include "core/platform/audio_player.h"

#include <QString>

#include <memory>

namespace qv {

// The file of the audio module beside the program (a macOS bundle: in Contents/Frameworks).
QString audioModulePath();

// Loads the audio module (once; it stays loaded) and makes a player with it. Throws a standard
// exception when the module cannot be loaded or has no entry.
std::unique_ptr<AudioPlayer> createModuleAudioPlayer(const QString& moduleFile = audioModulePath());

} // namespace qv
