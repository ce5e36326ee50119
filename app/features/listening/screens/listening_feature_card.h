#pragma once

#include "core/theme/app_icons.h"

#include <QAbstractButton>

namespace qv {

// One listening feature on the landing page: a card whose whole surface is one button, with the
// icon in a tinted box, the title, subtitle, body and a forward arrow.
class ListeningFeatureCard : public QAbstractButton {
    Q_OBJECT
public:
    ListeningFeatureCard(AppIcon icon, const QString& title, const QString& subtitle, const QString& body,
                         QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};

} // namespace qv
