// The reply of the next-task request and every getter of the task it makes.
#include "fuzz_support.h"

#include "features/study/page/models/study_task.h"

using namespace qv;
using namespace qv::fuzz;

// Builds a task from the reply, reads the getters common to all tasks, then uses kind() to reach
// those of the concrete class. Cards go through readCard, which passes their word on to readWord.
// Values are discarded: the aim is that each getter either returns or refuses with an accepted
// error.
QV_FUZZ_APPLICATION

namespace {

// One guard covers all getters, so the first refusal skips the rest of this word but does not
// reach readCard.
void readWord(const std::optional<StudyWord>& word)
{
    if (!word)
        return;
    refusalsOnly([&] {
        (void)word->word();
        (void)word->partOfSpeech();
        (void)word->gender();
        (void)word->plural();
        (void)word->language();
        (void)word->sentenceExamples();
        (void)word->meaningChinese();
    });
}

// Refusals end here, so one bad card does not stop the loop over its siblings. The word comes last
// and is skipped if an earlier getter refuses.
void readCard(const Flashcard& card)
{
    refusalsOnly([&] {
        (void)card.id();
        (void)card.type();
        (void)card.question();
        (void)card.answers();
        (void)card.language();
        readWord(card.word());
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto json = tryParseJson(bytesOf(data, size));
    if (!json)
        return 0;
    // Stands outside refusalsOnly: a reply of any shape must give a task, and refusing is left to
    // the getters.
    const auto task = StudyTask::fromJson(*json);
    refusalsOnly([&] {
        (void)task->status();
        (void)task->type();
        (void)task->message();
        // A task without a record is normal and skips these two getters.
        if (const auto record = task->task()) {
            (void)record->id();
            (void)record->moduleElement();
        }
    });
    refusalsOnly([&] {
        // The static_casts check nothing at run time. They hold only while each kind() belongs to
        // the class named in its case, so a change to that pairing must be made here too.
        switch (task->kind()) {
        case StudyTaskKind::newFlashcards:
            for (const Flashcard& card : static_cast<const NewFlashcardsTask&>(*task).flashcards())
                readCard(card);
            break;
        case StudyTaskKind::reviewFlashcard: {
            const auto& review = static_cast<const ReviewFlashcardTask&>(*task);
            (void)review.numberOfCards();
            (void)review.numOfCurrentCardType();
            (void)review.nextFiftyTasks();
            readCard(review.card());
            break;
        }
        case StudyTaskKind::sentenceDictation:
            for (const DictationSentence& sentence : static_cast<const SentenceDictationTask&>(*task).sentences()) {
                // Guarded per sentence, so a refused field in one does not keep the following
                // sentences from being read.
                refusalsOnly([&] {
                    (void)sentence.sentenceStr();
                    (void)sentence.isReview();
                    (void)sentence.taskId();
                    (void)sentence.articleId();
                    (void)sentence.timeStamp();
                    (void)sentence.endTimeStamp();
                    (void)sentence.audioOss();
                });
            }
            break;
        case StudyTaskKind::watchLecture:
            (void)static_cast<const LectureStudyTask&>(*task).bilibiliId();
            break;
        case StudyTaskKind::readLecture:
            (void)static_cast<const ReadLectureTask&>(*task).name();
            break;
        case StudyTaskKind::watchVideo:
            if (const auto doc = static_cast<const VideoStudyTask&>(*task).doc())
                refusalsOnly([&] { (void)doc->id(); (void)doc->type(); });
            break;
        case StudyTaskKind::readArticle: {
            const auto& article = static_cast<const ArticleStudyTask&>(*task);
            (void)article.name();
            // Each content item has its own guard for the same reason.
            for (const ContentItem& item : article.foundContents())
                refusalsOnly([&] { (void)item.id(); (void)item.type(); });
            break;
        }
        // These kinds have no further getters to read here. With no default label, a compiler's
        // switch warning can point out a newly added kind.
        case StudyTaskKind::unknown:
        case StudyTaskKind::status:
            break;
        }
    });
    return 0;
}
