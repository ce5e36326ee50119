/*
 * Chooses the task class for a service reply and reads the typed fields out of its JSON.
 * `fromJson` copies the reply once, looks at its status and then at its type, and hands the copy
 * to the chosen class. The content is not checked at that point; the getters convert it on each
 * call, so a malformed card or sentence shows up when it is read. Getters built on
 * `requiredObject` throw, while the optional ones return nothing and the text ones fall back to a
 * default.
 */
#include "features/study/page/models/study_task.h"

#include "features/study/common/models/study_json.h"

#include <limits>

namespace qv {

namespace {

template <class Task> std::shared_ptr<const StudyTask> make(std::shared_ptr<const Json> json)
{
    return std::make_shared<const Task>(std::move(json));
}

// Serves both `fromJson` and `type()`, so the class chosen and the type reported come from the
// same rule.
std::optional<QString> kindOf(const Json& json)
{
    if (auto top = jsonOptionalString(json, "type"))
        return top;
    if (const Json* task = jsonMember(json, "task"))
        return jsonOptionalString(*task, "type");
    return std::nullopt;
}

// Reads a JSON integer without wrapping. Unsigned is tested first because the library also counts
// unsigned numbers as integers: 9223372036854775807 is returned, while 9223372036854775808 gives
// nothing instead of turning negative. A float such as 3.0 gives nothing too.
std::optional<qint64> integer(const Json* value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto number = value->get<Json::number_unsigned_t>();
        if (number > Json::number_unsigned_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    if (value->is_number_integer())
        return qint64(value->get<Json::number_integer_t>());
    return std::nullopt;
}

// The text of `doc`.`key`, or nothing when "doc" is not an object or the value not a string.
std::optional<QString> docText(const StudyData& data, std::string_view key)
{
    const Json* doc = data.value("doc");
    return doc ? jsonOptionalString(*doc, key) : std::nullopt;
}

} // namespace

std::shared_ptr<const StudyTask> StudyTask::fromJson(const Json& json)
{
    // The task shares ownership of this copy, so the caller's JSON need not outlive the call.
    auto copy = std::make_shared<const Json>(json);
    // A missing status also differs from "success", so such a reply becomes a status response
    // whatever its type says.
    if (jsonOptionalString(json, "status") != QStringLiteral("success"))
        return make<StudyStatusResponse>(std::move(copy));

    const auto kind = kindOf(json);
    if (!kind)
        return make<UnknownStudyTask>(std::move(copy));
    // Names are matched exactly, case included; a name that matches none of them ends in the
    // unknown task below.
    if (*kind == QLatin1String("new_flashcards"))
        return make<NewFlashcardsTask>(std::move(copy));
    if (*kind == QLatin1String("review_flashcard"))
        return make<ReviewFlashcardTask>(std::move(copy));
    if (*kind == QLatin1String("sentence_dictation"))
        return make<SentenceDictationTask>(std::move(copy));
    if (*kind == QLatin1String("watch_lecture"))
        return make<LectureStudyTask>(std::move(copy));
    if (*kind == QLatin1String("read_lecture"))
        return make<ReadLectureTask>(std::move(copy));
    if (*kind == QLatin1String("watch_video"))
        return make<VideoStudyTask>(std::move(copy));
    if (*kind == QLatin1String("read_article"))
        return make<ArticleStudyTask>(std::move(copy));
    return make<UnknownStudyTask>(std::move(copy));
}

std::optional<QString> StudyTask::status() const
{
    return text("status");
}

std::optional<QString> StudyTask::type() const
{
    return kindOf(json());
}

std::optional<StudyData> StudyTask::task() const
{
    auto copy = object(value("task"));
    if (!copy)
        return std::nullopt;
    return StudyData(std::move(*copy));
}

std::optional<QString> StudyTask::message() const
{
    if (auto msg = text("msg"))
        return msg;
    return text("message");
}

QList<Flashcard> NewFlashcardsTask::flashcards() const
{
    // One bad item makes the whole call throw; no partial list is returned.
    return items(value("flashcards"), [](const Json& item) { return Flashcard(requiredObject(item)); });
}

Flashcard ReviewFlashcardTask::card() const
{
    return Flashcard(requiredObject(value("card")));
}

std::optional<qint64> ReviewFlashcardTask::numberOfCards() const
{
    return integer(value("numberOfCards"));
}

std::optional<qint64> ReviewFlashcardTask::numOfCurrentCardType() const
{
    return integer(value("numOfCurrentCardType"));
}

QList<Json> ReviewFlashcardTask::nextFiftyTasks() const
{
    return items(value("nextFiftyTasks"), [](const Json& item) { return item; });
}

QList<DictationSentence> SentenceDictationTask::sentences() const
{
    return items(value("sentencesForDictation"),
                 [](const Json& item) { return DictationSentence(requiredObject(item)); });
}

QString LectureStudyTask::bilibiliId() const
{
    // A blank value does not end the search: with "lectureBilibili" as "  " and "bilibili" as "
    // BV1 ", the result is "BV1".
    for (const std::string_view key : {"lectureBilibili", "bilibili", "url_lecture_bilibili"}) {
        if (const auto id = docText(*this, key)) {
            const QString trimmed = id->trimmed();
            if (!trimmed.isEmpty())
                return trimmed;
        }
    }
    return QString();
}

QString ReadLectureTask::name() const
{
    // The default also covers a missing "doc", since `docText` gives nothing in that case.
    return docText(*this, "name").value_or(QStringLiteral("教学课件"));
}

std::optional<VideoDocument> VideoStudyTask::doc() const
{
    // Tests the result instead of requiring an object as `card()` does, so callers have to handle
    // an empty one.
    auto copy = object(value("doc"));
    if (!copy)
        return std::nullopt;
    return VideoDocument(std::move(*copy));
}

QString ArticleStudyTask::name() const
{
    return docText(*this, "title").value_or(QStringLiteral("精读练习"));
}

QList<ContentItem> ArticleStudyTask::foundContents() const
{
    return items(value("foundContents"), [](const Json& item) { return ContentItem(requiredObject(item)); });
}

} // namespace qv
