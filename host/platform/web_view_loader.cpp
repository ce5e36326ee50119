#include "platform/web_view_loader.h"

#include "platform/module_loader.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>

// Qt Gui's setter of the application's shared GL context (exported, but declared in a private
// header only): what Qt::AA_ShareOpenGLContexts has the application make at start-up.
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace qv {

namespace {

using CreateWebView = WebView* (*)();
constexpr const char* createSymbol = "quillavernCreateWebView";

QOpenGLContext* g_shareContext = nullptr;

void dropShareContext()
{
    qt_gl_set_global_share_context(nullptr);
    delete g_shareContext;
    g_shareContext = nullptr;
}

// The web engine composites through a GL context shared with the application's, and crashes
// without one when it is loaded after the application was made. The program does not make it at
// start-up (that loads the system's GL driver before the first frame): it is made here, when the
// first page needs the engine. Where GL does not work the context stays invalid and the engine
// draws without the GPU.
void prepareShareContext()
{
    if (QOpenGLContext::globalShareContext())
        return;
    g_shareContext = new QOpenGLContext;
    g_shareContext->setFormat(QSurfaceFormat::defaultFormat());
    g_shareContext->create();
    qt_gl_set_global_share_context(g_shareContext);
    qAddPostRoutine(dropShareContext);
}

} // namespace

QString webEngineModulePath()
{
    return moduleBesideProgram(QString::fromUtf8(QV_WEBENGINE_MODULE_FILE));
}

std::unique_ptr<WebView> createWebEngineView(const QString& moduleFile)
{
    prepareShareContext();
    const auto create = reinterpret_cast<CreateWebView>(moduleEntry(moduleFile, createSymbol, "web engine"));
    return std::unique_ptr<WebView>(create());
}

} // namespace qv
