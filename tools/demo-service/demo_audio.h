#pragma once

#include "core/json.h"
#include "support/fake_service.h"

#include <QByteArray>

namespace qv::demo {

// A synthesised recording of voiced syllables (a falling pitch over a few harmonics) from its
// description: {"seconds", "pitch", "timbre": [harmonic weights], "sentences": [{"start", "end",
// "syllables"}]}, silence outside the sentences; a WAV file.
QByteArray synthesizedClip(const Json& clip);

// The whole recording, or the byte range the request asks for (a player needs ranges to seek).
test::FakeReply rangedAudio(const QByteArray& bytes, const test::FakeRequest& request);

} // namespace qv::demo
