#include "features/home/providers/home_providers.h"

#include "core/errors.h"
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

} // namespace

const FutureProvider<HomeData> homeProvider{[](Ref& ref) {
    const std::optional<QString> userId = ref.watchSelect(authProvider, [](AuthNotifier& auth) {
        const auto& user = auth.state().user();
        return user ? std::optional<QString>(user->id()) : std::nullopt;
    });
    return loadHome(userId, ref.read(homeServiceProvider));
}};

} // namespace qv
