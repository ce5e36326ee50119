/*
 * Pins down the value types behind sign-in: the order and text of the statuses, the shared plain
 * states, and how User and AuthResponse are read from JSON and written back. The table tests come
 * in pairs, a _data function that fills rows and a function of the same name that runs once per
 * row. Bad input is sorted into two exceptions: TypeError when a value is absent or has the wrong
 * JSON type, FormatError when a string is present but its content cannot be accepted.
 */
#include "core/errors.h"
#include "core/json.h"
#include "features/auth/models/auth_response.h"
#include "features/auth/models/auth_state.h"
#include "features/auth/models/auth_status.h"
#include "features/auth/models/user.h"

#include <QtTest>

using namespace qv;

// Table columns hold their values as QVariant, and this makes the optional usable there. An empty
// optional means an absent name, which is not the same as an empty string.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

Json parse(const char* text)
{
    return parseJson(QByteArray(text));
}

// Base for the accepted replies. authResponseAccepted() overwrites expiresAt alone, so token and
// user stay valid and a failing row points to the date. The user has no name keys, hence the
// comparison with a User built from id and email.
const char* kValidReply = R"({"token":"t-1","expiresAt":"2030-01-08T12:00:00.000Z",
                             "user":{"id":"u1","email":"a@b.c"}})";

} // namespace

class AuthModelsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void statusOrderAndText()
    {
        // The chain of comparisons fixes the order of the enumerators, so moving one of them fails
        // here even if the texts stay right.
        QVERIFY(AuthStatus::initial < AuthStatus::loading);
        QVERIFY(AuthStatus::loading < AuthStatus::authenticated);
        QVERIFY(AuthStatus::authenticated < AuthStatus::unauthenticated);
        QVERIFY(AuthStatus::unauthenticated < AuthStatus::connectionError);
        QCOMPARE(toString(AuthStatus::initial), QStringLiteral("AuthStatus.initial"));
        QCOMPARE(toString(AuthStatus::connectionError), QStringLiteral("AuthStatus.connectionError"));
    }

    void plainStatesAreShared()
    {
        // Compares addresses, not values: called without a user, loading() has to hand out a
        // reference to one shared object. Two equal copies would not pass.
        QCOMPARE(&AuthState::loading(), &AuthState::loading());
        QVERIFY(AuthState::initial().status() == AuthStatus::initial);
        QVERIFY(!AuthState::unauthenticated().user() && !AuthState::unauthenticated().message());
        // An authenticated state can carry a message too. A refused sign-out ends in such a state:
        // the user stays signed in and the message says what went wrong.
        const auto failed = AuthState::authenticated(User(QStringLiteral("u"), QStringLiteral("e")), QStringLiteral("x"));
        QCOMPARE(failed.message(), std::optional<QString>(QStringLiteral("x")));
    }

    void userFromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<std::optional<QString>>("nickName");
        QTest::newRow("all keys") << QByteArray(R"({"id":"1","email":"e","nickName":"N","firstName":"F","lastName":"L"})")
                                  << true << std::optional<QString>(QStringLiteral("N"));
        QTest::newRow("required only") << QByteArray(R"({"id":"1","email":"e"})") << true << std::optional<QString>();
        // For the optional names null counts as absent. The leniency ends there: a number or a
        // list in the same place is a type error, as the rows further down show.
        QTest::newRow("names null") << QByteArray(R"({"id":"1","email":"e","nickName":null,"lastName":null})") << true
                                    << std::optional<QString>();
        QTest::newRow("extra keys ignored") << QByteArray(R"({"id":"1","email":"e","role":7})") << true
                                            << std::optional<QString>();
        QTest::newRow("id missing") << QByteArray(R"({"email":"e"})") << false << std::optional<QString>();
        // Required values are not converted: the number 1 is refused rather than read as "1".
        QTest::newRow("id a number") << QByteArray(R"({"id":1,"email":"e"})") << false << std::optional<QString>();
        QTest::newRow("email null") << QByteArray(R"({"id":"1","email":null})") << false << std::optional<QString>();
        QTest::newRow("nickName a number") << QByteArray(R"({"id":"1","email":"e","nickName":5})") << false
                                           << std::optional<QString>();
        QTest::newRow("lastName a list") << QByteArray(R"({"id":"1","email":"e","lastName":["L"]})") << false
                                         << std::optional<QString>();
        QTest::newRow("not an object") << QByteArray(R"(["1","e"])") << false << std::optional<QString>();
    }

    void userFromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QFETCH(std::optional<QString>, nickName);
        // Parsed before the exception check, so that an error thrown by the parser itself cannot
        // pass for the TypeError expected of fromJson().
        const Json value = parseJson(json);
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(TypeError, User::fromJson(value));
            return;
        }
        const User user = User::fromJson(value);
        QCOMPARE(user.id(), QStringLiteral("1"));
        QCOMPARE(user.email(), QStringLiteral("e"));
        QCOMPARE(user.nickName(), nickName);
    }

    void userJsonRoundTrip()
    {
        const User bare(QStringLiteral("u1"), QStringLiteral("a@b.c"));
        const Json json = bare.toJson();
        // Absent names are written as null instead of being left out, and the keys come in a fixed
        // order, so the text can be compared as a whole. Reading null back as absent is what
        // closes the round trip.
        QCOMPARE(QString::fromUtf8(dumpJson(json)),
                 QStringLiteral(R"({"id":"u1","email":"a@b.c","nickName":null,"firstName":null,"lastName":null})"));
        QCOMPARE(User::fromJson(json), bare);

        const User full(QStringLiteral("u2"), QStringLiteral("x@y.z"), QStringLiteral("Nick"), QStringLiteral("Ann"),
                        QStringLiteral("Lee"));
        QCOMPARE(User::fromJson(full.toJson()), full);
    }

    // The fallback goes from the nickname to the first and last name, then to the e-mail. Blank
    // means nothing but whitespace: " " with Ann and Lee gives "Ann Lee". The blank test does not
    // trim what is shown, so " Nick " comes out with both its blanks.
    void displayName_data()
    {
        QTest::addColumn<std::optional<QString>>("nickName");
        QTest::addColumn<std::optional<QString>>("firstName");
        QTest::addColumn<std::optional<QString>>("lastName");
        QTest::addColumn<QString>("expected");
        const std::optional<QString> none;
        // Wraps the text in a set optional whatever it holds: t("") is an empty name, whereas none
        // is no name. Both must lead to the same fallback.
        auto t = [](const char* s) { return std::optional<QString>(QString::fromUtf8(s)); };
        QTest::newRow("nickname") << t("小明") << t("Ann") << t("Lee") << QStringLiteral("小明");
        QTest::newRow("nickname kept with its blanks") << t(" Nick ") << none << none << QStringLiteral(" Nick ");
        QTest::newRow("blank nickname, no names") << t("   ") << none << none << QStringLiteral("a@b.c");
        QTest::newRow("blank nickname, names") << t(" ") << t("Ann") << t("Lee") << QStringLiteral("Ann Lee");
        // A single name is shown without the joining space that two names get.
        QTest::newRow("only a last name") << none << none << t("Lee") << QStringLiteral("Lee");
        QTest::newRow("only a first name") << none << t("Ann") << none << QStringLiteral("Ann");
        QTest::newRow("blank names") << none << t(" ") << t("") << QStringLiteral("a@b.c");
        QTest::newRow("nothing") << none << none << none << QStringLiteral("a@b.c");
    }

    void displayName()
    {
        QFETCH(std::optional<QString>, nickName);
        QFETCH(std::optional<QString>, firstName);
        QFETCH(std::optional<QString>, lastName);
        QFETCH(QString, expected);
        QCOMPARE(User(QStringLiteral("u"), QStringLiteral("a@b.c"), nickName, firstName, lastName).displayName(), expected);
    }

    void authResponseAccepted_data()
    {
        QTest::addColumn<QString>("expiresAt");
        QTest::newRow("UTC with milliseconds") << QStringLiteral("2030-01-08T12:00:00.000Z");
        QTest::newRow("offset") << QStringLiteral("2030-01-08T12:00:00+08:00");
        // QDateTime counts in milliseconds, so the last three digits are finer than it can hold.
        // Such a date must be accepted all the same.
        QTest::newRow("microseconds") << QStringLiteral("2030-01-08T12:00:00.123456Z");
    }

    void authResponseAccepted()
    {
        QFETCH(QString, expiresAt);
        Json json = parse(kValidReply);
        json["expiresAt"] = toStd(expiresAt);
        const AuthResponse response = AuthResponse::fromJson(json);
        QCOMPARE(response.token(), QStringLiteral("t-1"));
        QCOMPARE(response.user(), User(QStringLiteral("u1"), QStringLiteral("a@b.c")));
    }

    void authResponseRejected_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("formatError"); // otherwise a type error
        QTest::newRow("expiresAt a word") << QByteArray(R"({"token":"t","expiresAt":"tomorrow","user":{"id":"u","email":"e"}})")
                                          << true;
        // Shaped like a date, but with month 13 and day 40. The reader has to check the calendar
        // as well as the pattern, and must not roll the value over into a later date.
        QTest::newRow("expiresAt no date") << QByteArray(R"({"token":"t","expiresAt":"2030-13-40T00:00:00Z","user":{"id":"u","email":"e"}})")
                                           << true;
        QTest::newRow("expiresAt missing") << QByteArray(R"({"token":"t","user":{"id":"u","email":"e"}})") << false;
        QTest::newRow("expiresAt a number") << QByteArray(R"({"token":"t","expiresAt":1,"user":{"id":"u","email":"e"}})")
                                            << false;
        QTest::newRow("token missing") << QByteArray(R"({"expiresAt":"2030-01-08T12:00:00Z","user":{"id":"u","email":"e"}})")
                                       << false;
        QTest::newRow("token a number") << QByteArray(R"({"token":5,"expiresAt":"2030-01-08T12:00:00Z","user":{"id":"u","email":"e"}})")
                                        << false;
        QTest::newRow("user missing") << QByteArray(R"({"token":"t","expiresAt":"2030-01-08T12:00:00Z"})") << false;
        // The error comes from reading the nested user and reaches the caller as the same
        // TypeError, not turned into a FormatError.
        QTest::newRow("user without email") << QByteArray(R"({"token":"t","expiresAt":"2030-01-08T12:00:00Z","user":{"id":"u"}})")
                                            << false;
        QTest::newRow("not an object") << QByteArray(R"("t")") << false;
        // The token goes into a header: a line break in it would add headers of the reply's choosing.
        QTest::newRow("token with CR LF")
            << QByteArray(R"({"token":"t\r\nX-Admin: 1","expiresAt":"2030-01-08T12:00:00Z","user":{"id":"u","email":"e"}})")
            << true;
        // In the raw string the backslash and the n stay two characters, so the reply is valid
        // JSON. The parser turns them into a real line feed, and the check has to look at that
        // decoded token.
        QTest::newRow("token with LF") << QByteArray(R"({"token":"t\nX","expiresAt":"2030-01-08T12:00:00Z","user":{"id":"u","email":"e"}})")
                                       << true;
        // The decoded token is "t" followed by a zero byte. A check that treated it as a C string
        // would stop after "t" and let it through.
        QTest::newRow("token with NUL") << QByteArray(R"({"token":"t\u0000","expiresAt":"2030-01-08T12:00:00Z","user":{"id":"u","email":"e"}})")
                                        << true;
    }

    void authResponseRejected()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, formatError);
        // Kept outside the exception checks for the same reason as in userFromJson(): only
        // fromJson() may supply the error.
        const Json value = parseJson(json);
        if (formatError)
            QVERIFY_THROWS_EXCEPTION(FormatError, AuthResponse::fromJson(value));
        else
            QVERIFY_THROWS_EXCEPTION(TypeError, AuthResponse::fromJson(value));
    }
};

QTEST_MAIN(AuthModelsTest)
#include "tst_auth_models.moc"
