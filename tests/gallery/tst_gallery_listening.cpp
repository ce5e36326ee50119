// Renders the listening pages, offscreen against the fake service, into PNG files under the build
// tree (<build>/gallery/listening-*.png): the landing, the player with its list, the list dialog,
// the original text, the download manager and the radio with its list, wide and narrow. The app has one light theme whatever the system's appearance: the
// "dark" captures start the app on a system with a dark palette and show that the pages keep
// their own colours.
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
#include "features/auth/screens/login_screen.h"
#include "features/listening/screens/download_manager_screen.h"
#include "features/listening/screens/listening_landing.h"
#include "features/listening/screens/radio_screen.h"
#include "features/listening/screens/playlist_list_dialog.h"
#include "features/listening/screens/playlist_screen.h"
#include "shared/widgets/app_shell.h"
#include "shared/widgets/player_navigation_color.h"
#include "support/gallery_support.h"
#include "support/gallery_zoom.h"
#include "support/fake_audio_player.h"
#include "support/fake_service.h"
#include "support/label_fit.h"
#include "support/memory_platform.h"
#include "support/run_task.h"
#include "support/shown_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

// The login call in pages() and the user record in userJson() both read this constant, so the
// address typed in and the one the service reports back stay the same. The password goes only into
// the login call: the fake login reply is fixed and does not depend on it.
const QString kEmail = QStringLiteral("lin@example.com");
const QString kPassword = QStringLiteral("gallery-password");

// Goes into the login reply and into the reply about the current user, so the session sees one and
// the same user whichever of the two it reads.
Json userJson()
{
    return {{"id", "6650a1c2e4b0f3a9d1c2e301"}, {"email", toStd(kEmail)}, {"nickName", "小林同学"},
            {"firstName", "小林"}, {"lastName", "王"}};
}



// A cover of the sample list: a calm gradient with a circle.
QByteArray coverPng()
{
    // A new QImage has undefined pixels; the gradient rectangle below covers the whole image, so
    // none of them reach the PNG.
    QImage image(640, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 640, 400);
    gradient.setColorAt(0, QColor(0x2F, 0x6F, 0x7E));
    gradient.setColorAt(1, QColor(0x9E, 0xD6, 0xD9));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(0xE7, 0xF6, 0xF6));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(320, 190), 90, 90);
    // Painting has to be finished before the image is encoded, so the painter is ended here and
    // not left to its destructor, which would run only after the save.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file name from which a format could be taken, so "PNG" has to be named; it
    // also matches the image/png type the cover is served with.
    image.save(&buffer, "PNG");
    return bytes;
}

struct App {
    MemoryPlatform platform;
    FakeAudioPlayers players;
    FakeService service;
    ProviderContainer container;
    // Held by pointer because it can be built only at the end of the constructor, and so that the
    // destructor can drop it before the globals it works with are cleared.
    std::unique_ptr<Router> router;

