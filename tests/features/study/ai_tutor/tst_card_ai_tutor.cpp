// The card AI tutor's questions against the fake service (over https, as the AI needs): the
// request, the cleaned answer and its target, failures, a change of sign-in during a long answer;
// and the rules of the note candidates, the "为什么" questions and the launcher's states.
#include "core/async.h"
#include "core/session.h"
#include "features/study/card_ai_fixture.h"
#include "features/study/ai_tutor/controllers/ai_launcher_rules.h"
#include "features/study/ai_tutor/controllers/card_ai_tutor.h"
#include "features/study/ai_tutor/services/study_ai_session.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/run_task.h"
#include "support/self_signed_certificate.h"

#include <QtTest>

// Sends questions through card_ai::ask to a FakeService and checks the outcome from two sides: the
// requests the service recorded and the StudyAiSession the question changed. The question tests
// each build their own Session, whose fixture signs in and registers a canned answer; a test that
// needs another reply registers it before asking. ask() only starts the task, so a test that
// expects a reply first waits for busy to drop or for the new state to appear. The other tests
// call the candidate, note, question and launcher rules directly, with no service. The metatypes
// declared here let the data tables hold these types as columns.
Q_DECLARE_METATYPE(qv::test::FakeReply)
Q_DECLARE_METATYPE(qv::AiLauncherStatus)

using namespace qv;
using namespace qv::test;

namespace {

// Copying at start-up works because the inline constant is defined earlier in this translation
// unit and is therefore initialised first.
const QString kAsk = kCardAiAsk;

// Grants consent at once, so a question goes on to the service without a dialog; the text it is
// handed does not matter here.
QCoro::Task<bool> agree(QString)
{
    co_return true;
}

// The opposite answer, for the test in which the question must stop before any request.
QCoro::Task<bool> refuse(QString)
{
    co_return false;
}

// The canned answer packs in what cleaning has to deal with: a code fence around the whole,
// Markdown bold, trailing blank lines and a script element. Only the paragraph with "der Hund" may
// survive.
struct Session : CardAiFixture {
    Session()
        : CardAiFixture({{"status", "success"},
                         {"answer", "```html\n**der** Hund\n\n<script>steal()</script>\n```"},
                         {"remaining", 7}})
    {
    }

