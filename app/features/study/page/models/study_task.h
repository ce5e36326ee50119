#pragma once

#include "features/study/page_tasks/models/content_item.h"
#include "features/study/dictation/models/dictation_sentence.h"
#include "features/study/flashcard/models/flashcard.h"
#include "features/study/common/models/study_data.h"
#include "features/study/page_tasks/models/video_document.h"

#include <QList>

#include <memory>

namespace qv {

enum class StudyTaskKind {
    newFlashcards,
    reviewFlashcard,
    sentenceDictation,
    watchLecture,
    readLecture,
    watchVideo,
    readArticle,
    unknown, // a successful reply of a kind this client cannot show
    status,  // no task: the service's status and its message
};

// A reply of "/api/v1/study/next-task". Made by `fromJson`, which never fails: the content is
// checked by the getters when they are read. Tasks have no equality: compare the pointers.
class StudyTask : public StudyData {
public:
    // The task of the class that the reply asks for, over a copy of the whole reply.
    static std::shared_ptr<const StudyTask> fromJson(const Json& json);

    explicit StudyTask(Json json)
        : StudyData(std::move(json))
    {
    }
    explicit StudyTask(std::shared_ptr<const Json> json)
        : StudyData(std::move(json))
    {
    }

    virtual StudyTaskKind kind() const = 0;

    std::optional<QString> status() const;
    // The top-level "type" when it is a string, else the "type" of the "task" object.
    std::optional<QString> type() const override;
    // The server's task record ("_id", "type", "date", "flashcard", "moduleElement").
    std::optional<StudyData> task() const;
    // "msg" when it is a string, else "message".
    std::optional<QString> message() const;
};

// A batch of new cards of one module element. "moduleElementId" and
// "flashcardsLearnedCurrentModuleElement" are read from `json()`.
class NewFlashcardsTask final : public StudyTask {
public:
    using StudyTask::StudyTask;
    StudyTaskKind kind() const override { return StudyTaskKind::newFlashcards; }

    // Throws FormatError "Expected JSON object" when an item is not an object.
    QList<Flashcard> flashcards() const;
};

// One due review card with the day's counts.
class ReviewFlashcardTask final : public StudyTask {
public:
    using StudyTask::StudyTask;
    StudyTaskKind kind() const override { return StudyTaskKind::reviewFlashcard; }

    // Throws FormatError "Expected JSON object" when "card" is missing or not an object.
    Flashcard card() const;
    // Review cards left today; nothing when not an integer.
    std::optional<qint64> numberOfCards() const;
    // Review cards of the current card type left; nothing when not an integer.
    std::optional<qint64> numOfCurrentCardType() const;
    // The next review task records, unchanged.
    QList<Json> nextFiftyTasks() const;
};

// A list of sentences to write from audio. "courseLanguage", "numberOfSentenceDictationTasks"
// and "dailyDictationTarget" are read from `json()`.
class SentenceDictationTask final : public StudyTask {
public:
    using StudyTask::StudyTask;
    StudyTaskKind kind() const override { return StudyTaskKind::sentenceDictation; }

    // "sentencesForDictation". Throws FormatError "Expected JSON object" when an item is not an object.
    QList<DictationSentence> sentences() const;
};

// A teaching video on the outside video platform.
class LectureStudyTask final : public StudyTask {
public:
    using StudyTask::StudyTask;
    StudyTaskKind kind() const override { return StudyTaskKind::watchLecture; }

    // The first nonblank of "doc"."lectureBilibili", "bilibili", "url_lecture_bilibili", trimmed; else "".
    QString bilibiliId() const;
};

// A lecture page of the service, opened by ticket.
class ReadLectureTask final : public StudyTask {
public:
    using StudyTask::StudyTask;
    StudyTaskKind kind() const override { return StudyTaskKind::readLecture; }

    // "doc"."name", else "教学课件".
    QString name() const;
};

// A video practice page of the service, opened by ticket.
class VideoStudyTask final : public StudyTask {
public:
    using StudyTask::StudyTask;
    StudyTaskKind kind() const override { return StudyTaskKind::watchVideo; }

    std::optional<VideoDocument> doc() const;
};

// An article practice page of the service, opened by ticket.
class ArticleStudyTask final : public StudyTask {
public:
    using StudyTask::StudyTask;
    StudyTaskKind kind() const override { return StudyTaskKind::readArticle; }

    // "doc"."title", else "精读练习".
    QString name() const;
    // Throws FormatError "Expected JSON object" when an item is not an object.
    QList<ContentItem> foundContents() const;
};

// A successful reply of a kind this client cannot show.
class UnknownStudyTask final : public StudyTask {
public:
    using StudyTask::StudyTask;
    StudyTaskKind kind() const override { return StudyTaskKind::unknown; }
};

// A reply whose "status" is not "success": no task, the service's status and message.
class StudyStatusResponse final : public StudyTask {
public:
    using StudyTask::StudyTask;
    StudyTaskKind kind() const override { return StudyTaskKind::status; }
};

} // namespace qv
