// The home AI assistant against the fake service (over https, as the AI needs): its request, the
// ten-question limit of a conversation, a failed question, and a change of session meanwhile.
#include "core/config.h"
#include "core/json.h"
#include "core/network/ai_consent.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "features/auth/models/user.h"
#include "features/auth/providers/auth_provider.h"
#include "features/home/screens/home_ai_dialog.h"
#include "features/home/home_session.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/run_task.h"
#include "support/self_signed_certificate.h"

#include "core/ui/safe_text_view.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

// Needed for the reply column of failedQuestionKeepsTheConversation, whose values are stored as
// QVariant.
Q_DECLARE_METATYPE(qv::test::FakeReply)

using namespace qv;
using namespace qv::test;

namespace {

const QString kAsk = QStringLiteral("/api/v1/examples/home-ai/ask");

// A signed-in session with AI consent already given and a service that numbers its answers. A test
// that needs another answer registers its own reply for the same path, which takes the place of
// this one.
struct Session {
    MemoryPlatform platform;
    FakeService service{TestCertificate::instance().serviceOptions()};
    ProviderContainer container;
    int answers = 0;

    Session()
    {
        prepareHomeSession(service, container);
        // Consent is reported as accepted for the very version the program asks about, so a
        // question goes straight to the service.
        service.on("GET", QStringLiteral("/api/v1/settings/ai-consent"),
                   FakeReply::json({{"status", "success"}, {"version", toStd(AiConsent::version)}, {"accepted", true}}));
        // The handler captures this, so a Session must stay where it was built. The allowance
        // counts down from 20: the first answer reports 19 remaining, the tenth 10.
        service.on("POST", kAsk, [this](const FakeRequest&) {
            ++answers;
            return FakeReply::json({{"status", "success"}, {"answer", "<b>Antwort</b> " + std::to_string(answers)},
                                    {"remaining", 20 - answers}});
        });
        signInHome(container);
    }
    ~Session()
    {
        endHomeSession();
    }
};

// Replaces whatever is in the field and submits it. The answer arrives later through the event
// loop, so callers have to wait for its effect.
void ask(HomeAiDialog& dialog, const QString& question)
{
    dialog.findChild<QPlainTextEdit*>(QStringLiteral("homeAiField"))->setPlainText(question);
    dialog.findChild<QPushButton*>(QStringLiteral("homeAiSubmit"))->click();
}

} // namespace

