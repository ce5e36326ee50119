// Renders the profile page, the settings page and the account-deletion dialog offscreen against
// the fake service (over https, as the deletion needs) into <build>/gallery/profile-*.png, wide and
// narrow. The app has one light theme whatever the system's appearance: the "dark" captures start
// the app on a system with a dark palette and show that the pages keep their own colours.
#include "app_pages.h"
#include "core/config.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/providers/providers.h"
#include "core/routing/navigator.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/theme/app_theme.h"
#include "features/auth/providers/auth_provider.h"
#include "features/profile/screens/account_deletion_dialog.h"
#include "features/profile/screens/circle_avatar.h"
#include "features/profile/screens/list_row.h"
#include "features/profile/screens/profile_avatar.h"
#include "features/profile/screens/profile_landing.h"
#include "features/profile/screens/settings_screen.h"
#include "shared/widgets/app_shell.h"
#include "support/gallery_support.h"
#include "support/fake_service.h"
#include "support/label_fit.h"
#include "support/memory_platform.h"
#include "support/run_task.h"
#include "support/self_signed_certificate.h"
#include "support/shown_page.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {

const QString kEmail = QStringLiteral("lin@example.com");
const QString kPassword = QStringLiteral("gallery-password");

// Both the name fields and the address repeat what the settings reply in App carries, so the
// profile page and the settings page show the same person.
Json userJson()
{
    return {{"id", "6650a1c2e4b0f3a9d1c2e301"}, {"email", toStd(kEmail)}, {"nickName", "小林同学"},
            {"firstName", "小林"}, {"lastName", "王"}};
}


// Draws a head and shoulders as a 160 by 160 PNG. The head spans y from 32 to 96; the shoulders
// are a circle from y 106 to 206, of which only the top 54 rows fall inside the picture, the rest
// being cut off by its lower edge.
QByteArray avatarPicture()
{
    QImage image(160, 160, QImage::Format_ARGB32_Premultiplied);
    // Gives every pixel a value before painting, since the memory of a new image is undefined and
    // the two ellipses leave most of it untouched.
    image.fill(QColor(0xFF5099A7));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFFF6E3CF));
    painter.drawEllipse(QPointF(80, 64), 30, 32);
    painter.setBrush(QColor(0xFFFFD27A));
    painter.drawEllipse(QRectF(30, 106, 100, 100));
    // Ends painting before the image is encoded below; the painter's destructor would come too
    // late for that.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}


// Signs in and shows the pages against a service that speaks https. The constructor registers the
// replies, then sets the address and the certificate, resets the client, sets the container and
// builds the router last, because its pages may send requests as soon as they are shown. It must
// not be copied or moved: the settings handler keeps a pointer to it.
struct App {
    MemoryPlatform platform;
    // The service presents the test certificate, and the constructor names the same certificate as
    // trusted in the configuration. The two have to come from the same instance, or the client
    // would have no reason to accept the connection.
    FakeService service{TestCertificate::instance().serviceOptions()};
    ProviderContainer container;
    std::unique_ptr<Router> router;
    // Kept as a member and not as a local, because the handler for the settings request reads it
    // long after the constructor has returned.
    Json settings;

    explicit App(QSize size)
    {
        // Built from the running service, so that the picture request leads back to the avatar
        // reply registered below.
        const QString avatar = service.url(QStringLiteral("/media/avatar.png")).toString();
        settings = {{"avatar", toStd(avatar)},
                    {"email", toStd(kEmail)},
                    {"lastName", "王"},
                    {"firstName", "小林"},
                    {"nickName", "小林同学"},
                    {"referral", "lehrerin.mueller@example.com"},
                    {"showExampleAtTheEnd", false},
                    {"showNotesAtTheEnd", true},
                    {"showKeyboard", true},
                    {"hideAnswerFeedBack", false},
                    {"dontAskSkipAgain", false},
                    {"dontAskSkipAgain42", true},
                    {"showKeyboardAtTheEnd", false},
                    {"dontAskSkipSentenceAgain", false},
                    {"isInChina", true},
                    {"defaultShadowing", false},
                    {"autoPlay", true},
                    {"studyStartingTime", "8:30 PM"},
                    {"minimalStudyTime", 30},
                    {"receiveNotificationEmail", true},
                    {"timezone", "Asia/Shanghai"}};
        service.on("POST", QStringLiteral("/api/v1/auth/login"), FakeReply::json({{"token", "gallery-token"},
                                                                                 {"expiresAt", "2030-01-01T00:00:00.000Z"},
                                                                                 {"user", userJson()}}));
        service.on("POST", QStringLiteral("/api/v1/auth/logout"), FakeReply::json({{"success", true}}));
        service.on("GET", QStringLiteral("/api/v1/study/keyboard-settings"),
                   FakeReply::json({{"status", "success"}, {"showKeyboard", true}, {"showKeyboardAtTheEnd", false},
                                    {"hideAnswerFeedBack", false}, {"isInChina", true}}));
        // A handler and not a fixed reply: the body is put together from the member at each
        // request, so it carries the settings as they are at that moment.
        service.on("GET", QStringLiteral("/api/v1/settings"), [this](const FakeRequest&) {
            return FakeReply::json({{"status", "success"}, {"settings", settings},
                                    {"referred", {"anna.schmidt@example.com", "li.wei@example.com"}}});
        });
        service.on("GET", QStringLiteral("/media/avatar.png"), FakeReply::raw(200, avatarPicture(), "image/png"));
        // Reports that no deletion is pending, which is the state in which pages() opens the
        // dialog and fills in its password field.
        service.on("GET", QStringLiteral("/api/v1/settings/account-deletion"),
                   FakeReply::json({{"status", "success"}, {"pending", false}, {"processingDays", 15}}));
        // Address and certificate are both in place before the client is reset and before the
        // router can cause a first request.
        mutableConfig().baseUrl = service.baseUrl();
        mutableConfig().trustedServiceCertificate = TestCertificate::instance().files().certificate;
        ApiClient::resetForTests();
        ProviderContainer::setAppContainer(&container);
        router = std::make_unique<Router>(container, appPages(container));
        router->view()->resize(size);
        router->view()->show();
    }

