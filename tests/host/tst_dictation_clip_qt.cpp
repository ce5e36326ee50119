// One dictation clip played through the real Qt Multimedia player, offscreen: the clip starts at its
// start bound, plays, and jumps back once it passes its end bound.
#include "core/config.h"
#include "core/session.h"
#include "features/study/dictation/controllers/dictation_clip.h"
#include "features/study/dictation/controllers/sentence_dictation_controller.h"
#include "features/study/dictation/models/dictation_sentence.h"
#include "platform/qt_audio_player.h"
#include "support/memory_platform.h"
#include "support/pcm_wav.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

// What the clip asked of the real player and what the player reported.
struct Trace {
    QList<qint64> seeks;
    QList<qint64> positions;
    int plays = 0;
};

// The Qt player, silent, with its commands and positions traced.
class TracedPlayer : public QtAudioPlayer {
public:
    explicit TracedPlayer(std::shared_ptr<Trace> trace)
        : m_trace(std::move(trace))
    {
        QtAudioPlayer::setVolume(0.0);
    }
    void setCallbacks(Callbacks callbacks) override
    {
        auto position = callbacks.positionChanged;
        callbacks.positionChanged = [trace = m_trace, position](std::chrono::milliseconds at) {
            trace->positions.append(at.count());
            if (position)
                position(at);
        };
        QtAudioPlayer::setCallbacks(std::move(callbacks));
    }
    void seek(std::chrono::milliseconds position) override
    {
        m_trace->seeks.append(position.count());
        QtAudioPlayer::seek(position);
    }
    void play() override
    {
        ++m_trace->plays;
        QtAudioPlayer::play();
    }
    void setVolume(double) override {}

private:
    std::shared_ptr<Trace> m_trace;
};

} // namespace

class DictationClipQtTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loopsOverTheClip()
    {
        MemoryPlatform platform;
        QHttpServer server;
        // Three seconds of a rising tone.
        const QByteArray wav = synthesizedWav(3000ms, [](double t) { return 0.3 * std::sin(2 * M_PI * (300 + 50 * t) * t); });
        // Object storage answers byte ranges, which the player asks for when it seeks.
        server.route(QStringLiteral("/media/lesson.wav"), [wav](const QHttpServerRequest& request) {
            static const QRegularExpression range(QStringLiteral("\\Abytes=(\\d+)-(\\d*)\\z"));
            const auto match = range.match(QString::fromLatin1(request.value("Range")));
            if (!match.hasMatch()) {
                QHttpServerResponse whole("audio/wav", wav);
                whole.addHeader("Accept-Ranges", "bytes");
                return whole;
            }
            const qsizetype from = match.captured(1).toLongLong();
            const qsizetype to = match.captured(2).isEmpty() ? wav.size() - 1 : match.captured(2).toLongLong();
            QHttpServerResponse part("audio/wav", wav.mid(from, to - from + 1), QHttpServerResponse::StatusCode::PartialContent);
            part.addHeader("Accept-Ranges", "bytes");
            part.addHeader("Content-Range", QStringLiteral("bytes %1-%2/%3").arg(from).arg(to).arg(wav.size()).toLatin1());
            return part;
        });
        const quint16 port = server.listen(QHostAddress::LocalHost);
        QVERIFY(port > 0);
        const QString address = QStringLiteral("http://127.0.0.1:%1/media/lesson.wav").arg(port);
        auto trace = std::make_shared<Trace>();
        Platform::registerAudioPlayer([trace] { return std::make_unique<TracedPlayer>(trace); });
        setActiveAuthToken(QStringLiteral("tok"));

        // The sentence from 1.0 s to 1.6 s: the clip runs from 0.3 s to 1.1 s.
        SentenceDictationController::Setup setup;
        setup.sentences = {DictationSentence(Json{{"_id", "6650b1a0c3d4e5f605e00001"},
                                                  {"audio_oss", toStd(address)},
                                                  {"timeStamp", 1.0},
                                                  {"endTimeStamp", 1.6}})};
        SentenceDictationController controller(setup);
        auto clip = std::make_unique<DictationClip>();
        clip->setController(&controller);
        clip->restart();
        QTRY_VERIFY_WITH_TIMEOUT(!clip->loading(), 15000);
        QVERIFY2(clip->error().isEmpty(), qPrintable(clip->error()));
        QVERIFY(clip->playing());
        QCOMPARE(trace->seeks.value(0), 300);

        // It passes the end bound and jumps back to the start, more than once.
        QTRY_VERIFY_WITH_TIMEOUT(trace->seeks.size() >= 3, 15000);
        QVERIFY(std::all_of(trace->seeks.cbegin(), trace->seeks.cend(), [](qint64 s) { return s == 300; }));
        QVERIFY(clip->playing());
        QVERIFY(clip->error().isEmpty());
        // Never far beyond the end bound, never far before the start.
        const auto [low, high] = std::minmax_element(trace->positions.cbegin(), trace->positions.cend());
        QVERIFY2(*high < 1100 + 400, qPrintable(QString::number(*high)));
        QVERIFY2(*low >= 0, qPrintable(QString::number(*low)));

        // Paused, it stays where it is.
        clip->toggle();
        QVERIFY(!clip->playing());
        QTest::qWait(300);
        const auto seeks = trace->seeks.size();
        QTest::qWait(900);
        QCOMPARE(trace->seeks.size(), seeks);

        clip.reset();
        QTest::qWait(200);
        setActiveAuthToken({});
    }
};

QTEST_MAIN(DictationClipQtTest)
#include "tst_dictation_clip_qt.moc"
