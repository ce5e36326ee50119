/*
 * Checks how JSON study replies become task records and how the getters treat good, missing and
 * wrongly typed values. StudyTask::fromJson chooses the record class from the status and the type,
 * while the typed getters read their values later, so a broken card shows up only when it is asked
 * for. Three outcomes are kept apart: optional reads give nothing, required reads throw
 * FormatError, and some getters of a dictation sentence throw TypeError. The last tests cover the
 * copying of the JSON and the small reader functions the records can build on. The tests share
 * only constant text, so their order does not matter.
 */
#include "core/errors.h"
#include "features/study/common/models/study_json.h"
#include "features/study/page/models/study_task.h"

#include <QtTest>

using namespace qv;

// QTest stores table cells by meta type, and these two types are used as columns below. The macro
// has to stand outside any namespace, hence the qualified name.
Q_DECLARE_METATYPE(qv::StudyTaskKind)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

Json parse(const char* text)
{
    return Json::parse(text);
}

// Casts to the expected record class and throws when the task is null or of another class, so that
// a wrong kind is reported instead of being dereferenced. The reference points into the object
// owned by the shared pointer, so the callers keep that pointer in a local variable for as long as
// they read from it.
template <class T> const T& as(const std::shared_ptr<const StudyTask>& task)
{
    const auto* typed = dynamic_cast<const T*>(task.get());
    if (!typed)
        throw std::logic_error("unexpected task class");
    return *typed;
}

// The text of the FormatError that `read` throws, or "no error".
template <class Read> QString formatErrorOf(Read read)
{
    // Only a FormatError is turned into text; another exception, such as the logic_error from
    // as(), passes through. When nothing is thrown the fixed text comes back, so a missing failure
    // shows up as a plain mismatch in QCOMPARE.
    try {
        read();
    } catch (const FormatError& e) {
        return e.text();
    }
    return QStringLiteral("no error");
}

// A complete review reply, used as bytes in kindOfReply and as parsed JSON in the getter and copy
// tests. Its nextFiftyTasks mixes an object, a string and a number, which lets reviewTaskGetters
// check that the entries are passed on raw.
const char* const germanReview = R"({
  "status": "success", "type": "review_flashcard",
  "task": {"_id": "t-881", "type": "review_flashcard", "date": "2024-05-02", "moduleElement": "me-12"},
  "card": {"_id": "c-17", "type": "gender", "language": "German", "question": "Haus",
           "answers": ["das"],
           "word": {"word": "Haus", "partOfSpeech": "noun", "gender": "n", "plural": "Häuser",
                    "language": "German", "meaningChinese": ["房子", "家"], "sentenceExamples": "Das Haus ist alt."}},
  "numberOfCards": 42, "numOfCurrentCardType": 7,
  "nextFiftyTasks": [{"_id": "t-882", "card": {"_id": "c-18"}}, "odd", 3]
})";

} // namespace

class StudyTaskTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows spell out the rules. A status other than the exact text success gives the kind
    // status, whatever the type says. Otherwise the top-level type decides if it is a string, and
    // after it the type in the task record. A type that matches no known name exactly gives
    // unknown.
    void kindOfReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<StudyTaskKind>("kind");
        QTest::addColumn<std::optional<QString>>("type");
        QTest::addColumn<std::optional<QString>>("message");

        const auto none = std::optional<QString>();
        // Wraps a text in an optional, because QTest requires each value streamed into a row to
        // have exactly the type of its column.
        auto text = [](const char* s) { return std::optional<QString>(QString::fromUtf8(s)); };

        QTest::newRow("new cards") << QByteArray(R"({"status":"success","type":"new_flashcards","flashcards":[]})")
                                   << StudyTaskKind::newFlashcards << text("new_flashcards") << none;
        QTest::newRow("review") << QByteArray(germanReview) << StudyTaskKind::reviewFlashcard
                                << text("review_flashcard") << none;
        QTest::newRow("dictation") << QByteArray(R"({"status":"success","type":"sentence_dictation"})")
                                   << StudyTaskKind::sentenceDictation << text("sentence_dictation") << none;
        QTest::newRow("lecture") << QByteArray(R"({"status":"success","type":"watch_lecture"})")
                                 << StudyTaskKind::watchLecture << text("watch_lecture") << none;
        QTest::newRow("read lecture from task record")
            << QByteArray(R"({"status":"success","task":{"_id":"t-1","type":"read_lecture"}})")
            << StudyTaskKind::readLecture << text("read_lecture") << none;
        // The number 5 is not a string, so it is passed over and the type in the task record
        // decides, which gives watch_video. Two rows further down both types are strings and the
        // top-level one wins.
        QTest::newRow("numeric type falls back to task record")
            << QByteArray(R"({"status":"success","type":5,"task":{"type":"watch_video"}})")
            << StudyTaskKind::watchVideo << text("watch_video") << none;
        QTest::newRow("article") << QByteArray(R"({"status":"success","type":"read_article"})")
                                 << StudyTaskKind::readArticle << text("read_article") << none;
        QTest::newRow("top-level type wins over task record")
            << QByteArray(R"({"status":"success","type":"read_article","task":{"type":"watch_video"}})")
            << StudyTaskKind::readArticle << text("read_article") << none;
        // An unknown kind keeps its type text unchanged, with its capitals here and its leading
        // blank in the next row. Neither is normalised to find a match.
        QTest::newRow("kind differing in case")
            << QByteArray(R"({"status":"success","type":"New_Flashcards"})") << StudyTaskKind::unknown
            << text("New_Flashcards") << none;
        QTest::newRow("kind with blanks") << QByteArray(R"({"status":"success","type":" read_article"})")
                                          << StudyTaskKind::unknown << text(" read_article") << none;
        // Here task is a plain string and not a record, so there is nothing to fall back on and
        // the type stays empty.
        QTest::newRow("no kind at all") << QByteArray(R"({"status":"success","task":"t-1"})")
                                        << StudyTaskKind::unknown << none << none;
        // daily_limit is not success, so new_flashcards is kept as the type but does not choose
        // the kind. Both message fields are strings and msg wins; in the next row msg is the
        // number 404, so message is used.
        QTest::newRow("status reply keeps type, msg before message")
            << QByteArray(R"({"status":"daily_limit","type":"new_flashcards","msg":"今日新卡已学完","message":"x"})")
            << StudyTaskKind::status << text("new_flashcards") << text("今日新卡已学完");
        QTest::newRow("message when msg is not text")
            << QByteArray(R"({"status":"error","msg":404,"message":"Kein Kurs gewählt"})") << StudyTaskKind::status
            << none << text("Kein Kurs gewählt");
        // In this row and the next two the status is missing, not a string, or spelled with a
        // capital. None of them counts as success, so the known type must not select a task class.
        QTest::newRow("status missing") << QByteArray(R"({"type":"review_flashcard"})") << StudyTaskKind::status
                                        << text("review_flashcard") << none;
        QTest::newRow("status not a string") << QByteArray(R"({"status":true,"type":"review_flashcard"})")
                                             << StudyTaskKind::status << text("review_flashcard") << none;
        QTest::newRow("status differing in case") << QByteArray(R"({"status":"Success","type":"watch_video"})")
                                                  << StudyTaskKind::status << text("watch_video") << none;
    }

    void kindOfReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(StudyTaskKind, kind);
        QFETCH(std::optional<QString>, type);
        QFETCH(std::optional<QString>, message);

        // fromJson has to give an object for every reply in the table, including those it can only
        // file under unknown or status.
        const auto task = StudyTask::fromJson(parseJson(reply));
        QVERIFY(task);
        QCOMPARE(task->kind(), kind);
        QCOMPARE(task->type(), type);
        QCOMPARE(task->message(), message);
        // The class matches the kind, so the study page may dispatch on either.
        switch (kind) {
        case StudyTaskKind::newFlashcards: QVERIFY(dynamic_cast<const NewFlashcardsTask*>(task.get())); break;
        case StudyTaskKind::reviewFlashcard: QVERIFY(dynamic_cast<const ReviewFlashcardTask*>(task.get())); break;
        case StudyTaskKind::sentenceDictation: QVERIFY(dynamic_cast<const SentenceDictationTask*>(task.get())); break;
        case StudyTaskKind::watchLecture: QVERIFY(dynamic_cast<const LectureStudyTask*>(task.get())); break;
        case StudyTaskKind::readLecture: QVERIFY(dynamic_cast<const ReadLectureTask*>(task.get())); break;
        case StudyTaskKind::watchVideo: QVERIFY(dynamic_cast<const VideoStudyTask*>(task.get())); break;
        case StudyTaskKind::readArticle: QVERIFY(dynamic_cast<const ArticleStudyTask*>(task.get())); break;
        case StudyTaskKind::unknown: QVERIFY(dynamic_cast<const UnknownStudyTask*>(task.get())); break;
        case StudyTaskKind::status: QVERIFY(dynamic_cast<const StudyStatusResponse*>(task.get())); break;
        }
    }

    void reviewTaskGetters()
    {
        const auto task = StudyTask::fromJson(parse(germanReview));
        const auto& review = as<ReviewFlashcardTask>(task);
        QCOMPARE(review.status(), QStringLiteral("success"));
        QCOMPARE(review.numberOfCards(), 42);
        QCOMPARE(review.numOfCurrentCardType(), 7);

        // A failed QVERIFY returns from the test, so an absent record is reported and not
        // dereferenced. The same holds for the word below.
        const auto record = review.task();
        QVERIFY(record);
        QCOMPARE(record->id(), QStringLiteral("t-881"));
        QCOMPARE(record->moduleElement(), QStringLiteral("me-12"));
        QCOMPARE(record->type(), QStringLiteral("review_flashcard"));

        const Flashcard card = review.card();
        QCOMPARE(card.id(), QStringLiteral("c-17"));
        QCOMPARE(card.type(), QStringLiteral("gender"));
        QCOMPARE(card.language(), QStringLiteral("German"));
        QCOMPARE(card.question(), QStringLiteral("Haus"));
        QCOMPARE(card.answers(), QStringList{QStringLiteral("das")});

        const auto word = card.word();
        QVERIFY(word);
        QCOMPARE(word->word(), QStringLiteral("Haus"));
        QCOMPARE(word->partOfSpeech(), QStringLiteral("noun"));
        QCOMPARE(word->gender(), QStringLiteral("n"));
        QCOMPARE(word->plural(), QStringLiteral("Häuser"));
        QCOMPARE(word->language(), QStringLiteral("German"));
        QCOMPARE(word->sentenceExamples(), QStringLiteral("Das Haus ist alt."));
        QCOMPARE(word->meaningChinese(), (QStringList{QStringLiteral("房子"), QStringLiteral("家")}));

        // Raw values, unchanged, whatever their type.
        const QList<Json> next = review.nextFiftyTasks();
        // The string and the number stay in the list. Lists that are read as records, such as
        // flashcards in listItemsMustBeObjects, throw on such entries instead.
        QCOMPARE(next.size(), 3);
        QCOMPARE(next.at(0).at("_id").get<std::string>(), "t-882");
        QCOMPARE(next.at(1), Json("odd"));
        QCOMPARE(next.at(2), Json(3));
    }

    // A wrong type in an optional place gives nothing and raises no error: 12.0 is not taken as an
    // integer, the text "3" is not converted, and an object in place of the nextFiftyTasks list
    // gives an empty list. Required values behave differently, as requiredReadsFail shows.
    void mistypedValuesReadAsNothing()
    {
        const auto task = StudyTask::fromJson(parse(R"({
          "status": "success", "type": "review_flashcard", "task": ["not", "an", "object"],
          "card": {"_id": 17, "type": null, "language": ["French"], "question": 3, "word": "maison",
                   "answers": "la maison"},
          "numberOfCards": 12.0, "numOfCurrentCardType": "3", "nextFiftyTasks": {"_id": "t"}
        })"));
        const auto& review = as<ReviewFlashcardTask>(task);
        QCOMPARE(review.numberOfCards(), std::nullopt);
        QCOMPARE(review.numOfCurrentCardType(), std::nullopt);
        QVERIFY(review.nextFiftyTasks().isEmpty());
        // The array in task is not treated as a record, and the rest of the reply stays readable.
        QVERIFY(!review.task());

        const Flashcard card = review.card();
        QCOMPARE(card.id(), std::nullopt);
        QCOMPARE(card.type(), std::nullopt);
        QCOMPARE(card.language(), std::nullopt);
        QCOMPARE(card.question(), std::nullopt);
        QVERIFY(!card.word());
        // A single string instead of a list is no list.
        QVERIFY(card.answers().isEmpty());
    }

    // Each row has one required value that is missing or wrong. The card must be an object, and
    // the entries of answers and meaningChinese must be nonempty strings. One bad entry, like the
    // empty text after "la", fails the whole read and not just that entry.
    void requiredReadsFail_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("review without card")
            << QByteArray(R"({"status":"success","type":"review_flashcard"})") << QStringLiteral("Expected JSON object");
        QTest::newRow("review with a card id only")
            << QByteArray(R"({"status":"success","type":"review_flashcard","card":"c-1"})")
            << QStringLiteral("Expected JSON object");
        QTest::newRow("empty answer")
            << QByteArray(R"({"status":"success","type":"review_flashcard","card":{"answers":["la", ""]}})")
            << QStringLiteral("Expected nonempty string");
        QTest::newRow("numeric answer")
            << QByteArray(R"({"status":"success","type":"review_flashcard","card":{"answers":[1]}})")
            << QStringLiteral("Expected nonempty string");
        // The bad value sits one record deeper, the 2 in meaningChinese, which is why the lambda
        // in the test also goes on to the word.
        QTest::newRow("numeric meaning")
            << QByteArray(R"({"status":"success","type":"review_flashcard","card":{"word":{"meaningChinese":["书", 2]}}})")
            << QStringLiteral("Expected nonempty string");
    }

    void requiredReadsFail()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);
        // Parsing never fails; the getter that requires the value does.
        const auto task = StudyTask::fromJson(parseJson(reply));
        const auto& review = as<ReviewFlashcardTask>(task);
        // The calls run from the outside in, and the first that throws decides the text: a missing
        // card stops at card(), a bad answer at answers().
        QCOMPARE(formatErrorOf([&] {
                     const Flashcard card = review.card();
                     card.answers();
                     if (const auto word = card.word())
                         word->meaningChinese();
                 }),
                 error);
    }

    // Nonempty means at least one character, not visible text. The single blank passes and comes
    // back untrimmed, while the empty string in requiredReadsFail throws.
    void blankAnswerPasses()
    {
        const auto task = StudyTask::fromJson(
            parse("{\"status\":\"success\",\"type\":\"review_flashcard\",\"card\":{\"answers\":[\" \",\"el libro\"]}}"));
        QCOMPARE(as<ReviewFlashcardTask>(task).card().answers(),
                 (QStringList{QStringLiteral(" "), QStringLiteral("el libro")}));
    }

    // One entry of the wrong type fails the whole list, even after a valid entry such as the card
    // "a" before "b". The getters are called inside the lambda because they throw, not fromJson.
    void listItemsMustBeObjects()
    {
        const auto cards = StudyTask::fromJson(parse(R"({"status":"success","type":"new_flashcards",
            "flashcards":[{"_id":"a","type":"meaningChinese"}, "b"]})"));
        QCOMPARE(formatErrorOf([&] { as<NewFlashcardsTask>(cards).flashcards(); }),
                 QStringLiteral("Expected JSON object"));

        const auto dictation = StudyTask::fromJson(parse(R"({"status":"success","type":"sentence_dictation",
            "sentencesForDictation":[null]})"));
        // A null entry counts as not being an object. It is neither skipped nor turned into an
        // empty sentence.
        QCOMPARE(formatErrorOf([&] { as<SentenceDictationTask>(dictation).sentences(); }),
                 QStringLiteral("Expected JSON object"));

        const auto article = StudyTask::fromJson(parse(R"({"status":"success","type":"read_article",
            "foundContents":[{"_id":"x"}, 4]})"));
        QCOMPARE(formatErrorOf([&] { as<ArticleStudyTask>(article).foundContents(); }),
                 QStringLiteral("Expected JSON object"));
    }

    void dictationSentence()
    {
        // Not const, because the audio field is added below. That has to happen before fromJson,
        // since the record works on its own copy and would not see a later change.
        Json reply = parse(R"({"status":"success","type":"sentence_dictation",
          "courseLanguage":"English",
          "sentencesForDictation":[
            {"sentenceStr":"I would rather walk.","isReview":false,"taskId":"d-1","articleId":"a-9",
             "timeStamp":12,"endTimeStamp":14.75},
            {"sentenceStr":"هذا كتاب.","isReview":null}
          ]})");
        reply["sentencesForDictation"][0]["audio_oss"] = "https://oss.example/a-9.mp3";
        const auto task = StudyTask::fromJson(reply);
        const QList<DictationSentence> sentences = as<SentenceDictationTask>(task).sentences();
        QCOMPARE(sentences.size(), 2);
        const DictationSentence& first = sentences.at(0);
        QCOMPARE(first.sentenceStr(), QStringLiteral("I would rather walk."));
        QCOMPARE(first.isReview(), false);
        QCOMPARE(first.taskId(), QStringLiteral("d-1"));
        QCOMPARE(first.articleId(), QStringLiteral("a-9"));
        // The integer 12 in the JSON is read as the double 12.0. The other direction does not
        // work: numberOfCards gives nothing for 12.0 in mistypedValuesReadAsNothing.
        QCOMPARE(first.timeStamp(), 12.0);
        QCOMPARE(first.endTimeStamp(), 14.75);
        QCOMPARE(first.audioOss(), QStringLiteral("https://oss.example/a-9.mp3"));

        const DictationSentence& second = sentences.at(1);
        QCOMPARE(second.sentenceStr(), QStringLiteral("هذا كتاب."));
        // A null value and a missing key read the same: isReview is null in this sentence and
        // timeStamp is absent, and both give nullopt.
        QCOMPARE(second.isReview(), std::nullopt);
        QCOMPARE(second.timeStamp(), std::nullopt);
    }

    // Each row gives one field a wrong type. Unlike the getters in mistypedValuesReadAsNothing,
    // these neither convert the text "false" nor read it as nothing; they throw TypeError. Null
    // and missing values remain allowed, as dictationSentence shows.
    void castGettersThrowAProgramError_data()
    {
        QTest::addColumn<QByteArray>("sentence");
        QTest::newRow("isReview as text") << QByteArray(R"({"isReview":"false"})");
        QTest::newRow("timeStamp as text") << QByteArray(R"({"timeStamp":"12.5"})");
        QTest::newRow("endTimeStamp as truth value") << QByteArray(R"({"endTimeStamp":true})");
    }

    void castGettersThrowAProgramError()
    {
        QFETCH(QByteArray, sentence);
        const DictationSentence record(parseJson(sentence));
        // Holds the caught exception so that isProgramError can examine it after the catch block.
        // It stays null when none of the getters throws, and the first check below then fails.
        std::exception_ptr error;
        try {
            // Called in turn on the same record. The fields that a row leaves out read as nothing,
            // so the row's own bad field is the one that throws.
            record.isReview();
            record.timeStamp();
            record.endTimeStamp();
        } catch (const TypeError&) {
            error = std::current_exception();
        }
        QVERIFY(error);
        // Not retried like a failed request: the screens treat it as a missing value.
        QVERIFY(isProgramError(error));
    }

    void pageTasks()
    {
        // The id is the first of these fields that still holds text after trimming. The three
        // blanks are passed over, the padded second value is trimmed to BV1xK4y1a7Zq, and BV-other
        // is not reached.
        const auto lecture = StudyTask::fromJson(parse(R"({"status":"success","type":"watch_lecture",
            "doc":{"lectureBilibili":"   ","bilibili":"  BV1xK4y1a7Zq ","url_lecture_bilibili":"BV-other"},
            "duration":{"_id":"dur-3"}})"));
        QCOMPARE(as<LectureStudyTask>(lecture).bilibiliId(), QStringLiteral("BV1xK4y1a7Zq"));

        // Without a usable id the result is an empty string and not an error. The number 7 is not
        // text and the second field is empty; in the reply after this one doc itself is a string,
        // with the same result.
        const auto lectureNoId = StudyTask::fromJson(parse(R"({"status":"success","type":"watch_lecture",
            "doc":{"lectureBilibili":7,"bilibili":""}})"));
        QCOMPARE(as<LectureStudyTask>(lectureNoId).bilibiliId(), QString());
        const auto lectureNoDoc = StudyTask::fromJson(parse(R"({"status":"success","type":"watch_lecture","doc":"x"})"));
        QCOMPARE(as<LectureStudyTask>(lectureNoDoc).bilibiliId(), QString());

        // There is no doc here, so the name falls back to a fixed title. The kind comes from the
        // task record, because the reply has no type of its own.
        const auto reading = StudyTask::fromJson(parse(R"({"status":"success","task":{"type":"read_lecture"}})"));
        QCOMPARE(as<ReadLectureTask>(reading).name(), QStringLiteral("教学课件"));
        const auto namedReading = StudyTask::fromJson(
            parse(R"({"status":"success","type":"read_lecture","doc":{"name":"Der Akkusativ"}})"));
        QCOMPARE(as<ReadLectureTask>(namedReading).name(), QStringLiteral("Der Akkusativ"));

        // A list is not accepted as a title, so the article gets its fixed name. foundContents
        // lies next to doc in the reply, so it is read as usual.
        const auto article = StudyTask::fromJson(parse(R"({"status":"success","type":"read_article",
            "doc":{"title":["Le Monde"]},"foundContents":[{"_id":"p1","text":"Bonjour"}]})"));
        QCOMPARE(as<ArticleStudyTask>(article).name(), QStringLiteral("精读练习"));
        const QList<ContentItem> contents = as<ArticleStudyTask>(article).foundContents();
        QCOMPARE(contents.size(), 1);
        QCOMPARE(contents.at(0).id(), QStringLiteral("p1"));

        const auto video = StudyTask::fromJson(
            parse(R"({"status":"success","type":"watch_video","doc":{"name":"En el mercado"}})"));
        const auto doc = as<VideoStudyTask>(video).doc();
        QVERIFY(doc);
        QCOMPARE(doc->name(), QStringLiteral("En el mercado"));
        // An array in doc counts as no document: the getter gives nothing and does not throw.
        const auto noDoc = StudyTask::fromJson(parse(R"({"status":"success","type":"watch_video","doc":[]})"));
        QVERIFY(!as<VideoStudyTask>(noDoc).doc());
    }

    // The source JSON is changed in three ways after parsing: a type is overwritten, a nested id
    // is replaced and a number is erased. A record that shared the caller's object would show
    // these changes in later reads. In the last check both cards are temporaries that live to the
    // end of the expression, so the two addresses cannot be equal through reuse of freed memory.
    void recordsHoldTheirOwnCopy()
    {
        Json reply = parse(germanReview);
        const auto task = StudyTask::fromJson(reply);
        reply["type"] = "watch_video";
        reply["card"]["_id"] = "changed";
        reply.erase("numberOfCards");
        QCOMPARE(task->kind(), StudyTaskKind::reviewFlashcard);
        QCOMPARE(task->type(), QStringLiteral("review_flashcard"));
        const auto& review = as<ReviewFlashcardTask>(task);
        QCOMPARE(review.card().id(), QStringLiteral("c-17"));
        QCOMPARE(review.numberOfCards(), 42);

        // A nested record is a new record over a new copy at every call.
        QVERIFY(review.card().sharedJson() != review.card().sharedJson());
    }

    // Pairs each optional reader with its required form. object gives nullopt for a null, a
    // missing key and a list, while requiredObject and requiredString turn unusable values into a
    // FormatError. Absent keys are looked up through jsonMember, whose result the readers accept
    // as nothing.
    void readers()
    {
        const Json entries = parse(R"({"o":{"k":1},"s":"x","blank":" ","empty":"","n":null,"l":[1,2]})");
        QCOMPARE(object(jsonMember(entries, "o")), Json::parse(R"({"k":1})"));
        QCOMPARE(object(jsonMember(entries, "n")), std::nullopt);
        QCOMPARE(object(jsonMember(entries, "missing")), std::nullopt);
        QCOMPARE(object(entries.at("l")), std::nullopt);
        QCOMPARE(requiredObject(entries.at("o")), Json::parse(R"({"k":1})"));
        QCOMPARE(formatErrorOf([&] { requiredObject(jsonMember(entries, "missing")); }),
                 QStringLiteral("Expected JSON object"));
        // The blank is returned as it is, so the length is tested and not the visible content. The
        // empty text and the null fail with the same message.
        QCOMPARE(requiredString(entries.at("blank")), QStringLiteral(" "));
        QCOMPARE(formatErrorOf([&] { requiredString(entries.at("empty")); }), QStringLiteral("Expected nonempty string"));
        QCOMPARE(formatErrorOf([&] { requiredString(entries.at("n")); }), QStringLiteral("Expected nonempty string"));

        // The function is applied to each entry in order, so [1,2] becomes [2,4]. A value that is
        // not a list, such as the object or the missing key below, gives an empty list and no
        // error, so a caller that needs the list to be present has to check that itself.
        const QList<int> doubled = items(entries.at("l"), [](const Json& v) { return v.get<int>() * 2; });
        QCOMPARE(doubled, (QList<int>{2, 4}));
        QVERIFY(items(entries.at("o"), [](const Json& v) { return v; }).isEmpty());
        QVERIFY(items(jsonMember(entries, "missing"), [](const Json& v) { return v; }).isEmpty());
    }
};

// Creates a QCoreApplication instead of a widget application, so these tests also run without a
// display.
QTEST_GUILESS_MAIN(StudyTaskTest)
#include "tst_study_task.moc"
