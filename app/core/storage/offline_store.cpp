/*
 * Keeps one user's listening items on disk: transcript, audio, cover and the last playlists, in a
 * folder per course and item. open() binds a store to the user signed in at that moment; check()
 * throws once another id is active, and is repeated after waits, before results are put in place.
 * Readers and writers both find folders through childFolder(), so they reach the same path. A
 * download removes ready.json first and writes it again only after audio and transcript;
 * downloaded() requires that marker, and cover(), audio() and original() ask it before they look
 * for their file.
 */
#include "core/storage/offline_store.h"
#include "core/raster_image.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/network/path_segment.h"
#include "core/network/network_failure.h"
#include "core/session.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <array>
#include <filesystem>
#include <memory>
#include <system_error>

#include <unistd.h>

namespace qv {

namespace {

// The longest file name that common file systems accept, in bytes.
constexpr qsizetype maxFileName = 255;

// The one list of names that stored audio can carry. An extension that legacyAudioExtension()
// returns must be in it, or storedAudioFile() would not find the file after its renaming and
// downloadItem() would not clear it. If several files exist, the earlier entry wins.
const std::array<const char*, 10> audioExtensions{"mp3", "m4a", "mp4", "aac", "wav", "flac", "ogg", "opus", "aiff", "caf"};

StateError storageError(const char* what)
{
    return StateError(QStringLiteral("storage: %1").arg(QString::fromLatin1(what)));
}

QString join(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name;
}

constexpr QFile::Permissions ownerFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions ownerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Moves a finished file into place, readable by its owner only (downloads arrive with the umask's
// permissions).
bool replaceFile(const QString& from, const QString& to)
{
    // The permissions are narrowed before the rename, so the file never appears under its final
    // name with wider ones.
    if (!QFile::setPermissions(from, ownerFile))
        return false;
    std::error_code error;
    // This rename replaces an existing target in one step, where QFile::rename() would refuse to
    // overwrite it.
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
                            std::filesystem::path(QFile::encodeName(to).toStdString()), error);
    return !error;
}

// Pushes a finished file's bytes to disk before it is renamed into place.
void syncFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw storageError("cannot open a download");
    // fsync() works on the file and not on this handle's own writes, so a read-only handle is
    // enough to flush what the transfer wrote.
    if (::fsync(file.handle()) != 0)
        throw storageError("cannot flush a download");
}

void writeSynced(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // The permissions given to open() apply only when the file is created; setPermissions() also
    // narrows one left from an earlier attempt. flush() must come before fsync(), because bytes
    // still in Qt's buffer are unknown to the system.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerFile) || !file.setPermissions(ownerFile)
        || file.write(bytes) != bytes.size() ||
        !file.flush() || ::fsync(file.handle()) != 0)
        throw storageError("cannot write a file");
}

// The folder and every folder of the store made for it, owner-only.
void makeFolder(const QString& path)
{
    if (!QDir().mkpath(path) || !QFile::setPermissions(path, ownerFolder))
        throw storageError("cannot create a folder");
}

void removeFile(const QString& path)
{
    // exists() follows links and is false for a link whose target is gone, so links are tested
    // separately. A missing file is no error, and a failed removal is not reported.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        QFile::remove(path);
}

bool startsWithAt(const QByteArray& bytes, qsizetype offset, const char* tag)
{
    const auto length = qsizetype(qstrlen(tag));
    return bytes.size() >= offset + length && bytes.mid(offset, length) == tag;
}

QString itemText(const Json& item, std::string_view key)
{
    return jsonOptionalString(item, key).value_or(QString());
}

// Deleted on the next turn of the event loop: a transfer's coroutine may resume from inside one of
// the client's own replies (a time-out or a cancel), which must not be destroyed under it.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};
using TransferClient = std::unique_ptr<HttpClient, DeleteLater>;

