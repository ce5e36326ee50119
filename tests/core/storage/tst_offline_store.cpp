/*
 * Tests the per-user offline store against real files in a temporary data folder and a fake server
 * reached through a local TLS relay. Each test signs a user in through the process-wide user id,
 * opens the store, and then either downloads an item or lays files down by hand to imitate crashes
 * and older layouts. The checks read both the store's answers and the raw folder, so that
 * leftovers show up as well. The order of calls matters throughout: the user id must be set before
 * a store is opened, and the store's calls compare it again later. Record fields feed the folder
 * names and request addresses, which is why odd ids and courses get tests of their own.
 */
#include "core/config.h"
#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/network/request_error.h"
#include "core/session.h"
#include "core/storage/offline_store.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/tls_relay.h"
#include "support/test_ground.h"

#include <QtTest>

#include <QBuffer>
#include <QDirIterator>
#include <QHostAddress>
#include <QImage>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

// Lets these two types serve as column types in the data tables. The macro has to stand outside
// any namespace and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(qv::test::FakeReply)
Q_DECLARE_METATYPE(qv::Json)

using namespace qv;
using namespace qv::test;

namespace {


// Makes a small picture of one colour, so that a single pixel is enough to recognise it after the
// store has converted it.
QByteArray pngBytes(const QColor& color)
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP"); // anything but PNG, so the conversion shows
    return bytes;
}

// The length 4 is given because the last header byte is written as an escape. With the 3000 filler
// bytes the file has 3004 bytes, the size that the ready marker has to record.
const QByteArray mp3Audio = QByteArray("ID3\x04", 4) + QByteArray(3000, 'm');
// The smallest reply the tests treat as a valid transcript: success is true and paragraphs is an
// array. markerMustMatchTheAudio shows that an object in place of the array is refused.
const Json transcript = {{"success", true}, {"paragraphs", Json::array({{{"text", "Hallo"}}})}};


// Hidden files are included so that the store's ".key" record shows up, and sorting makes the
// result comparable with a fixed list. A folder that does not exist gives an empty list.
QStringList filesIn(const QString& dir)
{
    QStringList result = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    result.sort();
    return result;
}

// Creates missing parent folders first, so a test can imitate leftovers before the store has made
// any folder. It returns void because QVERIFY leaves the function with a bare return; a failed
// open ends this helper.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty, so comparing with known content also fails when the
// file is missing.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below `root`, including ones outside the folder a test looks at.
QStringList allFilesUnder(const QString& root)
{
    QStringList result;
    // Hidden files and all levels below the root are walked, as a file written outside the user's
    // folder could otherwise go unnoticed.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        result.append(it.next());
    return result;
}

} // namespace

