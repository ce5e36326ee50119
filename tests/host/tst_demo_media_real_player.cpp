// The demo service's media through the real player: over https on the demo's own certificate the
// player (Qt Multimedia's GStreamer backend, which takes no certificate of the app's) cannot play
// them, so the demo also serves them over plain http on a loopback port of its own, which plays;
// that port answers nothing but reads of media.
#include "platform/qt_audio_player.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace qv;
using namespace std::chrono_literals;

namespace {

// Binding to port 0 lets the system choose a free port. The probe closes when the function
// returns, which frees the number for the service to bind, so it is meant to be used at once.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

// One service process is shared by all the cases: initTestCase() starts it and reads its two
// addresses from its output, and cleanupTestCase() ends it. The cases only copy those addresses
// and change the path.
class DemoMediaRealPlayerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_service;
    // Everything the service has printed so far, standard error included. readAll() consumes what
    // it returns, so the text is gathered here for line() and for the failure messages.
    QString m_output;
    QUrl m_serviceUrl;
    QUrl m_mediaUrl;

    QString line(const QString& label)
    {
        const auto match = QRegularExpression(QStringLiteral("^  %1: *(\\S+)$").arg(label), QRegularExpression::MultilineOption)
                               .match(m_output);
        return match.hasMatch() ? match.captured(1) : QString();
    }

    // Plays `url` silently; the states the player reported until it played half a second, or failed,
    // and then the state it was in.
    static QList<AudioPlayer::State> play(const QUrl& url, std::chrono::milliseconds* position)
    {
        QtAudioPlayer player;
        QList<AudioPlayer::State> states;
        AudioPlayer::Callbacks callbacks;
        callbacks.stateChanged = [&states](AudioPlayer::State s) { states.append(s); };
        player.setCallbacks(callbacks);
        player.setVolume(0.0);
        player.setSource(url);
        player.play();
        // The wait ends at a failure, at half a second played, or after 15 s. Its result is not
        // used: the caller judges by the states and the position.
        QTest::qWaitFor([&] { return player.state() == AudioPlayer::State::failed || player.position() >= 500ms; }, 15000);
        *position = player.position();
        // Appending the current state means the list is never empty, so the caller may take its
        // last entry even when no change was reported.
        states.append(player.state());
        // The callbacks go before stop(), so that the stop cannot add a state after the one just
        // recorded.
        player.setCallbacks({});
        player.stop();
        return states;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The demo service is looked for in the folder of the host program, so both have to be
        // built into the same place.
        const QString program = QDir(QFileInfo(QString::fromUtf8(QV_HOST_PROGRAM)).absolutePath())
                                    .filePath(QStringLiteral("quillavern-demo-service"));
        QVERIFY2(QFileInfo::exists(program), qPrintable(QStringLiteral("build the demo service: %1").arg(program)));
        m_service.setProcessChannelMode(QProcess::MergedChannels);
        m_service.start(program, {QStringLiteral("--port"), QString::number(freePort()), QStringLiteral("--tls-dir"),
                                  m_dir.filePath(QStringLiteral("tls")), QStringLiteral("--media-port"),
                                  QString::number(freePort()), QStringLiteral("--quiet")});
        QVERIFY(m_service.waitForStarted(10000));
        // An exit of the process also ends this wait, so a service that fails at startup is
        // reported at once and not after 30 s. The check that follows tells the two outcomes
        // apart.
        QVERIFY2(QTest::qWaitFor([this] {
                     m_output += QString::fromUtf8(m_service.readAll());
                     return m_output.contains(QLatin1String("Listening")) || m_service.state() != QProcess::Running;
                 }, 30000),
                 qPrintable(m_output));
        QVERIFY2(m_output.contains(QLatin1String("Listening")), qPrintable(m_output));
        // A label that was not found makes an empty URL, which the scheme checks below turn into a
        // failure.
        m_serviceUrl = QUrl(line(QStringLiteral("address")));
        m_mediaUrl = QUrl(line(QStringLiteral("media")));
        QCOMPARE(m_serviceUrl.scheme(), QStringLiteral("https"));
        QCOMPARE(m_mediaUrl.scheme(), QStringLiteral("http"));
        QCOMPARE(m_mediaUrl.host(), QStringLiteral("127.0.0.1"));
    }

    void cleanupTestCase()
    {
        m_service.terminate();
        m_service.waitForFinished(5000);
    }

    void theDemosStreamPlaysFromTheMediaPortOnly_data()
    {
        QTest::addColumn<bool>("overHttps");
        QTest::newRow("media port (http)") << false;
        QTest::newRow("service port (https, the demo's own certificate)") << true;
    }

    void theDemosStreamPlaysFromTheMediaPortOnly()
    {
        QFETCH(bool, overHttps);
        QUrl url = overHttps ? m_serviceUrl : m_mediaUrl;
        // Only the path is replaced; scheme, host and port stay those of the address under test,
        // so both rows ask for the same stream.
        url.setPath(QStringLiteral("/demo/radio/stream.wav"));
        std::chrono::milliseconds position{};
        const QList<AudioPlayer::State> states = play(url, &position);
        if (overHttps) {
            QVERIFY2(states.contains(AudioPlayer::State::failed), qPrintable(QString::number(position.count())));
        } else {
            // The list holds the reported states and the final one, so a failure at any moment of
            // the wait is caught.
            QVERIFY(!states.contains(AudioPlayer::State::failed));
            QVERIFY2(position >= 500ms, qPrintable(QString::number(position.count())));
            // Sound coming means "playing", whatever the backend says of its buffer meanwhile.
            QCOMPARE(states.last(), AudioPlayer::State::playing);
        }
    }

    // Sign-in, the API and writes stay on the https port.
    void theMediaPortServesReadsOfMediaAlone_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("a card's word") << QByteArray("GET") << QStringLiteral("/media/cards/w-demo.wav") << 200;
        QTest::newRow("sign-in") << QByteArray("POST") << QStringLiteral("/api/v1/auth/login") << 404;
        QTest::newRow("current user") << QByteArray("GET") << QStringLiteral("/api/v1/auth/me") << 404;
        // A GET like the first row, yet refused: the path matters and not just the method.
        QTest::newRow("a page") << QByteArray("GET") << QStringLiteral("/api/v1/article/open") << 404;
    }

    void theMediaPortServesReadsOfMediaAlone()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QNetworkAccessManager network;
        QUrl url = m_mediaUrl;
        url.setPath(path);
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        // Sends the method by name, with the same small JSON body for GET and POST. The reply is
        // declared after the manager and so is destroyed before it.
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, method, QByteArrayLiteral("{}")));
        QVERIFY(QTest::qWaitFor([&reply] { return reply->isFinished(); }, 10000));
        // If no HTTP answer came, the attribute is unset and reads as 0, which matches neither 200
        // nor 404.
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    }
};

QTEST_MAIN(DemoMediaRealPlayerTest)
#include "tst_demo_media_real_player.moc"
