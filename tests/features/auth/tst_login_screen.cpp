/*
 * Drives the real sign-in page through its widgets, inside the app's router, against a fake HTTP
 * service and an in-memory secure store. App wires these together: tests seed the store or script
 * replies, run the session restore, then type and click and look at the page, the requests
 * received, the route and the stored entries. Widgets are looked up afresh through the visible
 * page, so the restore must have reached the sign-in page before they are used. Base URL, shared
 * client and platform registrations belong to the process, which is why they are reset around
 * tests. Work finishes on the event loop, so results are polled for and absences are checked after
 * a short wait.
 */
#include "app_pages.h"
#include "core/async.h"
#include "core/config.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/routing/navigator.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/storage/remembered_login.h"
#include "core/theme/app_theme.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/snack_bar.h"
#include "features/auth/models/user.h"
#include "features/auth/providers/auth_provider.h"
#include "features/auth/screens/login_screen.h"
#include "features/auth/screens/registration_screen.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/run_task.h"
#include "support/test_ground.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

// Lets a reply be a test data column: addColumn and QFETCH pass values through Qt's metatype
// system.
Q_DECLARE_METATYPE(qv::test::FakeReply)

using namespace qv;
using namespace qv::test;

namespace {

// The stored entry whose removal is made to fail in invalidatedSessionText().
const QString kIdentityKey = QStringLiteral("offline_identity");
const QString kNoConnection = QStringLiteral("无法连接服务器，请稍后重试。");

// The reply to an accepted sign-in. The user part is written by User::toJson(), so it follows the
// model's own format instead of repeating it here.
FakeReply loginReply()
{
    Json body = Json::object();
    body["token"] = "tok-1";
    body["expiresAt"] = "2030-01-01T00:00:00.000Z";
    body["user"] = User(QStringLiteral("u1"), QStringLiteral("a@b.c"), QStringLiteral("Nick")).toJson();
    return FakeReply::json(body);
}

// Builds a stored record as raw text. Tests put it straight into the store, so its keys and types
// must stay what RememberedLogin::read() accepts. They also keep the text to tell later whether
// the entry was rewritten.
QString rememberedText(const QString& email, const QString& password, bool autoLogin)
{
    Json record = Json::object();
    record["email"] = toStd(email);
    record["password"] = toStd(password);
    record["auto"] = autoLogin;
    return QString::fromUtf8(dumpJson(record));
}

// The memory store whose reads of the remembered sign-in wait until the test opens the gate.
class GatedSecureStore : public MemorySecureStore {
public:
    // Both pointers are shared with the test: through the data it still sees the entries, and
    // through the gate it can release a read that is already waiting.
    GatedSecureStore(std::shared_ptr<Data> data, std::shared_ptr<qv::detail::Completion> gate)
        : MemorySecureStore(std::move(data))
        , m_gate(std::move(gate))
    {
    }
    // The key is taken by value, so the coroutine owns its copy while it is suspended at the gate.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // Only the remembered sign-in is held back. Reads of other keys, such as the session
        // token, go on at once, so the sign-in page can appear while the record is still on its
        // way. After the gate opens, this key is read without waiting too.
        if (key == kRememberedKey && !m_gate->finished)
            co_await qv::detail::awaitCompletion(m_gate);
        co_return co_await MemorySecureStore::read(key);
    }

private:
    std::shared_ptr<qv::detail::Completion> m_gate;
};

// The app's router with the real sign-in page and session notifier, the shared client pointed at
// the fake service.
struct App {
    // Members are destroyed in reverse order, so the platform and the service are still there
    // while the container and router are torn down.
    MemoryPlatform platform;
    FakeService service;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<Router> router;

    // The service address is set before the shared client is reset and before any page or provider
    // exists, so nothing here starts out with an earlier address.
    App()
    {
        mutableConfig().baseUrl = service.baseUrl();
        ApiClient::resetForTests();
        container = std::make_unique<ProviderContainer>();
        ProviderContainer* raw = container.get();
        PageRegistry pages = appPages(*raw);
        // Home is a bare widget, so a successful sign-in can reach "/" without building the real
        // home page and its requests.
        pages.addPage(routes::home, [] {
            auto page = std::make_unique<QWidget>();
            page->setObjectName(QStringLiteral("homePage"));
            return page;
        });
        router = std::make_unique<Router>(*container, std::move(pages));
        // The view has to be shown: isVisible() is false for the children of a hidden window, and
        // screen() and spinnerShown() depend on it.
        router->view()->resize(900, 900);
        router->view()->show();
    }

