#include "features/home/models/course_catalog.h"

#include <algorithm>
#include <cmath>

namespace qv::courseCatalog {

bool showsLocationNotice(const Json& catalog)
{
    const Json* notice = jsonMember(catalog, "locationNotice");
    return notice && notice->is_boolean() && notice->get<bool>();
}

const Json* currentCourse(const Json& catalog)
{
    const Json* current = jsonMember(catalog, "current");
    return current && current->is_object() ? current : nullptr;
}

QList<Json> courses(const Json& catalog)
{
    QList<Json> result;
    const Json* list = jsonMember(catalog, "courses");
    if (!list || !list->is_array())
        return result;
    for (const Json& course : *list) {
        if (course.is_object())
            result.append(course);
    }
    return result;
}

bool isWide(double available)
{
    return available >= 900;
}

double cardWidth(double available)
{
    if (isWide(available))
        return std::clamp(available / 3 - 32, 0.0, 330.0);
    const int n = std::clamp(int(std::floor(available / 210)), 2, 4);
    return std::clamp((available - 16.0 * (n - 1)) / n, 0.0, 174.0);
}

} // namespace qv::courseCatalog
