/*
 * Checks the profile feature's value parsing and its picture size limit without any widgets or
 * network. Data tables pair raw input, often JSON text, with the expected result, and a sentinel
 * such as an empty string, 0 or the 8:00 fallback marks input that must be refused. Depending on
 * the function, refusal shows as a default, an empty optional or an exception with a fixed text.
 * The tests are independent of each other, but the receipt date test changes the process's time
 * zone while it runs.
 */
#include "core/errors.h"
#include "core/json.h"
#include "features/profile/models/account_deletion.h"
#include "features/profile/models/settings_values.h"
#include "features/profile/services/avatar_service.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

using namespace qv;

class ProfileModelsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startTimeRead_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QTime>("expected");
        // No row uses 8:00 as a valid time, so getting it back can only mean the text was refused.
        const QTime fallback(8, 0);
        QTest::newRow("morning") << QByteArray(R"({"studyStartingTime":"8:05 AM"})") << QTime(8, 5);
        QTest::newRow("evening") << QByteArray(R"({"studyStartingTime":"5:45 PM"})") << QTime(17, 45);
        // Twelve is the exception on the 12-hour clock: 12:15 AM is 0:15, while 12:00 PM stays
        // 12:00.
        QTest::newRow("midnight hour") << QByteArray(R"({"studyStartingTime":"12:15 AM"})") << QTime(0, 15);
        QTest::newRow("noon") << QByteArray(R"({"studyStartingTime":"12:00 PM"})") << QTime(12, 0);
        // An hour above twelve is not refused but wraps: 13 modulo 12 is 1, and AM adds nothing,
        // giving 1:10.
        QTest::newRow("hour above twelve") << QByteArray(R"({"studyStartingTime":"13:10 AM"})") << QTime(1, 10);
        QTest::newRow("lower case") << QByteArray(R"({"studyStartingTime":"7:00 am"})") << fallback;
        QTest::newRow("minutes above 59") << QByteArray(R"({"studyStartingTime":"7:75 PM"})") << fallback;
        // The digits fit the shape of a time but overflow an integer, so the failed conversion
        // must lead to the fallback.
        QTest::newRow("huge numbers") << QByteArray(R"({"studyStartingTime":"99999999999999999999:00 PM"})") << fallback;
        // The JSON escape becomes a real line break. A regular expression ending in a plain $
        // would still match before it, so the end must be anchored strictly.
        QTest::newRow("line break after") << QByteArray(R"({"studyStartingTime":"7:00 PM\n"})") << fallback;
        QTest::newRow("number") << QByteArray(R"({"studyStartingTime":700})") << fallback;
        QTest::newRow("missing") << QByteArray(R"({})") << fallback;
    }
    void startTimeRead()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QTime, expected);
        QCOMPARE(SettingsValues::studyStartingTime(parseJson(settings)), expected);
    }

    void startTimeWritten_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("expected");
        // The hour is written without a leading zero, the minute always with two digits.
        QTest::newRow("8:05") << QTime(8, 5) << QStringLiteral("8:05 AM");
        // Hour 0 is written as 12 AM; the read test covers the way back.
        QTest::newRow("0:30") << QTime(0, 30) << QStringLiteral("12:30 AM");
        QTest::newRow("12:00") << QTime(12, 0) << QStringLiteral("12:00 PM");
        QTest::newRow("17:45") << QTime(17, 45) << QStringLiteral("5:45 PM");
        QTest::newRow("23:59") << QTime(23, 59) << QStringLiteral("11:59 PM");
    }
    void startTimeWritten()
    {
        QFETCH(QTime, time);
        QFETCH(QString, expected);
        const QString text = SettingsValues::formatStudyStartingTime(time);
        QCOMPARE(text, expected);
        // What is written reads back as the same time.
        QCOMPARE(SettingsValues::studyStartingTime(Json{{"studyStartingTime", toStd(text)}}), time);
    }

    void planMinutes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // 0: refused
        QTest::newRow("30") << QStringLiteral("30") << 30;
        QTest::newRow("1") << QStringLiteral("1") << 1;
        QTest::newRow("0") << QStringLiteral("0") << 0;
        QTest::newRow("-5") << QStringLiteral("-5") << 0;
        // A fraction is refused as a whole, not cut down to 1.
        QTest::newRow("1.5") << QStringLiteral("1.5") << 0;
        QTest::newRow("abc") << QStringLiteral("abc") << 0;
        // Well-formed digits, but above 2147483647, the largest 32-bit int.
        QTest::newRow("too large") << QStringLiteral("99999999999") << 0;
        QTest::newRow("empty") << QString() << 0;
    }
    void planMinutes()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        // An empty result becomes 0, a number that no accepted row expects.
        QCOMPARE(SettingsValues::planMinutes(text).value_or(0), expected);
    }

    void storedValues()
    {
        const Json settings = parseJson(R"({"a":true,"b":"true","c":1,"d":null,"n":"Lin","z":"Europe/Paris","t":"Asia/Tokyo"})");
        QVERIFY(SettingsValues::isOn(settings, "a"));
        // Only a JSON true counts as on; the text "true", the number 1, null and an absent key are
        // all off. The key is passed as the message so that a failure names it.
        for (const char* off : {"b", "c", "d", "missing"})
            QVERIFY2(!SettingsValues::isOn(settings, off), off);
        QCOMPARE(SettingsValues::displayText(settings, "n"), QStringLiteral("Lin"));
        // Values that are not text are still shown, here the number 1 as "1"; null and absent keys
        // both give the dash.
        QCOMPARE(SettingsValues::displayText(settings, "c"), QStringLiteral("1"));
        QCOMPARE(SettingsValues::displayText(settings, "d"), QStringLiteral("—"));
        QCOMPARE(SettingsValues::displayText(settings, "missing"), QStringLiteral("—"));
        QCOMPARE(SettingsValues::timeZones().size(), 25);
        // A real zone that is not in the offered list has no index, so callers must handle the
        // empty case.
        QVERIFY(!SettingsValues::timeZoneIndex(Json{{"timezone", "Europe/Paris"}}));
        // The index counts from zero, so this is the fourth entry. Adding or moving zones ahead of
        // it changes the number.
        QCOMPARE(SettingsValues::timeZoneIndex(Json{{"timezone", "Asia/Tokyo"}}), std::optional<int>(3));
    }

    void deletionState_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("failure"); // empty: accepted
        QTest::addColumn<int>("days");        // 0: pending
        QTest::newRow("new request") << QByteArray(R"({"status":"success","pending":false,"processingDays":7})") << QString() << 7;
        // A pending reply needs no processingDays; the state then reports 0 days.
        QTest::newRow("pending") << QByteArray(R"({"status":"success","pending":true,"dueAt":"2026-01-04T16:30:00Z"})")
                                 << QString() << 0;
        QTest::newRow("30 days") << QByteArray(R"({"status":"success","pending":false,"processingDays":30})") << QString() << 30;
        const QString time = QStringLiteral("invalid processing time");
        // Together with the 30 and 31 day rows this fixes the accepted range at whole numbers up
        // to 30, with 0 excluded.
        QTest::newRow("0 days") << QByteArray(R"({"status":"success","pending":false,"processingDays":0})") << time << 0;
        QTest::newRow("31 days") << QByteArray(R"({"status":"success","pending":false,"processingDays":31})") << time << 0;
        QTest::newRow("7.5 days") << QByteArray(R"({"status":"success","pending":false,"processingDays":7.5})") << time << 0;
        QTest::newRow("text 7") << QByteArray(R"({"status":"success","pending":false,"processingDays":"7"})") << time << 0;
        // An absent pending flag is not read as false: the reply is refused even though its 7 days
        // would be valid.
        QTest::newRow("pending missing") << QByteArray(R"({"status":"success","processingDays":7})") << time << 0;
        QTest::newRow("no success") << QByteArray(R"({"status":"error","pending":false,"processingDays":7})")
                                    << QStringLiteral("invalid deletion status") << 0;
        // Valid JSON that is not an object must end in the same StateError as a wrong status, not
        // in a JSON type error.
        QTest::newRow("a list") << QByteArray(R"([1])") << QStringLiteral("invalid deletion status") << 0;
    }
    void deletionState()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, failure);
        QFETCH(int, days);
        const Json json = parseJson(reply);
        try {
            const AccountDeletionState state = AccountDeletionState::fromReply(&json);
            // Reached only when nothing was thrown, so a row that names a failure has to fail
            // here.
            QVERIFY(failure.isEmpty());
            QCOMPARE(state.pending, days == 0);
            QCOMPARE(state.processingDays, days);
        } catch (const StateError& e) {
            QCOMPARE(e.text(), failure);
        }
        // A null reply is refused with the same exception type, whatever the row.
        QVERIFY_THROWS_EXCEPTION(StateError, AccountDeletionState::fromReply(nullptr));
    }

    void receiptDateIsTheDevicesLocalDate_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("dueAt");
        QTest::addColumn<QString>("expected"); // empty: refused
        // 16:30 UTC plus eight hours is 00:30 on the next day, so the same instant reads 5 January
        // here and 4 January in the UTC row.
        QTest::newRow("UTC+8") << QByteArray("Asia/Shanghai") << QStringLiteral("2026-01-04T16:30:00Z")
                               << QStringLiteral("2026年1月5日");
        QTest::newRow("UTC") << QByteArray("UTC") << QStringLiteral("2026-01-04T16:30:00Z") << QStringLiteral("2026年1月4日");
        QTest::newRow("milliseconds") << QByteArray("UTC") << QStringLiteral("2026-11-20T00:00:00.000Z")
                                      << QStringLiteral("2026年11月20日");
        QTest::newRow("no date") << QByteArray("UTC") << QStringLiteral("soon") << QString();
    }
    void receiptDateIsTheDevicesLocalDate()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, dueAt);
        QFETCH(QString, expected);
        const QByteArray previous = qgetenv("TZ");
        qputenv("TZ", zone);
        // The C library caches the zone, so a changed TZ variable takes effect only after this
        // call.
        tzset();
        const Json receipt{{"status", "success"}, {"pending", true}, {"dueAt", toStd(dueAt)}};
        // Stays empty when dueDate throws, which matches the empty expectation of a refused row.
        QString shown;
        try {
            shown = AccountDeletionState::dueDate(receipt);
        } catch (const FormatError& e) {
            QCOMPARE(e.text(), QStringLiteral("invalid deletion receipt"));
        }
        // Done before the final compare, because a failing QCOMPARE returns from the function at
        // once and would leave this row's zone set for the next.
        qputenv("TZ", previous);
        tzset();
        QCOMPARE(shown, expected);
    }

    void pictureSizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        // The limit is inclusive: 5 * 1024 * 1024 = 5242880 bytes pass, and 5242881 are refused.
        QTest::newRow("exactly 5 MiB") << AvatarService::maxBytes << true;
        QTest::newRow("one byte more") << AvatarService::maxBytes + 1 << false;
        QTest::newRow("small") << qint64(10) << true;
    }
    void pictureSizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        // The directory and its file are removed when the function ends, also when a check returns
        // early.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("picture.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Sets the length without writing picture data, so readPicture must accept or refuse by
        // size and not by decoding the content.
        QVERIFY(file.resize(size));
        file.close();
        try {
            const QByteArray bytes = AvatarService::readPicture(file.fileName());
            QVERIFY(accepted);
            QCOMPARE(bytes.size(), size);
        } catch (const StateError& e) {
            // Only the oversized row may end here; a smaller file that throws fails the test.
            QVERIFY(!accepted);
            QCOMPARE(e.text(), QStringLiteral("请选择不超过5 MB的图片"));
        }
    }
};

// These tests create no widgets, so a main with a QCoreApplication is enough and no display is
// needed.
QTEST_GUILESS_MAIN(ProfileModelsTest)
#include "tst_profile_models.moc"