// A client for one transfer of audio or pictures: no base address and no session header.
TransferClient transferClient(milliseconds connect, milliseconds receive)
{
    return TransferClient(new HttpClient(HttpClient::Settings::forTransfers(connect, receive)));
}

} // namespace

// The extension for audio stored without one: the address decides first, then the leading bytes,
// and mp3 is the answer when neither tells. The result has no dot.
QString legacyAudioExtension(const QString& audioAddress, const QByteArray& firstBytes)
{
    const QUrl url(audioAddress);
    if (url.isValid()) {
        // Only the path is compared, in lower case, so a path ending in "/Talk.MP3" gives "mp3"
        // whatever query follows it.
        const QString path = url.path().toLower();
        for (const char* extension : audioExtensions) {
            if (path.endsWith(QLatin1Char('.') + QLatin1String(extension)))
                return QLatin1String(extension);
        }
    }
    const QByteArray& b = firstBytes;
    // MP4 files begin with a four-byte box size, so their tag stands at offset 4.
    if (startsWithAt(b, 4, "ftyp"))
        return QStringLiteral("m4a");
    // RIFF is a container for other content too; the form name at offset 8 tells that it holds
    // WAVE.
    if (startsWithAt(b, 0, "RIFF") && startsWithAt(b, 8, "WAVE"))
        return QStringLiteral("wav");
    if (startsWithAt(b, 0, "fLaC"))
        return QStringLiteral("flac");
    if (startsWithAt(b, 0, "OggS"))
        return QStringLiteral("ogg");
    if (startsWithAt(b, 0, "caff"))
        return QStringLiteral("caf");
    if (startsWithAt(b, 0, "FORM"))
        return QStringLiteral("aiff");
    // An AAC (ADTS) frame starts with twelve set bits and has zero layer bits; the mask drops the
    // version and checksum bits. FF F1 gives F0 and is AAC, while the MP3 header FF FB gives F2
    // and falls through to mp3.
    if (b.size() >= 2 && quint8(b[0]) == 0xFF && (quint8(b[1]) & 0xF6) == 0xF0)
        return QStringLiteral("aac");
    return QStringLiteral("mp3");
}

OfflineStore::OfflineStore(QString userId, QString folder)
    : m_userId(std::move(userId))
    , m_folder(std::move(folder))
{
}

// Being a coroutine, it reports its failures through the task. The user id is read once here, and
// the store stays bound to it even if another user signs in later.
QCoro::Task<OfflineStore> OfflineStore::open()
{
    const QString userId = activeUserId();
    if (userId.isEmpty())
        throw StateError(QStringLiteral("login"));
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (support.isEmpty())
        throw storageError("no application-support directory");
    const QString listening = support + QStringLiteral("/listening");
    makeFolder(listening);
    const QString folder = makeChildFolder(listening, userId);
    co_return OfflineStore(userId, folder);
}

// Call it after a wait and before a change on disk: a coroutine that outlives its session must not
// go on working for the user who has left.
void OfflineStore::check() const
{
    if (activeUserId() != m_userId)
        throw StateError(QStringLiteral("session changed"));
}

// URL-safe Base64 of the UTF-8 bytes, with padding: "ab" becomes "YWI=". The alphabet has neither
// "/" nor ".", so a key is always a single path component and leaves "." free as a mark for
// shortened names.
QString OfflineStore::key(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
}

QString OfflineStore::folderName(const QString& text)
{
    // An empty key would make the name vanish from the path; no key is ever "=" by itself.
    if (text.isEmpty())
        return QStringLiteral("=");
    const QString encoded = key(text);
    if (encoded.size() <= maxFileName)
        return encoded;
    // A key never holds ".", so a shortened name can never equal another text's key.
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
    // The digest has 64 hex digits, so 255 - 1 - 64 = 190 characters of the key are kept and the
    // name is exactly 255 long. Texts of up to 189 UTF-8 bytes (252 characters of Base64) keep
    // their whole key; from 190 bytes on (256 characters) the name is shortened.
    return encoded.left(maxFileName - 1 - digest.size()) + QLatin1Char('.') + digest;
}

