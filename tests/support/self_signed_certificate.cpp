#include "support/self_signed_certificate.h"

#include "core/errors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace qv::test {

CertificateFiles generateSelfSignedCertificate(const QString& directory, int validDays)
{
    QDir dir(directory);
    if (!dir.mkpath(QStringLiteral(".")))
        throw StateError(QStringLiteral("cannot create %1").arg(directory));
    const CertificateFiles files{dir.absoluteFilePath(QStringLiteral("service-cert.pem")),
                                 dir.absoluteFilePath(QStringLiteral("service-key.pem"))};
    // Written beside the targets and moved over them, so that a reader never sees half a pair.
    const QString certificatePart = files.certificate + QStringLiteral(".part");
    const QString keyPart = files.key + QStringLiteral(".part");

    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-sha256"), QStringLiteral("-days"),
                   QString::number(validDays), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                   QStringLiteral("-keyout"), keyPart, QStringLiteral("-out"), certificatePart});
    const bool finished = openssl.waitForFinished(60000);
    const QString output = QString::fromLocal8Bit(openssl.readAll()).trimmed();
    if (!finished || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        QFile::remove(certificatePart);
        QFile::remove(keyPart);
        const QString reason = openssl.error() == QProcess::FailedToStart
            ? QStringLiteral("the openssl command is not installed")
            : output;
        throw StateError(QStringLiteral("openssl could not make a certificate: %1").arg(reason));
    }
    QFile::setPermissions(keyPart, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(files.certificate);
    QFile::remove(files.key);
    if (!QFile::rename(keyPart, files.key) || !QFile::rename(certificatePart, files.certificate))
        throw StateError(QStringLiteral("cannot move the certificate into %1").arg(directory));
    return files;
}

std::optional<FakeTlsIdentity> loadTlsIdentity(const CertificateFiles& files)
{
    QFile certificateFile(files.certificate);
    QFile keyFile(files.key);
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    FakeTlsIdentity identity{QSslCertificate(certificateFile.readAll(), QSsl::Pem),
                             QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem)};
    if (identity.certificate.isNull() || identity.key.isNull())
        return std::nullopt;
    return identity;
}

bool certificateUsable(const CertificateFiles& files, int minimumDays)
{
    const auto identity = loadTlsIdentity(files);
    return identity && identity->certificate.expiryDate() > QDateTime::currentDateTimeUtc().addDays(minimumDays);
}

const TestCertificate& TestCertificate::instance()
{
    static const TestCertificate certificate;
    return certificate;
}

TestCertificate::TestCertificate()
{
    if (!m_directory.isValid())
        qFatal("TestCertificate: no temporary directory: %s", qPrintable(m_directory.errorString()));
    try {
        m_files = generateSelfSignedCertificate(m_directory.path());
    } catch (const AppError& e) {
        qFatal("TestCertificate: %s", qPrintable(e.text()));
    }
    const auto identity = loadTlsIdentity(m_files);
    if (!identity)
        qFatal("TestCertificate: the generated certificate cannot be read");
    m_identity = *identity;
}

FakeServiceOptions TestCertificate::serviceOptions(quint16 port) const
{
    FakeServiceOptions options;
    options.port = port;
    options.tls = m_identity;
    return options;
}

} // namespace qv::test
