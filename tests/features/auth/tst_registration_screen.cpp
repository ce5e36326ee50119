/*
 * Checks the registration page on its own, without router or session notifier, against a fake HTTP
 * service and a replaceable URL launcher. Page points the shared client at the service, then
 * builds and shows the screen; tests fill the fields by key, press the buttons and compare the
 * form sent with what the page shows next. The reply's status decides between the confirmation
 * view and a form left ready for another try. Requests and browser launches can finish after the
 * page is hidden or deleted, so those cases are played through as well.
 */
#include "core/config.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "core/theme/app_theme.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/snack_bar.h"
#include "features/auth/screens/registration_screen.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/test_ground.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

// Both types are used as test data columns, which need to be known to Qt's metatype system.
Q_DECLARE_METATYPE(qv::test::FakeReply)
Q_DECLARE_METATYPE(std::optional<QString>)

using namespace qv;
using namespace qv::test;

namespace {

const QString kRegisterPath = QStringLiteral("/users/register_chinese");
// One text for several failures: no reply, an HTTP error and a body that is not a JSON object. It
// warns against registering twice because the request may have got through even though its answer
// did not.
const QString kFailedRequest = QStringLiteral("无法完成注册请求，请检查网络。如已收到确认邮件，请勿重复注册。");

using Form = QList<std::pair<QString, QString>>;

// Builds a reply of the registration service. A missing argument leaves its key out instead of
// sending null, so statusReply("error") gives an object holding only the status.
FakeReply statusReply(const char* status, std::optional<QString> msg = std::nullopt,
                      std::optional<QString> email = std::nullopt)
{
    Json body = Json::object();
    body["status"] = status;
    if (msg)
        body["msg"] = toStd(*msg);
    if (email)
        body["email"] = toStd(*email);
    return FakeReply::json(body);
}

// The confirmation text expected on the page, with the address between Chinese quotation marks.
QString thanks(const QString& email)
{
    return QStringLiteral("感谢您的注册！我们刚刚给您的邮箱“") + email
        + QStringLiteral("”发送了一封邮件，请登录您的邮箱，并按照邮件中的指示完成注册。");
}

// The registration page on its own, the shared client pointed at the fake service.
struct Page {
    // The platform and the service are declared before the screen, so they exist before it is
    // built and outlive it.
    MemoryPlatform platform;
    FakeService service;
    std::unique_ptr<RegistrationScreen> screen;

    // The client is pointed at the service before the screen is made. The screen is shown because
    // the visibility checks would fail for children of a hidden page.
    Page()
    {
        mutableConfig().baseUrl = service.baseUrl();
        ApiClient::resetForTests();
        screen = std::make_unique<RegistrationScreen>();
        screen->resize(520, 1000);
        screen->show();
    }
    // The page goes before the process-wide values it may use. A test that has already deleted the
    // page can still end here, as resetting an empty pointer does nothing.
    ~Page()
    {
        screen.reset();
        resetProcessValues();
    }

    template <class T> T* find(const QString& name) const { return screen->findChild<T*>(name); }
    // Field widgets are named after the request keys: "email" finds "emailField". The same keys
    // therefore serve for filling, for error lookup and for the body that is sent.
    QLineEdit* field(const QString& key) const { return find<QLineEdit>(key + QStringLiteral("Field")); }
    QPushButton* submit() const { return find<QPushButton>(QStringLiteral("createAccountButton")); }
    QPushButton* resend() const { return find<QPushButton>(QStringLiteral("resendButton")); }
    QPushButton* back() const { return find<QPushButton>(QStringLiteral("backToLoginButton")); }
    QLabel* message() const { return find<QLabel>(QStringLiteral("registrationMessage")); }
    QLabel* title() const { return find<QLabel>(QStringLiteral("registrationTitle")); }
    QWidget* form() const { return find<QWidget>(QStringLiteral("registrationForm")); }

