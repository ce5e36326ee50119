/*
 * Turns one attempt at an audio address into something a player can open: the address itself, or a
 * local file that was downloaded, recognised by its first bytes and renamed to match. A download
 * attempt goes from compatibleAudioSource through localCopy, which reuses a recorded copy or joins
 * a running download, to runSharedDownload and downloadCopy. LocalAudioCopies holds the state they
 * share: records, running downloads, the temporary root with its lock, and the client. That state
 * has no mutex, so calls must stay on one thread. Discarding may happen while a download is
 * suspended, which is why ownership is checked again after the wait.
 */
#include "core/audio/audio_compatibility.h"

#include "core/async.h"
#include "core/audio/audio_urls.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/network/http_client.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

namespace qv {

namespace {

// Used both to create this run's root and to find the roots of earlier runs; after a change,
// folders under the old prefix are no longer found.
const QString rootPrefix = QStringLiteral("quillavern_audio_");
const QString lockName = QStringLiteral(".lock");
// A folder of another run that has no lock yet may be one being created right now.
constexpr qint64 unlockedLeftoverAgeSeconds = 60;

StateError failure(const char* text)
{
    return StateError(QString::fromLatin1(text));
}

// The check for an empty path matters: QDir takes an empty path as the current directory, which
// would then be deleted.
void removeTree(const QString& path)
{
    if (!path.isEmpty())
        QDir(path).removeRecursively();
}

// The process-wide local copies, downloads in progress and download client; owned by the
// application object, so that they go with it.
class LocalAudioCopies : public QObject {
public:
    // `url` is the normalised address and serves as the key. `directory` is stored beside `file`
    // because a copy is removed together with its whole folder.
    struct Record {
        QString url;
        QString file;
        QString directory;
    };
    struct Pending {
        // Tells apart two downloads of one address. If download 1 is running when the copies are
        // discarded and download 2 then starts, the end of 1 must not remove the entry of 2.
        quint64 id = 0;
        // Waited for by every caller; the file is read from `file` afterwards, so that no caller
        // takes the result away from the others.
        SharedTask<void> task;
        std::shared_ptr<QString> file;
    };

    // Quitting discards the copies before the application object is destroyed; the destructor's
    // second call then finds nothing left to remove.
    explicit LocalAudioCopies(QObject* parent)
        : QObject(parent)
    {
        if (auto* app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, this, &LocalAudioCopies::discard);
    }
    ~LocalAudioCopies() override { discard(); }

    static LocalAudioCopies* instance()
    {
        // Becomes null when the application object deletes the instance, so a later call creates a
        // new one instead of using a dangling pointer.
        static QPointer<LocalAudioCopies> copies;
        if (!copies)
            copies = new LocalAudioCopies(QCoreApplication::instance());
        return copies;
    }

    // The recorded copy of `url` whose file still exists; a record whose file is gone is dropped.
    std::optional<QString> copyOf(const QString& url)
    {
        for (qsizetype i = 0; i < m_records.size(); ++i) {
            if (m_records[i].url != url)
                continue;
            if (QFileInfo(m_records[i].file).isFile())
                return m_records[i].file;
            removeTree(m_records[i].directory);
            m_records.removeAt(i);
            return std::nullopt;
        }
        return std::nullopt;
    }

    HttpClient& client()
    {
        // The time limits are read from the configuration when the client is first needed. The
        // client survives discard(), so later changes to those settings do not reach it.
        if (!m_client) {
            m_client = std::make_unique<HttpClient>(HttpClient::Settings::forTransfers(
                config().audioCompatibility.connectTimeout, config().audioCompatibility.receiveTimeout));
        }
        return *m_client;
    }

    // A new, empty "recording_" folder inside this run's root, created on first need.
    QString newRecordingDirectory()
    {
        ensureRoot();
        QTemporaryDir directory(m_root->path() + QStringLiteral("/recording_XXXXXX"));
        if (!directory.isValid())
            throw StateError(QStringLiteral("Audio compatibility: cannot create a local folder"));
        // The folder must outlive this local object. From here on it is deleted by removeTree or
        // together with the root.
        directory.setAutoRemove(false);
        return directory.path();
    }