    explicit App(QSize size)
    {
        service.on("POST", QStringLiteral("/api/v1/auth/login"),
                   FakeReply::json({{"token", "gallery-token"}, {"expiresAt", "2030-01-01T00:00:00.000Z"}, {"user", userJson()}}));
        service.on("GET", QStringLiteral("/api/v1/auth/me"), FakeReply::json({{"success", true}, {"user", userJson()}}));
        service.on("GET", QStringLiteral("/api/v1/study/keyboard-settings"),
                   FakeReply::json({{"status", "success"}, {"showKeyboard", true}, {"showKeyboardAtTheEnd", false},
                                    {"hideAnswerFeedBack", false}, {"isInChina", true}}));
        service.on("GET", QStringLiteral("/media/cover.png"), FakeReply::raw(200, coverPng(), "image/png"));
        // The player shows these twelve in this order, and pages() checks for exactly 12 items, so
        // a name added here needs that number changed too. Index 2, "Beim Bäcker", is the one
        // pages() plays; its title opens the original text below.
        const QStringList names{
            QStringLiteral("Am Bahnhof: Fahrkarten kaufen"), QStringLiteral("Ein Tag in Berlin"),
            QStringLiteral("Beim Bäcker"),                  QStringLiteral("Das Wetter morgen"),
            QStringLiteral("Im Restaurant bestellen"),      QStringLiteral("Meine Familie"),
            QStringLiteral("Der Weg zur Universität"),      QStringLiteral("Einkaufen auf dem Markt"),
            QStringLiteral("Ein Anruf beim Arzt"),          QStringLiteral("Wochenende am See"),
            QStringLiteral("Die neue Wohnung"),             QStringLiteral("Ein Brief an eine Freundin")};
        Json playlist = Json::array();
        for (int i = 0; i < names.size(); ++i) {
            // The index is padded to three decimal digits, which with the 21 fixed characters
            // gives 24, the length of the user id above: i = 11 ends in "a011".
            playlist.push_back({{"_id", toStd(QStringLiteral("6650b2d3e4b0f3a9d1c2a%1").arg(i, 3, 10, QLatin1Char('0')))},
                                {"name", toStd(names.at(i))},
                                {"audio", toStd(service.url(QStringLiteral("/media/%1.mp3").arg(i)).toString())},
                                {"img", toStd(service.url(QStringLiteral("/media/cover.png")).toString())},
                                {"moduleElement", toStd(QStringLiteral("unit%1").arg(i))}});
        }
        service.on("GET", QStringLiteral("/api/v1/library/playlist"),
                   FakeReply::json({{"success", true}, {"playlist", playlist}, {"course", "course-1"}}));
        // The heading has neither a time nor a translation; the four sentences after it start at
        // 190, 198, 203 and 210 seconds. pages() picks its playing positions to fall among these,
        // so changed times need changed positions there.
        const Json sentences = Json::array(
            {{{"text", "Beim Bäcker"}},
             {{"text", "Guten Morgen! Ich hätte gern zwei Brötchen und ein Roggenbrot."}, {"time", 190.0},
              {"chineseTranslation", "早上好！我想要两个小面包和一个黑麦面包。"}},
             {{"text", "Gern. Möchten Sie sonst noch etwas?"}, {"time", 198.0}, {"chineseTranslation", "好的。您还需要别的吗？"}},
             {{"text", "Ja, bitte noch ein Stück Apfelkuchen."}, {"time", 203.0}, {"chineseTranslation", "是的，再来一块苹果蛋糕。"}},
             {{"text", "Das macht zusammen sechs Euro zwanzig."}, {"time", 210.0}, {"chineseTranslation", "一共六欧元二十分。"}}});
        // Matched by prefix, because the rest of the path differs from item to item; whichever
        // item is asked for gets the same text. The sentences are wrapped in one more array to
        // make a single paragraph, and pages() waits for a paragraph count of 1.
        service.on("GET", PathMatch::prefix(QStringLiteral("/api/v1/library/playlist/original/")),
                   FakeReply::json({{"success", true}, {"paragraphs", Json::array({sentences})}}));
        // The address has to be in the configuration before the client is reset and the router is
        // built, or the first requests could go elsewhere than to the fake service.
        mutableConfig().baseUrl = service.baseUrl();
        ApiClient::resetForTests();
        ProviderContainer::setAppContainer(&container);

        router = std::make_unique<Router>(container, appPages(container));
        // As the root does: the player's colour tints the navigation bar.
        Router* routerPtr = router.get();
        // The router is the context object of the connection, so Qt drops it when the router is
        // destroyed. That keeps the raw pointer in the lambda valid for as long as the lambda can
        // be called.
        QObject::connect(&playerNavigationColor(), &PlayerNavigationColor::changed, router.get(),
                         [routerPtr](std::optional<QColor> color) { routerPtr->setPlayerNavigationColor(color); });
        // Sized before it is shown, so the pages are laid out at the row's size from the start.
        router->view()->resize(size);
        router->view()->show();
    }

    ~App()
    {
        // The router goes first, while the container and the client its pages use are still in
        // place. Then the process-wide token and user id are emptied, so that the next row starts
        // signed out.
        router.reset();
        ProviderContainer::setAppContainer(nullptr);
        ApiClient::resetForTests();
        setActiveAuthToken(QString());
        setActiveUserId(QString());
    }

    AuthNotifier& auth() { return *container.read(authProvider); }

    // Gives null while no page of type T is shown, which is why callers poll it inside
    // QTRY_VERIFY.
    template <class T> T* shown() const { return shownIn<T>(router->view()); }
};

} // namespace

// One long walk through the pages for each look. Every step starts from the page the step before
// left open, so captures cannot be reordered freely, and a dialog or page has to be closed again
// before the next one is opened.
class ListeningGalleryTest : public QObject {
    Q_OBJECT

    QDir m_gallery;
    // Removed from disk together with the test object, so it lasts through all rows.
    QTemporaryDir m_data;