    // Starts a question and returns while it may still be running. The task works on a pointer to
    // ai, so a test that gets as far as the service waits for it before the Session goes out of
    // scope.
    void ask(const QString& text, const QString& cardId, card_ai::ConsentCheck consent = agree)
    {
        // The front carries the card id, "cardA" giving "<div>F cardA</div>", so a stored target
        // shows which card it was made from.
        const Json faces = {{"front", "<div>F " + toStd(cardId) + "</div>"}, {"back", "<div>B</div>"}, {"display", "{}"}};
        // The card counts as shown throughout, which keeps this condition from being the reason
        // for any result below.
        const card_ai::StillShown shown = [] { return true; };
        fireAndForget(card_ai::ask(&ai, card_ai::Question{text, QStringLiteral("deep"), cardId, faces}, consent, shown),
                      "test question");
    }
};

// Builds targets as a conversation stores them, in the given order. Repeated ids are kept, which
// the candidate tests depend on, and the back is derived from the id: "A" gets "back of A".
Json targets(std::initializer_list<std::pair<const char*, const char*>> idsAndFronts)
{
    Json list = Json::array();
    for (const auto& [id, front] : idsAndFronts)
        list.push_back({{"id", id}, {"front", front}, {"back", std::string("back of ") + id}});
    return list;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills a table, and the slot of
// the same name then runs once per row.
class CardAiTutorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void questionsFollowTheConversation()
    {
        Session session;
        session.ask(QStringLiteral("为什么"), QStringLiteral("cardA"));
        QTRY_VERIFY(!session.ai.busy);
        const auto first = session.service.requests("POST", kAsk);
        QCOMPARE(first.size(), qsizetype(1));
        // The whole body is compared, so sending the card's faces along would fail here: only the
        // card id, the messages and the mode go out.
        QCOMPARE(first[0].json(), Json({{"flashcard", "cardA"},
                                        {"messages", {{{"role", "user"}, {"content", "为什么"}}}},
                                        {"mode", "deep"}}));
        QCOMPARE(first[0].header("Authorization"), QByteArray("Bearer tok-1"));
        // The answer is stored cleaned, on one line; the target keeps the card faces on the device.
        QCOMPARE(session.ai.messages[1].at("content").get<std::string>(), std::string("<p><strong>der</strong> Hund</p>"));
        // There is one target per question and answer pair, so targets[0] belongs to messages[0]
        // and messages[1].
        QCOMPARE(session.ai.targets[0], Json({{"id", "cardA"}, {"front", "<div>F cardA</div>"}, {"back", "<div>B</div>"},
                                              {"display", "{}"}}));
        QCOMPARE(session.ai.remaining, std::optional<qint64>(7));
        // The conversation is tied to the token it was asked under; the sign-in tests below rest
        // on this.
        QCOMPARE(session.ai.owner, std::optional<QString>(QStringLiteral("tok-1")));
        QVERIFY(session.ai.unseen);
        // Success empties the pending text; the failure and refusal tests expect it to stay.
        QVERIFY(session.ai.pendingQuestion.isEmpty());

        // A follow-up on another card carries the whole conversation and that card's id.
        session.ask(QStringLiteral("Und der Plural?"), QStringLiteral("cardB"));
        // Each answered question adds two messages, so four means that the second answer has been
        // stored too.
        QTRY_COMPARE(session.ai.messages.size(), size_t(4));
        const Json second = session.service.requests("POST", kAsk).last().json();
        QCOMPARE(second.at("flashcard"), Json("cardB"));
        // Three, not four: the first question, its answer and the new question, as the second
        // answer did not exist when this was sent.
        QCOMPARE(second.at("messages").size(), size_t(3));
        // The history goes out in its cleaned form, not as the service first wrote it.
        QCOMPARE(second.at("messages")[1], session.ai.messages[1]);
    }

    void tenQuestionsFillAConversation()
    {
        Session session;
        // Alternates user and assistant up to exactly the limit, so the next question is the first
        // one too many.
        for (int i = 0; i < StudyAiSession::maxMessages; ++i)
            session.ai.messages.push_back({{"role", i % 2 ? "assistant" : "user"}, {"content", "x"}});
        // Without the current token as owner the list would count as another sign-in's and be
        // replaced, and the question would never meet the limit.
        session.ai.owner = QStringLiteral("tok-1");
        session.ask(QStringLiteral("noch eine"), QStringLiteral("cardA"));
        // Compared without waiting: the limit is checked before anything asynchronous, so the
        // error already stands when ask() returns.
        QCOMPARE(session.ai.error, std::optional<QString>(QStringLiteral("本轮对话已达到10个问题，请开始新对话。")));
        QCOMPARE(session.service.count("POST", kAsk), 0);
    }

    void failedQuestionKeepsItsText_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("line");
        // The service's own message is shown even though the status is 429; the rows without one
        // fall back to a fixed line.
        QTest::newRow("refused with a message") << FakeReply::json({{"message", "今日提问次数已用完"}}, 429)
                                                << QStringLiteral("今日提问次数已用完");
        QTest::newRow("not a success") << FakeReply::json({{"status", "error"}, {"answer", "x"}})
                                       << QStringLiteral("AI未返回回答，请重试。");
        // The status is a success, but script and image are both removed, and an answer with
        // nothing left counts as no answer.
        QTest::newRow("answer that cleans to nothing")
            << FakeReply::json({{"status", "success"}, {"answer", "<script>x()</script><img src=x>"}})
            << QStringLiteral("AI未返回回答，请重试。");
        QTest::newRow("redirect not followed")
            << FakeReply::redirect(QUrl(QStringLiteral("/api/v1/elsewhere"))) << QStringLiteral("请求失败，请重试。");
        QTest::newRow("no reply") << FakeReply::closeWithoutReply() << QStringLiteral("请求失败，请重试。");
    }

