#pragma once

#include "core/providers/providers.h"
#include "features/home/models/home_data.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace qv {

// The home dashboard's endpoint.
class HomeService {
public:
    // GET "/api/v1/home": the "data" of a reply whose "success" is true; otherwise a StateError
    // "Invalid home response". Request errors reach the caller unchanged.
    QCoro::Task<HomeData> fetchHome() const;
};

extern const Provider<std::shared_ptr<HomeService>> homeServiceProvider;

} // namespace qv
