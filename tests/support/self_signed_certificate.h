#pragma once

#include "support/fake_service.h"

#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace qv::test {

// A self-signed certificate for 127.0.0.1 and its private key, as two PEM files.
struct CertificateFiles {
    QString certificate;
    QString key;
};

// Makes a fresh certificate for 127.0.0.1 (subject alternative name IP:127.0.0.1), valid for
// `validDays`, with the openssl command, writing "service-cert.pem" and "service-key.pem" into
// `directory` (created when missing; the key is readable by its owner only). Throws a StateError
// with openssl's output when it fails.
CertificateFiles generateSelfSignedCertificate(const QString& directory, int validDays = 30);

// The certificate and key of two PEM files; nothing when either cannot be read.
std::optional<FakeTlsIdentity> loadTlsIdentity(const CertificateFiles& files);

// True when the files hold a certificate and key that can be used for at least `minimumDays` more days.
bool certificateUsable(const CertificateFiles& files, int minimumDays = 1);

// A certificate made once per process in a temporary directory that lives until the process ends:
// for tests that speak https to a FakeService.
class TestCertificate {
public:
    static const TestCertificate& instance();

    const CertificateFiles& files() const { return m_files; }
    const FakeTlsIdentity& identity() const { return m_identity; }
    // Options for a FakeService that speaks https with this certificate.
    FakeServiceOptions serviceOptions(quint16 port = 0) const;

private:
    TestCertificate();

    QTemporaryDir m_directory;
    CertificateFiles m_files;
    FakeTlsIdentity m_identity;
};

} // namespace qv::test
