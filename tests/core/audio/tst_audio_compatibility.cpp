/*
 * Tests how an address becomes an audio source: streamed as it is, or downloaded into a local copy
 * that later calls reuse. Each test talks to a fresh fake service on this machine and counts its
 * requests, which shows whether a copy was used or fetched again. Copies land below a temporary
 * directory of the test's own, set before the first test runs. init() and cleanup() both discard
 * them, so no test, and no data row, sees the copies of another.
 */
#include "core/audio/audio_compatibility.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/network/request_error.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/test_ground.h"

#include <QtTest>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <utime.h>

// Lets the data tables carry these types in their columns, which pass through QVariant.
Q_DECLARE_METATYPE(qv::test::FakeReply)
Q_DECLARE_METATYPE(qv::AudioCompatibilityAttempt)

using namespace qv;
using namespace qv::test;

namespace {


// The length is given because the text holds a zero byte, where a plain C string would end. The
// rest is filler.
const QByteArray oggBytes = QByteArray("OggS\0\x02", 6) + QByteArray(200, 'o');
const QByteArray mp3Bytes = QByteArray("ID3\x04", 4) + QByteArray(200, 'm');

// Runs the task to its end and returns the source; for failures the tests use failureOf() instead.
AudioSource fetch(const QString& url, bool download)
{
    return resultOf(compatibleAudioSource({url, download}));
}

// Every file below `dir`, relative to it.
QStringList filesUnder(const QString& dir)
{
    QStringList result;
    // Hidden files are included, so a lock file shows up too and callers filter for what they
    // count. The iterator promises no order, hence the sort.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        result.append(QDir(dir).relativeFilePath(it.next()));
    result.sort();
    return result;
}

// A file that cannot be opened reads as empty, so a comparison with the expected bytes fails
// instead of crashing.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class AudioCompatibilityTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_temp;
    std::unique_ptr<FakeService> m_service;

    QString url(const QString& path) const { return m_service->url(path).toString(); }
    QStringList recordings() const
    {
        const QString root = localAudioCopiesRoot();
        // Without a root the answer is an empty list; QDir with an empty path would look in the
        // current directory.
        return root.isEmpty() ? QStringList() : QDir(root).entryList({QStringLiteral("recording_*")}, QDir::Dirs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_temp.isValid());
        // Local copies go below the system's temporary directory: make it this test's own.
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        // Makes sure that Qt follows the variable; if not, the run stops here, before any copy is
        // made or removed elsewhere.
        QCOMPARE(QDir::tempPath(), m_temp.path());
    }

    void init()
    {
        resetProcessValues();
        // Small enough that the tables can sit right at the limit: 4096 bytes pass and 4097 fail.
        // Set after the reset, which comes first so that a value changed by one test does not
        // reach the next.
        mutableConfig().audioCompatibility.maxLocalBytes = 4096;
        mutableConfig().audioCompatibility.downloadTimeout = 5s;
        discardLocalAudioCopies();
        m_service = std::make_unique<FakeService>();
    }

    void cleanup()
    {
        discardLocalAudioCopies();
        m_service.reset();
    }

