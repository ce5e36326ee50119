#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QApplication;
class QWidget;

namespace qv {

// The colour scheme of the app's one light theme, built around the primary colour 0xFF5099A7.
namespace AppColors {
inline constexpr QRgb primary = 0xFF5099A7;
inline constexpr QRgb onPrimary = 0xFFFFFFFF;
inline constexpr QRgb primaryContainer = 0xFFB3ECF8;
inline constexpr QRgb onPrimaryContainer = 0xFF001F25;
inline constexpr QRgb secondaryContainer = 0xFFCDE7EC;
inline constexpr QRgb onSecondaryContainer = 0xFF051F23;
inline constexpr QRgb error = 0xFFBA1A1A;
inline constexpr QRgb onError = 0xFFFFFFFF;
inline constexpr QRgb errorContainer = 0xFFFFDAD6;
inline constexpr QRgb onErrorContainer = 0xFF410002;
inline constexpr QRgb surface = 0xFFF5FAFB;
inline constexpr QRgb onSurface = 0xFF171D1E;
inline constexpr QRgb onSurfaceVariant = 0xFF3F484A;
inline constexpr QRgb surfaceContainerLow = 0xFFEFF5F6;
inline constexpr QRgb surfaceContainer = 0xFFE9EFF0;
inline constexpr QRgb surfaceContainerHigh = 0xFFE3E9EA;
inline constexpr QRgb surfaceContainerHighest = 0xFFDEE3E5;
inline constexpr QRgb outline = 0xFF6F797A;
inline constexpr QRgb outlineVariant = 0xFFBFC8CA;
inline constexpr QRgb inverseSurface = 0xFF2B3133;
inline constexpr QRgb inverseOnSurface = 0xFFECF2F3;
inline constexpr QRgb pageBackground = 0xFFFFFFFF;
// Every dialog's background in the light look; the dark look is the dark slate with light text.
inline constexpr QRgb dialogSurface = 0xFFFFFFFF;
inline constexpr QRgb darkSlate = 0xFF263742;
inline constexpr QRgb onDarkSlate = 0xFFE4EAF1;
// The scroll bar's track on the dark pages and dialogs.
inline constexpr QRgb darkScrollTrack = 0xFF2E3A44;
} // namespace AppColors

// Text styles of the theme; a widget takes one with `setTextStyle`.
enum class TextStyle { headline, title, subtitle, body, label, caption };
// Button styles; a QPushButton without one is a filled button.
enum class ButtonStyle { filled, tonal, outlined, text };
// Surfaces that the style sheet paints behind a widget.
enum class Surface { card, appBar, zoomBar, snackBar };

// The app's one theme over the Fusion style. Every length of the style sheet is computed from the
// font size, so the page zoom (a scale of the style sheet) grows text and everything sized by text.
class AppTheme {
public:
    // The body text size at 100 %, in logical pixels.
    static constexpr int baseFontPixels = 14;

    static QStringList fontFamilies();
    // The body font at 100 %.
    static QFont font();
    static QPalette palette();
    // The style sheet with every length multiplied by `scale` (1.0 at 100 %).
    static QString styleSheet(double scale = 1.0);
    // Fusion, the palette, the font and the style sheet at 100 %, for the whole application.
    static void apply(QApplication& app);

    // `ems` times the pixel size of the widget's font: lengths that follow the text.
    static int em(const QWidget* widget, double ems);
};

void setTextStyle(QWidget* widget, TextStyle style);
void setButtonStyle(QAbstractButton* button, ButtonStyle style);
void setSurface(QWidget* widget, Surface surface);
// Marks a page or dialog (and so everything in it) as drawn in a dark look: the style sheet's
// shared parts that cannot take the page's colours, such as scroll bars, follow it.
void setDarkLook(QWidget* widget, bool dark);

} // namespace qv
