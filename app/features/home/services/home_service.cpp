/*
 * Fetches the home dashboard and turns the reply into HomeData, telling a refused reply from a
 * malformed one.
 */
#include "features/home/services/home_service.h"

#include "core/errors.h"
#include "core/network/http_client.h"

namespace qv {

const Provider<std::shared_ptr<HomeService>> homeServiceProvider{
    [](Ref&) { return std::make_shared<HomeService>(); }};

QCoro::Task<HomeData> HomeService::fetchHome() const
{
    const HttpResponse response = co_await ApiClient::dio().get(QStringLiteral("/api/v1/home"));
    const Json* body = response.jsonObject();
    const Json* success = body ? jsonMember(*body, "success") : nullptr;
    // A missing, non-boolean or false "success" all end here, before "data" is looked at.
    if (!success || !success->is_boolean() || !success->get<bool>())
        throw StateError(QStringLiteral("Invalid home response"));
    const Json* data = jsonMember(*body, "data");
    // Only absence is caught here; the contents are left to HomeData::fromJson.
    if (!data)
        throw TypeError(QStringLiteral("\"data\" is not an object"));
    HomeData home = HomeData::fromJson(*data);
    co_return home;
}

} // namespace qv
