#pragma once

// A signed-in learner of the card AI tutor tests: the fake service over https (as the AI needs)
// with the AI consent given and a canned answer to every question, and the study visit's session.
#include "core/json.h"
#include "core/network/ai_consent.h"
#include "features/home/home_session.h"
#include "features/study/ai_tutor/services/study_ai_session.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/self_signed_certificate.h"

namespace qv::test {

inline const QString kCardAiAsk = QStringLiteral("/api/v1/examples/ai/ask");

struct CardAiFixture {
    MemoryPlatform platform;
    FakeService service{TestCertificate::instance().serviceOptions()};
    ProviderContainer container;
    StudyAiSession ai;

    explicit CardAiFixture(const Json& answer)
    {
        prepareHomeSession(service, container);
        service.on("GET", QStringLiteral("/api/v1/settings/ai-consent"),
                   FakeReply::json({{"status", "success"}, {"version", toStd(AiConsent::version)}, {"accepted", true}}));
        service.on("POST", kCardAiAsk, FakeReply::json(answer));
        signInHome(container);
    }
    ~CardAiFixture() { endHomeSession(); }
};

} // namespace qv::test
