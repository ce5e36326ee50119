// The home teacher question: what "提交" does for each kind, quota and answer to the paid-question
// confirmation, and the dialog against the fake service, also across a change of session.
#include "core/config.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "features/auth/models/user.h"
#include "features/auth/providers/auth_provider.h"
#include "features/teacher_report/models/home_report.h"
#include "features/home/screens/home_report_dialog.h"
#include "features/home/home_session.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/run_task.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {

// FakeService matches a request by method and path, so these two constants serve both to set
// replies and to count what was sent.
const QString kQuota = QStringLiteral("/api/v1/examples/home-ai/quota");
const QString kReport = QStringLiteral("/api/v1/examples/home-ai/report");

// Members are destroyed in reverse order, so the container goes before the service and the
// platform declared above it.
struct Session {
    MemoryPlatform platform;
    FakeService service;
    ProviderContainer container;

    Session()
    {
        prepareHomeSession(service, container);
        // The address has a space on either side here, while the thanks text in the paid test
        // expects it without them, so trimming is covered too.
        service.on("POST", kReport, FakeReply::json({{"status", "success"}, {"email", " lin@example.com "}}));
        // Signing in comes after the replies are set. The paid test later expects the token of
        // this session, tok-1, in the Authorization header.
        signInHome(container);
    }
    ~Session()
    {
        // Runs before the members are destroyed, so the home session ends while its service and
        // container still exist.
        endHomeSession();
    }
};

// A shown dialog with a question typed and "人工提问" chosen, its quota query finished.
std::unique_ptr<HomeReportDialog> questionDialog()
{
    // The typed text keeps two spaces on each side on purpose: the request must carry it trimmed,
    // while a declined question must leave the field exactly as typed. Callers wait for the quota
    // result themselves before they submit.
    auto dialog = std::make_unique<HomeReportDialog>(false);
    dialog->show();
    dialog->findChild<QPlainTextEdit*>(QStringLiteral("homeReportField"))->setPlainText(QStringLiteral("  Warum Dativ?  "));
    // Widgets are looked up by object name and used directly, so these names must stay equal to
    // the ones the dialog sets.
    dialog->findChild<QPushButton*>(QStringLiteral("homeReportKind_question"))->click();
    return dialog;
}

// Clicks the real button, so the checks cover the dialog's own path from the click to the request
// or the refusal.
void submit(HomeReportDialog& dialog)
{
    dialog.findChild<QPushButton*>(QStringLiteral("homeReportSubmit"))->click();
}

} // namespace

class HomeReportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One row for each outcome of the decision. For "none left, agreed", remaining 0 must first
    // give askPaid; the answer 1 then turns it into send with confirmPaid true. With 3 left the
    // same kind is sent at once and confirmPaid stays false.
    void plan_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("remaining"); // -1: unknown
        QTest::addColumn<int>("answer");    // -1: not asked; 0 no; 1 yes
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("confirmPaid");
        QTest::addColumn<QString>("message");
        const QString noQuota = QStringLiteral("请先查询免费提问次数。");
        QTest::newRow("question, free left") << "question" << 3 << -1 << true << false << QString();
        // An unknown quota is not treated as zero: the user is told to query it first and no paid
        // confirmation is offered.
        QTest::newRow("question, quota unknown") << "question" << -1 << -1 << false << false << noQuota;
        QTest::newRow("question, none left, agreed") << "question" << 0 << 1 << true << true << QString();
        // Declining is no error, so the expected message is empty although nothing is sent.
        QTest::newRow("question, none left, declined") << "question" << 0 << 0 << false << false << QString();
        // Only the kind "question" depends on the quota here; a note goes out with an unknown
        // quota as well as with none left.
        QTest::newRow("note, quota unknown") << "note" << -1 << -1 << true << false << QString();
        QTest::newRow("note, none left") << "note" << 0 << -1 << true << false << QString();
        QTest::newRow("error report") << "error_report" << -1 << -1 << true << false << QString();
        QTest::newRow("no kind") << "" << 3 << -1 << false << false << QStringLiteral("请选择您是要提问、记笔记还是报错。");
    }

    void plan()
    {
        QFETCH(QString, kind);
        QFETCH(int, remaining);
        QFETCH(int, answer);
        QFETCH(bool, sent);
        QFETCH(bool, confirmPaid);
        QFETCH(QString, message);
        // The table cannot hold a missing value, so an empty kind and a negative count become
        // nullopt here. Zero stays a real count, which is what leads to the paid confirmation.
        homeReport::Plan plan = homeReport::plan(kind.isEmpty() ? std::nullopt : std::optional<QString>(kind),
                                                 QStringLiteral(" Warum? "),
                                                 remaining < 0 ? std::nullopt : std::optional<int>(remaining));
        // Checks both directions: the confirmation must come up when the row has an answer and
        // must not when the row has -1.
        QCOMPARE(plan.step == homeReport::Step::askPaid, answer >= 0);
        if (plan.step == homeReport::Step::askPaid)
            plan = homeReport::afterPaidAnswer(answer == 1);
        // After a confirmation this looks at the plan made from the answer, otherwise at the first
        // plan.
        QCOMPARE(plan.step == homeReport::Step::send, sent);
        QCOMPARE(plan.confirmPaid, confirmPaid);
        // A plan without a message and one with an empty message count as equal here.
        QCOMPARE(plan.message.value_or(QString()), message);
    }

    void textsThatAreNotPlain_data()
    {
        // "a < b" is no tag, yet it must be refused like one: a lone angle bracket is enough.
        QTest::addColumn<QString>("text");
        QTest::newRow("blank") << QStringLiteral("   ");
        QTest::newRow("angle bracket") << QStringLiteral("a < b");
        QTest::newRow("tag") << QStringLiteral("<b>x</b>");
    }

    void textsThatAreNotPlain()
    {
        QFETCH(QString, text);
        // The kind is valid and the count is 3, so the text alone can be the reason for the
        // refusal.
        const homeReport::Plan plan = homeReport::plan(QStringLiteral("note"), text, 3);
        QCOMPARE(plan.step, homeReport::Step::refuse);
        QCOMPARE(plan.message.value_or(QString()), QStringLiteral("请填写需要提交的纯文本内容，不允许HTML标签。"));
    }

    void paidQuestionIsSentWithItsConfirmation()
    {
        Session session;
        // Set before the dialog exists, so that its quota query finds this reply.
        session.service.on("GET", kQuota, FakeReply::json({{"remaining", 0}}));
        auto dialog = questionDialog();
        // An optional holding 0 differs from an empty one, so this waits for the answer and does
        // not pass while the quota is still unknown.
        QTRY_COMPARE(dialog->remaining(), std::optional<int>(0));
        // Measured while the form is still showing, as the reference for the height check after
        // the thanks replace it.
        const int formHeight = dialog->height();
        submit(*dialog);
        // The pointer is tested first because the confirmation may not exist yet while the macro
        // polls.
        QTRY_VERIFY(dialog->paidConfirmation() && dialog->paidConfirmation()->isVisible());
        dialog->paidConfirmation()->findChild<QPushButton*>(QStringLiteral("paidQuestionYes"))->click();
        // Less than two thirds in whole numbers: a form 600 high must shrink below 400.
        QTRY_VERIFY(dialog->submitted());
        // The thanks alone: the dialog shrinks to it instead of keeping the form's room.
        QVERIFY2(dialog->height() < formHeight * 2 / 3,
                 qPrintable(QStringLiteral("%1 after %2").arg(dialog->height()).arg(formHeight)));
        const auto sent = session.service.requests("POST", kReport);
        // QCOMPARE leaves the test on a mismatch, so sent[0] below is not reached with an empty
        // list.
        QCOMPARE(sent.size(), 1);
        // The whole body is compared, so an additional field would fail the test as well as a
        // missing one.
        QCOMPARE(sent[0].json(), Json({{"report_type", "question"}, {"confirmPaid", true}, {"message", "Warum Dativ?"}}));
        QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("homeReportThanks"))->text(),
                 QStringLiteral("感谢您的积极参与！提交成功。老师审核后将回复您，请注意查收邮箱：lin@example.com。"));
    }

    void declinedPaidQuestionSendsNothing()
    {
        Session session;
        session.service.on("GET", kQuota, FakeReply::json({{"remaining", 0}}));
        auto dialog = questionDialog();
        QTRY_COMPARE(dialog->remaining(), std::optional<int>(0));
        submit(*dialog);
        QTRY_VERIFY(dialog->paidConfirmation() && dialog->paidConfirmation()->isVisible());
        dialog->paidConfirmation()->findChild<QPushButton*>(QStringLiteral("paidQuestionNo"))->click();
        // That nothing is sent cannot be polled for, so the event loop gets 50 ms in which an
        // unwanted request would show up.
        QTest::qWait(50);
        QCOMPARE(session.service.count("POST", kReport), 0);
        // Declining returns to the form as it was: kind and text stay, so the user can change the
        // question without typing it again.
        QCOMPARE(dialog->reportType(), std::optional<QString>(QStringLiteral("question")));
        QCOMPARE(dialog->findChild<QPlainTextEdit*>(QStringLiteral("homeReportField"))->toPlainText(),
                 QStringLiteral("  Warum Dativ?  "));
        QVERIFY(!dialog->message());
    }

    void failedQuotaAsksForItFirst()
    {
        Session session;
        // The count arrives as the string "3" instead of a number. The dialog must take this as a
        // failed query and offer the retry button, not read it as three free questions.
        session.service.on("GET", kQuota, FakeReply::json({{"remaining", "3"}}));
        auto dialog = questionDialog();
        QTRY_VERIFY(dialog->findChild<QPushButton*>(QStringLiteral("homeReportQuotaRetry"))->isVisible());
        submit(*dialog);
        QCOMPARE(dialog->message(), std::optional<QString>(QStringLiteral("请先查询免费提问次数。")));
        QCOMPARE(session.service.count("POST", kReport), 0);
    }

    // Another session since the dialog opened: nothing is sent, not even a question already
    // agreed to be paid.
    void sessionChangeWithTheDialogOpen_data()
    {
        // The count selects the path: 2 submits directly, 0 goes through the paid confirmation.
        QTest::addColumn<int>("remaining");
        QTest::newRow("free question") << 2;
        QTest::newRow("paid question, changed during the confirmation") << 0;
    }

    void sessionChangeWithTheDialogOpen()
    {
        QFETCH(int, remaining);
        Session session;
        session.service.on("GET", kQuota, FakeReply::json({{"remaining", remaining}}));
        auto dialog = questionDialog();
        QTRY_COMPARE(dialog->remaining(), std::optional<int>(remaining));
        if (remaining == 0) {
            submit(*dialog);
            QTRY_VERIFY(dialog->paidConfirmation() && dialog->paidConfirmation()->isVisible());
            // The token changes between the question and the click on "yes", so the check made at
            // submitting is not enough; the session must be compared again after the answer.
            setActiveAuthToken(QStringLiteral("tok-of-another-account"));
            dialog->paidConfirmation()->findChild<QPushButton*>(QStringLiteral("paidQuestionYes"))->click();
        } else {
            // Here the token changes before the first click, so the submission itself must notice
            // it.
            setActiveAuthToken(QStringLiteral("tok-of-another-account"));
            submit(*dialog);
        }
        QTRY_COMPARE(dialog->message(), std::optional<QString>(HomeReportDialog::sessionChangedText));
        QCOMPARE(session.service.count("POST", kReport), 0);
        QVERIFY(!dialog->submitted());
        // A refused submission must also leave the busy state, or the form would stay locked.
        QVERIFY(!dialog->submitting());
    }
};

QTEST_MAIN(HomeReportTest)
#include "tst_home_report.moc"