// The text that names an item's folder and its transcript request. A string is used as it is and
// other values in their JSON form, so the number 7 and the string "7" mean the same item; a
// missing member and a JSON null both give "null".
QString OfflineStore::id(const Json& item)
{
    const Json* value = jsonMember(item, "moduleElement");
    if (!value)
        return QStringLiteral("null");
    if (value->is_string())
        return jsonString(*value);
    return fromStd(value->dump());
}

// Nothing is returned for a file that is missing, unreadable, not JSON or not a JSON object, so
// callers need not tell these apart. A changed session throws instead.
std::optional<Json> OfflineStore::read(const QString& file) const
{
    check();
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto parsed = tryParseJson(input.readAll());
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return parsed;
}

QCoro::Task<void> OfflineStore::write(QString file, Json object) const
{
    // Hands a copy of the store to a static coroutine, which then owns all it uses and does not
    // depend on this object living until the task ends. saveList(), download(), downloadCover()
    // and remove() do the same.
    return writeFile(*this, std::move(file), std::move(object));
}

QCoro::Task<void> OfflineStore::writeFile(OfflineStore self, QString file, Json object)
{
    self.check();
    makeFolder(QFileInfo(file).absolutePath());
    // QSaveFile writes beside the target, flushes it to disk and renames it over the target on commit.
    QSaveFile output(file);
    const QByteArray bytes = dumpJson(object);
    // The permissions are set on the temporary file, before it takes the target's name. A short
    // write counts as a failure, and leaving without commit() discards the temporary file.
    if (!output.open(QIODevice::WriteOnly) || !output.setPermissions(ownerFile) || output.write(bytes) != bytes.size())
        throw storageError("cannot write a file");
    self.check(); // a failure here discards the temporary file and leaves the target alone
    if (!output.commit())
        throw storageError("cannot write a file");
    co_return;
}

QString OfflineStore::list() const
{
    return join(m_folder, QStringLiteral("playlist.json"));
}

QString OfflineStore::listFor(bool smart) const
{
    return join(m_folder, smart ? QStringLiteral("smart_playlist.json") : QStringLiteral("normal_playlist.json"));
}

QCoro::Task<void> OfflineStore::saveList(QString course, Json playlist, bool smart) const
{
    return saveListIn(*this, std::move(course), std::move(playlist), smart);
}

// Stores the same object twice: under the name for its kind, so the smart and the normal list can
// both be kept, and as playlist.json, which holds whichever was saved last.
QCoro::Task<void> OfflineStore::saveListIn(OfflineStore self, QString course, Json playlist, bool smart)
{
    Json object = Json::object();
    object["course"] = toStd(course);
    object["playlist"] = std::move(playlist);
    object["smart"] = smart;
    // Each step is started apart from its co_await, so that no temporary lives in the awaited expression.
    auto perKind = self.write(self.listFor(smart), object);
    co_await std::move(perKind);
    // Started only after the first write has succeeded; if that one fails, playlist.json keeps its
    // former content.
    auto last = self.write(self.list(), object);
    co_await std::move(last);
}

namespace {

const QString kKeyFile = QStringLiteral(".key");

// True when the folder `name` in `parent` is free or belongs to `key`. A folder without a recorded
// key (made before keys were recorded) belongs to the key whose name it carries exactly.
bool folderBelongsTo(const QString& parent, const QString& name, const QString& key)
{
    const QString folder = join(parent, name);
    // On a file system that ignores case this also finds a folder whose name differs only in case,
    // and Base64 keys can do so: "aaa" gives "YWFh" and "aaG" gives "YWFH".
    if (!QFileInfo(folder).isDir())
        return true;
    QFile record(join(folder, kKeyFile));
    if (record.open(QIODevice::ReadOnly))
        return QString::fromUtf8(record.readAll()) == key;
    // The parent's listing gives names as they are spelled on disk, and contains() compares them
    // with case, which a plain existence test may not do.
    return QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).contains(name);
}

} // namespace

