// The settings of the profile pages: the settings map, the avatar and the account deletion,
// kept per account (by e-mail) for as long as the service runs.
#include "demo_service.h"

#include "core/errors.h"

#include <QBuffer>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QRegularExpression>

namespace qv::demo {

using test::FakeReply;
using test::FakeRequest;
using test::PathMatch;

namespace {

// Equals 5 * 1024 * 1024. A picture of exactly this size still passes; the 413 text in
// uploadAvatar states the same limit, so change both together.
constexpr qint64 kMaxAvatarBytes = 5242880;
// Settings that live both in the profile's map and in the account's keyboardSettings. Each is
// listed in kSwitches too, so refusal has already demanded a boolean before saveSetting copies one
// across.
const char* const kKeyboardKeys[] = {"showKeyboard", "showKeyboardAtTheEnd", "hideAnswerFeedBack", "isInChina"};
const char* const kSwitches[] = {"showExampleAtTheEnd", "showNotesAtTheEnd",   "showKeyboard",
                                 "hideAnswerFeedBack",  "dontAskSkipAgain",    "dontAskSkipAgain42",
                                 "showKeyboardAtTheEnd", "dontAskSkipSentenceAgain", "isInChina",
                                 "defaultShadowing",    "autoPlay",            "receiveNotificationEmail"};
// Copied from the account's user record when the state is made, and written back to it when one is
// saved.
const char* const kNames[] = {"lastName", "firstName", "nickName"};

// What one account has changed on the profile pages. The settings object is sent to the client as
// it stands, so a key added to it shows up in the replies.
struct ProfileState {
    Json settings;
    Json referred;
    // The waiting time in days that a deletion request must repeat and that sets its due date.
    int processingDays = 15;
    // Holds a value only while a deletion is pending; deletionState chooses its reply by this
    // alone.
    std::optional<QDateTime> deletionDue;
    // Numbers the uploads, so that each picture gets a name of its own.
    int avatarUploads = 0;
};

// Keyed by the lower-case e-mail. The function-local static is built at the first call, so it does
// not depend on the order in which globals of different files are initialised.
QHash<QString, ProfileState>& states()
{
    static QHash<QString, ProfileState> all;
    return all;
}

// The uploaded bytes by picture name, the last part of the picture's address. An upload adds an
// entry and leaves the former ones, so an earlier address keeps working.
QHash<QString, QByteArray>& avatars()
{
    static QHash<QString, QByteArray> all;
    return all;
}

// A sample avatar of the demo's own: a teal disc with a lighter face and shoulders.
QByteArray sampleAvatar()
{
    // A new QImage has uninitialised pixels, hence the fill before anything is painted.
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is saved; a painter must not still be
        // active on an image when that is read or destroyed.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QRadialGradient background(QPointF(90, 70), 220);
        background.setColorAt(0, QColor(0xFF7CC3CF));
        background.setColorAt(1, QColor(0xFF2F6E7A));
        painter.setPen(Qt::NoPen);
        painter.setBrush(background);
        painter.drawRect(image.rect());
        painter.setBrush(QColor(0xFFF6E3CF));
        painter.drawEllipse(QPointF(128, 104), 48, 52);
        painter.setBrush(QColor(0xFFFFD27A));
        // The ellipse reaches down to y = 320, beyond the 256 pixels of the image, so only its
        // upper part shows, as shoulders.
        painter.drawEllipse(QRectF(48, 170, 160, 150));
        painter.setBrush(QColor(0xFF3B2A20));
        // Angles count in sixteenths of a degree: from 0 over 180 * 16 is the upper half of the
        // ellipse, which makes the hair.
        painter.drawChord(QRectF(78, 48, 100, 90), 0, 180 * 16);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The account's state, made on first use from the sample file and the account's names.
ProfileState& stateOf(const DemoService& service, const DemoAccount& account)
{
    // Lower case, so that the same address typed in another case finds the same state.
    const QString key = account.email.toLower();
    auto it = states().find(key);
    // The reference points into the hash. Use it before another account's state is inserted, as a
    // growing QHash may move its entries.
    if (it != states().end())
        return *it;
    const Json sample = service.data().json(QStringLiteral("profile/settings.json"));
    ProfileState state;
    // "settings" must be in the sample file, since at() throws without it; the two values below
    // have defaults.
    state.settings = sample.at("settings");
    state.referred = sample.value("referred", Json::array());
    state.processingDays = sample.value("processingDays", 15);
    // The account's own values go over the sample's from here on. A name that is missing or not a
    // text leaves the sample's value in place.
    state.settings["email"] = toStd(account.email);
    for (const char* name : kNames) {
        if (const Json* value = jsonMember(account.user, name); value && value->is_string())
            state.settings[name] = *value;
    }
    // A registered account starts without the sample's avatar and referral.
    if (account.email.compare(service.sampleAccount().email, Qt::CaseInsensitive) != 0) {
        state.settings.erase("avatar");
        state.settings.erase("referral");
        state.referred = Json::array();
    }
    // Applied last, so that keyboard settings already stored in the account win over the sample.
    // Values that are not booleans are passed over.
    for (const char* keyName : kKeyboardKeys) {
        if (const Json* value = jsonMember(account.keyboardSettings, keyName); value && value->is_boolean())
            state.settings[keyName] = *value;
    }
    return *states().insert(key, std::move(state));
}

// Puts the text under "message", which the refusals of this file's settings, avatar and deletion
// handlers share.
FakeReply failure(int status, const QString& message)
{
    return FakeReply::json({{"status", "error"}, {"message", toStd(message)}}, status);
}

// N is deduced from the array, so a list can grow without a count to maintain. The comparison is
// by content, as one side is a std::string.
template <size_t N> bool isIn(const std::string& key, const char* const (&list)[N])
{
    for (const char* item : list) {
        if (key == item)
            return true;
    }
    return false;
}

// One key and an acceptable value for it; else the user's text of the refusal.
std::optional<QString> refusal(const std::string& key, const Json& value)
{
    // A 12-hour time without a leading zero: "9:05 AM" and "12:30 PM" match, "09:05 AM", "0:30 AM"
    // and "13:00 PM" do not. The anchors \A and \z also keep out a trailing line break, which $
    // would let through.
    static const QRegularExpression time(QStringLiteral("\\A(1[0-2]|[1-9]):[0-5]\\d (AM|PM)\\z"));
    if (isIn(key, kSwitches))
        return value.is_boolean() ? std::nullopt : std::optional<QString>(QStringLiteral("设置值无效。"));
    if (isIn(key, kNames)) {
        // Trimming serves this test alone: a name of blanks is refused, while an accepted name is
        // stored with its outer blanks.
        if (!value.is_string() || QString::fromStdString(value.get<std::string>()).trimmed().isEmpty())
            return QStringLiteral("姓名不能为空。");
        // size() counts UTF-8 bytes, not characters. A Chinese character usually takes three, so
        // 33 of them (99 bytes) pass and 34 (102 bytes) are refused.
        if (value.get<std::string>().size() > 100)
            return QStringLiteral("姓名过长。");
        return std::nullopt;
    }
    // Both ends are included. The value must be a JSON integer: 30 passes, 30.5 and "30" do not.
    if (key == "minimalStudyTime")
        return value.is_number_integer() && value.get<long long>() >= 1 && value.get<long long>() <= 1440
            ? std::nullopt
            : std::optional<QString>(QStringLiteral("每日计划学习时长无效。"));
    if (key == "studyStartingTime")
        return value.is_string() && time.match(fromStd(value.get<std::string>())).hasMatch()
            ? std::nullopt
            : std::optional<QString>(QStringLiteral("开始时刻无效。"));
    if (key == "timezone")
        return value.is_string() && !value.get<std::string>().empty()
            ? std::nullopt
            : std::optional<QString>(QStringLiteral("时区无效。"));
    // A key that none of the branches knows ends here, among them "email", "avatar" and
    // "referral", so a plain save cannot change those. A new setting needs a branch or a list
    // entry above.
    return QStringLiteral("不支持修改该设置。");
}

// The referred list goes out only when the page loads its settings; the reply to a save leaves it
// out.
FakeReply settingsReply(const ProfileState& state, bool withReferred)
{
    Json reply = {{"status", "success"}, {"settings", state.settings}};
    if (withReferred)
        reply["referred"] = state.referred;
    return FakeReply::json(reply);
}

FakeReply saveSetting(const DemoService& service, const FakeRequest& request, DemoAccount& account)
{
    const std::optional<Json> body = tryParseJson(request.body);
    // An empty object and one with two keys are both refused, so a save is never half applied.
    if (!body || !body->is_object() || body->size() != 1)
        return failure(400, QStringLiteral("每次只能修改一项设置。"));
    const auto& [key, value] = *body->items().begin();
    if (const std::optional<QString> text = refusal(key, value))
        return failure(400, *text);
    // Reached only after the value was accepted; a refused request leaves the state and the
    // account as they were.
    ProfileState& state = stateOf(service, account);
    state.settings[key] = value;
    // The flashcard screen's keyboard settings are the same values.
    if (isIn(key, kKeyboardKeys))
        account.keyboardSettings[key] = value;
    // Keeps the user record in step with the settings, which took their names from it.
    if (isIn(key, kNames))
        account.user[key] = value;
    return settingsReply(state, false);
}

FakeReply uploadAvatar(const DemoService& service, const FakeRequest& request, DemoAccount& account)
{
    // Must stay a local: picture points into this list until the end of the method.
    const QList<test::FakeMultipartPart> parts = request.multipartParts();
    const test::FakeMultipartPart* picture = nullptr;
    for (const auto& part : parts) {
        // If several parts qualify, the last one is used. A part named "avatar" without a file
        // name is an ordinary form field and does not count.
        if (part.name == "avatar" && !part.fileName.isEmpty())
            picture = &part;
    }
    if (!picture || picture->data.isEmpty())
        return failure(400, QStringLiteral("请选择图片文件。"));
    // Comes before the decoding, so that an oversized file is turned away without being read as an
    // image.
    if (picture->data.size() > kMaxAvatarBytes)
        return failure(413, QStringLiteral("图片不能超过5 MB。"));
    // The decoded image only proves that Qt can read the data; what is stored below are the bytes
    // as uploaded.
    if (QImage::fromData(picture->data).isNull())
        return failure(400, QStringLiteral("无法识别该图片，请换一张试试。"));
    ProfileState& state = stateOf(service, account);
    // For the id "u7" the first upload is "u7-1" and the second "u7-2", as the counter rises
    // before use. The new address also keeps a client from showing a cached older picture. The id
    // must fit the characters which the avatar route accepts.
    const QString name = QStringLiteral("%1-%2").arg(fromStd(account.user.value("id", std::string("user"))))
                             .arg(++state.avatarUploads);
    avatars().insert(name, picture->data);
    const QString url = QString::fromUtf8(service.data().baseUrl) + QStringLiteral("/media/profile/avatars/") + name;
    state.settings["avatar"] = toStd(url);
    return FakeReply::json({{"status", "success"}, {"avatar", toStd(url)}});
}

// Answers both the query and the request. Without a pending deletion it gives the number of days
// that the client has to send back in its request.
Json deletionState(const ProfileState& state)
{
    if (state.deletionDue)
        return {{"status", "success"}, {"pending", true},
                {"dueAt", toStd(state.deletionDue->toUTC().toString(Qt::ISODateWithMs))}};
    return {{"status", "success"}, {"pending", false}, {"processingDays", state.processingDays}};
}

FakeReply requestDeletion(const DemoService& service, const FakeRequest& request, DemoAccount& account)
{
    ProfileState& state = stateOf(service, account);
    // A repeated request gets the date already set, before its body or password is looked at, so
    // asking again never moves the date.
    if (state.deletionDue)
        return FakeReply::json(deletionState(state));
    const std::optional<Json> body = tryParseJson(request.body);
    if (!body || !body->is_object())
        return failure(400, QStringLiteral("请求无效。"));
    const Json* password = jsonMember(*body, "password");
    const Json* confirm = jsonMember(*body, "confirm");
    const Json* days = jsonMember(*body, "processingDays");
    // The confirmation must be the JSON value true, not the text "true", and the days must equal
    // the ones now in force: with 15 in the state, a page that still says 14 is told to reload.
    // This is tested before the password, so an outdated page gets 400 whatever password it sends.
    if (!confirm || *confirm != true || !days || *days != state.processingDays)
        return failure(400, QStringLiteral("注销申请已变化，请重新打开注销页面。"));
    if (!password || !password->is_string() || fromStd(password->get<std::string>()) != account.password)
        return failure(403, QStringLiteral("当前登录密码不正确。"));
    state.deletionDue = QDateTime::currentDateTimeUtc().addDays(state.processingDays);
    return FakeReply::json(deletionState(state));
}

const DemoRoutes profileRoutes([](DemoService& s) {
    // Painted once at registration; the handler keeps its own copy and returns that for each
    // request.
    const FakeReply sample = FakeReply::raw(200, sampleAvatar(), "image/png");
    s.route("GET", QStringLiteral("/media/profile/demo-avatar.png"), [sample](const FakeRequest&) { return sample; });
    s.route("GET", PathMatch::pattern(QStringLiteral("/media/profile/avatars/([A-Za-z0-9-]+)")),
            [](const FakeRequest& r) {
                const auto it = avatars().constFind(r.captures.value(1));
                if (it == avatars().constEnd())
                    return FakeReply::error(404, QStringLiteral("Not found"));
                // The format is not recorded at upload, so the reply names no image type.
                return FakeReply::raw(200, *it, "application/octet-stream");
            });

    // The handlers outlive this function and copy the pointer, so the service must live as long as
    // they can be called.
    DemoService* service = &s;
    s.signedInRoute("GET", QStringLiteral("/api/v1/settings"), [service](const FakeRequest&, DemoAccount& a) {
        return settingsReply(stateOf(*service, a), true);
    });
    s.signedInRoute("POST", QStringLiteral("/api/v1/settings"), [service](const FakeRequest& r, DemoAccount& a) {
        return saveSetting(*service, r, a);
    });
    s.signedInRoute("POST", QStringLiteral("/api/v1/settings/avatar"), [service](const FakeRequest& r, DemoAccount& a) {
        return uploadAvatar(*service, r, a);
    });
    s.signedInRoute("GET", QStringLiteral("/api/v1/settings/account-deletion"),
                    [service](const FakeRequest&, DemoAccount& a) {
                        return FakeReply::json(deletionState(stateOf(*service, a)));
                    });
    s.signedInRoute("POST", QStringLiteral("/api/v1/settings/account-deletion"),
                    [service](const FakeRequest& r, DemoAccount& a) { return requestDeletion(*service, r, a); });
});

} // namespace

} // namespace qv::demo
