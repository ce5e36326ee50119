#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace qv::demo {

// A reply that the data files give for one method and path, without code: legal pages, lists
// and other fixed answers.
struct StaticRoute {
    QByteArray method;
    QString path;          // exact path, or a regular expression when `pattern` is set
    bool pattern = false;
    bool signedIn = false; // answered only with a valid session token (else 401)
    int status = 200;
    QByteArray contentType;
    QByteArray body;
};

// The sample data of the demo service, read from a directory at start:
//   accounts.json       the sample accounts (e-mail, password, user record, settings)
//   next_tasks.json     the study tasks that "next task" hands out in turn
//   static_routes.json  fixed replies, each from a file (under the data directory) or inline JSON
//   routes/*.json       more fixed replies in the same form, a file per feature
// Every file may say ${BASE_URL} (the service's own address) and ${TODAY} (today's date in
// Beijing time, yyyy-MM-dd); both are replaced before the JSON is read. With a media listener,
// the addresses of audio, ${BASE_URL}/media/….wav (mp3, m4a, …), name that listener instead.
struct DemoData {
    Json accounts;
    Json nextTasks;
    QList<StaticRoute> staticRoutes;
    QString directory;
    QByteArray baseUrl;
    // The address of the media (the plain-http media listener, or the service's own).
    QByteArray mediaBaseUrl;

    // A JSON file under the data directory, with the placeholders replaced; throws a FormatError.
    Json json(const QString& relativePath) const;
    // A file under the data directory as it is (pictures, audio); throws a FormatError.
    QByteArray file(const QString& relativePath) const;

    // Throws a FormatError naming the file for anything missing or malformed.
    static DemoData load(const QString& directory, const QUrl& baseUrl, const QUrl& mediaBaseUrl = {});
};

// Today's date in Beijing time (UTC + 8 h), yyyy-MM-dd.
QString beijingToday();

} // namespace qv::demo
