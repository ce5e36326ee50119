#pragma once

#include "core/async.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/providers/async_value.h"
#include "core/providers/notifier.h"

#include <QDebug>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qv {

class ProviderContainer;
class Ref;

// A plain provider: built once, on first read, and kept for the container's life.
template <class T> class Provider {
public:
    using Value = T;
    using Create = std::function<T(Ref&)>;
    explicit Provider(Create create)
        : create(std::move(create))
    {
    }
    Create create;
};

// A notifier provider: one `Notifier` object for the container's life.
template <class N> class NotifierProvider {
public:
    using Create = std::function<std::shared_ptr<N>(Ref&)>;
    explicit NotifierProvider(Create create)
        : create(std::move(create))
    {
    }
    Create create;
};

// An auto-disposing notifier provider: its `Notifier` lives while somebody watches it (a listener,
// or a provider that watches it) and is dropped with its last watcher, so the next read starts
// again from the notifier's initial state. A read alone does not keep it.
template <class N> class AutoDisposeNotifierProvider {
public:
    using Create = std::function<std::shared_ptr<N>(Ref&)>;
    explicit AutoDisposeNotifierProvider(Create create)
        : create(std::move(create))
    {
    }
    Create create;
};

struct FutureOptions {
    // A failed load is retried (see AppConfig::pageData), unless the failure is a program error.
    bool retry = true;
};

// An auto-disposing future provider: loaded when first listened to, dropped with its last
// listener, rebuilt on invalidation and when a watched notifier changes.
template <class T> class FutureProvider {
public:
    using Value = T;
    using Create = std::function<QCoro::Task<T>(Ref&)>;
    explicit FutureProvider(Create create, FutureOptions options = {})
        : create(std::move(create))
        , options(options)
    {
    }
    Create create;
    FutureOptions options;
};

namespace detail {

class EntryBase : public QObject {
    Q_OBJECT
public:
    explicit EntryBase(ProviderContainer* container)
        : container(container)
    {
    }
    ~EntryBase() override { runDisposers(); }

    void runDisposers()
    {
        for (auto& c : dependencies)
            QObject::disconnect(c);
        dependencies.clear();
        auto disposers = std::move(onDispose);
        onDispose.clear();
        for (auto it = disposers.rbegin(); it != disposers.rend(); ++it)
            (*it)();
    }

    // Called when a watched notifier changes.
    virtual void dependencyChanged() {}

    ProviderContainer* container;
    // Future entries count their builds; a Ref belongs to one build.
    quint64 generation = 0;
    std::vector<std::function<void()>> onDispose;
    std::vector<QMetaObject::Connection> dependencies;

Q_SIGNALS:
    void changed();
};

// An entry that lives while somebody watches it: dropped at the next turn of the loop after its
// last watcher went (so a page that replaces its watcher keeps the value).
class AutoDisposeEntry : public EntryBase {
public:
    AutoDisposeEntry(ProviderContainer* container, const void* key)
        : EntryBase(container)
        , key(key)
    {
    }

    void addWatcher() { ++watchers; }
    // Watches until `owner` is destroyed.
    void addWatcher(QObject* owner)
    {
        addWatcher();
        QPointer<AutoDisposeEntry> self(this);
        QObject::connect(owner, &QObject::destroyed, this, [self] {
            if (self)
                self->removeWatcher();
        });
    }
    void removeWatcher()
    {
        if (--watchers <= 0)
            disposeIfUnwatched();
    }
    void disposeIfUnwatched();

    const void* key;
    int watchers = 0;
};

} // namespace detail

// What a provider's builder sees: read other providers, watch notifiers, register clean-up.
class Ref {
public:
    Ref(ProviderContainer* container, QPointer<detail::EntryBase> entry, quint64 generation)
        : m_container(container)
        , m_entry(std::move(entry))
        , m_generation(generation)
    {
    }

    template <class T> T read(const Provider<T>& provider);
    template <class N> std::shared_ptr<N> read(const NotifierProvider<N>& provider);
    template <class N> std::shared_ptr<N> read(const AutoDisposeNotifierProvider<N>& provider);
    // Reads the notifier and rebuilds the provider being built whenever it changes.
    template <class N> std::shared_ptr<N> watch(const NotifierProvider<N>& provider);
    // The same, and keeps the notifier alive as long as the provider being built keeps this build.
    template <class N> std::shared_ptr<N> watch(const AutoDisposeNotifierProvider<N>& provider);
    // Reads a part of the notifier's state and rebuilds the provider being built only when that
    // part changes (e.g. the signed-in user's id, not every step of the session state).
    template <class N, class Select>
    auto watchSelect(const NotifierProvider<N>& provider, Select select) -> decltype(select(std::declval<N&>()));
    void onDispose(std::function<void()> callback);

