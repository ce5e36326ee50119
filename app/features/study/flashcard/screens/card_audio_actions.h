#pragma once

#include "features/study/flashcard/controllers/card_audio_playback.h"

namespace qv {

class NewCardPreview;

// What the flashcard screen tells its card audio: the card shown, its snack bar and the review
// batch's prepared clips.
CardAudioPlayback::Screen cardAudioScreen(NewCardPreview& screen);

// Offers the screen's audio buttons and keys: "questionSpeaker" (the word of a listening card),
// "feedbackSpeaker" (the word form's right answer), "optionSpeaker" and "rowSpeaker" (an option's
// pronunciation, a row's feedback), "playAnswer" and "playWord" (the arrow keys). Before the page
// is built.
void offerCardAudio(NewCardPreview& screen);
// The speakers of the options and rows, once the page is built.
void connectCardAudioView(NewCardPreview& screen);

} // namespace qv
