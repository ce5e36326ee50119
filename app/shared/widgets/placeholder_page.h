#pragma once

#include <QString>

class QVBoxLayout;
class QWidget;

namespace qv {

// Lays out a page that is not available yet: an app bar with its title and one line saying so.
// Returns the body's column, for anything the page adds below the line.
QVBoxLayout* buildPlaceholderPage(QWidget* page, const QString& title);

} // namespace qv
