/*
 * Checks how audio addresses are rewritten, filtered and put in order by region, and how the first
 * bytes of a file are turned into an extension. The table tests come in pairs: a slot ending in
 * _data fills the rows, and QtTest then runs the slot of the same name once per row, which fetches
 * its cells by column name. Two of the tests change process-wide state, namely the configured
 * storage domain and the active token, so every run starts from init.
 */
#include "core/audio/audio_urls.h"
#include "core/config.h"
#include "core/session.h"
#include "core/storage/study_keyboard_settings.h"
#include "support/memory_platform.h"
#include "support/run_task.h"
#include "support/test_ground.h"

#include <QtTest>

// Table cells are stored through QMetaType, so addColumn and QFETCH need Json known there. The
// macro specialises a Qt template and therefore stands outside any namespace, with the full type
// name.
Q_DECLARE_METATYPE(qv::Json)

using namespace qv;
using namespace qv::test;

namespace {

// Has the shape that gets rewritten: one label, then a label starting with oss-, then the
// configured domain. The domain test uses it again as an address that must stay as it is.
const QString bucket = QStringLiteral("http://media-01.oss-cn-hangzhou.aliyuncs.com/audio/word.mp3");

// Takes ints because 0xFF in a braced list of char is a narrowing error where char is signed. The
// cast keeps the bit pattern, so 0xFF still ends up as the byte FF.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int v : values)
        result.append(char(v));
    return result;
}

} // namespace

class AudioUrlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each test function and again before each data row. The storage
    // domain test leaves its own domain set and relies on this.
    void init() { resetProcessValues(); }

    // Only the first two rows change. Every other row expects its input back character for
    // character, so an address that misses one condition is passed through, not dropped.
    void normalizeAudioUrl_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bucket host becomes https")
            << bucket << QStringLiteral("https://media-01.oss-cn-hangzhou.aliyuncs.com/audio/word.mp3");
        // The scheme is matched in any case and written in lower case. The %20, query and fragment
        // must survive untouched, which a round trip through a URL parser might not guarantee.
        QTest::newRow("rest of the text kept as written")
            << QStringLiteral("HTTP://b.oss-eu-1.aliyuncs.com/a%20b.mp3?x=1#t")
            << QStringLiteral("https://b.oss-eu-1.aliyuncs.com/a%20b.mp3?x=1#t");
        // Swapping only the scheme here would ask for https on port 80, so an explicit port blocks
        // the rewrite.
        QTest::newRow("with port") << QStringLiteral("http://b.oss-cn.aliyuncs.com:80/a.mp3")
                                   << QStringLiteral("http://b.oss-cn.aliyuncs.com:80/a.mp3");
        QTest::newRow("with user information") << QStringLiteral("http://u:p@b.oss-cn.aliyuncs.com/a.mp3")
                                               << QStringLiteral("http://u:p@b.oss-cn.aliyuncs.com/a.mp3");
        QTest::newRow("other host") << QStringLiteral("http://example.com/a.mp3")
                                    << QStringLiteral("http://example.com/a.mp3");
        // The domain has to end the host. A plain search for it inside the host would accept this
        // address.
        QTest::newRow("domain only as a prefix") << QStringLiteral("http://b.oss-cn.aliyuncs.com.evil.test/a")
                                                 << QStringLiteral("http://b.oss-cn.aliyuncs.com.evil.test/a");
        QTest::newRow("bucket name with a dot") << QStringLiteral("http://a.b.oss-cn.aliyuncs.com/a")
                                                << QStringLiteral("http://a.b.oss-cn.aliyuncs.com/a");
        QTest::newRow("no oss- label") << QStringLiteral("http://b.cn.aliyuncs.com/a")
                                       << QStringLiteral("http://b.cn.aliyuncs.com/a");
        QTest::newRow("host in the path") << QStringLiteral("http://evil.test/b.oss-cn.aliyuncs.com")
                                          << QStringLiteral("http://evil.test/b.oss-cn.aliyuncs.com");
        QTest::newRow("already https") << QStringLiteral("https://b.oss-cn.aliyuncs.com/a")
                                       << QStringLiteral("https://b.oss-cn.aliyuncs.com/a");
        // 99999 is above 65535, the highest port, so the URL is invalid. The result is still the
        // input and not an empty string.
        QTest::newRow("does not parse") << QStringLiteral("http://b.oss-cn.aliyuncs.com:99999/a")
                                        << QStringLiteral("http://b.oss-cn.aliyuncs.com:99999/a");
        QTest::newRow("empty") << QString() << QString();
    }

    void normalizeAudioUrl()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(qv::normalizeAudioUrl(input), expected);
    }

    // The domain is read when the function is called, so a change takes effect at once. It
    // replaces the default and does not add to it.
    void objectStorageDomainIsASetting()
    {
        mutableConfig().audioHosts.objectStorageDomain = QStringLiteral("storage.example");
        QCOMPARE(qv::normalizeAudioUrl(QStringLiteral("http://b.oss-r1.storage.example/a")),
                 QStringLiteral("https://b.oss-r1.storage.example/a"));
        QCOMPARE(qv::normalizeAudioUrl(bucket), bucket);
        // A dot in the setting is a dot, not any character.
        QCOMPARE(qv::normalizeAudioUrl(QStringLiteral("http://b.oss-r1.storageXexample/a")),
                 QStringLiteral("http://b.oss-r1.storageXexample/a"));
    }

    void audioSourceList_data()
    {
        QTest::addColumn<Json>("values");
        QTest::addColumn<QStringList>("expected");
        // Of eight values one is left: 1, null and the object are not strings, the blanks trim to
        // nothing, ftp is not a web scheme, "https:/nohost.mp3" has no host, and the last entry
        // repeats the one before.
        QTest::newRow("only playable addresses, once")
            << Json::array({1, "   ", "ftp://a.test/x.mp3", "https:/nohost.mp3", nullptr, Json{{"a", 1}},
                            "https://a.test/x.mp3", "https://a.test/x.mp3"})
            << QStringList{QStringLiteral("https://a.test/x.mp3")};
        QTest::newRow("trimmed before comparing")
            << Json::array({"  https://a.test/x.mp3\n", "https://a.test/x.mp3", "http://b.test/y.mp3"})
            << QStringList{QStringLiteral("https://a.test/x.mp3"), QStringLiteral("http://b.test/y.mp3")};
        // The http entry turns into the https one before duplicates are looked for. Comparing the
        // raw texts would list the same address twice.
        QTest::newRow("normalised before comparing")
            << Json::array({"http://b.oss-cn.aliyuncs.com/y.mp3", "https://b.oss-cn.aliyuncs.com/y.mp3"})
            << QStringList{QStringLiteral("https://b.oss-cn.aliyuncs.com/y.mp3")};
        // The input is deliberately unsorted: dropping duplicates through a sorted set would
        // return a, b, c.
        QTest::newRow("order kept") << Json::array({"https://c.test/3", "https://a.test/1", "https://b.test/2"})
                                    << QStringList{QStringLiteral("https://c.test/3"), QStringLiteral("https://a.test/1"),
                                                   QStringLiteral("https://b.test/2")};
        // A bare string is not taken as a list of one.
        QTest::newRow("not a list") << Json("https://a.test/x.mp3") << QStringList{};
    }

    void audioSourceList()
    {
        QFETCH(Json, values);
        QFETCH(QStringList, expected);
        QCOMPARE(qv::audioSourceList(values), expected);
    }

    void regionalOrder_data()
    {
        QTest::addColumn<bool>("inChina");
        QTest::addColumn<Json>("word");
        QTest::addColumn<QStringList>("expected");
        const Json all = {{"audioFileAlibabaOss", "https://m.test/a"},
                          {"audioFileS3", "https://s3.test/a"},
                          {"audioFileOfficial", "https://o.test/a"}};
        // Compared with the next row only the S3 address moves, from last to first; the other two
        // keep their order relative to each other.
        QTest::newRow("in China") << true << all
                                  << QStringList{QStringLiteral("https://m.test/a"), QStringLiteral("https://o.test/a"),
                                                 QStringLiteral("https://s3.test/a")};
        QTest::newRow("outside China") << false << all
                                       << QStringList{QStringLiteral("https://s3.test/a"), QStringLiteral("https://m.test/a"),
                                                      QStringLiteral("https://o.test/a")};
        QTest::newRow("missing and mistyped keys")
            << false << Json{{"audioFileAlibabaOss", "https://m.test/a"}, {"audioFileS3", 5}}
            << QStringList{QStringLiteral("https://m.test/a")};
        // The S3 value differs by a leading blank, so it counts as a duplicate only after
        // trimming.
        QTest::newRow("same address in two places")
            << true << Json{{"audioFileAlibabaOss", "https://m.test/a"}, {"audioFileS3", " https://m.test/a"}}
            << QStringList{QStringLiteral("https://m.test/a")};
        QTest::newRow("not an object") << true << Json::array({1}) << QStringList{};
    }

    void regionalOrder()
    {
        QFETCH(bool, inChina);
        QFETCH(Json, word);
        QFETCH(QStringList, expected);
        QCOMPARE(wordAudioSourcesFor(inChina, word), expected);
        // The variant that takes separate values must agree with the one that takes the whole
        // word. A missing key is handed over as null, which has to count as no address.
        if (word.is_object()) {
            const auto get = [&word](const char* key) { return word.contains(key) ? word[key] : Json(); };
            QCOMPARE(regionalAudioSourcesFor(inChina, get("audioFileAlibabaOss"), get("audioFileS3"),
                                             get("audioFileOfficial")),
                     expected);
        }
    }

    void orderFollowsTheUsersRecordedRegion()
    {
        const Json word = {{"audioFileS3", "https://s3.test/a"}, {"audioFileAlibabaOss", "https://m.test/a"}};
        const QStringList mainlandFirst{QStringLiteral("https://m.test/a"), QStringLiteral("https://s3.test/a")};
        const QStringList overseasFirst{QStringLiteral("https://s3.test/a"), QStringLiteral("https://m.test/a")};
        // Nothing recorded (nobody signed in): mainland first.
        QCOMPARE(wordAudioSources(word), mainlandFirst);
        QCOMPARE(regionalAudioSources(Json("https://m.test/a"), Json("https://s3.test/a")), mainlandFirst);

        MemoryPlatform platform;
        const Json stored = {{"showKeyboard", true}, {"showKeyboardAtTheEnd", false},
                             {"hideAnswerFeedBack", false}, {"isInChina", false}};
        // The record has to be stored before prepare runs, since prepare is what makes its
        // isInChina value count for the order below.
        platform.preferences->insert(StudyKeyboardSettings::preferenceKey(QStringLiteral("u1")),
                                     QString::fromUtf8(dumpJson(stored)));
        setActiveAuthToken(QStringLiteral("t1"));
        const auto prepared = runTask(StudyKeyboardSettings::prepare(QStringLiteral("u1"), QStringLiteral("t1")));
        QVERIFY(prepared.finished && !prepared.error);
        QCOMPARE(wordAudioSources(word), overseasFirst);
        QCOMPARE(regionalAudioSources(Json("https://m.test/a"), Json("https://s3.test/a")), overseasFirst);

        // The preference is still stored, yet without an active token the order falls back to the
        // default.
        setActiveAuthToken({});
        QCOMPARE(wordAudioSources(word), mainlandFirst);
    }

    void detectAudioExtension_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("expected"); // empty: none
        // The lengths are passed because a QByteArray made from a bare pointer ends at the first
        // zero byte. The literal is split after \x20 because the f of ftyp is a hex digit and
        // would be read as part of the escape.
        QTest::newRow("mp4 box") << QByteArray("\0\0\0\x20" "ftypM4A ", 12) << QStringLiteral("m4a");
        QTest::newRow("ftyp needs 8 bytes") << QByteArray("\0\0\0\x20" "fty", 7) << QString();
        QTest::newRow("wave") << QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) << QStringLiteral("wav");
        QTest::newRow("RIFF alone") << QByteArray("RIFF") << QString();
        // RIFF is only a container. The kind stands at offset 8, after four size bytes, and must
        // be WAVE.
        QTest::newRow("RIFF of another kind") << QByteArray("RIFF\0\0\0\0AVI ", 12) << QString();
        QTest::newRow("ogg") << QByteArray("OggS\0\x02", 6) << QStringLiteral("ogg");
        QTest::newRow("flac") << QByteArray("fLaC") << QStringLiteral("flac");
        QTest::newRow("id3") << QByteArray("ID3\x04") << QStringLiteral("mp3");
        // The second byte tells the formats apart by its two layer bits, mask 0x06. 0xF1 and 0xF9
        // have 00 there, which is ADTS; 0xFB and 0xE2 have 01, which is MPEG layer III. 0xE0 also
        // has 00 but lacks the fourth sync bit of ADTS, so it matches neither.
        QTest::newRow("adts 0xFF 0xF1") << bytes({0xFF, 0xF1}) << QStringLiteral("aac");
        QTest::newRow("adts 0xFF 0xF9") << bytes({0xFF, 0xF9}) << QStringLiteral("aac");
        QTest::newRow("mpeg frame 0xFF 0xFB") << bytes({0xFF, 0xFB}) << QStringLiteral("mp3");
        QTest::newRow("mpeg frame 0xFF 0xE2") << bytes({0xFF, 0xE2}) << QStringLiteral("mp3");
        QTest::newRow("0xFF 0xE0") << bytes({0xFF, 0xE0}) << QString();
        QTest::newRow("0xFF alone") << bytes({0xFF}) << QString();
        QTest::newRow("html page") << QByteArray("<!DOCTYPE html><html>") << QString();
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void detectAudioExtension()
    {
        QFETCH(QByteArray, head);
        QFETCH(QString, expected);
        const auto result = qv::detectAudioExtension(head);
        // No result is compared as an empty string, which lets one text column cover both
        // outcomes.
        QCOMPARE(result.value_or(QString()), expected);
    }
};

QTEST_GUILESS_MAIN(AudioUrlsTest)
#include "tst_audio_urls.moc"
