#pragma once

class QScrollArea;
class QWidget;

namespace qv {

// A vertical scroll area without frame or background of its own, so that the page or dialog behind
// it shows through; `content` (optional) fills its width.
QScrollArea* plainScrollArea(QWidget* parent, QWidget* content = nullptr);

} // namespace qv