    // True while `directory` lies in the current root (the copies were not discarded meanwhile).
    bool ownsDirectory(const QString& directory) const
    {
        // The added slash keeps a root whose name merely begins with the same letters from
        // matching. After a discard there is no root, or a newer one, so an older folder is not
        // accepted.
        return m_root && directory.startsWith(m_root->path() + QLatin1Char('/'));
    }

    void record(const QString& url, const QString& file, const QString& directory)
    {
        for (qsizetype i = 0; i < m_records.size(); ++i) {
            if (m_records[i].url == url) {
                // When the same folder is recorded again, deleting it would take away the file
                // being recorded.
                if (m_records[i].directory != directory)
                    removeTree(m_records[i].directory);
                m_records.removeAt(i);
                break;
            }
        }
        // The oldest copy goes from disk with its record, so that disk use stays bounded.
        const int limit = std::max(1, config().audioCompatibility.maxLocalCopies);
        // Room is made before the append: with a limit of 3 and 3 records, the first goes and the
        // new one brings the count back to 3. A limit of 0 counts as 1. The order is that of
        // recording; reading a copy does not move it back.
        while (m_records.size() >= limit) {
            removeTree(m_records.front().directory);
            m_records.removeFirst();
        }
        m_records.append({url, file, directory});
    }

    QHash<QString, Pending>& pending() { return m_pending; }
    quint64 nextPendingId() { return ++m_lastPendingId; }

    void finishPending(const QString& url, quint64 id)
    {
        const auto it = m_pending.find(url);
        if (it != m_pending.end() && it->id == id)
            m_pending.erase(it);
    }

    QString rootPath() const { return m_root ? m_root->path() : QString(); }

    // Running downloads are not stopped here, as their coroutines live on without the pending
    // entry; they notice the missing folder through ownsDirectory. The lock is released before the
    // root goes, because some platforms refuse to delete a file that is held open.
    void discard()
    {
        m_records.clear();
        m_pending.clear();
        m_lock.reset();
        m_root.reset(); // removes the folder with everything in it
    }

private:
    // The root and lock are built in local variables and stored once both exist, so a failure
    // leaves the members null and the next call starts over.
    void ensureRoot()
    {
        if (m_root)
            return;
        auto root = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + rootPrefix +
                                                    QStringLiteral("XXXXXX"));
        if (!root->isValid())
            throw StateError(QStringLiteral("Audio compatibility: cannot create a local folder"));
        auto lock = std::make_unique<QLockFile>(root->path() + QLatin1Char('/') + lockName);
        // Zero turns off expiry by age, so a run that has been open for long is not mistaken for a
        // dead one. QLockFile still recognises a lock whose process has ended.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            throw StateError(QStringLiteral("Audio compatibility: cannot create a local folder"));
        m_root = std::move(root);
        m_lock = std::move(lock);
        // Must follow the assignment of m_root, whose path is used to leave this run's own folder
        // out.
        removeLeftovers();
    }

    // Deletes the roots of earlier runs that ended without cleaning up; a root whose run is
    // still alive (its lock held) stays.
    void removeLeftovers() const
    {
        const QFileInfo own(m_root->path());
        const QDir temp(QDir::tempPath());
        const auto entries = temp.entryInfoList({rootPrefix + QLatin1Char('*')},
                                                QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden);
        for (const QFileInfo& entry : entries) {
            if (entry.isSymLink() || entry.absoluteFilePath() == own.absoluteFilePath())
                continue;
            // The temporary directory may be shared between users; folders of another owner are
            // left alone.
            if (entry.ownerId() != own.ownerId())
                continue;
            const QString lockPath = entry.absoluteFilePath() + QLatin1Char('/') + lockName;
            // Covers the moment between creating a root and locking it. A folder without a lock
            // that changed 10 seconds ago is kept, one that changed 90 seconds ago goes on to the
            // lock test.
            if (!QFileInfo::exists(lockPath) &&
                entry.lastModified().secsTo(QDateTime::currentDateTime()) < unlockedLeftoverAgeSeconds)
                continue;
            QLockFile lock(lockPath);
            lock.setStaleLockTime(0);
            // Getting the lock without waiting shows that no living run holds it; failing to get
            // it keeps the folder.
            if (!lock.tryLock(0))
                continue;
            lock.unlock();
            QDir(entry.absoluteFilePath()).removeRecursively();
        }
    }

