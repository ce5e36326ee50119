#pragma once

#include "core/platform/audio_player.h"
#include "core/platform/file_selector.h"
#include "core/platform/preferences_store.h"
#include "core/platform/secure_store.h"
#include "core/platform/url_launcher.h"
#include "core/platform/web_view.h"

#include <functional>
#include <memory>

namespace qv {

// The registry of the native facilities. The host registers factories for the Qt-backed
// implementations at start-up; tests register in-memory doubles. A facility is created on first use.
class Platform {
public:
    template <class T> using Factory = std::function<std::unique_ptr<T>()>;

    static void registerSecureStore(Factory<SecureStore> factory);
    static void registerPreferences(Factory<PreferencesStore> factory);
    static void registerUrlLauncher(Factory<UrlLauncher> factory);
    static void registerFileSelector(Factory<FileSelector> factory);
    // Audio players are made one per use.
    static void registerAudioPlayer(Factory<AudioPlayer> factory);
    // Web views are made one per shown page; the host's factory starts the web engine on first use.
    static void registerWebView(Factory<WebView> factory);

    // Each throws a StateError when nothing is registered.
    static SecureStore& secureStore();
    static PreferencesStore& preferences();
    static UrlLauncher& urlLauncher();
    static FileSelector& fileSelector();
    static std::unique_ptr<AudioPlayer> createAudioPlayer();
    // A view that trusts for the service what the app's own requests trust (the configured certificate).
    static std::unique_ptr<WebView> createWebView();

    static bool hasSecureStore();
    static bool hasAudioPlayer();
    static bool hasWebView();

    // Drops every facility and factory (tests, between cases).
    static void reset();
};

} // namespace qv
