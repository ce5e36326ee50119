#pragma once

#include "core/theme/app_theme.h"

#include <QString>

class QFrame;
class QLabel;
class QLayout;
class QPushButton;
class QWidget;

namespace qv::records_widgets {

// The pieces the learning records page builds its sections from.

// A section or tab chip, tonal while selected.
QPushButton* chip(const QString& text, bool selected, QWidget* parent);
// A plain, wrapping text.
QLabel* label(const QString& text, QWidget* parent, TextStyle style = TextStyle::body);
QFrame* card(QWidget* parent);
// Deletes every widget and inner layout of `layout`.
void clearLayout(QLayout* layout);

} // namespace qv::records_widgets
