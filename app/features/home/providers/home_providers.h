#pragma once

#include "core/providers/providers.h"
#include "features/home/models/home_data.h"

namespace qv {

// The dashboard data of the signed-in user: loaded again when the user changes (and after each
// invalidation), with the container's retry rule; fails with "Authentication required" without
// a user.
extern const FutureProvider<HomeData> homeProvider;

} // namespace qv
