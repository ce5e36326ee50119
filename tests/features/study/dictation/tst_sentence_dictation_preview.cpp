// The dictation screen against the fake service: submit, reveal, translation and next through the
// dictation save; the daily goal; too easy with its confirmation; the keys; the mistyped fields.
#include "core/config.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "features/study/dictation/controllers/dictation_clip.h"
#include "features/study/page/models/study_task.h"
#include "features/study/dictation/screens/dictation_answer_field.h"
#include "features/study/dictation/screens/dictation_too_easy_dialog.h"
#include "features/study/dictation/screens/sentence_dictation_preview.h"
#include "support/fake_audio_player.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

const QString kFinish = QStringLiteral("/api/v1/study/finish-sentence-dictation");
const QString kScope = QStringLiteral("/api/v1/study/sentence-dictation-operation-scope");
const QString kSettings = QStringLiteral("/api/v1/settings");
const QString kGoal = QStringLiteral("/api/v1/study/sentence-dictation-daily-goal");
// The group takes one path segment, the sentence id, so one handler serves the requests for all
// sentences.
const QString kTranslationPattern = QStringLiteral("/api/v1/study/sentence-dictation-translation/([^/]+)");

// A complete new sentence with a clip of 0.6 seconds, from 5.0 to 5.6. Keys in extra replace the
// defaults one by one: {{"isReview", true}} changes that field and leaves the rest. A null in
// extra is stored as null and does not remove the key.
Json sentenceJson(const QString& id, const QString& text, Json extra = Json::object())
{
    Json s = {{"_id", toStd(id)},          {"sentenceStr", toStd(text)}, {"isReview", false},
              {"taskId", "t1"},           {"articleId", "a1"},         {"videoId", nullptr},
              {"timeStamp", 5.0},         {"endTimeStamp", 5.6},       {"audio_oss", "https://audio.test/lesson.mp3"},
              {"chineseTranslation", "早上好。"}};
    s.update(extra);
    return s;
}

// By default 3 of 20 sentences are done, so the day is still open. The extra fields are merged
// last and can override any of these, the sentences included.
std::shared_ptr<const SentenceDictationTask> taskOf(Json sentences, Json extra = Json::object())
{
    Json task = {{"status", "success"},   {"type", "sentence_dictation"},    {"courseLanguage", "German"},
                 {"dailyDictationTarget", 20}, {"numberOfSentenceDictationTasks", 3},
                 {"sentencesForDictation", std::move(sentences)}};
    task.update(extra);
    return std::make_shared<SentenceDictationTask>(task);
}

// Echoes the operationId of the request, so each save is confirmed under its own id. It is passed
// as a handler and runs anew for every request.
FakeReply confirm(const FakeRequest& r)
{
    return FakeReply::json({{"status", "success"}, {"operationId", r.json()["operationId"]}});
}

// Finds the first button with exactly this text, or null. Hidden buttons are found too, which lets
// a test check that one is not visible. Most callers use the result directly, so a changed label
// ends in a null pointer there, not in a failed comparison.
QPushButton* buttonWith(QWidget* root, const QString& text)
{
    for (QPushButton* b : root->findChildren<QPushButton*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Matches part of a label's text and skips labels hidden inside root. isVisibleTo asks only about
// the widgets up to root, so the result does not depend on whether the window itself is shown.
bool showsText(QWidget* root, const QString& text)
{
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisibleTo(root) && label->text().contains(text))
            return true;
    }
    return false;
}

} // namespace

