#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>

#include <memory>

namespace qv::test {

// A self-signed certificate for 127.0.0.1 that only the tests trust.
inline const char tlsRelayCertificatePem[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBmDCCAT6gAwIBAgIUQcE8Up4NbHYwDcXY7EBfdBalklIwCgYIKoZIzj0EAwIw\n"
    "FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIyMTIwMzYzMloYDzIxMjYxMTI3\n"
    "MjAzNjMyWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO\n"
    "PQMBBwNCAAT5QuSxbN0TU5LjN0we6JR18XKP3MoZNRJ4Px2ALPTdtqmdOH2yg5r6\n"
    "cpl5uRTfOtKzQXqjvO79FEwL2cOTsZ6Zo2wwajAdBgNVHQ4EFgQUG3rcp390bmBB\n"
    "E7hJJSBwCSgfUZowHwYDVR0jBBgwFoAUG3rcp390bmBBE7hJJSBwCSgfUZowGgYD\n"
    "VR0RBBMwEYcEfwAAAYIJbG9jYWxob3N0MAwGA1UdEwEB/wQCMAAwCgYIKoZIzj0E\n"
    "AwIDSAAwRQIgcxZZuJAHjH+YabFvD9rNjeMMsoRgTAJNxe/4w+o7yKUCIQDIICon\n"
    "8z3xZgRi9bPnPtbHpra4OBmeK2sh1OrkOdePzA==\n"
    "-----END CERTIFICATE-----\n";
inline const char tlsRelayPrivateKeyPem[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgVl8JCvfXU73VVGt+\n"
    "5AE2Mi4igWvo/md9Kw1luqsRC4GhRANCAAT5QuSxbN0TU5LjN0we6JR18XKP3MoZ\n"
    "NRJ4Px2ALPTdtqmdOH2yg5r6cpl5uRTfOtKzQXqjvO79FEwL2cOTsZ6Z\n"
    "-----END PRIVATE KEY-----\n";

// Speaks TLS on 127.0.0.1 and relays the plain bytes to the fake service, so that every
// behaviour of the fake service (cut-off bodies, delays) is also reachable over https.
class TlsRelay : public QObject {
public:
    explicit TlsRelay(quint16 targetPort)
        : m_target(targetPort)
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(QByteArray(tlsRelayCertificatePem)));
        tls.setPrivateKey(QSslKey(QByteArray(tlsRelayPrivateKeyPem), QSsl::Ec));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(tls);
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &TlsRelay::accept);
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QString url(const QString& path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    quint16 port() const { return m_server.serverPort(); }

    // Makes the relay's certificate trusted by every TLS connection of the process.
    static void trustItsCertificate()
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificate(QSslCertificate(QByteArray(tlsRelayCertificatePem)));
        QSslConfiguration::setDefaultConfiguration(tls);
    }

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            QPointer<QTcpSocket> tls = socket;
            QPointer<QTcpSocket> plain = new QTcpSocket(socket);
            auto pendingBytes = std::make_shared<QByteArray>();
            connect(plain, &QTcpSocket::connected, plain, [plain, pendingBytes] {
                plain->write(*pendingBytes);
                pendingBytes->clear();
            });
            connect(tls, &QTcpSocket::readyRead, tls, [tls, plain, pendingBytes] {
                const QByteArray bytes = tls->readAll();
                if (plain->state() == QAbstractSocket::ConnectedState)
                    plain->write(bytes);
                else
                    pendingBytes->append(bytes);
            });
            connect(plain, &QTcpSocket::readyRead, tls, [tls, plain] { tls->write(plain->readAll()); });
            connect(plain, &QTcpSocket::disconnected, tls, [tls, plain] {
                tls->write(plain->readAll());
                tls->disconnectFromHost();
            });
            connect(tls, &QTcpSocket::disconnected, tls, [tls] { tls->deleteLater(); });
            plain->connectToHost(QHostAddress::LocalHost, m_target);
        }
    }

    QSslServer m_server;
    quint16 m_target;
};

} // namespace qv::test
