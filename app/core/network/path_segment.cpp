/*
 * Encodes an id as a single path segment; the optional form filters the refused ids first, so the
 * throwing form it calls has nothing left to refuse.
 */
#include "core/network/path_segment.h"

#include "core/errors.h"

#include <QUrl>

namespace qv {

QString pathSegment(const QString& id)
{
    if (id == QLatin1String(".") || id == QLatin1String(".."))
        throw FormatError(QStringLiteral("Invalid id in a request path"));
    // "a/b" becomes "a%2Fb"; an empty id gives an empty segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

std::optional<QString> optionalPathSegment(const QString& id)
{
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        return std::nullopt;
    return pathSegment(id);
}

} // namespace qv
