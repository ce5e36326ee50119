// Renders the dictionary (words and notes, hostile HTML among them), the library (each kind, and
// its tag management list) and the notes and questions page, offscreen against the fake service,
// into PNG files under the build tree (<build>/gallery/reference-*.png), wide and narrow. The app has one light theme whatever the
// system's appearance: the "dark" captures start the app on a system with a dark palette and show
// that the pages keep their own colours.
#include "app_pages.h"
#include "core/config.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/providers/providers.h"
#include "core/routes.h"
#include "core/routing/navigator.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/theme/app_theme.h"
#include "features/auth/providers/auth_provider.h"
#include "features/dictionary/screens/dictionary_screen.h"
#include "features/library/screens/library_screen.h"
#include "features/reports/screens/reports_screen.h"
#include "gallery/reference_samples.h"
#include "support/gallery_support.h"
#include "support/gallery_zoom.h"
#include "support/fake_service.h"
#include "support/label_fit.h"
#include "support/memory_platform.h"
#include "support/run_task.h"
#include "support/shown_page.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {

const QString kEmail = QStringLiteral("lin@example.com");
const QString kPassword = QStringLiteral("gallery-password");

// Shared by the sign-in reply and the /auth/me reply, so both name the same user whichever request
// the app sends.
Json userJson()
{
    return {{"id", "6650a1c2e4b0f3a9d1c2e301"}, {"email", toStd(kEmail)}, {"nickName", "小林同学"},
            {"firstName", "小林"}, {"lastName", "王"}};
}



// One signed-out app per data row. Members are destroyed in reverse order, so the container goes
// while the service and platform declared above it still exist.
struct App {
    MemoryPlatform platform;
    FakeService service;
    ProviderContainer container;
    std::unique_ptr<Router> router;

    explicit App(QSize size)
    {
        service.on("POST", QStringLiteral("/api/v1/auth/login"),
                   FakeReply::json({{"token", "gallery-token"}, {"expiresAt", "2030-01-01T00:00:00.000Z"}, {"user", userJson()}}));
        service.on("GET", QStringLiteral("/api/v1/auth/me"), FakeReply::json({{"success", true}, {"user", userJson()}}));
        service.on("GET", QStringLiteral("/api/v1/study/keyboard-settings"),
                   FakeReply::json({{"status", "success"}, {"showKeyboard", true}, {"showKeyboardAtTheEnd", false},
                                    {"hideAnswerFeedBack", false}, {"isInChina", true}}));
        service.on("GET", QStringLiteral("/api/v1/dictionary/language"), FakeReply::json({{"language", "German"}}));
        // Both dictionary modes ask the same path, so the reply is chosen by the query: mode=notes
        // gets the sample notes, and another or missing mode gets the sample words.
        service.on("GET", QStringLiteral("/api/v1/dictionary/suggest"), [](const FakeRequest& r) {
            return FakeReply::json(r.query.queryItemValue(QStringLiteral("mode")) == QLatin1String("notes") ? sampleNotes() : sampleWords());
        });
        service.on("GET", QStringLiteral("/api/v1/library"), FakeReply::json(savedLibrary()));
        service.on("GET", QStringLiteral("/api/v1/library/public-notes"), FakeReply::json(publicNotes()));
        // The address has to be in the config before the client is reset, so that a client made
        // after the reset cannot pick up the previous row's service. The router comes last because
        // its pages may send requests as soon as they exist.
        mutableConfig().baseUrl = service.baseUrl();
        ApiClient::resetForTests();
        ProviderContainer::setAppContainer(&container);
        router = std::make_unique<Router>(container, appPages(container));
        router->view()->resize(size);
        router->view()->show();
    }
    ~App()
    {
        // Resetting the router here, instead of leaving it to member destruction, takes the pages
        // down while the app container is still registered. The token and user id are global, so
        // they are cleared or the next row would start with this row's session.
        router.reset();
        ProviderContainer::setAppContainer(nullptr);
        ApiClient::resetForTests();
        setActiveAuthToken(QString());
        setActiveUserId(QString());
    }

    AuthNotifier& auth() { return *container.read(authProvider); }

    template <class T> T* shown() const { return shownIn<T>(router->view()); }
};

} // namespace

class ReferenceGalleryTest : public QObject {
    Q_OBJECT

    QDir m_gallery;

