/*
 * Drives the settings page through its widgets against a local fake service and checks both what
 * is sent and what is then shown. A Fixture points the configuration and the session at that
 * service; open() creates the page and waits for its first load. A test then clicks a row or
 * switch, answers the dialog that appears, waits with settled() until the page is no longer busy,
 * and compares the recorded requests with the message bar and the page's copy of the settings. The
 * service answers from the fixture's own map, so changes to that map must come before the request
 * that should see them.
 */
#include "core/config.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/platform/platform.h"
#include "core/session.h"
#include "core/storage/study_keyboard_settings.h"
#include "core/theme/app_theme.h"
#include "core/ui/ai_consent_dialog.h"
#include "core/ui/snack_bar.h"
#include "features/profile/models/account_deletion.h"
#include "features/profile/providers/avatar_updates.h"
#include "features/profile/screens/account_deletion_dialog.h"
#include "features/profile/screens/avatar_preview_dialog.h"
#include "features/profile/screens/circle_avatar.h"
#include "features/profile/screens/list_row.h"
#include "shared/dialogs/profile_dialog.h"
#include "features/profile/screens/settings_screen.h"
#include "features/profile/screens/settings_text_dialog.h"
#include "features/profile/screens/start_time_dialog.h"
#include "features/profile/screens/toggle_switch.h"
#include "features/profile/services/avatar_service.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/run_task.h"
#include "support/self_signed_certificate.h"

#include "support/test_auth.h"
#include "core/providers/providers.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

// Lets a FakeReply be a column of the data tables and be read back with QFETCH. The macro has to
// stand outside any namespace and ahead of its use.
Q_DECLARE_METATYPE(qv::test::FakeReply)

using namespace qv;
using namespace qv::test;

namespace {

const QString kSettingsPath = QStringLiteral("/api/v1/settings");
const QString kAvatarPath = QStringLiteral("/api/v1/settings/avatar");
const QString kDeletionPath = QStringLiteral("/api/v1/settings/account-deletion");
const QString kConsentPath = QStringLiteral("/api/v1/settings/ai-consent");
const QString kToken = QStringLiteral("tok-1");
const QString kSaved = QStringLiteral("设置已保存");
const QString kSaveFailed = QStringLiteral("保存失败，请检查输入后重试");
// Shared by several deletion outcomes that differ in cause but must show the same text.
const QString kDeletionFailed = QStringLiteral("暂时无法确认注销申请，请稍后重新打开注销页面查看申请状态。");

// The starting map, built anew on each call. It leaves out dontAskSkipSentenceAgain, names a time
// zone the page's list does not offer, and carries the key "extra", which the page does not know;
// tests rely on all three.
Json storedSettings()
{
    return parseJson(R"({"avatar":"","email":"lin@example.com","lastName":"王","firstName":"小林","nickName":"小林同学",
        "showExampleAtTheEnd":false,"showNotesAtTheEnd":true,"showKeyboard":true,"hideAnswerFeedBack":false,
        "dontAskSkipAgain":false,"dontAskSkipAgain42":true,"showKeyboardAtTheEnd":false,"isInChina":true,
        "defaultShadowing":false,"autoPlay":true,"studyStartingTime":"8:30 PM","minimalStudyTime":30,
        "receiveNotificationEmail":false,"timezone":"Europe/Paris","extra":{"kept":1}})");
}

// Answers the file panel with a path given by the test (nothing: the user cancels).
class ChosenFile : public FileSelector {
public:
    explicit ChosenFile(std::optional<QString> path)
        : m_path(std::move(path))
    {
    }
    QCoro::Task<std::optional<QString>> chooseFile(QString, QStringList) override
    {
        // Hands out a copy, so the stored answer is unchanged and the selector gives the same one
        // if asked again. The title and filters passed in play no part.
        std::optional<QString> path = m_path;
        co_return path;
    }

private:
    std::optional<QString> m_path;
};

// A single-colour 8 by 8 picture encoded in memory. Repeated calls are expected to give the same
// bytes, as one test compares a fetched picture with a fresh call.
QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(QColor(0x50, 0x99, 0xA7));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The fake service (plain or https) keeping one settings map, a signed-in session whose keyboard
// settings are prepared, and the settings page in a window.
struct Fixture {
    MemoryPlatform platform;
    FakeService service;
    // The service's stored state. Replies are built from it when a request arrives, so a test may
    // edit it after the fixture is made and before open().
    Json settings = storedSettings();
    QWidget window;
    // Created by open() as a child of the window. A test that deletes it early must set it to
    // null, because the destructor deletes it too.
    SettingsScreen* page = nullptr;

    // The handlers below capture this, so a Fixture must stay where it was built and cannot be
    // copied or moved. With https the service uses the test certificate, which the configuration
    // then has to trust.
    explicit Fixture(bool https = false)
        : service(https ? TestCertificate::instance().serviceOptions() : FakeServiceOptions{})
    {
        mutableConfig().baseUrl = service.baseUrl();
        if (https)
            mutableConfig().trustedServiceCertificate = TestCertificate::instance().files().certificate;
        // Comes after the address and certificate are set, so that a client made from here on
        // works with this fixture's values and not with those of the previous test.
        ApiClient::resetForTests();
        setActiveAuthToken(kToken);
        setActiveUserId(QStringLiteral("u1"));
        // Prepared for the same user and token as the session just set; a map handed over under
        // another token would be ignored.
        runTask(StudyKeyboardSettings::prepare(QStringLiteral("u1"), kToken));
        // Requests for the keyboard settings' own address get no reply, so a map seen in these
        // tests has come by way of the settings page.
        service.on("GET", QStringLiteral("/api/v1/study/keyboard-settings"), FakeReply::closeWithoutReply());
        service.on("GET", kSettingsPath, [this](const FakeRequest&) {
            return FakeReply::json({{"status", "success"}, {"settings", settings}, {"referred", Json::array()}});
        });
        // Lays the sent keys over the stored map and answers with the whole map, the way the page
        // expects to learn the result of a save. Keys that were not sent keep their values.
        service.on("POST", kSettingsPath, [this](const FakeRequest& r) {
            const Json change = r.json();
            for (const auto& [key, value] : change.items())
                settings[key] = value;
            return FakeReply::json({{"status", "success"}, {"settings", settings}});
        });
        window.resize(900, 800);
    }