// The fixture state is one server and one relay per test, made in init() and dropped in cleanup().
// The temporary folder lasts for the whole run and is emptied between tests.
class OfflineStoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    std::unique_ptr<FakeService> m_service;
    // Forwards https requests to the port of m_service, so it is created after the service and
    // taken down before it.
    std::unique_ptr<TlsRelay> m_relay;

    // Builds a playlist record whose media addresses go through the relay and are therefore https,
    // as the store demands for audio. An empty cover path leaves out "img" altogether, which
    // stands for an item without a picture.
    Json item(const QString& id, const QString& audioPath = QStringLiteral("/media/a.mp3"),
              const QString& coverPath = QStringLiteral("/media/c.bmp")) const
    {
        Json record = {{"moduleElement", toStd(id)}, {"title", "Lektion"}, {"audio", toStd(m_relay->url(audioPath))}};
        if (!coverPath.isEmpty())
            record["img"] = toStd(m_relay->url(coverPath));
        return record;
    }

    // The id is appended as it is, so this suits ids that need no percent-encoding. Tests with ids
    // such as "a/b c" register a prefix match instead.
    void serveItem(const QString& id)
    {
        m_service->on("GET", QStringLiteral("/api/v1/library/playlist/original/") + id, FakeReply::json(transcript));
    }

    // open() takes the user from the session, so the id is set first. The change is process-wide:
    // opening a second user's store makes that user the current one and turns the earlier store
    // into one of an inactive user.
    OfflineStore openAs(const QString& user)
    {
        setActiveUserId(user);
        return resultOf(OfflineStore::open());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        // Must come before anything asks for the data location. The check after it makes sure that
        // the override took effect, because cleanup() deletes folders and the real user data must
        // not be touched; if it fails, no test runs.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).startsWith(m_data.path()));
        TlsRelay::trustItsCertificate();
    }

    // Runs before each test function and each data row. The media replies set here are defaults
    // which a test can replace by registering the same path again.
    void init()
    {
        resetProcessValues();
        m_service = std::make_unique<FakeService>();
        m_relay = std::make_unique<TlsRelay>(m_service->port());
        mutableConfig().baseUrl = m_service->baseUrl();
        // A token is set so that downloadStoresEverything can prove that it is not sent along with
        // media requests.
        setActiveAuthToken(QStringLiteral("token-1"));
        m_service->on("GET", QStringLiteral("/media/a.mp3"), FakeReply::raw(200, mp3Audio, "audio/mpeg"));
        m_service->on("GET", QStringLiteral("/media/c.bmp"), FakeReply::raw(200, pngBytes(Qt::red), "image/bmp"));
    }

    void cleanup()
    {
        resetProcessValues();
        // The relay is stopped while the service it forwards to still exists. The data folder is
        // then removed and made again empty, because the next test expects both the path and a
        // clean start.
        m_relay.reset();
        m_service.reset();
        QDir(m_data.path()).removeRecursively();
        QDir().mkpath(m_data.path());
    }

    void keyEncodesTheWholeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("padding kept") << QStringLiteral("a") << QStringLiteral("YQ==");
        QTest::newRow("url alphabet") << QStringLiteral("\?\?>") << QStringLiteral("Pz8-");
        QTest::newRow("utf-8") << QStringLiteral("ü") << QStringLiteral("w7w=");
        QTest::newRow("separators encoded") << QStringLiteral("../x") << QStringLiteral("Li4veA==");
    }

    void keyEncodesTheWholeText()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QCOMPARE(OfflineStore::key(text), key);
        // For short texts the folder name is the key itself. The two part ways when the key is too
        // long for a file name, as the next tests show.
        QCOMPARE(OfflineStore::folderName(text), key);
    }

    // Texts that would be risky or impossible as raw file names. The long ones exceed what one
    // name can hold even after encoding: 1000 letters make 1336 base64 characters, and 300
    // characters of three bytes each make 1200.
    void folderNamesStayOneSegment_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("parent") << QStringLiteral("..");
        QTest::newRow("climbing") << QStringLiteral("../../x");
        QTest::newRow("separator") << QStringLiteral("a/b");
        QTest::newRow("backslash") << QStringLiteral("a\\b");
        QTest::newRow("nul") << QString(QChar(0)) + QStringLiteral("x");
        QTest::newRow("empty") << QString();
        QTest::newRow("very long") << QString(1000, QLatin1Char('k'));
        QTest::newRow("long multibyte") << QString(300, QChar(0x4E2D));
    }

    void folderNamesStayOneSegment()
    {
        QFETCH(QString, text);
        const QString name = OfflineStore::folderName(text);
        QVERIFY(!name.isEmpty());
        // A name made of dots would point to the folder itself or its parent, and a separator
        // would open a further level; either would break the fixed depth of course and item
        // folders.
        QVERIFY(name != u"." && name != u"..");
        QVERIFY(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0)));
        // Common file systems allow 255 bytes for one name. The limit counts bytes and not
        // characters, hence toUtf8().
        QVERIFY(name.toUtf8().size() <= 255);
    }

    void longNamesStayDistinct()
    {
        // The first two texts differ in their last letter alone, far beyond the 255 byte limit, so
        // cutting the key short would give both the same folder. The 150 letter text encodes to
        // 200 characters, which the longer keys also start with, so a shortened name must not
        // match it either.
        const QString base(400, QLatin1Char('c'));
        const QStringList names{OfflineStore::folderName(base + QLatin1Char('1')),
                                OfflineStore::folderName(base + QLatin1Char('2')), OfflineStore::folderName(base),
                                OfflineStore::folderName(base.left(150))};
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    }

    void openNeedsASignedInUser()
    {
        setActiveUserId({});
        // Without a user there is no folder to choose, so opening fails with "login" instead of
        // falling back to a shared one.
        QCOMPARE(failureOf(OfflineStore::open()), QStringLiteral("login"));

        const OfflineStore store = openAs(QStringLiteral("u/../1"));
        QCOMPARE(store.userId(), QStringLiteral("u/../1"));
        // The slashes and dots of this user id are encoded, so the user's folder sits directly
        // below "listening" and is not two levels off. userId() still returns the id as it was
        // given.
        QCOMPARE(QFileInfo(store.folder()).dir().absolutePath(),
                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/listening"));
        QCOMPARE(QFileInfo(store.folder()).fileName(), OfflineStore::key(QStringLiteral("u/../1")));
        QVERIFY(QFileInfo(store.folder()).isDir());
    }

    void savedListsReadBack()
    {
        const OfflineStore store = openAs(QStringLiteral("alice"));
        const Json playlist = Json::array({{{"moduleElement", 7}}});
        // One call writes two files: the current list, and a copy for its kind, chosen by the
        // flag. With `true` the smart copy exists afterwards and the normal one does not, so
        // reading the latter gives nothing.
        resultOf(store.saveList(QStringLiteral("Deutsch"), playlist, true));
        const Json expected = {{"course", "Deutsch"}, {"playlist", playlist}, {"smart", true}};
        QCOMPARE(store.read(store.list()), std::optional<Json>(expected));
        QCOMPARE(store.read(store.listFor(true)), std::optional<Json>(expected));
        QVERIFY(!store.read(store.listFor(false)));
        QCOMPARE(QFileInfo(store.listFor(false)).fileName(), QStringLiteral("normal_playlist.json"));

        // Three ways for a read to come up empty: text that breaks off, valid JSON that is not an
        // object, and a file that is missing. None of them throws, so a damaged file looks to the
        // caller like an absent one.
        writeFile(store.folder() + QStringLiteral("/broken.json"), "{\"course\":");
        writeFile(store.folder() + QStringLiteral("/list.json"), "[1, 2]");
        QVERIFY(!store.read(store.folder() + QStringLiteral("/broken.json")));
        QVERIFY(!store.read(store.folder() + QStringLiteral("/list.json")));
        QVERIFY(!store.read(store.folder() + QStringLiteral("/missing.json")));
    }

    void interruptedWriteKeepsTheOldFile()
    {
        const OfflineStore store = openAs(QStringLiteral("alice"));
        const Json first = {{"course", "A"}, {"playlist", Json::array()}, {"smart", false}};
        resultOf(store.write(store.list(), first));
        // What a crash between writing and renaming leaves behind.
        writeFile(store.list() + QStringLiteral(".tmp"), "{\"course\": \"B\", \"playl");
        // A second leftover, with a random suffix in the manner of a temporary file. Neither name
        // may be mistaken for the list, and neither may get in the way of the next write.
        writeFile(store.list() + QStringLiteral(".Xy12Ab"), "{\"course\": \"B\"");
        QCOMPARE(store.read(store.list()), std::optional<Json>(first));

        const Json second = {{"course", "C"}, {"playlist", Json::array()}, {"smart", true}};
        resultOf(store.write(store.list(), second));
        QCOMPARE(store.read(store.list()), std::optional<Json>(second));
    }

    void usersNeverReachEachOthersFiles()
    {
        const OfflineStore alice = openAs(QStringLiteral("alice"));
        const Json list = {{"course", "A"}, {"playlist", Json::array()}, {"smart", false}};
        resultOf(alice.write(alice.list(), list));
        // The transcript has to be served before the download is started, as the store asks for it
        // as part of each item.
        serveItem(QStringLiteral("1"));
        resultOf(alice.download(QStringLiteral("A"), item(QStringLiteral("1"))));
        QVERIFY(alice.downloaded(QStringLiteral("A"), item(QStringLiteral("1"))));

        // Makes Bob the current user. From here on `alice` is a store whose user is no longer
        // signed in, while her files stay on disk.
        const OfflineStore bob = openAs(QStringLiteral("bob"));
        QVERIFY(bob.folder() != alice.folder());
        QVERIFY(!bob.read(bob.list()));
        QVERIFY(!bob.downloaded(QStringLiteral("A"), item(QStringLiteral("1"))));
        QVERIFY(!bob.audio(QStringLiteral("A"), item(QStringLiteral("1"))));

        // Alice's store, now that Bob is signed in: readers give nothing, writers refuse.
        QVERIFY_THROWS_EXCEPTION(StateError, alice.read(alice.list()));
        // The refusals differ in form: read() with a path throws a StateError, whereas the item
        // queries answer false or nothing. Callers of the latter see an item that is simply not
        // there.
        QVERIFY(!alice.downloaded(QStringLiteral("A"), item(QStringLiteral("1"))));
        QVERIFY(!alice.audio(QStringLiteral("A"), item(QStringLiteral("1"))));
        QVERIFY(!alice.original(QStringLiteral("A"), item(QStringLiteral("1"))));
        QVERIFY(!alice.cover(QStringLiteral("A"), item(QStringLiteral("1"))));
        const Json other = {{"course", "B"}};
        QCOMPARE(failureOf(alice.write(alice.list(), other)), QStringLiteral("session changed"));
        QCOMPARE(failureOf(alice.saveList(QStringLiteral("B"), Json::array(), true)), QStringLiteral("session changed"));
        QCOMPARE(failureOf(alice.remove(QStringLiteral("A"), item(QStringLiteral("1")))), QStringLiteral("session changed"));
        // No transcript is served for item 2, so a request error would be the outcome if the
        // download got that far. The expected text shows that the session check decides.
        QCOMPARE(failureOf(alice.download(QStringLiteral("A"), item(QStringLiteral("2")))), QStringLiteral("session changed"));

        // Her files are as she left them.
        setActiveUserId(QStringLiteral("alice"));
        QCOMPARE(alice.read(alice.list()), std::optional<Json>(list));
        QVERIFY(alice.downloaded(QStringLiteral("A"), item(QStringLiteral("1"))));
        // Bob's queries and the refused writes must not have created a folder for the course in
        // his area either.
        QVERIFY(!QFileInfo::exists(bob.folder() + QLatin1Char('/') + OfflineStore::key(QStringLiteral("A"))));
    }

    void downloadStoresEverything()
    {
        const OfflineStore store = openAs(QStringLiteral("alice"));
        const QString course = QStringLiteral("Deutsch A1");
        // The slash and the space in the id test both sides: the request must carry them
        // percent-encoded in one segment, and the folder name must not turn into two levels.
        const Json record = item(QStringLiteral("a/b c"));
        m_service->on("GET", PathMatch::prefix(QStringLiteral("/api/v1/library/playlist/original/")),
                      FakeReply::json(transcript));
        // Progress is reported as an optional number, so the callback must accept a report without
        // a value. The test fixes just the end: the last report is 1.0.
        QList<std::optional<double>> progress;
        resultOf(store.download(course, record, [&progress](std::optional<double> p) { progress.append(p); }));

        // The id is one path segment of the request.
        const auto requests = m_service->requests();
        QVERIFY(std::any_of(requests.begin(), requests.end(), [](const FakeRequest& r) {
            // The slash appears as %2F and the space as %20. Left as it is, the slash would make
            // "a" and "b c" two segments and address something else.
            return r.target == u"/api/v1/library/playlist/original/a%2Fb%20c";
        }));

        const QString folder = store.itemFolder(course, record);
        // The complete content of a finished item folder. The list is in sorted order, where the
        // dot of ".key" comes before the letters; a leftover ".part" file would make the
        // comparison fail.
        QCOMPARE(filesIn(folder), (QStringList{QStringLiteral(".key"), QStringLiteral("audio.mp3"), QStringLiteral("cover.png"),
                                               QStringLiteral("original.json"), QStringLiteral("ready.json")}));
        QVERIFY(store.downloaded(course, record));
        QCOMPARE(store.audio(course, record), std::optional<QString>(folder + QStringLiteral("/audio.mp3")));
        QCOMPARE(readFile(folder + QStringLiteral("/audio.mp3")), mp3Audio);
        QCOMPARE(store.original(course, record), std::optional<Json>(transcript));
        // The marker is the record itself plus the size of the audio in bytes, here 3004.
        // downloaded() later compares that number with the file on disk.
        Json ready = record;
        ready["audioBytes"] = mp3Audio.size();
        QCOMPARE(store.read(folder + QStringLiteral("/ready.json")), std::optional<Json>(ready));
        QCOMPARE(store.cover(course, record), std::optional<QString>(folder + QStringLiteral("/cover.png")));
        QImage cover;
        // The server sent a BMP, so loading the file as PNG shows that the store converted the
        // picture, and the red pixel shows that the content survived.
        QVERIFY(cover.load(folder + QStringLiteral("/cover.png"), "PNG"));
        QCOMPARE(cover.pixelColor(0, 0), QColor(Qt::red));
        QVERIFY(!store.needsCover(course, record));
        qint64 total = 0;
        // Adds up the files independently of the store, with the hidden ".key" included, because
        // bytes() counts the whole folder.
        for (const QString& name : filesIn(folder))
            total += QFileInfo(folder + QLatin1Char('/') + name).size();
        QCOMPARE(store.bytes(course, record), total);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), std::optional<double>(1.0));
        // Audio and cover went out without the session's token.
        for (const FakeRequest& r : m_service->requests("GET", QStringLiteral("/media/a.mp3")))
            QVERIFY(!r.hasHeader("Authorization"));

        resultOf(store.remove(course, record));
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!store.downloaded(course, record));
        // A removed item takes no space: bytes() gives 0 for a folder that no longer exists
        // instead of failing.
        QCOMPARE(store.bytes(course, record), 0);
    }

    // Another user of the machine reads none of it, whatever the process's umask.
    void storedFilesAreTheOwnersOnly()
    {
        m_service->on("GET", PathMatch::prefix(QStringLiteral("/api/v1/library/playlist/original/")),
                      FakeReply::json(transcript));
        // With this mask a plainly created file would get mode 0644 and be readable by others, so
        // the test passes just if the store narrows the permissions itself. The mask belongs to
        // the whole process and is put back once the files are written.
        const mode_t previous = ::umask(022);
        const OfflineStore store = openAs(QStringLiteral("alice"));
        const QString course = QStringLiteral("A");
        const Json record = item(QStringLiteral("1"));
        resultOf(store.download(course, record));
        resultOf(store.saveList(course, Json::array({record}), false));
        ::umask(previous);
        QVERIFY(store.downloaded(course, record));

        const QString listening = QFileInfo(store.folder()).absolutePath();
        QCOMPARE(QFileInfo(listening).fileName(), QStringLiteral("listening"));
        // Any of these bits on a file or folder counts as a failure. The owner's bits are looked
        // at separately, since files must stay readable for the app.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                          | QFile::WriteOther | QFile::ExeOther;
        int files = 0;
        QCOMPARE(QFileInfo(listening).permissions() & others, QFile::Permissions());
        // Folders and hidden files are part of the walk, and the "listening" folder, which the
        // iterator does not return, is checked just above.
        QDirIterator walk(listening, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QFileInfo entry(walk.next());
            QVERIFY2((entry.permissions() & others) == QFile::Permissions(), qPrintable(entry.filePath()));
            if (entry.isFile()) {
                ++files;
                QVERIFY2(entry.permissions() & QFile::ReadOwner, qPrintable(entry.filePath()));
            }
        }
        // Guards against a walk that found nothing: one item alone has five files (key, audio,
        // cover, transcript, marker), and the saved lists come on top.
        QVERIFY(files >= 5);
    }

    // Each row breaks one part of a download. "Cut off halfway" announces 3004 bytes and delivers
    // 1000, so it is the length that exposes it. "Transcript refused" is an HTTP success whose
    // body says success is false, so the status alone cannot settle it.
    void failedDownloadNeverCounts_data()
    {
        QTest::addColumn<QString>("audioPath");
        QTest::addColumn<FakeReply>("audioReply");
        QTest::addColumn<Json>("transcriptReply");
        QTest::addColumn<QString>("failure");
        QTest::newRow("cut off halfway") << QStringLiteral("/media/a.mp3")
                                         << FakeReply::truncated(mp3Audio.left(1000), mp3Audio.size()) << transcript
                                         << QStringLiteral("request:");
        QTest::newRow("empty audio") << QStringLiteral("/media/a.mp3") << FakeReply::raw(200, {}, "audio/mpeg")
                                     << transcript << QStringLiteral("empty");
        QTest::newRow("audio not found") << QStringLiteral("/media/a.mp3") << FakeReply::error(404, QStringLiteral("gone"))
                                         << transcript << QStringLiteral("request:badResponse");
        QTest::newRow("transcript refused")
            << QStringLiteral("/media/a.mp3") << FakeReply::raw(200, mp3Audio)
            << Json{{"success", false}, {"message", "nope"}} << QStringLiteral("original");
    }

    void failedDownloadNeverCounts()
    {
        QFETCH(QString, audioPath);
        QFETCH(FakeReply, audioReply);
        QFETCH(Json, transcriptReply);
        QFETCH(QString, failure);
        const OfflineStore store = openAs(QStringLiteral("alice"));
        // Registered after init(), so it takes the place of the good audio reply for this row.
        m_service->on("GET", audioPath, audioReply);
        m_service->on("GET", QStringLiteral("/api/v1/library/playlist/original/9"), FakeReply::json(transcriptReply));
        const Json record = item(QStringLiteral("9"), audioPath);
        const QString text = failureOf(store.download(QStringLiteral("A"), record));
        // A prefix comparison, as a request failure carries its kind after "request:". The 404 row
        // names the kind, while the row that is cut off leaves it open.
        QVERIFY2(text.startsWith(failure), qPrintable(text));
        QVERIFY(!store.downloaded(QStringLiteral("A"), record));
        // Other files, such as the ".key" record, may remain. What must not remain is an audio
        // file in any form or the marker, because those could make the item look complete.
        const QStringList left = filesIn(store.itemFolder(QStringLiteral("A"), record));
        QVERIFY2(left.filter(QStringLiteral("audio")).isEmpty(), qPrintable(left.join(u',')));
        QVERIFY(!left.contains(QStringLiteral("ready.json")));

        // The next attempt replaces the leftovers.
        m_service->on("GET", audioPath, FakeReply::raw(200, mp3Audio));
        m_service->on("GET", QStringLiteral("/api/v1/library/playlist/original/9"), FakeReply::json(transcript));
        resultOf(store.download(QStringLiteral("A"), record));
        QVERIFY(store.downloaded(QStringLiteral("A"), record));
    }

    void onlyHttpsAudioIsDownloaded()
    {
        const OfflineStore store = openAs(QStringLiteral("alice"));
        serveItem(QStringLiteral("5"));
        Json record = item(QStringLiteral("5"));
        // This address goes straight to the service and bypasses the relay. The service would
        // answer it, so the count of zero shows that the store refused before it sent anything.
        record["audio"] = toStd(m_service->url(QStringLiteral("/media/a.mp3")).toString()); // plain http
        QCOMPARE(failureOf(store.download(QStringLiteral("A"), record)), QStringLiteral("HTTPS required"));
        QCOMPARE(m_service->count("GET", QStringLiteral("/media/a.mp3")), 0);
        QVERIFY(!store.downloaded(QStringLiteral("A"), record));
    }

    // Holds the audio reply back to place the change of user exactly in the middle of a download,
    // after the request has gone out and before the body arrives.
    void userChangeDuringDownloadWritesNothing()
    {
        const OfflineStore store = openAs(QStringLiteral("alice"));
        serveItem(QStringLiteral("3"));
        QList<FakeResponder> held;
        m_service->onDeferred("GET", QStringLiteral("/media/slow.mp3"),
                              [&held](const FakeRequest&, FakeResponder responder) { held.append(responder); });
        const Json record = item(QStringLiteral("3"), QStringLiteral("/media/slow.mp3"));
        // The task is kept in a variable so that the download stays alive while the test waits for
        // its request. It is moved into failureOf() once the reply has been given.
        auto task = store.download(QStringLiteral("A"), record);
        QVERIFY(m_service->waitForRequest("GET", QStringLiteral("/media/slow.mp3")));
        setActiveUserId(QStringLiteral("bob"));
        held.first().reply(FakeReply::raw(200, mp3Audio));
        QCOMPARE(failureOf(std::move(task)), QStringLiteral("session changed"));
        // Alice is made current again before her folder is inspected. The audio that arrived in
        // the meantime must not have been stored, neither under her name nor as a partial file.
        setActiveUserId(QStringLiteral("alice"));
        // Only the record of the folder's key.
        QCOMPARE(filesIn(store.itemFolder(QStringLiteral("A"), record)), QStringList{QStringLiteral(".key")});
    }

    void staleLeftoversAreNotTakenForFiles()
    {
        const OfflineStore store = openAs(QStringLiteral("alice"));
        serveItem(QStringLiteral("4"));
        const Json record = item(QStringLiteral("4"));
        const QString folder = store.itemFolder(QStringLiteral("A"), record);
        // A crash in the middle of the first download.
        writeFile(folder + QStringLiteral("/audio.part"), mp3Audio.left(500));
        // A partial file under its working name counts neither as a download nor as playable
        // audio, whatever its size.
        QVERIFY(!store.downloaded(QStringLiteral("A"), record));
        QVERIFY(!store.audio(QStringLiteral("A"), record));

        resultOf(store.download(QStringLiteral("A"), record));
        // The repeated download has taken over the working name and left no trace of the 500 old
        // bytes.
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/audio.part")));
        // A crash in the middle of a later cover conversion and a later audio download.
        writeFile(folder + QStringLiteral("/cover.png.part"), "\x89PN");
        writeFile(folder + QStringLiteral("/audio.part"), "ID3");
        // Leftovers beside finished files change nothing: the store looks for the final names, so
        // the item stays complete and both audio and cover are still the earlier ones.
        QVERIFY(store.downloaded(QStringLiteral("A"), record));
        QCOMPARE(store.audio(QStringLiteral("A"), record), std::optional<QString>(folder + QStringLiteral("/audio.mp3")));
        QCOMPARE(readFile(folder + QStringLiteral("/audio.mp3")), mp3Audio);
        QImage cover;
        QVERIFY(cover.load(*store.cover(QStringLiteral("A"), record), "PNG"));
    }

    // Where the file system ignores case, the folder of "aaG" ("YWFH") is the folder of "aaa"
    // ("YWFh"). Staged here by a folder of that name that records the other key.
    void keysDifferingOnlyInCaseNeverShareAFolder()
    {
        const OfflineStore store = openAs(QStringLiteral("alice"));
        const QString course = QStringLiteral("A");
        const Json lower = {{"moduleElement", "aaa"}, {"audio", "https://x.test/a"}};
        const Json upper = {{"moduleElement", "aaG"}, {"audio", "https://x.test/a"}};
        // Both ids share their first two bytes. The third, 61 against 47 in hex, changes just the
        // last base64 character from "h" to "H", so the two keys differ in nothing but case.
        QCOMPARE(OfflineStore::key(QStringLiteral("aaa")), QStringLiteral("YWFh"));
        QCOMPARE(OfflineStore::key(QStringLiteral("aaG")), QStringLiteral("YWFH"));
        const QString courseFolder = QFileInfo(store.itemFolder(course, lower)).absolutePath();
        // The folder is made under the upper-case name while its ".key" file names the lower-case
        // key. This gives a case-sensitive file system the situation that a case-insensitive one
        // would produce by itself.
        QVERIFY(QDir().mkpath(courseFolder + QStringLiteral("/YWFH")));
        writeFile(courseFolder + QStringLiteral("/YWFH/.key"), "YWFh");

        const QString upperFolder = store.itemFolder(course, upper);
        // The store sees a foreign key in the folder it wanted and moves to a name with a dot and
        // a suffix. A dot does not occur in base64, so such a name cannot equal another item's
        // plain key.
        QVERIFY(QFileInfo(upperFolder).fileName().startsWith(QStringLiteral("YWFH.")));
        QCOMPARE(QFileInfo(store.itemFolder(course, lower)).fileName(), QStringLiteral("YWFh"));
        // Its own folder records its key, and is found again.
        m_service->on("GET", QStringLiteral("/api/v1/library/playlist/original/aaG"), FakeReply::json(transcript));
        // Written with `this->` because the new local variable has the same name as the helper and
        // hides it from here on.
        const Json item = this->item(QStringLiteral("aaG"));
        resultOf(store.download(course, item));
        QVERIFY(store.downloaded(course, item));
        // The alternative name has to be stable: the same record leads to the same folder before
        // and after the download, or the files would be lost to the next lookup.
        QCOMPARE(store.itemFolder(course, item), upperFolder);
        QCOMPARE(readFile(upperFolder + QStringLiteral("/.key")), QByteArray("YWFH"));
        QVERIFY(!QFileInfo::exists(courseFolder + QStringLiteral("/YWFH/ready.json")));
    }

    void markerMustMatchTheAudio()
    {
        const OfflineStore store = openAs(QStringLiteral("alice"));
        const Json record = {{"moduleElement", 12}, {"audio", "https://x.test/a"}};
        const QString folder = store.itemFolder(QStringLiteral("A"), record);
        // A numeric id is treated as its decimal text, so 12 and "12" lead to the same folder.
        QCOMPARE(QFileInfo(folder).fileName(), OfflineStore::key(QStringLiteral("12")));
        // One byte short of the 1000 that the marker claims at first, so the item is refused. Once
        // the marker says 999 it is accepted, which shows that the sizes are compared exactly.
        writeFile(folder + QStringLiteral("/audio.mp3"), QByteArray(999, 'm'));
        writeFile(folder + QStringLiteral("/original.json"), dumpJson(transcript));
        Json ready = record;
        ready["audioBytes"] = 1000;
        writeFile(folder + QStringLiteral("/ready.json"), dumpJson(ready));
        QVERIFY(!store.downloaded(QStringLiteral("A"), record));
        ready["audioBytes"] = 999;
        writeFile(folder + QStringLiteral("/ready.json"), dumpJson(ready));
        QVERIFY(store.downloaded(QStringLiteral("A"), record));
        // Marker and audio still match here, but the paragraphs are an object instead of an array.
        // The transcript is therefore checked by its shape and not just by its presence.
        writeFile(folder + QStringLiteral("/original.json"), "{\"success\": true, \"paragraphs\": {}}");
        QVERIFY(!store.downloaded(QStringLiteral("A"), record));
    }

    // The address is tried first and the first bytes of the file after that, with mp3 as the
    // answer when neither tells. In the first row the head says ID3 but the result is m4a: the
    // extension is compared without regard to case, and the query "?v=1" is not part of it.
    void legacyAudioExtension_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("expected");
        QTest::newRow("extension in capitals") << QStringLiteral("https://x.test/a/B.M4A?v=1") << QByteArray("ID3")
                                               << QStringLiteral("m4a");
        QTest::newRow("address decides first") << QStringLiteral("https://x.test/a.opus") << QByteArray("OggS")
                                               << QStringLiteral("opus");
        QTest::newRow("id3 without extension") << QStringLiteral("https://x.test/a") << QByteArray("ID3\x04")
                                               << QStringLiteral("mp3");
        // The literal is split because "f" is a hex digit and would otherwise be swallowed by the
        // escape before it. The length 12 is given because the text begins with NUL bytes, at
        // which a plain literal would end. The type "ftyp" starts at offset 4.
        QTest::newRow("mp4 box") << QString() << QByteArray("\0\0\0\x18" "ftypM4A ", 12) << QStringLiteral("m4a");
        QTest::newRow("wave") << QString() << QByteArray("RIFF\0\0\0\0WAVE", 12) << QStringLiteral("wav");
        // Without a length the literal ends at its first NUL, so the head is just the four letters
        // "caff". The next row likewise passes the four letters "FORM".
        QTest::newRow("caf") << QString() << QByteArray("caff\0\x01") << QStringLiteral("caf");
        QTest::newRow("aiff") << QString() << QByteArray("FORM\0\0") << QStringLiteral("aiff");
        QTest::newRow("adts") << QString() << QByteArray("\xFF\xF1", 2) << QStringLiteral("aac");
        // A RIFF header names its content at offset 8. These six bytes end before that, so the
        // head cannot be taken for a wave file and the default applies.
        QTest::newRow("short RIFF") << QString() << QByteArray("RIFF\0\0", 6) << QStringLiteral("mp3");
        QTest::newRow("nothing") << QString() << QByteArray() << QStringLiteral("mp3");
    }

    void legacyAudioExtension()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, head);
        QFETCH(QString, expected);
        QCOMPARE(qv::legacyAudioExtension(address, head), expected);
    }

    // An older layout kept the audio under the bare name "audio" and had no size in its marker.
    // Such an item still counts as downloaded, although there is no number to compare.
    void olderAudioFileIsRenamedWhenUsed()
    {
        const OfflineStore store = openAs(QStringLiteral("alice"));
        const Json record = {{"moduleElement", "7"}, {"audio", "https://x.test/track.M4A"}};
        const QString folder = store.itemFolder(QStringLiteral("A"), record);
        writeFile(folder + QStringLiteral("/audio"), QByteArray("ID3") + QByteArray(10, 'x'));
        writeFile(folder + QStringLiteral("/original.json"), dumpJson(transcript));
        writeFile(folder + QStringLiteral("/ready.json"), dumpJson(record));
        QVERIFY(store.downloaded(QStringLiteral("A"), record));
        // Asking for the audio is what renames the file, to the extension from the address in
        // lower case; the ID3 head does not get a say. The second call finds the renamed file and
        // has to return the same path.
        QCOMPARE(store.audio(QStringLiteral("A"), record), std::optional<QString>(folder + QStringLiteral("/audio.m4a")));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/audio")));
        QCOMPARE(store.audio(QStringLiteral("A"), record), std::optional<QString>(folder + QStringLiteral("/audio.m4a")));
    }

    // A cover that fails in four ways: unreadable content, no content, too much content, and a
    // broken transfer. All of them come after audio and transcript have been fetched.
    void coverFailuresKeepTheItem_data()
    {
        QTest::addColumn<QString>("img");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("failure");
        QTest::newRow("not a picture") << QStringLiteral("/media/bad.png") << FakeReply::text("<html>no</html>", 200, "text/html")
                                       << QStringLiteral("cover");
        QTest::newRow("empty") << QStringLiteral("/media/bad.png") << FakeReply::raw(200, {}, "image/png")
                               << QStringLiteral("cover size");
        // Zero bytes are appended to a valid picture until it has 4001 bytes, one more than the
        // limit of 4000 that the test sets. The size is thus the sole reason for the refusal.
        QTest::newRow("one byte over the limit") << QStringLiteral("/media/bad.png")
                                                 << FakeReply::raw(200, pngBytes(Qt::blue) + QByteArray(4001 - pngBytes(Qt::blue).size(), '\0'))
                                                 << QStringLiteral("cover size");
        QTest::newRow("cut off") << QStringLiteral("/media/bad.png")
                                 << FakeReply::truncated(pngBytes(Qt::blue).left(20), pngBytes(Qt::blue).size())
                                 << QStringLiteral("request:");
    }

    void coverFailuresKeepTheItem()
    {
        QFETCH(QString, img);
        QFETCH(FakeReply, reply);
        QFETCH(QString, failure);
        mutableConfig().offlineListening.maxCoverBytes = 4000;
        const OfflineStore store = openAs(QStringLiteral("alice"));
        serveItem(QStringLiteral("8"));
        m_service->on("GET", img, reply);
        const Json record = item(QStringLiteral("8"), QStringLiteral("/media/a.mp3"), img);
        // The download reports the cover's failure, and yet the item is complete and playable. A
        // caller must not take this failure to mean that the item is missing; needsCover() tells
        // the difference.
        const QString text = failureOf(store.download(QStringLiteral("A"), record));
        QVERIFY2(text.startsWith(failure), qPrintable(text));
        QVERIFY(store.downloaded(QStringLiteral("A"), record));
        QVERIFY(store.needsCover(QStringLiteral("A"), record));
        QVERIFY(!store.cover(QStringLiteral("A"), record));
        const QStringList left = filesIn(store.itemFolder(QStringLiteral("A"), record));
        QVERIFY2(left.filter(QStringLiteral("cover")).isEmpty(), qPrintable(left.join(u',')));

        // Downloading the item again only fetches the cover.
        m_service->on("GET", img, FakeReply::raw(200, pngBytes(Qt::green)));
        m_service->clearRequests();
        resultOf(store.download(QStringLiteral("A"), record));
        // Exactly one request: audio and transcript are not fetched again when the item is already
        // complete.
        QCOMPARE(m_service->requests().size(), 1);
        QVERIFY(!store.needsCover(QStringLiteral("A"), record));
    }

    void coverAtTheLimitAndOverHttpUpgrade()
    {
        mutableConfig().offlineListening.maxCoverBytes = 4000;
        const OfflineStore store = openAs(QStringLiteral("alice"));
        serveItem(QStringLiteral("6"));
        const QByteArray picture = pngBytes(Qt::green);
        // Padded to exactly 4000 bytes, so the limit itself is still allowed. Together with the
        // 4001 byte row of the previous test this fixes both sides of the boundary.
        m_service->on("GET", QStringLiteral("/media/exact.bmp"), FakeReply::raw(200, picture + QByteArray(4000 - picture.size(), '\0')));
        Json record = item(QStringLiteral("6"), QStringLiteral("/media/a.mp3"), {});
        // A plain-http picture address is fetched over https (the relay speaks nothing else).
        record["img"] = toStd(QStringLiteral("http://127.0.0.1:%1/media/exact.bmp").arg(m_relay->port()));
        resultOf(store.download(QStringLiteral("A"), record));
        QImage cover;
        QVERIFY(cover.load(*store.cover(QStringLiteral("A"), record), "PNG"));
        QCOMPARE(cover.pixelColor(0, 0), QColor(Qt::green));

        record["img"] = "ftp://127.0.0.1/c.png";
        // The item is removed first so that the next download starts from nothing and has to look
        // at the new cover address.
        resultOf(store.remove(QStringLiteral("A"), record));
        // An ftp address is refused instead of being rewritten like the plain http one. As with
        // other cover failures, the item itself is kept.
        QCOMPARE(failureOf(store.download(QStringLiteral("A"), record)), QStringLiteral("HTTPS required"));
        QVERIFY(store.downloaded(QStringLiteral("A"), record));
    }

    void olderCoverIsConverted()
    {
        const OfflineStore store = openAs(QStringLiteral("alice"));
        const Json record = {{"moduleElement", "2"}, {"audio", "https://x.test/a.mp3"}, {"img", "https://x.test/c.jpg"}};
        const QString folder = store.itemFolder(QStringLiteral("A"), record);
        writeFile(folder + QStringLiteral("/audio.mp3"), mp3Audio);
        writeFile(folder + QStringLiteral("/original.json"), dumpJson(transcript));
        writeFile(folder + QStringLiteral("/ready.json"), dumpJson(record));
        // The older cover has no extension and holds its original format, here BMP. The store
        // keeps offering it for display, and at the same time reports that a proper cover is still
        // needed.
        writeFile(folder + QStringLiteral("/cover"), pngBytes(Qt::blue));
        QCOMPARE(store.cover(QStringLiteral("A"), record), std::optional<QString>(folder + QStringLiteral("/cover")));
        QVERIFY(store.needsCover(QStringLiteral("A"), record));
        resultOf(store.downloadCover(QStringLiteral("A"), record));
        // The conversion works from the old file on disk, so nothing is requested from the server.
        // Afterwards cover() prefers the new PNG.
        QCOMPARE(m_service->requests().size(), 0);
        QCOMPARE(store.cover(QStringLiteral("A"), record), std::optional<QString>(folder + QStringLiteral("/cover.png")));
    }

    // Course and id both come from outside and both end up in paths. In the "very long" row 600
    // letters and 300 two-byte characters each encode to 800 characters, so both levels need
    // shortened names; the "empty" row must still give two usable folder names.
    void hostileNamesStayInTheUsersFolder_data()
    {
        QTest::addColumn<QString>("course");
        QTest::addColumn<QString>("id");
        QTest::newRow("climbing course") << QStringLiteral("../..") << QStringLiteral("../x");
        QTest::newRow("separators") << QStringLiteral("a/b") << QStringLiteral("/etc/passwd");
        QTest::newRow("very long") << QString(600, QLatin1Char('L')) << QString(300, QChar(0x00FC));
        QTest::newRow("empty") << QString() << QString();
    }

    void hostileNamesStayInTheUsersFolder()
    {
        QFETCH(QString, course);
        QFETCH(QString, id);
        const OfflineStore store = openAs(QStringLiteral("alice"));
        m_service->on("GET", PathMatch::prefix(QStringLiteral("/api/v1/library/playlist/original/")),
                      FakeReply::json(transcript));
        const Json record = item(id);
        const Json neighbour = item(QStringLiteral("neighbour"));
        // Stored in the same course, so that the removal at the end can show that it takes one
        // item folder and not the course above it.
        resultOf(store.download(course, neighbour));
        resultOf(store.download(course, record));
        QVERIFY(store.downloaded(course, record));

        const QString root = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // The canonical path resolves links and "..", so the comparison sees where the folder
        // really lies. It would be empty if the folder did not exist, and the check below would
        // then fail.
        const QString folder = QFileInfo(store.itemFolder(course, record)).canonicalFilePath();
        QVERIFY2(folder.startsWith(QFileInfo(store.folder()).canonicalFilePath() + QLatin1Char('/')), qPrintable(folder));
        // One slash in the relative path means two levels, course and item. More would mean that a
        // separator from a name got through, fewer that one level had collapsed.
        QCOMPARE(QDir(store.folder()).relativeFilePath(folder).count(QLatin1Char('/')), 1);
        // Looks at the whole app data folder and not just at the user's part, to catch a file that
        // was written beside it.
        for (const QString& file : allFilesUnder(root))
            QVERIFY2(file.startsWith(store.folder() + QLatin1Char('/')), qPrintable(file));

        // Removing one item leaves its neighbours alone.
        resultOf(store.remove(course, record));
        QVERIFY(!store.downloaded(course, record));
        QVERIFY(store.downloaded(course, neighbour));
        // The user's own folder must survive even when the names involved were empty or pointed
        // upwards.
        QVERIFY(QFileInfo(store.list()).dir().exists());
    }

    // A network failure is one where no reply arrived: connection errors and the three kinds of
    // time-out. A server error has a reply and so is not one, and neither is a cancelled request,
    // although it has none.
    void networkFailureIsAFailureWithoutReply_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("withReply");
        QTest::addColumn<bool>("expected");
        QTest::newRow("connection error") << int(RequestErrorKind::connectionError) << false << true;
        QTest::newRow("connect time-out") << int(RequestErrorKind::connectTimeout) << false << true;
        QTest::newRow("receive time-out") << int(RequestErrorKind::receiveTimeout) << false << true;
        QTest::newRow("send time-out") << int(RequestErrorKind::sendTimeout) << false << true;
        QTest::newRow("server error") << int(RequestErrorKind::badResponse) << true << false;
        QTest::newRow("cancelled") << int(RequestErrorKind::cancelled) << false << false;
        QTest::newRow("other") << int(RequestErrorKind::other) << false << false;
    }

    void networkFailureIsAFailureWithoutReply()
    {
        QFETCH(int, kind);
        QFETCH(bool, withReply);
        QFETCH(bool, expected);
        std::optional<HttpResponse> reply;
        if (withReply)
            reply = HttpResponse{.status = 503};
        const RequestError error(RequestErrorKind(kind), QUrl(QStringLiteral("https://x.test/")), {}, reply);
        // Both forms are tested, the error itself and an exception pointer holding it, since a
        // caller in a catch-all has just the latter. A pointer to another exception type or an
        // empty argument answers false.
        QCOMPARE(OfflineStore::networkFailure(std::make_exception_ptr(error)), expected);
        QCOMPARE(OfflineStore::networkFailure(error), expected);
        QVERIFY(!OfflineStore::networkFailure(std::make_exception_ptr(StateError(QStringLiteral("x")))));
        QVERIFY(!OfflineStore::networkFailure({}));
    }
};


// Runs with a QCoreApplication and no display. QImage works without a GUI application, so the
// covers can still be converted and compared.
QTEST_GUILESS_MAIN(OfflineStoreTest)
#include "tst_offline_store.moc"
