/*
 * Checks the order in which NewFlashcardsController shows the cards of a task and how answers
 * change it. A test builds a task from JSON, hands it to a controller together with a random
 * source, then steps with advance() and reads current() and remaining(). The card on show is not
 * part of remaining(), and current() turns empty once no card is left. Seeded sources serve rules
 * that must hold whatever is drawn, while a scripted source pins one exact draw.
 */
#include "core/errors.h"
#include "features/study/flashcard/controllers/new_flashcards_controller.h"
#include "features/study/page/models/study_task.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace qv;

namespace {

// A new-card task of German cards: (id, type) pairs, with the ids already learned.
std::shared_ptr<const StudyTask> batch(std::initializer_list<std::pair<const char*, const char*>> cards,
                                       Json learned = Json::array())
{
    Json json = {{"status", "success"}, {"type", "new_flashcards"}, {"moduleElementId", "me-4"},
                 {"flashcardsLearnedCurrentModuleElement", std::move(learned)}, {"flashcards", Json::array()}};
    for (const auto& [id, type] : cards) {
        Json card = {{"_id", id}, {"language", "German"}, {"word", {{"word", "Tisch"}, {"gender", "m"}}}};
        // A null type leaves the key out of the JSON, so the card's type() has no value.
        if (type)
            card["type"] = type;
        json["flashcards"].push_back(std::move(card));
    }
    return StudyTask::fromJson(json);
}

// The reference points into the task, so the caller must keep its shared_ptr alive as long as the
// reference is used. A task of another kind makes the cast throw std::bad_cast.
const NewFlashcardsTask& newCards(const std::shared_ptr<const StudyTask>& task)
{
    return dynamic_cast<const NewFlashcardsTask&>(*task);
}

NewFlashcardsController::RandomSource seeded(quint32 seed)
{
    // Copies of the returned function share this one generator and so go on with the same
    // sequence. bounded(bound) gives 0 to bound - 1, and the same seed repeats the same draws.
    auto generator = std::make_shared<QRandomGenerator>(seed);
    return [generator](quint32 bound) { return generator->bounded(bound); };
}

// Draws the given positions in turn and notes the bound of each draw.
struct ScriptedRandom {
    QList<quint32> draws;
    // Shared with the functions made by source(), so a test can read the bounds here after the
    // controller has made its draws.
    std::shared_ptr<QList<quint32>> bounds = std::make_shared<QList<quint32>>();

    NewFlashcardsController::RandomSource source()
    {
        auto queue = std::make_shared<QList<quint32>>(draws);
        return [queue, bounds = bounds](quint32 bound) {
            bounds->append(bound);
            // When the script runs out, 0 picks the first candidate, so a test needs to list just
            // the draws it cares about.
            return queue->isEmpty() ? 0 : queue->takeFirst();
        };
    }
};

QString currentId(const NewFlashcardsController& controller)
{
    return controller.current() ? controller.current()->id().value_or(QStringLiteral("<no id>")) : QStringLiteral("<done>");
}

QStringList typesOf(const QList<Flashcard>& cards)
{
    QStringList types;
    for (const Flashcard& card : cards)
        types.append(card.type().value_or(QStringLiteral("<none>")));
    return types;
}

// The ids in the order shown when every answer is right.
QStringList runAllCorrect(NewFlashcardsController& controller)
{
    QStringList shown;
    // This uses the controller up: it ends with no current card, so checks on the remaining cards
    // must come before.
    while (controller.current()) {
        shown.append(currentId(controller));
        controller.advance(true);
    }
    return shown;
}

} // namespace

class NewFlashcardsControllerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void learnedCardsAreDropped()
    {
        const auto task = batch({{"c1", "gender"}, {"c2", "meaningChinese"}}, {"c1", "c2"});
        NewFlashcardsController controller(newCards(task), seeded(1));
        QVERIFY(!controller.current());
        QVERIFY(controller.remaining().isEmpty());

        // c1 and c3 differ in type and gender ranks before plural, so the order is fixed for any
        // seed.
        const auto some = batch({{"c1", "gender"}, {"c2", "meaningChinese"}, {"c3", "plural"}}, {"c2"});
        NewFlashcardsController partial(newCards(some), seeded(1));
        QCOMPARE(runAllCorrect(partial), (QStringList{QStringLiteral("c1"), QStringLiteral("c3")}));
    }

    void typeOrderLeadsRandomWithinType()
    {
        // The batch starts with a gender card and alternates, so getting the three m cards first
        // proves the sorting by type.
        const auto task = batch({{"g1", "gender"}, {"m1", "meaningChinese"}, {"g2", "gender"}, {"m2", "meaningChinese"},
                                 {"g3", "gender"}, {"m3", "meaningChinese"}});
        QSet<QString> firstPicks;
        for (quint32 seed = 1; seed <= 40; ++seed) {
            NewFlashcardsController controller(newCards(task), seeded(seed));
            const QStringList shown = runAllCorrect(controller);
            QCOMPARE(shown.size(), 6);
            for (int i = 0; i < 3; ++i)
                QVERIFY2(shown.at(i).startsWith(QLatin1Char('m')), qPrintable(shown.join(QLatin1Char(' '))));
            for (int i = 3; i < 6; ++i)
                QVERIFY2(shown.at(i).startsWith(QLatin1Char('g')), qPrintable(shown.join(QLatin1Char(' '))));
            firstPicks.insert(shown.first());
        }
        // The first card is drawn, not simply the first of the batch.
        QCOMPARE(firstPicks.size(), 3);
    }

    void drawsAmongTheLeadingTypeOnly()
    {
        const auto task = batch({{"g1", "gender"}, {"m1", "meaningChinese"}, {"m2", "meaningChinese"}});
        // Sorted by type the cards are m1, m2 and then g1. Position 1 among the two leading ones
        // is m2.
        ScriptedRandom random{{1}};
        NewFlashcardsController controller(newCards(task), random.source());
        QCOMPARE(currentId(controller), QStringLiteral("m2"));
        // One draw with bound 2: the gender card was not counted among the candidates.
        QCOMPARE(*random.bounds, QList<quint32>{2});
        QCOMPARE(typesOf(controller.remaining()), (QStringList{QStringLiteral("meaningChinese"), QStringLiteral("gender")}));
    }

    void unknownTypesComeFirst()
    {
        // French tenses and Arabic duals are not in the order; a missing type neither. The sort is stable.
        const auto task = batch({{"e1", "meaningEnglish"}, {"f1", "indicatifPresent"}, {"x1", nullptr},
                                 {"s1", "isSubordinating"}, {"d1", "presentTenseDualIndicativeConjugation"}});
        // f1, x1 and d1 share rank -1 and keep their batch order, ahead of e1 with rank 0 and s1
        // with rank 52. Draw 0 takes f1, and the rest stay in that order.
        ScriptedRandom random{{0}};
        NewFlashcardsController controller(newCards(task), random.source());
        QCOMPARE(currentId(controller), QStringLiteral("f1"));
        QCOMPARE(typesOf(controller.remaining()),
                 (QStringList{QStringLiteral("<none>"), QStringLiteral("presentTenseDualIndicativeConjugation"),
                              QStringLiteral("meaningEnglish"), QStringLiteral("isSubordinating")}));
        QCOMPARE(NewFlashcardsController::typeRank(QStringLiteral("meaningEnglish")), 0);
        QCOMPARE(NewFlashcardsController::typeRank(QStringLiteral("isSubordinating")), 52);
        QCOMPARE(NewFlashcardsController::typeRank(std::nullopt), -1);
    }

    void wrongAnswerComesBack()
    {
        // Alone in its type: shown again at once.
        const auto single = batch({{"w1", "word"}, {"p1", "plural"}});
        NewFlashcardsController alone(newCards(single), seeded(3));
        QCOMPARE(currentId(alone), QStringLiteral("w1"));
        alone.advance(false);
        QCOMPARE(currentId(alone), QStringLiteral("w1"));
        QCOMPARE(alone.remaining().size(), 1);
        alone.advance(true);
        QCOMPARE(currentId(alone), QStringLiteral("p1"));

        // With two more of its type left, another one of them comes next, never the same card.
        const auto task = batch({{"a", "gender"}, {"b", "gender"}, {"c", "gender"}, {"z", "plural"}});
        for (quint32 seed = 1; seed <= 20; ++seed) {
            NewFlashcardsController controller(newCards(task), seeded(seed));
            const QString wrong = currentId(controller);
            controller.advance(false);
            QVERIFY(currentId(controller) != wrong);
            QVERIFY(currentId(controller) != QLatin1String("z"));
            // Four cards less the one on show: the wrong answer put its card back without losing
            // or doubling one.
            QCOMPARE(controller.remaining().size(), 3);
            // The card answered wrongly is still to come, before the plural card.
            QStringList shown = runAllCorrect(controller);
            QCOMPARE(shown.size(), 4);
            QVERIFY(shown.indexOf(wrong) < shown.indexOf(QStringLiteral("z")));
        }
    }

    void duplicateIdsShownOnce()
    {
        const auto task = batch({{"c7", "meaningChinese"}, {"c8", "meaningChinese"}, {"c7", "meaningChinese"}});
        NewFlashcardsController controller(newCards(task), seeded(11));
        QStringList shown = runAllCorrect(controller);
        shown.sort();
        QCOMPARE(shown, (QStringList{QStringLiteral("c7"), QStringLiteral("c8")}));
    }

    void cardsWithoutIdAreEachShown()
    {
        // Written as raw JSON since batch() gives each card an id. Two cards without one must not
        // count as duplicates of each other.
        const auto task = StudyTask::fromJson(Json::parse(R"({"status":"success","type":"new_flashcards",
            "flashcards":[{"type":"word","question":"la maison"},{"type":"word","question":"le livre"}]})"));
        NewFlashcardsController controller(newCards(task), seeded(2));
        int shown = 0;
        while (controller.current()) {
            ++shown;
            controller.advance(true);
        }
        QCOMPARE(shown, 2);
    }

    void badBatchData()
    {
        // The empty second id is refused even though neither learned id matches a card in the
        // batch.
        const auto task = batch({{"c1", "gender"}}, {"c0", ""});
        try {
            NewFlashcardsController controller(newCards(task));
            QFAIL("a learned id that is not a nonempty string must fail");
        } catch (const FormatError& e) {
            QCOMPARE(e.text(), QStringLiteral("Expected nonempty string"));
        }

        // Without a list of learned ids nothing is dropped; the system random source is the default.
        const auto lenient = StudyTask::fromJson(Json::parse(R"({"status":"success","type":"new_flashcards",
            "flashcardsLearnedCurrentModuleElement":"c1","flashcards":[{"_id":"c1","type":"gender"}]})"));
        // The learned entry here is the plain string c1 rather than an array, so it is not read as
        // a list and c1 stays in the batch.
        NewFlashcardsController controller(newCards(lenient));
        QCOMPARE(currentId(controller), QStringLiteral("c1"));
    }

    void reviewHoldsOneCard()
    {
        const auto task = StudyTask::fromJson(Json::parse(R"({"status":"success","type":"review_flashcard",
            "card":{"_id":"r-5","type":"dictationChinese","language":"Spanish","word":{"word":"la biblioteca"}}})"));
        NewFlashcardsController controller =
            NewFlashcardsController::review(dynamic_cast<const ReviewFlashcardTask&>(*task));
        QCOMPARE(currentId(controller), QStringLiteral("r-5"));
        QVERIFY(controller.remaining().isEmpty());
        controller.advance(false);
        QCOMPARE(currentId(controller), QStringLiteral("r-5"));
        controller.advance(true);
        QVERIFY(!controller.current());
        // Advancing past the end is allowed and changes nothing.
        controller.advance(true);
        QVERIFY(!controller.current());

        // The task itself parses without a card; the error comes from review(), which needs a JSON
        // object there.
        const auto noCard = StudyTask::fromJson(Json::parse(R"({"status":"success","type":"review_flashcard"})"));
        try {
            NewFlashcardsController::review(dynamic_cast<const ReviewFlashcardTask&>(*noCard));
            QFAIL("a review task without card must fail");
        } catch (const FormatError& e) {
            QCOMPARE(e.text(), QStringLiteral("Expected JSON object"));
        }
    }
};

// The tests run without a display. The .moc include below supplies the meta-object code, which a
// Q_OBJECT class declared in a .cpp file needs.
QTEST_GUILESS_MAIN(NewFlashcardsControllerTest)
#include "tst_new_flashcards_controller.moc"