    // The router was built on the container and holds pages that use it, so it goes first.
    // Process-wide values are reset only when neither is left to use them.
    ~App()
    {
        router.reset();
        container.reset();
        resetProcessValues();
    }

    std::shared_ptr<AuthNotifier> auth() const { return container->read(authProvider); }
    // A live reference to the entries behind the secure store, used both to seed them before the
    // start and to inspect them afterwards.
    QMap<QString, QString>& store() { return platform.secure->entries; }

    // The restore at start-up; without a stored token it ends on the sign-in page.
    void start() { QVERIFY(runTask(auth()->initialize()).finished); }

    // Finds the sign-in page in use. A page can still be a child of the view after the navigator
    // has removed it, so being found is not enough. Returns null when no such page is showing.
    LoginScreen* screen() const
    {
        for (LoginScreen* page : router->view()->findChildren<LoginScreen*>()) {
            if (page->isVisible() && !Navigator::isRemoved(page))
                return page;
        }
        return nullptr;
    }
    // Null when there is no visible sign-in page as well as when the page has no such child. The
    // accessors below pass that on, and most callers use the result directly, so the page must be
    // up first.
    template <class T> T* find(const char* name) const
    {
        LoginScreen* page = screen();
        return page ? page->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    QLineEdit* email() const { return find<QLineEdit>("emailField"); }
    QLineEdit* password() const { return find<QLineEdit>("passwordField"); }
    QCheckBox* remember() const { return find<QCheckBox>("rememberBox"); }
    QCheckBox* autoLogin() const { return find<QCheckBox>("autoBox"); }
    QPushButton* signIn() const { return find<QPushButton>("signInButton"); }
    QPushButton* registerLink() const { return find<QPushButton>("registerLink"); }
    QLabel* message() const { return find<QLabel>("loginMessage"); }

    // The validation message under a field, or empty.
    QString errorUnder(QLineEdit* field) const
    {
        // The field's caption is a label in the same parent with the field as its buddy, so it is
        // skipped. The first other label that is not hidden is the validation message.
        const auto labels = field->parentWidget()->findChildren<QLabel*>();
        for (QLabel* label : labels) {
            if (label->buddy() != field && !label->isHidden())
                return label->text();
        }
        return {};
    }

    // Replaces both fields using key events, as a user would, so it needs the fields to be
    // enabled. The text goes in untrimmed.
    void type(const QString& email, const QString& password)
    {
        this->email()->clear();
        this->password()->clear();
        QTest::keyClicks(this->email(), email);
        QTest::keyClicks(this->password(), password);
    }

    // True only when all five controls are in the asked state. With a mixture, both
    // controlsEnabled(true) and controlsEnabled(false) are false. The automatic sign-in box is
    // left out because it also depends on the remember box.
    bool controlsEnabled(bool enabled) const
    {
        return email()->isEnabled() == enabled && password()->isEnabled() == enabled
            && remember()->isEnabled() == enabled && signIn()->isEnabled() == enabled
            && registerLink()->isEnabled() == enabled;
    }

    // The spinner takes the place of the button's caption, so a visible spinner beside remaining
    // text does not count.
    bool spinnerShown() const
    {
        auto* spinner = signIn()->findChild<CircularProgressIndicator*>();
        return spinner && spinner->isVisible() && signIn()->text().isEmpty();
    }

    // Reads through the app's own parser instead of the raw entry, so it also shows that what was
    // written can be read back.
    std::optional<RememberedLogin> storedRecord()
    {
        return resultOf(RememberedLogin::read());
    }
};

// An action added to a line edit is shown as a tool button inside it. Finding that button lets a
// test click where the user does instead of triggering the action.
QToolButton* buttonOf(QLineEdit* field, QAction* action)
{
    for (QToolButton* button : field->findChildren<QToolButton*>()) {
        if (button->defaultAction() == action)
            return button;
    }
    return nullptr;
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and "_data" added. The
// tests make their own platform and widgets, so rows do not inherit stored entries or requests
// from one another.
class LoginScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The theme is applied to the one QApplication of the process, so once before the first test
    // is enough.
    void initTestCase() { AppTheme::apply(*qobject_cast<QApplication*>(QApplication::instance())); }
    // Runs before each test function and before each data row, so a row that ended early leaves no
    // process-wide values behind.
    void init() { resetProcessValues(); }

    void signInSucceeds()
    {
        App app;
        // The handler only stores the responder, which holds the sign-in open. It can be answered
        // once waitForRequest() has shown that the handler's request arrived.
        FakeResponder pending;
        app.service.onDeferred("POST", kLoginPath, [&pending](const FakeRequest&, FakeResponder r) { pending = r; });
        app.start();
        QVERIFY(app.screen());
        QVERIFY(app.message()->isHidden());
        QVERIFY(!app.autoLogin()->isEnabled()); // only with "记住密码"

        app.type(QStringLiteral("  a@b.c "), QStringLiteral("pw 1"));
        QTest::mouseClick(app.remember(), Qt::LeftButton);
        QVERIFY(app.autoLogin()->isEnabled());
        QTest::mouseClick(app.autoLogin(), Qt::LeftButton);
        QTest::mouseClick(app.signIn(), Qt::LeftButton);
        QVERIFY(app.service.waitForRequest("POST", kLoginPath));

        const Json body = app.service.lastRequest("POST", kLoginPath)->json();
        QCOMPARE(jsonString(body.at("email")), QStringLiteral("a@b.c"));
        QCOMPARE(jsonString(body.at("password")), QStringLiteral("pw 1"));

        // While the sign-in runs: the page stays, shows the spinner and takes no input.
        QCOMPARE(app.router->location(), QStringLiteral("/login"));
        QVERIFY(app.spinnerShown());
        QVERIFY(app.controlsEnabled(false));
        QVERIFY(!app.autoLogin()->isEnabled());
        // Both ways of submitting are tried again while the first request is open. The wait gives
        // a second request time to arrive, so a count of 1 means something.
        QTest::keyClick(app.password(), Qt::Key_Return);
        QTest::mouseClick(app.signIn(), Qt::LeftButton);
        QTest::qWait(50);
        QCOMPARE(app.service.count("POST", kLoginPath), 1);

        pending.reply(loginReply());
        QTRY_COMPARE(app.router->location(), QStringLiteral("/"));
        // Read after the route has changed: by the time the user leaves the page, the record must
        // already be stored, in its trimmed form and with the automatic option.
        const auto record = app.storedRecord();
        QVERIFY(record);
        QCOMPARE(record->email(), QStringLiteral("a@b.c"));
        QCOMPARE(record->password(), QStringLiteral("pw 1"));
        QVERIFY(record->autoLogin());
    }

    void signInFailureShowsMessage_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        // A message sent by the service is shown word for word. The other two rows have none to
        // show, so both get the general connection text, even though the 500 did come from a
        // server that answered.
        QTest::newRow("refused with the service's message")
            << FakeReply::error(401, QStringLiteral("邮箱或密码错误")) << QStringLiteral("邮箱或密码错误");
        QTest::newRow("no reply") << FakeReply::closeWithoutReply() << kNoConnection;
        QTest::newRow("reply without a message") << FakeReply::text("oops", 500) << kNoConnection;
    }

