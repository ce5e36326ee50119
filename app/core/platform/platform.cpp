/*
 * Keeps one registry of factories for the whole process and hands out the facilities they make.
 * The stores, the launcher and the file selector are shared: a Slot makes one instance on first
 * use and returns references to it. Audio players and web views are made anew on every call and
 * belong to the caller. A factory has to be registered before its facility is asked for, otherwise
 * the call throws a StateError.
 */
#include "core/platform/platform.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/network/service_trust.h"

namespace qv {

namespace {

template <class T> struct Slot {
    Platform::Factory<T> factory;
    std::unique_ptr<T> instance;

    T& get(const char* name)
    {
        // The instance is stored only when the factory returns one. After a throw or a null result
        // the slot stays empty, so the next call runs the factory again.
        if (!instance) {
            if (!factory)
                throw StateError(QStringLiteral("%1 is not available").arg(QLatin1String(name)));
            instance = factory();
            if (!instance)
                throw StateError(QStringLiteral("%1 could not be created").arg(QLatin1String(name)));
        }
        return *instance;
    }
    void set(Platform::Factory<T> f)
    {
        factory = std::move(f);
        // The next get() builds from the new factory. References returned by earlier calls end
        // with the old instance, so callers must not hold them across a new registration.
        instance.reset();
    }
};

struct Registry {
    Slot<SecureStore> secureStore;
    Slot<PreferencesStore> preferences;
    Slot<UrlLauncher> urlLauncher;
    Slot<FileSelector> fileSelector;
    Platform::Factory<AudioPlayer> audioPlayer;
    Platform::Factory<WebView> webView;
};

template <class T> std::unique_ptr<T> createFrom(const Platform::Factory<T>& factory, const char* name)
{
    if (!factory)
        throw StateError(QStringLiteral("%1 is not available").arg(QLatin1String(name)));
    // Unlike Slot::get, nothing is remembered here: two calls give two independent objects.
    auto made = factory();
    if (!made)
        throw StateError(QStringLiteral("%1 could not be created").arg(QLatin1String(name)));
    return made;
}

Registry& registry()
{
    // Built on the first call, so a registration made during static initialisation still finds it.
    static Registry r;
    return r;
}

} // namespace

void Platform::registerSecureStore(Factory<SecureStore> factory)
{
    registry().secureStore.set(std::move(factory));
}

void Platform::registerPreferences(Factory<PreferencesStore> factory)
{
    registry().preferences.set(std::move(factory));
}

void Platform::registerUrlLauncher(Factory<UrlLauncher> factory)
{
    registry().urlLauncher.set(std::move(factory));
}

void Platform::registerFileSelector(Factory<FileSelector> factory)
{
    registry().fileSelector.set(std::move(factory));
}

void Platform::registerAudioPlayer(Factory<AudioPlayer> factory)
{
    registry().audioPlayer = std::move(factory);
}

SecureStore& Platform::secureStore()
{
    return registry().secureStore.get("secure store");
}

PreferencesStore& Platform::preferences()
{
    return registry().preferences.get("preferences store");
}

UrlLauncher& Platform::urlLauncher()
{
    return registry().urlLauncher.get("URL launcher");
}

FileSelector& Platform::fileSelector()
{
    return registry().fileSelector.get("file selector");
}

void Platform::registerWebView(Factory<WebView> factory)
{
    registry().webView = std::move(factory);
}

std::unique_ptr<AudioPlayer> Platform::createAudioPlayer()
{
    return createFrom(registry().audioPlayer, "audio player");
}

std::unique_ptr<WebView> Platform::createWebView()
{
    // The trust has to be in place before the first load, so it is set before the caller receives
    // the view.
    auto view = createFrom(registry().webView, "web view");
    // Every view shows the service's pages, so each trusts what the app's own requests trust.
    view->setServiceTrust({config().baseUrl, trustedServiceCertificates()});
    return view;
}

bool Platform::hasSecureStore()
{
    // Answers without creating the store, so true does not promise that secureStore() will
    // succeed.
    return bool(registry().secureStore.factory) || bool(registry().secureStore.instance);
}

bool Platform::hasAudioPlayer()
{
    return bool(registry().audioPlayer);
}

bool Platform::hasWebView()
{
    return bool(registry().webView);
}

void Platform::reset()
{
    // Destroys the shared instances, so references to them end here; players and views already
    // handed out live on with their owners.
    registry() = Registry{};
}

} // namespace qv
