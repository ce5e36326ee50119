/*
 * Holds the part of the provider container that needs no templates: disposing of entries, and
 * tying each Ref to one build. Once an entry is gone or its generation has moved on, a Ref made
 * for the earlier build can no longer attach anything to it.
 */
#include "core/providers/providers.h"

namespace qv {

namespace {
QPointer<ProviderContainer> g_appContainer;
}

ProviderContainer::ProviderContainer(QObject* parent)
    : QObject(parent)
{
}

ProviderContainer::~ProviderContainer()
{
    // Entries are children; run their clean-up in reverse order of creation before Qt deletes them.
    auto entries = std::move(m_entries);
    // Clean-up that calls disposeEntry now finds no entry, so nothing is deleted twice.
    m_entries.clear();
    for (auto& [key, entry] : entries)
        delete entry;
    if (g_appContainer == this)
        g_appContainer = nullptr;
}

ProviderContainer* ProviderContainer::appContainer()
{
    return g_appContainer.data();
}

void ProviderContainer::setAppContainer(ProviderContainer* container)
{
    g_appContainer = container;
}

void ProviderContainer::report(const char* what, const std::exception_ptr& error)
{
    qDebug().noquote() << "qv:" << what << "failed:" << describeError(error);
}

void ProviderContainer::disposeEntry(const void* key)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    detail::EntryBase* entry = it->second;
    // Erased before the delete, so clean-up cannot look up a half-destroyed entry.
    m_entries.erase(it);
    delete entry;
}

void detail::AutoDisposeEntry::disposeIfUnwatched()
{
    QPointer<AutoDisposeEntry> self(this);
    // Watchers going 1, 0, 1 within one turn keep the entry, since the count is read when the
    // timer fires.
    QTimer::singleShot(0, container, [self] {
        if (self && self->watchers <= 0)
            self->container->disposeEntry(self->key);
    });
}

bool Ref::watchChanges(Notifier* notifier)
{
    if (!isCurrent())
        return false;
    QPointer<detail::EntryBase> entry = m_entry;
    entry->dependencies.push_back(QObject::connect(notifier, &Notifier::changed, entry.data(), [entry] {
        if (entry)
            entry->dependencyChanged();
    }, Qt::QueuedConnection));
    return true;
}

void Ref::onDispose(std::function<void()> callback)
{
    // A stale build's clean-up runs at once, because no entry would run it later.
    if (isCurrent())
        m_entry->onDispose.push_back(std::move(callback));
    else
        callback();
}

ProviderContainer& Ref::container() const
{
    if (!m_container)
        throw StateError(QStringLiteral("provider container is gone"));
    return *m_container;
}

bool Ref::isCurrent() const
{
    return m_entry && m_entry->generation == m_generation;
}

} // namespace qv
