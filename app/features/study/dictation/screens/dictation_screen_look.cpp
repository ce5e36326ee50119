/*
 * Supplies the dictation screen's colours and its buttons and labels, tagged so that a style sheet
 * can select them.
 */
#include "features/study/dictation/screens/dictation_screen_look.h"

#include "core/theme/app_theme.h"

#include <QLabel>
#include <QPushButton>

namespace qv::dictation_look {

Scheme schemeFor(bool dark)
{
    if (dark) {
        // The values are positional and follow the member order of Scheme; reordering or inserting
        // a member there shifts colours without a compile error, so both lists must change with
        // it.
        return {QColor(0x0F172A), QColor(0x111C2E), QColor(0x1E293B), QColor(0x334155), QColor(0xE2E8F0),
                QColor(0x94A3B8), QColor(0x82D3E1), QColor(0x00363E), QColor(0x243447), QColor(0xFFB4AB),
                QColor(0xFFB4A9), QColor(0x684047), QColor(0xA7DFC3)};
    }
    return {QColor(0xF4FAFB), QColor(0xE3F0F2), QColor(0xFFFFFF), QColor(0xC9DADD), QColor(0x171D1E),
            QColor(0x3F484A), QColor(AppColors::primary), QColor(0xFFFFFF), QColor(0xEAF4F6), QColor(0xBA1A1A),
            QColor(0xB42318), QColor(0xFFE4E1), QColor(0x16803C)};
}

QPushButton* makeButton(const QString& text, const QString& kind, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    // Style sheets read this property when the widget is polished; changing it later needs a new
    // polish to show.
    button->setProperty("kind", kind);
    // Buttons never take the focus from the answer field by a click.
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel* makeLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

QString colorName(const QColor& color)
{
    // HexRgb drops the alpha channel, so a translucent colour comes out opaque.
    return color.name(QColor::HexRgb);
}

} // namespace qv::dictation_look
