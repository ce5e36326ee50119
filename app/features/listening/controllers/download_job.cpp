/*
 * Runs batches of downloads, registrations and deletions for one account and publishes their state
 * through a single change signal. A run walks its rows one by one, hands each to a worker step and
 * turns the outcome into a status text. The worker registers complete items with the service and
 * then stores the refreshed playlist. Cancelling or changing the account is noticed between items,
 * so the item in work is carried through first. Two helpers prepare rows: one merges duplicates,
 * the other lists what is complete on disk.
 */
#include "features/listening/controllers/download_job.h"

#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "features/listening/models/playlist.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <memory>

namespace qv {

namespace {

const QString addDownloadedPath = QStringLiteral("/api/v1/library/playlist/add-downloaded");
const QString normalPath = QStringLiteral("/api/v1/library/playlist");

// Needs a JSON object whose "success" is the boolean true; a body that is no object, a missing
// member or the string "true" all count as failure.
bool successful(const HttpResponse& response)
{
    const Json* body = response.jsonObject();
    const Json* success = body ? jsonMember(*body, "success") : nullptr;
    return success && *success == true;
}

} // namespace

DownloadJob& DownloadJob::of(const QString& userId)
{
    // One job per account for the life of the process; entries are never removed.
    static QHash<QString, std::shared_ptr<DownloadJob>> jobs;
    auto& job = jobs[userId];
    if (!job)
        job.reset(new DownloadJob(userId));
    return *job;
}

DownloadJob::DownloadJob(QString userId)
    : m_userId(std::move(userId))
{
}

// Asked anew before each item and once at the end, because the account can change while a run is
// suspended.
bool DownloadJob::stillOwner(const OfflineStore& store) const
{
    return activeUserId() == store.userId();
}

void DownloadJob::cancel()
{
    m_stopping = true;
    Q_EMIT changed();
}

void DownloadJob::setProgress(std::optional<double> share)
{
    m_progress = share ? std::optional<double>(std::clamp(*share, 0.0, 1.0)) : std::nullopt;
    Q_EMIT changed();
}

QCoro::Task<void> DownloadJob::run(OfflineStore store, QString course, QList<Json> rows, bool remove, bool syncOnly)
{
    // No suspension point lies between this check and the assignment below, so two runs started on
    // the same thread cannot both pass.
    if (m_busy)
        co_return;
    m_busy = true;
    m_removing = remove;
    // Cleared at the start, so a cancel given while nothing ran does not stop this run.
    m_stopping = false;
    m_status.clear();
    Q_EMIT changed();
    int failures = 0;
    try {
        for (const Json& row : std::as_const(rows)) {
            if (m_stopping || !stillOwner(store))
                break;
            m_active = OfflineStore::id(row);
            m_progress.reset();
            Q_EMIT changed();
            // The inner handler keeps one failed item from ending the batch: it is counted and the
            // loop goes on.
            try {
                co_await work(store, course, row, remove, syncOnly);
            } catch (...) {
                qDebug().noquote() << QStringLiteral("Download job item: ") + describeError(std::current_exception());
                ++failures;
            }
            Q_EMIT changed();
        }
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Download job: ") + describeError(std::current_exception());
    }
    // The state is reset and the status chosen before the one signal below, so listeners see both
    // together. A stop takes precedence over an account change, and that over the failure count.
    m_busy = false;
    m_removing = false;
    m_active.reset();
    m_progress.reset();
    if (m_stopping)
        m_status = QStringLiteral("已停止后续下载，已完成的文件保留。");
    else if (!stillOwner(store))
        m_status = QStringLiteral("账号已切换，任务停止。");
    else if (failures == 0)
        m_status = QStringLiteral("操作完成");
    else
        m_status = QString::number(failures) + QStringLiteral(" 项下载或列表同步失败，可使用同步已下载内容重试。");
    Q_EMIT changed();
}

QCoro::Task<void> DownloadJob::work(OfflineStore store, QString course, Json row, bool remove, bool syncOnly)
{
    if (remove) {
        co_await store.remove(course, row);
        co_return;
    }
    if (syncOnly) {
        // An incomplete item is passed over without counting as a failure.
        if (store.downloaded(course, row))
            co_await sync(store, course, row);
        co_return;
    }
    // co_await is not allowed inside a catch handler, so the exception is kept here and thrown
    // again after the registration. If the registration throws too, its exception leaves instead,
    // and the item still counts as one failure.
    std::exception_ptr failure;
    try {
        const OfflineStore::Progress progress = [this](std::optional<double> share) { setProgress(share); };
        co_await store.download(course, row, progress);
    } catch (...) {
        failure = std::current_exception();
    }
    // A complete item is registered even when only its cover failed; the failure still counts.
    if (store.downloaded(course, row))
        co_await sync(store, course, row);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> DownloadJob::sync(OfflineStore store, QString course, Json row)
{
    // Repeated after each reply, since what it looks at can change while a request is suspended.
    store.check();
    const Json body = {{"course", toStd(course)}, {"moduleElement", toStd(OfflineStore::id(row))}};
    const HttpResponse added = co_await ApiClient::dio().post(addDownloadedPath, body);
    store.check();
    if (!successful(added))
        throw StateError(QStringLiteral("playlist sync"));
    const HttpResponse list = co_await ApiClient::dio().get(normalPath);
    store.check();
    const Json* reply = list.jsonObject();
    const Json* playlist = reply ? jsonMember(*reply, "playlist") : nullptr;
    // The success test comes first: it is true only for a JSON object, which makes dereferencing
    // the reply valid. A list for another course is not written to the store.
    if (!successful(list) || playlistText(*reply, "course") != course)
        throw StateError(QStringLiteral("playlist refresh"));
    // These are the members that playlistFromCache reads. A reply without a playlist is stored as
    // null, which reads back there as no items.
    const Json cache = {{"course", toStd(course)}, {"playlist", playlist ? *playlist : Json()}, {"smart", false}};
    co_await store.write(store.listFor(false), cache);
}

QList<Json> DownloadJob::uniqueRows(const QList<Json>& rows)
{
    QList<Json> unique;
    // Maps an id to its position in the result. Rows a1, b, a2 with ids a, b, a give a2, b: the
    // later row overwrites position 0.
    QHash<QString, qsizetype> place;
    for (const Json& row : rows) {
        const QString id = OfflineStore::id(row);
        if (const auto found = place.constFind(id); found != place.constEnd()) {
            unique[*found] = row;
            continue;
        }
        place.insert(id, unique.size());
        unique.append(row);
    }
    return unique;
}

QList<Json> DownloadJob::localRows(const OfflineStore& store, const QString& course)
{
    if (activeUserId() != store.userId())
        return {};
    const QString courseFolder = store.courseFolder(course);
    const QDir dir(courseFolder);
    if (!dir.exists())
        return {};
    QList<Json> rows;
    try {
        // Linked folders are left out, so only real folders directly under the course are
        // considered.
        const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        for (const QFileInfo& entry : entries) {
            const auto ready = store.read(entry.absoluteFilePath() + QStringLiteral("/ready.json"));
            if (!ready)
                continue;
            const Json* element = jsonMember(*ready, "moduleElement");
            if (!element || element->is_null())
                continue;
            // Only a folder that is exactly the item's own: a marker naming another item is not listed.
            if (store.itemFolder(course, *ready) != courseFolder + QLatin1Char('/') + entry.fileName())
                continue;
            if (store.downloaded(course, *ready))
                rows.append(*ready);
        }
    } catch (...) {
        // The owner changed meanwhile: nothing of the old account is listed.
        return {};
    }
    // Items whose names differ only in case keep the order in which the folder listing gave them.
    std::stable_sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
        return playlistText(a, "name").toLower() < playlistText(b, "name").toLower();
    });
    return rows;
}

} // namespace qv