// Each test asks through the visible field and button and then watches messages(), errorLine() and
// busy(). A completed exchange adds two messages, the question and its answer, while a failed or
// dropped one adds none.
class HomeAiTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tenQuestionsMakeAConversation()
    {
        Session session;
        HomeAiDialog dialog(false);
        dialog.show();
        ask(dialog, QStringLiteral("  Was heißt 'Fernweh'?  "));
        QTRY_COMPARE(dialog.messages().size(), size_t(2));
        const auto first = session.service.requests("POST", kAsk);
        // The spaces around the question are trimmed before it is sent, and the quotes inside it
        // stay.
        QCOMPARE(first[0].json(),
                 Json({{"messages", {{{"role", "user"}, {"content", "Was heißt 'Fernweh'?"}}}}, {"mode", "fast"}}));
        QCOMPARE(first[0].header("Authorization"), QByteArray("Bearer tok-1"));
        // The answer is kept as it came.
        QCOMPARE(dialog.messages()[1].at("content").get<std::string>(), std::string("<b>Antwort</b> 1"));
        // Taken from the reply: 20 less the one answer given.
        QCOMPARE(dialog.remaining(), std::optional<int>(19));

        // Waiting for 2 * i messages, from 4 up to 20, lets each exchange finish before the next
        // question is asked.
        for (int i = 2; i <= 10; ++i) {
            ask(dialog, QStringLiteral("Frage %1").arg(i));
            QTRY_COMPARE(dialog.messages().size(), size_t(2 * i));
        }
        // The tenth answer's request carried the nine exchanges before it.
        QCOMPARE(session.service.requests("POST", kAsk).last().json().at("messages").size(), size_t(19));

        // The eleventh question: the limit line, no request; the question stays for later.
        ask(dialog, QStringLiteral("Frage 11"));
        // No wait is needed here, because the limit is decided in the dialog without asking the
        // service.
        QCOMPARE(dialog.errorLine(), std::optional<QString>(QStringLiteral("本轮对话已达到10个问题，请开始新对话。")));
        QCOMPARE(session.service.count("POST", kAsk), 10);
        QCOMPARE(dialog.findChild<QPlainTextEdit*>(QStringLiteral("homeAiField"))->toPlainText(),
                 QStringLiteral("Frage 11"));

        // A new conversation makes room again.
        dialog.findChild<QPushButton*>(QStringLiteral("homeAiNew"))->click();
        QCOMPARE(dialog.messages().size(), size_t(0));
        // The messages are gone but the allowance is not: it stays at the 10 reported with the
        // tenth answer. The limit per conversation and the allowance are counted separately.
        QCOMPARE(dialog.remaining(), std::optional<int>(10));
        ask(dialog, QStringLiteral("Frage 11"));
        QTRY_COMPARE(dialog.messages().size(), size_t(2));
        QCOMPARE(session.service.count("POST", kAsk), 11);
    }

    // Answers are shown through the tutor's answer document, tables each in a sideways box.
    void answersAreShownAsRichText_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("tableWidth"); // the least width of the one table; 0: no table
        QTest::newRow("markdown") << QStringLiteral("Das ist **fett** und *schräg*.") << QStringLiteral("Das ist fett und schräg.") << 0;
        // The fence is recognised although its language is in capitals. The link disappears
        // together with its text, so only "Hallo !" is left of the sentence.
        QTest::newRow("html fence, link and style dropped")
            << QStringLiteral("```HTML\n<p style=\"color:red\">Hallo <a href=\"https://x.test\">Link</a>!</p>\n```")
            << QStringLiteral("Hallo !") << 0;
        // The expected text uses bars between the cells, the form the test gives to the text it
        // collects from the separate views.
        QTest::newRow("markdown table of six columns")
            << QStringLiteral("Vorher\n\n| a | b | c | d | e | f |\n|---|---|---|---|---|---|\n| 1 | 2 | 3 | 4 | 5 | 6 |\n\nNachher")
            << QStringLiteral("Vorher|a|b|c|d|e|f|1|2|3|4|5|6|Nachher") << 900;
    }

    // Compares the text a reader sees, put together from all text views of the answer bubble, and
    // then checks the box around a table if the row expects one.
    void answersAreShownAsRichText()
    {
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        QFETCH(int, tableWidth);
        Session session;
        session.service.on("POST", kAsk, FakeReply::json({{"status", "success"}, {"answer", toStd(answer)}}));
        HomeAiDialog dialog(false);
        dialog.show();
        ask(dialog, QStringLiteral("Frage"));
        QTRY_COMPARE(dialog.messages().size(), size_t(2));
        QCoreApplication::processEvents();
        QWidget* bubble = nullptr;
        // The bubble is looked up again on each try, and the pointer from the successful one is
        // kept for the checks below.
        QTRY_VERIFY((bubble = dialog.findChild<QWidget*>(QStringLiteral("homeAiAnswer"))));
        QStringList parts;
        // Each view's white space is reduced to single spaces, so line breaks and indentation do
        // not affect the comparison.
        for (const SafeTextView* view : bubble->findChildren<SafeTextView*>())
            parts.append(view->toPlainText().simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' ')));
        QString text = parts.join(QLatin1Char('|'));
        // Cells may share one view or have their own. Turning the remaining spaces into bars makes
        // both cases equal: "a b c" and "a|b|c" give the same text. Rows without a table keep
        // their spaces.
        if (tableWidth)
            text = text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral("|"));
        QCOMPARE(text, shown);
        const auto tables = bubble->findChildren<QScrollArea*>(QStringLiteral("aiAnswerTable"));
        QCOMPARE(tables.size(), tableWidth ? 1 : 0);
        if (tableWidth) {
            QCOMPARE(tables[0]->widget()->minimumWidth(), tableWidth);
            QVERIFY(tables[0]->width() < tableWidth); // the dialog is narrower: it scrolls sideways
            // The scroll range is known only once the box has been laid out, so it is waited for.
            QTRY_VERIFY(tables[0]->horizontalScrollBar()->maximum() > 0);
        }
    }

    void failedQuestionKeepsTheConversation_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("line");
        QTest::newRow("refused with a message") << FakeReply::json({{"message", "今日提问次数已用完"}}, 429)
                                                << QStringLiteral("今日提问次数已用完");
        // A reply with status success still fails if its answer is nothing but spaces.
        QTest::newRow("blank answer") << FakeReply::json({{"status", "success"}, {"answer", "  "}})
                                      << QStringLiteral("AI未返回回答，请重试。");
        QTest::newRow("no reply") << FakeReply::closeWithoutReply() << QStringLiteral("请求失败，请重试。");
    }

    void failedQuestionKeepsTheConversation()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, line);
        Session session;
        session.service.on("POST", kAsk, reply);
        HomeAiDialog dialog(false);
        dialog.show();
        ask(dialog, QStringLiteral("Frage"));
        // Both conditions are needed, since a dialog that is no longer busy could also have
        // received an answer.
        QTRY_VERIFY(!dialog.busy() && dialog.errorLine());
        QCOMPARE(*dialog.errorLine(), line);
        // The question is not left in the conversation without an answer, so it would not be sent
        // along with the next one. Its text stays in the field and can be submitted again.
        QCOMPARE(dialog.messages().size(), size_t(0));
        QCOMPARE(dialog.findChild<QPlainTextEdit*>(QStringLiteral("homeAiField"))->toPlainText(), QStringLiteral("Frage"));
    }

    // Holds the reply back, changes the token while the question is under way and only then
    // answers. The reply itself is a valid one, so nothing but the change of session can be the
    // reason for dropping it.
    void answerOfAnotherSessionIsDropped()
    {
        Session session;
        FakeResponder held;
        session.service.onDeferred("POST", kAsk, [&](const FakeRequest&, FakeResponder r) { held = r; });
        HomeAiDialog dialog(false);
        dialog.show();
        ask(dialog, QStringLiteral("Frage"));
        // The token may be changed only after the request has reached the service, otherwise the
        // question would go out under the new session.
        QTRY_VERIFY(held.isPending());
        setActiveAuthToken(QStringLiteral("tok-of-another-account"));
        held.reply(FakeReply::json({{"status", "success"}, {"answer", "Antwort"}}));
        // A dropped answer must still end the busy state, or the dialog would keep waiting.
        QTRY_VERIFY(!dialog.busy());
        QCOMPARE(dialog.messages().size(), size_t(0));
    }
};

QTEST_MAIN(HomeAiTest)
#include "tst_home_ai.moc"
