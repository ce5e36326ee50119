#pragma once

#include "core/json.h"
#include "core/network/http_types.h"
#include "features/study/dictation/models/dictation_sentence.h"
#include "features/study/page/models/study_task.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace qv {

class HttpClient;

// The study requests of the service over a client (the shared one in the app).
class StudyService {
public:
    explicit StudyService(HttpClient& client);

    // Flushes the pending dictation result, then asks for the next study task.
    QCoro::Task<std::shared_ptr<const StudyTask>> fetchNextTask(CancelToken cancel,
                                                               std::optional<QString> preferredCardType,
                                                               bool skipDictation);
    // Saves a finished dictation sentence as one operation (see SentenceDictationSave).
    QCoro::Task<Json> saveDictation(DictationSentence sentence, bool tooEasy, qint64 durationMilliseconds);
    QCoro::Task<QString> fetchDictationTranslation(DictationSentence sentence);
    QCoro::Task<Json> saveDictationGoal(qint64 goal);

    // "showKeyboard" of the study keyboard settings; nothing when the reply lacks it or fails.
    QCoro::Task<std::optional<bool>> fetchShowKeyboard();
    // True when the learner asked not to confirm "too easy" again; false on any failure.
    QCoro::Task<bool> fetchDontAskSkipSentenceAgain();
    // Stores that choice; throws unless the service confirms it.
    QCoro::Task<void> saveDontAskSkipSentenceAgain();

    // The dictation result sent for a sentence.
    static Json dictationResult(const DictationSentence& sentence, bool tooEasy, qint64 durationMilliseconds);

private:
    HttpClient& m_client;
};

// The study page's text for a failed next-task request.
QString studyErrorMessage(const std::exception_ptr& error);

} // namespace qv
