// quillavern-demo-service: the local copy of the service, with sample data, for trying the app.
// Listens on 127.0.0.1 only: https on port 8443 unless told otherwise.
#include "demo_service.h"

#include "core/errors.h"
#include "support/self_signed_certificate.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTextStream>

#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Built on first use and kept until the process exits, so the log callback can call it without
// capturing anything. QTextStream buffers, so callers finish with Qt::endl; without that flush a
// line could sit unseen while the service runs.
QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// SIGINT and SIGTERM end the event loop, so that temporary files are removed on the way out.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls are not allowed. It only writes one byte to the socket
// pair with write(), which is async-signal-safe; the notifier on the other end turns that into a
// normal quit() in the event loop.
void onSignal(int)
{
    const char byte = 1;
    // The result is taken only to keep the compiler quiet: a handler has no way to report a failed
    // write.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// Needs the application object to exist, since it owns the notifier and its event loop watches the
// socket. The byte is never read back, because the first activation already ends the loop.
void quitOnSignals(QCoreApplication& app)
{
    // If there is no pair, the handlers are not installed and both signals keep their default
    // action, which ends the process without running destructors.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    // Installed last: a signal arriving before the pair exists would make the handler write to
    // descriptor -1 and be lost.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

} // namespace

// Checks the options, prepares the TLS identity, builds the service, confirms its listeners and
// then enters the event loop. Returns 2 for a bad option value or combination and 1 when startup
// fails.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillavern-demo-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The local demo service of Quillavern: a sample account and sample data on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (default 8443)."),
                                        QStringLiteral("port"), QStringLiteral("8443"));
    const QCommandLineOption httpOption(QStringLiteral("http"), QStringLiteral("Plain http instead of https."));
    const QCommandLineOption certOption(QStringLiteral("cert"), QStringLiteral("PEM certificate for https."),
                                        QStringLiteral("file"));
    const QCommandLineOption keyOption(QStringLiteral("key"), QStringLiteral("PEM private key of --cert."),
                                       QStringLiteral("file"));
    const QCommandLineOption tlsDirOption(
        QStringLiteral("tls-dir"),
        QStringLiteral("Directory of service-cert.pem and service-key.pem, made (again) when missing or about to expire."),
        QStringLiteral("dir"));
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Directory of the sample data."),
                                        QStringLiteral("dir"), QStringLiteral(QV_DEMO_DATA_DIR));
    const QCommandLineOption quietOption(QStringLiteral("quiet"), QStringLiteral("Do not list the requests."));
    const QCommandLineOption sessionsOption(
        QStringLiteral("sessions"), QStringLiteral("Keep the issued session tokens in this file, across restarts."),
        QStringLiteral("file"));
    const QCommandLineOption mediaPortOption(
        QStringLiteral("media-port"),
        QStringLiteral("Also serve the media (GET /media/..., /demo/radio/...) over plain http on this port of "
                       "127.0.0.1, and name them there in the sample data (for media players that take no "
                       "certificate of their own)."),
        QStringLiteral("port"));
    parser.addOptions({portOption, httpOption, certOption, keyOption, tlsDirOption, dataOption, quietOption,
                       sessionsOption, mediaPortOption});
    // Handles --help and unknown options by itself, printing a message and exiting the process, so
    // the code below sees only options that parsed.
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // The range is checked on the wide value, before the cast to quint16: 70000 would otherwise
    // wrap to 4464.
    if (!portOk || port == 0 || port > 65535) {
        err() << "quillavern-demo-service: invalid --port " << parser.value(portOption) << Qt::endl;
        return 2;
    }
    std::optional<quint16> mediaPort;
    if (parser.isSet(mediaPortOption)) {
        bool mediaPortOk = false;
        const uint value = parser.value(mediaPortOption).toUInt(&mediaPortOk);
        if (!mediaPortOk || value == 0 || value > 65535 || value == port) {
            err() << "quillavern-demo-service: invalid --media-port " << parser.value(mediaPortOption) << Qt::endl;
            return 2;
        }
        mediaPort = quint16(value);
    }
    // True when exactly one of the two is given. This is checked even with --http, which then
    // ignores both.
    if (parser.isSet(certOption) != parser.isSet(keyOption)) {
        err() << "quillavern-demo-service: --cert and --key go together" << Qt::endl;
        return 2;
    }

    qv::test::FakeServiceOptions options;
    options.port = quint16(port);
    // A port that cannot be bound is left for the isListening() checks below, which print the
    // reason and return 1.
    options.abortIfNotListening = false;
    // Declared outside the https block because its destructor deletes the directory: the
    // certificate, whose path is printed for clients, has to last until main returns.
    std::unique_ptr<QTemporaryDir> temporaryTls;
    QString certificatePath;
    // --cert wins over --tls-dir, and a temporary directory is used when neither is given. With
    // --http, options.tls stays unset and certificatePath stays empty.
    if (!parser.isSet(httpOption)) {
        qv::test::CertificateFiles files;
        try {
            if (parser.isSet(certOption)) {
                files = {parser.value(certOption), parser.value(keyOption)};
            } else if (parser.isSet(tlsDirOption)) {
                const QDir dir(parser.value(tlsDirOption));
                files = {dir.absoluteFilePath(QStringLiteral("service-cert.pem")),
                         dir.absoluteFilePath(QStringLiteral("service-key.pem"))};
                // A pair that is still usable is kept, so restarts present the same certificate to
                // clients that were told to accept it.
                if (!qv::test::certificateUsable(files, 2))
                    files = qv::test::generateSelfSignedCertificate(dir.absolutePath(), 365);
            } else {
                temporaryTls = std::make_unique<QTemporaryDir>();
                files = qv::test::generateSelfSignedCertificate(temporaryTls->path(), 30);
            }
        } catch (const qv::AppError& e) {
            err() << "quillavern-demo-service: " << e.text() << Qt::endl;
            return 1;
        }
        options.tls = qv::test::loadTlsIdentity(files);
        if (!options.tls) {
            err() << "quillavern-demo-service: cannot read the certificate " << files.certificate << " or its key "
                  << files.key << Qt::endl;
            return 1;
        }
        certificatePath = QFileInfo(files.certificate).absoluteFilePath();
    }

    std::unique_ptr<qv::demo::DemoService> demo;
    try {
        demo = std::make_unique<qv::demo::DemoService>(options, parser.value(dataOption), mediaPort);
    } catch (const qv::AppError& e) {
        err() << "quillavern-demo-service: the sample data cannot be read: " << e.text() << Qt::endl;
        return 1;
    }
    if (parser.isSet(sessionsOption))
        demo->useSessionFile(parser.value(sessionsOption));
    if (!demo->service().isListening()) {
        err() << "quillavern-demo-service: cannot listen on 127.0.0.1:" << port << ": "
              << demo->service().listenError() << Qt::endl;
        return 1;
    }
    // The media listener exists only when --media-port was given, which is why mediaPort can be
    // dereferenced in the message.
    if (demo->mediaService() && !demo->mediaService()->isListening()) {
        err() << "quillavern-demo-service: cannot listen on 127.0.0.1:" << *mediaPort << ": "
              << demo->mediaService()->listenError() << Qt::endl;
        return 1;
    }
    if (!parser.isSet(quietOption)) {
        demo->setLog([](const QString& line) {
            out() << QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss ")) << line << Qt::endl;
        });
    }
    quitOnSignals(app);

    // A reference into the accounts owned by demo, so it must not outlive it.
    const qv::demo::DemoAccount& account = demo->sampleAccount();
    out() << "Quillavern demo service" << Qt::endl
          << "  address:      " << demo->service().baseUrl().toString() << Qt::endl;
    if (!certificatePath.isEmpty())
        out() << "  certificate:  " << certificatePath << Qt::endl;
    if (demo->mediaService())
        out() << "  media:        " << demo->mediaService()->baseUrl().toString() << Qt::endl;
    out() << "  data:         " << QDir(parser.value(dataOption)).absolutePath() << Qt::endl
          << "  demo account: " << account.email << Qt::endl
          << "  password:     " << account.password << Qt::endl
          << "Listening; Ctrl+C stops the service." << Qt::endl;
    // Returns once quit() is called; the locals are then destroyed in reverse order, the service
    // before the temporary certificate directory.
    return app.exec();
}
