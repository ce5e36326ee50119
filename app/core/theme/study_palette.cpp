/*
 * Holds the study screens' two fixed sets of colours, one light and one dark. Each set is built at
 * its first use and then handed out as a reference to the same constant object, so callers may
 * keep the reference while the program runs; `StudyPalette::of` picks between the two.
 */
#include "core/theme/study_palette.h"

#include "core/theme/app_theme.h"

namespace qv {

const StudyPalette& StudyPalette::light()
{
    // The named fields have to stand in the order in which the struct declares them. One left out
    // would compile and be an invalid `QColor`, so a new field needs a value in both sets.
    static const StudyPalette palette{
        .page = QColor(0xFFF2F5F7),
        .panel = QColor(0xFFFFFFFF),
        .panelBorder = QColor(0xFFDDE3E6),
        .text = QColor(0xFF1F2933),
        .mutedText = QColor(0xFF66727C),
        .fieldFill = QColor(0xFFF7F9FA),
        .fieldBorder = QColor(0xFFB8C2C8),
        .focusBorder = QColor(0xFF0F8B8D),
        .selected = QColor(0xFF0F8B8D),
        .right = QColor(0xFF2E7D32),
        .wrong = QColor(0xFFC62828),
        .rowRight = QColor(0xFF2E7D32),
        .rowWrong = QColor(0xFFC62828),
        .greyButton = QColor(0xFFE0E4E7),
        .greyButtonText = QColor(0xFF2B3133),
        .warningButton = QColor(0xFFFFE9C7),
        .warningButtonText = QColor(0xFF5A3B00),
        .amber = QColor(0xFFFFC107),
        .keyBorder = QColor(0xFF9AA6AD),
        .highlight = QColor(AppColors::primary),
    };
    return palette;
}

const StudyPalette& StudyPalette::dark()
{
    // Not a plain inversion of the light set: `rowRight` and `rowWrong` equal `right` and `wrong`
    // there but have paler tones of their own here, and `highlight` is a separate colour instead
    // of the theme's primary.
    static const StudyPalette palette{
        .page = QColor(0xFF1B242C),
        .panel = QColor(0xFF26323C),
        .panelBorder = QColor(0xFF35444F),
        .text = QColor(0xFFE7EDF1),
        .mutedText = QColor(0xFFA3B1BA),
        .fieldFill = QColor(0xFF1F2A33),
        .fieldBorder = QColor(0xFF50616D),
        .focusBorder = QColor(0xFF4DB6AC),
        .selected = QColor(0xFF4DB6AC),
        .right = QColor(0xFF66BB6A),
        .wrong = QColor(0xFFEF5350),
        .rowRight = QColor(0xFFA5D6A7),
        .rowWrong = QColor(0xFFFFCC80),
        .greyButton = QColor(0xFF3A4852),
        .greyButtonText = QColor(0xFFE7EDF1),
        .warningButton = QColor(0xFF5C4A2A),
        .warningButtonText = QColor(0xFFFFE0B2),
        .amber = QColor(0xFFFFC107),
        .keyBorder = QColor(0xFF6B7C87),
        .highlight = QColor(0xFF80CBC4),
    };
    return palette;
}

} // namespace qv
