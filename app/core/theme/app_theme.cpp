/*
 * Turns the fixed colours and one style template into the look of the whole application, and marks
 * single widgets so that the template's rules pick them out. `styleSheet` puts the colours of
 * `colourTokens` in place and then scales the lengths; `apply` sets the result at 100 % together
 * with a matching palette and font. The setters at the end write a dynamic property and go through
 * `repolish`, as the sheet's selectors compare those properties by their exact text. A new style
 * or surface therefore needs its enum value, its name in the setter's table and its rule in the
 * template to agree.
 */
#include "core/theme/app_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Lengths are written "$n" (n logical pixels at 100 %) and colours "@name"; both are filled in
// by `styleSheet`. Hairline borders stay one pixel at every zoom.
const char* const styleTemplate = R"QSS(
QWidget { font-size: $14px; }
/* Icons of buttons that set no size of their own grow with the text. */
QAbstractButton { icon-size: $16px; }
*[textStyle="headline"] { font-size: $24px; font-weight: 400; }
*[textStyle="title"] { font-size: $20px; font-weight: 500; }
*[textStyle="subtitle"] { font-size: $16px; font-weight: 500; }
*[textStyle="body"] { font-size: $14px; }
*[textStyle="label"] { font-size: $14px; font-weight: 500; }
*[textStyle="caption"] { font-size: $12px; color: @onSurfaceVariant; }

QPushButton {
    background: @primary; color: @onPrimary; border: none;
    border-radius: $20px; padding: $10px $24px; min-height: $20px; font-weight: 500;
}
QPushButton:hover { background: @primaryHover; }
QPushButton:pressed { background: @primaryPressed; }
QPushButton:disabled { background: @disabledContainer; color: @disabledContent; }
QPushButton[buttonStyle="tonal"] { background: @secondaryContainer; color: @onSecondaryContainer; }
QPushButton[buttonStyle="tonal"]:hover { background: @tonalHover; }
QPushButton[buttonStyle="outlined"] { background: transparent; color: @primary; border: 1px solid @outline; }
QPushButton[buttonStyle="text"] { background: transparent; color: @primary; padding: $10px $12px; }
QPushButton[buttonStyle="outlined"]:hover, QPushButton[buttonStyle="text"]:hover { background: @primaryOverlay; }
QPushButton[buttonStyle="outlined"]:pressed, QPushButton[buttonStyle="text"]:pressed { background: @primaryOverlayPressed; }
QPushButton[buttonStyle="tonal"]:disabled, QPushButton[buttonStyle="outlined"]:disabled { background: @disabledContainer; color: @disabledContent; border-color: @disabledContainer; }
QPushButton[buttonStyle="text"]:disabled { background: transparent; color: @disabledContent; }

QToolButton { background: transparent; border: none; border-radius: $20px; padding: $8px; color: @onSurfaceVariant; }
QToolButton:hover { background: @onSurfaceOverlay; }
QToolButton:pressed { background: @onSurfaceOverlayPressed; }
QToolButton:disabled { color: @disabledContent; }

QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox, QComboBox {
    background: @surfaceContainerHighest; border: 1px solid @outline; border-radius: $8px;
    padding: $8px $12px; selection-background-color: @primary; selection-color: @onPrimary;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus {
    border: 2px solid @primary;
}
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QAbstractSpinBox:disabled, QComboBox:disabled {
    color: @disabledContent; border-color: @disabledContainer;
}

QFrame[surface="card"] { background: @surfaceContainerLow; border: 1px solid @outlineVariant; border-radius: $12px; }
QWidget[surface="appBar"] { background: @surface; }
QWidget[surface="zoomBar"] { background: @surface; border-bottom: 1px solid @outlineVariant; }
QLabel[surface="snackBar"] {
    background: @inverseSurface; color: @inverseOnSurface; border-radius: $4px; padding: $14px $16px;
}

QProgressBar { background: @secondaryContainer; border: none; border-radius: $2px; max-height: $4px; min-height: $4px; }
QProgressBar::chunk { background: @primary; border-radius: $2px; }
QToolTip { background: @inverseSurface; color: @inverseOnSurface; border: none; padding: $4px $8px; }
QDialog { background: @dialogSurface; }

QScrollBar:vertical { background: @scrollTrack; width: $10px; margin: 0; border: none; border-radius: $5px; }
QScrollBar:horizontal { background: @scrollTrack; height: $10px; margin: 0; border: none; border-radius: $5px; }
QScrollBar::handle { background: @scrollThumb; border-radius: $5px; }
QScrollBar::handle:vertical { min-height: $32px; }
QScrollBar::handle:horizontal { min-width: $32px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: @scrollThumbHover; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QListView { outline: 0; border: 1px solid @outlineVariant; border-radius: $8px; padding: $4px; }
QListView::item { padding: $10px $12px; border-radius: $6px; color: @onSurface; }
QListView::item:hover { background: @onSurfaceOverlay; }
QListView::item:selected { background: @secondaryContainer; color: @onSecondaryContainer; }
QMenu { background: @dialogSurface; border: 1px solid @outlineVariant; border-radius: $8px; padding: $4px 0; }
QMenu::item { padding: $8px $24px $8px $16px; color: @onSurface; }
QMenu::item:selected { background: @onSurfaceOverlay; }
QMenu::item:disabled { color: @disabledContent; }

QCalendarWidget QWidget#qt_calendar_navigationbar { background: @surface; border-bottom: 1px solid @outlineVariant; }
QCalendarWidget QToolButton { color: @onSurface; font-weight: 500; padding: $6px $10px; }
QCalendarWidget QToolButton::menu-indicator { image: none; width: 0; }
QCalendarWidget QSpinBox { padding: $2px $6px; }
QCalendarWidget QAbstractItemView { background: @dialogSurface; color: @onSurface; border: none; padding: 0;
    selection-background-color: @primary; selection-color: @onPrimary; outline: 0; }
QCalendarWidget QAbstractItemView:disabled { color: @disabledContent; }

*[darkLook="true"] QScrollBar { background: @darkScrollTrack; }
*[darkLook="true"] QScrollBar::handle { background: @darkScrollThumb; }
*[darkLook="true"] QScrollBar::handle:hover, *[darkLook="true"] QScrollBar::handle:pressed { background: @darkScrollThumbHover; }
QCheckBox, QRadioButton { spacing: $8px; }
)QSS";

// A translucent colour for the sheet, used for tints that must let whatever lies behind them show
// through. The colour's own alpha is ignored in favour of `alpha`: `primary` at 0.08 becomes
// "rgba(80, 153, 167, 0.08)".
QString rgba(QColor color, double alpha)
{
    // `QString::number` writes a decimal point in every locale, so the alpha can't bring in a
    // comma that would read as one more argument. Two decimals are kept, so a finer alpha is
    // rounded.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(alpha, 'f', 2));
}

// `overlay` at `alpha` over `base`, as one opaque colour.
QString blend(QColor base, QColor overlay, double alpha)
{
    // Moves a channel from the base towards the overlay by the share `alpha`. The primary's red of
    // 80 under black at 0.08 gives 80 - 6.4 = 73.6, so 74, and the whole hover colour comes out as
    // #4a8d9a. With `alpha` from 0 to 1 the result lies between the two channels and can't leave 0
    // to 255.
    const auto mix = [&](int b, int o) { return int(std::lround(b + (o - b) * alpha)); };
    return QColor(mix(base.red(), overlay.red()), mix(base.green(), overlay.green()),
                  mix(base.blue(), overlay.blue()))
        .name();
}

// The values behind the "@name" marks of the template. Solid states such as a hovered filled
// button use `blend`, which needs to know the colour beneath; overlays and disabled parts use
// `rgba`, as they lie on differing backgrounds. A name used in the template but absent here would
// stay in the sheet as plain text.
QList<std::pair<QString, QString>> colourTokens()
{
    const QColor primary(AppColors::primary);
    const QColor onSurface(AppColors::onSurface);
    const QColor black(Qt::black);
    // Longer names first, so that no name is replaced inside a longer one.
    const QColor white(Qt::white);
    const QColor darkTrack(AppColors::darkScrollTrack);
    // A list rather than a hash, since `styleSheet` replaces in this order. Only a shared
    // beginning matters, because the "@" fixes where a name starts: with "surface" ahead of
    // "surfaceContainerLow", the mark "@surfaceContainerLow" would turn into
    // "#f5fafbContainerLow". A new token goes before any token whose name is the start of its own.
    QList<std::pair<QString, QString>> tokens{
        {QStringLiteral("dialogSurface"), QColor(AppColors::dialogSurface).name()},
        // The thumb is ink over the track, so it stays darker than the track on any light page,
        // and lighter on the dark looks.
        {QStringLiteral("scrollTrack"), QColor(AppColors::surfaceContainer).name()},
        {QStringLiteral("scrollThumbHover"), blend(QColor(AppColors::surfaceContainer), onSurface, 0.55)},
        {QStringLiteral("scrollThumb"), blend(QColor(AppColors::surfaceContainer), onSurface, 0.38)},
        {QStringLiteral("darkScrollTrack"), darkTrack.name()},
        {QStringLiteral("darkScrollThumbHover"), blend(darkTrack, white, 0.62)},
        {QStringLiteral("darkScrollThumb"), blend(darkTrack, white, 0.42)},
        {QStringLiteral("primaryOverlayPressed"), rgba(primary, 0.12)},
        {QStringLiteral("primaryOverlay"), rgba(primary, 0.08)},
        {QStringLiteral("primaryPressed"), blend(primary, black, 0.12)},
        {QStringLiteral("primaryHover"), blend(primary, black, 0.08)},
        {QStringLiteral("onSurfaceOverlayPressed"), rgba(onSurface, 0.12)},
        {QStringLiteral("onSurfaceOverlay"), rgba(onSurface, 0.08)},
        {QStringLiteral("onSurfaceVariant"), QColor(AppColors::onSurfaceVariant).name()},
        {QStringLiteral("onSurface"), onSurface.name()},
        {QStringLiteral("onPrimary"), QColor(AppColors::onPrimary).name()},
        {QStringLiteral("primary"), primary.name()},
        {QStringLiteral("tonalHover"), blend(QColor(AppColors::secondaryContainer), onSurface, 0.08)},
        {QStringLiteral("onSecondaryContainer"), QColor(AppColors::onSecondaryContainer).name()},
        {QStringLiteral("secondaryContainer"), QColor(AppColors::secondaryContainer).name()},
        {QStringLiteral("disabledContainer"), rgba(onSurface, 0.12)},
        {QStringLiteral("disabledContent"), rgba(onSurface, 0.38)},
        {QStringLiteral("surfaceContainerHighest"), QColor(AppColors::surfaceContainerHighest).name()},
        {QStringLiteral("surfaceContainerHigh"), QColor(AppColors::surfaceContainerHigh).name()},
        {QStringLiteral("surfaceContainerLow"), QColor(AppColors::surfaceContainerLow).name()},
        {QStringLiteral("inverseOnSurface"), QColor(AppColors::inverseOnSurface).name()},
        {QStringLiteral("inverseSurface"), QColor(AppColors::inverseSurface).name()},
        {QStringLiteral("outlineVariant"), QColor(AppColors::outlineVariant).name()},
        {QStringLiteral("outline"), QColor(AppColors::outline).name()},
        {QStringLiteral("surface"), QColor(AppColors::surface).name()},
    };
    return tokens;
}

// Makes the style sheet look at the widget's properties again. Selectors on a dynamic property are
// not matched anew when the property changes, so each setter below calls this after `setProperty`;
// without it the widget would keep its former look.
void repolish(QWidget* widget)
{
    // The old rules are taken off before the new ones go on, and the repaint is requested last,
    // when the style is settled.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

// The order is the order of preference: for each character Qt takes the first family that is
// installed and has it. The list mixes the fonts of several platforms, and those a machine lacks
// are passed over.
QStringList AppTheme::fontFamilies()
{
    return {QStringLiteral("PingFang SC"),      QStringLiteral("Hiragino Sans GB"),
            QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei"),
            QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
            // After the CJK families, so that only characters they lack (emoji) come from it.
            QStringLiteral("Apple Color Emoji"), QStringLiteral("Segoe UI Emoji"),
            QStringLiteral("Noto Color Emoji")};
}

QFont AppTheme::font()
{
    QFont font;
    font.setFamilies(fontFamilies());
    // Set in pixels, not points, so that it is in the same unit as the sheet. The template's
    // `QWidget` rule repeats this size as "$14px"; the two have to change together.
    font.setPixelSize(baseFontPixels);
    return font;
}

// The same colours for what is drawn from the palette instead of the sheet, such as the parts that
// Fusion paints itself and widgets no rule covers.
QPalette AppTheme::palette()
{
    QPalette p;
    const QColor onSurface(AppColors::onSurface);
    QColor disabled = onSurface;
    // The same 0.38 as the sheet's "disabledContent", so that disabled text looks alike whether
    // the palette or a rule colours it.
    disabled.setAlphaF(0.38f);
    // `setColor` without a group fills the active, inactive and disabled groups together, so a
    // window that loses the focus keeps its colours.
    p.setColor(QPalette::Window, QColor(AppColors::pageBackground));
    p.setColor(QPalette::WindowText, onSurface);
    p.setColor(QPalette::Base, QColor(AppColors::surfaceContainerLow));
    p.setColor(QPalette::AlternateBase, QColor(AppColors::surfaceContainer));
    p.setColor(QPalette::Text, onSurface);
    p.setColor(QPalette::Button, QColor(AppColors::surfaceContainerLow));
    p.setColor(QPalette::ButtonText, onSurface);
    p.setColor(QPalette::BrightText, QColor(AppColors::error));
    p.setColor(QPalette::Highlight, QColor(AppColors::primary));
    p.setColor(QPalette::HighlightedText, QColor(AppColors::onPrimary));
    p.setColor(QPalette::Link, QColor(AppColors::primary));
    p.setColor(QPalette::LinkVisited, QColor(AppColors::primary));
    p.setColor(QPalette::PlaceholderText, QColor(AppColors::onSurfaceVariant));
    p.setColor(QPalette::ToolTipBase, QColor(AppColors::inverseSurface));
    p.setColor(QPalette::ToolTipText, QColor(AppColors::inverseOnSurface));
    p.setColor(QPalette::Light, QColor(AppColors::surface));
    p.setColor(QPalette::Midlight, QColor(AppColors::surfaceContainerHigh));
    p.setColor(QPalette::Mid, QColor(AppColors::outlineVariant));
    p.setColor(QPalette::Dark, QColor(AppColors::outline));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, 60));
    // Has to follow the calls above, which also write the disabled group and would otherwise
    // overwrite the faded text. The other roles look the same enabled and disabled.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

// Works in two passes over a copy of the template: colours by plain replacement, then lengths by a
// single walk that builds a new string. The colour values hold no "$", so the second pass finds
// only the template's own lengths.
QString AppTheme::styleSheet(double scale)
{
    QString sheet = QString::fromUtf8(styleTemplate);
    for (const auto& [name, value] : colourTokens())
        sheet.replace(QLatin1Char('@') + name, value);

    // Takes the dollar sign and the number, with an optional fraction, but not the unit: "$14px"
    // loses "$14" and keeps its "px". Compiled once, as it is static and the sheet may be built
    // again for each zoom step.
    static const QRegularExpression length(QStringLiteral(R"(\$(\d+(?:\.\d+)?))"));
    QString out;
    out.reserve(sheet.size());
    // The end of the last match, which is where the text not yet copied begins.
    qsizetype last = 0;
    for (auto it = length.globalMatch(sheet); it.hasNext();) {
        const auto match = it.next();
        // The text between two lengths is copied as it is. Writing to `out` leaves `sheet`
        // untouched, so the positions of the matches stay valid to the end.
        out += QStringView(sheet).mid(last, match.capturedStart() - last);
        const double pixels = match.captured(1).toDouble() * scale;
        // Whole pixels, and at least one, so that a thin part doesn't vanish at a small scale:
        // "$14" at 1.25 is 17.5 and becomes 18, while "$2" at 0.2 is 0.4 and becomes 1 rather than
        // 0. A zero length has to be written without the dollar sign. `1L` matches the `long` that
        // `lround` returns, as `std::max` needs one type.
        out += QString::number(std::max(1L, std::lround(pixels)));
        last = match.capturedEnd();
    }
    // What follows the last length; with no match at all this is the whole sheet.
    out += QStringView(sheet).mid(last);
    return out;
}

void AppTheme::apply(QApplication& app)
{
    // `create` returns null when there is no such style, and the application then keeps the one it
    // has. `setStyle` takes ownership of the new style.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    // After the style, because changing the application's style can reset the palette.
    QApplication::setPalette(palette());
    QApplication::setFont(font());
    app.setStyleSheet(styleSheet(1.0));
}

// With a font of 14 pixels, 1.5 ems are 21 pixels. The result is a plain number taken at the time
// of the call, so a length set from it doesn't follow a later change of the font.
int AppTheme::em(const QWidget* widget, double ems)
{
    // `QFontInfo` gives the size of the font really used, in pixels; `QFont::pixelSize` would be
    // -1 for a font set in points. Without a widget the size at 100 % stands in.
    const int pixels = widget ? QFontInfo(widget->font()).pixelSize() : baseFontPixels;
    return int(std::lround(ems * pixels));
}

void setTextStyle(QWidget* widget, TextStyle style)
{
    // Indexed by the enum's value, so the names keep the order of `TextStyle`. Each is the text
    // that a `textStyle` selector of the template compares with.
    static const char* const names[] = {"headline", "title", "subtitle", "body", "label", "caption"};
    widget->setProperty("textStyle", QString::fromLatin1(names[int(style)]));
    repolish(widget);
}

// The rules keyed on this property name `QPushButton`, so other kinds of buttons don't change
// their look by it.
void setButtonStyle(QAbstractButton* button, ButtonStyle style)
{
    // In the order of `ButtonStyle`. "filled" has no rule of its own: it matches none of the
    // others, which leaves the plain `QPushButton` rule and also takes a button back from another
    // style.
    static const char* const names[] = {"filled", "tonal", "outlined", "text"};
    button->setProperty("buttonStyle", QString::fromLatin1(names[int(style)]));
    repolish(button);
}

void setDarkLook(QWidget* widget, bool dark)
{
    // Skips the costly walk over the children when nothing changes. A property never set also
    // reads as false, hence `isValid`: the first call with false still goes through and records
    // the value.
    if (widget->property("darkLook").toBool() == dark && widget->property("darkLook").isValid())
        return;
    widget->setProperty("darkLook", dark);
    // Rules that name an ancestor's property are matched when a widget is polished: polish the
    // children again.
    repolish(widget);
    // `findChildren` goes down through all levels, so a scroll bar deep inside a page is reached
    // as well.
    for (QWidget* child : widget->findChildren<QWidget*>())
        repolish(child);
}

void setSurface(QWidget* widget, Surface surface)
{
    // In the order of `Surface`. The rules also ask for a type: "card" needs a `QFrame` and
    // "snackBar" a `QLabel`, while the two bars take any widget.
    static const char* const names[] = {"card", "appBar", "zoomBar", "snackBar"};
    widget->setProperty("surface", QString::fromLatin1(names[int(surface)]));
    // Plain QWidgets paint a style-sheet background only with this attribute.
    widget->setAttribute(Qt::WA_StyledBackground, true);
    repolish(widget);
}

} // namespace qv
