#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace qv {

// The learner's avatar: reading the chosen picture, uploading it, and fetching a shown one.
class AvatarService {
public:
    // The largest picture the service takes (5 MiB); a file of exactly this size is accepted.
    static constexpr qint64 maxBytes = 5242880;
    static const QString tooLargeText;
    static const QString uploadFailedText;

    // The whole file; a StateError with `tooLargeText` when it is longer than `maxBytes`, or with
    // the file's own error when it cannot be read.
    static QByteArray readPicture(const QString& path);
    // POST "/api/v1/settings/avatar" as a multipart form with one file part "avatar" holding the
    // bytes unchanged; the new address, or a StateError with `uploadFailedText` when the reply has none.
    static QCoro::Task<QString> upload(QByteArray bytes);

    // Only pictures on the network are fetched: http or https with a host (never file:, qrc:, data:).
    static bool isFetchable(const QUrl& url);
    // The picture's bytes, fetched with a client of its own that sends no session header; a
    // StateError before anything is sent for an address that is not fetchable.
    static QCoro::Task<QByteArray> fetch(QString url);
};

} // namespace qv
