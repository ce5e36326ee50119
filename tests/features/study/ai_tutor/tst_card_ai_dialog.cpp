// The card AI tutor dialog against the fake service: an answer that arrives after the dialog was
// closed, the conversation of another sign-in, starting over, and a note saved from the first
// questions on one of their cards.
#include "core/network/ai_consent.h"
#include "core/session.h"
#include "core/ui/snack_bar.h"
#include "features/study/card_ai_fixture.h"
#include "features/study/ai_tutor/controllers/ai_launcher_rules.h"
#include "features/study/ai_tutor/screens/card_ai_dialog.h"
#include "features/study/ai_tutor/screens/card_ai_tutor_link.h"
#include "features/study/flashcard/screens/new_card_preview.h"
#include "features/study/ai_tutor/screens/study_ai_launcher.h"
#include "features/study/ai_tutor/screens/study_read_only_face.h"
#include "features/study/ai_tutor/services/study_ai_session.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/run_task.h"
#include "support/self_signed_certificate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {

const QString kAsk = kCardAiAsk;
const QString kNote = QStringLiteral("/api/v1/examples/reports/ai-note");

// The fake service and tutor session of one test. Dialogs and screens get a pointer to its ai, so
// a test declares the Session before them and they are destroyed first.
struct Session : CardAiFixture {
    // The standard answer is a Markdown table with one heading row and one data row, which makes
    // the two by two table that showsBorderedTable looks for. The base is built first, so the
    // service is ready when the note route is added.
    Session()
        : CardAiFixture({{"status", "success"}, {"answer", "| a | b |\n|---|---|\n| 1 | 2 |"}, {"remaining", 5}})
    {
        service.on("POST", kNote, FakeReply::json({{"status", "success"}}));
    }

    // The caller owns the dialog, and resetting the pointer is how a test destroys it. The card id
    // is written into the front, so a test can tell from a stored target which card was on screen.
    std::unique_ptr<CardAiDialog> open(const QString& cardId = QStringLiteral("cardA"))
    {
        const Json faces = {{"front", "<div>Front " + toStd(cardId) + "</div>"}, {"back", "<div>Back</div>"}};
        auto dialog = std::make_unique<CardAiDialog>(faces, &ai, cardId, false);
        dialog->show();
        return dialog;
    }

    // Questions asked on the cards in turn, with their answers.
    void converse(const QStringList& cards)
    {
        // The owner has to match the signed-in token, or the dialog drops the conversation when it
        // opens. Each card adds two messages and one target, so target i belongs to messages 2i
        // and 2i + 1: three cards give six messages and three targets. Nobody is notified; an open
        // dialog needs notifyChanged afterwards.
        ai.owner = QStringLiteral("tok-1");
        for (const QString& card : cards) {
            ai.messages.push_back({{"role", "user"}, {"content", "Frage zu " + toStd(card)}});
            ai.messages.push_back({{"role", "assistant"}, {"content", "<p>Antwort</p>"}});
            ai.targets.push_back({{"id", toStd(card)}, {"front", "<div>" + toStd(card) + "</div>"}, {"back", "<div>b</div>"}});
        }
    }
};

// Asks as a user would, with the text in the field before the click that sends it. The button is
// given by object name: the default starts a new conversation, "cardAiFollowUp" continues the
// present one.
void ask(CardAiDialog& dialog, const QString& question, const char* button = "cardAiNew")
{
    dialog.findChild<QPlainTextEdit*>(QStringLiteral("cardAiField"))->setPlainText(question);
    dialog.findChild<QPushButton*>(QString::fromLatin1(button))->click();
}

// The first table with a border decides the result, even if a later one would fit; tables without
// a border are passed over. Only frames directly under the root are looked at, so a nested table
// is not found.
bool showsBorderedTable(const CardAiDialog& dialog)
{
    for (const QTextBrowser* view : dialog.findChildren<QTextBrowser*>(QStringLiteral("aiRichText"))) {
        for (QTextFrame* frame : view->document()->rootFrame()->childFrames()) {
            if (auto* table = qobject_cast<QTextTable*>(frame); table && table->format().border() >= 1)
                return table->rows() == 2 && table->columns() == 2;
        }
    }
    return false;
}

