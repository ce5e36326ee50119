#pragma once

#include <QColor>
#include <QObject>

#include <optional>

namespace qv {

// The colour that the listening player wants for the navigation bar while the listening branch is
// shown; none means the bar's normal colour. Process-wide; the navigation shell follows `changed`.
class PlayerNavigationColor : public QObject {
    Q_OBJECT
public:
    static PlayerNavigationColor& instance();

    std::optional<QColor> value() const { return m_value; }
    // The page whose colour is shown, or nullptr; an identity only, never dereferenced.
    const QObject* owner() const { return m_owner; }
    // Raised by every publication.
    int publications() const { return m_publications; }

    void publish(const QObject* owner, const QColor& color);
    // Clears the colour after the next frame unless a publication came first or another page owns it.
    void release(const QObject* owner);

Q_SIGNALS:
    void changed(const std::optional<QColor>& color);

private:
    PlayerNavigationColor() = default;
    void set(std::optional<QColor> color);

    std::optional<QColor> m_value;
    // Kept as an address: a page releases its colour from its destructor, and the release lands later.
    const QObject* m_owner = nullptr;
    int m_publications = 0;
};

inline PlayerNavigationColor& playerNavigationColor()
{
    return PlayerNavigationColor::instance();
}

void publishPlayerNavigationColor(const QObject* owner, const QColor& color);
void releasePlayerNavigationColor(const QObject* owner);

} // namespace qv
