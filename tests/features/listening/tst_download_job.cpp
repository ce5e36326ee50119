// The download job against the fake service over https: one item after another, the transcript
// first and the marker last, registration with the service's list, a cut-off download that leaves
// nothing finished and succeeds later, stopping, the accounts kept apart, and the download
// manager showing a run that outlives it.
#include "core/config.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "core/storage/offline_store.h"
#include "features/listening/controllers/download_job.h"
#include "features/listening/screens/download_manager_screen.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/test_ground.h"
#include "support/tls_relay.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

const QString course = QStringLiteral("course-1");
// 4004 bytes: a four-byte start and 4000 filler bytes. The cut-off download sends the first 2002
// of them.
const QByteArray audioBytes = QByteArray("ID3\x04", 4) + QByteArray(4000, 'm');
// The smallest transcript the cases need: one paragraph holding one piece of text with its time.
const Json transcript = {{"success", true}, {"paragraphs", Json::array({Json::array({{{"text", "Hallo"}, {"time", 1.0}}})})}};
const QString successText = QStringLiteral("操作完成");
// Follows the number of failed items in the status, so one failure reads "1" and then this text.
const QString failedSuffix = QStringLiteral(" 项下载或列表同步失败，可使用同步已下载内容重试。");

} // namespace

// Runs DownloadJob against a service and a store that are real enough to show ordering. A case
// signs in a user, registers the media it wants served, takes that user's job and runs it, then
// compares the files in the store, the registrations the service received and the job's status.
// Where a case has to act in the middle of a run, it holds back one audio reply and releases it
// later.
class DownloadJobTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    // The relay forwards to the port of the service, so the service is created first and the relay
    // is torn down first.
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<TlsRelay> m_relay;
    int m_case = 0;
    // Each case signs in users of its own: jobs live as long as the process.
    QString m_alice, m_bob;

    // An item as the playlist has it. For n = 1 the unit is unit1, the name "Lektion 1" and the
    // audio /media/1.mp3 through the https relay. The unit is what active() and the registrations
    // report, and a name can be given where sorting matters.
    Json row(int n, const QString& name = {}) const
    {
        return {{"_id", toStd(QStringLiteral("id%1").arg(n))},
                {"name", toStd(name.isEmpty() ? QStringLiteral("Lektion %1").arg(n) : name)},
                {"audio", toStd(m_relay->url(QStringLiteral("/media/%1.mp3").arg(n)))},
                {"img", ""},
                {"moduleElement", toStd(QStringLiteral("unit%1").arg(n))}};
    }

    // Makes the audio of item n available. Called after another route for the same address, it
    // takes over from it, which is how a failed download is made to succeed later.
    void serve(int n)
    {
        m_service->on("GET", QStringLiteral("/media/%1.mp3").arg(n), FakeReply::raw(200, audioBytes, "audio/mpeg"));
    }

    // The user is set before the store is opened, because the store opens for whoever is signed
    // in. The returned store stays with that user when another one signs in afterwards.
    OfflineStore signIn(const QString& user)
    {
        setActiveUserId(user);
        return resultOf(OfflineStore::open());
    }

    // The units reported to the service as downloaded, in the order the requests arrived, so the
    // comparisons also check the order.
    QStringList registered() const
    {
        QStringList units;
        for (const FakeRequest& r : m_service->requests("POST", QStringLiteral("/api/v1/library/playlist/add-downloaded")))
            units.append(fromStd(parseJson(r.body).at("moduleElement").get<std::string>()));
        return units;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        // On Linux, Qt takes the data folder from this variable. It is set before a store is
        // opened, so the tests write into the temporary folder and leave the user's own data
        // alone.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        TlsRelay::trustItsCertificate();
    }

    void init()
    {
        resetProcessValues();
        // Gives each case new names, such as alice1 and bob1, so it never meets a job or a folder
        // from an earlier case.
        ++m_case;
        m_alice = QStringLiteral("alice%1").arg(m_case);
        m_bob = QStringLiteral("bob%1").arg(m_case);
        m_service = std::make_unique<FakeService>();
        m_relay = std::make_unique<TlsRelay>(m_service->port());
        mutableConfig().baseUrl = m_service->baseUrl();
        setActiveAuthToken(QStringLiteral("token"));
        // Matches by prefix, so the same transcript answers for each unit.
        m_service->on("GET", PathMatch::prefix(QStringLiteral("/api/v1/library/playlist/original/")), FakeReply::json(transcript));
        m_service->on("POST", QStringLiteral("/api/v1/library/playlist/add-downloaded"), FakeReply::json({{"success", true}}));
        // The service's list holds row 1 alone, whatever a case downloads. That makes a list taken
        // from the service distinguishable from one put together from the run.
        m_service->on("GET", QStringLiteral("/api/v1/library/playlist"),
                      FakeReply::json({{"success", true}, {"course", toStd(course)}, {"playlist", Json::array({row(1)})}}));
    }

    void cleanup()
    {
        resetProcessValues();
        m_relay.reset();
        m_service.reset();
    }

    void downloadsEachItemAndRegistersIt()
    {
        const OfflineStore store = signIn(m_alice);
        serve(1);
        serve(2);
        DownloadJob& job = DownloadJob::of(m_alice);
        // Notes the progress at each change while the first item is active; the value 1.0 has to
        // be among them.
        QList<std::optional<double>> shares;
        connect(&job, &DownloadJob::changed, this, [&] {
            if (job.active() == QStringLiteral("unit1"))
                shares.append(job.progress());
        });
        resultOf(job.run(store, course, {row(1), row(2)}));
        QVERIFY(store.downloaded(course, row(1)));
        QVERIFY(store.downloaded(course, row(2)));
        QCOMPARE(registered(), (QStringList{QStringLiteral("unit1"), QStringLiteral("unit2")}));
        QCOMPARE(job.status(), successText);
        QVERIFY(!job.busy());
        QCOMPARE(job.active(), std::nullopt);
        QVERIFY(shares.contains(std::optional<double>(1.0)));
        // The normal list kept on the device follows the service's.
        const auto cached = store.read(store.listFor(false));
        QVERIFY(cached);
        // Two items were downloaded but the kept list has one, so it is the service's reply and
        // not a record of the run.
        QCOMPARE(cached->at("playlist"), Json::array({row(1)}));
        QCOMPARE(cached->at("smart"), false);
        // The transcript was asked for before the audio.
        const auto& requests = m_service->requests();
        // The requests are kept in order of arrival, so the earlier iterator is the earlier
        // request.
        const auto original = std::find_if(requests.begin(), requests.end(),
                                           [](const FakeRequest& r) { return r.path.endsWith(u"/original/unit1"); });
        const auto audio = std::find_if(requests.begin(), requests.end(),
                                        [](const FakeRequest& r) { return r.path == u"/media/1.mp3"; });
        QVERIFY(original < audio);

        // Deleting: the folders go, the service is not told.
        resultOf(job.run(store, course, {row(1), row(2)}, true));
        QVERIFY(!store.downloaded(course, row(1)));
        QVERIFY(!QFileInfo::exists(store.itemFolder(course, row(2))));
        QCOMPARE(registered().size(), 2);
    }

    void cutOffDownloadLeavesNothingFinishedAndResumesLater()
    {
        const OfflineStore store = signIn(m_alice);
        // Sends 2002 bytes but announces 4004, so the connection ends before the file is complete.
        m_service->on("GET", QStringLiteral("/media/1.mp3"),
                      FakeReply::truncated(audioBytes.left(audioBytes.size() / 2), audioBytes.size()));
        serve(2);
        DownloadJob& job = DownloadJob::of(m_alice);
        resultOf(job.run(store, course, {row(1), row(2)}));
        // The failure is counted and the run went on with the next item.
        QCOMPARE(job.status(), QStringLiteral("1") + failedSuffix);
        QVERIFY(!store.downloaded(course, row(1)));
        QVERIFY(store.downloaded(course, row(2)));
        // Hidden files are listed too, so a partial audio file under a dotted name would be
        // noticed. Other files may stay; what must be missing is audio and the ready.json marker
        // that makes an item count as downloaded.
        const QStringList left = QDir(store.itemFolder(course, row(1))).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(left.filter(QStringLiteral("audio")).isEmpty() && !left.contains(QStringLiteral("ready.json")),
                 qPrintable(left.join(u',')));
        QCOMPARE(registered(), QStringList{QStringLiteral("unit2")});

        // Later the whole file comes.
        serve(1);
        resultOf(job.run(store, course, {row(1)}));
        QCOMPARE(job.status(), successText);
        QVERIFY(store.downloaded(course, row(1)));
        // unit1 comes second: it was not registered when its download failed, but only after the
        // complete file arrived.
        QCOMPARE(registered(), (QStringList{QStringLiteral("unit2"), QStringLiteral("unit1")}));
    }

    void stopFinishesTheCurrentItemOnly()
    {
        const OfflineStore store = signIn(m_alice);
        // Keeps the responder instead of answering, so the run stands still at item 2 until the
        // test replies.
        QList<FakeResponder> held;
        m_service->onDeferred("GET", QStringLiteral("/media/2.mp3"),
                              [&held](const FakeRequest&, FakeResponder responder) { held.append(responder); });
        serve(1);
        serve(3);
        DownloadJob& job = DownloadJob::of(m_alice);
        // The run is kept and not waited for, because it cannot finish while the reply is held
        // back.
        auto run = job.run(store, course, {row(1), row(2), row(3)});
        QVERIFY(m_service->waitForRequest("GET", QStringLiteral("/media/2.mp3")));
        QCOMPARE(job.active(), std::optional<QString>(QStringLiteral("unit2")));
        // A second run while one is going is ignored.
        resultOf(job.run(store, course, {row(3)}));
        job.cancel();
        QVERIFY(job.stopping());
        // The reply comes after the stop. The item being fetched is still completed and kept, and
        // the run ends before item 3.
        held.first().reply(FakeReply::raw(200, audioBytes, "audio/mpeg"));
        resultOf(std::move(run));
        QCOMPARE(job.status(), QStringLiteral("已停止后续下载，已完成的文件保留。"));
        QVERIFY(store.downloaded(course, row(2)));
        QVERIFY(!store.downloaded(course, row(3)));
        QCOMPARE(m_service->count("GET", QStringLiteral("/media/3.mp3")), 0);
    }

    // A change of account during a run: the old account's item writes nothing, no further item
    // starts, and nothing lands in the new account's folder.
    void usersNeverMix()
    {
        const OfflineStore alice = signIn(m_alice);
        QList<FakeResponder> held;
        m_service->onDeferred("GET", QStringLiteral("/media/1.mp3"),
                              [&held](const FakeRequest&, FakeResponder responder) { held.append(responder); });
        serve(2);
        DownloadJob& aliceJob = DownloadJob::of(m_alice);
        auto run = aliceJob.run(alice, course, {row(1), row(2)});
        QVERIFY(m_service->waitForRequest("GET", QStringLiteral("/media/1.mp3")));

        // The account changes while the audio of item 1 is still held back, so the reply below
        // reaches a job whose user is no longer signed in.
        const OfflineStore bob = signIn(m_bob);
        DownloadJob& bobJob = DownloadJob::of(m_bob);
        QVERIFY(&bobJob != &aliceJob);
        QVERIFY(!bobJob.busy());
        held.first().reply(FakeReply::raw(200, audioBytes, "audio/mpeg"));
        resultOf(std::move(run));
        QCOMPARE(aliceJob.status(), QStringLiteral("账号已切换，任务停止。"));
        QCOMPARE(m_service->count("GET", QStringLiteral("/media/2.mp3")), 0);
        // Even item 1, whose audio arrived whole, is not registered: by then the request would
        // have gone out under Bob's account.
        QVERIFY(registered().isEmpty());
        QVERIFY(QDir(bob.folder()).isEmpty());
        // Bob sees none of Alice's items, and Alice's store lists nothing while Bob is signed in.
        QVERIFY(DownloadJob::localRows(alice, course).isEmpty());
        QVERIFY(!bob.downloaded(course, row(1)));

        // Bob's own download goes into his folder only.
        serve(1);
        resultOf(bobJob.run(bob, course, {row(1)}));
        QCOMPARE(bobJob.status(), successText);
        QVERIFY(bob.downloaded(course, row(1)));
        // Looks for the marker file directly, since Alice's store lists nothing while Bob is
        // signed in. Her store is then asked again after she is signed back in.
        QVERIFY(!QFileInfo::exists(alice.itemFolder(course, row(1)) + QStringLiteral("/ready.json")));
        setActiveUserId(m_alice);
        QVERIFY(!alice.downloaded(course, row(1)));
    }

    // A page closed during a run: a new page of the same account shows the same run.
    void aLaterPageShowsTheRunningJob()
    {
        const OfflineStore store = signIn(m_alice);
        QList<FakeResponder> held;
        m_service->onDeferred("GET", QStringLiteral("/media/1.mp3"),
                              [&held](const FakeRequest&, FakeResponder responder) { held.append(responder); });
        serve(2);
        auto first = std::make_unique<DownloadManagerScreen>(store, course, QList<Json>{row(1), row(2)}, false);
        first->show();
        first->findChild<QPushButton*>(QStringLiteral("downloadAllButton"))->click();
        QVERIFY(m_service->waitForRequest("GET", QStringLiteral("/media/1.mp3")));
        // Destroys the page in the middle of the run. The job belongs to the account and not to
        // the page, so it goes on.
        first.reset();

        DownloadManagerScreen again(store, course, {row(1), row(2)}, false);
        again.show();
        QVERIFY(again.job().busy());
        QVERIFY(!again.findChild<QPushButton*>(QStringLiteral("downloadAllButton"))->isEnabled());
        QVERIFY(!again.findChild<QPushButton*>(QStringLiteral("syncButton"))->isEnabled());
        QVERIFY(again.findChild<QWidget*>(QStringLiteral("progressArea"))->isVisible());
        QCOMPARE(again.findChild<QLabel*>(QStringLiteral("progressText"))->text(), QStringLiteral("正在下载，可返回播放器"));
        // Reads the visible subtitles in row order; hidden labels would add texts the user does
        // not see.
        const auto subtitles = [&again] {
            QStringList texts;
            for (QLabel* label : again.findChildren<QLabel*>(QStringLiteral("rowSubtitle"))) {
                if (label->isVisible())
                    texts.append(label->text());
            }
            return texts;
        };
        // Row 1 is being fetched, and row 2 has not been started.
        QCOMPARE(subtitles(), (QStringList{QStringLiteral("正在处理…"), QStringLiteral("尚未下载")}));

        again.findChild<QPushButton*>(QStringLiteral("stopButton"))->click();
        // Compared without waiting, so the page has to show the stop at once, before the current
        // item is done.
        QCOMPARE(again.findChild<QLabel*>(QStringLiteral("progressText"))->text(), QStringLiteral("正在完成当前项目…"));
        held.first().reply(FakeReply::raw(200, audioBytes, "audio/mpeg"));
        QTRY_VERIFY(!again.job().busy());
        QCOMPARE(again.findChild<QLabel*>(QStringLiteral("statusLabel"))->text(),
                 QStringLiteral("已停止后续下载，已完成的文件保留。"));
        // Item 1 was completed after the stop and counts; item 2 was never started.
        QCOMPARE(again.findChild<QLabel*>(QStringLiteral("countLabel"))->text(), QStringLiteral("已下载 1 / 2"));
        QVERIFY(again.findChild<QPushButton*>(QStringLiteral("downloadAllButton"))->isEnabled());
    }

    void syncPassesOverIncompleteItems()
    {
        const OfflineStore store = signIn(m_alice);
        serve(1);
        DownloadJob& job = DownloadJob::of(m_alice);
        resultOf(job.run(store, course, {row(1)}));
        // Forgets the registration made by the download, so that registered() shows what the
        // synchronisation sends.
        m_service->clearRequests();
        // With the fourth argument false and the fifth true, the run registers what is already on
        // the device and downloads nothing. Row 2 has no files; it is passed over and not counted
        // as a failure.
        resultOf(job.run(store, course, {row(1), row(2)}, false, true));
        QCOMPARE(registered(), QStringList{QStringLiteral("unit1")});
        QCOMPARE(job.status(), successText);

        // A refused registration counts; the files stay.
        m_service->on("POST", QStringLiteral("/api/v1/library/playlist/add-downloaded"), FakeReply::json({{"success", false}}));
        resultOf(job.run(store, course, {row(1)}, false, true));
        QCOMPARE(job.status(), QStringLiteral("1") + failedSuffix);
        QVERIFY(store.downloaded(course, row(1)));
    }

    void rowsAreUniqueAndLocalRowsSorted()
    {
        // The same item as row 1 with another name. The result keeps the place of the first
        // occurrence but the content of the last.
        Json later = row(1);
        later["name"] = "Neu";
        const QList<Json> unique = DownloadJob::uniqueRows({row(1), row(2), later});
        QCOMPARE(unique.size(), 2);
        QCOMPARE(unique.at(0), later);

        const OfflineStore store = signIn(m_alice);
        for (int n = 1; n <= 4; ++n)
            serve(n);
        DownloadJob& job = DownloadJob::of(m_alice);
        resultOf(job.run(store, course,
                         {row(1, QStringLiteral("cherry")), row(2, QStringLiteral("apple")), row(3, QStringLiteral("Banana")),
                          row(4, QStringLiteral("aaa"))}));
        // A marker that names another item than its folder is not listed.
        Json foreign = store.read(store.itemFolder(course, row(4)) + QStringLiteral("/ready.json")).value();
        // The folder is that of unit4 but its marker now names unit9. "aaa" would sort first, so
        // its absence from the names is plain to see.
        foreign["moduleElement"] = "unit9";
        resultOf(store.write(store.itemFolder(course, row(4)) + QStringLiteral("/ready.json"), foreign));
        QStringList names;
        for (const Json& local : DownloadJob::localRows(store, course))
            names.append(fromStd(local.at("name").get<std::string>()));
        // The order ignores case. By character code "Banana" would come before "apple".
        QCOMPARE(names, (QStringList{QStringLiteral("apple"), QStringLiteral("Banana"), QStringLiteral("cherry")}));
        QVERIFY(DownloadJob::localRows(store, QStringLiteral("another course")).isEmpty());
    }

    // Where the course's folder name is taken by another key (a file system that ignores case),
    // the course is stored under a digest-suffixed folder, and listed from there.
    void localRowsFindACourseInItsSuffixedFolder()
    {
        const OfflineStore store = signIn(m_alice);
        // Takes the course's usual folder by leaving a .key record that names another course, so
        // the store has to choose a different folder.
        const QString taken = store.folder() + QLatin1Char('/') + OfflineStore::folderName(course);
        QVERIFY(QDir().mkpath(taken));
        QFile record(taken + QStringLiteral("/.key"));
        QVERIFY(record.open(QIODevice::WriteOnly));
        record.write(OfflineStore::key(course + QStringLiteral("x")).toUtf8());
        record.close();
        serve(1);
        DownloadJob& job = DownloadJob::of(m_alice);
        resultOf(job.run(store, course, {row(1)}));
        QVERIFY(store.downloaded(course, row(1)));
        // The slash matters: the suffixed name may begin with the same text as the taken one, and
        // without the slash it would look like a path inside the taken folder.
        QVERIFY(!store.itemFolder(course, row(1)).startsWith(taken + QLatin1Char('/')));
        const QList<Json> local = DownloadJob::localRows(store, course);
        QCOMPARE(local.size(), 1);
        QCOMPARE(local.first().at("moduleElement"), Json("unit1"));
    }
};

// Supplies the main() with a QApplication, which the case with the download manager's page needs.
QTEST_MAIN(DownloadJobTest)
#include "tst_download_job.moc"
