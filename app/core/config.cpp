#include "core/config.h"

#ifndef QV_SERVICE_BASE_URL
#define QV_SERVICE_BASE_URL "https://api.quillavern.example"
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
