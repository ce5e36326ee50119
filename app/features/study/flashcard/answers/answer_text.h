#pragma once

#include <QString>
#include <QStringView>

namespace qv::answers {

// `text` with its first occurrence of `from` replaced by `to`; unchanged when it has none.
QString replaceFirst(const QString& text, QStringView from, QStringView to);

// The last UTF-16 unit is one of `marks` (all of them in the basic plane).
bool endsWithAnyOf(const QString& text, QStringView marks);

} // namespace qv::answers
