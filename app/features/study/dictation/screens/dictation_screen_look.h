#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace qv::dictation_look {

// Below this width the dictation screen lays itself out for a phone.
constexpr int narrowBelow = 600;

// The screen's colours in one scheme.
struct Scheme {
    QColor backgroundTop, backgroundBottom, card, border, text, muted, accent, onAccent, hintBox, errorText;
    QColor wrongText, wrongBack, missingText;
};

Scheme schemeFor(bool dark);

QString colorName(const QColor& color);

// A button of the screen's `kind` (the style sheet's selector) that a click never gives the focus.
QPushButton* makeButton(const QString& text, const QString& kind, QWidget* parent);

// A word-wrapping label named for the style sheet.
QLabel* makeLabel(const QString& text, const QString& name, QWidget* parent);

} // namespace qv::dictation_look
