#pragma once

#include <QImage>
#include <QString>

namespace qv::test {

// Where two pictures first differ (empty if they are the same), for a failure's message.
inline QString firstDifference(const QImage& a, const QImage& b)
{
    using namespace Qt::StringLiterals;
    if (a.size() != b.size())
        return u"sizes %1x%2 and %3x%4"_s.arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return u"at %1,%2: %3 and %4"_s.arg(x).arg(y).arg(a.pixel(x, y), 8, 16).arg(b.pixel(x, y), 8, 16);
        }
    }
    return {};
}

} // namespace qv::test
