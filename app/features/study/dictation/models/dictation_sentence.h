#pragma once

#include "features/study/common/models/study_data.h"

#include <optional>

namespace qv {

// One sentence of a dictation task. Other keys ("videoId", "audio_s3", "chineseTranslation") are
// read from `json()`.
//
// `isReview`, `timeStamp` and `endTimeStamp` are cast reads: a missing or null value reads as
// nothing, and a value of another type throws qv::TypeError (a program error, see isProgramError).
// Code that reads them for a screen catches TypeError there and treats the value as missing; it
// never lets the exception reach Qt's event loop or a paint.
class DictationSentence : public StudyData {
public:
    using StudyData::StudyData;

    std::optional<QString> sentenceStr() const;
    // Throws TypeError when "isReview" is neither a truth value nor null.
    std::optional<bool> isReview() const;
    std::optional<QString> taskId() const;
    std::optional<QString> articleId() const;
    // Seconds. Throws TypeError when "timeStamp" is neither a number nor null.
    std::optional<double> timeStamp() const;
    // Seconds. Throws TypeError when "endTimeStamp" is neither a number nor null.
    std::optional<double> endTimeStamp() const;
    // "audio_oss"
    std::optional<QString> audioOss() const;
};

} // namespace qv
