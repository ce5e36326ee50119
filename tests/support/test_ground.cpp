#include "support/test_ground.h"

#include "core/config.h"
#include "core/network/http_client.h"
#include "core/session.h"

namespace qv::test {

void resetProcessValues()
{
    ApiClient::resetForTests();
    setActiveAuthToken({});
    setActiveUserId({});
    setOnAuthTokenInvalid({});
    resetConfig();
}

void ServiceTestCase::startCase()
{
    resetProcessValues();
    platform = std::make_unique<MemoryPlatform>();
    service = std::make_unique<FakeService>();
    mutableConfig().baseUrl = service->baseUrl();
}

void ServiceTestCase::endCase()
{
    resetProcessValues();
    service.reset();
    platform.reset();
}

} // namespace qv::test
