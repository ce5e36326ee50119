#pragma once

#include "core/theme/app_icons.h"

#include <QPushButton>

#include <optional>

class QHBoxLayout;
class QLabel;

namespace qv {

// One row of a list: something in front (an icon or a widget), the title with an optional
// subtitle below it, and something at the end. The whole row is the button; a row that is not
// tappable only shows its texts.
class ListRow : public QPushButton {
    Q_OBJECT
public:
    explicit ListRow(const QString& title, QWidget* parent = nullptr);

    void setLeadingIcon(AppIcon icon, const QColor& color);
    void setLeadingWidget(QWidget* widget);
    void setTrailingIcon(AppIcon icon, const QColor& color);
    void setTrailingWidget(QWidget* widget);
    void setSubtitle(const std::optional<QString>& subtitle);
    void setTitleColor(const QColor& color);
    void setTappable(bool tappable);

    QString subtitle() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeLeading(QWidget* widget);
    void placeTrailing(QWidget* widget);
    void showColours();

    QHBoxLayout* m_layout;
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_leading = nullptr;
    QWidget* m_trailing = nullptr;
    std::optional<QColor> m_titleColor;
    bool m_tappable = true;
};

} // namespace qv
