// The audio player over Qt Multimedia as a module of its own: the program loads it when the first
// player is made, so that start-up loads neither Qt Multimedia nor the sound libraries under it.
#include "platform/qt_audio_player.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT qv::AudioPlayer* quillavernCreateAudioPlayer()
{
    return new qv::QtAudioPlayer();
}
