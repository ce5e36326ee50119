#pragma once

#include <QString>

#include <optional>

namespace qv {

// `id` as one segment of a request path: percent-encoded, "/" included. Percent-encoding leaves
// dots alone, so an id of "." or ".." would name another path of the service: those are refused
// with a FormatError.
QString pathSegment(const QString& id);
// The same without throwing: nothing for an empty id, "." or "..".
std::optional<QString> optionalPathSegment(const QString& id);

} // namespace qv
