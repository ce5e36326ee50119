#include "core/network/path_segment.h"

#include "core/errors.h"

#include <QUrl>

namespace qv {

QString pathSegment(const QString& id)
{
    if (id == QLatin1String(".") || id == QLatin1String(".."))
        throw FormatError(QStringLiteral("Invalid id in a request path"));
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace qv