    ~App()
    {
        // The pages go first, while their container and client still exist. The configuration is
        // reset at the end, since its address and trusted certificate belong to the service that
        // ends with this object.
        router.reset();
        ProviderContainer::setAppContainer(nullptr);
        ApiClient::resetForTests();
        setActiveAuthToken(QString());
        setActiveUserId(QString());
        resetConfig();
    }

    AuthNotifier& auth() { return *container.read(authProvider); }

    template <class T> T* shown() const { return shownIn<T>(router->view()); }
};

} // namespace

// Follows one path for each look: profile page, settings from the top, settings from the end,
// deletion dialog. Each capture needs the page the step before it opened.
class ProfileGalleryTest : public QObject {
    Q_OBJECT

    QDir m_gallery;

    void save(const QImage& image, const QString& name)
    {
        // Tells a capture that failed from a file that could not be written, which the next check
        // reports with its path.
        QVERIFY(!image.isNull());
        const QString path = m_gallery.filePath(QStringLiteral("profile-%1.png").arg(name));
        QVERIFY2(image.save(path), qPrintable(path));
        QVERIFY(QFileInfo(path).size() > 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString galleryError = prepareGallery(m_gallery);
        QVERIFY2(galleryError.isEmpty(), qPrintable(galleryError));
    }

    // Also covers the first row, before any App has reset the configuration in its destructor.
    void init() { resetConfig(); }

    void pages_data()
    {
        addLookRows(QSize(1200, 800), QSize(420, 820));
    }

    void pages()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const QString variant = QString::fromLatin1(QTest::currentDataTag());
        // The system's palette first, then the app's theme over it, as at start-up.
        QApplication::setPalette(dark ? darkSystemPalette() : QPalette());
        AppTheme::apply(*qApp);

        App app(size);
        QVERIFY(runTask(app.auth().initialize()).finished);
        QVERIFY(runTask(app.auth().login(kEmail, kPassword, false, false)).finished);
        QTRY_COMPARE(app.router->location(), QStringLiteral("/"));
        // Branches count from 0, so this is the last one, and the profile page has to stay last in
        // the shell for the wait below to succeed.
        app.router->goBranch(AppShell::branchCount - 1);
        ProfileLanding* profile = nullptr;
        QTRY_VERIFY((profile = app.shown<ProfileLanding>()) != nullptr);
        // The picture arrives by a request of its own after the page is shown; without this wait
        // the capture could show the avatar without it.
        QTRY_VERIFY(profile->avatar()->circle()->hasPicture());
        QTest::qWait(100);
        save(galleryShot(app.router->view()), QStringLiteral("%1-page").arg(variant));

        profile->findChild<ListRow*>(QStringLiteral("settingsEntry"))->click();
        SettingsScreen* settings = nullptr;
        // The page can be on screen before its settings have arrived, so both are awaited, the
        // pointer first.
        QTRY_VERIFY((settings = app.shown<SettingsScreen>()) && settings->localSettings());
        QTRY_VERIFY(settings->findChild<CircleAvatar*>(QStringLiteral("settingsAvatar"))->hasPicture());
        QTest::qWait(100);
        save(galleryShot(app.router->view()), QStringLiteral("%1-settings").arg(variant));
        auto* list = settings->findChild<QScrollArea*>(QStringLiteral("settingsList"));
        // The maximum is known only once the rows are laid out, hence after the waits above. Where
        // the whole list fits the window it is 0, and this capture then equals the one before.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QTest::qWait(100);
        save(galleryShot(app.router->view()), QStringLiteral("%1-settings-end").arg(variant));

        settings->findChild<ListRow*>(QStringLiteral("accountDeletionRow"))->click();
        AccountDeletionDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = app.router->view()->findChild<AccountDeletionDialog*>()) && dialog->isVisible());
        // Typed only so that the capture shows a filled field. Nothing is submitted: the dialog is
        // rejected after the picture.
        QTest::keyClicks(dialog->passwordField(), QStringLiteral("secret"));
        QTest::qWait(100);
        save(galleryShot(dialog), QStringLiteral("%1-deletion-dialog").arg(variant));
        dialog->reject();
        // Lets what the settings page started for the dialog run to its end before the App is
        // taken down.
        QTRY_VERIFY(!settings->isBusy());
    }

    void cleanupTestCase()
    {
        // Undoes the palette of the last row, which would otherwise stay on the application.
        QApplication::setPalette(QPalette());
        // Without noquote() the path would be printed in quotation marks with its special
        // characters escaped.
        qInfo().noquote() << "profile gallery written to" << m_gallery.absolutePath();
    }
};

QTEST_MAIN(ProfileGalleryTest)
#include "tst_gallery_profile.moc"
