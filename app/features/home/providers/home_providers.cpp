#include "features/home/providers/home_providers.h"

#include "core/errors.h"
#include "core/network/http_client.h"
#include "features/auth/providers/auth_provider.h"
#include "features/home/services/home_service.h"

namespace qv {

namespace {

QCoro::Task<HomeData> loadHome(std::optional<QString> userId, std::shared_ptr<HomeService> service)
{
    if (!userId)
        throw StateError(QStringLiteral("Authentication required"));
    HomeData data = co_await service->fetchHome();
    co_return data;
}

QCoro::Task<Json> loadCatalog()
{
    const HttpResponse response = co_await ApiClient::dio().get(QStringLiteral("/api/v1/home/catalog"));
    const Json* body = response.jsonObject();
    const Json* data = body ? jsonMember(*body, "data") : nullptr;
    if (!data || !data->is_object())
        throw TypeError(QStringLiteral("\"data\" is not an object"));
    Json catalog = *data;
    co_return catalog;
}

} // namespace

const FutureProvider<Json> catalogProvider{[](Ref&) { return loadCatalog(); }};

const FutureProvider<HomeData> homeProvider{[](Ref& ref) {
    const std::optional<QString> userId = ref.watchSelect(authProvider, [](AuthNotifier& auth) {
        const auto& user = auth.state().user();
        return user ? std::optional<QString>(user->id()) : std::nullopt;
    });
    return loadHome(userId, ref.read(homeServiceProvider));
}};

} // namespace qv
