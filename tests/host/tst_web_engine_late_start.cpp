// The web engine as the program meets it: the application runs without a shared GL context, and
// the engine's module is loaded only when the first page needs a view. This test program links
// nothing of the engine (see tests/CMakeLists.txt), so the engine starts as late as in the program.
// Runs offscreen under CTest; under Xvfb with QT_QPA_PLATFORM=xcb it checks the real display.
#include "platform/web_view_loader.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/web_engine_environment.h"

#include <QFile>
#include <QImage>
#include <QOpenGLContext>
#include <QWidget>
#include <QtTest>

#include <memory>

#include <unistd.h>

using namespace qv;
using namespace qv::test;

namespace {

// Whether a library whose file name contains `part` is mapped into this process.
bool mapped(const QByteArray& part)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(part);
}

} // namespace

class WebEngineLateStartTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aPageOpenedAfterStartUpLoadsRunsAndPaints()
    {
        // What start-up leaves behind: no GL context shared by the application, no engine loaded.
        QVERIFY(!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
        QVERIFY(!QOpenGLContext::globalShareContext());
        QVERIFY(!mapped("libQt6WebEngineCore"));
        // A while after start, as when the learner opens the first page.
        QTest::qWait(300);

        FakeService service;
        service.on("GET", QStringLiteral("/page"),
                   FakeReply::text("<!doctype html><html><head><meta charset=\"utf-8\"><style>"
                                   "html, body { margin: 0; height: 100%; background: rgb(200, 30, 40); }"
                                   "</style></head><body><p id=\"p\">lecture</p>"
                                   "<script>document.title = 'ran ' + (6 * 7);</script></body></html>",
                                   200, "text/html; charset=utf-8"));

        QWidget window;
        window.resize(480, 320);
        auto view = createWebEngineView(QStringLiteral(QV_WEBENGINE_MODULE));
        QVERIFY(view);
        view->widget()->setParent(&window);
        view->widget()->setGeometry(0, 0, 480, 320);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QVERIFY(resultOf(view->loadAndWait(service.url(QStringLiteral("/page")), 20s)));
        QCOMPARE(resultOf(view->runScript(QStringLiteral("document.title"), 5s)).toString(), QStringLiteral("ran 42"));
        QCOMPARE(resultOf(view->runScript(QStringLiteral("document.getElementById('p').textContent"), 5s)).toString(),
                 QStringLiteral("lecture"));

        // The page reaches the screen: the middle of the view turns the page's colour.
        const QColor pageColour(200, 30, 40);
        const auto middleColour = [&] {
            const QImage shot = view->widget()->grab().toImage();
            return shot.isNull() ? QColor() : shot.pixelColor(shot.width() / 2, shot.height() * 3 / 4);
        };
        QTRY_COMPARE_WITH_TIMEOUT(middleColour(), pageColour, 15000);

        // The widget goes before the window; the view last.
        view->widget()->setParent(nullptr);
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

int main(int argc, char* argv[])
{
    // Offscreen there is no GPU; on a display the engine picks its own way.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        prepareOffscreenWebEngine();
    else if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    WebEngineLateStartTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_web_engine_late_start.moc"
