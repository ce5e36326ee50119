#pragma once

#include "support/fake_service.h"
#include "support/memory_platform.h"

#include <QString>

#include <memory>

namespace qv::test {

// Keys and service paths that many tests name.
inline const QString kTokenKey = QStringLiteral("quillavern_auth_token");
inline const QString kRememberedKey = QStringLiteral("quillavern_remembered_login_v1");
inline const QString kLoginPath = QStringLiteral("/api/v1/auth/login");
inline const QString kMePath = QStringLiteral("/api/v1/auth/me");
inline const QString kLogoutPath = QStringLiteral("/api/v1/auth/logout");
inline const QString kNextTaskPath = QStringLiteral("/api/v1/study/next-task");
inline const QString kSaveNewCardPath = QStringLiteral("/api/v1/study/save-new-card");
inline const QString kSaveReviewCardPath = QStringLiteral("/api/v1/study/save-review-card");
inline const QString kFinishDictationPath = QStringLiteral("/api/v1/study/finish-sentence-dictation");

// Puts every process-wide value back to its start: the configuration, the session values (token,
// user id, the session-end handler) and the shared client.
void resetProcessValues();

// The ground of a test case that talks to a fake service. A test class derives from it and calls
// `startCase()` in init() and `endCase()` in cleanup(): each case then starts from the build's
// configuration, no session and no shared client, with a fresh in-memory platform and a fresh fake
// service that the configuration points at.
class ServiceTestCase {
protected:
    void startCase();
    void endCase();

    std::unique_ptr<MemoryPlatform> platform;
    std::unique_ptr<FakeService> service;
};

} // namespace qv::test
