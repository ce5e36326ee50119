#pragma once

#include <QColor>

namespace qv {

// The study screens' colours in their light and dark looks.
struct StudyPalette {
    QColor page;        // behind the card column
    QColor panel;       // the card panel
    QColor panelBorder;
    QColor text;        // the card's text
    QColor mutedText;   // small captions
    QColor fieldFill;   // answer and row fields
    QColor fieldBorder;
    QColor focusBorder; // a focused field's outline (teal)
    QColor selected;    // a selected radio option (teal)
    QColor right;       // the correct-answer line after a right answer
    QColor wrong;       // … and after a wrong one
    QColor rowRight;    // a row's result line when the row is right
    QColor rowWrong;    // … and when it is wrong
    QColor greyButton;  // "上一张卡片", review management, "返回句子听写"
    QColor greyButtonText;
    QColor warningButton; // the "太简单了" skips
    QColor warningButtonText;
    QColor amber;         // the word button of an irregular German verb
    QColor keyBorder;     // the character keyboard's keys
    QColor highlight;     // the review category label

    static const StudyPalette& light();
    static const StudyPalette& dark();
    static const StudyPalette& of(bool dark) { return dark ? StudyPalette::dark() : light(); }
};

// A window or page is wide when it has more than `boundary` logical points; `boundary` itself is narrow.
constexpr bool isWide(int width, int boundary = 600) { return width > boundary; }

} // namespace qv
