#pragma once

#include "core/theme/app_theme.h"

#include <QString>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace qv {

// The frame of a study task screen: a title bar with a back arrow (it pops the page when it can,
// otherwise it goes to "/") and the title, above a narrow centred column that scrolls.
struct StudyTaskFrame {
    QWidget* bar = nullptr;
    // The bar's row, for actions after the title.
    QHBoxLayout* barRow = nullptr;
    // The content behind the column (its background follows the screen's look).
    QWidget* content = nullptr;
    QWidget* body = nullptr;
    QVBoxLayout* column = nullptr;
};

// Builds the frame into `screen` (which must have no layout yet). The bar is "studyTaskBar", the
// content "studyTaskContent".
StudyTaskFrame buildStudyTaskFrame(QWidget* screen, const QString& title, QRgb barIcon);

// A wrapping label of a text style, named `name`.
QLabel* studyTaskLabel(const QString& text, const QString& name, TextStyle style, QWidget* parent);

// "YOUR LEARNING SPACE" and the heading of a study task screen, added to `column`.
void addStudyTaskHeading(QVBoxLayout* column, QWidget* body, const QString& heading, Qt::Alignment alignment);

// `page` (a page pushed by a study task) is the top page of the navigator shown now.
bool isTopPage(const QWidget* page);
// Closes `page` (and whatever lies above it) when it is still there.
void closePage(QWidget* page);

} // namespace qv