// Only computes the path and creates nothing, so it can serve lookups. The plain name is used
// while it is free or already this key's; otherwise a name with a digest of the text keeps the two
// apart.
QString OfflineStore::childFolder(const QString& parent, const QString& text)
{
    const QString name = folderName(text);
    const QString key = OfflineStore::key(text);
    if (folderBelongsTo(parent, name, key))
        return join(parent, name);
    // A key never holds ".", so the longer name cannot be another key's.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(12));
    // Twelve digest digits and the dot leave 255 - 1 - 12 = 242 characters for the name; a shorter
    // name is kept whole.
    return join(parent, name.left(maxFileName - 1 - digest.size()) + QLatin1Char('.') + digest);
}

QString OfflineStore::makeChildFolder(const QString& parent, const QString& text)
{
    const QString folder = childFolder(parent, text);
    makeFolder(folder);
    const QString record = join(folder, kKeyFile);
    // The record lets later lookups tell this folder's owner. An older folder that matched by its
    // exact name gets its record here, and an existing record is left alone.
    if (!QFileInfo::exists(record))
        writeSynced(record, key(text).toUtf8());
    return folder;
}

QString OfflineStore::courseFolder(const QString& course) const
{
    return childFolder(m_folder, course);
}

QString OfflineStore::itemFolder(const QString& course, const Json& item) const
{
    return childFolder(courseFolder(course), id(item));
}

QString OfflineStore::makeItemFolder(const QString& course, const Json& item) const
{
    // The course folder is made first, since the item's name is resolved by looking into that
    // parent.
    return makeChildFolder(makeChildFolder(m_folder, course), id(item));
}

// The path of the item's audio: the first existing name with a known extension, else the bare
// "audio", which may not exist. Callers have to test the result.
QString OfflineStore::storedAudioFile(const QString& itemFolder)
{
    for (const char* extension : audioExtensions) {
        const QString file = join(itemFolder, QStringLiteral("audio.") + QLatin1String(extension));
        if (QFileInfo::exists(file))
            return file;
    }
    return join(itemFolder, QStringLiteral("audio"));
}

bool OfflineStore::downloaded(const QString& course, const Json& item) const
{
    // A changed session makes read() throw, which ends here as "not downloaded" like any other
    // failure, so callers get a plain answer.
    try {
        const QString folder = itemFolder(course, item);
        const auto ready = read(join(folder, QStringLiteral("ready.json")));
        if (!ready)
            return false;
        const QFileInfo audioFile(storedAudioFile(folder));
        if (!audioFile.isFile() || audioFile.size() <= 0)
            return false;
        const Json* audioBytes = jsonMember(*ready, "audioBytes");
        // The size noted at download time must match the file, so a truncated or replaced audio
        // file does not count. A marker without that number, or with null, is accepted on the
        // other tests alone.
        if (audioBytes && !audioBytes->is_null() && *audioBytes != Json(audioFile.size()))
            return false;
        const auto transcript = read(join(folder, QStringLiteral("original.json")));
        if (!transcript)
            return false;
        const Json* success = jsonMember(*transcript, "success");
        const Json* paragraphs = jsonMember(*transcript, "paragraphs");
        return success && success->is_boolean() && success->get<bool>() && paragraphs && paragraphs->is_array();
    } catch (...) {
        return false;
    }
}

// Gives audio stored under the bare name its extension and returns the new path. Audio that has
// one is returned untouched, and nothing is returned when the bare file cannot be opened; a
// changed session or a failed rename throws.
std::optional<QString> OfflineStore::nameAudioFile(const QString& itemFolder, const Json& item) const
{
    const QString file = storedAudioFile(itemFolder);
    if (QFileInfo(file).suffix() != QString())
        return file;
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Twelve bytes are enough for the longest test, "WAVE" at offsets 8 to 11.
    const QByteArray head = input.read(12);
    input.close();
    const QString named = file + QLatin1Char('.') + legacyAudioExtension(itemText(item, "audio"), head);
    check();
    if (!replaceFile(file, named))
        throw storageError("cannot rename the audio file");
    return named;
}