    QList<Record> m_records;
    QHash<QString, Pending> m_pending;
    quint64 m_lastPendingId = 0;
    // The root and its lock are set together and reset together, so a test of m_root covers both.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<HttpClient> m_client;
};

// std::filesystem::rename replaces an existing target on POSIX systems and, with the error code,
// reports failure without throwing.
bool replaceFile(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
                            std::filesystem::path(QFile::encodeName(to).toStdString()), error);
    return !error;
}

// Records why a download was cancelled, since the request's own failure need not tell a time-out
// from an oversized file. Shared by the timer, the progress callback and the coroutine.
struct DownloadFlags {
    bool timedOut = false;
    bool tooLarge = false;
};

// Downloads `url` (normalised) into a new recording folder and returns the recognised file.
QCoro::Task<QString> downloadCopy(QString url)
{
    // The instance can be destroyed while this coroutine is suspended, hence a QPointer that is
    // tested again after the wait.
    const QPointer<LocalAudioCopies> copies = LocalAudioCopies::instance();
    const qint64 limit = config().audioCompatibility.maxLocalBytes;
    const QString directory = copies->newRecordingDirectory();
    const QString partFile = directory + QStringLiteral("/audio.part");

    CancelToken token;
    auto flags = std::make_shared<DownloadFlags>();
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [flags, token]() mutable {
        flags->timedOut = true;
        token.cancel();
    });
    deadline.start(config().audioCompatibility.downloadTimeout);

    RequestOptions options;
    options.cancel = token;
    const std::function<void(qint64, qint64)> onProgress = [flags, token, limit](qint64 received, qint64 total) mutable {
        // An announced total above the limit ends the download early; without a usable total, the
        // count of received bytes still stops it.
        if (received > limit || total > limit) {
            flags->tooLarge = true;
            token.cancel();
        }
    };
    std::exception_ptr requestFailure;
    try {
        // Started apart from the co_await, so that no temporary lives in the awaited expression.
        auto request = copies->client().download(url, partFile, onProgress, options);
        co_await std::move(request);
    } catch (...) {
        // Kept rather than thrown on, so that the flags can be looked at first.
        requestFailure = std::current_exception();
    }
    deadline.stop();

    try {
        // The flags come before the request's failure: cancelling makes the request fail too, and
        // that secondary error would hide the real cause.
        if (flags->timedOut)
            throw failure("Audio compatibility timeout");
        if (flags->tooLarge)
            throw failure("Audio exceeds compatibility size limit");
        if (requestFailure)
            std::rethrow_exception(requestFailure);
        // A discard during the wait has already deleted the folder, so nothing may be recorded for
        // it.
        if (!copies || !copies->ownsDirectory(directory))
            throw failure("Audio compatibility cancelled");

        QFile part(partFile);
        const qint64 size = part.size();
        if (size <= 0)
            throw failure("Empty audio response");
        // Checks the finished file itself, so the limit does not depend on how often progress was
        // reported.
        if (size > limit)
            throw failure("Audio exceeds compatibility size limit");
        if (!part.open(QIODevice::ReadOnly))
            throw StateError(QStringLiteral("Audio compatibility: cannot read the download"));
        // Twelve bytes cover the longest test in detectAudioExtension, which needs bytes 8 to 11
        // for "WAVE".
        const auto extension = detectAudioExtension(part.read(12));
        part.close();
        if (!extension)
            throw failure("Unknown audio container");
        if (token.isCancelled())
            throw failure("Audio compatibility cancelled");

        const QString file = directory + QStringLiteral("/audio.") + *extension;
        if (!replaceFile(partFile, file))
            throw StateError(QStringLiteral("Audio compatibility: cannot store the download"));
        token.cancel();
        copies->record(url, file, directory);
        qDebug().noquote() << QStringLiteral("Audio compatibility: detected .%1, using local recording").arg(*extension);
        co_return file;
    } catch (...) {
        token.cancel();
        // No record points to this folder yet, so without this step a failed download would stay
        // on disk until the whole root is removed.
        removeTree(directory);
        throw;
    }
}