    ProviderContainer& container() const;
    // False once the build this Ref was given to has been replaced or disposed.
    bool isCurrent() const;

private:
    friend class ProviderContainer;
    // Rebuilds the provider being built when `notifier` changes; false when this build is stale.
    bool watchChanges(Notifier* notifier);
    QPointer<ProviderContainer> m_container;
    QPointer<detail::EntryBase> m_entry;
    quint64 m_generation;
};

// The app's one container of providers (tests make their own).
class ProviderContainer : public QObject {
    Q_OBJECT
public:
    explicit ProviderContainer(QObject* parent = nullptr);
    ~ProviderContainer() override;

    // The container the app runs under (set by the entry); nullptr outside the app.
    static ProviderContainer* appContainer();
    static void setAppContainer(ProviderContainer* container);

    template <class T> T read(const Provider<T>& provider)
    {
        return plainEntry(provider).value;
    }

    template <class N> std::shared_ptr<N> read(const NotifierProvider<N>& provider)
    {
        return notifierEntry(provider).value;
    }

    // An auto-disposing notifier; a read alone does not keep it beyond this turn of the loop.
    template <class N> std::shared_ptr<N> read(const AutoDisposeNotifierProvider<N>& provider)
    {
        auto& entry = autoNotifierEntry(provider);
        std::shared_ptr<N> notifier = entry.value;
        if (entry.watchers <= 0)
            entry.disposeIfUnwatched();
        return notifier;
    }

    // Calls `callback` with the notifier after each change, until `owner` is destroyed.
    template <class N> void listen(const NotifierProvider<N>& provider, QObject* owner, std::function<void(N&)> callback)
    {
        listenTo(notifierEntry(provider).value, owner, std::move(callback));
    }

    // The same; the notifier lives at least as long as `owner`.
    template <class N>
    void listen(const AutoDisposeNotifierProvider<N>& provider, QObject* owner, std::function<void(N&)> callback)
    {
        auto& entry = autoNotifierEntry(provider);
        entry.addWatcher(owner);
        listenTo(entry.value, owner, std::move(callback));
    }

    // Calls `callback` with the provider's state now and after each change, until `owner` is
    // destroyed; the provider is loaded while somebody listens.
    template <class T>
    void listen(const FutureProvider<T>& provider, QObject* owner, std::function<void(const AsyncValue<T>&)> callback)
    {
        auto& entry = futureEntry(provider);
        entry.addWatcher(owner);
        QPointer<FutureEntry<T>> guard(&entry);
        QObject::connect(&entry, &detail::EntryBase::changed, owner, [guard, callback] {
            try {
                if (guard)
                    callback(guard->state);
            } catch (...) {
                report("listener", std::current_exception());
            }
        });
        callback(entry.state);
    }

    // The provider's current state (loading when nobody has started it).
    template <class T> AsyncValue<T> peek(const FutureProvider<T>& provider) const
    {
        auto it = m_entries.find(&provider);
        if (it == m_entries.end())
            return AsyncValue<T>::loading();
        return static_cast<FutureEntry<T>*>(it->second)->state;
    }

    // Awaits the provider's next settled value (data or error); keeps it alive meanwhile.
    template <class T> QCoro::Task<T> future(const FutureProvider<T>& provider)
    {
        return awaitFuture<T>(this, &provider);
    }

    // Drops the provider's value: rebuilt at once for its listeners, otherwise disposed.
    template <class T> void invalidate(const FutureProvider<T>& provider)
    {
        auto it = m_entries.find(&provider);
        if (it == m_entries.end())
            return;
        static_cast<FutureEntry<T>*>(it->second)->invalidate();
    }

    // Replaces a provider's builder in this container (tests), before its first read.
    template <class P> void overrideProvider(const P& provider, typename P::Create create)
    {
        m_overrides[&provider] = std::make_shared<typename P::Create>(std::move(create));
    }

    // Notes a failure of a listener or builder that nobody awaits (debug console only).
    static void report(const char* what, const std::exception_ptr& error);

private:
    friend class Ref;
    friend class detail::AutoDisposeEntry;