    // The page goes first, while the service and the window it belongs to still exist. The client,
    // session and configuration are shared by the whole process and must not leak into the next
    // test.
    ~Fixture()
    {
        delete page;
        ApiClient::resetForTests();
        setActiveAuthToken(QString());
        setActiveUserId(QString());
        resetConfig();
    }

    // True once the page holds settings and is idle, false after 5 seconds. A test whose first
    // load is meant to fail cannot use it and builds the page itself.
    bool open()
    {
        page = new SettingsScreen(&window);
        page->resize(window.size());
        window.show();
        return QTest::qWaitFor([this] { return page->localSettings() && !page->isBusy(); }, 5000);
    }

    // Searches below the page, which must exist by then; an unknown name gives null.
    template <class T = QWidget> T* child(const QString& name) const { return page->findChild<T*>(name); }

    // Dialogs open asynchronously, so this polls the window's descendants for a visible one of
    // type T. Where none is expected it costs the full 5 seconds, which is why tests skip the call
    // in those cases.
    template <class T> T* dialog() const
    {
        T* found = nullptr;
        (void)QTest::qWaitFor( // none found is returned as null
            [&] {
                for (T* d : window.findChildren<T*>()) {
                    if (d->isVisible())
                        found = d;
                }
                return found != nullptr;
            },
            5000);
        return found;
    }

    QString snackText() const
    {
        SnackBar* bar = SnackBar::current(page);
        return bar ? bar->text() : QString();
    }

    // The parsed bodies of the POST requests to one path. Comparing the whole list checks the
    // number of requests and their content in one step.
    QList<Json> posted(const QString& path) const
    {
        QList<Json> bodies;
        for (const FakeRequest& r : service.requests("POST", path))
            bodies.append(r.json());
        return bodies;
    }

    // Proves something only if the page is already busy when it is called; where a dialog's answer
    // starts the work, tests first wait for the request itself.
    bool settled() { return QTest::qWaitFor([this] { return !page->isBusy(); }, 5000); }
};

// Passes a null dialog on as a null button. Callers click the result directly, so they check the
// dialog beforehand.
QPushButton* buttonOf(QWidget* dialog, const QString& name)
{
    return dialog ? dialog->findChild<QPushButton*>(name) : nullptr;
}

} // namespace

class SettingsScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The theme belongs to the application object, so applying it once serves all the tests.
    void initTestCase() { AppTheme::apply(*qApp); }
    void init() { resetConfig(); }

    void showsTheStoredMap()
    {
        Fixture f;
        QVERIFY(f.open());
        QVERIFY(f.child<ToggleSwitch>(QStringLiteral("toggle_showNotesAtTheEnd"))->isOn());
        QVERIFY(!f.child<ToggleSwitch>(QStringLiteral("toggle_showExampleAtTheEnd"))->isOn());
        // Missing: the dictation switch shows the inverse, on.
        QVERIFY(f.child<ToggleSwitch>(QStringLiteral("toggle_dontAskSkipSentenceAgain"))->isOn());
        QCOMPARE(f.child<ListRow>(QStringLiteral("field_minimalStudyTime"))->subtitle(), QStringLiteral("30"));
        QCOMPARE(f.child<ListRow>(QStringLiteral("startTimeRow"))->subtitle(), QStringLiteral("8:30 PM"));
        // A zone outside the table: no selection, the stored id as the hint.
        auto* zones = f.child<QComboBox>(QStringLiteral("timeZoneList"));
        // With no matching entry the index is -1, and the placeholder takes over showing the
        // stored id.
        QCOMPARE(zones->currentIndex(), -1);
        QCOMPARE(zones->placeholderText(), QStringLiteral("Europe/Paris"));
        // isVisibleTo() asks whether the row itself is hidden within the page, so the answer does
        // not depend on the window being on screen yet.
        QVERIFY(!f.child<QWidget>(QStringLiteral("referralRow"))->isVisibleTo(f.page));
    }

    // Each row gives the control's object name, what to enter, and the exact body expected. The
    // name's prefix decides how the test operates the control.
    void oneSettingPerKey_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("body");
        const QStringList switches{QStringLiteral("showExampleAtTheEnd"), QStringLiteral("showNotesAtTheEnd"),
                                   QStringLiteral("showKeyboard"),        QStringLiteral("hideAnswerFeedBack"),
                                   QStringLiteral("dontAskSkipAgain"),    QStringLiteral("dontAskSkipAgain42"),
                                   QStringLiteral("showKeyboardAtTheEnd"), QStringLiteral("isInChina"),
                                   QStringLiteral("defaultShadowing"),    QStringLiteral("autoPlay"),
                                   QStringLiteral("receiveNotificationEmail")};
        const Json stored = storedSettings();
        // The expected body is the stored value inverted: autoPlay is stored as true, so its row
        // expects {"autoPlay":false}. Reading the value from the map keeps the table right if the
        // map changes.
        for (const QString& key : switches) {
            const bool on = stored.at(toStd(key)).get<bool>();
            QTest::addRow("switch %s", qPrintable(key))
                << QStringLiteral("toggle_") + key << QString()
                << dumpJson(Json{{toStd(key), !on}});
        }
        // Shown on while not stored; turning it off stores true.
        QTest::newRow("dictation switch") << QStringLiteral("toggle_dontAskSkipSentenceAgain") << QString()
                                          << QByteArray(R"({"dontAskSkipSentenceAgain":true})");
        QTest::newRow("last name, trimmed") << QStringLiteral("field_lastName") << QStringLiteral("  李 ")
                                            << QByteArray(R"({"lastName":"李"})");
        QTest::newRow("first name") << QStringLiteral("field_firstName") << QStringLiteral("Anna")
                                    << QByteArray(R"({"firstName":"Anna"})");
        QTest::newRow("nick name") << QStringLiteral("field_nickName") << QStringLiteral("Lernfuchs")
                                   << QByteArray(R"({"nickName":"Lernfuchs"})");
        // The blanks are trimmed and the plan is sent as the number 45, not as the text "45".
        QTest::newRow("plan as an integer") << QStringLiteral("field_minimalStudyTime") << QStringLiteral(" 45 ")
                                            << QByteArray(R"({"minimalStudyTime":45})");
        // The editor is set in 24-hour form, while the service stores a 12-hour text: half past
        // midnight becomes "12:30 AM", not "0:30 AM".
        QTest::newRow("start time") << QStringLiteral("startTimeRow") << QStringLiteral("00:30")
                                    << QByteArray(R"({"studyStartingTime":"12:30 AM"})");
        QTest::newRow("time zone") << QStringLiteral("timeZoneList") << QStringLiteral("Asia/Shanghai")
                                   << QByteArray(R"({"timezone":"Asia/Shanghai"})");
    }

    // Every control sends exactly its one key, and shows what the service answered.
    void oneSettingPerKey()
    {
        QFETCH(QString, control);
        QFETCH(QString, input);
        QFETCH(QByteArray, body);
        Fixture f;
        QVERIFY(f.open());
        if (control.startsWith(QLatin1String("toggle_"))) {
            auto* toggle = f.child<ToggleSwitch>(control);
            QVERIFY(toggle && toggle->isEnabled());
            const bool before = toggle->isOn();
            QTest::mouseClick(toggle, Qt::LeftButton);
            // The switch keeps the stored value until the service's map arrives.
            QCOMPARE(toggle->isOn(), before);
            // The click starts the save directly, so the page is already busy here. The switch
            // turns over only once the reply's map is applied.
            QVERIFY(f.settled());
            QCOMPARE(toggle->isOn(), !before);
        } else if (control.startsWith(QLatin1String("field_"))) {
            f.child<ListRow>(control)->click();
            auto* dialog = f.dialog<SettingsTextDialog>();
            QVERIFY(dialog);
            dialog->field()->setText(input);
            buttonOf(dialog, QStringLiteral("saveButton"))->click();
            // The save begins after the dialog has closed. Without waiting for the request,
            // settled() could see the page still idle and return before anything was sent.
            QVERIFY(f.service.waitForRequest("POST", kSettingsPath));
            QVERIFY(f.settled());
            QCOMPARE(f.child<ListRow>(control)->subtitle(), input.trimmed());
        } else if (control == QLatin1String("startTimeRow")) {
            f.child<ListRow>(control)->click();
            auto* dialog = f.dialog<StartTimeDialog>();
            QVERIFY(dialog);
            // Opened at the stored 8:30 PM.
            QCOMPARE(dialog->editor()->time(), QTime(20, 30));
            // The editor takes a time directly, which avoids depending on how typed digits are
            // spread over its sections.
            dialog->editor()->setTime(QTime::fromString(input, QStringLiteral("HH:mm")));
            buttonOf(dialog, QStringLiteral("confirmButton"))->click();
            QVERIFY(f.service.waitForRequest("POST", kSettingsPath));
            QVERIFY(f.settled());
        } else {
            auto* zones = f.child<QComboBox>(control);
            const int index = zones->findData(input);
            QVERIFY(index >= 0);
            // QComboBox emits activated for a choice made by the user, not for setCurrentIndex(),
            // so the signal is sent by hand. The selection stays at -1 until the service confirms
            // the new zone.
            Q_EMIT zones->activated(index);
            QCOMPARE(zones->currentIndex(), -1);
            QVERIFY(f.settled());
            QCOMPARE(zones->currentIndex(), index);
        }
        // One request in total, holding the one key: a second save or an extra key would make the
        // lists differ.
        QCOMPARE(f.posted(kSettingsPath), QList<Json>{parseJson(body)});
        QCOMPARE(f.snackText(), kSaved);
        // Keys the page does not know stay in its copy.
        QCOMPARE(f.page->localSettings()->at("extra"), Json({{"kept", 1}}));
    }

    // A blank name is dropped silently, whereas a plan that is not a positive whole number is
    // answered with a hint. Zero, a negative number, a fraction and a word cover the ways to miss
    // that.
    void enteredTextsThatSendNothing_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("snack");
        QTest::newRow("blank nick name") << QStringLiteral("field_nickName") << QStringLiteral("   ") << QString();
        for (const char* plan : {"0", "-5", "1.5", "abc"})
            QTest::addRow("plan %s", plan) << QStringLiteral("field_minimalStudyTime") << QString::fromLatin1(plan)
                                           << QStringLiteral("请输入正整数");
    }
    void enteredTextsThatSendNothing()
    {
        QFETCH(QString, control);
        QFETCH(QString, input);
        QFETCH(QString, snack);
        Fixture f;
        QVERIFY(f.open());
        f.child<ListRow>(control)->click();
        auto* dialog = f.dialog<SettingsTextDialog>();
        QVERIFY(dialog);
        dialog->field()->setText(input);
        buttonOf(dialog, QStringLiteral("saveButton"))->click();
        // Nothing signals that no request will come, so the test allows 100 ms for a wrong one to
        // arrive before checking that the list is empty.
        QTest::qWait(100);
        QVERIFY(f.posted(kSettingsPath).isEmpty());
        QCOMPARE(f.snackText(), snack);
    }

    void keyboardSwitchAtTheEndNeedsTheKeyboard()
    {
        Fixture f;
        // The keyboard key is removed and the dependent one set to true before the load. A missing
        // key reads as off, and the dependent switch must be disabled even though its own stored
        // value is on.
        f.settings.erase("showKeyboard");
        f.settings["showKeyboardAtTheEnd"] = true;
        QVERIFY(f.open());
        QVERIFY(!f.child<ToggleSwitch>(QStringLiteral("toggle_showKeyboard"))->isOn());
        QVERIFY(!f.child<ToggleSwitch>(QStringLiteral("toggle_showKeyboardAtTheEnd"))->isEnabled());
    }

    // Three kinds of failure that must end alike: an error status, a success reply whose settings
    // are a text instead of a map, and a body that is not JSON.
    void failedSaveRestoresTheControl_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("refused") << FakeReply::error(400, QStringLiteral("无效"));
        QTest::newRow("no settings map") << FakeReply::json({{"status", "success"}, {"settings", "autoPlay"}});
        QTest::newRow("not JSON") << FakeReply::text("<html>busy</html>", 502);
    }
    void failedSaveRestoresTheControl()
    {
        QFETCH(FakeReply, reply);
        Fixture f;
        QVERIFY(f.open());
        // The replies are kept back here, so the page stays in the middle of its save for as long
        // as the checks below need.
        QList<FakeResponder> held;
        f.service.onDeferred("POST", kSettingsPath,
                             [&held](const FakeRequest&, FakeResponder responder) { held.append(responder); });
        auto* autoPlay = f.child<ToggleSwitch>(QStringLiteral("toggle_autoPlay"));
        QTest::mouseClick(autoPlay, Qt::LeftButton);
        QVERIFY(f.service.waitForRequest("POST", kSettingsPath));
        // While it runs, every control is disabled and a second change sends nothing.
        QVERIFY(f.page->isBusy());
        for (auto* toggle : f.page->findChildren<ToggleSwitch*>())
            QVERIFY2(!toggle->isEnabled(), qPrintable(toggle->objectName()));
        QVERIFY(!f.child<QWidget>(QStringLiteral("refreshButton"))->isEnabled());
        QVERIFY(!f.child<QWidget>(QStringLiteral("avatarRow"))->isEnabled());
        // Calls save() directly, past the disabled controls, to show that the page itself turns
        // away a second change while one is running. The count of 1 proves that it sent nothing.
        runTask(f.page->save(Json{{"isInChina", false}}));
        QCOMPARE(f.service.count("POST", kSettingsPath), 1);

        held.first().reply(reply);
        QVERIFY(f.settled());
        // The switch is on again because the stored value was true and the failed save did not
        // touch the page's copy. The message is the page's own text in all three rows, even where
        // the service sent "无效".
        QVERIFY(autoPlay->isOn());
        QVERIFY(autoPlay->isEnabled());
        QCOMPARE(f.page->localSettings()->at("autoPlay"), Json(true));
        QCOMPARE(f.snackText(), kSaveFailed);
    }

    // A change saved from the middle of the list leaves the list where it was (the focused switch
    // is disabled while the change runs, and the focus must not drag the list to its end).
    void aChangeKeepsTheScrollPosition()
    {
        Fixture f;
        // A low window forces the list to scroll. It is set before open(), which takes the page's
        // size from it, and the page is fitted again once the window has been shown.
        f.window.resize(600, 360);
        QVERIFY(f.open());
        f.page->resize(f.window.size());
        f.window.activateWindow();
        // Keyboard focus is effective only in the active window, and the focus moving on is what
        // this test is about.
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        auto* list = f.child<QScrollArea>(QStringLiteral("settingsList"));
        QScrollBar* scroll = list->verticalScrollBar();
        // The scroll range is known only after the layout has run; waiting for more than 200
        // leaves room for a position in the middle.
        QTRY_VERIFY(scroll->maximum() > 200);
        auto* autoPlay = f.child<ToggleSwitch>(QStringLiteral("toggle_autoPlay"));
        list->ensureWidgetVisible(autoPlay);
        const int position = scroll->value();
        // If the switch were already at the very end, a jump to the end would go unnoticed and the
        // final comparison would prove nothing.
        QVERIFY(position < scroll->maximum());
        // The mouse click alone need not give the switch the focus. With the focus on it,
        // disabling the switch makes Qt look for another widget to take over.
        autoPlay->setFocus();
        QTest::mouseClick(autoPlay, Qt::LeftButton);
        QVERIFY(f.service.waitForRequest("POST", kSettingsPath));
        QVERIFY(f.settled());
        QCOMPARE(scroll->value(), position);
        QCOMPARE(f.page->localSettings()->at("autoPlay"), Json(false));
    }

    // A saved name reaches the session at once, so the profile page shows it; another setting
    // leaves the signed-in user as it was.
    void aSavedNameReachesTheSession()
    {
        // Declared before the fixture, so it outlives the page that reaches the session through
        // it.
        ProviderContainer container;
        container.overrideProvider(authProvider, [](Ref& ref) -> std::shared_ptr<AuthNotifier> { return std::make_shared<TestAuth>(ref); });
        ProviderContainer::setAppContainer(&container);
        // Locals are destroyed in reverse order: first the fixture, then this guard, then the
        // container. The application-wide pointer is therefore cleared before its target is gone,
        // even when a check returns early.
        const auto reset = qScopeGuard([] { ProviderContainer::setAppContainer(nullptr); });
        auto* auth = static_cast<TestAuth*>(container.read(authProvider).get());
        Fixture f;
        // A save is answered with the whole map, names included. Giving the map the nickname that
        // the signed-in user is checked for below keeps the first save from looking like a change
        // of name.
        f.settings["nickName"] = "u1";
        auth->signIn(kToken);
        QVERIFY(f.open());
        runTask(f.page->save(Json{{"autoPlay", false}}));
        QCOMPARE(auth->state().user()->nickName(), std::optional<QString>(QStringLiteral("u1")));
        runTask(f.page->save(Json{{"nickName", "Lina"}}));
        QVERIFY(f.settled());
        QVERIFY(auth->state().status() == AuthStatus::authenticated);
        QCOMPARE(auth->state().user()->nickName(), std::optional<QString>(QStringLiteral("Lina")));
        QCOMPARE(auth->state().user()->displayName(), QStringLiteral("Lina"));
        // The new name must arrive as an update of the same user: still signed in, with the id
        // unchanged.
        QCOMPARE(auth->state().user()->id(), QStringLiteral("u1"));
    }

    void keyboardSettingsFollow()
    {
        Fixture f;
        QVERIFY(f.open());
        // The load hands its map over...
        QCOMPARE(StudyKeyboardSettings::current(), KeyboardSettings::fromJson(storedSettings()));
        // ...and so does every save.
        QTest::mouseClick(f.child<ToggleSwitch>(QStringLiteral("toggle_hideAnswerFeedBack")), Qt::LeftButton);
        QVERIFY(f.settled());
        QVERIFY(StudyKeyboardSettings::current()->hideAnswerFeedBack);

        // A save whose reply arrives after the page has closed still reaches the settings.
        QList<FakeResponder> held;
        f.service.onDeferred("POST", kSettingsPath,
                             [&held](const FakeRequest&, FakeResponder responder) { held.append(responder); });
        QTest::mouseClick(f.child<ToggleSwitch>(QStringLiteral("toggle_isInChina")), Qt::LeftButton);
        // The switch clicked before has already sent one POST, so the test waits for the second.
        QVERIFY(f.service.waitForRequest("POST", kSettingsPath, 2));
        // Closes the page while its save is unanswered. The pointer is cleared so that the
        // fixture's destructor has nothing left to delete.
        delete f.page;
        f.page = nullptr;
        // The deferred handler does not merge anything into the fixture's map, so the reply is put
        // together here from the current map and the one changed key.
        Json after = f.settings;
        after["isInChina"] = false;
        held.first().reply(FakeReply::json({{"status", "success"}, {"settings", after}}));
        QTRY_COMPARE(StudyKeyboardSettings::current()->isInChina, std::optional<bool>(false));

        // A map saved under another session's token is not taken.
        setActiveAuthToken(QStringLiteral("tok-2"));
        StudyKeyboardSettings::update(storedSettings(), kToken);
        QVERIFY(!StudyKeyboardSettings::current());
    }

    void failedLoadShowsItsTextUntilAMapArrives()
    {
        Fixture f;
        f.service.on("GET", kSettingsPath, FakeReply::error(503, QStringLiteral("维护中")));
        // Built by hand because open() waits for settings, which this first load does not deliver.
        f.page = new SettingsScreen(&f.window);
        f.window.show();
        auto* failure = f.child<QPushButton>(QStringLiteral("loadFailedButton"));
        QTRY_VERIFY(failure->isVisible());
        // The button gives the HTTP status and the kind of failure beneath its own text; the
        // service's message "维护中" is not shown.
        QCOMPARE(failure->text(), QStringLiteral("加载失败，点击重试\nHTTP 503; badResponse"));
        f.service.on("GET", kSettingsPath, [&f](const FakeRequest&) {
            return FakeReply::json({{"status", "success"}, {"settings", f.settings}, {"referred", {"a@b.c", "d@e.f"}}});
        });
        // The failure text is itself the retry button. This time the reply also names two referred
        // addresses, which the row shows one below the other.
        failure->click();
        QTRY_VERIFY(f.page->localSettings().has_value());
        QCOMPARE(f.child<ListRow>(QStringLiteral("referredRow"))->subtitle(), QStringLiteral("a@b.c\nd@e.f"));
        // A reload that fails keeps the settings on screen.
        f.service.on("GET", kSettingsPath, FakeReply::json({{"settings", Json::array()}}));
        // Runs a second load to its end. Its reply has a list where the settings map belongs and
        // so counts as failed, but the settings already held must stay usable.
        runTask(f.page->load());
        QVERIFY(f.child<QWidget>(QStringLiteral("settingsList"))->isVisible());
        QVERIFY(!failure->isVisible());
    }

    // The upload: the chosen file's bytes unchanged, in one file part, and the new address shown.
    void avatarUpload()
    {
        Fixture f;
        QVERIFY(f.open());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("me.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray bytes = pngBytes();
        file.write(bytes);
        file.close();
        // Stands in for the system's file panel, which could not be operated from a test; it
        // answers at once with the prepared path.
        Platform::registerFileSelector([path] { return std::make_unique<ChosenFile>(path); });
        const QString url = f.service.url(QStringLiteral("/media/avatars/new.png")).toString();
        f.service.on("POST", kAvatarPath, FakeReply::json({{"status", "success"}, {"avatar", toStd(url)}}));
        // The service offers the same picture under the new address, so that the page can fetch
        // and show it after the upload.
        f.service.on("GET", QStringLiteral("/media/avatars/new.png"), FakeReply::raw(200, bytes, "image/png"));

        // The row opens the file panel first; the preview appears after a file is chosen, and
        // nothing is uploaded until its button is pressed.
        f.child<ListRow>(QStringLiteral("avatarRow"))->click();
        auto* preview = f.dialog<AvatarPreviewDialog>();
        QVERIFY(preview);
        QVERIFY(preview->findChild<QWidget*>(QStringLiteral("avatarPreview")));
        buttonOf(preview, QStringLiteral("uploadButton"))->click();
        QVERIFY(f.settled());

        const auto uploads = f.service.requests("POST", kAvatarPath);
        QCOMPARE(uploads.size(), 1);
        QVERIFY(uploads.first().header("Content-Type").startsWith("multipart/form-data; boundary="));
        const QList<FakeMultipartPart> parts = uploads.first().multipartParts();
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts.first().name, QByteArray("avatar"));
        // The part carries a fixed file name and a general content type. The local name "me.png"
        // does not leave the machine.
        QCOMPARE(parts.first().fileName, QByteArray("avatar"));
        QCOMPARE(parts.first().contentType, QByteArray("application/octet-stream"));
        QCOMPARE(parts.first().data, bytes);
        QCOMPARE(f.snackText(), QStringLiteral("头像已更新"));
        QCOMPARE(f.page->localSettings()->at("avatar"), Json(toStd(url)));
        // The new address is also recorded under the session's token, where other parts of the
        // program can look it up.
        QCOMPARE(AvatarUpdates::instance().urlFor(kToken), std::optional<QString>(url));
        // The settings were not loaded again; the picture itself is fetched without the session.
        QCOMPARE(f.service.count("GET", kSettingsPath), 1);
        auto* avatar = f.child<CircleAvatar>(QStringLiteral("settingsAvatar"));
        // The picture is fetched separately after the upload has finished, so the page can be idle
        // before it is there.
        QTRY_VERIFY(avatar->hasPicture());
        QVERIFY(!f.service.lastRequest("GET", QStringLiteral("/media/avatars/new.png"))->hasHeader("Authorization"));
    }

    void avatarChangeFailures_data()
    {
        QTest::addColumn<QString>("file"); // "none": the panel is cancelled
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("snack");
        // A reply that would succeed. In the rows where nothing may be sent, a mistaken upload
        // would then change the avatar and be caught by the checks.
        const FakeReply ok = FakeReply::json({{"status", "success"}, {"avatar", "https://cdn.example/a.png"}});
        QTest::newRow("panel cancelled") << QStringLiteral("none") << ok << false << QString();
        QTest::newRow("too large") << QStringLiteral("large") << ok << false << QStringLiteral("请选择不超过5 MB的图片");
        QTest::newRow("empty address") << QStringLiteral("png") << FakeReply::json({{"status", "success"}, {"avatar", ""}})
                                       << true << QStringLiteral("头像更新失败");
        // A text sent by the service with its error is shown as it is; the next row has a reply
        // without such a text and falls back to the page's own.
        QTest::newRow("service's text") << QStringLiteral("png") << FakeReply::error(413, QStringLiteral("图片太大了"))
                                        << true << QStringLiteral("图片太大了");
        QTest::newRow("failed without text") << QStringLiteral("png") << FakeReply::text("busy", 503) << true
                                             << QStringLiteral("上传失败，请稍后重试");
    }
    void avatarChangeFailures()
    {
        QFETCH(QString, file);
        QFETCH(FakeReply, reply);
        QFETCH(bool, sent);
        QFETCH(QString, snack);
        Fixture f;
        QVERIFY(f.open());
        QTemporaryDir dir;
        std::optional<QString> path;
        if (file != QLatin1String("none")) {
            path = dir.filePath(QStringLiteral("picture"));
            QFile out(*path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // One byte over the limit is the smallest size that must be refused. The file is only
            // extended to that length, with no picture written to it.
            if (file == QLatin1String("large"))
                QVERIFY(out.resize(AvatarService::maxBytes + 1));
            else
                out.write(pngBytes());
        }
        Platform::registerFileSelector([path] { return std::make_unique<ChosenFile>(path); });
        f.service.on("POST", kAvatarPath, reply);
        f.child<ListRow>(QStringLiteral("avatarRow"))->click();
        // Only this kind of file gets as far as the preview. For the others the dialog search
        // would wait out its 5 seconds in vain.
        if (file == QLatin1String("png")) {
            auto* preview = f.dialog<AvatarPreviewDialog>();
            QVERIFY(preview);
            buttonOf(preview, QStringLiteral("uploadButton"))->click();
        }
        QVERIFY(f.settled());
        QCOMPARE(f.service.count("POST", kAvatarPath), sent ? 1 : 0);
        QCOMPARE(f.snackText(), snack);
        // Whatever went wrong, the page's copy still holds the stored empty address.
        QCOMPARE(f.page->localSettings()->at("avatar"), Json(""));
    }

    // Addresses that must not be fetched: schemes other than http and https, a path without a
    // scheme, and an https address whose host is empty.
    void avatarAddressesOnlyFromTheNetwork_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("file") << QStringLiteral("file:///etc/hosts");
        QTest::newRow("qrc") << QStringLiteral("qrc:/assets/images/logo.svg");
        QTest::newRow("data") << QStringLiteral("data:image/png;base64,iVBORw0KGgo=");
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/a.png");
        QTest::newRow("no scheme") << QStringLiteral("/media/a.png");
        QTest::newRow("no host") << QStringLiteral("https:///a.png");
    }
    void avatarAddressesOnlyFromTheNetwork()
    {
        QFETCH(QString, address);
        Fixture f;
        QCOMPARE(failureOf(AvatarService::fetch(address)), QStringLiteral("avatar address refused"));
        // The refusal has to come before any network access, so an empty request list matters as
        // much as the failure text.
        QVERIFY(f.service.requests().isEmpty());

        // An address of the service's own origin goes out without the session's header.
        f.service.on("GET", QStringLiteral("/media/a.png"), FakeReply::raw(200, pngBytes(), "image/png"));
        // The counterpart to the refused addresses: plain http with a host is accepted. A token is
        // active at this point, which makes the missing header a meaningful check.
        const QByteArray fetched = resultOf(AvatarService::fetch(f.service.url(QStringLiteral("/media/a.png")).toString()));
        QCOMPARE(fetched, pngBytes());
        QVERIFY(!f.service.lastRequest()->hasHeader("Authorization"));
    }

    // Withdrawing and agreeing each record one answer; closing the dialog or refusing records
    // none. Only the withdrawal is confirmed with a message.
    void aiConsentEntry_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QByteArray>("recorded"); // empty: nothing recorded
        QTest::addColumn<QString>("snack");
        QTest::newRow("withdrawn") << true << QStringLiteral("withdrawButton")
                                   << QByteArray(R"({"version":"dashscope-deepseek-v1","accepted":false})")
                                   << QStringLiteral("已撤回 AI 授权");
        QTest::newRow("kept") << true << QStringLiteral("closeButton") << QByteArray() << QString();
        QTest::newRow("agreed now") << false << QStringLiteral("aiConsentAgree")
                                    << QByteArray(R"({"version":"dashscope-deepseek-v1","accepted":true})") << QString();
        QTest::newRow("refused") << false << QStringLiteral("aiConsentRefuse") << QByteArray() << QString();
    }
    void aiConsentEntry()
    {
        QFETCH(bool, accepted);
        QFETCH(QString, answer);
        QFETCH(QByteArray, recorded);
        QFETCH(QString, snack);
        Fixture f(true);
        f.service.on("GET", kConsentPath,
                     FakeReply::json({{"status", "success"}, {"version", "dashscope-deepseek-v1"}, {"accepted", accepted}}));
        // Echoes the request with a status added, so the reply confirms the same version and the
        // same answer that were sent.
        f.service.on("POST", kConsentPath, [](const FakeRequest& r) {
            Json reply = r.json();
            reply["status"] = "success";
            return FakeReply::json(reply);
        });
        QVERIFY(f.open());
        f.child<ListRow>(QStringLiteral("aiConsentRow"))->click();
        // An earlier agreement opens the general dialog with its withdraw button, otherwise the
        // consent dialog asks. Both are cast to QDialog because the conditional operator needs one
        // common type.
        QDialog* dialog = accepted ? static_cast<QDialog*>(f.dialog<ProfileDialog>())
                                   : static_cast<QDialog*>(f.dialog<AiConsentDialog>());
        QVERIFY(dialog);
        // The page counts as busy while the question is open, so another entry cannot be started
        // beside it.
        QVERIFY(!f.child<QWidget>(QStringLiteral("accountDeletionRow"))->isEnabled());
        buttonOf(dialog, answer)->click();
        QVERIFY(f.settled());
        QCOMPARE(f.posted(kConsentPath),
                 recorded.isEmpty() ? QList<Json>() : QList<Json>{parseJson(recorded)});
        QCOMPARE(f.snackText(), snack);
    }

    void aiConsentFailureShowsItsText()
    {
        Fixture f(true);
        // The stored consent belongs to another version, so it is not taken as valid although
        // accepted is true. The page reports that it cannot confirm the state.
        f.service.on("GET", kConsentPath, FakeReply::json({{"status", "success"}, {"version", "old"}, {"accepted", true}}));
        QVERIFY(f.open());
        f.child<ListRow>(QStringLiteral("aiConsentRow"))->click();
        QVERIFY(f.settled());
        QCOMPARE(f.snackText(), QStringLiteral("暂时无法确认 AI 授权，请稍后重试。"));
    }

    // The request: the password exactly as typed, with the state's processing days, over https,
    // and the receipt with its date.
    void accountDeletionRequest()
    {
        Fixture f(true);
        f.service.on("GET", kDeletionPath, FakeReply::json({{"status", "success"}, {"pending", false}, {"processingDays", 7}}));
        f.service.on("POST", kDeletionPath,
                     FakeReply::json({{"status", "success"}, {"pending", true}, {"dueAt", "2026-01-04T16:30:00Z"}}));
        QVERIFY(f.open());
        f.child<ListRow>(QStringLiteral("accountDeletionRow"))->click();
        auto* dialog = f.dialog<AccountDeletionDialog>();
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("processingDaysText"))->text().contains(QStringLiteral("预计7个自然日")));
        // An empty password keeps the button disabled, but two blanks are enough to enable it: the
        // field is not trimmed, since blanks may belong to a password.
        QVERIFY(!dialog->confirmButton()->isEnabled());
        QCOMPARE(dialog->passwordField()->echoMode(), QLineEdit::Password);
        QTest::keyClicks(dialog->passwordField(), QStringLiteral("  "));
        QVERIFY(dialog->confirmButton()->isEnabled());
        QTest::keyClicks(dialog->passwordField(), QStringLiteral("Pass wort "));
        // The dialog may already be destroyed after the click, so a QPointer is used. Either the
        // field is gone or it has been emptied; the typed password must not stay in it.
        QPointer<QLineEdit> field = dialog->passwordField();
        dialog->confirmButton()->click();
        QVERIFY(!field || field->text().isEmpty());

        auto* receipt = f.dialog<ProfileDialog>();
        QVERIFY(receipt);
        // The date shown depends on the machine's time zone: 16:30 UTC on 4 January is already 5
        // January at UTC+8. The expected date is therefore worked out with the same function and
        // not written down.
        const QString date = AccountDeletionState::localDate(QDateTime::fromString(QStringLiteral("2026-01-04T16:30:00Z"), Qt::ISODate));
        QVERIFY(receipt->findChild<QLabel*>(QStringLiteral("dialogText"))->text().contains(QStringLiteral("预计最迟于") + date + QStringLiteral("完成处理")));
        buttonOf(receipt, QStringLiteral("acknowledgeButton"))->click();
        QVERIFY(f.settled());
        // Both leading blanks, the inner one and the trailing one are kept, and processingDays
        // repeats the 7 that the state reply announced.
        const Json expected{{"password", "  Pass wort "}, {"confirm", true}, {"processingDays", 7}};
        QCOMPARE(f.posted(kDeletionPath), QList<Json>{expected});
        QCOMPARE(f.snackText(), QString());
    }

    // Each row pairs a state reply with a receipt reply. "open" and "done" are the good ones, so a
    // row normally spoils one step and shows which message that step leads to.
    void accountDeletionOutcomes_data()
    {
        QTest::addColumn<bool>("https");
        QTest::addColumn<FakeReply>("state");
        QTest::addColumn<FakeReply>("receipt");
        QTest::addColumn<QString>("snack");
        const FakeReply open = FakeReply::json({{"status", "success"}, {"pending", false}, {"processingDays", 7}});
        const FakeReply done = FakeReply::json({{"status", "success"}, {"pending", true}, {"dueAt", "2026-01-04T16:30:00Z"}});
        QTest::newRow("plain http") << false << open << done << QStringLiteral("请通过安全的 HTTPS 连接提交注销申请。");
        // Zero processing days is not an acceptable state, so the request stops before the
        // password is asked for, even though a good receipt is waiting.
        QTest::newRow("processing days 0")
            << true << FakeReply::json({{"status", "success"}, {"pending", false}, {"processingDays", 0}}) << done
            << kDeletionFailed;
        QTest::newRow("wrong password") << true << open << FakeReply::error(403, QStringLiteral("当前登录密码不正确。"))
                                        << QStringLiteral("当前登录密码不正确。");
        // The request follows no redirect: the password never goes anywhere else.
        QTest::newRow("redirect") << true << open << FakeReply::redirect(QUrl(QStringLiteral("/elsewhere")), 307)
                                  << kDeletionFailed;
        // A receipt counts only if it is pending and names its date. This row lacks the date, and
        // the next one says that nothing is pending.
        QTest::newRow("receipt without date")
            << true << open << FakeReply::json({{"status", "success"}, {"pending", true}}) << kDeletionFailed;
        QTest::newRow("receipt not pending")
            << true << open << FakeReply::json({{"status", "success"}, {"pending", false}}) << kDeletionFailed;
    }
    void accountDeletionOutcomes()
    {
        QFETCH(bool, https);
        QFETCH(FakeReply, state);
        QFETCH(FakeReply, receipt);
        QFETCH(QString, snack);
        Fixture f(https);
        f.service.on("GET", kDeletionPath, state);
        f.service.on("POST", kDeletionPath, receipt);
        // Gives the redirect's target an answer that looks like success, so a followed redirect
        // would show up in the recorded requests checked at the end.
        f.service.on("*", QStringLiteral("/elsewhere"), FakeReply::json({{"status", "success"}, {"pending", true}}));
        QVERIFY(f.open());
        f.child<ListRow>(QStringLiteral("accountDeletionRow"))->click();
        // Over plain http and with 0 processing days the password dialog does not appear, so the
        // test goes straight to the message.
        if (https && QString::fromLatin1(QTest::currentDataTag()) != QLatin1String("processing days 0")) {
            auto* dialog = f.dialog<AccountDeletionDialog>();
            QVERIFY(dialog);
            QTest::keyClicks(dialog->passwordField(), QStringLiteral("secret"));
            dialog->confirmButton()->click();
        }
        QVERIFY(f.settled());
        QTRY_COMPARE(f.snackText(), snack);
        // None of these outcomes may leave a receipt on screen, which would tell the user that the
        // request had been taken.
        for (auto* dialog : f.window.findChildren<ProfileDialog*>())
            QVERIFY(!dialog->isVisible());
        for (const FakeRequest& r : f.service.requests())
            QVERIFY(r.path != QLatin1String("/elsewhere"));
        // Over plain http the page refuses before asking for the state, so not even the GET goes
        // out.
        if (!https)
            QCOMPARE(f.service.count("GET", kDeletionPath), 0);
    }

    // With a request already pending, the row leads straight to the receipt. No password is asked
    // for, and acknowledging it must not send a second request.
    void pendingRequestShowsOnlyItsReceipt()
    {
        Fixture f(true);
        f.service.on("GET", kDeletionPath,
                     FakeReply::json({{"status", "success"}, {"pending", true}, {"dueAt", "2026-03-01T12:00:00Z"}}));
        QVERIFY(f.open());
        f.child<ListRow>(QStringLiteral("accountDeletionRow"))->click();
        auto* receipt = f.dialog<ProfileDialog>();
        QVERIFY(receipt);
        QCOMPARE(receipt->windowTitle(), QStringLiteral("已提交注销申请"));
        buttonOf(receipt, QStringLiteral("acknowledgeButton"))->click();
        QVERIFY(f.settled());
        QCOMPARE(f.service.count("POST", kDeletionPath), 0);
    }
};

QTEST_MAIN(SettingsScreenTest)
#include "tst_settings_screen.moc"
