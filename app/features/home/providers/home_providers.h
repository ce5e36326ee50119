#pragma once

#include "core/providers/providers.h"
#include "features/home/models/home_data.h"

namespace qv {

// The dashboard data of the signed-in user: loaded again when the user changes (and after each
// invalidation), with the container's retry rule; fails with "Authentication required" without
// a user.
extern const FutureProvider<HomeData> homeProvider;

// The course catalogue ("data" of "/api/v1/home/catalog", which must be an object), with the
// container's retry rule. The catalogue on the home page invalidates it whenever the home data
// changes state.
extern const FutureProvider<Json> catalogProvider;

} // namespace qv