QCoro::Task<void> OfflineStore::download(QString course, Json item, Progress progress) const
{
    return downloadItem(*this, std::move(course), std::move(item), std::move(progress));
}

QCoro::Task<void> OfflineStore::downloadItem(OfflineStore self, QString course, Json item, Progress progress)
{
    self.check();
    // For a complete item only the cover may still be lacking, so audio and transcript are not
    // fetched again. This is also how a later call makes up for a cover that failed.
    if (self.downloaded(course, item)) {
        auto cover = self.downloadCover(course, item);
        co_await std::move(cover);
        co_return;
    }

    const QString folder = self.makeItemFolder(course, item);
    // A new attempt starts without the marker, so that a download that breaks off never counts.
    removeFile(join(folder, QStringLiteral("ready.json")));
    // An old file with an extension would be found by storedAudioFile() before the new bare
    // "audio", and the new download would go unused.
    for (const char* extension : audioExtensions)
        removeFile(join(folder, QStringLiteral("audio.") + QLatin1String(extension)));

    const QString path = QStringLiteral("/api/v1/library/playlist/original/") + pathSegment(id(item));
    auto request = ApiClient::dio().get(path);
    const HttpResponse transcript = co_await std::move(request);
    const Json* body = transcript.jsonObject();
    const Json* success = body ? jsonMember(*body, "success") : nullptr;
    // The answer counts only with a "success" that is the boolean true; this is the same test that
    // downloaded() makes on the stored copy.
    if (!success || !success->is_boolean() || !success->get<bool>())
        throw StateError(QStringLiteral("original"));
    const Json original = *body;

    const auto client = transferClient(config().offlineListening.audioConnectTimeout,
                                       config().offlineListening.audioReceiveTimeout);
    const QUrl audioUrl(itemText(item, "audio"));
    if (!audioUrl.isValid() || audioUrl.scheme() != u"https")
        throw StateError(QStringLiteral("HTTPS required"));

    const QString audioFile = join(folder, QStringLiteral("audio"));
    const QString partFile = audioFile + QStringLiteral(".part");
    std::exception_ptr failure;
    try {
        const std::function<void(qint64, qint64)> onProgress = [progress](qint64 received, qint64 total) {
            // The share is known only when the total is: 512 of 2048 bytes reports 0.25, while a
            // total of zero or less reports nothing as the value.
            if (progress)
                progress(total > 0 ? std::optional<double>(double(received) / double(total)) : std::nullopt);
        };
        auto transfer = client->download(audioUrl.toString(QUrl::FullyEncoded), partFile, onProgress);
        co_await std::move(transfer);
        // The user may have changed during the transfer. Throwing inside the try block still leads
        // through the removal of the partial file below.
        self.check();
        // QFileInfo gives size 0 for a missing file as well, so this catches both an empty and an
        // absent download.
        if (QFileInfo(partFile).size() <= 0)
            throw StateError(QStringLiteral("empty"));
        // Flushed before the rename, so that the final name does not come to stand for bytes that
        // never reached the disk.
        syncFile(partFile);
        if (!replaceFile(partFile, audioFile))
            throw storageError("cannot store the audio file");
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after success and failure alike. After success the part has already been renamed and
    // there is nothing to remove; after a failure the kept exception is thrown on once the part is
    // gone.
    removeFile(partFile);
    if (failure)
        std::rethrow_exception(failure);

    const auto named = self.nameAudioFile(folder, item);
    if (!named)
        throw storageError("cannot read the audio file");
    auto writeOriginal = self.write(join(folder, QStringLiteral("original.json")), original);
    co_await std::move(writeOriginal);
    // The marker is the item itself with the audio size added. It must be an object, because
    // read() rejects anything else and the item would never count as downloaded.
    Json ready = item.is_object() ? item : Json::object();
    ready["audioBytes"] = QFileInfo(*named).size();
    auto writeReady = self.write(join(folder, QStringLiteral("ready.json")), ready);
    co_await std::move(writeReady);
    // The item is complete by now: if the cover fails, the caller sees the error, but audio and
    // transcript stay usable.
    auto cover = self.downloadCover(course, item);
    co_await std::move(cover);
}

QCoro::Task<void> OfflineStore::downloadCover(QString course, Json item) const
{
    return fetchCover(*this, std::move(course), std::move(item));
}

// Decodes a picture and stores it as cover.png, whatever raster format it came in. It throws when
// the picture cannot be read or encoded, and may leave cover.png.part behind, which fetchCover()
// removes.
void OfflineStore::convertCover(const QString& source, const QString& itemFolder) const
{
    QByteArray png;
    {
        // The inner block releases the decoded image and closes the buffer before the file is
        // written.
        const QImage image = readRasterImage(source);
        if (image.isNull())
            throw StateError(QStringLiteral("cover"));
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG") || png.isEmpty())
            throw StateError(QStringLiteral("cover"));
    }
    const QString target = join(itemFolder, QStringLiteral("cover.png"));
    const QString partFile = target + QStringLiteral(".part");
    writeSynced(partFile, png);
    // Last look at the session before an existing cover would be replaced.
    check();
    if (!replaceFile(partFile, target))
        throw storageError("cannot store the cover");
}

QCoro::Task<void> OfflineStore::fetchCover(OfflineStore self, QString course, Json item)
{
    self.check();
    const QString img = itemText(item, "img");
    const QString folder = self.itemFolder(course, item);
    const QString target = join(folder, QStringLiteral("cover.png"));
    // An item without a picture address and one whose cover.png has content are both done; an
    // empty cover.png is fetched again.
    if (img.isEmpty() || QFileInfo(target).size() >= 1)
        co_return;

    self.makeItemFolder(course, item);
    const QString partFile = target + QStringLiteral(".part");
    const QString older = join(folder, QStringLiteral("cover"));
    // A picture kept under the older bare name is converted without any transfer. If that fails,
    // only the partial file is dropped and the picture is downloaded instead.
    if (QFileInfo(older).isFile()) {
        try {
            self.convertCover(older, folder);
            co_return;
        } catch (...) {
            removeFile(partFile);
        }
        // The failure just swallowed may have been a changed session, in which case no request may
        // follow.
        self.check();
    }

    QUrl url(img);
    // A plain http address is raised to https and not refused; any other scheme ends in the error
    // below.
    if (url.scheme() == u"http")
        url.setScheme(QStringLiteral("https"));
    if (!url.isValid() || url.scheme() != u"https")
        throw StateError(QStringLiteral("HTTPS required"));

    const auto client = transferClient(config().offlineListening.coverConnectTimeout,
                                       config().offlineListening.coverReceiveTimeout);
    const qint64 limit = config().offlineListening.maxCoverBytes;
    const QString rawFile = target + QStringLiteral(".raw");
    std::exception_ptr failure;
    try {
        CancelToken cancel;
        // Shared, because the callback is copied into a std::function and must set the same flag
        // that is read after the transfer.
        auto tooLarge = std::make_shared<bool>(false);
        RequestOptions options;
        options.cancel = cancel;
        std::exception_ptr requestFailure;
        const std::function<void(qint64, qint64)> onProgress = [cancel, tooLarge, limit](qint64 received,
                                                                                         qint64 total) mutable {
            // Either number is enough. With a limit of 100 bytes, an announced total of 101
            // cancels at the first report, even if only 10 have arrived; without a total the
            // received count does it.
            if (received > limit || total > limit) {
                *tooLarge = true;
                cancel.cancel();
            }
        };
        try {
            auto transfer = client->download(url.toString(QUrl::FullyEncoded), rawFile, onProgress, options);
            co_await std::move(transfer);
        } catch (...) {
            // Held back so that a cancel caused by the limit is reported as "cover size" and not
            // as a cancelled request.
            requestFailure = std::current_exception();
        }
        const qint64 size = QFileInfo(rawFile).size();
        // The size on disk is tested too, so the limit holds even if no progress report showed the
        // excess. It is ignored after another failure, whose own error is thrown next.
        if (*tooLarge || (!requestFailure && (size <= 0 || size > limit)))
            throw StateError(QStringLiteral("cover size"));
        if (requestFailure)
            std::rethrow_exception(requestFailure);
        self.check();
        self.convertCover(rawFile, folder);
    } catch (...) {
        failure = std::current_exception();
    }
    // Both working files go whatever happened, and the error is thrown on only afterwards.
    removeFile(rawFile);
    removeFile(partFile);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> OfflineStore::remove(QString course, Json item) const
{
    return removeItem(*this, std::move(course), std::move(item));
}

QCoro::Task<void> OfflineStore::removeItem(OfflineStore self, QString course, Json item)
{
    self.check();
    QDir folder(self.itemFolder(course, item));
    // Removing an item that is not there succeeds. The whole item folder goes, with marker, cover
    // and key record, while the course folder stays.
    if (folder.exists() && !folder.removeRecursively())
        throw storageError("cannot delete an item");
    co_return;
}

qint64 OfflineStore::bytes(const QString& course, const Json& item) const
{
    try {
        qint64 total = 0;
        const QDir folder(itemFolder(course, item));
        // Counts the files directly in the item folder, hidden ones such as the key record
        // included, but neither links nor subfolders.
        const auto files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo& file : files)
            total += file.size();
        return total;
    } catch (...) {
        return 0;
    }
}

// An item that has only the older bare "cover" still answers true, so that downloadCover() gets to
// convert it.
bool OfflineStore::needsCover(const QString& course, const Json& item) const
{
    return downloaded(course, item) && !itemText(item, "img").isEmpty() &&
           !QFileInfo::exists(join(itemFolder(course, item), QStringLiteral("cover.png")));
}

std::optional<QString> OfflineStore::cover(const QString& course, const Json& item) const
{
    if (!downloaded(course, item))
        return std::nullopt;
    const QString folder = itemFolder(course, item);
    // The converted picture is preferred; the older file serves until there is one. Empty files
    // are passed over.
    for (const QString& name : {QStringLiteral("cover.png"), QStringLiteral("cover")}) {
        const QFileInfo file(join(folder, name));
        if (file.isFile() && file.size() > 0)
            return file.filePath();
    }
    return std::nullopt;
}

// Can change the disk although it is const: audio still without an extension is renamed on the
// way, so a path noted earlier may no longer exist.
std::optional<QString> OfflineStore::audio(const QString& course, const Json& item) const
{
    if (!downloaded(course, item))
        return std::nullopt;
    const QString folder = itemFolder(course, item);
    try {
        if (auto named = nameAudioFile(folder, item))
            return named;
    } catch (...) {
        // Not renamed: the file is still the audio, only without its extension.
    }
    const QString file = storedAudioFile(folder);
    return QFileInfo(file).isFile() ? std::optional<QString>(file) : std::nullopt;
}

std::optional<Json> OfflineStore::original(const QString& course, const Json& item) const
{
    if (!downloaded(course, item))
        return std::nullopt;
    // The session can change between the test above and this read, whose throw is turned into
    // "nothing" here.
    try {
        return read(join(itemFolder(course, item), QStringLiteral("original.json")));
    } catch (...) {
        return std::nullopt;
    }
}

bool OfflineStore::networkFailure(const std::exception_ptr& error)
{
    return isNetworkFailure(error);
}

bool OfflineStore::networkFailure(const RequestError& error)
{
    return isNetworkFailure(error);
}

} // namespace qv
