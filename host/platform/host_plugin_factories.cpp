/*
 * Fills the table of factories through which the App gets its native facilities; each lambda makes
 * a new object when it is called.
 */
#include "platform/host_plugin_factories.h"

#include "platform/audio_player_loader.h"
#include "platform/desktop_url_launcher.h"
#include "platform/dialog_file_selector.h"
#include "platform/keychain_secure_store.h"
#include "platform/settings_preferences_store.h"
#include "platform/web_view_loader.h"

#include <QPointer>
#include <QWidget>

namespace qv {

HostPlugins makeHostPlugins(QWidget* window)
{
    HostPlugins plugins;
    plugins.secureStore = [] { return std::make_unique<KeychainSecureStore>(); };
    plugins.preferences = [] { return std::make_unique<SettingsPreferencesStore>(); };
    plugins.urlLauncher = [] { return std::make_unique<DesktopUrlLauncher>(); };
    // The factory may be called after the window has gone: the QPointer is then null and the
    // dialog gets no parent, where a raw pointer would dangle.
    plugins.fileSelector = [w = QPointer<QWidget>(window)] { return std::make_unique<DialogFileSelector>(w); };
    plugins.audioPlayer = [] { return createModuleAudioPlayer(); };
    plugins.webView = [] { return createWebEngineView(); };
    return plugins;
}

} // namespace qv