    void failedQuestionKeepsItsText()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, line);
        Session session;
        // Has to take the place of the canned answer that the fixture registered for the same
        // path.
        session.service.on("POST", kAsk, reply);
        // Would deliver a good answer if the redirect were followed, so both the error line and
        // the zero count at the end prove that it was not.
        session.service.on("POST", QStringLiteral("/api/v1/elsewhere"), FakeReply::json({{"status", "success"}, {"answer", "x"}}));
        session.ask(QStringLiteral("Frage"), QStringLiteral("cardA"));
        QTRY_VERIFY(!session.ai.busy);
        QCOMPARE(session.ai.error, std::optional<QString>(line));
        // The failed question is not left in the conversation, where the next request would carry
        // it; its text survives only as pendingQuestion.
        QCOMPARE(session.ai.messages.size(), size_t(0));
        QCOMPARE(session.ai.pendingQuestion, QStringLiteral("Frage"));
        QVERIFY(session.ai.unseen);
        QCOMPARE(session.service.count("POST", QStringLiteral("/api/v1/elsewhere")), 0);
    }

    void declinedConsentSendsNothing()
    {
        Session session;
        session.ask(QStringLiteral("Frage"), QStringLiteral("cardA"), refuse);
        QTRY_VERIFY(!session.ai.busy);
        QCOMPARE(session.service.count("POST", kAsk), 0);
        // Declining is the learner's choice, not a failure: no error is set, yet the text stays
        // for another try.
        QVERIFY(!session.ai.error);
        QCOMPARE(session.ai.pendingQuestion, QStringLiteral("Frage"));
    }

    void signInChangeDuringALongAnswer()
    {
        Session session;
        FakeResponder held;
        // Keeps the responder instead of answering, so the test decides when the reply arrives.
        session.service.onDeferred("POST", kAsk, [&](const FakeRequest&, FakeResponder r) { held = r; });
        session.ai.messages = {{{"role", "user"}, {"content", "alt"}}, {{"role", "assistant"}, {"content", "<p>alt</p>"}}};
        session.ai.targets = targets({{"cardA", "A"}});
        session.ai.owner = QStringLiteral("tok-1");
        session.ask(QStringLiteral("Frage"), QStringLiteral("cardB"));
        // The request must have reached the service under the old token before the sign-in
        // changes; otherwise the test would not cover an answer under way.
        QTRY_VERIFY(held.isPending());
        QVERIFY(session.ai.busy);
        // Another account signs in while the AI is still thinking (the card tutor waits up to 180 s).
        setActiveAuthToken(QStringLiteral("tok-of-another-account"));
        // A complete, successful reply, so the changed token is the only reason left to drop it.
        held.reply(FakeReply::json({{"status", "success"}, {"answer", "Antwort"}, {"remaining", 3}}));
        QTRY_VERIFY(!session.ai.busy);
        // Nothing of the answer is kept, nor shown as new.
        QCOMPARE(session.ai.messages.size(), size_t(2));
        // One target and two messages are what the test put in; the new question has left no trace
        // either.
        QCOMPARE(session.ai.targets.size(), size_t(1));
        QVERIFY(!session.ai.remaining);
        QVERIFY(!session.ai.unseen);
        QVERIFY(!session.ai.error);
        QVERIFY(!card_ai::ownedByCurrentSession(session.ai));
    }

    void anotherSignInsConversationIsNeverSent()
    {
        Session session;
        session.ai.messages = {{{"role", "user"}, {"content", "geheim"}}, {{"role", "assistant"}, {"content", "<p>x</p>"}}};
        session.ai.targets = targets({{"cardA", "A"}});
        // Differs from the signed-in "tok-1", which makes the whole stored conversation foreign.
        session.ai.owner = QStringLiteral("tok-of-the-account-before");
        session.ask(QStringLiteral("Frage"), QStringLiteral("cardB"));
        QTRY_VERIFY(!session.ai.busy);
        // Only the new question goes out; the earlier account's text must not reach the service
        // under this sign-in.
        QCOMPARE(session.service.requests("POST", kAsk).last().json().at("messages"),
                 Json({{{"role", "user"}, {"content", "Frage"}}}));
        // The old pair is replaced, not extended: two messages remain, and the only target checked
        // is the new card's.
        QCOMPARE(session.ai.messages.size(), size_t(2));
        QCOMPARE(session.ai.targets[0].at("id"), Json("cardB"));
    }

    void candidatesInFirstAppearanceOrder()
    {
        const Json list = targets({{"A", "front A"}, {"B", "front B"}, {"A", "front A again"}});
        // A repeated id keeps its first place but takes its latest content: A, B, A gives A with
        // "front A again", then B. The limit of 3 is not reached, as there are two different ids.
        const auto three = card_ai::candidates(list, 3);
        QCOMPARE(three.size(), qsizetype(2));
        QCOMPARE(three[0].first, QStringLiteral("A"));
        QCOMPARE(three[0].second.at("front"), Json("front A again"));
        QCOMPARE(three[1].first, QStringLiteral("B"));
        const auto one = card_ai::candidates(list, 1);
        QCOMPARE(one.size(), qsizetype(1));
        // A card is compared with the other candidates only; its own front does not make it a
        // duplicate.
        QVERIFY(!card_ai::duplicateFront(three, QStringLiteral("A")));
        // A and B share the front "same", so a choice by front alone could not tell them apart; C
        // stays unique.
        const auto twins = card_ai::candidates(targets({{"A", "same"}, {"B", "same"}, {"C", "other"}}), 3);
        QVERIFY(card_ai::duplicateFront(twins, QStringLiteral("A")));
        QVERIFY(!card_ai::duplicateFront(twins, QStringLiteral("C")));
    }

    void noteTakesTheFirstQuestions()
    {
        Json messages = Json::array();
        for (int i = 0; i < 6; ++i)
            messages.push_back({{"role", i % 2 ? "assistant" : "user"}, {"content", std::to_string(i)}});
        // The limit counts questions, each with its answer: 2 gives the messages "0" to "3", taken
        // from the start and not from the end.
        const Json note = card_ai::noteMessages(messages, 2);
        QCOMPARE(note.size(), size_t(4));
        QCOMPARE(note[3], Json({{"role", "assistant"}, {"content", "3"}}));
    }

    void whyQuestions_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("why");
        // Spaces around the text are ignored and one question mark of either width may follow; a
        // second mark or further words make it an ordinary question.
        QTest::newRow("alone") << QStringLiteral("为什么") << true;
        QTest::newRow("full-width mark") << QStringLiteral(" 为什么？ ") << true;
        QTest::newRow("plain mark") << QStringLiteral("为什么?") << true;
        QTest::newRow("two marks") << QStringLiteral("为什么？？") << false;
        QTest::newRow("more text") << QStringLiteral("为什么是阳性？") << false;
    }

    void whyQuestions()
    {
        QFETCH(QString, question);
        QFETCH(bool, why);
        QCOMPARE(card_ai::isWhyQuestion(question), why);
    }

    void launcherStates_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("unseen");
        QTest::addColumn<bool>("error");
        QTest::addColumn<AiLauncherStatus>("status");
        QTest::addColumn<QString>("label");
        const QString tutor = QStringLiteral("AI 助教");
        // The rows fix the precedence: a running question hides an unseen answer, and an error
        // outranks the unseen flag, so a failure is not announced as a finished answer.
        QTest::newRow("idle") << false << false << false << AiLauncherStatus::idle << tutor;
        QTest::newRow("question running") << true << false << false << AiLauncherStatus::busy << tutor;
        QTest::newRow("running, earlier answer unseen") << true << true << false << AiLauncherStatus::busy << tutor;
        QTest::newRow("answer waiting") << false << true << false << AiLauncherStatus::ready << QStringLiteral("AI 回答已完成");
        QTest::newRow("failed while closed") << false << true << true << AiLauncherStatus::failed << tutor;
        QTest::newRow("failed, seen") << false << false << true << AiLauncherStatus::failed << tutor;
    }

    void launcherStates()
    {
        QFETCH(bool, busy);
        QFETCH(bool, unseen);
        QFETCH(bool, error);
        QFETCH(AiLauncherStatus, status);
        QFETCH(QString, label);
        QCOMPARE(aiLauncherStatus(busy, unseen, error), status);
        QCOMPARE(aiLauncherLabel(status), label);
    }

    void launcherSizeAndPlace()
    {
        // The expected sizes stand for scales of 0.6, 0.8 and 1.0. In the first case the width is
        // ample, so the low height alone brings the scale down.
        QCOMPARE(54 * aiLogoScale(QSizeF(1200, 599)), 32.4);
        QCOMPARE(54 * aiLogoScale(QSizeF(600, 800)), 43.2);
        QCOMPARE(54 * aiLogoScale(QSizeF(1024, 1400)), 54.0);
        // At scale 1 the left edge may go up to 1000 - 60 = 940, and a negative y is raised to 0.
        QCOMPARE(clampAiLauncher(QPointF(990, -5), QSizeF(1000, 700), 1.0), QPointF(940, 0));
        // The body is smaller than the launcher, so 40 - 60 would give a negative limit; the place
        // stays at 0 instead.
        QCOMPARE(clampAiLauncher(QPointF(30, 30), QSizeF(40, 40), 1.0), QPointF(0, 0));
    }

    void launcherDrags()
    {
        const QSizeF body(1000, 700);
        AiLauncherDrag drag;
        // Out of the card: the centre under the pointer, then as far right as the body allows.
        drag.start(QPointF(500, 100), QPointF(600, 200), 1.0);
        // Half of 54 is 27, so a centre at (500, 100) puts the corner at (473, 73).
        QCOMPARE(drag.offset, std::optional<QPointF>(QPointF(473, 73)));
        QVERIFY(drag.cardPlaceEmpty());
        drag.move(QPointF(1200, 200), body, 1.0);
        // The pointer moved 600 to the right: 473 + 600 = 1073, cut to 940. Its y did not change,
        // so 73 stays.
        QCOMPARE(drag.offset, std::optional<QPointF>(QPointF(940, 73)));
        // A cancelled first drag goes back into the card.
        drag.cancel();
        QVERIFY(!drag.offset && !drag.floating && !drag.showsFloating() && !drag.cardPlaceEmpty());

        drag.start(QPointF(500, 100), QPointF(600, 200), 1.0);
        drag.move(QPointF(650, 250), body, 1.0);
        drag.end();
        // Only end() makes the launcher float for good; until then a cancel would undo the drag.
        QVERIFY(drag.floating && drag.showsFloating() && drag.cardPlaceEmpty());
        // Moved by (50, 50) from (473, 73).
        QCOMPARE(drag.offset, std::optional<QPointF>(QPointF(523, 123)));
        // A cancelled later drag goes back where that drag began.
        drag.start(QPointF(20, 20), QPointF(120, 120), 1.0);
        drag.move(QPointF(0, 0), body, 1.0);
        drag.cancel();
        // The move by (-120, -120) is undone, back to the place where the first finished drag left
        // it, and the launcher still floats.
        QCOMPARE(drag.offset, std::optional<QPointF>(QPointF(523, 123)));
        QVERIFY(drag.floating);
    }
};

QTEST_MAIN(CardAiTutorTest)
#include "tst_card_ai_tutor.moc"