    template <class N> static void listenTo(std::shared_ptr<N> notifier, QObject* owner, std::function<void(N&)> callback)
    {
        // A listener's failure is reported here: it must not end the notifier's own operation.
        QObject::connect(notifier.get(), &Notifier::changed, owner, [notifier, callback = std::move(callback)] {
            try {
                callback(*notifier);
            } catch (...) {
                report("listener", std::current_exception());
            }
        });
    }

    // Each entry runs its clean-up before its value goes, so a disposer may still use the value.
    template <class T> class PlainEntry : public detail::EntryBase {
    public:
        using detail::EntryBase::EntryBase;
        ~PlainEntry() override { runDisposers(); }
        T value{};
    };

    template <class N> class NotifierEntry : public detail::EntryBase {
    public:
        using detail::EntryBase::EntryBase;
        ~NotifierEntry() override { runDisposers(); }
        std::shared_ptr<N> value;
    };

    template <class N> class AutoNotifierEntry : public detail::AutoDisposeEntry {
    public:
        using detail::AutoDisposeEntry::AutoDisposeEntry;
        ~AutoNotifierEntry() override { runDisposers(); }
        std::shared_ptr<N> value;
    };

    template <class T> class FutureEntry : public detail::AutoDisposeEntry {
    public:
        FutureEntry(ProviderContainer* container, const void* key, typename FutureProvider<T>::Create create,
                    FutureOptions options)
            : detail::AutoDisposeEntry(container, key)
            , create(std::move(create))
            , options(options)
        {
        }
        ~FutureEntry() override { runDisposers(); }

        void start()
        {
            runDisposers();
            const quint64 generation = ++this->generation;
            state = AsyncValue<T>::loading(state.value());
            auto ref = std::make_shared<Ref>(container, QPointer<detail::EntryBase>(this), generation);
            fireAndForget(run(QPointer<FutureEntry>(this), ref, generation), "provider load");
        }

        void invalidate()
        {
            retries = 0;
            if (watchers > 0) {
                start();
                Q_EMIT changed();
            } else {
                container->disposeEntry(key);
            }
        }

        void dependencyChanged() override { invalidate(); }

        static QCoro::Task<void> run(QPointer<FutureEntry> self, std::shared_ptr<Ref> ref, quint64 generation)
        {
            std::optional<T> value;
            std::exception_ptr error;
            try {
                value = co_await self->create(*ref);
            } catch (...) {
                error = std::current_exception();
            }
            if (!self || self->generation != generation)
                co_return;
            if (error) {
                const auto& cfg = config().pageData;
                if (self->options.retry && !isProgramError(error) && self->retries < cfg.maxRetries) {
                    auto delay = cfg.firstRetryDelay * (1LL << std::min(self->retries, 20));
                    if (delay > cfg.maxRetryDelay)
                        delay = cfg.maxRetryDelay;
                    ++self->retries;
                    // Stays loading while the retry is pending.
                    QTimer::singleShot(delay, self.data(), [self, generation] {
                        if (self && self->generation == generation) {
                            const int r = self->retries;
                            self->start();
                            self->retries = r;
                        }
                    });
                    co_return;
                }
                self->retries = 0;
                self->state = AsyncValue<T>::failure(error);
            } else {
                self->retries = 0;
                self->state = AsyncValue<T>::data(std::move(*value));
            }
            Q_EMIT self->changed();
        }

        typename FutureProvider<T>::Create create;
        FutureOptions options;
        AsyncValue<T> state = AsyncValue<T>::loading();
        int retries = 0;
    };

    template <class P> typename P::Create builderOf(const P& provider) const
    {
        auto it = m_overrides.find(&provider);
        if (it != m_overrides.end())
            return *std::static_pointer_cast<typename P::Create>(it->second);
        return provider.create;
    }

    template <class T> PlainEntry<T>& plainEntry(const Provider<T>& provider)
    {
        if (auto it = m_entries.find(&provider); it != m_entries.end())
            return *static_cast<PlainEntry<T>*>(it->second);
        auto* entry = new PlainEntry<T>(this);
        entry->setParent(this);
        m_entries[&provider] = entry;
        Ref ref(this, QPointer<detail::EntryBase>(entry), 0);
        try {
            entry->value = builderOf(provider)(ref);
        } catch (...) {
            m_entries.erase(&provider);
            delete entry;
            throw;
        }
        return *entry;
    }