    // A failed check marks the row as failed but returns from this helper only; the caller goes on
    // to its next step.
    void save(const QImage& image, const QString& name)
    {
        const QString path = m_gallery.filePath(QStringLiteral("listening-%1.png").arg(name));
        QVERIFY2(image.save(path), qPrintable(QStringLiteral("cannot write ") + path));
        QVERIFY(QFileInfo(path).size() > 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        // Set before any App exists, so that on systems following the XDG rules the data location
        // lies in the temporary directory and not in the user's own.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        const QString galleryError = prepareGallery(m_gallery);
        QVERIFY2(galleryError.isEmpty(), qPrintable(galleryError));
    }

    void init()
    {
        // Runs before every row and removes the service address the last App left in the
        // configuration. The override below has to come after it, or the reset would discard it.
        resetConfig();
        // The radio plays a stand-in and shows name boxes: nothing outside is reached.
        mutableConfig().radio.streamOverride = QStringLiteral("https://radio.test/stand-in.mp3");
    }

    void pages_data()
    {
        addLookRowsWithZoom(QSize(1200, 800), QSize(520, 900));
    }

    void pages()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        QFETCH(int, percent);
        // The row's name starts each file name, so the rows do not overwrite each other's
        // pictures.
        const QString variant = QString::fromLatin1(QTest::currentDataTag());
        // The palette belongs to the application and outlives the row, so a light row sets a
        // default one explicitly; otherwise a dark row before it would still show. The theme is
        // applied on top, as the last word on colours.
        QApplication::setPalette(dark ? darkSystemPalette() : QPalette());
        AppTheme::apply(*qApp);

        App app(size);
        // "finished" says only that the task ended. That the sign-in led somewhere is checked by
        // the wait for the "/" location below.
        QVERIFY(runTask(app.auth().initialize()).finished);
        QVERIFY(runTask(app.auth().login(kEmail, kPassword, false, false)).finished);
        QTRY_COMPARE(app.router->location(), QStringLiteral("/"));
        app.router->goBranch(AppShell::listeningBranch);
        ListeningLanding* landing = nullptr;
        QTRY_VERIFY((landing = app.shown<ListeningLanding>()) != nullptr);
        QTest::qWait(100);
        // Zoomed once the first page is shown, as the user would; the pages after it open zoomed.
        const GalleryZoom zoom(app.platform, app.router->view(), percent);
        save(galleryShot(app.router->view()), QStringLiteral("%1-landing").arg(variant));

        landing->findChild<QAbstractButton*>(QStringLiteral("playerCard"))->click();
        PlaylistScreen* player = nullptr;
        // The pointer is tested before loading() is called on it, as the page may not be there on
        // the first tries.
        QTRY_VERIFY((player = app.shown<PlaylistScreen>()) && !player->loading());
        QCOMPARE(player->items().size(), 12);
        // Started without waiting for its end; the next line watches the player's state instead.
        // The index counts from 0, so 2 is the third item.
        fireAndForget(player->select(2), "gallery select");
        QTRY_VERIFY(player->playing() && !player->busy());
        // A duration of 12:34 with the position at 3:21, so the progress bar and both time labels
        // have something to show.
        app.players.created->first()->setDuration(754s);
        app.players.created->first()->reachPosition(201s);
        QTest::qWait(300); // the cover arrives from the network
        save(galleryShot(app.router->view()), QStringLiteral("%1-player").arg(variant));

        fireAndForget(player->showList(), "gallery list");
        PlaylistListDialog* dialog = nullptr;
        // The dialog is not a page of the router, so it is looked for among the view's children
        // and has to be visible as well.
        QTRY_VERIFY((dialog = app.router->view()->findChild<PlaylistListDialog*>()) && dialog->isVisible());
        QTest::qWait(150);
        save(galleryShot(dialog), QStringLiteral("%1-list-dialog").arg(variant));
        dialog->reject();

        // The original text over the player, the second sentence lit.
        QTRY_COMPARE(player->paragraphs().size(), 1);
        player->setShowOriginal(true);
        // 200 seconds lies between 198 and 203, the starts of the second and third timed
        // sentences, so the second one is the current one.
        app.players.created->first()->reachPosition(200s);
        QTest::qWait(400); // the highlighted sentence is centred
        save(galleryShot(app.router->view()), QStringLiteral("%1-original").arg(variant));
        player->setShowOriginal(false);

        // The download manager over the player.
        player->findChild<QAbstractButton*>(QStringLiteral("downloadsButton"))->click();
        DownloadManagerScreen* downloads = nullptr;
        QTRY_VERIFY((downloads = app.shown<DownloadManagerScreen>()) != nullptr);
        QTest::qWait(100);
        save(galleryShot(app.router->view()), QStringLiteral("%1-downloads").arg(variant));
        app.router->pop(downloads);
        // Comparing with the old pointer checks that the same player page comes back from beneath
        // the download manager, not a new one; the steps below go on using it.
        QTRY_VERIFY(app.shown<PlaylistScreen>() == player && !player->busy());

        app.router->pop(player);
        QTRY_VERIFY((landing = app.shown<ListeningLanding>()) != nullptr);
        landing->findChild<QAbstractButton*>(QStringLiteral("radioCard"))->click();
        RadioScreen* radio = nullptr;
        QTRY_VERIFY((radio = app.shown<RadioScreen>()) != nullptr);
        fireAndForget(radio->select(37), "gallery radio");
        QTRY_VERIFY(radio->playing());
        QTest::qWait(700); // the colour has faded in
        save(galleryShot(app.router->view()), QStringLiteral("%1-radio").arg(variant));

        fireAndForget(radio->showList(), "gallery radio list");
        RadioListDialog* stations = nullptr;
        QTRY_VERIFY((stations = app.router->view()->findChild<RadioListDialog*>()) && stations->isVisible());
        QTest::qWait(150);
        save(galleryShot(stations), QStringLiteral("%1-radio-list").arg(variant));
        // Closed before the row ends, as the App and its view are destroyed on leaving the
        // function.
        stations->reject();
    }
};

// Supplies main() with a QApplication and runs the private slots. The moc include after it is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(ListeningGalleryTest)
#include "tst_gallery_listening.moc"
