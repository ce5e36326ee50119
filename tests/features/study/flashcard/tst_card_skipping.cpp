// The "too easy" skips of the flashcard screen against the fake service: which settings reply
// spares the confirmation, the order of the requests for new and review cards, the skip of every
// card of an English word, and dialogs left open while the card or the locks change.
#include "core/key_modifiers.h"
#include "core/storage/token_storage.h"
#include "core/config.h"
#include "core/session.h"
#include "core/ui/snack_bar.h"
#include "features/study/flashcard/screens/card_skip_dialogs.h"
#include "features/study/card_dialogs/screens/study_word_dialog.h"
#include "features/study/flashcard/screens/new_card_preview.h"
#include "features/study/flashcard/screens/new_card_preview_view.h"
#include "features/study/page/services/study_save_queue.h"
#include "features/study/shown_dialog.h"
#include "features/study/signed_in_study.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The ids here and in cardId() are 24 hex digits that differ only in their last eight, so a wrong
// id in a request body shows up as a plain mismatch.
const QString kTaskId = u"6650b1a0c3d4e5f601000101"_s;
const QString kElement = u"6650b1a0c3d4e5f6020a0001"_s;
const QString kReviewTaskId = u"6650b1a0c3d4e5f601000102"_s;
const QString kSettingsPath = u"/api/v1/study/skip-settings"_s;
const QString kWordSkipPath = u"/api/v1/study/skip-word-cards"_s;
// The one failure text that wordSkip() expects for every reply that does not confirm the skip,
// whether the status, the "saved" value or the request itself is at fault.
const QString kWordSkipFailed = u"批量跳过未确认，请重试或重新进入教室。"_s;

// Pads the number to five digits with zeros behind a fixed prefix, so cardId(1) ends in "03c00001"
// and the whole id keeps its 24 digits up to n = 99999.
QString cardId(int n)
{
    return u"6650b1a0c3d4e5f603c%1"_s.arg(n, 5, 10, QLatin1Char('0'));
}

// The language changes only the "language" field. The word stays "Wort1", "Wort2" and so on even
// for an English card, and its id has a prefix of its own, so card id and word id can't be
// mistaken for each other.
Json card(int n, const char* language = "German")
{
    return {{"_id", toStd(cardId(n))},
            {"type", "word"},
            {"language", language},
            {"question", toStd(u"问题 %1"_s.arg(n))},
            {"word", {{"_id", toStd(u"6650b1a0c3d4e5f604d%1"_s.arg(n, 5, 10, QLatin1Char('0')))},
                      {"word", toStd(u"Wort%1"_s.arg(n))},
                      {"partOfSpeech", "noun"}}}};
}

// Numbers its cards from 1, so the first card shown has cardId(1). More than one card is needed
// wherever a test skips a card and expects the next one to show.
std::shared_ptr<const NewFlashcardsTask> newCardTask(int cards, const char* language)
{
    Json list = Json::array();
    for (int n = 1; n <= cards; ++n)
        list.push_back(card(n, language));
    return std::make_shared<NewFlashcardsTask>(Json{{"status", "success"},
                                                    {"type", "new_flashcards"},
                                                    {"task", {{"_id", toStd(kTaskId)}, {"type", "new_flashcards"}}},
                                                    {"moduleElementId", toStd(kElement)},
                                                    {"flashcards", list}});
}

// Card 11 lies outside the numbers 1 to 3 that inputs() gives to new cards, so a result that
// carries the wrong kind of card can't match by chance. The task's "date" comes back as
// "expectedDate" in the result that requestsInOrder() checks.
std::shared_ptr<const ReviewFlashcardTask> reviewTask(const char* language)
{
    return std::make_shared<ReviewFlashcardTask>(
        Json{{"status", "success"},
             {"type", "review_flashcard"},
             {"task", {{"_id", toStd(kReviewTaskId)}, {"type", "review_flashcard"}, {"date", "2026-12-26"}}},
             {"card", card(11, language)},
             {"numberOfCards", 3}});
}

// Where the requests of interest stand in the order the service received them.
int indexOf(const QList<FakeRequest>& requests, const QByteArray& method, const QString& path)
{
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (requests[i].method == method && requests[i].path == path)
            return int(i);
    }
    // -1 means the request never arrived. requestsInOrder() relies on this when it compares "index
    // >= 0" with whether the box was ticked.
    return -1;
}

} // namespace

