// The App library's one exported entry: takes over the host's native facilities, then installs the
// app into the host's window.
#include "core/errors.h"
#include "core/platform/host_plugins.h"
#include "core/platform/platform.h"
#include "quillavern_app.h"

#include <QDebug>
#include <QMainWindow>

#include <exception>
#include <string_view>
#include <type_traits>

namespace qv {

namespace {

// Rethrows the stored exception to find its type, so `error` must not be null. AppError is tried
// first to get its own text, and the last clause covers thrown values outside std::exception.
QString describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppError& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

// The host reports failures with standard exceptions (it cannot make the App's); the App sees
// StateErrors, as from every other facility.
[[noreturn]] void rethrowAsStateError(const std::exception_ptr& error)
{
    // An AppError keeps its own type and text; anything else is replaced by a StateError that
    // carries the text from describe().
    try {
        std::rethrow_exception(error);
    } catch (const AppError&) {
        throw;
    } catch (...) {
        throw StateError(describe(error));
    }
}

// Wraps the host's secure store, which it owns, and forwards each call to it. Failures leave as
// App errors, whatever the host threw.
class GuardedSecureStore : public SecureStore {
public:
    explicit GuardedSecureStore(std::unique_ptr<SecureStore> inner)
        : m_inner(std::move(inner))
    {
    }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        std::optional<QString> value;
        // The failure is carried out of the handler and converted once the handler has ended.
        // `value` is still empty then, but it is not returned, because rethrowAsStateError does
        // not come back.
        std::exception_ptr error;
        try {
            value = co_await m_inner->read(std::move(key));
        } catch (...) {
            error = std::current_exception();
        }
        if (error)
            rethrowAsStateError(error);
        co_return value;
    }

    QCoro::Task<void> write(QString key, QString value) override
    {
        std::exception_ptr error;
        try {
            co_await m_inner->write(std::move(key), std::move(value));
        } catch (...) {
            error = std::current_exception();
        }
        if (error)
            rethrowAsStateError(error);
    }

    QCoro::Task<void> remove(QString key) override
    {
        std::exception_ptr error;
        try {
            co_await m_inner->remove(std::move(key));
        } catch (...) {
            error = std::current_exception();
        }
        if (error)
            rethrowAsStateError(error);
    }

private:
    std::unique_ptr<SecureStore> m_inner;
};

// The synchronous counterpart of GuardedSecureStore: nothing is awaited here, so each failure is
// converted right inside its handler.
class GuardedPreferences : public PreferencesStore {
public:
    explicit GuardedPreferences(std::unique_ptr<PreferencesStore> inner)
        : m_inner(std::move(inner))
    {
    }

    std::optional<QString> value(const QString& key) const override
    {
        try {
            return m_inner->value(key);
        } catch (...) {
            // Being [[noreturn]], this call also ends the path that has no value to return.
            rethrowAsStateError(std::current_exception());
        }
    }
    void setValue(const QString& key, const QString& value) override
    {
        try {
            m_inner->setValue(key, value);
        } catch (...) {
            rethrowAsStateError(std::current_exception());
        }
    }
    void remove(const QString& key) override
    {
        try {
            m_inner->remove(key);
        } catch (...) {
            rethrowAsStateError(std::current_exception());
        }
    }

private:
    std::unique_ptr<PreferencesStore> m_inner;
};

// The choice is made at compile time from T. Only the two stores get a wrapper; the other
// facilities pass through unchanged, so for them just the creation is covered, by guardedFactory.
template <class T> std::unique_ptr<T> guarded(std::unique_ptr<T> facility)
{
    if constexpr (std::is_same_v<T, SecureStore>)
        return std::make_unique<GuardedSecureStore>(std::move(facility));
    else if constexpr (std::is_same_v<T, PreferencesStore>)
        return std::make_unique<GuardedPreferences>(std::move(facility));
    else
        return facility;
}

// A factory that fails when the facility is first used leaves it unavailable (a StateError for
// that use), never an exception of the host's kind.
template <class T> Platform::Factory<T> guardedFactory(const char* name, Platform::Factory<T> factory)
{
    // The factory is moved into the lambda, but `name` stays a bare pointer and must outlive the
    // registration. The string literals passed by registerPlugins do.
    return [name, factory = std::move(factory)]() -> std::unique_ptr<T> {
        std::unique_ptr<T> facility;
        try {
            facility = factory();
        } catch (...) {
            // The host's reason goes to the log only; the StateError names just the facility.
            const QString reason = describe(std::current_exception());
            qWarning().noquote() << QStringLiteral("Quillavern: the %1 could not be created: %2")
                                        .arg(QLatin1String(name), reason);
            throw StateError(QStringLiteral("%1 could not be created").arg(QLatin1String(name)));
        }
        // A factory may return null without throwing. That null is handed on as it is, since a
        // wrapper around it would look like a working facility and fail on first use.
        return facility ? guarded(std::move(facility)) : nullptr;
    };
}

// Handles each facility on its own: an empty factory or a failed registration is logged and
// swallowed, so the ones after it are still registered. The factory itself does not run here, only
// when the facility is asked for.
template <class T, class Register>
void registerGuarded(const char* name, const Platform::Factory<T>& factory, Register registerFactory)
{
    try {
        if (!factory) {
            qWarning().noquote() << QStringLiteral("Quillavern: the host has no %1").arg(QLatin1String(name));
            return;
        }
        registerFactory(guardedFactory(name, factory));
    } catch (...) {
        qWarning().noquote() << QStringLiteral("Quillavern: registering the %1 failed: %2")
                                    .arg(QLatin1String(name), describe(std::current_exception()));
    }
}

void registerPlugins(const HostPlugins& plugins)
{
    registerGuarded("audio player", plugins.audioPlayer, &Platform::registerAudioPlayer);
    registerGuarded("file selector", plugins.fileSelector, &Platform::registerFileSelector);
    registerGuarded("secure store", plugins.secureStore, &Platform::registerSecureStore);
    registerGuarded("preferences store", plugins.preferences, &Platform::registerPreferences);
    registerGuarded("URL launcher", plugins.urlLauncher, &Platform::registerUrlLauncher);
    registerGuarded("web view", plugins.webView, &Platform::registerWebView);
}

} // namespace

} // namespace qv

// C linkage keeps the exported name unmangled, so it can be looked up as plain text. The window is
// required, the facilities are not. They are registered before installRoot, because building the
// root already reads providers that may need them. The result is 0 on success and 1 when there is
// no window or the start failed; an exception from installRoot is logged and does not reach the
// host.
extern "C" Q_DECL_EXPORT int quillavernAppEntry(QMainWindow* window, const qv::HostPlugins* plugins)
{
    if (!window) {
        qCritical("Quillavern: the App needs a window");
        return 1;
    }
    if (plugins)
        qv::registerPlugins(*plugins);
    else
        qWarning("Quillavern: the host handed over no facilities");
    try {
        qv::installRoot(window);
    } catch (...) {
        qCritical().noquote() << QStringLiteral("Quillavern: the App could not start: %1")
                                     .arg(qv::describe(std::current_exception()));
        return 1;
    }
    return 0;
}

// These two checks tie the entry to its declared function type and symbol name: changing one side
// alone stops the build instead of failing when the host looks the entry up.
static_assert(std::is_same_v<decltype(&quillavernAppEntry), qv::AppEntryFunction>);
static_assert(std::string_view(qv::appEntrySymbol) == "quillavernAppEntry");
