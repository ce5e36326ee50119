#include "core/config.h"

#ifndef QV_SERVICE_BASE_URL
#define QV_SERVICE_BASE_URL "https://api.quillavern.example"
#endif
#ifndef QV_RADIO_STREAM_OVERRIDE
#define QV_RADIO_STREAM_OVERRIDE ""
#endif
#ifndef QV_TRUSTED_SERVICE_CERT
#define QV_TRUSTED_SERVICE_CERT ""
#endif

namespace qv {

namespace {

AppConfig buildConfig()
{
    AppConfig c;
    c.baseUrl = QUrl(QStringLiteral(QV_SERVICE_BASE_URL));
    c.trustedServiceCertificate = QStringLiteral(QV_TRUSTED_SERVICE_CERT);
    c.radio.streamOverride = QStringLiteral(QV_RADIO_STREAM_OVERRIDE);
    return c;
}

AppConfig& instance()
{
    static AppConfig c = buildConfig();
    return c;
}

} // namespace

const AppConfig& config()
{
    return instance();
}

AppConfig& mutableConfig()
{
    return instance();
}

void resetConfig()
{
    instance() = buildConfig();
}

} // namespace qv
