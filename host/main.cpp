// The Quillavern program: the application, its one window and the native facilities; everything
// else lives in the App library, which is loaded from beside the program (or the bundle's Frameworks).
#include "main_window.h"
#include "platform/host_plugin_factories.h"
#include "platform/module_loader.h"
#include "platform/web_engine_sandbox.h"
#include "single_instance.h"

#include "core/platform/host_plugins.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLibrary>
#include <QSet>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

// Test-only (the start-up benchmark): prints "PAINTED <class>" when a widget of one of the named
// classes paints for the first time, and ends the program after the first of them.
class FirstPaintReporter : public QObject {
public:
    explicit FirstPaintReporter(const QString& classes)
    {
        for (const QString& name : classes.split(QLatin1Char(','), Qt::SkipEmptyParts))
            m_classes.insert(name.toLatin1());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_reported && watched->isWidgetType()
            && m_classes.contains(QByteArray(watched->metaObject()->className()))) {
            m_reported = true;
            std::printf("PAINTED %s\n", watched->metaObject()->className());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

private:
    QSet<QByteArray> m_classes;
    bool m_reported = false;
};

} // namespace

int main(int argc, char* argv[])
{
    // The web engine reads its sandbox setting when it starts, long after this; as root it has none.
    qv::switchOffWebEngineSandboxForRoot(::geteuid());
    // No Qt::AA_ShareOpenGLContexts: it would create a GL context at start-up and load the system's
    // GL driver before the first frame. The web engine's loader makes the shared context itself,
    // just before the first page needs it.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillavern"));
    std::unique_ptr<FirstPaintReporter> paintReporter;
    if (const QString classes = qEnvironmentVariable("QV_HOST_REPORT_FIRST_PAINT"); !classes.isEmpty()) {
        paintReporter = std::make_unique<FirstPaintReporter>(classes);
        app.installEventFilter(paintReporter.get());
    }
    // Closing the window ends the program; every durable change was written when it happened.
    QApplication::setQuitOnLastWindowClosed(true);

    // A second start of the same user brings the running window forward and ends.
    qv::SingleInstance instance;
    if (!instance.claim())
        return EXIT_SUCCESS;

    QLibrary library(qv::moduleBesideProgram(QString::fromUtf8(QV_APP_LIBRARY_FILE)));
    if (!library.load()) {
        qCritical().noquote() << QStringLiteral("Quillavern: cannot load the App library %1: %2")
                                     .arg(library.fileName(), library.errorString());
        return EXIT_FAILURE;
    }
    const auto entry = reinterpret_cast<qv::AppEntryFunction>(library.resolve(qv::appEntrySymbol));
    if (!entry) {
        qCritical().noquote() << QStringLiteral("Quillavern: the App library %1 has no entry %2")
                                     .arg(library.fileName(), QLatin1String(qv::appEntrySymbol));
        return EXIT_FAILURE;
    }

    qv::MainWindow window;
    QObject::connect(&instance, &qv::SingleInstance::activationRequested, &window, [&window] {
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window.show();
        window.raise();
        window.activateWindow();
    });
    const qv::HostPlugins plugins = qv::makeHostPlugins(&window);
    if (const int result = entry(&window, &plugins); result != 0) {
        qCritical().noquote() << QStringLiteral("Quillavern: the App did not start (%1)").arg(result);
        return result;
    }
    window.show();

    // Test-only: closes the window after the given time, so that a test sees the program end by itself.
    if (const int closeAfter = qEnvironmentVariableIntValue("QV_HOST_EXIT_AFTER_MS"); closeAfter > 0)
        QTimer::singleShot(closeAfter, &window, &QWidget::close);

    return app.exec();
}
