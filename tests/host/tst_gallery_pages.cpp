// The gallery of the page viewer: the demo service's sample lecture in a ReadLecturePage, rendered
// by the real web engine offscreen, light and dark, narrow and wide, as PNGs under <build>/gallery/.
#include "core/config.h"
#include "core/platform/platform.h"
#include "shared/pages/read_lecture_page.h"
#include "shared/pages/read_lecture_player.h"
#include "platform/web_engine_view.h"
#include "support/gallery_support.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/run_task.h"
#include "support/web_engine_environment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {


// The folder is found first and the name appended to it. A file that cannot be opened gives an
// empty array, which the caller checks for.
QByteArray demoPage(const QString& name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("../../tools/demo-service/data/pages/") + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pixels that differ from the top left one: the page drew something.
int drawnPixels(const QImage& image)
{
    // The reference colour comes from the last column of the last row, so the image must not be
    // empty.
    const QRgb first = image.pixel(image.width() - 1, image.height() - 1);
    int count = 0;
    // Every fourth pixel of every fourth row is enough: 1200 by 800 pixels give 300 * 200 = 60000
    // samples. The count is of samples, not of all differing pixels.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            count += image.pixel(x, y) != first;
    return count;
}

} // namespace

class GalleryPagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The row names double as the file names of the saved pictures, so they have to be unique and
    // fit for a file name.
    void lecturePage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("lecture_wide_light") << QSize(1200, 800) << false;
        QTest::newRow("lecture_wide_dark") << QSize(1200, 800) << true;
        QTest::newRow("lecture_narrow_light") << QSize(480, 800) << false;
        QTest::newRow("lecture_narrow_dark") << QSize(480, 800) << true;
    }

    void lecturePage()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        MemoryPlatform platform;
        Platform::registerWebView([] { return std::make_unique<WebEngineView>(); });
        FakeService service;
        // The configuration is shared by the whole process, so it is pointed at this row's service
        // here and reset at the end of the case.
        mutableConfig().baseUrl = service.baseUrl();
        const QByteArray lecture = demoPage(QStringLiteral("lecture.html"));
        QVERIFY(!lecture.isEmpty());
        service.on("GET", QStringLiteral("/api/v1/lecture/open"), FakeReply::text(lecture, 200, "text/html; charset=utf-8"));

        {
            // The block destroys the page while the service and the platform still exist. The
            // fragment after # is not sent in an HTTP request, so the route registered above
            // matches without it.
            ReadLecturePage page(QStringLiteral("教学课件"),
                                 service.url(QStringLiteral("/api/v1/lecture/open#") + QString(QLatin1Char('a')).repeated(64)));
            page.resize(size);
            page.show();
            QTRY_VERIFY_WITH_TIMEOUT(!page.player()->isLoading(), 15000);
            if (dark) {
                // The theme is switched by the page's own button. The page object learns of it
                // separately from the script's answer, hence the wait for isDark() before the
                // picture is taken.
                resultOf(page.player()->webView()->runScript(QStringLiteral("document.getElementById('theme').click()"), 5s));
                QTRY_VERIFY_WITH_TIMEOUT(page.isDark(), 5000);
            }
            QTest::qWait(500); // the engine's next frames
            const QImage image = page.grab().toImage();
            QVERIFY(drawnPixels(image) > 100);
            const QDir dir = buildDirectory().filePath(QStringLiteral("gallery"));
            QDir().mkpath(dir.path());
            QVERIFY(image.save(dir.filePath(QLatin1String(QTest::currentDataTag()) + QStringLiteral(".png"))));
        }
        // Objects given to deleteLater() would otherwise wait for an event loop; this deletes them
        // now, before the service and the platform go out of scope.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resetConfig();
    }
};

int main(int argc, char* argv[])
{
    // The web engine's environment has to be ready before the application object exists, which is
    // why this test has a main() of its own.
    prepareOffscreenWebEngine();
    QApplication app(argc, argv);
    GalleryPagesTest test;
    // qExec() runs the cases without app.exec(), whose end would normally emit aboutToQuit, so the
    // signal is raised by hand below. The result is kept to be returned after that.
    const int result = QTest::qExec(&test, argc, argv);
    // As at the end of the program: views that a media stop still holds go before the engine.
    QMetaObject::invokeMethod(&app, "aboutToQuit");
    return result;
}

#include "tst_gallery_pages.moc"
