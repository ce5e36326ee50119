/*
 * Checks three stores of login data (the token, the remembered login and the offline identity)
 * against an in-memory secure store, looking at both the returned values and the entries left
 * behind. Tests that need storage create a MemoryPlatform as a local; the stores find it without
 * being handed it, so it has to exist before they are called. Tasks are run to completion with
 * QCoro::waitFor, while expected failures go through throwsStateError. Slots ending in _data
 * supply the rows for the slot of the same name without that ending. The identity rules are tested
 * with a fixed time, and the real clock comes in only for the full write and read.
 */
#include "core/config.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/platform/platform.h"
#include "core/storage/remembered_login.h"
#include "core/storage/token_storage.h"
#include "features/auth/models/user.h"
#include "features/auth/services/offline_identity.h"
#include "support/memory_platform.h"
#include "support/test_ground.h"

#include <QtTest>

#include <qcoro/qcorotask.h>

using namespace qv;
using namespace qv::test;

namespace {

// Has to match the key OfflineIdentity stores under; with a different key the final check that the
// entry is gone would pass without proving anything.
const QString kIdentityKey = QStringLiteral("offline_identity");
constexpr qint64 kNow = 1'700'000'000'000;
// 7 × 24 × 3,600 × 1,000 milliseconds. Added to kNow it gives 1,700,604,800,000, the until value a
// record made at kNow must carry.
constexpr qint64 kWeekMs = 604'800'000;

// First and last name are not given, which is why the expected record text shows them as null.
const User kUser(QStringLiteral("u1"), QStringLiteral("a@b.c"), QStringLiteral("Nick"));

// Builds the stored text by hand instead of through OfflineIdentity::record, so rows can choose
// any expiry and can put a malformed value where the user belongs.
QString identityText(const QString& token, qint64 until, const Json& user = kUser.toJson())
{
    Json json = Json::object();
    json["user"] = user;
    json["token"] = toStd(token);
    json["until"] = until;
    return QString::fromUtf8(dumpJson(json));
}

// Waiting on a task that throws does not return, so the failure is caught inside.
template <class T> QCoro::Task<bool> failsWithStateError(QCoro::Task<T> task)
{
    try {
        // The task is a by-value parameter, so it lives in this coroutine's frame until the await
        // ends. Its exception is rethrown here, inside the try block.
        co_await std::move(task);
    } catch (const StateError&) {
        co_return true;
    } catch (...) {
    }
    // Reached when the task finishes normally and also when it throws some other type, so both
    // count as a failed expectation.
    co_return false;
}

template <class T> bool throwsStateError(QCoro::Task<T> task)
{
    return QCoro::waitFor(failsWithStateError(std::move(task)));
}

} // namespace

