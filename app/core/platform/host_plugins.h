#pragma once

#include "core/platform/audio_player.h"
#include "core/platform/file_selector.h"
#include "core/platform/preferences_store.h"
#include "core/platform/secure_store.h"
#include "core/platform/url_launcher.h"
#include "core/platform/web_view.h"

#include <functional>
#include <memory>

class QMainWindow;

namespace qv {

// What the host hands to the App library's entry: factories of the native facilities it carries.
// Header-only, so that host and App share the layout without linking each other.
struct HostPlugins {
    std::function<std::unique_ptr<SecureStore>()> secureStore;
    std::function<std::unique_ptr<PreferencesStore>()> preferences;
    std::function<std::unique_ptr<UrlLauncher>()> urlLauncher;
    std::function<std::unique_ptr<FileSelector>()> fileSelector;
    std::function<std::unique_ptr<AudioPlayer>()> audioPlayer;
    std::function<std::unique_ptr<WebView>()> webView;
};

// The App library's one exported entry, resolved by the host with QLibrary.
// Installs the facilities (each in its own guard), then the app into `window`. Returns 0 on success.
using AppEntryFunction = int (*)(QMainWindow* window, const HostPlugins* plugins);
inline constexpr const char* appEntrySymbol = "quillavernAppEntry";

} // namespace qv