// A task of one card, enough for the card screen to show its launcher.
std::shared_ptr<const NewFlashcardsTask> oneCardTask()
{
    // A brace list becomes a JSON object only if each member is a pair starting with a string. So
    // {"Hund"} here and {card} below are arrays of one element, while the word is an object.
    Json card = {{"_id", "6650b1a0c3d4e5f603c00001"}, {"type", "word"}, {"language", "German"}, {"question", "“狗”的德语"},
                 {"answers", {"Hund"}}, {"word", {{"_id", "6650b1a0c3d4e5f604d00001"}, {"word", "Hund"}}}};
    return std::make_shared<NewFlashcardsTask>(Json({{"status", "success"},
                                                     {"type", "new_flashcards"},
                                                     {"task", {{"_id", "6650b1a0c3d4e5f601000101"}, {"type", "new_flashcards"}}},
                                                     {"moduleElementId", "6650b1a0c3d4e5f6020a0001"},
                                                     {"flashcardsLearnedCurrentModuleElement", Json::array()},
                                                     {"flashcards", {card}}}));
}

// The card screen's inputs for that one card, with the session's AI tutor.
NewCardPreviewInputs oneCardInputs(Session& session)
{
    // Only the task and the tutor are set; the other inputs keep their defaults. The tutor is
    // passed by pointer, so the session must outlive the screen.
    NewCardPreviewInputs in;
    in.task = oneCardTask();
    in.ai = &session.ai;
    return in;
}

} // namespace

class CardAiDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The request has to belong to the session and not to the dialog, or destroying the dialog
    // would lose the answer.
    void answerArrivesAfterTheDialogClosed()
    {
        Session session;
        FakeResponder held;
        // Keeps the reply back until the test gives it, which fixes the order: ask, close, answer.
        // The lambda writes to held by reference, so held has to outlive the request.
        session.service.onDeferred("POST", kAsk, [&](const FakeRequest&, FakeResponder r) { held = r; });
        auto dialog = session.open();
        QCOMPARE(session.ai.openDialogs, 1);
        ask(*dialog, QStringLiteral("为什么"));
        // The request reaches the fake service through the event loop, so the test waits for it
        // before it looks at the waiting state.
        QTRY_VERIFY(held.isPending());
        // While an answer is pending no second new question can be sent.
        QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("cardAiNew"))->isEnabled());
        // Destroys the dialog instead of hiding it. The count of open dialogs drops to zero while
        // the session stays busy.
        dialog.reset();
        QCOMPARE(session.ai.openDialogs, 0);
        QVERIFY(session.ai.busy);

        held.reply(FakeReply::json({{"status", "success"}, {"answer", "| a | b |\n|---|---|\n| 1 | 2 |"}, {"remaining", 4}}));
        QTRY_VERIFY(!session.ai.busy);
        // No dialog was open to show the answer, so it is marked unseen. The two messages are the
        // question and its answer.
        QVERIFY(session.ai.unseen);
        QCOMPARE(session.ai.messages.size(), size_t(2));
        // Replaces the deferred handler, so the follow-up below is answered at once. This reply
        // has no "remaining".
        session.service.on("POST", kAsk, FakeReply::json({{"status", "success"}, {"answer", "Gut."}}));

        // Reopened on another card: the answer is there as a bordered table, the lone "为什么" shows
        // its card's front, and the launcher's light goes out.
        dialog = session.open(QStringLiteral("cardB"));
        QVERIFY(!session.ai.unseen);
        QVERIFY(showsBorderedTable(*dialog));
        QVERIFY(dialog->findChild<QWidget*>(QStringLiteral("cardAiQuestionCard")));
        // The number comes from the answer that arrived while no dialog existed, so the session
        // must have kept it.
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("cardAiRemaining"))->text(), QStringLiteral("今日剩余提问次数：4"));

        // A follow-up names the card now on screen.
        ask(*dialog, QStringLiteral("Und?"), "cardAiFollowUp");
        // Two messages from before and two from the follow-up: the conversation goes on although
        // the dialog was reopened on another card.
        QTRY_COMPARE(session.ai.messages.size(), size_t(4));
        QCOMPARE(session.service.requests("POST", kAsk).last().json().at("flashcard"), Json("cardB"));
        // Target 0 is the question asked on cardA; target 1 must hold the faces of cardB, from the
        // dialog that was open for the follow-up.
        QCOMPARE(session.ai.targets[1].at("front"), Json("<div>Front cardB</div>"));
    }

    void anotherSignInsConversationIsNotShown()
    {
        Session session;
        session.converse({QStringLiteral("A")});
        // Has to come after converse, which sets the owner to the current sign-in.
        session.ai.owner = QStringLiteral("tok-of-the-account-before");
        session.ai.pendingQuestion = QStringLiteral("alte Frage");
        auto dialog = session.open();
        // Opening the dialog clears the foreign conversation, takes the session over for the
        // current token and leaves the old pending question out of the field.
        QCOMPARE(session.ai.messages.size(), size_t(0));
        QCOMPARE(session.ai.owner, std::optional<QString>(QStringLiteral("tok-1")));
        QVERIFY(dialog->findChild<QPlainTextEdit*>(QStringLiteral("cardAiField"))->toPlainText().isEmpty());

        // And while it is open, a change of sign-in hides what is there.
        session.converse({QStringLiteral("B")});
        // converse changes the session's data directly, so the dialog must be told to show it. The
        // check that follows makes sure something is visible; without it the later check for an
        // empty dialog would prove nothing.
        session.ai.notifyChanged();
        QVERIFY(!dialog->findChildren<QWidget*>(QStringLiteral("cardAiQuestion")).isEmpty());
        // Later tests count on a new Session starting with tok-1 again.
        setActiveAuthToken(QStringLiteral("tok-2"));
        session.ai.notifyChanged();
        // Waits, because findChildren goes on finding the old question widgets until they are
        // really deleted.
        QTRY_VERIFY(dialog->findChildren<QWidget*>(QStringLiteral("cardAiQuestion")).isEmpty());
    }

    void startingOverAsksFirst()
    {
        Session session;
        session.converse({QStringLiteral("A")});
        auto dialog = session.open();
        ask(*dialog, QStringLiteral("Neu"));
        QMessageBox* box = nullptr;
        // The search is repeated until the box exists, and the assignment inside the condition
        // keeps the one found. The extra parentheses mark it as intended.
        QTRY_VERIFY((box = dialog->findChild<QMessageBox*>(QStringLiteral("cardAiConfirmNew"))));
        QCOMPARE(box->text(), QStringLiteral("开始新问题将清除当前对话，确定吗？"));
        // The button is found by its text. If none matched, nothing would be clicked and the wait
        // for the request below would fail.
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == QStringLiteral("确定"))
                button->click();
        }
        QTRY_COMPARE(session.service.count("POST", kAsk), 1);
        // Only the new question is sent. With the old conversation still in place, three messages
        // would go out and four would be stored at the end instead of two.
        QCOMPARE(session.service.requests("POST", kAsk)[0].json().at("messages").size(), size_t(1));
        QTRY_COMPARE(session.ai.messages.size(), size_t(2));
    }

    // A note covers the first n questions and belongs to one card, so questions from several cards
    // need a choice.
    void noteOfTheFirstQuestions()
    {
        Session session;
        session.converse({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")});
        auto dialog = session.open();
        // The first three questions were asked on A, B and A. That is two different cards, so none
        // is chosen yet and the note cannot be confirmed. The list names each card once, in the
        // order of its first question.
        dialog->chooseNote(3);
        QCOMPARE(dialog->noteCard(), std::optional<QString>());
        auto* cards = dialog->findChild<QComboBox*>(QStringLiteral("cardAiNoteCard"));
        QCOMPARE(cards->count(), 2);
        QCOMPARE(cards->itemData(0).toString(), QStringLiteral("A"));
        QCOMPARE(cards->itemData(1).toString(), QStringLiteral("B"));
        QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("cardAiConfirmNote"))->isEnabled());

        // The first two questions still cover A and B, so the card has to be chosen before the
        // note can be saved.
        dialog->chooseNote(2);
        dialog->chooseNoteCard(QStringLiteral("B"));
        QVERIFY(dialog->findChild<QWidget*>(QStringLiteral("readOnlyFace")));
        dialog->findChild<QPushButton*>(QStringLiteral("cardAiConfirmNote"))->click();
        // An empty noteQuestion means the panel has closed, which happens once the service has
        // accepted the note.
        QTRY_VERIFY(!dialog->noteQuestion());
        const Json sent = session.service.requests("POST", kNote)[0].json();
        QCOMPARE(sent.at("flashcard"), Json("B"));
        // Two questions with their answers make four messages; the third question and its answer
        // stay out of the note.
        QCOMPARE(sent.at("messages").size(), size_t(4));
        QCOMPARE(SnackBar::current(dialog.get())->text(), QStringLiteral("私人笔记已保存，您可以在您的笔记资料库中查看。"));

        // A rejected note keeps the panel open.
        session.service.on("POST", kNote, FakeReply::json({{"status", "error"}}));
        // With one question there is only one card, so A is chosen without the user's help.
        dialog->chooseNote(1);
        QCOMPARE(dialog->noteCard(), std::optional<QString>(QStringLiteral("A")));
        dialog->findChild<QPushButton*>(QStringLiteral("cardAiConfirmNote"))->click();
        // Waits for the end of the save before looking at the panel. The note question is still 1,
        // so the user can try again without choosing anew.
        QTRY_VERIFY(!dialog->savingNote());
        QCOMPARE(dialog->noteQuestion(), std::optional<int>(1));
        QCOMPARE(SnackBar::current(dialog.get())->text(), QStringLiteral("保存失败，请重试"));
    }

    // Follows the launcher through its states: idle, busy, ready, idle again once the tutor is
    // open, and failed.
    void launcherFollowsTheSession()
    {
        Session session;
        NewCardPreview screen(oneCardInputs(session));
        screen.show();
        auto* launcher = screen.findChild<StudyAiLauncher*>(QStringLiteral("aiLauncher"));
        QVERIFY(launcher);
        QTRY_VERIFY(launcher->isEnabled());
        QCOMPARE(launcher->status(), AiLauncherStatus::idle);

        // It takes the look the screen's switch picks, each time.
        auto* toggle = screen.findChild<QPushButton*>(QStringLiteral("themeSwitch"));
        QVERIFY(toggle);
        // The starting look is not fixed here, so the test compares with it: one click must
        // reverse it and a second bring it back.
        const bool dark = launcher->dark();
        toggle->click();
        QCOMPARE(launcher->dark(), !dark);
        toggle->click();
        QCOMPARE(launcher->dark(), dark);

        // The session's fields are set by hand in place of a real request. The launcher changes
        // only when notifyChanged is called, and by the time that call returns.
        session.ai.busy = true;
        session.ai.notifyChanged();
        QCOMPARE(launcher->status(), AiLauncherStatus::busy);
        QVERIFY(launcher->pulsing());
        session.ai.busy = false;
        session.ai.unseen = true;
        session.ai.notifyChanged();
        QCOMPARE(launcher->status(), AiLauncherStatus::ready);
        QVERIFY(!launcher->pulsing());
        QCOMPARE(launcher->accessibleName(), QStringLiteral("AI 回答已完成"));

        // A tap opens the tutor on the card shown, once; the light goes out.
        launcher->click();
        QTRY_COMPARE(session.ai.openDialogs, 1);
        QCOMPARE(launcher->status(), AiLauncherStatus::idle);
        launcher->click();
        // A second dialog that must not open cannot be waited for, so the test gives it a moment
        // to appear and then counts.
        QTest::qWait(20);
        QCOMPARE(session.ai.openDialogs, 1);
        CardAiDialog* dialog = nullptr;
        // The dialog is looked for among the visible top-level windows, since the screen gives no
        // direct access to it.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<CardAiDialog*>(widget); found && found->isVisible())
                dialog = found;
        }
        QVERIFY(dialog);

        // A failure shows red until the next question.
        session.ai.error = QStringLiteral("请求失败，请重试。");
        // The launcher reports the failure even while the dialog is open.
        session.ai.notifyChanged();
        QCOMPARE(launcher->status(), AiLauncherStatus::failed);
        dialog->reject();
        QTRY_COMPARE(session.ai.openDialogs, 0);
        // The count can reach zero before the link has finished with this opening. Waiting for
        // both keeps the next tap from being ignored like the second one above.
        QTRY_VERIFY(!screen.findChild<CardAiTutorLink*>()->opening());
        launcher->click();
        QTRY_COMPARE(session.ai.openDialogs, 1);
    }

    // The launcher's box is the 54-point square times the window's scale.
    void launcherBox_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("side");
        // The shorter side decides, whichever way the window is turned: 900 by 599 gives 32, while
        // 600 by 900 already gives 43. The first two rows stand on either side of that step, and
        // 1024 gives the full 54.
        QTest::newRow("shorter side 599") << QSize(900, 599) << 32;
        QTest::newRow("shorter side 600") << QSize(600, 900) << 43;
        QTest::newRow("shorter side 1024") << QSize(1280, 1024) << 54;
    }
    void launcherBox()
    {
        QFETCH(QSize, window);
        QFETCH(int, side);
        // Needs no screen or session: setting the scale alone must resize the launcher, even
        // before it is shown.
        StudyAiLauncher launcher;
        launcher.setScale(aiLogoScale(QSizeF(window)));
        QCOMPARE(launcher.size(), QSize(side, side));
    }

    // All mouse positions are relative to the launcher in the card, which keeps its place during
    // the drag and so remains a fixed origin.
    void launcherIsDraggedOutOfTheCard()
    {
        Session session;
        NewCardPreview screen(oneCardInputs(session));
        screen.resize(1100, 900);
        screen.show();
        auto* launcher = screen.findChild<StudyAiLauncher*>(QStringLiteral("aiLauncher"));
        QTRY_VERIFY(launcher->isEnabled());
        auto* link = screen.findChild<CardAiTutorLink*>();
        const QPoint centre = launcher->rect().center();
        QTest::mousePress(launcher, Qt::LeftButton, {}, centre);
        // The first move takes the pointer far enough from the press to count as a drag and not a
        // click; the second carries the drag on.
        QTest::mouseMove(launcher, centre + QPoint(200, 150));
        QTest::mouseMove(launcher, centre + QPoint(250, 200));
        QVERIFY(link->drag().dragging);
        // While the drag lasts, the launcher in the card only marks its empty place.
        QVERIFY(launcher->placeHolder());
        QTest::mouseRelease(launcher, Qt::LeftButton, {}, centre + QPoint(250, 200));
        // Dropped: it floats there, and the drop opened nothing.
        QVERIFY(link->drag().floating);
        StudyAiLauncher* floating = link->floatingLauncher();
        QVERIFY(floating && floating->isVisible());
        QCOMPARE(session.ai.openDialogs, 0);
        // The two launchers have different coordinate origins, so their positions are compared on
        // the screen. The horizontal and vertical differences together may come to four pixels.
        const QPoint dropped = floating->mapToGlobal(floating->rect().center());
        QVERIFY((dropped - launcher->mapToGlobal(centre + QPoint(250, 200))).manhattanLength() <= 4);
        // The place in the card is no button any more; the floating launcher is.
        QTest::mouseClick(launcher, Qt::LeftButton, {}, centre);
        // Leaves time for a dialog that should not open, so that the zero below means something.
        QTest::qWait(20);
        QCOMPARE(session.ai.openDialogs, 0);
        floating->click();
        QTRY_COMPARE(session.ai.openDialogs, 1);
    }

    // Escape during a drag puts the launcher back and is not the page's back key.
    void escapeCancelsTheDragOnly()
    {
        Session session;
        NewCardPreview screen(oneCardInputs(session));
        screen.resize(1100, 900);
        screen.show();
        // Keyboard shortcuts work only in the active window, so the test must not go on before the
        // screen is active.
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        auto* launcher = screen.findChild<StudyAiLauncher*>(QStringLiteral("aiLauncher"));
        QTRY_VERIFY(launcher->isEnabled());
        auto* link = screen.findChild<CardAiTutorLink*>();
        auto* back = screen.findChild<QAbstractButton*>(QStringLiteral("studyPageBack"));
        // Counts clicks on the back button, which shows whether Escape was taken as the page's
        // back key.
        QSignalSpy backs(back, &QAbstractButton::clicked);
        const QPoint centre = launcher->rect().center();
        QTest::mousePress(launcher, Qt::LeftButton, {}, centre);
        QTest::mouseMove(launcher, centre + QPoint(200, 150));
        QVERIFY(link->drag().dragging);
        // The mouse button is still down, so Escape arrives in the middle of the drag. The
        // launcher must return to the card, neither dragged nor floating.
        QTest::keyClick(launcher, Qt::Key_Escape);
        QVERIFY(!link->drag().dragging);
        QVERIFY(!link->drag().floating);
        QCOMPARE(backs.count(), 0);
        // Without a drag, Escape is the back key again.
        QTest::mouseRelease(launcher, Qt::LeftButton, {}, centre);
        QTest::keyClick(launcher, Qt::Key_Escape);
        // The spy counts from the start of the test, so one means that only the second Escape went
        // back.
        QCOMPARE(backs.count(), 1);
    }

    void linkedCardThatCannotOpen()
    {
        Session session;
        session.converse({QStringLiteral("A")});
        // The service answers, but with a ticket that leads to no card; the user must be told so
        // in the dialog.
        session.service.on("POST", QStringLiteral("/api/v1/article/card-ticket"), FakeReply::json({{"ticket", "ABC"}}));
        auto dialog = session.open();
        dialog->findChild<QPushButton*>(QStringLiteral("cardAiOpenTarget"))->click();
        QTRY_VERIFY(SnackBar::current(dialog.get()));
        QCOMPARE(SnackBar::current(dialog.get())->text(), QStringLiteral("无法打开卡片"));
        // The ticket is asked for card A, the card of the stored question, and not for cardA, on
        // which the dialog was opened.
        QCOMPARE(session.service.requests("POST", QStringLiteral("/api/v1/article/card-ticket"))[0].json(),
                 Json({{"cardId", "A"}}));

        // A ticket that arrives for another sign-in opens nothing and says nothing.
        auto other = session.open();
        FakeResponder held;
        session.service.onDeferred("POST", QStringLiteral("/api/v1/article/card-ticket"),
                                   [&](const FakeRequest&, FakeResponder r) { held = r; });
        other->findChild<QPushButton*>(QStringLiteral("cardAiOpenTarget"))->click();
        // The request must be on its way before the sign-in changes, otherwise it would already be
        // sent for the new one.
        QTRY_VERIFY(held.isPending());
        setActiveAuthToken(QStringLiteral("tok-2"));
        held.reply(FakeReply::json({{"ticket", std::string(64, 'a')}}));
        // Nothing is expected to happen, so there is no condition to wait for. The pause gives a
        // message or a closing dialog time to show up.
        QTest::qWait(50);
        QVERIFY(!SnackBar::current(other.get()));
        QVERIFY(other->isVisible());
    }

    // The layout is used when it is a JSON object; otherwise the face falls back to the HTML of
    // the side asked for. fromDisplay tells which way was taken.
    void readOnlyFace_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("back");
        QTest::addColumn<bool>("fromDisplay");
        QTest::addColumn<QStringList>("texts");
        const QString rows = QStringLiteral(
            R"({"question":"sein","html":false,"listening":false,"array":false,"multi":false,"kind":"rows","rows":[{"label":"du","initial":"du ...","answers":["bist","seid"],"rtl":false}],"choices":[],"answers":[]})");
        // Leaves out several keys that the first layout has, such as "listening" and "choices", so
        // a layout with missing keys must still be shown.
        const QString array = QStringLiteral(
            R"({"question":"Formen","html":false,"array":true,"kind":"rows","rows":[{"label":"1","initial":"","answers":["x"],"rtl":true}]})");
        const QString choice = QStringLiteral(
            R"({"question":"Bahn?","html":true,"multi":true,"kind":"choice","feedback":"lang","choices":[{"label":"Bahn","unknown":false,"ipa":"[baːn]","correct":true}],"answers":["Bahn"]})");
        // A null display means that the faces have no "display" key at all, unlike the broken
        // texts two rows further down.
        QTest::newRow("no layout: front html") << QString() << false << false << QStringList{QStringLiteral("Vorderseite")};
        QTest::newRow("no layout: back html") << QString() << true << false << QStringList{QStringLiteral("Rückseite")};
        QTest::newRow("layout not json") << QStringLiteral("{kaputt") << false << false << QStringList{QStringLiteral("Vorderseite")};
        // Valid JSON, but an array, so it must be turned down just like text that cannot be
        // parsed.
        QTest::newRow("layout not an object") << QStringLiteral("[1,2]") << true << false << QStringList{QStringLiteral("Rückseite")};
        // The front shows the row's initial text; the back, in the next row, shows its answers
        // joined with 或 instead.
        QTest::newRow("rows, front") << rows << false << true << QStringList{QStringLiteral("du"), QStringLiteral("du ...")};
        QTest::newRow("rows, back") << rows << true << true << QStringList{QStringLiteral("du"), QStringLiteral("bist 或 seid")};
        QTest::newRow("array rows have no label") << array << true << true << QStringList{QStringLiteral("x")};
        // The line with the correct answer takes the feedback, lang, and not the answer Bahn.
        QTest::newRow("choice, back") << choice << true << true
                                      << QStringList{QStringLiteral("[baːn]"), QStringLiteral("正确答案：lang")};
    }

    void readOnlyFace()
    {
        QFETCH(QString, display);
        QFETCH(bool, back);
        QFETCH(bool, fromDisplay);
        QFETCH(QStringList, texts);
        Json faces = {{"front", "<p>Vorderseite</p>"}, {"back", "<p>Rückseite</p>"}};
        // Tests for null and not for empty, so a row could still pass an empty layout text to the
        // face.
        if (!display.isNull())
            faces["display"] = toStd(display);
        StudyReadOnlyFace face(faces, false, back, Qt::black);
        QCOMPARE(face.fromDisplay(), fromDisplay);
        // Collects the texts of labels and rich text views together, so a row need not say which
        // kind of widget shows a text.
        QStringList shown;
        for (const QLabel* label : face.findChildren<QLabel*>())
            shown << label->text();
        for (const QTextBrowser* view : face.findChildren<QTextBrowser*>())
            shown << view->toPlainText().trimmed();
        // Compares whole texts, not parts of them: "du" is not satisfied by a label reading "du
        // ...". A failure prints all the texts that were shown.
        for (const QString& text : texts)
            QVERIFY2(shown.contains(text), qPrintable(shown.join(u'|')));
        // Looks for the key in the raw JSON text, so the layouts above must write it without a
        // space after the colon.
        if (display.contains(QStringLiteral("\"array\":true")))
            QVERIFY(!face.findChild<QLabel*>(QStringLiteral("answerRowLabel")));
    }
};

// Widgets need a full QApplication, so this test cannot use the main function without a GUI.
QTEST_MAIN(CardAiDialogTest)
#include "tst_card_ai_dialog.moc"
