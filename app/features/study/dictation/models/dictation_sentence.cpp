/*
 * Reads one sentence's JSON fields as optional values, handing strings to the inherited text() and
 * checking numbers and the flag here, where a wrong type throws.
 */
#include "features/study/dictation/models/dictation_sentence.h"

#include "core/errors.h"

namespace qv {

namespace {

// Integers and fractions both pass, so 12 reads as 12.0, while the string "12" throws. The key
// serves only the error message.
std::optional<double> castNumber(const Json* value, const char* key)
{
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_number())
        throw TypeError(QStringLiteral("Expected a number under \"%1\"").arg(QLatin1String(key)));
    return value->get<double>();
}

} // namespace

std::optional<QString> DictationSentence::sentenceStr() const
{
    return text("sentenceStr");
}

std::optional<bool> DictationSentence::isReview() const
{
    const Json* flag = value("isReview");
    // Nothing is kept apart from false, so a caller can tell an absent flag from a sentence marked
    // as not under review.
    if (!flag || flag->is_null())
        return std::nullopt;
    if (!flag->is_boolean())
        throw TypeError(QStringLiteral("Expected a truth value under \"isReview\""));
    return flag->get<bool>();
}

std::optional<QString> DictationSentence::taskId() const
{
    return text("taskId");
}

std::optional<QString> DictationSentence::articleId() const
{
    return text("articleId");
}

std::optional<double> DictationSentence::timeStamp() const
{
    return castNumber(value("timeStamp"), "timeStamp");
}

std::optional<double> DictationSentence::endTimeStamp() const
{
    return castNumber(value("endTimeStamp"), "endTimeStamp");
}

std::optional<QString> DictationSentence::audioOss() const
{
    return text("audio_oss");
}

} // namespace qv
