#pragma once

#include "core/theme/app_icons.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QVariantAnimation;

namespace qv {

// The bottom navigation bar: one destination per branch, labels always shown. With a player colour
// the bar takes that colour (animated) and black or white content; without one, the theme's colours.
class NavigationBar : public QWidget {
    Q_OBJECT
public:
    struct Destination {
        QString label;
        AppIcon icon;
        AppIcon selectedIcon;
    };

    explicit NavigationBar(QList<Destination> destinations, QWidget* parent = nullptr);

    int selectedIndex() const;
    void setSelectedIndex(int index);
    QAbstractButton* destinationButton(int index) const;

    // The colour the bar should take, or none for the theme's colours (which apply at once).
    void setPlayerColor(std::optional<QColor> color);

    // What the bar draws now.
    QColor backgroundColor() const;
    QColor iconColor(bool selected) const;
    QColor labelColor(bool selected) const;
    QColor indicatorColor() const;

    const Destination& destination(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The WCAG relative luminance of `color` (0 black, 1 white).
    static double relativeLuminance(const QColor& color);

Q_SIGNALS:
    // Any destination was tapped, the selected one included.
    void destinationSelected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<QColor> shownPlayerColor() const;
    QColor contentColor() const;
    void layoutButtons();

    QList<Destination> m_destinations;
    QList<QAbstractButton*> m_buttons;
    int m_selected = 0;
    std::optional<QColor> m_player;
    QVariantAnimation* m_fade;
};

} // namespace qv