    void signInFailureShowsMessage()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        App app;
        app.service.on("POST", kLoginPath, reply);
        app.start();
        app.type(QStringLiteral("a@b.c"), QStringLiteral("wrong"));
        // Submits with Return in the password field, the counterpart to the button click in
        // signInSucceeds().
        QTest::keyClick(app.password(), Qt::Key_Return);
        QTRY_VERIFY(!app.message()->isHidden());
        QCOMPARE(app.message()->text(), message);
        QCOMPARE(app.router->location(), QStringLiteral("/login"));
        QVERIFY(app.controlsEnabled(true));
        QVERIFY(!app.spinnerShown());
        QCOMPARE(app.signIn()->text(), QStringLiteral("登录"));
        // A failed sign-in must not leave a session token behind.
        QVERIFY(!app.store().contains(kTokenKey));
    }

    void validation_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("passwordError");
        // An empty sentEmail marks a row where validation must stop the request; otherwise it is
        // the address expected in the body.
        QTest::addColumn<QString>("sentEmail");
        const QString noEmail = QStringLiteral("请输入邮箱地址");
        const QString badEmail = QStringLiteral("请输入有效的邮箱地址");
        const QString noPassword = QStringLiteral("请输入密码");
        QTest::newRow("both empty") << QString() << QString() << noEmail << noPassword << QString();
        QTest::newRow("blank e-mail") << QStringLiteral("   ") << QStringLiteral("pw") << noEmail << QString()
                                      << QString();
        QTest::newRow("no dot after the at sign")
            << QStringLiteral("a@b") << QStringLiteral("pw") << badEmail << QString() << QString();
        QTest::newRow("two at signs") << QStringLiteral("a@b@c.d") << QStringLiteral("pw") << badEmail << QString()
                                      << QString();
        // Blanks count differently in the two fields: three blanks are a missing e-mail but a
        // valid password, because only the e-mail is trimmed.
        QTest::newRow("blank password is a password")
            << QStringLiteral("a@b.c") << QStringLiteral("   ") << QString() << QString() << QStringLiteral("a@b.c");
        QTest::newRow("e-mail trimmed") << QStringLiteral("  x.y@b.cn  ") << QStringLiteral("pw") << QString()
                                        << QString() << QStringLiteral("x.y@b.cn");
    }

    void validation()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, emailError);
        QFETCH(QString, passwordError);
        QFETCH(QString, sentEmail);
        App app;
        // Rows that pass validation are refused by the service, so they end on the sign-in page.
        // Only the request matters to them.
        app.service.on("POST", kLoginPath, FakeReply::error(401, QStringLiteral("no")));
        app.start();
        app.type(email, password);
        QTest::mouseClick(app.signIn(), Qt::LeftButton);
        // Compared without waiting: the validation messages have to be in place when the click
        // returns, before a reply could change the page.
        QCOMPARE(app.errorUnder(app.email()), emailError);
        QCOMPARE(app.errorUnder(app.password()), passwordError);
        if (sentEmail.isEmpty()) {
            QTest::qWait(50);
            QCOMPARE(app.service.count("POST", kLoginPath), 0);
            return;
        }
        QVERIFY(app.service.waitForRequest("POST", kLoginPath));
        const Json body = app.service.lastRequest("POST", kLoginPath)->json();
        QCOMPARE(jsonString(body.at("email")), sentEmail);
        QCOMPARE(jsonString(body.at("password")), password); // as typed
    }

    void rememberedSignInFillsTheForm_data()
    {
        QTest::addColumn<bool>("typedFirst");
        QTest::newRow("empty form") << false;
        QTest::newRow("user typed before the record arrived") << true;
    }

    void rememberedSignInFillsTheForm()
    {
        QFETCH(bool, typedFirst);
        App app;
        auto gate = std::make_shared<qv::detail::Completion>();
        auto data = app.platform.secure;
        // Registered before the notifier is first asked for, so the start-up reads go through the
        // gate. The new store works on the same data, which keeps app.store() valid for it.
        Platform::registerSecureStore([data, gate] { return std::make_unique<GatedSecureStore>(data, gate); });
        app.store().insert(kRememberedKey, rememberedText(QStringLiteral("me@b.c"), QStringLiteral("secret"), false));

        // Not awaited, unlike start(): the test has to act on the page while the read of the
        // record is held.
        fireAndForget(app.auth()->initialize(), "start");
        QTRY_VERIFY(app.screen());
        if (typedFirst)
            QTest::keyClicks(app.email(), QStringLiteral("typed@b.c"));
        // Releases the waiting read. The pause lets a late fill happen, which the row with typed
        // text must then show did not overwrite anything.
        gate->finish();
        QTest::qWait(100);

        if (typedFirst) {
            // Typed text blocks the whole record, not just the e-mail. Filling the password alone
            // would pair one account's password with another's address.
            QCOMPARE(app.email()->text(), QStringLiteral("typed@b.c"));
            QVERIFY(app.password()->text().isEmpty());
            QVERIFY(!app.remember()->isChecked());
        } else {
            QTRY_COMPARE(app.email()->text(), QStringLiteral("me@b.c"));
            QCOMPARE(app.password()->text(), QStringLiteral("secret"));
            // A stored record means the remember box is on, and that in turn makes the automatic
            // box available, though unticked here because the record says false.
            QVERIFY(app.remember()->isChecked());
            QVERIFY(!app.autoLogin()->isChecked());
            QVERIFY(app.autoLogin()->isEnabled());
        }
        // Nothing is sent until "登录" is pressed.
        QCOMPARE(app.service.count("POST", kLoginPath), 0);
    }

    void automaticSignInShowsProgressThenAutoOff()
    {
        App app;
        FakeResponder pending;
        app.service.onDeferred("POST", kLoginPath, [&pending](const FakeRequest&, FakeResponder r) { pending = r; });
        // Kept so that a later rewrite of the entry can be recognised by comparison.
        const QString remembered = rememberedText(QStringLiteral("me@b.c"), QStringLiteral("secret"), true);
        app.store().insert(kRememberedKey, remembered);

        fireAndForget(app.auth()->initialize(), "start");
        // The request arrives without a click, caused only by the record's automatic flag. The
        // held reply keeps the page in its busy state for the checks below.
        QVERIFY(app.service.waitForRequest("POST", kLoginPath));
        QVERIFY(app.screen());
        QTRY_COMPARE(app.email()->text(), QStringLiteral("me@b.c"));
        QVERIFY(app.spinnerShown());
        QVERIFY(app.controlsEnabled(false));

        pending.reply(FakeReply::error(401, QStringLiteral("密码已修改")));
        QTRY_COMPARE(app.message()->text(), QStringLiteral("密码已修改"));
        QVERIFY(app.controlsEnabled(true));
        // A refusal does not clear the options: the user can correct the password with both boxes
        // as they were.
        QVERIFY(app.remember()->isChecked());
        QVERIFY(app.autoLogin()->isChecked());

        // "自动登录" off keeps e-mail and password.
        QTest::mouseClick(app.autoLogin(), Qt::LeftButton);
        QVERIFY(!app.autoLogin()->isChecked());
        // The write happens after the click returns. Waiting for the raw text to differ avoids
        // reading the old record, which would still have the automatic flag on.
        QTRY_VERIFY(app.store().value(kRememberedKey) != remembered);
        const auto record = app.storedRecord();
        QVERIFY(record);
        QCOMPARE(record->email(), QStringLiteral("me@b.c"));
        QCOMPARE(record->password(), QStringLiteral("secret"));
        QVERIFY(!record->autoLogin());
        QVERIFY(app.remember()->isChecked());
    }

    void rememberOffForgetsThePassword_data()
    {
        QTest::addColumn<bool>("deleteFails");
        QTest::newRow("deleted") << false;
        QTest::newRow("the store cannot delete") << true;
    }

    void rememberOffForgetsThePassword()
    {
        QFETCH(bool, deleteFails);
        App app;
        const QString remembered = rememberedText(QStringLiteral("me@b.c"), QStringLiteral("secret"), false);
        app.store().insert(kRememberedKey, remembered);
        if (deleteFails)
            app.platform.secure->failRemoves.insert(kRememberedKey);
        app.start();
        QTRY_VERIFY(app.remember()->isChecked());

        // Turning an option on stores nothing.
        QTest::mouseClick(app.autoLogin(), Qt::LeftButton);
        QVERIFY(app.autoLogin()->isChecked());
        QTest::qWait(50);
        // The raw text is compared, so even a rewrite with only the flag changed would be noticed.
        QCOMPARE(app.store().value(kRememberedKey), remembered);

        // The boxes change at once, before the outcome of the deletion is known. Clearing the
        // remember box also clears and disables the automatic one.
        QTest::mouseClick(app.remember(), Qt::LeftButton);
        QVERIFY(!app.remember()->isChecked());
        QVERIFY(!app.autoLogin()->isChecked());
        QVERIFY(!app.autoLogin()->isEnabled());

        if (!deleteFails) {
            QTRY_VERIFY(!app.store().contains(kRememberedKey));
            // After the entry is gone, this waits for a late reversal of the box or a late error
            // message, neither of which may come.
            QTest::qWait(50);
            QVERIFY(!app.remember()->isChecked());
            QVERIFY(!SnackBar::current(app.screen()));
            return;
        }
        // The password is still stored: the user is told, and the box says so.
        QTRY_VERIFY(app.remember()->isChecked());
        // The automatic box returns to what it showed before the click. It was ticked on screen
        // while the stored record still says false, so the state comes from the page and not from
        // the record.
        QVERIFY(app.autoLogin()->isChecked());
        QVERIFY(app.autoLogin()->isEnabled());
        SnackBar* bar = SnackBar::current(app.screen());
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("无法删除已保存的密码，请重试。"));
        QCOMPARE(app.store().value(kRememberedKey), remembered);
    }

    void invalidatedSessionText_data()
    {
        QTest::addColumn<bool>("cleanUpFails");
        QTest::addColumn<QString>("message");
        QTest::newRow("cleaned up") << false << QStringLiteral("登录已失效，请重新登录。");
        QTest::newRow("clean-up failed") << true << QStringLiteral("登录已失效，本地凭据清理失败，请重新登录。");
    }

    void invalidatedSessionText()
    {
        QFETCH(bool, cleanUpFails);
        QFETCH(QString, message);
        App app;
        // The stored token makes the restore ask the service for the user. The reply ends that
        // session, and the sign-in page has to say why.
        app.store().insert(kTokenKey, QStringLiteral("tok-old"));
        if (cleanUpFails)
            app.platform.secure->failRemoves.insert(kIdentityKey);
        app.service.on("GET", kMePath, FakeReply::sessionInvalid());
        app.start();
        QVERIFY(app.screen());
        QVERIFY(!app.message()->isHidden());
        QCOMPARE(app.message()->text(), message);
        QVERIFY(app.controlsEnabled(true));
    }

    void passwordVisibilityAndRegistration()
    {
        App app;
        app.start();
        QLineEdit* password = app.password();
        auto* toggle = app.find<QAction>("passwordVisibility");
        QVERIFY(toggle);
        QToolButton* button = buttonOf(password, toggle);
        QVERIFY(button);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(toggle->toolTip(), QStringLiteral("显示密码"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(toggle->toolTip(), QStringLiteral("隐藏密码"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Password);

        LoginScreen* login = app.screen();
        QTest::mouseClick(app.registerLink(), Qt::LeftButton);
        // Looked up without waiting, so the page must exist when the click returns. Only its
        // becoming visible may take longer.
        auto* registration = app.router->view()->findChild<RegistrationScreen*>();
        QVERIFY(registration);
        QTRY_VERIFY(registration->isVisible());
        QVERIFY(app.router->isOnTop(registration));
        // Registration lies on top of the sign-in page without changing the route.
        QCOMPARE(app.router->location(), QStringLiteral("/login"));

        auto* back = registration->findChild<QPushButton*>(QStringLiteral("backToLoginButton"));
        QVERIFY(back);
        QTest::mouseClick(back, Qt::LeftButton);
        // The page is marked as removed during the click, while the object can still be examined.
        // The same sign-in page object must then be on top again, not a newly built one.
        QVERIFY(Navigator::isRemoved(registration));
        QTRY_VERIFY(login->isVisible());
        QVERIFY(app.router->isOnTop(login));
    }

    void drawnOnThePageBackground()
    {
        App app;
        app.start();
        QVERIFY(app.screen());
        // The scrolling column must not paint over the gradient (its top-right end colour).
        const QImage image = app.screen()->grab().toImage();
        // Takes the last column of the first row, in image pixels, so a scaled display works too.
        // QColor drops the alpha of a plain pixel value, so both sides are compared as opaque
        // colours.
        QCOMPARE(QColor(image.pixel(image.width() - 1, 0)).rgb(), QColor(0xFFDFF5F4).rgb());
    }

    void optionsOnlyWhereSupported()
    {
        MemoryPlatform platform;
        // Must follow the MemoryPlatform, whose construction sets up the store that this takes
        // away. The page is then built without a router, and the boxes must be absent altogether,
        // not just disabled.
        Platform::reset(); // no secure store
        ProviderContainer container;
        LoginScreen screen(container);
        screen.show();
        QVERIFY(!screen.findChild<QCheckBox*>(QStringLiteral("rememberBox")));
        QVERIFY(!screen.findChild<QCheckBox*>(QStringLiteral("autoBox")));
        QVERIFY(screen.findChild<QLineEdit*>(QStringLiteral("emailField")));
    }
};

// Creates the QApplication that initTestCase() casts to. The generated moc code is included below
// because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(LoginScreenTest)
#include "tst_login_screen.moc"