    void attempts_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QList<AudioCompatibilityAttempt>>("expected");
        const QString a = QStringLiteral("https://a.test/1"), b = QStringLiteral("https://b.test/2");
        // The second a is dropped, then the two remaining addresses appear twice in their first
        // order: both as streams, then both as downloads.
        QTest::newRow("repeat dropped, streams first")
            << QStringList{a, b, a}
            << QList<AudioCompatibilityAttempt>{{a, false}, {b, false}, {a, true}, {b, true}};
        QTest::newRow("one") << QStringList{b} << QList<AudioCompatibilityAttempt>{{b, false}, {b, true}};
        QTest::newRow("none") << QStringList{} << QList<AudioCompatibilityAttempt>{};
    }

    void attempts()
    {
        QFETCH(QStringList, urls);
        QFETCH(QList<AudioCompatibilityAttempt>, expected);
        QCOMPARE(audioCompatibilityAttempts(urls), expected);
    }

    void streamedAttemptUsesNormalisedAddress()
    {
        // A streamed attempt only hands on the address, here with http turned into https. No
        // request goes out, and the player gets the same address.
        const AudioSource source = fetch(QStringLiteral("http://b.oss-cn.aliyuncs.com/x.mp3"), false);
        QCOMPARE(source, AudioSource::fromUrl(QStringLiteral("https://b.oss-cn.aliyuncs.com/x.mp3")));
        QCOMPARE(source.playerUrl(), QUrl(QStringLiteral("https://b.oss-cn.aliyuncs.com/x.mp3")));
        QCOMPARE(m_service->requests().size(), 0);
    }

    void downloadIsRecognisedAndReused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("ogg") << oggBytes << QStringLiteral("audio.ogg");
        QTest::newRow("mp3") << mp3Bytes << QStringLiteral("audio.mp3");
        // The literal is split because a hex escape takes every hex digit that follows: joined,
        // the f of ftyp would become part of \x18. The two pieces make 4 + 8 = 12 bytes.
        QTest::newRow("m4a") << QByteArray("\0\0\0\x18" "ftypmp42", 12) + QByteArray(64, 'x') << QStringLiteral("audio.m4a");
        // 4 + 4092 = 4096 bytes, equal to the limit and therefore still accepted.
        QTest::newRow("exactly the size limit") << QByteArray("fLaC") + QByteArray(4092, 'f') << QStringLiteral("audio.flac");
    }

    void downloadIsRecognisedAndReused()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, fileName);
        // Served without a telling name or type, as the service's odd files are.
        m_service->on("GET", QStringLiteral("/clip"), FakeReply::raw(200, body, "application/octet-stream"));
        const AudioSource source = fetch(url(QStringLiteral("/clip")), true);
        QVERIFY(source.isLocalFile());
        const QFileInfo file(source.location);
        // Neither the address nor the type names a format, so the extension can only come from the
        // first bytes of the body.
        QCOMPARE(file.fileName(), fileName);
        QVERIFY(file.absolutePath().startsWith(m_temp.path() + QStringLiteral("/quillavern_audio_")));
        QVERIFY(file.dir().dirName().startsWith(QStringLiteral("recording_")));
        QCOMPARE(readAll(source.location), body);
        QCOMPARE(source.playerUrl(), QUrl::fromLocalFile(source.location));
        QVERIFY(!m_service->requests().first().hasHeader("Authorization"));

        // The same address later: streamed or downloaded, the copy is used without a request.
        QCOMPARE(fetch(url(QStringLiteral("/clip")), false), source);
        QCOMPARE(fetch(url(QStringLiteral("/clip")), true), source);
        QCOMPARE(m_service->count("GET", QStringLiteral("/clip")), 1);
        // Three calls have left a single file. The filter leaves out whatever lies in the root
        // beside the recordings.
        QCOMPARE(filesUnder(localAudioCopiesRoot()).filter(QStringLiteral("recording_")).size(), 1);
    }

    void failedDownloadLeavesNothing_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("failure");
        // The status is 200, so only the content shows that this is not audio.
        QTest::newRow("html error page") << FakeReply::text("<!DOCTYPE html><html>gone</html>", 200, "text/html")
                                         << QStringLiteral("Unknown audio container");
        QTest::newRow("empty body") << FakeReply::raw(200, {}, "audio/mpeg") << QStringLiteral("Empty audio response");
        // 100 of the 204 bytes arrive. They begin like a good file, so the broken transfer has to
        // be noticed by itself.
        QTest::newRow("cut off halfway") << FakeReply::truncated(mp3Bytes.left(100), mp3Bytes.size())
                                         << QStringLiteral("request:connectionError");
        QTest::newRow("not found") << FakeReply::error(404, QStringLiteral("no such file"))
                                   << QStringLiteral("request:badResponse");
        // 3 + 4094 = 4097 bytes, the smallest size that is refused.
        QTest::newRow("one byte over the limit") << FakeReply::raw(200, QByteArray("ID3") + QByteArray(4094, 'm'))
                                                 << QStringLiteral("Audio exceeds compatibility size limit");
        QTest::newRow("no answer in time") << FakeReply::neverAnswer() << QStringLiteral("Audio compatibility timeout");
    }

    void failedDownloadLeavesNothing()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, failure);
        // Shortens the five seconds of init() for the one row that waits for the timeout to run
        // out.
        if (reply.fault == FakeReply::Fault::neverAnswer)
            mutableConfig().audioCompatibility.downloadTimeout = 300ms;
        m_service->on("GET", QStringLiteral("/clip"), reply);
        const QString address = url(QStringLiteral("/clip"));
        const QString text = failureOf(compatibleAudioSource({address, true}));
        // Request errors are compared by their common prefix, the others by their whole text.
        if (failure.startsWith(QStringLiteral("request:")))
            QVERIFY2(text.startsWith(QStringLiteral("request:")), qPrintable(text));
        else
            QCOMPARE(text, failure);
        // No half-written file is left to be taken for a copy, and nothing was recorded.
        QCOMPARE(recordings(), QStringList());
        // A streamed attempt would return a local file if a copy had been recorded; the plain
        // address shows there is none.
        QCOMPARE(fetch(address, false), AudioSource::fromUrl(address));

        // The next attempt downloads again.
        m_service->on("GET", QStringLiteral("/clip"), FakeReply::raw(200, mp3Bytes));
        QVERIFY(fetch(address, true).isLocalFile());
        // The failed download and the new one; the streamed attempt between them sent nothing.
        QCOMPARE(m_service->count("GET", QStringLiteral("/clip")), 2);
    }

    void oversizedStreamIsCancelledEarly()
    {
        // 200 chunks of 1 KiB, one every 10 ms: two seconds to send, far over the 4 KiB limit.
        m_service->on("GET", QStringLiteral("/long"),
                      FakeReply::streamed(QByteArray("ID3") + QByteArray(200 * 1024, 'm'), 1024, 10ms));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(failureOf(compatibleAudioSource({url(QStringLiteral("/long")), true})),
                 QStringLiteral("Audio exceeds compatibility size limit"));
        // The fifth chunk brings the total to 5120 bytes and over the limit, after roughly 50 ms.
        // The bound lies well above that and below the two seconds of a full transfer, so a slow
        // machine passes but a complete download does not.
        QVERIFY2(timer.elapsed() < 1500, "the transfer was not cut off");
        QCOMPARE(recordings(), QStringList());
    }

    void concurrentCallersShareOneDownload()
    {
        QList<FakeResponder> held;
        // The answer is held back, so the first download is surely still open when the second
        // caller asks.
        m_service->onDeferred("GET", QStringLiteral("/clip"),
                              [&held](const FakeRequest&, FakeResponder responder) { held.append(responder); });
        const QString address = url(QStringLiteral("/clip"));
        // Both tasks are started before either is waited for; one after the other, the second
        // would simply find the finished copy.
        auto first = compatibleAudioSource({address, true});
        auto second = compatibleAudioSource({address, true});
        QVERIFY(m_service->waitForRequest("GET", QStringLiteral("/clip")));
        // Gives a second request time to arrive. Checked at once, a count of one would prove
        // little.
        QTest::qWait(50);
        QCOMPARE(held.size(), 1);
        held.first().reply(FakeReply::raw(200, oggBytes));
        const AudioSource a = resultOf(std::move(first));
        const AudioSource b = resultOf(std::move(second));
        // Both callers get the same file, not two copies with equal content.
        QCOMPARE(a.location, b.location);
        QVERIFY(a.location.endsWith(QStringLiteral("audio.ogg")));
        QCOMPARE(m_service->count("GET", QStringLiteral("/clip")), 1);
    }

    void evictedCopyIsDeleted()
    {
        mutableConfig().audioCompatibility.maxLocalCopies = 2;
        // One reply for /clip1, /clip2 and /clip3, which count as three different addresses and so
        // make three copies.
        m_service->on("GET", PathMatch::prefix(QStringLiteral("/clip")), FakeReply::raw(200, mp3Bytes));
        const QString first = fetch(url(QStringLiteral("/clip1")), true).location;
        const QString second = fetch(url(QStringLiteral("/clip2")), true).location;
        const QString third = fetch(url(QStringLiteral("/clip3")), true).location;
        // With room for two, the third copy pushes out the first, and its directory goes along
        // with the file.
        QVERIFY(!QFileInfo::exists(first));
        QVERIFY(!QFileInfo::exists(QFileInfo(first).absolutePath()));
        QVERIFY(QFileInfo::exists(second) && QFileInfo::exists(third));
        QCOMPARE(recordings().size(), 2);

        // Streaming the evicted address finds no copy and makes none. The download after it does,
        // and now /clip2 has to go: /clip3 and /clip1 remain.
        QCOMPARE(fetch(url(QStringLiteral("/clip1")), false), AudioSource::fromUrl(url(QStringLiteral("/clip1"))));
        QVERIFY(fetch(url(QStringLiteral("/clip1")), true).isLocalFile());
        QCOMPARE(m_service->count("GET", QStringLiteral("/clip1")), 2);
        QVERIFY(!QFileInfo::exists(second)); // now the oldest
        QCOMPARE(recordings().size(), 2);
    }

    void vanishedCopyIsDownloadedAgain()
    {
        m_service->on("GET", QStringLiteral("/clip"), FakeReply::raw(200, oggBytes));
        const QString address = url(QStringLiteral("/clip"));
        const QString copy = fetch(address, true).location;
        // Deleted behind the program's back, so the record of the copy still exists while its file
        // does not.
        QVERIFY(QFile::remove(copy));
        QCOMPARE(fetch(address, false), AudioSource::fromUrl(address));
        QVERIFY(QFileInfo::exists(fetch(address, true).location));
        QCOMPARE(m_service->count("GET", QStringLiteral("/clip")), 2);
        // The directory of the vanished copy is gone as well; otherwise there would be two.
        QCOMPARE(recordings().size(), 1);
    }

    void copiesGoWhenTheApplicationQuits()
    {
        m_service->on("GET", QStringLiteral("/clip"), FakeReply::raw(200, oggBytes));
        const QString address = url(QStringLiteral("/clip"));
        const QString copy = fetch(address, true).location;
        // Read while the copies exist, to have the path for the check after they are discarded.
        const QString root = localAudioCopiesRoot();
        QVERIFY(QFileInfo::exists(copy));
        // The signal is private to QCoreApplication and cannot be emitted from here, so it is
        // invoked by name. The direct connection runs the handlers before the call returns, and
        // the application itself goes on.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QVERIFY(!QFileInfo::exists(root));
        QCOMPARE(fetch(address, false), AudioSource::fromUrl(address));
    }

    void leftoversOfEarlierRunsAreRemoved()
    {
        // Builds a directory like the one a run leaves behind, with one recording in it. The file
        // is closed, and so written out, when the function returns.
        const auto makeRoot = [this](const QString& name) {
            const QString dir = m_temp.path() + QLatin1Char('/') + name;
            QDir().mkpath(dir + QStringLiteral("/recording_abc"));
            QFile file(dir + QStringLiteral("/recording_abc/audio.mp3"));
            file.open(QIODevice::WriteOnly);
            file.write(mp3Bytes);
            return dir;
        };
        // A run that crashed: its lock names a process that has ended.
        const QString crashed = makeRoot(QStringLiteral("quillavern_audio_crashed"));
        // A real process that has started and ended supplies a process id that no longer runs.
        // Waiting for its end matters: until then the id still counts as alive.
        QProcess process;
        process.start(QStringLiteral("true"), {});
        QVERIFY(process.waitForStarted());
        const qint64 deadPid = process.processId();
        QVERIFY(process.waitForFinished());
        const QString crashedLock = crashed + QStringLiteral("/.lock");
        QByteArray lockText;
        {
            // Lets QLockFile write a lock in its own format, to be altered below. The text is read
            // while the lock is held, since the end of the block removes the file.
            QLockFile lock(crashedLock);
            QVERIFY(lock.tryLock(0));
            lockText = readAll(crashedLock);
        }
        // The replacement below relies on the process id being the first line, so this is checked
        // first.
        QVERIFY(lockText.startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
        // Only the id is exchanged; the lines after it stay as QLockFile wrote them.
        lockText = QByteArray::number(deadPid) + lockText.mid(lockText.indexOf('\n'));
        QFile lock(crashedLock);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(lockText);
        lock.close();
        // An old run without any lock.
        const QString unlocked = makeRoot(QStringLiteral("quillavern_audio_unlocked"));
        const utimbuf old{std::time(nullptr) - 3600, std::time(nullptr) - 3600};
        // Set back by an hour, and only after makeRoot(), because creating entries in the
        // directory would renew its time.
        QCOMPARE(::utime(QFile::encodeName(unlocked).constData(), &old), 0);
        // A run that is still going on (another window of the program).
        const QString alive = makeRoot(QStringLiteral("quillavern_audio_alive"));
        // Held by this very process until the checks are done, so its owner counts as running.
        QLockFile aliveLock(alive + QStringLiteral("/.lock"));
        QVERIFY(aliveLock.tryLock(0));
        // Not ours at all.
        const QString other = makeRoot(QStringLiteral("someone_else"));

        m_service->on("GET", QStringLiteral("/clip"), FakeReply::raw(200, oggBytes));
        // The download sets off the removal, so all four directories have to be in place before
        // it.
        QVERIFY(fetch(url(QStringLiteral("/clip")), true).isLocalFile());

        QVERIFY(!QFileInfo::exists(crashed));
        QVERIFY(!QFileInfo::exists(unlocked));
        QVERIFY(QFileInfo::exists(alive + QStringLiteral("/recording_abc/audio.mp3")));
        QVERIFY(QFileInfo::exists(other + QStringLiteral("/recording_abc/audio.mp3")));
        // These two survive on purpose and are removed by hand, so that later tests find the
        // shared temporary directory without them.
        aliveLock.unlock();
        QDir(alive).removeRecursively();
        QDir(other).removeRecursively();
    }
};


// A core application is enough: the tests need an event loop for the network and timers, but no
// display.
QTEST_GUILESS_MAIN(AudioCompatibilityTest)
#include "tst_audio_compatibility.moc"