    // The caption has the field as its buddy and is passed over, which leaves the visible
    // validation label. Empty when the field has no error.
    QString errorUnder(const QString& key) const
    {
        QLineEdit* edit = field(key);
        for (QLabel* label : edit->parentWidget()->findChildren<QLabel*>()) {
            if (label->buddy() != edit && !label->isHidden())
                return label->text();
        }
        return {};
    }

    // Sets the texts directly, so blanks and capitals arrive unchanged. Fields not named keep
    // their contents, and each key must belong to an existing field.
    void fill(const Form& values)
    {
        for (const auto& [key, value] : values)
            field(key)->setText(value);
    }

    // A form that passes every check.
    static Form validForm()
    {
        // The referral is empty because it is optional. validation() starts from this form and
        // changes one field, so an error can only come from that field.
        return {{QStringLiteral("nickName"), QStringLiteral("Nick")},
                {QStringLiteral("lastName"), QStringLiteral("Müller")},
                {QStringLiteral("firstName"), QStringLiteral("Anna")},
                {QStringLiteral("email"), QStringLiteral("anna@example.com")},
                {QStringLiteral("password"), QStringLiteral("pw 1")},
                {QStringLiteral("referral"), QString()}};
    }

    // While busy, the button shows the spinner instead of its caption, so both conditions have to
    // hold.
    bool spinnerShown() const
    {
        auto* spinner = submit()->findChild<CircularProgressIndicator*>();
        return spinner && spinner->isVisible() && submit()->text().isEmpty();
    }

    // The theme's colours reach a widget when it is polished, so that is forced before the palette
    // is read. The role is asked of the label because it need not be the default one.
    QColor messageColour() const
    {
        message()->ensurePolished();
        return message()->palette().color(message()->foregroundRole());
    }
};

} // namespace

