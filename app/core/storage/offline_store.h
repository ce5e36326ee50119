#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace qv {

class RequestError;

// The extension of an audio file stored without one: from the item's address when its path ends
// in a known audio extension, else from the file's first bytes ("mp3" when nothing else fits).
QString legacyAudioExtension(const QString& audioAddress, const QByteArray& firstBytes);

// One user's listening material for offline use, in a folder of that user under the
// application-support directory: the saved playlists and, per item, its audio, transcript,
// completion marker and cover. Every operation first checks that the signed-in user is still the
// store's owner, so that work running across a change of account never writes into the wrong
// folder. Holds no cache: every answer is read from disk.
class OfflineStore {
public:
    // Received fraction of the audio download, or nothing while the total is unknown.
    using Progress = std::function<void(std::optional<double>)>;

    // The store of the signed-in user, its folder created; the state error "login" when nobody
    // is signed in.
    static QCoro::Task<OfflineStore> open();

    const QString& userId() const { return m_userId; }
    const QString& folder() const { return m_folder; }

    // The state error "session changed" unless the signed-in user is the store's owner.
    void check() const;

    // Base64url (with "=" padding) of the text's UTF-8 bytes.
    static QString key(const QString& text);
    // The folder name for a user, course or item: its key, always one file name of at most 255
    // bytes (a long key is shortened and ends in a digest of the whole text).
    static QString folderName(const QString& text);
    // The item record's "moduleElement" as text.
    static QString id(const Json& item);

    // The file's JSON object; nothing when the file is missing, unreadable or no object.
    // The owner check's failure is raised.
    std::optional<Json> read(const QString& file) const;
    // Writes the object through a temporary file that replaces `file` only when complete.
    QCoro::Task<void> write(QString file, Json object) const;

    // "playlist.json": the list saved last, of either kind.
    QString list() const;
    // "smart_playlist.json" or "normal_playlist.json".
    QString listFor(bool smart) const;
    // {"course", "playlist", "smart"} to listFor(smart), then to list().
    QCoro::Task<void> saveList(QString course, Json playlist, bool smart) const;

    // The item's folder inside its course's folder. Each such folder records the full key it
    // belongs to (".key"): where a file system ignores case, two keys that differ only in case
    // ("YWFh", "YWFH") name one folder, and the second key then gets a folder of its own, its name
    // followed by "." and a short digest of the key.
    QString itemFolder(const QString& course, const Json& item) const;
    // The course's folder, found the same way (the course's own, or its digest-suffixed one).
    QString courseFolder(const QString& course) const;

    // True when the completion marker, a non-empty audio file of the marked length and a
    // successful transcript are all there; false on any error.
    bool downloaded(const QString& course, const Json& item) const;
    // Stores the transcript, the audio, the completion marker and then the cover; for an item
    // already downloaded only a missing cover.
    QCoro::Task<void> download(QString course, Json item, Progress progress = {}) const;
    QCoro::Task<void> downloadCover(QString course, Json item) const;
    // Deletes the item's folder with everything in it.
    QCoro::Task<void> remove(QString course, Json item) const;

    // The total size of the plain files in the item's folder; 0 on any error.
    qint64 bytes(const QString& course, const Json& item) const;
    bool needsCover(const QString& course, const Json& item) const;
    // For a downloaded item: "cover.png", else an older "cover", when not empty.
    std::optional<QString> cover(const QString& course, const Json& item) const;
    // For a downloaded item: its audio file (one stored without extension is renamed first).
    std::optional<QString> audio(const QString& course, const Json& item) const;
    // For a downloaded item: its stored transcript.
    std::optional<Json> original(const QString& course, const Json& item) const;

    // True for a request failure without reply: connection error or a connect, receive or send
    // time-out. The one test of a network failure; needs no store.
    static bool networkFailure(const std::exception_ptr& error);
    static bool networkFailure(const RequestError& error);

private:
    OfflineStore(QString userId, QString folder);

    static QCoro::Task<void> writeFile(OfflineStore self, QString file, Json object);
    static QCoro::Task<void> saveListIn(OfflineStore self, QString course, Json playlist, bool smart);
    static QCoro::Task<void> downloadItem(OfflineStore self, QString course, Json item, Progress progress);
    static QCoro::Task<void> fetchCover(OfflineStore self, QString course, Json item);
    static QCoro::Task<void> removeItem(OfflineStore self, QString course, Json item);

    // The stored audio file of an item folder ("audio.<ext>" first, else "audio", which may not exist).
    static QString storedAudioFile(const QString& itemFolder);
    // The folder of `text` inside `parent`, and the same folder created with its key recorded.
    static QString childFolder(const QString& parent, const QString& text);
    static QString makeChildFolder(const QString& parent, const QString& text);
    QString makeItemFolder(const QString& course, const Json& item) const;
    // Renames an audio file stored without extension and returns the new name.
    std::optional<QString> nameAudioFile(const QString& itemFolder, const Json& item) const;
    void convertCover(const QString& source, const QString& itemFolder) const;

    QString m_userId;
    QString m_folder;
};

} // namespace qv
