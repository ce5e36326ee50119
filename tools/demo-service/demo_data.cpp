/*
 * Reads the demo service's data directory and fills in the placeholders for addresses and the
 * current day. DemoData::load runs first: it reads the accounts, the study replies and the fixed
 * routes, and throws a FormatError if one of them can't be used. The object it returns keeps the
 * directory and the addresses, which json() and file() need for later reads. What load() has read
 * keeps the day of loading, while json() reads its file again and fills in the current day on each
 * call.
 */
#include "demo_data.h"

#include "core/errors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace qv::demo {

namespace {

// Filled by position in json() and load(), so the order of the fields matters: swapping two of
// them would still compile.
struct Placeholders {
    QByteArray baseUrl;
    QByteArray mediaBaseUrl;
    QByteArray today;
};

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FormatError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return file.readAll();
}

// Replaces placeholders in the raw text, before any parsing, so they work anywhere in a file. The
// text passes through UTF-8 decoding and must not be binary.
QByteArray substituted(QByteArray text, const Placeholders& values)
{
    // Addresses of audio name the media listener when there is one (pictures stay on https: the
    // app shows pictures of https addresses only).
    static const QRegularExpression audio(QStringLiteral("\\$\\{BASE_URL\\}(/media/[^\"\\s]*\\.(?:wav|mp3|m4a|aac|ogg|m3u8))"));
    QString withAudio = QString::fromUtf8(text);
    // This must run before the general replacement, which would leave no ${BASE_URL} to recognise.
    // "${BASE_URL}/media/a.mp3" gets the media address here, while "${BASE_URL}/media/a.png" is
    // left for the next step.
    withAudio.replace(audio, QString::fromUtf8(values.mediaBaseUrl) + QStringLiteral("\\1"));
    return withAudio.toUtf8().replace("${BASE_URL}", values.baseUrl).replace("${TODAY}", values.today);
}

// Parse errors are thrown again with the path in front, since the parser sees only the text and
// can't name the file.
Json readJson(const QString& path, const Placeholders& values)
{
    const QByteArray text = substituted(readFile(path), values);
    try {
        return parseJson(text);
    } catch (const AppError& e) {
        throw FormatError(QStringLiteral("%1: %2").arg(path, e.text()));
    }
}

QByteArray contentTypeFor(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("html"))
        return "text/html; charset=utf-8";
    if (suffix == QLatin1String("json"))
        return "application/json; charset=utf-8";
    if (suffix == QLatin1String("png"))
        return "image/png";
    if (suffix == QLatin1String("svg"))
        return "image/svg+xml";
    // Any other suffix counts as plain text; a route can set its own "contentType" to override
    // this.
    return "text/plain; charset=utf-8";
}

QList<StaticRoute> readStaticRoutes(const QDir& dir, const QString& path, const Placeholders& values)
{
    const Json list = readJson(path, values);
    if (!list.is_array())
        throw FormatError(QStringLiteral("%1: expected a list of routes").arg(path));
    QList<StaticRoute> routes;
    for (const Json& entry : list) {
        try {
            StaticRoute route;
            route.method = QByteArray::fromStdString(entry.value("method", std::string("GET")));
            // A "pattern" takes precedence over a "path". An entry with neither makes at() throw,
            // which the handler below reports together with the entry.
            if (entry.contains("pattern")) {
                route.path = fromStd(entry.at("pattern").get<std::string>());
                route.pattern = true;
            } else {
                route.path = fromStd(entry.at("path").get<std::string>());
            }
            route.signedIn = entry.value("signedIn", false);
            route.status = entry.value("status", 200);
            if (entry.contains("file")) {
                const QString file = fromStd(entry.at("file").get<std::string>());
                const QString filePath = dir.filePath(file);
                // Pictures are read as raw bytes because decoding them as UTF-8 would damage them.
                // Every file whose name doesn't end in ".png" is treated as text.
                const bool text = !file.endsWith(QLatin1String(".png"));
                route.body = text ? substituted(readFile(filePath), values) : readFile(filePath);
                route.contentType = contentTypeFor(file);
            } else {
                // The placeholders in an inline reply are already filled in, since the whole list
                // went through readJson.
                route.body = dumpJson(entry.at("json"));
                route.contentType = "application/json; charset=utf-8";
            }
            // Comes after both branches so that an explicit type wins over the derived one.
            if (entry.contains("contentType"))
                route.contentType = QByteArray::fromStdString(entry.at("contentType").get<std::string>());
            routes.append(route);
        } catch (const nlohmann::json::exception& e) {
            throw FormatError(QStringLiteral("%1: route %2: %3")
                                  .arg(path, fromStd(entry.dump()), QString::fromUtf8(e.what())));
        }
    }
    return routes;
}

} // namespace

Json DemoData::json(const QString& relativePath) const
{
    return readJson(QDir(directory).filePath(relativePath), Placeholders{baseUrl, mediaBaseUrl, beijingToday().toUtf8()});
}

// Returns the bytes unchanged, without filling in placeholders, unlike json().
QByteArray DemoData::file(const QString& relativePath) const
{
    return readFile(QDir(directory).filePath(relativePath));
}

QString beijingToday()
{
    // Adding eight hours to UTC before taking the date gives the Beijing day without time zone
    // data: 17:00 UTC is already 01:00 on the next day.
    return QDateTime::currentDateTimeUtc().addSecs(8 * 3600).date().toString(Qt::ISODate);
}

DemoData DemoData::load(const QString& directory, const QUrl& baseUrl, const QUrl& mediaBaseUrl)
{
    const QDir dir(directory);
    if (!dir.exists())
        throw FormatError(QStringLiteral("%1: no such directory").arg(directory));
    const QByteArray base = baseUrl.toString(QUrl::FullyEncoded).toUtf8();
    // Without a media listener, audio addresses fall back to the normal base address.
    const QByteArray media = mediaBaseUrl.isEmpty() ? base : mediaBaseUrl.toString(QUrl::FullyEncoded).toUtf8();
    const Placeholders values{base, media, beijingToday().toUtf8()};
    DemoData data;
    data.accounts = readJson(dir.filePath(QStringLiteral("accounts.json")), values);
    if (!data.accounts.is_array() || data.accounts.empty())
        throw FormatError(QStringLiteral("accounts.json: expected a non-empty list of accounts"));
    data.nextTasks = readJson(dir.filePath(QStringLiteral("next_tasks.json")), values);
    if (!data.nextTasks.is_array() || data.nextTasks.empty())
        throw FormatError(QStringLiteral("next_tasks.json: expected a non-empty list of replies"));
    data.staticRoutes = readStaticRoutes(dir, dir.filePath(QStringLiteral("static_routes.json")), values);
    // Each feature's fixed replies may sit in a file of their own under routes/, read in name order.
    const QDir routes(dir.filePath(QStringLiteral("routes")));
    // These routes are appended after those of static_routes.json. A missing folder gives an empty
    // list and so no error.
    for (const QString& name : routes.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        data.staticRoutes += readStaticRoutes(dir, routes.filePath(name), values);
    // Stored as an absolute path, so later reads don't depend on the working directory.
    data.directory = dir.absolutePath();
    data.baseUrl = values.baseUrl;
    data.mediaBaseUrl = values.mediaBaseUrl;
    return data;
}

} // namespace qv::demo