// Qt Test runs the private slots as test functions, so a new test must be declared in this section
// to be run.
class CredentialStoresTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row, so rows do
    // not build on each other's process state.
    void init() { resetProcessValues(); }

    void tokenStorage()
    {
        MemoryPlatform platform;
        TokenStorage storage;
        QCOMPARE(QCoro::waitFor(storage.getToken()), std::optional<QString>());
        QCoro::waitFor(storage.saveToken(QStringLiteral("tok")));
        QCOMPARE(platform.secure->entries.value(kTokenKey), QStringLiteral("tok"));
        // A second TokenStorage finds the token, so it does not depend on the object that saved
        // it.
        QCOMPARE(QCoro::waitFor(TokenStorage().getToken()), std::optional<QString>(QStringLiteral("tok")));
        QCoro::waitFor(storage.deleteToken());
        QVERIFY(!platform.secure->entries.contains(kTokenKey));
        QCoro::waitFor(storage.deleteToken()); // absent: still fine
    }

    // Unlike RememberedLogin::read, which turns a failed read into an empty result, getToken
    // passes the error on.
    void tokenStorageFailuresReachTheCaller()
    {
        MemoryPlatform platform;
        platform.secure->failAll = true;
        TokenStorage storage;
        QVERIFY(throwsStateError(storage.getToken()));
        QVERIFY(throwsStateError(storage.saveToken(QStringLiteral("t"))));
        QVERIFY(throwsStateError(storage.deleteToken()));
    }

    // A record is found when email and password are both texts. Automatic login needs a JSON true:
    // the number 1 and the text "true" leave the record readable but count as off.
    void rememberedRead_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("autoLogin");
        QTest::newRow("auto true") << QStringLiteral(R"({"email":"a@b.c","password":"p w","auto":true})") << true << true;
        QTest::newRow("auto false") << QStringLiteral(R"({"email":"a@b.c","password":"p w","auto":false})") << true << false;
        QTest::newRow("auto a text") << QStringLiteral(R"({"email":"a@b.c","password":"p w","auto":"true"})") << true << false;
        QTest::newRow("auto a number") << QStringLiteral(R"({"email":"a@b.c","password":"p w","auto":1})") << true << false;
        QTest::newRow("auto missing") << QStringLiteral(R"({"email":"a@b.c","password":"p w"})") << true << false;
        QTest::newRow("password missing") << QStringLiteral(R"({"email":"a@b.c","auto":true})") << false << false;
        QTest::newRow("email a number") << QStringLiteral(R"({"email":5,"password":"p","auto":true})") << false << false;
        QTest::newRow("not JSON") << QStringLiteral("{broken") << false << false;
        QTest::newRow("a list") << QStringLiteral(R"(["a@b.c","p"])") << false << false;
    }

    void rememberedRead()
    {
        QFETCH(QString, stored);
        QFETCH(bool, found);
        QFETCH(bool, autoLogin);
        MemoryPlatform platform;
        platform.secure->entries.insert(kRememberedKey, stored);
        const auto record = QCoro::waitFor(RememberedLogin::read());
        QCOMPARE(record.has_value(), found);
        if (record) {
            QCOMPARE(record->email(), QStringLiteral("a@b.c"));
            QCOMPARE(record->password(), QStringLiteral("p w"));
            QCOMPARE(record->autoLogin(), autoLogin);
        }
        // A damaged record counts as absent but stays.
        QCOMPARE(platform.secure->entries.value(kRememberedKey), stored);
    }

    void rememberedReadNeverFails()
    {
        MemoryPlatform platform;
        // The stored text is valid, so the empty result can come only from the failing read.
        platform.secure->entries.insert(kRememberedKey, QStringLiteral(R"({"email":"e","password":"p","auto":true})"));
        platform.secure->failReads.insert(kRememberedKey);
        QVERIFY(!QCoro::waitFor(RememberedLogin::read()));
    }

    void rememberedSaveClearAndDisableAuto()
    {
        MemoryPlatform platform;
        // The third argument is the automatic login flag and the fourth decides whether anything
        // is remembered. The spaces around the password must survive, as they are part of it.
        QCoro::waitFor(RememberedLogin::save(QStringLiteral("a@b.c"), QStringLiteral(" secret "), true, true));
        QCOMPARE(platform.secure->entries.value(kRememberedKey),
                 QStringLiteral(R"({"email":"a@b.c","password":" secret ","auto":true})"));

        QCoro::waitFor(RememberedLogin::disableAuto());
        auto record = QCoro::waitFor(RememberedLogin::read());
        QVERIFY(record);
        QCOMPARE(record->email(), QStringLiteral("a@b.c"));
        QCOMPARE(record->password(), QStringLiteral(" secret "));
        QVERIFY(!record->autoLogin());

        // Already off: nothing is written again.
        const int writes = platform.secure->writes;
        QCoro::waitFor(RememberedLogin::disableAuto());
        QCOMPARE(platform.secure->writes, writes);

        // With the fourth argument false, save removes the existing entry, even though the
        // automatic login flag is true.
        QCoro::waitFor(RememberedLogin::save(QStringLiteral("a@b.c"), QStringLiteral("p"), true, false));
        QVERIFY(!platform.secure->entries.contains(kRememberedKey));
        QCoro::waitFor(RememberedLogin::disableAuto()); // nothing remembered: nothing happens
        QVERIFY(!platform.secure->entries.contains(kRememberedKey));
    }

    void rememberedFailuresReachTheCaller()
    {
        MemoryPlatform platform;
        platform.secure->failWrites.insert(kRememberedKey);
        platform.secure->failRemoves.insert(kRememberedKey);
        QVERIFY(throwsStateError(RememberedLogin::save(QStringLiteral("e"), QStringLiteral("p"), false, true)));
        QVERIFY(throwsStateError(RememberedLogin::clear()));
        // Placed directly in the map, since saving is set to fail. It needs auto set to true,
        // because disableAuto writes nothing when the flag is already off and would then have no
        // error to report.
        platform.secure->entries.insert(kRememberedKey, QStringLiteral(R"({"email":"e","password":"p","auto":true})"));
        QVERIFY(throwsStateError(RememberedLogin::disableAuto()));
    }

    void rememberedWithoutSecureStore()
    {
        // Starts with no platform in place. The calls below must then finish without throwing, as
        // an exception would leave waitFor and fail the test; creating the MemoryPlatform
        // afterwards makes supported() true.
        Platform::reset();
        QVERIFY(!RememberedLogin::supported());
        QVERIFY(!QCoro::waitFor(RememberedLogin::read()));
        QCoro::waitFor(RememberedLogin::save(QStringLiteral("e"), QStringLiteral("p"), true, true));
        QCoro::waitFor(RememberedLogin::clear());
        QCoro::waitFor(RememberedLogin::disableAuto());
        MemoryPlatform platform;
        QVERIFY(RememberedLogin::supported());
    }

    void offlineIdentityRecord()
    {
        const Json json = OfflineIdentity::record(kUser, QStringLiteral("tok"), kNow);
        // Compares the whole text, so key order and the null names are fixed too, not just the
        // values.
        QCOMPARE(QString::fromUtf8(dumpJson(json)),
                 QStringLiteral(R"({"user":{"id":"u1","email":"a@b.c","nickName":"Nick","firstName":null,"lastName":null},)"
                                R"("token":"tok","until":%1})")
                     .arg(kNow + kWeekMs));
        const QString text = QString::fromUtf8(dumpJson(json));
        QCOMPARE(OfflineIdentity::usableUser(text, QStringLiteral("tok"), kNow), std::optional<User>(kUser));
    }

    void offlineIdentityUsable_data()
    {
        QTest::addColumn<std::optional<QString>>("entry");
        QTest::addColumn<std::optional<QString>>("storedToken");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<bool>("usable");
        // Qt Test checks a row value's type against its column, so values are wrapped as
        // std::optional<QString> explicitly. The optional also lets a row say that nothing is
        // stored.
        const auto tok = std::optional<QString>(QStringLiteral("tok"));
        // Expires at 1,700,000,000,010. The until value is exclusive: kNow + 9 is still usable,
        // kNow + 10 is not.
        const auto valid = std::optional<QString>(identityText(QStringLiteral("tok"), kNow + 10));
        QTest::newRow("valid") << valid << tok << kNow << true;
        QTest::newRow("last millisecond") << valid << tok << kNow + 9 << true;
        QTest::newRow("the millisecond equal to until") << valid << tok << kNow + 10 << false;
        QTest::newRow("after until") << valid << tok << kNow + 11 << false;
        QTest::newRow("made for another token") << valid << std::optional<QString>(QStringLiteral("new")) << kNow << false;
        QTest::newRow("no stored token") << valid << std::optional<QString>() << kNow << false;
        QTest::newRow("empty stored token")
            << std::optional<QString>(identityText(QString(), kNow + 10)) << std::optional<QString>(QString()) << kNow
            << false;
        QTest::newRow("no entry") << std::optional<QString>() << tok << kNow << false;
        QTest::newRow("not JSON") << std::optional<QString>(QStringLiteral("{")) << tok << kNow << false;
        QTest::newRow("not an object") << std::optional<QString>(QStringLiteral("[1]")) << tok << kNow << false;
        // The number inside the text is far later than kNow, so expiry cannot be what makes this
        // entry unusable.
        QTest::newRow("until a text")
            << std::optional<QString>(QStringLiteral(R"({"user":{"id":"u1","email":"a@b.c"},"token":"tok","until":"9999999999999"})"))
            << tok << kNow << false;
        // Token and expiry are good in this row and the next, leaving the user part as the reason
        // for refusal.
        QTest::newRow("user without email")
            << std::optional<QString>(identityText(QStringLiteral("tok"), kNow + 10, parseJson(R"({"id":"u1"})"))) << tok
            << kNow << false;
        QTest::newRow("user not an object")
            << std::optional<QString>(identityText(QStringLiteral("tok"), kNow + 10, Json("u1"))) << tok << kNow << false;
    }

    void offlineIdentityUsable()
    {
        QFETCH(std::optional<QString>, entry);
        QFETCH(std::optional<QString>, storedToken);
        QFETCH(qint64, now);
        QFETCH(bool, usable);
        const auto user = OfflineIdentity::usableUser(entry, storedToken, now);
        QCOMPARE(user.has_value(), usable);
        if (user)
            QCOMPARE(*user, kUser);
    }

    void offlineIdentityWriteReadRemove()
    {
        MemoryPlatform platform;
        // write reads the clock itself, so the exact expiry is unknown and gets bracketed. If
        // before is 1,000, the write happens at 1,003 and the check at 1,005, until is
        // 604,801,003, between 604,801,000 and 604,801,005.
        const qint64 before = OfflineIdentity::nowMs();
        QCoro::waitFor(OfflineIdentity::write(kUser, QStringLiteral("tok")));
        const auto entry = QCoro::waitFor(OfflineIdentity::read());
        QVERIFY(entry);
        const qint64 until = parseJson(entry->toUtf8())["until"].get<qint64>();
        QVERIFY(until >= before + kWeekMs && until <= OfflineIdentity::nowMs() + kWeekMs);
        QVERIFY(OfflineIdentity::usableUser(entry, QStringLiteral("tok"), OfflineIdentity::nowMs()));
        QCoro::waitFor(OfflineIdentity::remove());
        QVERIFY(!platform.secure->entries.contains(kIdentityKey));
    }
};

// Generates main. The moc include after it is needed because a class with Q_OBJECT is defined in
// this source file rather than in a header.
QTEST_MAIN(CredentialStoresTest)
#include "tst_credential_stores.moc"