// Each test builds its own Page, so requests, opened addresses and field contents do not carry
// over between data rows.
class RegistrationScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qobject_cast<QApplication*>(QApplication::instance())); }
    // Called before every data row too, which clears the session token that acceptedRegistration()
    // sets.
    void init() { resetProcessValues(); }

    void acceptedRegistration_data()
    {
        QTest::addColumn<std::optional<QString>>("repliedEmail");
        QTest::addColumn<QString>("shownEmail");
        QTest::newRow("reply names the address") << std::optional<QString>(QStringLiteral("other@example.de"))
                                                 << QStringLiteral("other@example.de");
        QTest::newRow("reply without an address") << std::optional<QString>() << QStringLiteral("anna@example.com");
    }

    void acceptedRegistration()
    {
        QFETCH(std::optional<QString>, repliedEmail);
        QFETCH(QString, shownEmail);
        Page page;
        // The reply carries a message on purpose: on success the page must show its own text and
        // not this one.
        page.service.on("POST", kRegisterPath, statusReply("success", QStringLiteral("ignored"), repliedEmail));
        // Registration is public: a session token never goes with it.
        setActiveAuthToken(QStringLiteral("tok-someone"));
        QCOMPARE(page.title()->text(), QStringLiteral("创建账号"));
        QVERIFY(page.resend()->isHidden());

        // Blanks and capitals are spread over the fields to show which of them are normalised
        // before sending.
        page.fill({{QStringLiteral("nickName"), QStringLiteral("  Nick ")},
                   {QStringLiteral("lastName"), QStringLiteral("Müller")},
                   {QStringLiteral("firstName"), QStringLiteral(" Anna")},
                   {QStringLiteral("email"), QStringLiteral(" Anna@Example.COM ")},
                   {QStringLiteral("password"), QStringLiteral(" pw 1 ")},
                   {QStringLiteral("referral"), QStringLiteral("Ref@Example.org ")}});
        QTest::mouseClick(page.submit(), Qt::LeftButton);
        QVERIFY(page.service.waitForRequest("POST", kRegisterPath));

        const FakeRequest request = *page.service.lastRequest("POST", kRegisterPath);
        QVERIFY(request.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
        QVERIFY(!request.hasHeader("Authorization"));
        // Names are trimmed, addresses are trimmed and put in lower case, and the password keeps
        // its blanks. The page adds the source itself. The list is ordered, so the sequence of the
        // fields is compared as well as their values.
        const Form expected{{QStringLiteral("nickName"), QStringLiteral("Nick")},
                            {QStringLiteral("lastName"), QStringLiteral("Müller")},
                            {QStringLiteral("firstName"), QStringLiteral("Anna")},
                            {QStringLiteral("email"), QStringLiteral("anna@example.com")},
                            {QStringLiteral("password"), QStringLiteral(" pw 1 ")},
                            {QStringLiteral("referral"), QStringLiteral("ref@example.org")},
                            {QStringLiteral("source"), QStringLiteral("mobile")}};
        QCOMPARE(request.formFields(), expected);

        QTRY_COMPARE(page.title()->text(), QStringLiteral("注册确认"));
        QCOMPARE(page.message()->text(), thanks(shownEmail));
        QVERIFY(page.message()->isVisible());
        QCOMPARE(page.messageColour(), QColor(AppColors::primary));
        // Only the message, the resend button and the way back remain.
        QVERIFY(page.form()->isHidden());
        QVERIFY(page.submit()->isHidden());
        // After success the password must not stay behind in the hidden form.
        QVERIFY(page.field(QStringLiteral("password"))->text().isEmpty());
        QVERIFY(page.resend()->isVisible());
        QVERIFY(page.back()->isVisible());
        QVERIFY(page.back()->isEnabled());
    }

    void refusedOrFailed_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("resend");
        // Markup in the service's message is removed and the text inside it kept, so no tag or
        // link from the reply appears in the label.
        QTest::newRow("exists, message with markup")
            << statusReply("exists", QStringLiteral("<b>该邮箱</b>已注册，<a href=\"x\">请登录</a>"))
            << QStringLiteral("该邮箱已注册，请登录") << true;
        QTest::newRow("other status with a message")
            << statusReply("error", QStringLiteral("推荐人不存在")) << QStringLiteral("推荐人不存在") << false;
        QTest::newRow("other status without a message")
            << statusReply("error") << QStringLiteral("注册失败，请稍后重试。") << false;
        // The message is not used here although the body has one: with an HTTP error status the
        // request counts as failed, whatever its body says.
        QTest::newRow("error status with a message")
            << FakeReply::json(Json{{"status", "error"}, {"msg", "服务器错误"}}, 400) << kFailedRequest << false;
        QTest::newRow("no reply") << FakeReply::closeWithoutReply() << kFailedRequest << false;
        // A 200 is not enough. The body has to be JSON, and in the next row an object, before a
        // status is looked for in it.
        QTest::newRow("not JSON") << FakeReply::text("<html>ok</html>", 200, "text/html") << kFailedRequest << false;
        QTest::newRow("JSON but not an object") << FakeReply::json(Json::array({1, 2})) << kFailedRequest << false;
    }

    // Each row is a registration that did not go through. They differ in the text and in whether a
    // new confirmation mail is offered, which happens only for "exists".
    void refusedOrFailed()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        QFETCH(bool, resend);
        Page page;
        page.service.on("POST", kRegisterPath, reply);
        page.fill(Page::validForm());
        QTest::mouseClick(page.submit(), Qt::LeftButton);
        QTRY_VERIFY(page.message()->isVisible());
        QCOMPARE(page.message()->text(), message);
        QCOMPARE(page.messageColour(), QColor(AppColors::error));
        QCOMPARE(page.resend()->isVisible(), resend);
        // The form stays, ready for another try.
        QCOMPARE(page.title()->text(), QStringLiteral("创建账号"));
        QVERIFY(page.form()->isVisible());
        QVERIFY(page.submit()->isEnabled());
        QVERIFY(!page.spinnerShown());
        // Unlike after a success, the password stays, so the user can send the form again without
        // retyping it.
        QCOMPARE(page.field(QStringLiteral("password"))->text(), QStringLiteral("pw 1"));
    }

    // Each row replaces one field of the valid form. An empty error means that the form must be
    // sent.
    void validation_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
        const QString tooLong = QStringLiteral("请删减至50字以内。");
        const QString badEmail = QStringLiteral("请填写一个正确的邮箱地址");
        const QString fifty(50, QLatin1Char('n'));
        // 39 letters and the 12 characters of "@example.org" make 51, one more than the limit used
        // for the nickname and the password.
        const QString longAddress = QString(39, QLatin1Char('r')) + QStringLiteral("@example.org"); // 51
        QTest::newRow("nickname empty") << QStringLiteral("nickName") << QString()
                                        << QStringLiteral("请输入昵称（对其他用户可见）");
        QTest::newRow("nickname blank") << QStringLiteral("nickName") << QStringLiteral("   ")
                                        << QStringLiteral("请输入昵称（对其他用户可见）");
        QTest::newRow("nickname of 51") << QStringLiteral("nickName") << fifty + QLatin1Char('n') << tooLong;
        // Names are measured after trimming: 52 characters typed, 50 left, accepted.
        QTest::newRow("nickname of 50 plus blanks") << QStringLiteral("nickName") << fifty + QStringLiteral("  ")
                                                    << QString();
        // Length is counted in UTF-16 units. This character takes two, so 26 of them make 52 and
        // exceed 50.
        QTest::newRow("nickname of 26 astral characters")
            << QStringLiteral("nickName") << QString(QStringLiteral("😀")).repeated(26) << tooLong;
        QTest::newRow("last name empty") << QStringLiteral("lastName") << QString() << QStringLiteral("请输入姓（不可见）");
        QTest::newRow("first name empty") << QStringLiteral("firstName") << QString()
                                          << QStringLiteral("请输入名（不可见）");
        QTest::newRow("email empty") << QStringLiteral("email") << QString() << QStringLiteral("请输入邮箱地址");
        QTest::newRow("email without a dot") << QStringLiteral("email") << QStringLiteral("anna@example") << badEmail;
        // The ideographic space, U+3000, stands inside the address, where trimming does not reach
        // it, so the check itself must refuse it.
        QTest::newRow("email with an ideographic space")
            << QStringLiteral("email") << QStringLiteral("an\u3000na@example.com") << badEmail;
        QTest::newRow("email in capitals") << QStringLiteral("email") << QStringLiteral("ANNA@EXAMPLE.COM") << QString();
        QTest::newRow("password empty") << QStringLiteral("password") << QString() << QStringLiteral("请输入密码");
        QTest::newRow("password of 51") << QStringLiteral("password") << QString(51, QLatin1Char('p')) << tooLong;
        // Passwords are measured as typed: 49 letters and 2 blanks make 51, which is too long. The
        // same trailing blanks do no harm in the nickname row above.
        QTest::newRow("password of 49 plus blanks")
            << QStringLiteral("password") << QString(49, QLatin1Char('p')) + QStringLiteral("  ") << tooLong;
        // Blanks alone are a password, in contrast to a nickname of blanks, which counts as empty.
        QTest::newRow("password of blanks") << QStringLiteral("password") << QStringLiteral("   ") << QString();
        QTest::newRow("referral empty") << QStringLiteral("referral") << QString() << QString();
        QTest::newRow("referral not an address") << QStringLiteral("referral") << QStringLiteral("bob") << badEmail;
        QTest::newRow("referral is the user, other case")
            << QStringLiteral("referral") << QStringLiteral(" Anna@Example.COM") << QStringLiteral("您不可以添加您自己为推荐人。");
        // The referral has no limit of 50, so the address of 51 characters passes.
        QTest::newRow("referral of 51") << QStringLiteral("referral") << longAddress << QString();
    }

    void validation()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, error);
        Page page;
        // Only rows without an error get as far as this reply.
        page.service.on("POST", kRegisterPath, statusReply("success"));
        page.fill(Page::validForm());
        page.field(key)->setText(value);
        QTest::mouseClick(page.submit(), Qt::LeftButton);
        // Read directly after the click, so the field's error, or its absence, must be settled
        // before the request is answered.
        QCOMPARE(page.errorUnder(key), error);
        if (!error.isEmpty()) {
            // A request sent by mistake would need a moment to arrive, so the count is taken after
            // a pause. The general message stays hidden, as field errors appear only under their
            // field.
            QTest::qWait(50);
            QCOMPARE(page.service.count("POST", kRegisterPath), 0);
            QVERIFY(page.message()->isHidden());
            return;
        }
        QVERIFY(page.service.waitForRequest("POST", kRegisterPath));
        // Only the password can be compared with the typed value in every accepted row, since it
        // is sent untouched while names and addresses are normalised.
        if (key == QLatin1String("password"))
            QCOMPARE(page.service.lastRequest()->formValue(key), value);
    }

    void whileTheRequestRuns_data()
    {
        // What happens to the page before the reply: 0 keeps it, 1 hides it, 2 deletes it.
        QTest::addColumn<int>("leave");
        QTest::newRow("stays") << 0;
        QTest::newRow("page hidden") << 1;
        QTest::newRow("page deleted") << 2;
    }

    void whileTheRequestRuns()
    {
        QFETCH(int, leave);
        Page page;
        FakeResponder pending;
        // Keeps the responder instead of answering, so the page stays busy until the test replies.
        // It is filled once the request has arrived.
        page.service.onDeferred("POST", kRegisterPath, [&pending](const FakeRequest&, FakeResponder r) { pending = r; });
        page.fill(Page::validForm());
        QTest::mouseClick(page.submit(), Qt::LeftButton);
        QVERIFY(page.service.waitForRequest("POST", kRegisterPath));

        QVERIFY(page.spinnerShown());
        QVERIFY(!page.submit()->isEnabled());
        QVERIFY(!page.back()->isEnabled());
        QVERIFY(!page.field(QStringLiteral("email"))->isEnabled());
        QVERIFY(!page.field(QStringLiteral("password"))->isEnabled());
        // A second click while the first request is open. The count of 1 further down shows that
        // it sent nothing.
        QTest::mouseClick(page.submit(), Qt::LeftButton);

        // Turns null when the label is deleted, so the test can tell that the label went with the
        // page without touching freed memory.
        QPointer<QLabel> message = page.message();
        if (leave == 1)
            page.screen->hide();
        if (leave == 2)
            page.screen.reset();
        // The answer arrives after the page has been left or deleted. The pause lets the waiting
        // code resume, and it must then leave a deleted page alone.
        pending.reply(statusReply("exists", QStringLiteral("已注册")));
        QTest::qWait(100);
        QCOMPARE(page.service.count("POST", kRegisterPath), 1);
        if (leave == 2) {
            QVERIFY(!message);
            return;
        }
        if (leave == 1) {
            // isHidden() looks at the label's own state. isVisible() would be false anyway below a
            // hidden page, and so would not show whether the late reply had put up the message.
            QVERIFY(message->isHidden());
            return;
        }
        QVERIFY(message->isVisible());
        QCOMPARE(message->text(), QStringLiteral("已注册"));
        QVERIFY(page.submit()->isEnabled());
        QVERIFY(page.back()->isEnabled());
        QVERIFY(page.field(QStringLiteral("email"))->isEnabled());
    }

    void pagesInTheBrowser_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("path");
        QTest::newRow("terms") << QStringLiteral("terms") << QStringLiteral("/legal/terms?language=Chinese");
        QTest::newRow("privacy") << QStringLiteral("privacy") << QStringLiteral("/legal/privacy?language=Chinese");
        QTest::newRow("cookies") << QStringLiteral("cookies") << QStringLiteral("/legal/cookies?language=Chinese");
        // The page for a new confirmation mail has a path of its own and takes no language
        // parameter, unlike the three legal pages.
        QTest::newRow("resend") << QStringLiteral("resend") << QStringLiteral("/users/resendConfirmation-chinese");
    }

    void pagesInTheBrowser()
    {
        QFETCH(QString, target);
        QFETCH(QString, path);
        Page page;
        if (target == QLatin1String("resend")) {
            // The resend button appears only after an "exists" reply, so this row has to register
            // first.
            page.service.on("POST", kRegisterPath, statusReply("exists", QStringLiteral("已注册")));
            page.fill(Page::validForm());
            QTest::mouseClick(page.submit(), Qt::LeftButton);
            QTRY_VERIFY(page.resend()->isVisible());
            QTest::mouseClick(page.resend(), Qt::LeftButton);
        } else {
            auto* links = page.find<QLabel>(QStringLiteral("policyLinks"));
            QVERIFY(links);
            // The links carry short names instead of full addresses, and the page turns a name
            // into the URL. The signal is emitted directly, which avoids having to find the link's
            // position inside the rich text.
            QVERIFY(links->text().contains(QStringLiteral("href=\"%1\"").arg(target)));
            Q_EMIT links->linkActivated(target);
        }
        // Exactly one address must have been opened, on the configured server, and it must be
        // there as soon as the click or signal returns.
        QCOMPARE(*page.platform.openedUrls, QList<QUrl>{page.service.url(path)});
        QVERIFY(!SnackBar::current(page.screen.get()));
    }

    void browserUnavailable_data()
    {
        QTest::addColumn<bool>("throws");
        // The launcher can report a refusal or fail with an error. The user has to see the same
        // message for both.
        QTest::newRow("refused") << false;
        QTest::newRow("failed") << true;
    }

    void browserUnavailable()
    {
        QFETCH(bool, throws);
        Page page;
        // Replaces the launcher after the page was built, so the page must fetch it when a link is
        // used and not keep one from its construction.
        Platform::registerUrlLauncher([throws] { return std::make_unique<RefusingUrlLauncher>(throws); });
        Q_EMIT page.find<QLabel>(QStringLiteral("policyLinks"))->linkActivated(QStringLiteral("terms"));
        QTRY_VERIFY(SnackBar::current(page.screen.get()));
        QCOMPARE(SnackBar::current(page.screen.get())->text(), QStringLiteral("无法打开网页，请稍后重试。"));
        QVERIFY(page.form()->isVisible());
    }

    // The browser's answer comes later: a page left or gone by then says nothing.
    void browserAnswersAfterThePageIsLeft()
    {
        Page page;
        Platform::registerUrlLauncher([] { return std::make_unique<RefusingUrlLauncher>(); });
        // Looks the label up on each call, so it may only be used while the page exists.
        const auto policy = [&page] { Q_EMIT page.find<QLabel>(QStringLiteral("policyLinks"))->linkActivated(QStringLiteral("terms")); };
        policy();
        // Hidden before the event loop runs again, so the launcher's answer finds the page already
        // left. A snack bar would otherwise be there after the pause.
        page.screen->hide();
        QTest::qWait(50);
        QVERIFY(!SnackBar::current(page.screen.get()));

        // Shown again so that the second round also starts from a page in use, this time followed
        // by deletion instead of hiding.
        page.screen->show();
        policy();
        page.screen.reset();
        // Nothing is left to compare. The pause lets the answer come after the deletion, and the
        // check is that the code waiting for it ends without using the page.
        QTest::qWait(50);
    }
};

// Supplies the QApplication needed by the widgets and by initTestCase().
QTEST_MAIN(RegistrationScreenTest)
#include "tst_registration_screen.moc"