// Drives the screen alone, without a router. Its callbacks only count or record, so a test that
// wants the next sentence hands it over with setTask(), as the owner of the screen would. The
// requests go over HTTP to a fake service whose default replies init() sets and single tests
// replace, and sound goes to fake players whose controls are kept here.
class SentenceDictationPreviewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MemoryPlatform> platform;
    std::unique_ptr<FakeService> service;
    // Grows by one with each player created: empty means that no clip was ever started, and index
    // 1 is the player of a second sentence.
    QList<std::shared_ptr<FakeAudioPlayer::Control>> players;
    std::unique_ptr<SentenceDictationPreview> screen;
    // How often the screen asked for the next task. Tests compare the exact number, so a second
    // call for one save is noticed.
    int nexts = 0;
    int skips = 0;
    QList<bool> darks;

    // Shows the screen and returns once the clip has finished loading, so tests can check
    // playing() straight away. Replies that a test needs from the start must be registered before
    // this call. A QVERIFY that fails in here leaves only this function, and the calling test runs
    // on.
    void open(std::shared_ptr<const SentenceDictationTask> task)
    {
        SentenceDictationPreview::Callbacks callbacks;
        callbacks.onNext = [this] { ++nexts; };
        callbacks.onSkip = [this] { ++skips; };
        callbacks.onDark = [this](bool dark) { darks.append(dark); };
        screen = std::make_unique<SentenceDictationPreview>(std::move(task), false, callbacks);
        screen->resize(900, 1200);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        QTRY_VERIFY(!screen->clip()->loading());
    }

    DictationAnswerField* answer() const { return screen->findChild<DictationAnswerField*>(QStringLiteral("answerField")); }
    QPushButton* button(const QString& text) const { return buttonWith(screen.get(), text); }

    // Replaces the whole text. setPlainText leaves the cursor at the start, so it is moved to the
    // end, where the character keys and a composition have to act.
    void type(const QString& text)
    {
        answer()->setFocus();
        answer()->setPlainText(text);
        answer()->moveCursor(QTextCursor::End);
    }
    // Sends the key to the answer field itself, wherever the focus is.
    void enter(Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(answer(), Qt::Key_Return, modifiers); }

