#pragma once

// The signed-in learner of the home tests: the shared client at the fake service, the sign-in and
// keyboard-settings routes, and the process-wide values put back at the end.
#include "core/config.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/providers/providers.h"
#include "core/session.h"
#include "features/auth/models/user.h"
#include "features/auth/providers/auth_provider.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/self_signed_certificate.h"

namespace qv::test {

inline void prepareHomeSession(FakeService& service, ProviderContainer& container)
{
    resetConfig();
    mutableConfig().baseUrl = service.baseUrl();
    // The teachers' portraits come from this service too (it has none): no request waits on a
    // name lookup that may outlast the test.
    mutableConfig().teachers.pictures = service.url(QStringLiteral("/portraits")).toString();
    if (service.isTls())
        mutableConfig().trustedServiceCertificate = TestCertificate::instance().files().certificate;
    ApiClient::resetForTests();
    ProviderContainer::setAppContainer(&container);
    service.on("POST", QStringLiteral("/api/v1/auth/login"),
               FakeReply::json({{"token", "tok-1"},
                                {"expiresAt", "2030-01-01T00:00:00.000Z"},
                                {"user", User(QStringLiteral("u1"), QStringLiteral("lin@example.com"), QStringLiteral("小林"))
                                             .toJson()}}));
    service.on("GET", QStringLiteral("/api/v1/study/keyboard-settings"),
               FakeReply::json({{"status", "success"}, {"showKeyboard", true}, {"showKeyboardAtTheEnd", false},
                                {"hideAnswerFeedBack", false}, {"isInChina", true}}));
}

inline void signInHome(ProviderContainer& container)
{
    resultOf(container.read(authProvider)->login(QStringLiteral("lin@example.com"), QStringLiteral("pw"), false, false));
}

inline void endHomeSession()
{
    ProviderContainer::setAppContainer(nullptr);
    ApiClient::resetForTests();
    setActiveAuthToken(QString());
    setActiveUserId(QString());
    resetConfig();
}

} // namespace qv::test
