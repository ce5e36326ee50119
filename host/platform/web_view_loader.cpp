#include "platform/web_view_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibrary>

#include <stdexcept>

namespace qv {

namespace {

using CreateWebView = WebView* (*)();
constexpr const char* createSymbol = "quillavernCreateWebView";

} // namespace

QString webEngineModulePath()
{
    QDir dir(QCoreApplication::applicationDirPath());
#if defined(Q_OS_MACOS)
    dir.cd(QStringLiteral("../Frameworks"));
#endif
    return dir.absoluteFilePath(QString::fromUtf8(QV_WEBENGINE_MODULE_FILE));
}

std::unique_ptr<WebView> createWebEngineView(const QString& moduleFile)
{
    // Loaded modules stay loaded for the life of the program: their views may live until its end.
    static QHash<QString, CreateWebView> entries;
    CreateWebView create = entries.value(moduleFile);
    if (!create) {
        QLibrary module(moduleFile);
        if (!module.load())
            throw std::runtime_error("cannot load the web engine: " + module.errorString().toStdString());
        create = reinterpret_cast<CreateWebView>(module.resolve(createSymbol));
        if (!create)
            throw std::runtime_error("the web engine module has no entry");
        entries.insert(moduleFile, create);
    }
    return std::unique_ptr<WebView>(create());
}

} // namespace qv