    void save(const App& app, const QString& name)
    {
        // Gives layouts and pending paints time to finish, since a grab taken at once could show a
        // half-built page.
        QTest::qWait(150);
        const QString path = m_gallery.filePath(QStringLiteral("reference-%1.png").arg(name));
        // A failed QVERIFY2 returns from save() alone: the row is marked as failed, but pages()
        // carries on with its next step.
        QVERIFY2(galleryShot(app.router->view()).save(path), qPrintable(QStringLiteral("cannot write ") + path));
        QVERIFY(QFileInfo(path).size() > 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The error text is empty on success. A failure here makes Qt Test skip the test
        // functions, so no capture runs without its folder.
        const QString galleryError = prepareGallery(m_gallery);
        QVERIFY2(galleryError.isEmpty(), qPrintable(galleryError));
    }

    // Runs before each data row and drops the base URL that the previous App wrote into the global
    // config.
    void init() { resetConfig(); }

    void pages_data()
    {
        addLookRowsWithZoom(QSize(1200, 800), QSize(520, 900));
    }

    void pages()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        QFETCH(int, percent);
        // The row's tag becomes part of each file name, so two rows with the same tag would
        // overwrite each other's pictures.
        const QString variant = QString::fromLatin1(QTest::currentDataTag());
        // The palette belongs to the whole application, so light rows set the default one
        // explicitly; otherwise a dark row would leak into the next. The theme is applied
        // afterwards, on top of the simulated system palette.
        QApplication::setPalette(dark ? darkSystemPalette() : QPalette());
        AppTheme::apply(*qApp);

        App app(size);
        // With no stored token this settles the session as signed out, and the login then has a
        // decided state to start from. Reaching "/" afterwards shows that the router has followed
        // the sign-in.
        QVERIFY(runTask(app.auth().initialize()).finished);
        QVERIFY(runTask(app.auth().login(kEmail, kPassword, false, false)).finished);
        QTRY_COMPARE(app.router->location(), QStringLiteral("/"));

        app.router->go(routes::dictionary);
        DictionaryScreen* dictionary = nullptr;
        // The macro evaluates its expression again on each try, so the assignment inside it looks
        // the screen up afresh until the router shows it.
        QTRY_VERIFY((dictionary = app.shown<DictionaryScreen>()) != nullptr);
        dictionary->findChild<QLineEdit*>(QStringLiteral("dictionaryField"))->setText(QStringLiteral("Haus"));
        // Waiting for results as well as for the end of loading keeps an idle page that has not
        // searched yet from being captured.
        QTRY_VERIFY(!dictionary->isLoading() && !dictionary->results().empty());
        // Zoomed once the first page is shown, as the user would; the pages after it open zoomed.
        const GalleryZoom zoom(app.platform, app.router->view(), percent);
        save(app, variant + QStringLiteral("-dictionary-words"));
        dictionary->switchMode(QStringLiteral("notes"));
        QTRY_VERIFY(!dictionary->isLoading() && !dictionary->results().empty());
        save(app, variant + QStringLiteral("-dictionary-notes"));

        app.router->go(routes::library);
        LibraryScreen* saved = nullptr;
        QTRY_VERIFY((saved = app.shown<LibraryScreen>()) && !saved->isLoading());
        save(app, variant + QStringLiteral("-library-questions"));
        // The questions were captured as the page opened; the other two kinds are reached by their
        // buttons, named "kind_" plus the kind, such as kind_sentences.
        for (const char* kind : {"sentences", "materials"}) {
            saved->findChild<QPushButton*>(QStringLiteral("kind_") + QLatin1String(kind))->click();
            save(app, variant + QStringLiteral("-library-") + QLatin1String(kind));
        }
        // The tag management list over the library's sentences.
        saved->findChild<QPushButton*>(QStringLiteral("kind_sentences"))->click();
        saved->findChild<QPushButton*>(QStringLiteral("libraryManageTags"))->click();
        QDialog* tags = nullptr;
        // This line runs after click() has returned, so the button must open the dialog without a
        // blocking exec(), or the test would hang before the capture.
        QTRY_VERIFY((tags = app.router->view()->findChild<QDialog*>(QStringLiteral("libraryTagDialog"))) && tags->isVisible());
        QTest::qWait(100);
        // save() grabs the router's view, so the dialog is grabbed and written here by itself,
        // under the same naming pattern.
        const QString tagsPath = m_gallery.filePath(QStringLiteral("reference-%1-library-tags.png").arg(variant));
        QVERIFY2(galleryShot(tags).save(tagsPath), qPrintable(QStringLiteral("cannot write ") + tagsPath));
        // Closes the dialog before the route changes, so it is not left open over the notes page
        // captured next.
        tags->reject();

        app.router->go(routes::reports);
        ReportsScreen* reports = nullptr;
        QTRY_VERIFY((reports = app.shown<ReportsScreen>()) && !reports->isLoading());
        save(app, variant + QStringLiteral("-notes"));
    }
};

QTEST_MAIN(ReferenceGalleryTest)
#include "tst_gallery_reference.moc"
