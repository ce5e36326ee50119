#pragma once

#include "core/network/http_types.h"

#include <QString>

#include <optional>

namespace qv {

class StudySaveQueue;
class StudyQueueLifecycle;

// What the flashcard screen's locks are decided from: the screen's own flags and the state of the
// save queue of card results at this moment.
struct FlashcardHealthInputs {
    QString sessionToken; // noted when the screen started; empty: none
    QString activeToken;  // the session token now
    bool queuePresent = false;
    QString queueToken;
    bool queueError = false;
    int queueFailures = 0;
    bool queueRetryTimer = false;
    int queuePending = 0;
    bool reachable = false;
    bool unhealthy = true;
    bool saving = false;

    // Fills the queue fields from the lifecycle's current queue (none: no queue).
    void readQueue(const StudyQueueLifecycle* lifecycle);
    void readQueue(const StudySaveQueue* queue);
};

// Typing into and checking the card is blocked.
bool flashcardInputLocked(const FlashcardHealthInputs& in);
// Saving, skipping, managing and moving on are blocked.
bool flashcardLocked(const FlashcardHealthInputs& in);
// The primary action's lock: after a right answer it saves and moves on, before it checks.
bool flashcardSubmitLocked(const FlashcardHealthInputs& in, bool correct);

// The pair of locks as last drawn; the screen redraws when it changes.
struct FlashcardHealthUi {
    bool inputLocked = true;
    bool locked = true;
    friend bool operator==(const FlashcardHealthUi&, const FlashcardHealthUi&) = default;
};
FlashcardHealthUi flashcardHealthUi(const FlashcardHealthInputs& in);

// The health flag after a tick: set on any trouble; cleared only when there is none and the
// screen shows a review card or the queue has sent everything; else unchanged.
bool flashcardTickUnhealthy(const FlashcardHealthInputs& in, bool reviewCard);

// The line under the answer that says why the screen waits.
struct FlashcardStatusLine {
    bool visible = false;
    QString text;
    bool reconnect = false; // the "重新连接" button
    bool neutral = false;   // a notice ("正在保存…"), not an error
};
FlashcardStatusLine flashcardStatusLine(const FlashcardHealthInputs& in, const std::optional<QString>& failureText,
                                        bool batchAdvancing);

// The reply of the screen's probe says the service is reachable: a JSON object whose "success"
// is exactly true.
bool flashcardProbeReachable(const HttpResponse& reply);

} // namespace qv