    template <class N> NotifierEntry<N>& notifierEntry(const NotifierProvider<N>& provider)
    {
        if (auto it = m_entries.find(&provider); it != m_entries.end())
            return *static_cast<NotifierEntry<N>*>(it->second);
        return buildEntry(provider, new NotifierEntry<N>(this));
    }

    template <class N> AutoNotifierEntry<N>& autoNotifierEntry(const AutoDisposeNotifierProvider<N>& provider)
    {
        if (auto it = m_entries.find(&provider); it != m_entries.end())
            return *static_cast<AutoNotifierEntry<N>*>(it->second);
        return buildEntry(provider, new AutoNotifierEntry<N>(this, &provider));
    }

    // Registers `entry` for `provider` and gives it the provider's value (built once).
    template <class P, class E> E& buildEntry(const P& provider, E* entry)
    {
        entry->setParent(this);
        m_entries[&provider] = entry;
        Ref ref(this, QPointer<detail::EntryBase>(entry), 0);
        try {
            entry->value = builderOf(provider)(ref);
        } catch (...) {
            m_entries.erase(&provider);
            delete entry;
            throw;
        }
        return *entry;
    }

    template <class T> FutureEntry<T>& futureEntry(const FutureProvider<T>& provider)
    {
        if (auto it = m_entries.find(&provider); it != m_entries.end())
            return *static_cast<FutureEntry<T>*>(it->second);
        auto* entry = new FutureEntry<T>(this, &provider, builderOf(provider), provider.options);
        entry->setParent(this);
        m_entries[&provider] = entry;
        entry->start();
        return *entry;
    }

    template <class T> static QCoro::Task<T> awaitFuture(ProviderContainer* self, const FutureProvider<T>* provider)
    {
        QPointer<ProviderContainer> container(self);
        // A private listener keeps the provider alive while it is awaited.
        auto holder = std::make_unique<QObject>();
        auto& entry = self->futureEntry(*provider);
        entry.addWatcher(holder.get());
        QPointer<FutureEntry<T>> guard(&entry);
        while (guard && guard->state.isLoading())
            co_await qCoro(guard.data(), &detail::EntryBase::changed);
        if (!guard)
            throw StateError(QStringLiteral("provider disposed"));
        const AsyncValue<T> state = guard->state;
        holder.reset();
        if (state.hasError())
            std::rethrow_exception(state.error());
        co_return *state.value();
    }

    void disposeEntry(const void* key);

    std::unordered_map<const void*, detail::EntryBase*> m_entries;
    std::unordered_map<const void*, std::shared_ptr<void>> m_overrides;
};

template <class T> T Ref::read(const Provider<T>& provider)
{
    return container().read(provider);
}

template <class N> std::shared_ptr<N> Ref::read(const NotifierProvider<N>& provider)
{
    return container().read(provider);
}

template <class N> std::shared_ptr<N> Ref::read(const AutoDisposeNotifierProvider<N>& provider)
{
    return container().read(provider);
}

template <class N> std::shared_ptr<N> Ref::watch(const NotifierProvider<N>& provider)
{
    auto notifier = container().read(provider);
    watchChanges(notifier.get());
    return notifier;
}

template <class N> std::shared_ptr<N> Ref::watch(const AutoDisposeNotifierProvider<N>& provider)
{
    auto& watched = container().autoNotifierEntry(provider);
    std::shared_ptr<N> notifier = watched.value;
    if (watchChanges(notifier.get())) {
        watched.addWatcher();
        // Until this build is replaced or disposed.
        QPointer<detail::AutoDisposeEntry> guard(&watched);
        m_entry->onDispose.push_back([guard] {
            if (guard)
                guard->removeWatcher();
        });
    } else if (watched.watchers <= 0) {
        watched.disposeIfUnwatched();
    }
    return notifier;
}

template <class N, class Select>
auto Ref::watchSelect(const NotifierProvider<N>& provider, Select select) -> decltype(select(std::declval<N&>()))
{
    auto notifier = container().read(provider);
    auto selected = select(*notifier);
    if (isCurrent()) {
        QPointer<detail::EntryBase> entry = m_entry;
        std::weak_ptr<N> weak = notifier;
        entry->dependencies.push_back(QObject::connect(
            notifier.get(), &Notifier::changed, entry.data(),
            [entry, weak, select, selected] {
                auto current = weak.lock();
                if (entry && current && !(select(*current) == selected))
                    entry->dependencyChanged();
            },
            Qt::QueuedConnection));
    }
    return selected;
}

} // namespace qv