private Q_SLOTS:
    // The order matters: resetConfig() would undo the settings made below it, the base address
    // exists only once the service runs, and the client is reset last so that none from an earlier
    // test lives on with the old address.
    void init()
    {
        resetConfig();
        platform = std::make_unique<MemoryPlatform>();
        service = std::make_unique<FakeService>();
        mutableConfig().baseUrl = service->baseUrl();
        // Keeps the automatic retries short, so a save that fails for good reports it within the
        // time a QTRY check waits.
        mutableConfig().dictationSave.firstRetryDelay = 5ms;
        mutableConfig().network.receiveTimeout = 2s;
        ApiClient::resetForTests();
        players.clear();
        Platform::registerAudioPlayer([this] {
            auto player = std::make_unique<LoadingFakeAudioPlayer>();
            players.append(player->control());
            return player;
        });
        setActiveUserId(QStringLiteral("u1"));
        setActiveAuthToken(QStringLiteral("tok1"));
        service->on("GET", kScope, FakeReply::json({{"operationVersion", 1}, {"courseId", "c1"}}));
        // The default for all tests; failedSaveKeepsTheSentence puts its own handler in place of
        // it.
        service->on("POST", kFinish, confirm);
        // Asked for when the screen opens. The true value is what makes the character keys appear.
        service->on("GET", QStringLiteral("/api/v1/study/keyboard-settings"),
                    FakeReply::json({{"status", "success"}, {"showKeyboard", true}}));
        nexts = skips = 0;
        darks.clear();
    }

    // The screen goes first and the event loop then runs for a moment, so whatever it left pending
    // finishes while the service and the platform still exist.
    void cleanup()
    {
        screen.reset();
        QTest::qWait(20);
        setActiveUserId({});
        setActiveAuthToken({});
        ApiClient::resetForTests();
        service.reset();
        platform.reset();
    }

    void submitRevealAndNext()
    {
        open(taskOf(Json::array({sentenceJson(QStringLiteral("s1"), QStringLiteral("Guten Morgen, Anna."))})));
        QVERIFY(screen->clip()->playing());
        QCOMPARE(QApplication::focusWidget(), answer());
        QVERIFY(!button(QStringLiteral("下一题（加入学习计划）"))->isVisible());

        // Enter on an empty field gives a hint and does not count as an answer.
        enter();
        QCOMPARE(screen->status(), QStringLiteral("请先输入听写内容，或直接点击「显示答案」。"));
        // Only "anne" is wrong here. The answer accepted below, "guten Morgen Anna", also lacks
        // the comma, the full stop and the capital G, so case and punctuation do not count.
        type(QStringLiteral("guten morgen anne"));
        enter();
        QCOMPARE(screen->status(), QStringLiteral("答案不完全正确。可以修改后再次提交，或点击「显示答案」查看差异。"));
        QVERIFY(!screen->controller()->revealed());
        QCOMPARE(answer()->toPlainText(), QStringLiteral("guten morgen anne")); // Enter never adds a line

        // A right answer reveals at once: the clip stops, the task's own translation needs no request.
        type(QStringLiteral("guten Morgen Anna"));
        enter();
        QVERIFY(screen->controller()->revealed());
        QVERIFY(screen->status().isEmpty());
        QVERIFY(!screen->clip()->playing());
        // The stop is immediate, but the release of the player may come a little later, hence the
        // wait.
        QTRY_VERIFY(players.first()->released());
        QVERIFY(showsText(screen.get(), QStringLiteral("✓ 回答正确！")));
        QVERIFY(showsText(screen.get(), QStringLiteral("正确答案：Guten Morgen, Anna.")));
        QVERIFY(showsText(screen.get(), QStringLiteral("汉语翻译：早上好。")));
        QVERIFY(!button(QStringLiteral("显示答案"))->isEnabled());
        // The operation scope has not been asked for at this point either, although init() has a
        // reply ready for it.
        QCOMPARE(service->requests().size(), 1); // the keyboard settings only

        button(QStringLiteral("下一题（加入学习计划）"))->click();
        QTRY_COMPARE(nexts, 1);
        QCOMPARE(service->count("POST", kFinish), 1);
        const Json sent = service->lastRequest("POST", kFinish)->json();
        QCOMPARE(sent["sentenceId"], Json("s1"));
        QCOMPARE(sent["tooEasy"], Json(false));
        QCOMPARE(sent["addToLearningPlan"], Json(true));
        // Saving stays on until the next task arrives.
        QVERIFY(screen->isSaving());
        // These buttons would leave the sentence or save a second time. Submitting does neither,
        // so its button stays enabled.
        for (const QString& text : {QStringLiteral("‹ 返回主页"), QStringLiteral("保存上限"), QStringLiteral("先做单词卡片"),
                                    QStringLiteral("下一题（加入学习计划）"), QStringLiteral("下一题（太简单了，别再问我了）")})
            QVERIFY2(!button(text)->isEnabled(), qPrintable(text));
        QVERIFY(button(QStringLiteral("提交答案（Enter）"))->isEnabled());

        // The next task reaches the same screen: a fresh sentence, the speed carried over.
        screen->clip()->setSpeed(0.75);
        const auto before = screen->controller();
        screen->setTask(taskOf(Json::array({sentenceJson(QStringLiteral("s2"), QStringLiteral("Wie geht's?"))}),
                               {{"dailyDictationTarget", 30}}));
        // Each task gets a new controller, so neither the reveal nor the typed answer can leak
        // into the next sentence. The speed is handed over on purpose, while the extra time at the
        // end starts again at zero.
        QVERIFY(screen->controller() != before);
        QVERIFY(!screen->isSaving());
        QVERIFY(!screen->controller()->revealed());
        QCOMPARE(screen->controller()->speed(), 0.75);
        QCOMPARE(screen->controller()->endExtra(), 0.0);
        QVERIFY(answer()->toPlainText().isEmpty());
        QCOMPARE(screen->findChild<QLineEdit*>(QStringLiteral("goalField"))->text(), QStringLiteral("30"));
        QTRY_VERIFY(screen->clip()->playing());
        QCOMPARE(players.size(), 2);
        // The carried speed has to reach the new player as well, not only the controller's own
        // value.
        QVERIFY(players.at(1)->calls.contains(QStringLiteral("rate 0.75")));
        // Still the one save from before: taking a new task saves nothing.
        QCOMPARE(service->count("POST", kFinish), 1);
    }

    void failedSaveKeepsTheSentence()
    {
        open(taskOf(Json::array({sentenceJson(QStringLiteral("s1"), QStringLiteral("Hallo Welt."))})));
        button(QStringLiteral("显示答案"))->click();
        QVERIFY(showsText(screen.get(), QStringLiteral("未提交答案，以下为标准答案。")));
        // Collects the body of every attempt, automatic retries included, so the first and the
        // last can be compared.
        QList<Json> sent;
        bool accept = false;
        // Both locals are captured by reference and read at each request, so setting accept later
        // turns the same handler from refusing to confirming.
        service->on("POST", kFinish, [&](const FakeRequest& r) {
            sent.append(r.json());
            return accept ? confirm(r) : FakeReply::error(503, QStringLiteral("busy"));
        });
        button(QStringLiteral("下一题（加入学习计划）"))->click();
        // Appears only after the automatic retries have given up. The screen then unlocks and
        // stays on the revealed sentence.
        QTRY_COMPARE(screen->status(), QStringLiteral("保存未确认，请重试或重新进入教室。"));
        QVERIFY(!screen->isSaving());
        QVERIFY(screen->controller()->revealed());
        QCOMPARE(nexts, 0);
        QVERIFY(button(QStringLiteral("下一题（加入学习计划）"))->isEnabled());

        // The retry sends the stored operation unchanged, and the success moves on once.
        accept = true;
        // After the reveal Ctrl+Enter does the same as the button for the next sentence.
        QTest::keyClick(answer(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(nexts, 1);
        // Leaves time for a wrong second onNext to show up.
        QTest::qWait(50);
        QCOMPARE(nexts, 1);
        QVERIFY(sent.size() >= 2);
        // An equal id lets the service recognise the operation as the same one, and the equal
        // duration shows that the time was not measured again for the retry.
        QCOMPARE(sent.constLast()["operationId"], sent.constFirst()["operationId"]);
        QCOMPARE(sent.constLast()["durationMilliseconds"], sent.constFirst()["durationMilliseconds"]);
    }

    void translationByRequestAndLateReplyDropped()
    {
        // Holds the unanswered requests, so the test decides when each reply arrives and can send
        // one after the sentence has changed.
        QList<FakeResponder> pending;
        service->onDeferred("GET", PathMatch::pattern(kTranslationPattern),
                            [&](const FakeRequest&, FakeResponder r) { pending.append(r); });
        // A translation of nothing but spaces counts as missing and is requested. So does the null
        // used for the second sentence.
        open(taskOf(Json::array({sentenceJson(QStringLiteral("s1"), QStringLiteral("Hallo."), {{"chineseTranslation", "  "}})})));
        button(QStringLiteral("显示答案"))->click();
        QVERIFY(showsText(screen.get(), QStringLiteral("汉语翻译：正在加载…")));
        QTRY_COMPARE(pending.size(), 1);
        pending.first().reply(FakeReply::error(500, QStringLiteral("no")));
        QTRY_VERIFY(showsText(screen.get(), QStringLiteral("汉语翻译：翻译加载失败，请再次提交答案重试。")));

        // Submitting again retries; a new task arriving meanwhile drops the late reply.
        type(QStringLiteral("Hallo"));
        enter();
        QTRY_COMPARE(pending.size(), 2);
        screen->setTask(taskOf(Json::array({sentenceJson(QStringLiteral("s2"), QStringLiteral("Tschüss."), {{"chineseTranslation", nullptr}})})));
        // Answers the request for "s1" while "s2" is on the screen.
        pending.at(1).reply(FakeReply::json({{"status", "success"}, {"chineseTranslation", "你好。"}}));
        QTest::qWait(100);
        // The translation is shown only after the reveal, so looking for the late text before this
        // click would find nothing in any case.
        button(QStringLiteral("显示答案"))->click();
        QVERIFY(!showsText(screen.get(), QStringLiteral("你好。")));
        QTRY_COMPARE(pending.size(), 3);
        // The request names its sentence in the last part of the path, which proves that this one
        // belongs to the new task.
        QVERIFY(pending.at(2).request().path.endsWith(QStringLiteral("/s2")));
        pending.at(2).reply(FakeReply::json({{"status", "success"}, {"chineseTranslation", "再见。"}}));
        QTRY_VERIFY(showsText(screen.get(), QStringLiteral("汉语翻译：再见。")));
    }

    // The status is what the service would answer. The first four rows hold 200 although their
    // text must never reach it. The limit lies between 19, refused, and 20, saved; "20.5" is
    // refused and not cut down to 20.
    void dailyGoal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::newRow("19") << "19" << 200 << "请输入有效的、不小于20的整数。";
        QTest::newRow("abc") << "abc" << 200 << "请输入有效的、不小于20的整数。";
        QTest::newRow("20.5") << "20.5" << 200 << "请输入有效的、不小于20的整数。";
        QTest::newRow("empty") << "" << 200 << "请输入有效的、不小于20的整数。";
        QTest::newRow("20 saved") << "20" << 200 << "上限已保存。";
        QTest::newRow("refused") << "25" << 500 << "上限保存失败，请重试。";
    }
    void dailyGoal()
    {
        QFETCH(QString, text);
        QFETCH(int, status);
        QFETCH(QString, shown);
        service->on("POST", kGoal, status == 200 ? FakeReply::json({{"status", "success"}, {"dailyGoal", 20}})
                                                  : FakeReply::error(status, QStringLiteral("no")));
        // Five done today: a goal of 20 leaves room, the counts line follows it at once.
        open(taskOf(Json::array({sentenceJson(QStringLiteral("s1"), QStringLiteral("Hallo."))}),
                    {{"numberOfSentenceDictationTasks", 5}, {"dailyDictationTarget", 40}}));
        auto* goal = screen->findChild<QLineEdit*>(QStringLiteral("goalField"));
        QCOMPARE(goal->text(), QStringLiteral("40"));
        goal->setText(text);
        button(QStringLiteral("保存上限"))->click();
        QTRY_COMPARE(screen->status(), shown);
        // Derived from the expected message: any other message means that the text passed the
        // check and one request went out.
        const bool valid = shown != QStringLiteral("请输入有效的、不小于20的整数。");
        QCOMPARE(service->count("POST", kGoal), valid ? 1 : 0);
        if (valid)
            QCOMPARE(service->lastRequest("POST", kGoal)->json(), Json({{"dailyGoal", text.toInt()}}));
        const bool saved = shown == QStringLiteral("上限已保存。");
        // A saved goal asks for the next task and stays in the saving state until that task
        // arrives. After a refusal the screen is free again at once.
        QCOMPARE(nexts, saved ? 1 : 0);
        QCOMPARE(screen->isSaving(), saved);
        // The typed text stays in the field, also after a failure, so it can be corrected or sent
        // again.
        QCOMPARE(goal->text(), text);
        if (saved)
            QCOMPARE(screen->controller()->dailyTarget(), 20);
    }

    // An empty choice means that no dialog is expected. The status applies to storing the "never
    // ask again" setting, so it matters only in the "tick" rows.
    void tooEasy_data()
    {
        QTest::addColumn<bool>("dontAskOnService");
        QTest::addColumn<QString>("choice"); // what the learner does in the dialog
        QTest::addColumn<int>("settingStatus");
        QTest::addColumn<bool>("saved");
        QTest::newRow("service says do not ask") << true << "" << 200 << true;
        QTest::newRow("cancelled") << false << "cancel" << 200 << false;
        QTest::newRow("Enter does not confirm") << false << "enter" << 200 << false;
        QTest::newRow("confirmed") << false << "confirm" << 200 << true;
        QTest::newRow("confirmed, never ask again") << false << "tick" << 200 << true;
        // The setting is stored before the sentence. If that fails, the sentence is not saved
        // either.
        QTest::newRow("never ask again not stored") << false << "tick" << 500 << false;
    }
    void tooEasy()
    {
        QFETCH(bool, dontAskOnService);
        QFETCH(QString, choice);
        QFETCH(int, settingStatus);
        QFETCH(bool, saved);
        service->on("GET", kSettings, FakeReply::json({{"status", "success"}, {"settings", {{"dontAskSkipSentenceAgain", dontAskOnService}}}}));
        service->on("POST", kSettings, settingStatus == 200
                                           ? FakeReply::json({{"status", "success"}, {"settings", {{"dontAskSkipSentenceAgain", true}}}})
                                           : FakeReply::error(settingStatus, QStringLiteral("no")));
        // A review sentence, which is why the button for the next one carries the text about
        // finishing the review.
        open(taskOf(Json::array({sentenceJson(QStringLiteral("s1"), QStringLiteral("Hallo."), {{"isReview", true}})})));
        button(QStringLiteral("显示答案"))->click();
        QVERIFY(button(QStringLiteral("下一题（完成本次复习）"))->isVisible());
        // Ctrl+I outside the answer field.
        answer()->clearFocus();
        QTest::keyClick(screen.get(), Qt::Key_I, Qt::ControlModifier);
        if (!choice.isEmpty()) {
            DictationTooEasyDialog* dialog = nullptr;
            // The assignment sits inside the check so that the search is repeated on each try: the
            // dialog appears only after the reply with the settings.
            QTRY_VERIFY((dialog = screen->findChild<DictationTooEasyDialog*>()) != nullptr);
            // Ctrl+P does nothing while the dialog lies above the screen.
            const bool playing = screen->clip()->playing();
            QTest::keyClick(screen.get(), Qt::Key_P, Qt::ControlModifier);
            QCOMPARE(screen->clip()->playing(), playing);
            if (choice == QLatin1String("tick"))
                dialog->findChild<QCheckBox*>()->setChecked(true);
            // Turns null if Enter closes and deletes the dialog, so the code below does not touch
            // a dead object.
            const QPointer<DictationTooEasyDialog> shown(dialog);
            if (choice == QLatin1String("enter")) {
                // Enter never confirms; at most it refuses, through the focused "取消".
                QTest::keyClick(dialog, Qt::Key_Return);
                QTest::qWait(50);
            }
            if (shown && shown->isVisible()) {
                const bool refuse = choice == QLatin1String("cancel") || choice == QLatin1String("enter");
                // If Enter left the dialog open, it is closed by refusing, so the row ends in the
                // same state as "cancelled".
                buttonWith(dialog, refuse ? QStringLiteral("取消") : QStringLiteral("确认不再复习"))->click();
            }
        }
        // A save can be waited for. That none happens can only be checked after a fixed time.
        if (saved)
            QTRY_COMPARE(nexts, 1);
        else
            QTest::qWait(200);
        QCOMPARE(service->count("POST", kFinish), saved ? 1 : 0);
        if (saved) {
            const Json sent = service->lastRequest("POST", kFinish)->json();
            QCOMPARE(sent["tooEasy"], Json(true));
            QCOMPARE(sent["addToLearningPlan"], Json(false));
        }
        // Confirming without the tick sends no setting; only the sentence is saved.
        QCOMPARE(service->count("POST", kSettings), choice == QLatin1String("tick") ? 1 : 0);
        if (choice == QLatin1String("tick"))
            QCOMPARE(service->lastRequest("POST", kSettings)->json(), Json({{"dontAskSkipSentenceAgain", true}}));
        if (settingStatus != 200)
            QCOMPARE(screen->status(), QStringLiteral("确认提示设置保存失败，请重试。"));
        if (!saved) {
            QVERIFY(!screen->isSaving());
            QVERIFY(button(QStringLiteral("下一题（太简单了，别再问我了）"))->isEnabled());
        }
    }

    void keysInTheAnswerField()
    {
        open(taskOf(Json::array({sentenceJson(QStringLiteral("s1"), QStringLiteral("Schön."))})));
        // Shift+Enter adds a line; Enter during a composition only confirms it.
        type(QStringLiteral("Sch"));
        enter(Qt::ShiftModifier);
        QCOMPARE(answer()->toPlainText(), QStringLiteral("Sch\n"));
        type(QStringLiteral("Scho"));
        // An event with preedit text and no commit string puts the field into a composition, as an
        // input method does.
        QInputMethodEvent composing(QStringLiteral("n"), {});
        QApplication::sendEvent(answer(), &composing);
        QVERIFY(answer()->isComposing());
        enter();
        // A submitted "Scho" would have left the message about a wrong answer, so the empty status
        // shows that Enter submitted nothing.
        QVERIFY(screen->status().isEmpty());
        // A commit without new preedit text ends the composition.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("n"));
        QApplication::sendEvent(answer(), &commit);
        QVERIFY(!answer()->isComposing());

        // Ctrl+Enter before the reveal saves nothing; Ctrl+P toggles in the field and outside it.
        QTest::keyClick(answer(), Qt::Key_Return, Qt::ControlModifier);
        QTest::qWait(50);
        QCOMPARE(service->count("POST", kFinish), 0);
        QVERIFY(screen->clip()->playing());
        QTest::keyClick(answer(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY(!screen->clip()->playing());
        answer()->clearFocus();
        QTest::keyClick(screen.get(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY(screen->clip()->playing());
        // With Shift added the shortcut no longer matches, so the clip that was just restarted
        // plays on.
        QTest::keyClick(screen.get(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(screen->clip()->playing());

        // The character keys: "¨" after "o" gives "ö", and the field keeps the focus.
        QTRY_VERIFY(screen->findChild<QWidget*>(QStringLiteral("characterKeys"))->isVisible());
        type(QStringLiteral("Scho"));
        buttonWith(screen.get(), QStringLiteral("¨"))->click();
        QCOMPARE(answer()->toPlainText(), QStringLiteral("Schö"));
        QCOMPARE(QApplication::focusWidget(), answer());
        // The "o" is replaced by a single composed character, so the cursor stands at 4. A
        // separate mark after the "o" would have put it at 5.
        QCOMPARE(answer()->textCursor().position(), 4);
    }

    void mistypedFieldsNeverStopTheScreen()
    {
        // The start time is a string and isReview is not a boolean. The first makes the clip
        // invalid, so no player is created; the second counts as false, so the sentence is treated
        // as new.
        open(taskOf(Json::array({sentenceJson(QStringLiteral("s1"), QStringLiteral("Hallo."),
                                              {{"timeStamp", "5.0"}, {"isReview", "yes"}})})));
        auto* play = screen->findChild<QPushButton*>(QStringLiteral("playButton"));
        QCOMPARE(play->text(), QStringLiteral("▶ 播放（Ctrl+P）"));
        QVERIFY(play->isEnabled());
        QVERIFY(showsText(screen.get(), QStringLiteral("音频地址或时间戳无效。")));
        QVERIFY(showsText(screen.get(), QStringLiteral("新句子")));
        QVERIFY(players.isEmpty());
        button(QStringLiteral("显示答案"))->click();
        QVERIFY(button(QStringLiteral("下一题（加入学习计划）"))->isVisible());
        screen->grab(); // painting reads every field
        button(QStringLiteral("下一题（加入学习计划）"))->click();
        QTRY_COMPARE(nexts, 1);
        // The save follows the same reading of isReview: the sentence goes into the learning plan.
        QCOMPARE(service->lastRequest("POST", kFinish)->json()["addToLearningPlan"], Json(true));
    }

    void dayCompleteShowsTheEndNotice()
    {
        // More sentences are done than the goal asks for, so the day is over before a sentence is
        // shown.
        open(taskOf(Json::array({sentenceJson(QStringLiteral("s1"), QStringLiteral("Hallo."))}),
                    {{"numberOfSentenceDictationTasks", 25}, {"dailyDictationTarget", 20}}));
        QVERIFY(showsText(screen.get(), QStringLiteral("本批预览结束（未保存学习记录）")));
        // The second number is never below the first: with 25 done and a goal of 20 the line reads
        // 25 / 25.
        QVERIFY(showsText(screen.get(), QStringLiteral("今天已完成 25 / 25 句")));
        QVERIFY(!answer()->isVisibleTo(screen.get()));
        // The shortcut finds no sentence to play, and it neither creates a player nor leaves a
        // message.
        QTest::keyClick(screen.get(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY(players.isEmpty());
        QVERIFY(screen->status().isEmpty());
    }

    void arabicAndDarkAndSkip()
    {
        open(taskOf(Json::array({sentenceJson(QStringLiteral("s1"), QStringLiteral("مرحبا"))}), {{"courseLanguage", "Arabic"}}));
        QVERIFY(showsText(screen.get(), QStringLiteral("阿拉伯语听写要求")));
        QCOMPARE(answer()->layoutDirection(), Qt::RightToLeft);
        // The character keys follow the course language: Arabic gets its own set, and the "¨" of
        // the German course is not in it.
        QTRY_VERIFY(buttonWith(screen.get(), QString(QChar(0x0651))) != nullptr);
        QVERIFY(buttonWith(screen.get(), QStringLiteral("¨")) == nullptr);

        button(QStringLiteral("☾ 深色护眼"))->click();
        QVERIFY(screen->isDark());
        // The same switch under its other label, which it carries while the screen is dark.
        button(QStringLiteral("浅色模式"))->click();
        QCOMPARE(darks, (QList<bool>{true, false}));
        button(QStringLiteral("先做单词卡片"))->click();
        QCOMPARE(skips, 1);
        // Skipping to the word cards only calls back; it does not save the sentence.
        QCOMPARE(service->count("POST", kFinish), 0);
    }
};

QTEST_MAIN(SentenceDictationPreviewTest)
#include "tst_sentence_dictation_preview.moc"
