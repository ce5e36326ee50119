/*
 * Keeps a list of entries beside the widgets of a QStackedWidget and shows the page of the last
 * one. push() takes over a page and hands back a completion, which finishes when the page goes
 * through removeFrom(), is deleted by other code, or goes down with the navigator. Pages taken out
 * by removeFrom() stay children of the navigator until the event loop deletes them, so a property
 * marks them as removed in the meantime.
 */
#include "core/routing/navigator.h"

#include "core/ui/snack_bar.h"

#include <QVariant>

namespace qv {

namespace {
constexpr const char* removedProperty = "qvRemovedPage";
} // namespace

Navigator::Navigator(QWidget* parent)
    : QStackedWidget(parent)
{
    // Snack bars of its pages stand at the bottom of the navigator, above the navigation bar.
    setProperty(SnackBar::hostProperty, true);
}

Navigator::~Navigator()
{
    // The pages are deleted after this body, with the widget's children; they no longer report here.
    for (auto& entry : m_entries) {
        if (entry.page) {
            entry.page->setProperty(removedProperty, true);
            // Otherwise the slot connected in push() would run during the children's deletion,
            // when m_entries is already gone.
            disconnect(entry.page, &QObject::destroyed, this, nullptr);
        }
        entry.closed->finish();
    }
}

int Navigator::depth() const
{
    return int(m_entries.size());
}

QWidget* Navigator::top() const
{
    return m_entries.empty() ? nullptr : m_entries.back().page.data();
}

QWidget* Navigator::pageAt(int index) const
{
    if (index < 0 || index >= depth())
        return nullptr;
    return m_entries[size_t(index)].page.data();
}

QString Navigator::locationAt(int index) const
{
    if (index < 0 || index >= depth())
        return {};
    return m_entries[size_t(index)].location;
}

// Climbs from the widget to the direct child of this navigator that holds it, so a button inside
// the second page gives 1. The climb ends at a window: a dialog opened over a page is not part of
// it.
int Navigator::indexOf(const QWidget* widget) const
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->parentWidget() == this) {
            for (int i = 0; i < depth(); ++i) {
                if (m_entries[size_t(i)].page == w)
                    return i;
            }
            // A removed page is still a child here while it waits for deletion, but has no entry.
            return -1;
        }
        if (w->isWindow())
            return -1;
    }
    return -1;
}

QString Navigator::location() const
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (!it->location.isEmpty())
            return it->location;
    }
    return {};
}

std::shared_ptr<detail::Completion> Navigator::push(std::unique_ptr<QWidget> page, QString location)
{
    QWidget* widget = page.release();
    auto closed = std::make_shared<detail::Completion>();
    m_entries.push_back({widget, std::move(location), closed});
    addWidget(widget);
    setCurrentWidget(widget);
    // A page deleted by somebody else leaves the stack too.
    connect(widget, &QObject::destroyed, this, [this, widget] {
        for (int i = 0; i < depth(); ++i) {
            // The QPointer may already be cleared when the signal arrives, so an empty entry
            // matches as well as the address.
            if (m_entries[size_t(i)].page.isNull() || m_entries[size_t(i)].page == widget) {
                m_entries[size_t(i)].closed->finish();
                m_entries.erase(m_entries.begin() + i);
                if (QWidget* now = top())
                    setCurrentWidget(now);
                Q_EMIT topChanged();
                return;
            }
        }
    });
    Q_EMIT topChanged();
    return closed;
}

void Navigator::removeFrom(int index)
{
    if (index < 0 || index >= depth())
        return;
    std::vector<Entry> removed(m_entries.begin() + index, m_entries.end());
    // The list shrinks before any completion finishes, so code that a completion resumes finds
    // only the remaining pages.
    m_entries.erase(m_entries.begin() + index, m_entries.end());
    if (QWidget* now = top())
        setCurrentWidget(now);
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
        if (QWidget* page = it->page) {
            page->setProperty(removedProperty, true);
            disconnect(page, &QObject::destroyed, this, nullptr);
            removeWidget(page);
            page->hide();
            // Later, since the page may be the one whose code asked for its removal.
            page->deleteLater();
        }
        it->closed->finish();
    }
    Q_EMIT topChanged();
}

bool Navigator::isRemoved(const QWidget* page)
{
    return page && page->property(removedProperty).toBool();
}

} // namespace qv
