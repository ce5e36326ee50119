#pragma once

#include <QList>
#include <QSslCertificate>

namespace qv {

// The certificates of the configured trusted-certificate file (`trustedServiceCertificate`), trusted
// for the service's origin only: the app's own requests take them as authorities, the web view
// accepts a page of the service that presents one of them. Empty when no file is configured, or
// when it holds no certificate (said in the log). Read anew on each call.
QList<QSslCertificate> trustedServiceCertificates();

} // namespace qv
