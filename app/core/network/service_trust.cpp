/*
 * Loads the configured PEM certificates; an empty path returns before the read, so the log line
 * appears only when a configured file yields nothing.
 */
#include "core/network/service_trust.h"

#include "core/config.h"

#include <QDebug>

namespace qv {

QList<QSslCertificate> trustedServiceCertificates()
{
    const QString path = config().trustedServiceCertificate;
    if (path.isEmpty())
        return {};
    const auto certificates = QSslCertificate::fromPath(path, QSsl::Pem);
    if (certificates.isEmpty())
        qDebug().noquote() << "qv: no certificate could be read from" << path;
    return certificates;
}

} // namespace qv
