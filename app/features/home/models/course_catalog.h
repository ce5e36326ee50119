#pragma once

#include "core/json.h"

#include <QList>

namespace qv {

// The course catalogue of the home page: the "data" object of "/api/v1/home/catalog".
namespace courseCatalog {

// The location notice is asked for only by the boolean true.
bool showsLocationNotice(const Json& catalog);
// The learner's current course, when "current" is an object.
const Json* currentCourse(const Json& catalog);
// The course objects of "courses", in order (other items are left out).
QList<Json> courses(const Json& catalog);
// The width of a course card for the available width.
double cardWidth(double available);
// Cards in one row: three from 900 wide, else as many as fit.
bool isWide(double available);

} // namespace courseCatalog

} // namespace qv