// Success and failure both leave the pending table before the task ends. A failed download
// therefore cannot be joined later, and the next request starts a fresh one.
QCoro::Task<void> runSharedDownload(QString url, quint64 id, std::shared_ptr<QString> file)
{
    std::exception_ptr error;
    try {
        auto download = downloadCopy(url);
        *file = co_await std::move(download);
    } catch (...) {
        error = std::current_exception();
    }
    if (auto* copies = LocalAudioCopies::instance())
        copies->finishPending(url, id);
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<QString> localCopy(QString url)
{
    auto* copies = LocalAudioCopies::instance();
    if (const auto file = copies->copyOf(url))
        co_return *file;
    LocalAudioCopies::Pending pending;
    const auto it = copies->pending().constFind(url);
    if (it != copies->pending().constEnd()) {
        // A copy, because the table's entry can be erased while this caller waits; the copy still
        // shares the same run and result.
        pending = *it;
    } else {
        pending.id = copies->nextPendingId();
        pending.file = std::make_shared<QString>();
        // The task starts running inside this constructor and may reach its end, including
        // finishPending, before the line returns.
        pending.task = SharedTask<void>(runSharedDownload(url, pending.id, pending.file));
        // A download that ended at once has already left; only a running one is joined by others.
        if (!pending.task.isFinished())
            copies->pending().insert(url, pending);
    }
    auto wait = pending.task.get();
    // A failed download is rethrown here to every caller that waits for it, so the file name below
    // is read after success alone.
    co_await std::move(wait);
    // A copy: QCoro moves from an lvalue given to co_return, which would empty the shared result.
    const QString file = *pending.file;
    co_return file;
}

} // namespace

// All streams come before the first download, as a download costs more: for a, b, a the result is
// stream a, stream b, download a, download b. Addresses are compared as written, before
// normalisation.
QList<AudioCompatibilityAttempt> audioCompatibilityAttempts(const QStringList& urls)
{
    QStringList distinct;
    QSet<QString> seen;
    for (const QString& url : urls) {
        if (seen.contains(url))
            continue;
        seen.insert(url);
        distinct.append(url);
    }
    QList<AudioCompatibilityAttempt> attempts;
    attempts.reserve(distinct.size() * 2);
    for (const QString& url : distinct)
        attempts.append({url, false});
    for (const QString& url : distinct)
        attempts.append({url, true});
    return attempts;
}

QCoro::Task<AudioSource> compatibleAudioSource(AudioCompatibilityAttempt attempt)
{
    // Normalised once, before any lookup, so that records and pending downloads use the same key
    // for both spellings of a bucket link.
    const QString url = normalizeAudioUrl(attempt.url);
    if (!attempt.download) {
        if (const auto file = LocalAudioCopies::instance()->copyOf(url))
            co_return AudioSource::fromFile(*file);
        co_return AudioSource::fromUrl(url);
    }
    auto copy = localCopy(url);
    const QString file = co_await std::move(copy);
    co_return AudioSource::fromFile(file);
}

void discardLocalAudioCopies()
{
    LocalAudioCopies::instance()->discard();
}

// Asking for the path does not create the root.
QString localAudioCopiesRoot()
{
    return LocalAudioCopies::instance()->rootPath();
}

} // namespace qv