// Each test builds a screen with inputs(), brings it to the answered state with answer(), starts a
// skip and then compares the requests the fake service received with what the callbacks counted.
// The counters, the remembered ids and the flags are shared by the callbacks and the service
// handlers, so init() sets them back before each data row.
class CardSkippingTest : public QObject, public SignedInStudyCase {
    Q_OBJECT

    int batchDone = 0;
    // Counts the requests of a review screen for its next task; the counterpart of batchDone,
    // which counts for new cards. The callbacks only count and never replace the screen.
    int reloads = 0;
    // Ids passed to rememberCard, in order. A skip that went through adds its card once, a failed
    // one adds nothing.
    QStringList remembered;
    // The flags the fake service keeps; a POST of a setting sets its flag.
    Json settings;
    // False makes the service answer a POST of a setting with a 500 and leave the flags as they
    // are.
    bool storeSettings = true;

    // Fills either the review task with its reload callback or the new-card task with its batch
    // callback, never both. The callbacks capture the test object, whose counters outlive the
    // screens built in the test functions.
    NewCardPreviewInputs inputs(bool review, const char* language = "German")
    {
        NewCardPreviewInputs in;
        in.queueLifecycle = lifecycle;
        in.rememberCard = [this](const QString& id) { remembered << id; };
        if (review) {
            in.reviewTask = reviewTask(language);
            in.reload = [this] { ++reloads; };
        } else {
            in.task = newCardTask(3, language);
            in.onNewBatchDone = [this] { ++batchDone; };
        }
        return in;
    }

    // A screen, unlocked, whose card has been answered (wrong: a skip needs no right answer).
    static void answer(NewCardPreview& screen)
    {
        // The screen may still be locked when it is first shown or has just moved to another card,
        // so the answer waits for the lock to go before it types.
        QTRY_VERIFY(!screen.locked());
        screen.view()->answerLine()->setText(u"falsch"_s);
        screen.view()->primaryButton()->click();
        QVERIFY(screen.answered());
    }

    static void confirm(QDialog* dialog, bool dontAskAgain)
    {
        // Dialogs without the check box are confirmed as they are, so dontAskAgain has no effect
        // on them.
        if (auto* box = dialog->findChild<QCheckBox*>(u"skipDontAskAgain"_s))
            box->setChecked(dontAskAgain);
        // The two dialogs name their confirm button differently, so the dialog's type decides
        // which one to look up.
        const QString name = qobject_cast<CardSkipDialog*>(dialog) ? u"skipConfirm"_s : u"wordSkipConfirm"_s;
        dialog->findChild<QPushButton*>(name)->click();
    }

    // Nothing recorded: no setting stored, no result sent or waiting.
    void verifyNothingRecorded(const std::shared_ptr<StudySaveQueue>& queue)
    {
        // A request that should not happen can only be missed by waiting for it. 200 ms gives a
        // late one time to arrive, and it is longer than the two retry delays of 50 and 100 ms
        // from init() put together.
        QTest::qWait(200);
        QCOMPARE(service->count("POST", kSettingsPath), 0);
        QCOMPARE(service->count("POST", kSaveNewCardPath), 0);
        QCOMPARE(service->count("POST", kSaveReviewCardPath), 0);
        QCOMPARE(service->count("POST", kWordSkipPath), 0);
        // The queue comes in as a parameter because dialogLeftOpenRecordsNothing() takes hold of
        // it before the session changes and must look at that same queue afterwards.
        QCOMPARE(queue->pendingCount(), 0);
    }

private Q_SLOTS:
    void init()
    {
        // Must come first: the service and the lifecycle used below belong to the started case.
        startStudyCase();
        // Short intervals keep the waits in the tests short. verifyNothingRecorded() and the
        // 3-second limit in dialogLeftOpenRecordsNothing() are chosen with these values in mind,
        // so change them together.
        mutableConfig().flashcardScreen.tick = 20ms;
        mutableConfig().flashcardScreen.probeSpacing = 150ms;
        mutableConfig().flashcardScreen.probeTimeout = 1s;
        mutableConfig().saveQueue.backoff = {50ms, 100ms};
        batchDone = 0;
        reloads = 0;
        remembered.clear();
        settings = {{"status", "success"}};
        storeSettings = true;
        // The handler reads the flags when a request comes in, so a flag stored by one skip is
        // seen by the next read of the settings within the same test.
        service->on("GET", kSettingsPath, [this](const FakeRequest&) { return FakeReply::json(settings); });
        service->on("POST", kSettingsPath, [this](const FakeRequest& r) {
            // Checked at each request rather than when the handler is set, which lets
            // requestsInOrder() switch it after init() has run.
            if (!storeSettings)
                return FakeReply::json({{"status", "error"}}, 500);
            const Json body = r.json();
            // "postpone42" sets "dontAskSkipAgain42" and every other action sets
            // "dontAskSkipAgain", so agreeing to one kind of skip leaves the other kind asking.
            settings[jsonString(body["action"]) == u"postpone42"_s ? "dontAskSkipAgain42" : "dontAskSkipAgain"] = body["value"];
            return FakeReply::json(settings);
        });
        service->on("POST", kSaveNewCardPath, FakeReply::json({{"status", "success"}, {"alreadySaved", false}}));
        service->on("POST", kSaveReviewCardPath, FakeReply::json({{"status", "success"}, {"saved", true}}));
        service->on("POST", kWordSkipPath, FakeReply::json({{"status", "success"}, {"saved", true}}));
        service->on("POST", u"/api/v1/study/new-card-duration"_s, FakeReply::json({{"status", "success"}}));
        QVERIFY(lifecycle->queue());
    }

