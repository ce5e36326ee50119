#pragma once

#include <QColor>
#include <QString>

#include <exception>

class QWidget;

namespace qv::playlist_common {

// What the parts of the playlist page share: its colours, its lengths and two checks.

inline const QColor foreground(Qt::white);
inline const QColor coverBox(0xFF344653);

// A length in units (logical pixels at 100 %) at the widget's text size.
double unitOf(const QWidget* widget);
int units(const QWidget* widget, double n);

// An http or https address with a host: what a stream or a cover of the service may be.
bool isWebAddress(const QString& text);

// The name of the failure's type and its detail, for the debug console.
QString errorTypeName(const std::exception_ptr& error);

} // namespace qv::playlist_common
