#pragma once

#include "core/providers/providers.h"
#include "features/study/page/models/study_task.h"
#include "features/study/page/services/study_queue_lifecycle.h"
#include "features/study/page/services/study_service.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

// The one save-queue lifecycle of the app; it follows the session from the first read on.
extern const Provider<std::shared_ptr<StudyQueueLifecycle>> studyQueueProvider;

extern const Provider<std::shared_ptr<StudyService>> studyServiceProvider;

// The preferred review card type (none: the service chooses). The study page sets it and then
// invalidates `studyProvider`; it returns to none at every change of session, and when nobody
// watches it any more (leaving study).
class ReviewPreference : public Notifier {
    Q_OBJECT
public:
    std::optional<QString> cardType;
};
extern const AutoDisposeNotifierProvider<ReviewPreference> reviewPreferenceProvider;

// Whether next tasks are asked for without sentence dictation; false again at every change of
// the session state, and when nobody watches it any more.
class SkipDictation : public StateNotifier<bool> {
    Q_OBJECT
public:
    SkipDictation()
        : StateNotifier<bool>(false)
    {
    }
    void skip() { setState(true); }
    void resume() { setState(false); }
};
extern const AutoDisposeNotifierProvider<SkipDictation> skipDictationProvider;

// The next study task of the signed-in user (nullptr when nobody is signed in), fetched only after
// every card result and any pending dictation result has reached the service. No automatic retry.
extern const FutureProvider<std::shared_ptr<const StudyTask>> studyProvider;

} // namespace qv