    void cleanup() { endStudyCase(); }

    // Only a flag that is exactly true spares the confirmation; a settings reply that cannot be
    // read records nothing and says so. The shortcuts run the same skips as the buttons.
    void settingsDecideTheConfirmation_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<Json>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome"); // "skip", "dialog" or "refused"
        QTest::addColumn<bool>("byKey");
        const Json ok = {{"status", "success"}};
        // Works on a copy of the plain success reply, so each row carries just the one flag it
        // names.
        auto with = [&ok](const char* flag, const Json& value) {
            Json reply = ok;
            reply[flag] = value;
            return reply;
        };
        QTest::newRow("42 days, true, Ctrl+M") << u"postpone42"_s << with("dontAskSkipAgain42", true) << 200 << u"skip"_s << true;
        QTest::newRow("for good, true") << u"mastered"_s << with("dontAskSkipAgain", true) << 200 << u"skip"_s << false;
        QTest::newRow("the text \"true\"") << u"postpone42"_s << with("dontAskSkipAgain42", "true") << 200 << u"dialog"_s << false;
        QTest::newRow("the number 1") << u"postpone42"_s << with("dontAskSkipAgain42", 1) << 200 << u"dialog"_s << false;
        QTest::newRow("missing, Ctrl+I") << u"mastered"_s << ok << 200 << u"dialog"_s << true;
        // "mastered" is governed by "dontAskSkipAgain", so a true "dontAskSkipAgain42" must not
        // spare its confirmation.
        QTest::newRow("only the other skip's flag") << u"mastered"_s << with("dontAskSkipAgain42", true) << 200 << u"dialog"_s << false;
        // The flag itself is true here. The row shows that the status is judged first and that the
        // flag of an unsuccessful reply is not used.
        QTest::newRow("status not success") << u"postpone42"_s << Json{{"status", "error"}, {"dontAskSkipAgain42", true}} << 200
                                            << u"refused"_s << false;
        QTest::newRow("request fails") << u"postpone42"_s << ok << 500 << u"refused"_s << false;
    }
    void settingsDecideTheConfirmation()
    {
        QFETCH(QString, action);
        QFETCH(Json, reply);
        QFETCH(int, status);
        QFETCH(QString, outcome);
        QFETCH(bool, byKey);
        // A fixed reply takes the place of the flags that init() serves, so the row alone decides
        // what the screen reads.
        service->on("GET", kSettingsPath, FakeReply::json(reply, status));
        NewCardPreview screen(inputs(false));
        screen.show();
        answer(screen);
        // The generation goes up by one when the next card shows. Comparing it with this value
        // tells a finished skip from one that left the card in place.
        const quint64 generation = screen.cardGeneration();
        // Copied before the skip, because currentCard() is a different card afterwards.
        const QString first = *screen.currentCard()->id();
        if (byKey) {
            // The key goes to the answer line, where the user's cursor is, so the shortcut has to
            // work from inside the text field.
            QTest::keyClick(screen.view()->answerLine(), action == u"postpone42"_s ? Qt::Key_M : Qt::Key_I,
                            controlKeyModifier());
        } else {
            screen.runAction(action);
        }

        if (outcome == u"skip"_s) {
            QTRY_COMPARE(screen.cardGeneration(), generation + 1);
            QVERIFY(!screen.findChild<CardSkipDialog*>());
            QTRY_COMPARE(service->count("POST", kSaveNewCardPath), 1);
            const Json body = service->lastRequest("POST", kSaveNewCardPath)->json();
            QCOMPARE(jsonString(body["action"]), action);
            QCOMPARE(jsonString(body["cardId"]), first);
            QCOMPARE(remembered, QStringList{first});
            // The flag was already set on the service, so there is nothing to store again.
            QCOMPARE(service->count("POST", kSettingsPath), 0);
            return;
        }
        if (outcome == u"dialog"_s) {
            CardSkipDialog* dialog = shownDialog<CardSkipDialog>(&screen);
            QVERIFY(dialog);
            QVERIFY(screen.skipping());
            // The answer takes no edits while the skip runs.
            QVERIFY(screen.view()->answerLine()->isReadOnly());
            // The box starts unticked, so a user who simply confirms does not turn off later
            // questions.
            QVERIFY(!dialog->dontAskBox()->isChecked());
            // Closing the dialog is a refusal: the skip ends, the answer can be edited again and
            // the checks at the end find nothing recorded.
            dialog->findChild<QPushButton*>(u"skipClose"_s)->click();
            QTRY_VERIFY(!screen.skipping());
            QVERIFY(!screen.view()->answerLine()->isReadOnly());
        } else {
            // The settings reply arrives later, so the message is waited for. No dialog may follow
            // it.
            QTRY_VERIFY(SnackBar::current(&screen));
            QCOMPARE(SnackBar::current(&screen)->text(), u"无法读取跳过设置，请重试。"_s);
            QVERIFY(!screen.findChild<CardSkipDialog*>());
        }
        verifyNothingRecorded(lifecycle->queue());
        QCOMPARE(screen.cardGeneration(), generation);
        QVERIFY(!screen.saving() && !screen.skipping() && !screen.locked());
        // After a refusal or a closed dialog the same card stays and the same skip can be tried
        // again.
        QVERIFY(screen.actionEnabled(action));
    }

    // Confirmed with the check box ticked, the setting is stored before the result: a new card's
    // result goes into the queue and the next card shows, a review card's is sent at once and the
    // next task is fetched. Once stored, the next skip of that kind asks no more. A setting that
    // cannot be stored records nothing.
    void requestsInOrder_data()
    {
        QTest::addColumn<bool>("review");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("stored");
        QTest::newRow("new card, ticked") << false << u"postpone42"_s << true << true;
        QTest::newRow("new card, not ticked") << false << u"mastered"_s << false << true;
        QTest::newRow("new card, setting refused") << false << u"mastered"_s << true << false;
        QTest::newRow("review card, ticked") << true << u"mastered"_s << true << true;
        QTest::newRow("review card, not ticked") << true << u"postpone42"_s << false << true;
        QTest::newRow("review card, setting refused") << true << u"postpone42"_s << true << false;
    }
    void requestsInOrder()
    {
        QFETCH(bool, review);
        QFETCH(QString, action);
        QFETCH(bool, ticked);
        QFETCH(bool, stored);
        // Only matters for rows with the box ticked; without the tick no setting is sent that
        // could be refused.
        storeSettings = stored;
        NewCardPreview screen(inputs(review));
        screen.show();
        answer(screen);
        const QString first = *screen.currentCard()->id();
        const quint64 generation = screen.cardGeneration();
        screen.runAction(action);
        CardSkipDialog* dialog = shownDialog<CardSkipDialog>(&screen);
        QVERIFY(dialog);
        confirm(dialog, ticked);

        const QString resultPath = review ? kSaveReviewCardPath : kSaveNewCardPath;
        if (!stored) {
            QTRY_VERIFY(screen.failureText());
            // A refused setting is reported with the text for an unsaved result, which differs
            // between review and new cards.
            QCOMPARE(*screen.failureText(), review ? u"复习记录未确认，请重试或重新进入教室。"_s : u"学习记录保存失败，请重试。"_s);
            QTest::qWait(200);
            // The result must wait for the setting. Had it been sent or queued first, it would
            // show up here or in the pending count.
            QCOMPARE(service->count("POST", resultPath), 0);
            QCOMPARE(lifecycle->queue()->pendingCount(), 0);
            QCOMPARE(screen.cardGeneration(), generation);
            QVERIFY(!screen.saving() && !screen.skipping());
            QVERIFY(remembered.isEmpty());
            return;
        }
        QTRY_COMPARE(service->count("POST", resultPath), 1);
        // Taken once the result has arrived, so the list holds everything sent before it and the
        // order can be read from the positions.
        const QList<FakeRequest> all = service->requests();
        const int setting = indexOf(all, "POST", kSettingsPath);
        // With the box unticked indexOf() gives -1, and both sides are false.
        QCOMPARE(setting >= 0, ticked);
        if (ticked) {
            // Compares the whole body, so an extra or missing field fails as well as a wrong
            // value.
            QCOMPARE(service->lastRequest("POST", kSettingsPath)->json(), (Json{{"action", toStd(action)}, {"value", true}}));
            QVERIFY(setting < indexOf(all, "POST", resultPath));
        }
        const Json body = service->lastRequest("POST", resultPath)->json();
        QCOMPARE(jsonString(body["action"]), action);
        QCOMPARE(jsonString(body["cardId"]), first);
        // Waits, since the service can have received the result before the screen reports the card
        // as remembered.
        QTRY_COMPARE(remembered, QStringList{first});
        if (review) {
            // Sent directly: no operation of the queue, the task's date as the expected one.
            QVERIFY(!body.contains("operationId"));
            QCOMPARE(jsonString(body["expectedDate"]), u"2026-12-26"_s);
            QCOMPARE(jsonString(body["taskId"]), kReviewTaskId);
            QTRY_COMPARE(reloads, 1);
            return;
        }
        QCOMPARE(jsonString(body["moduleElementId"]), kElement);
        // The first skip moves from generation g to g + 1; the second one below, when the box was
        // ticked, ends at g + 2.
        QTRY_COMPARE(screen.cardGeneration(), generation + 1);
        // Both flags must clear before answer() can work on the next card.
        QTRY_VERIFY(!screen.skipping() && !screen.saving());

        // The next card: asked again only when the box was left unticked.
        answer(screen);
        // For the ticked row the first skip stored "dontAskSkipAgain42" as true in the settings,
        // so this read spares the dialog. In the unticked row the flag was never set, and the
        // dialog comes up again.
        screen.runAction(action);
        if (ticked) {
            QTRY_COMPARE(screen.cardGeneration(), generation + 2);
            QVERIFY(!screen.findChild<CardSkipDialog*>());
            QTRY_COMPARE(service->count("POST", kSaveNewCardPath), 2);
        } else {
            QVERIFY(shownDialog<CardSkipDialog>(&screen));
        }
    }

    // The word skip flushes the queue, then asks the service; only "status" "success" with
    // "saved" true counts. On success the screen stays locked until it is replaced.
    void wordSkip_data()
    {
        QTest::addColumn<bool>("review");
        QTest::addColumn<Json>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("skipped");
        const Json saved = {{"status", "success"}, {"saved", true}};
        QTest::newRow("new card") << false << saved << 200 << true;
        QTest::newRow("review card") << true << saved << 200 << true;
        QTest::newRow("saved false") << false << Json{{"status", "success"}, {"saved", false}} << 200 << false;
        QTest::newRow("saved missing") << true << Json{{"status", "success"}} << 200 << false;
        // The text "true" is not the boolean true and must not count as a confirmed skip.
        QTest::newRow("saved as text") << false << Json{{"status", "success"}, {"saved", "true"}} << 200 << false;
        QTest::newRow("status not success") << false << Json{{"status", "error"}, {"saved", true}} << 200 << false;
        // The body reports success, so only the HTTP status can make this row fail.
        QTest::newRow("request fails") << true << saved << 500 << false;
    }
    void wordSkip()
    {
        QFETCH(bool, review);
        QFETCH(Json, reply);
        QFETCH(int, status);
        QFETCH(bool, skipped);
        service->on("POST", kWordSkipPath, FakeReply::json(reply, status));
        // English is needed here because the word skip is not offered on other cards.
        NewCardPreview screen(inputs(review, "English"));
        screen.show();
        answer(screen);
        const QString id = *screen.currentCard()->id();
        QVERIFY(screen.view()->findChild<QPushButton*>(u"skipWordCards"_s));
        screen.runAction(u"skipWordCards"_s);
        WordSkipDialog* dialog = shownDialog<WordSkipDialog>(&screen);
        QVERIFY(dialog);
        // The title names the word of the card on screen: "Wort1" for the first new card, "Wort11"
        // for the review card.
        QCOMPARE(dialog->windowTitle(), u"您确定要跳过所有和%1相关的单词卡片吗？"_s.arg(screen.currentCard()->word()->word().value()));
        QVERIFY(screen.skipping());
        QVERIFY(!screen.actionEnabled(u"skipWordCards"_s));
        confirm(dialog, false);

        QTRY_COMPARE(service->count("POST", kWordSkipPath), 1);
        const QString task = review ? kReviewTaskId : kTaskId;
        // The word skip sends the task and the card, not the word, and no other field.
        QCOMPARE(service->lastRequest("POST", kWordSkipPath)->json(), (Json{{"taskId", toStd(task)}, {"cardId", toStd(id)}}));
        if (skipped) {
            // The screen hands over to its owner through the callback that fits its task: a reload
            // for a review card, the end of the batch for new cards, even though two of the three
            // cards were never shown.
            QTRY_COMPARE(review ? reloads : batchDone, 1);
            QCOMPARE(remembered, QStringList{id});
            // Nothing replaces the screen in this test, so it can be seen to stay locked and
            // saving after the skip itself has ended.
            QVERIFY(screen.saving() && screen.locked());
            QVERIFY(!screen.skipping());
            // The batch end of a new-card screen is not reported.
            QCOMPARE(service->count("POST", u"/api/v1/study/finish-new-cards/"_s + kTaskId), 0);
            return;
        }
        QTRY_VERIFY(screen.failureText());
        QCOMPARE(*screen.failureText(), kWordSkipFailed);
        QVERIFY(!screen.saving() && !screen.skipping());
        QVERIFY(remembered.isEmpty());
        // Neither callback ran, so the screen was not given up after a failed skip.
        QCOMPARE(reloads + batchDone, 0);
        QVERIFY(screen.actionEnabled(u"skipWordCards"_s));
    }

    // "查看单词或短语" reads the word's dictionary entry while the confirmation stays open.
    void wordSkipLooksUpTheWord()
    {
        NewCardPreview screen(inputs(false, "English"));
        screen.show();
        answer(screen);
        const std::optional<QString> wordId = screen.currentCard()->word()->id();
        QVERIFY(wordId);
        const QString path = u"/api/v1/examples/dictionary/"_s + *wordId;
        // The dictionary is read with the stored sign-in.
        resultOf(TokenStorage().saveToken(activeAuthToken()));
        service->on("GET", path, FakeReply::json({{"status", "success"}, {"word", {{"_id", toStd(*wordId)}}}}));
        screen.runAction(u"skipWordCards"_s);
        WordSkipDialog* dialog = shownDialog<WordSkipDialog>(&screen);
        QVERIFY(dialog);
        auto* lookup = dialog->findChild<QPushButton*>(u"wordSkipLookup"_s);
        QVERIFY(lookup && lookup->isEnabled());
        // (The answered card may be reading the entry for its word summary at the same time.)
        const int before = service->count("GET", path);
        lookup->click();
        QTRY_VERIFY(service->count("GET", path) > before);
        QVERIFY(shownDialog<StudyWordDialog>(&screen));
        QVERIFY(dialog->isVisible());
        // Looking up the word is not a confirmation, so no skip may have been sent.
        QCOMPARE(service->count("POST", kWordSkipPath), 0);
        dialog->reject();
    }

    // The word skip is offered on answered English cards only.
    void wordSkipOnlyOnAnsweredEnglishCards()
    {
        NewCardPreview english(inputs(false, "English"));
        english.show();
        QTRY_VERIFY(!english.locked());
        // The screen is unlocked but not answered, so the missing answer is what keeps the action
        // off.
        QVERIFY(!english.actionEnabled(u"skipWordCards"_s));
        answer(english);
        QVERIFY(english.actionEnabled(u"skipWordCards"_s));

        NewCardPreview german(inputs(false));
        german.show();
        answer(german);
        QVERIFY(!german.actionEnabled(u"skipWordCards"_s));
        QVERIFY(!german.view()->findChild<QPushButton*>(u"skipWordCards"_s));
        // Runs the action past the missing button; it has to refuse by itself. The short wait lets
        // a dialog that opens late be noticed.
        german.runAction(u"skipWordCards"_s);
        QTest::qWait(50);
        QVERIFY(!german.findChild<WordSkipDialog*>());
    }

    // A confirmation that comes after the card was replaced, the session changed or the screen
    // locked records nothing.
    void dialogLeftOpenRecordsNothing_data()
    {
        QTest::addColumn<bool>("wordSkip");
        QTest::addColumn<QString>("change");
        // Gives six rows, from "card skip, card replaced" to "word skip, service away".
        for (const bool word : {false, true}) {
            const char* kind = word ? "word skip" : "card skip";
            for (const char* change : {"card replaced", "session changed", "service away"})
                QTest::newRow(qPrintable(u"%1, %2"_s.arg(QLatin1String(kind), QLatin1String(change)))) << word << QString::fromLatin1(change);
        }
    }
    void dialogLeftOpenRecordsNothing()
    {
        QFETCH(bool, wordSkip);
        QFETCH(QString, change);
        // Held here so that the queue of the first session can still be examined after the session
        // has changed.
        const std::shared_ptr<StudySaveQueue> queue = lifecycle->queue();
        // The dialog opens over the window, which outlives the card screen.
        QWidget window;
        window.resize(800, 700);
        // The pointer turns null when the screen is deleted, which the checks at the end use.
        // wordSkip also serves as the review flag, so word skips run on a review card and card
        // skips on a new one.
        QPointer<NewCardPreview> screen = new NewCardPreview(inputs(wordSkip, "English"), &window);
        screen->resize(800, 700);
        window.show();
        answer(*screen);
        const quint64 generation = screen->cardGeneration();
        screen->runAction(wordSkip ? u"skipWordCards"_s : u"postpone42"_s);
        // The dialog is looked for under the window, not under the screen, since it must still be
        // there once the screen is gone.
        QDialog* dialog = wordSkip ? static_cast<QDialog*>(shownDialog<WordSkipDialog>(&window))
                                   : static_cast<QDialog*>(shownDialog<CardSkipDialog>(&window));
        QVERIFY(dialog);

        if (change == u"card replaced"_s) {
            // Deleting the screen also takes it out of the window's children, so the window does
            // not delete it a second time.
            delete screen.data();
        } else if (change == u"session changed"_s) {
            setActiveAuthToken(u"token-2"_s);
            // A changed session locks the screen at once, so this is checked without waiting.
            QVERIFY(screen->locked());
        } else {
            service->on("GET", kMePath, FakeReply::closeWithoutReply());
            // Here the lock comes only after the screen has noticed that the service no longer
            // answers, so it is polled for up to 3 seconds.
            QTRY_VERIFY_WITH_TIMEOUT(screen->locked(), 3000);
        }
        QVERIFY(dialog->isVisible());
        // The box is ticked so that a card skip that wrongly went on would first store a setting,
        // which verifyNothingRecorded() looks for.
        confirm(dialog, true);
        verifyNothingRecorded(queue);
        QCOMPARE(remembered, QStringList());
        QCOMPARE(reloads + batchDone, 0);
        // Null in the "card replaced" rows, where no screen is left to check.
        if (screen) {
            QCOMPARE(screen->cardGeneration(), generation);
            QTRY_VERIFY(!screen->skipping());
            QVERIFY(!screen->saving());
        }
    }
};

// Supplies main() with an application object and runs the private slots as tests. The class is
// declared in a source file with Q_OBJECT, so the generated moc file has to be included after it.
QTEST_MAIN(CardSkippingTest)
#include "tst_card_skipping.moc"
