#pragma once

#include "core/config.h"
#include "core/network/http_client.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/recording_web_view.h"

#include <memory>

namespace qv::test {

// The doubles of a test of the service's pages: the memory platform with recording web views, and
// the fake service behind the shared client. Header-only, like the recording web view.
struct PageTestEnvironment {
    PageTestEnvironment()
    {
        mutableConfig().baseUrl = service.baseUrl();
        ApiClient::resetForTests();
    }
    ~PageTestEnvironment()
    {
        ApiClient::resetForTests();
        resetConfig();
    }

    MemoryPlatform platform;
    std::shared_ptr<WebViewRecord> record = installRecordingWebViews();
    FakeService service;
};

} // namespace qv::test
