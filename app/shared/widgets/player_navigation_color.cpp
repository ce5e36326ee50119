/*
 * Holds one colour together with its owner and a count of publications. Publishing takes effect at
 * once, while releasing waits for a zero timer and then checks that nothing has changed hands.
 */
#include "shared/widgets/player_navigation_color.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace qv {

PlayerNavigationColor& PlayerNavigationColor::instance()
{
    static PlayerNavigationColor color;
    return color;
}

void PlayerNavigationColor::publish(const QObject* owner, const QColor& color)
{
    ++m_publications;
    m_owner = owner;
    set(color);
}

void PlayerNavigationColor::release(const QObject* owner)
{
    const int publication = m_publications;
    // The next frame is asked for now; the zero timer runs once the posted repaints have been handled.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            window->update();
    }
    QTimer::singleShot(0, this, [this, publication, owner] {
        // The count catches what the address cannot: if the count was 5 at the release and a new
        // page at the same address publishes, it is 6 and the colour stays.
        if (m_publications != publication || m_owner != owner)
            return;
        m_owner = nullptr;
        set(std::nullopt);
    });
}

void PlayerNavigationColor::set(std::optional<QColor> color)
{
    // Listeners hear only of real changes; publishing the same colour again still updates the
    // owner and count.
    if (m_value == color)
        return;
    m_value = color;
    Q_EMIT changed(m_value);
}

void publishPlayerNavigationColor(const QObject* owner, const QColor& color)
{
    PlayerNavigationColor::instance().publish(owner, color);
}

void releasePlayerNavigationColor(const QObject* owner)
{
    PlayerNavigationColor::instance().release(owner);
}

} // namespace qv
