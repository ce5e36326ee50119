// The player page against the fake service and the scriptable audio player: which list it shows
// (normal, AI-made, the kept list offline), the list dialog's reorder, removal and search, and the
// playback controls.
#include "core/async.h"
#include "core/audio/listening_audio.h"
#include "core/config.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "core/storage/offline_store.h"
#include "core/ui/snack_bar.h"
#include "features/listening/controllers/download_job.h"
#include "features/listening/screens/download_manager_screen.h"
#include "features/listening/screens/original_text_panel.h"
#include "features/listening/screens/playlist_list_dialog.h"
#include "features/listening/screens/playlist_screen.h"
#include "shared/widgets/player_navigation_color.h"
#include "support/fake_audio_player.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/run_task.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;
using Control = FakeAudioPlayer::Control;

// Qt Test passes data columns through QVariant, so the types used in addColumn and QFETCH must be
// known to the meta-type system. The macro specialises a Qt template and therefore has to stand
// outside the namespaces, with the full type name.
Q_DECLARE_METATYPE(qv::Json)
Q_DECLARE_METATYPE(qv::test::FakeReply)

namespace {

// The same id goes into the service's replies, the kept lists and the item folders.
// keepDownloaded() derives its folder from it, so a kept list written with another course would
// not lead the page to the files stored here.
const QString course = QStringLiteral("course-1");
const QString normalPath = QStringLiteral("/api/v1/library/playlist");
const QString smartPath = QStringLiteral("/api/v1/library/playlist/smart");
const QString orderPath = QStringLiteral("/api/v1/library/playlist/order");
const QString removePath = QStringLiteral("/api/v1/library/playlist/remove");

// Derives each field that the tests later look for from one number. entry(2) has the id "id2", the
// name "Lektion 2", an address ending in "2.mp3" and the module element "unit2", so a test can
// tell from a name, a request body or a player source which item was meant.
Json entry(int n)
{
    return {{"_id", toStd(QStringLiteral("id%1").arg(n))},
            {"name", toStd(QStringLiteral("Lektion %1").arg(n))},
            {"audio", toStd(QStringLiteral("https://cdn.example/audio/%1.mp3").arg(n))},
            {"img", ""},
            {"moduleElement", toStd(QStringLiteral("unit%1").arg(n))}};
}

Json entries(QList<int> numbers)
{
    // Starts as an explicit array, so that an empty number list gives [] and not null. The rows
    // with an empty playlist depend on that.
    Json list = Json::array();
    for (const int n : numbers)
        list.push_back(entry(n));
    return list;
}

// The successful answer shared by the normal and the AI-made list; which of the two it stands for
// depends on the path it is registered under. An empty number list gives a successful reply with
// no entries, which is not the same case as a failed one.
FakeReply listReply(QList<int> numbers)
{
    return FakeReply::json({{"success", true}, {"playlist", entries(numbers)}, {"course", toStd(course)}});
}

// Reduces the page's items to their names, so that a single QCOMPARE against namesOf() checks
// number, identity and order together and prints readable differences.
QStringList names(const QList<PlaylistItem>& items)
{
    QStringList result;
    for (const PlaylistItem& item : items)
        result.append(playlistText(item, "name"));
    return result;
}

// The expected counterpart of names(). Its text must stay in step with the name built in entry(),
// or the list comparisons fail without a fault in the page.
QStringList namesOf(QList<int> numbers)
{
    QStringList result;
    for (const int n : numbers)
        result.append(QStringLiteral("Lektion %1").arg(n));
    return result;
}

// A prefix: the tests append the item's module element, so the text of entry(1) is served under
// the path ending in "unit1".
const QString originalPath = QStringLiteral("/api/v1/library/playlist/original/");

// An untimed heading, then sentences at 1.0 s, 4.0 s and 9.0 s (reading-order numbers 1 to 3).
Json timedText(const char* first = "Erster Satz")
{
    // Reading-order numbers run on across the paragraphs: the heading is 0, and the second
    // paragraph begins with 2. The sentences differ on purpose: one has a translation, one a
    // translation of blanks, and the last has none and gives its time as an integer.
    return {{"success", true},
            {"paragraphs",
             {{{{"text", "Titel"}}, {{"text", first}, {"time", 1.0}, {"chineseTranslation", "第一句"}}},
              {{{"text", "Zweiter Satz"}, {"time", 4.0}, {"chineseTranslation", "   "}},
               {{"text", "Dritter Satz"}, {"time", 9}}}}}};
}

// Searches all descendants by object name. A missing or wrongly typed widget gives null, and many
// callers use the result at once, so the warning is what names the widget in the log before the
// test goes down.
template <class T> T* child(const QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QLatin1String(name));
    if (!found)
        qWarning() << "no child" << name;
    return found;
}

// Gives an empty string while no bar is shown, which lets the tests poll it in a wait loop. The
// anchor matters: messages raised from the list dialog are looked up with the dialog, the others
// with the page.
QString snackText(const QWidget* anchor)
{
    const SnackBar* bar = SnackBar::current(anchor);
    return bar ? bar->text() : QString();
}

// How many rows of the dialog hold the control.
qsizetype rowControls(const PlaylistListDialog* dialog, const char* name)
{
    // Counts rows, not widgets: a row adds at most one, however many matching controls it holds.
    // The result can therefore be compared directly with the number of rows.
    qsizetype count = 0;
    for (int row = 0; row < dialog->list()->count(); ++row) {
        if (dialog->list()->itemWidget(dialog->list()->item(row))->findChild<QWidget*>(QLatin1String(name)))
            ++count;
    }
    return count;
}

// Polls the application's windows until a visible one of type T appears, running the event loop
// meanwhile so that the code opening it can make progress. After 5 seconds it gives null, which
// callers check with QVERIFY.
template <class T> T* waitForTopLevel()
{
    T* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // Visibility is part of the test because a dialog that is closed but not yet
                // deleted would still be among the top-level widgets.
                if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
                    found = t;
            }
            return found != nullptr;
        },
        5000);
    return found;
}

} // namespace

// Each test, and each data row, runs between a fresh init() and cleanup(). A test first registers
// the service's replies and writes what is kept on the device, then calls open(), and after that
// acts through the page's real buttons and checks the page, the requests received by the service
// and the calls recorded by the player.
class PlaylistScreenTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    // The order of these members matters: they are destroyed in reverse, so the page goes before
    // the service, the players and the platform. cleanup() releases them in the same order by
    // hand.
    std::unique_ptr<MemoryPlatform> m_platform;
    std::unique_ptr<FakeAudioPlayers> m_players;
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<PlaylistScreen> m_screen;

    // The page's own player is the first one made.
    std::shared_ptr<Control> player() const { return m_players->created->value(0); }

    // Builds a new page and waits for its first list. Replies and kept files that the first load
    // should see must be in place before the call. The width of 700 counts as narrow in
    // doubleTapPlaysTheSentence(). The pointer returned stays owned by m_screen.
    PlaylistScreen* open()
    {
        m_screen = std::make_unique<PlaylistScreen>();
        m_screen->resize(700, 1000);
        m_screen->show();
        // A timeout is only logged here, because a QVERIFY macro cannot leave a function that
        // returns a value. The comparisons that follow in the test then report the real failure.
        if (!QTest::qWaitFor([&] { return !m_screen->loading(); }, 5000))
            qWarning() << "the page did not load";
        return m_screen.get();
    }

    // Opens the store anew for each call. Tests use it both to prepare files before the page
    // exists and to read back what the page has written.
    OfflineStore store() const { return resultOf(OfflineStore::open()); }

    // Stores an item as the download manager would leave it.
    void keepDownloaded(const OfflineStore& s, const Json& item)
    {
        // The folder is derived from course and item by the store itself, so the files land where
        // the page will look for them. The QVERIFY checks in this helper leave only the helper
        // when they fail; the calling test is marked as failed but runs on.
        const QString folder = s.itemFolder(course, item);
        QVERIFY(QDir().mkpath(folder));
        QFile audio(folder + QStringLiteral("/audio.mp3"));
        QVERIFY(audio.open(QIODevice::WriteOnly));
        audio.write(QByteArray("ID3\x04", 4) + QByteArray(100, 'm'));
        audio.close();
        Json ready = item;
        // Must equal the size of the file written above: 4 bytes of header and 100 of filler make
        // 104. Change both together, or the record no longer describes the audio file.
        ready["audioBytes"] = 104;
        resultOf(s.write(folder + QStringLiteral("/ready.json"), ready));
        // A valid text without paragraphs. downloadedItemShowsItsStoredText() overwrites this file
        // afterwards to give the item real sentences.
        resultOf(s.write(folder + QStringLiteral("/original.json"), Json{{"success", true}, {"paragraphs", Json::array()}}));
    }

    // Presses a button of the page by object name. The button must be enabled: click() on a
    // disabled button does nothing, and without the check the test would fail later, at a wait
    // that says nothing about the cause.
    void click(const char* name)
    {
        auto* button = child<QAbstractButton>(m_screen.get(), name);
        QVERIFY(button);
        QVERIFY2(button->isEnabled(), name);
        button->click();
    }

    // Plays the current item until the player reports playing.
    void playNow()
    {
        // The button toggles, so this helper may only be called while nothing plays; otherwise it
        // would pause. It serves both for a fresh start and for a resume.
        click("playButton");
        // Waits for busy() to end as well as for playback to begin, so that the next click does
        // not fall into an action still under way.
        QVERIFY(QTest::qWaitFor([&] { return m_screen->playing() && !m_screen->busy(); }, 5000));
    }

    // Returns false when the page is still busy after 5 seconds. Callers must put it into QVERIFY,
    // or a hang goes unnoticed.
    bool idle() const
    {
        return QTest::qWaitFor([&] { return !m_screen->busy(); }, 5000);
    }

    // Starts showList() without waiting for it to finish, since the test has to work with the
    // dialog while it is open. The dialog is then found as a top-level window, and null means that
    // none appeared.
    PlaylistListDialog* openList()
    {
        fireAndForget(m_screen->showList(), "test list dialog");
        return waitForTopLevel<PlaylistListDialog>();
    }

    QString playButtonText() const { return child<QToolButton>(m_screen.get(), "playButton")->text(); }
    // Counts how often the player was given a source. Tests take the number before an action and
    // compare afterwards: unchanged means that playback went on or was resumed, one more means
    // that the item was loaded afresh.
    int setSources() const { return int(player()->calls.filter(QStringLiteral("setSource")).size()); }

private Q_SLOTS:
    void initTestCase()
    {
        // Qt Test calls this once, before the first test. On Unix, QStandardPaths reads
        // XDG_DATA_HOME, so setting it here keeps the files written under the standard data
        // location inside the temporary folder and out of the user's own data.
        QVERIFY(m_data.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    }

    // Qt Test calls this before each test function and again for each data row, so no reply,
    // player or setting is carried over from the row before.
    void init()
    {
        resetConfig();
        m_platform = std::make_unique<MemoryPlatform>();
        m_players = std::make_unique<FakeAudioPlayers>();
        m_service = std::make_unique<FakeService>();
        // The address comes from the running fake service, so the service has to be created first.
        // The API client is reset afterwards, before a page can send anything.
        mutableConfig().baseUrl = m_service->baseUrl();
        ApiClient::resetForTests();
        setActiveAuthToken(QStringLiteral("token-1"));
        setActiveUserId(QStringLiteral("user-1"));
        // Default replies: no AI-made list, and both changes to the list accepted. A test replaces
        // one by registering the same method and path again. The normal list has no default, so
        // the tests that open a page register it themselves.
        m_service->on("GET", smartPath, listReply({}));
        m_service->on("POST", orderPath, FakeReply::json({{"success", true}}));
        m_service->on("POST", removePath, FakeReply::json({{"success", true}}));
    }

    // Runs after each test function and data row, also after a failed one, so it must cope with
    // dialogs still open and with a page that was never made or is already gone.
    void cleanup()
    {
        // Open dialogs are rejected before the page is deleted, so that code waiting for a
        // dialog's result gets it while the page still exists.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
        }
        m_screen.reset();
        // Runs the event loop briefly while the service and the players are still there, giving
        // deferred deletions and work left over from the page a chance to finish before its
        // partners are released.
        QTest::qWait(10);
        setActiveUserId({});
        setActiveAuthToken({});
        m_service.reset();
        ApiClient::resetForTests();
        m_players.reset();
        m_platform.reset();
        // Empties the data folder so that no kept list or download reaches the next test, then
        // makes it again under the same path, because XDG_DATA_HOME keeps pointing there.
        QDir(m_data.path()).removeRecursively();
        QDir().mkpath(m_data.path());
    }

    // Which list the page shows for the service's replies and what is kept on the device.
    void listChoice_data()
    {
        QTest::addColumn<FakeReply>("normal");
        QTest::addColumn<FakeReply>("smart");
        QTest::addColumn<Json>("cache");         // the last list kept; null for none
        QTest::addColumn<QList<int>>("downloaded"); // the kept items that are on the device
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("smartShown");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("text"); // the counter, or the message when nothing is shown

        // A connection closed without an answer stands for being offline. It differs from an error
        // status, which is an answer from the service and does not lead to the kept list.
        const FakeReply noReply = FakeReply::closeWithoutReply();
        const Json five = {{"course", toStd(course)}, {"playlist", entries({1, 2, 3, 4, 5})}, {"smart", false}};
        // The other list answers with entry 9 as a decoy. If the page asked for the AI-made list
        // although the normal one has entries, "Lektion 9" would show up in the comparison.
        QTest::newRow("normal list") << listReply({1, 2, 3}) << listReply({9}) << Json() << QList<int>{}
                                     << namesOf({1, 2, 3}) << false << false << QStringLiteral("1 / 3");
        QTest::newRow("empty normal list: the AI-made list")
            << listReply({}) << listReply({7, 8}) << Json() << QList<int>{} << namesOf({7, 8}) << true << false
            << QStringLiteral("1 / 2");
        QTest::newRow("both empty") << listReply({}) << listReply({}) << Json() << QList<int>{} << QStringList{}
                                    << true << false
                                    << QStringLiteral("您的播放列表是空的，而且您的学习记录也不足以生成智能播放列表。");
        // A kept list and a downloaded item are both available here, yet nothing may be shown: an
        // error from the service is reported as such and is not covered up with offline content.
        QTest::newRow("refused") << FakeReply::error(500, QStringLiteral("服务器错误")) << listReply({9}) << five
                                 << QList<int>{1} << QStringList{} << false << false
                                 << QStringLiteral("播放列表加载失败，请重试。");
        // The reply carries an entry although success is false. The flag decides, so entry 1 must
        // not appear.
        QTest::newRow("not successful") << FakeReply::json({{"success", false}, {"playlist", entries({1})}})
                                        << listReply({9}) << Json() << QList<int>{} << QStringList{} << false << false
                                        << QStringLiteral("播放列表加载失败，请重试。");
        // One malformed entry makes the whole reply count as failed; it is not skipped to show the
        // rest.
        QTest::newRow("entry not an object") << FakeReply::json({{"success", true}, {"playlist", Json::array({1})}})
                                             << listReply({9}) << Json() << QList<int>{} << QStringList{} << false
                                             << false << QStringLiteral("播放列表加载失败，请重试。");
        // Five entries are kept and two of them are on the device, so the page lists 2 and 4 in
        // the order of the kept list and counts "1 / 2", not "1 / 5".
        QTest::newRow("offline: the downloaded items of the kept list")
            << noReply << noReply << five << QList<int>{2, 4} << namesOf({2, 4}) << false << true
            << QStringLiteral("1 / 2 · 已下载");
        // The kind is taken from the "smart" flag stored with the list, since neither request got
        // an answer.
        QTest::newRow("offline: the kept AI-made list")
            << noReply << noReply << Json{{"course", toStd(course)}, {"playlist", entries({6, 7})}, {"smart", true}}
            << QList<int>{7} << namesOf({7}) << true << true << QStringLiteral("1 / 1 · 已下载");
        // Without a kept list the page does not enter the offline state. In the next row a list is
        // kept but none of its items is on the device: that counts as offline and has a message of
        // its own.
        QTest::newRow("offline without a kept list") << noReply << noReply << Json() << QList<int>{} << QStringList{}
                                                     << false << false << QStringLiteral("没有离线播放列表。");
        QTest::newRow("offline, nothing downloaded") << noReply << noReply << five << QList<int>{} << QStringList{}
                                                     << false << true << QStringLiteral("没有已下载的课文。");
        // The kept "playlist" is an object where an array is expected. The page treats it like a
        // list with nothing downloaded instead of failing on it.
        QTest::newRow("offline, kept playlist not a list")
            << noReply << noReply << Json{{"course", toStd(course)}, {"playlist", {{"_id", "id1"}}}, {"smart", false}}
            << QList<int>{} << QStringList{} << false << true << QStringLiteral("没有已下载的课文。");
    }
    void listChoice()
    {
        QFETCH(FakeReply, normal);
        QFETCH(FakeReply, smart);
        QFETCH(Json, cache);
        QFETCH(QList<int>, downloaded);
        QFETCH(QStringList, shown);
        QFETCH(bool, smartShown);
        QFETCH(bool, offline);
        QFETCH(QString, text);
        m_service->on("GET", normalPath, normal);
        m_service->on("GET", smartPath, smart);
        // A null cache means that no list is written at all, which is a different case from a kept
        // list without entries.
        if (!cache.is_null()) {
            const OfflineStore s = store();
            resultOf(s.write(s.list(), cache));
            for (const int n : downloaded)
                keepDownloaded(s, entry(n));
        }

        PlaylistScreen* page = open();
        QCOMPARE(names(page->items()), shown);
        QCOMPARE(page->offline(), offline);
        // The kind of list and the controls are compared only when something is shown. For the
        // empty rows the smartShown column is not checked.
        if (!shown.isEmpty()) {
            QCOMPARE(page->smart(), smartShown);
            QCOMPARE(child<QLabel>(page, "itemCounter")->text(), text);
            // isVisibleTo() asks whether the button itself is hidden within the page, whatever the
            // state of the window. An AI-made list has an order that cannot be changed, so its
            // reverse button is hidden.
            QCOMPARE(child<QWidget>(page, "reverseButton")->isVisibleTo(page), !smartShown);
            // Asking for the AI-made list needs the service, so the button is disabled while
            // offline.
            QCOMPARE(child<QWidget>(page, "smartListButton")->isEnabled(), !offline);
        } else {
            QVERIFY(child<QLabel>(page, "playlistMessage")->isVisible());
            QCOMPARE(child<QLabel>(page, "playlistMessage")->text(), text);
            QVERIFY(child<QWidget>(page, "retryButton")->isVisible());
        }
        // A list that came from the service is kept, of its kind and as the last one.
        if (!offline && !shown.isEmpty()) {
            const OfflineStore s = store();
            const auto kept = s.read(s.list());
            QVERIFY(kept);
            QCOMPARE(kept->at("playlist").size(), size_t(shown.size()));
            QVERIFY(s.read(s.listFor(smartShown)));
        }
    }

    // The normal list came empty and the AI-made one could not be reached: the kept AI-made list
    // is shown, not the normal one kept last.
    void offlineAfterAnEmptyNormalListReadsTheAiMadeCache()
    {
        // An empty but successful answer sends the page on to the AI-made list, and only that
        // second request fails. What it falls back to must therefore be of the AI-made kind.
        m_service->on("GET", normalPath, listReply({}));
        m_service->on("GET", smartPath, FakeReply::closeWithoutReply());
        const OfflineStore s = store();
        resultOf(s.write(s.list(), Json{{"course", toStd(course)}, {"playlist", entries({1, 2})}, {"smart", false}}));
        resultOf(s.write(s.listFor(true), Json{{"course", toStd(course)}, {"playlist", entries({6, 7})}, {"smart", true}}));
        // The items of both lists are downloaded. Reading the wrong kept list would show 1 and 2,
        // so the comparison tells the two apart instead of just finding an empty page.
        for (const int n : {1, 2, 6, 7})
            keepDownloaded(s, entry(n));
        PlaylistScreen* page = open();
        QCOMPARE(names(page->items()), namesOf({6, 7}));
        QVERIFY(page->offline());
        QVERIFY(page->smart());
    }

    void refreshReturnsToTheNormalList()
    {
        // The page starts on the AI-made list because the normal one is empty. Then the normal one
        // gets entries, and the refresh has to ask for it again rather than repeat the kind that
        // is shown.
        m_service->on("GET", normalPath, listReply({}));
        m_service->on("GET", smartPath, listReply({7}));
        PlaylistScreen* page = open();
        QVERIFY(page->smart());
        m_service->on("GET", normalPath, listReply({1, 2}));
        click("refreshButton");
        // Waits for the change of kind as well as for the end of the action. Waiting for busy()
        // alone could succeed before the refresh has begun.
        QVERIFY(QTest::qWaitFor([&] { return !page->smart() && !page->busy(); }, 5000));
        QCOMPARE(names(page->items()), namesOf({1, 2}));
        // "AI生成列表" asks for the AI-made list even while the normal one has entries.
        click("smartListButton");
        QVERIFY(QTest::qWaitFor([&] { return page->smart() && !page->busy(); }, 5000));
        QCOMPARE(names(page->items()), namesOf({7}));
    }

    // A reload while offline keeps the list shown when nothing is kept for the device.
    void failedFallbackKeepsTheShownList()
    {
        m_service->on("GET", normalPath, listReply({1, 2}));
        PlaylistScreen* page = open();
        const OfflineStore s = store();
        // The successful load in open() has kept the list twice, as the last one and as the last
        // of its kind. Both files must go, or the reload would find a list to fall back to.
        QFile::remove(s.list());
        QFile::remove(s.listFor(false));
        m_service->on("GET", normalPath, FakeReply::closeWithoutReply());
        click("refreshButton");
        QVERIFY(idle());
        // The failed reload only adds a message; the entries already shown stay usable.
        QCOMPARE(names(page->items()), namesOf({1, 2}));
        QCOMPARE(page->message(), QStringLiteral("没有离线播放列表。"));
    }

    void dragReorderStoresTheNewOrder()
    {
        m_service->on("GET", normalPath, listReply({1, 2, 3}));
        PlaylistScreen* page = open();
        playNow();
        // Taken while the first entry plays, so that a reload caused by the reordering would show
        // as one more source.
        const int sources = setSources();
        PlaylistListDialog* dialog = openList();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("播放列表"));
        QCOMPARE(dialog->list()->dragDropMode(), QAbstractItemView::InternalMove);

        // The first row dropped after the last one.
        QVERIFY(dialog->list()->model()->moveRow(QModelIndex(), 0, QModelIndex(), 3));
        QVERIFY(m_service->waitForRequest("POST", orderPath));
        // moveRow() takes the row before which the entry is inserted, counted before the move, so
        // 3 means after the last of three rows: 1, 2, 3 becomes 2, 3, 1. The request holds the
        // complete new order, not just the moved entry.
        QCOMPARE(m_service->lastRequest("POST", orderPath)->json(),
                 (Json{{"course", toStd(course)}, {"ids", Json::array({"id2", "id3", "id1"})}}));
        // The service has received the request, but its answer may still be on the way. The new
        // order holds for the page only once that has been handled.
        QVERIFY(QTest::qWaitFor([&] { return !dialog->dialogBusy(); }, 5000));
        QCOMPARE(names(page->items()), namesOf({2, 3, 1}));
        // The current entry keeps playing at its new place.
        QCOMPARE(page->index(), 2);
        QVERIFY(page->playing());
        QCOMPARE(setSources(), sources);
        // shownEntries() gives positions in the page's list, not ids. After the reorder the rows
        // are bound to the new positions, so they read 0, 1, 2 again and not 1, 2, 0.
        QCOMPARE(dialog->shownEntries(), (QList<int>{0, 1, 2}));
        QVERIFY(page->playOrder().backHistory.isEmpty());
    }

    void refusedReorderKeepsTheOrder()
    {
        m_service->on("GET", normalPath, listReply({1, 2, 3}));
        // The refusal comes in a normal reply with success false, not as an error status. The page
        // has to look into the body to notice it.
        m_service->on("POST", orderPath, FakeReply::json({{"success", false}}));
        PlaylistScreen* page = open();
        PlaylistListDialog* dialog = openList();
        QVERIFY(dialog);
        QVERIFY(dialog->list()->model()->moveRow(QModelIndex(), 2, QModelIndex(), 0));
        QVERIFY(m_service->waitForRequest("POST", orderPath));
        // Row 2 was put before row 0, so the request carries 3, 1, 2. This shows that the change
        // was really tried before it was taken back.
        QCOMPARE(m_service->lastRequest("POST", orderPath)->json().at("ids"), Json::array({"id3", "id1", "id2"}));
        // The message belongs to the dialog, which is still open over the page.
        QVERIFY(QTest::qWaitFor([&] { return snackText(dialog) == QStringLiteral("排序失败，请刷新后重试。"); }, 5000));
        QCOMPARE(names(page->items()), namesOf({1, 2, 3}));
        // The rows show the order that holds.
        QCOMPARE(dialog->list()->item(0)->data(Qt::UserRole + 1).toString(), QStringLiteral("id1"));
    }

    void reverse_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("online") << false;
        QTest::newRow("offline: only the shown list") << true;
    }
    void reverse()
    {
        QFETCH(bool, offline);
        if (offline) {
            m_service->on("GET", normalPath, FakeReply::closeWithoutReply());
            const OfflineStore s = store();
            // This kept list has no "smart" flag, and the page must still take it for a normal
            // one: the reverse button pressed below is hidden for an AI-made list.
            resultOf(s.write(s.list(), Json{{"course", toStd(course)}, {"playlist", entries({1, 2, 3})}}));
            for (const int n : {1, 2, 3})
                keepDownloaded(s, entry(n));
        } else {
            m_service->on("GET", normalPath, listReply({1, 2, 3}));
        }
        PlaylistScreen* page = open();
        QCOMPARE(page->offline(), offline);
        click("reverseButton");
        // Waits for the new order itself, as it comes about in two ways: online after the service
        // has agreed, offline directly in the list shown.
        QVERIFY(QTest::qWaitFor([&] { return names(page->items()) == namesOf({3, 2, 1}); }, 5000));
        QVERIFY(idle());
        // Offline the reversal stays on the page and is not sent. Online exactly one request goes
        // out.
        QCOMPARE(m_service->count("POST", orderPath), offline ? 0 : 1);
        // The current entry is followed, not the position: entry 1 was at index 0 and is at index
        // 2 once the three entries are reversed.
        QCOMPARE(page->index(), 2);
    }

    // Removal of an entry through the list dialog, confirmed.
    void removal_data()
    {
        // "current" and "removed" are positions in the list before the removal, "index" is the
        // page's position after it. An empty "startedAfter" means that no new audio may be loaded.
        QTest::addColumn<QList<int>>("list");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("removed");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("startedAfter"); // the audio started after the removal, if any
        // The position stays at 0, where entry 2 has moved up, so the audio ending in "2.mp3"
        // starts.
        QTest::newRow("the playing entry: the next one starts")
            << QList<int>{1, 2, 3} << 0 << 0 << false << namesOf({2, 3}) << 0 << QStringLiteral("2.mp3");
        // Position 2 no longer exists once the last of three entries is gone. The page steps back
        // to 1, the new end of the list, and does not wrap round to the first entry.
        QTest::newRow("the playing last entry: the new last one starts")
            << QList<int>{1, 2, 3} << 2 << 2 << false << namesOf({1, 2}) << 1 << QStringLiteral("2.mp3");
        // The removed entry lies before the playing one, so the position drops from 2 to 1 while
        // entry 3 goes on without being loaded again.
        QTest::newRow("another entry: playback goes on")
            << QList<int>{1, 2, 3} << 2 << 0 << false << namesOf({2, 3}) << 1 << QString();
        QTest::newRow("the only entry") << QList<int>{1} << 0 << 0 << false << QStringList{} << 0 << QString();
        QTest::newRow("refused") << QList<int>{1, 2} << 0 << 1 << true << namesOf({1, 2}) << 0 << QString();
    }
    void removal()
    {
        QFETCH(QList<int>, list);
        QFETCH(int, current);
        QFETCH(int, removed);
        QFETCH(bool, refused);
        QFETCH(QStringList, left);
        QFETCH(int, index);
        QFETCH(QString, startedAfter);
        m_service->on("GET", normalPath, listReply(list));
        if (refused)
            m_service->on("POST", removePath, FakeReply::error(500, QStringLiteral("服务器错误")));
        PlaylistScreen* page = open();
        // select() moves to an entry and plays it. Position 0 is already current after loading, so
        // there the play button is enough.
        if (current > 0) {
            fireAndForget(page->select(current), "test select");
            QVERIFY(QTest::qWaitFor([&] { return page->playing() && !page->busy(); }, 5000));
        } else {
            playNow();
        }
        const int sources = setSources();

        PlaylistListDialog* dialog = openList();
        QVERIFY(dialog);
        QListWidget* rows = dialog->list();
        // The button is looked up inside the widget of the chosen row, because each editable row
        // has a button with the same object name.
        auto* remove = rows->itemWidget(rows->item(removed))->findChild<QToolButton*>(QStringLiteral("rowDelete"));
        QVERIFY(remove);
        remove->click();
        // The confirmation is a second window on top of the list dialog, and nothing is sent until
        // it is answered.
        auto* confirm = waitForTopLevel<PlaylistDeleteDialog>();
        QVERIFY(confirm);
        QCOMPARE(confirm->windowTitle(), QStringLiteral("删除音频"));
        QCOMPARE(confirm->findChild<QLabel*>(QStringLiteral("confirmQuestion"))->text(),
                 QStringLiteral("确定删除“Lektion %1”吗？").arg(list.at(removed)));
        confirm->findChild<QAbstractButton*>(QStringLiteral("confirmButton"))->click();

        QVERIFY(m_service->waitForRequest("POST", removePath));
        QCOMPARE(m_service->lastRequest("POST", removePath)->json(),
                 (Json{{"course", toStd(course)}, {"id", toStd(QStringLiteral("id%1").arg(list.at(removed)))}}));
        // Both must be idle: the dialog waits for the service's answer, and the page may in
        // addition be starting the next entry.
        QVERIFY(QTest::qWaitFor([&] { return !dialog->dialogBusy() && !page->busy(); }, 5000));
        QCOMPARE(names(page->items()), left);
        QCOMPARE(page->index(), index);
        // After a refusal the list and the position are as before, which was compared above. The
        // checks below describe a removal that went through, so this row ends here.
        if (refused) {
            QCOMPARE(snackText(dialog), QStringLiteral("删除失败，请重试。"));
            return;
        }
        // The kept list follows the service's.
        const OfflineStore s = store();
        QCOMPARE(s.read(s.list())->at("playlist").size(), size_t(left.size()));
        if (left.isEmpty()) {
            QCOMPARE(page->message(), QStringLiteral("播放列表为空。"));
            QVERIFY(!page->playing());
            QCOMPARE(dialog->list()->count(), 0);
        } else if (!startedAfter.isEmpty()) {
            QVERIFY(QTest::qWaitFor([&] { return page->playing(); }, 5000));
            // Exactly one more source: the replacement is loaded once, without a second start on
            // the way.
            QCOMPARE(setSources(), sources + 1);
            QVERIFY(player()->source.toString().endsWith(startedAfter));
        } else {
            QVERIFY(page->playing());
            QCOMPARE(setSources(), sources);
        }
    }

    void cancelledRemovalSendsNothing()
    {
        m_service->on("GET", normalPath, listReply({1, 2}));
        open();
        PlaylistListDialog* dialog = openList();
        QVERIFY(dialog);
        dialog->list()->itemWidget(dialog->list()->item(1))->findChild<QToolButton*>(QStringLiteral("rowDelete"))->click();
        auto* confirm = waitForTopLevel<PlaylistDeleteDialog>();
        QVERIFY(confirm);
        confirm->findChild<QAbstractButton*>(QStringLiteral("cancelButton"))->click();
        // That a request does not come cannot be waited for, so the test gives it a fixed time in
        // which it would have arrived.
        QTest::qWait(100);
        QCOMPARE(m_service->count("POST", removePath), 0);
        QCOMPARE(m_screen->items().size(), 2);
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("handles");
        // Blanks alone do not count as a search, so all three rows stay and the list can still be
        // reordered.
        QTest::newRow("blanks: every row, with handles") << QStringLiteral("   ") << QList<int>{0, 1, 2} << true;
        // The leading blank and the small letter must not prevent the match with "Lektion 2". The
        // result is row position 1.
        QTest::newRow("text: matching rows, no handles") << QStringLiteral(" lektion 2") << QList<int>{1} << false;
        QTest::newRow("nothing matches") << QStringLiteral("zzz") << QList<int>{} << false;
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, rows);
        QFETCH(bool, handles);
        m_service->on("GET", normalPath, listReply({1, 2, 3}));
        open();
        PlaylistListDialog* dialog = openList();
        QVERIFY(dialog);
        child<QLineEdit>(dialog, "searchField")->setText(query);
        QCOMPARE(dialog->shownEntries(), rows);
        // Handles are present on all rows or on none. A filtered list shows only part of the
        // order, so it offers neither handles nor dragging.
        QCOMPARE(rowControls(dialog, "rowHandle"), handles ? rows.size() : 0);
        QCOMPARE(dialog->list()->dragDropMode() == QAbstractItemView::InternalMove, handles);
        QCOMPARE(child<QWidget>(dialog, "noMatch")->isVisible(), rows.isEmpty());
        // Removal stays possible while searching, because it concerns a single entry and does not
        // depend on the neighbouring rows.
        QCOMPARE(rowControls(dialog, "rowDelete"), rows.size());
    }

    void smartListRowsCannotBeEdited()
    {
        m_service->on("GET", normalPath, listReply({}));
        m_service->on("GET", smartPath, listReply({7, 8}));
        PlaylistScreen* page = open();
        PlaylistListDialog* dialog = openList();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("AI生成列表"));
        // No delete buttons, no handles and no dragging: an AI-made list can be played from this
        // dialog but not changed.
        QCOMPARE(rowControls(dialog, "rowDelete"), 0);
        QCOMPARE(rowControls(dialog, "rowHandle"), 0);
        QCOMPARE(dialog->list()->dragDropMode(), QAbstractItemView::NoDragDrop);
        // A tap closes the dialog and plays the row.
        QListWidgetItem* second = dialog->list()->item(1);
        // The signal is emitted directly, which tests the reaction to a tap without depending on
        // where the row is on the screen. Row 1 holds entry 8.
        Q_EMIT dialog->list()->itemClicked(second);
        QVERIFY(QTest::qWaitFor([&] { return page->index() == 1 && page->playing(); }, 5000));
        QVERIFY(player()->source.toString().endsWith(QStringLiteral("8.mp3")));
    }

    void playPauseAndResume()
    {
        m_service->on("GET", normalPath, listReply({1, 2}));
        PlaylistScreen* page = open();
        QCOMPARE(playButtonText(), QStringLiteral("播放"));
        // Nothing is loaded yet, so there is no length to seek in. The bar becomes usable further
        // down, once the player has reported a duration.
        QVERIFY(!child<QSlider>(page, "seekBar")->isEnabled());
        playNow();
        QCOMPARE(playButtonText(), QStringLiteral("暂停"));
        // The exact order of a fresh start: the player is stopped, the volume is set before the
        // source so that the item does not begin at an old level, and the rate follows after play.
        QCOMPARE(player()->calls,
                 (QStringList{QStringLiteral("stop"), QStringLiteral("volume 0.9"), QStringLiteral("setSource https://cdn.example/audio/1.mp3"), QStringLiteral("play"), QStringLiteral("rate 1")}));
        player()->setDuration(10s);
        player()->reachPosition(2500ms);
        // Seconds are cut off, not rounded: 2500 ms reads "0:02".
        QCOMPARE(child<QLabel>(page, "positionLabel")->text(), QStringLiteral("0:02"));
        QCOMPARE(child<QLabel>(page, "durationLabel")->text(), QStringLiteral("0:10"));
        auto* seek = child<QSlider>(page, "seekBar");
        QVERIFY(seek->isEnabled());
        // 2.5 s of 10 s is a quarter of the bar. The test works with maximum() so that it does not
        // depend on the scale chosen for the slider.
        QCOMPARE(seek->value(), seek->maximum() / 4);
        // Emits what a drag by the user would emit. Half of 10 s has to reach the player as a seek
        // to 5000 ms; it is polled for, since it need not arrive within the signal.
        Q_EMIT seek->sliderMoved(seek->maximum() / 2);
        QTRY_COMPARE(player()->calls.last(), QStringLiteral("seek 5000"));

        click("playButton");
        QVERIFY(QTest::qWaitFor([&] { return !page->playing() && !page->busy(); }, 5000));
        QCOMPARE(player()->calls.last(), QStringLiteral("pause"));
        QCOMPARE(playButtonText(), QStringLiteral("播放"));
        // Play again resumes the loaded source.
        const int sources = setSources();
        playNow();
        // Unchanged, so the pause kept the item loaded and the second start was a resume.
        QCOMPARE(setSources(), sources);
    }

    void previousAndNext_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<int>("to");
        // With three entries the positions wrap round at both ends: previous from 0 leads to 2,
        // next from 2 to 0.
        QTest::newRow("previous of the first is the last") << 0 << QStringLiteral("previousButton") << false << 2;
        QTest::newRow("next of the last is the first") << 2 << QStringLiteral("nextButton") << false << 0;
        // Repeat-one also governs the two buttons: position 1 stays, but the item is loaded again
        // from its beginning.
        QTest::newRow("repeat: previous restarts") << 1 << QStringLiteral("previousButton") << true << 1;
        QTest::newRow("repeat: next restarts") << 1 << QStringLiteral("nextButton") << true << 1;
    }
    void previousAndNext()
    {
        QFETCH(int, from);
        QFETCH(QString, button);
        QFETCH(bool, repeat);
        QFETCH(int, to);
        m_service->on("GET", normalPath, listReply({1, 2, 3}));
        PlaylistScreen* page = open();
        fireAndForget(page->select(from), "test select");
        QVERIFY(QTest::qWaitFor([&] { return page->playing() && !page->busy(); }, 5000));
        // Moves away from the start, so that the "0:00" expected at the end proves a reset and is
        // not just the initial text.
        player()->reachPosition(4000ms);
        if (repeat)
            click("repeatChip");
        const int sources = setSources();
        click(button.toLatin1().constData());
        // In the repeat rows the position does not change, so the additional source is what shows
        // that the button has taken effect.
        QVERIFY(QTest::qWaitFor([&] { return setSources() == sources + 1 && page->playing() && !page->busy(); }, 5000));
        QCOMPARE(page->index(), to);
        // Positions count from 0 and the audio names from 1: position 2 plays "3.mp3".
        QVERIFY(player()->source.toString().endsWith(QStringLiteral("%1.mp3").arg(to + 1)));
        // The item starts again from 0:00.
        QCOMPARE(child<QLabel>(page, "positionLabel")->text(), QStringLiteral("0:00"));
    }

    void playModesExcludeEachOther()
    {
        m_service->on("GET", normalPath, listReply({1, 2}));
        PlaylistScreen* page = open();
        // Autoplay is on by default. It is independent of the other two modes: after they have
        // been switched back and forth, a single click is still enough to turn it off.
        QVERIFY(page->autoplay());
        click("repeatChip");
        QVERIFY(page->repeatOne());
        click("shuffleChip");
        QVERIFY(page->shuffle() && !page->repeatOne());
        // The chip must follow when its mode is switched off by the other one, or it would show a
        // mode that no longer holds.
        QVERIFY(!child<QAbstractButton>(page, "repeatChip")->isChecked());
        click("repeatChip");
        QVERIFY(page->repeatOne() && !page->shuffle());
        click("autoplayChip");
        QVERIFY(!page->autoplay());
    }

    void shuffleOfTwoGoesToTheOther()
    {
        m_service->on("GET", normalPath, listReply({1, 2}));
        PlaylistScreen* page = open();
        click("shuffleChip");
        // No draw function is set here. With two entries there is just one other to choose, so the
        // result is certain although shuffle draws at random, and 1 - before names it.
        for (const char* button : {"nextButton", "nextButton", "previousButton"}) {
            const int before = page->index();
            click(button);
            QVERIFY(QTest::qWaitFor([&] { return page->playing() && !page->busy(); }, 5000));
            QCOMPARE(page->index(), 1 - before);
        }
    }

    void completion_data()
    {
        QTest::addColumn<bool>("autoplay");
        QTest::addColumn<bool>("shuffle");
        QTest::newRow("autoplay: the next item") << true << false;
        QTest::newRow("autoplay with shuffle: a drawn other item") << true << true;
        QTest::newRow("no autoplay: stays, starts afresh") << false << false;
    }
    void completion()
    {
        QFETCH(bool, autoplay);
        QFETCH(bool, shuffle);
        m_service->on("GET", normalPath, listReply({1, 2, 3, 4}));
        PlaylistScreen* page = open();
        // Replaces the random draw by a fixed one, which makes the shuffled row repeatable. The
        // function gets the number of candidates and returns a position among them, so it must
        // stay below n.
        page->setDraw([](int n) { return n - 1; }); // the last of the others
        page->setAutoplay(autoplay);
        page->setShuffle(shuffle);
        playNow();
        const int sources = setSources();
        player()->complete();
        if (autoplay) {
            QVERIFY(QTest::qWaitFor([&] { return setSources() == sources + 1 && page->playing() && !page->busy(); }, 5000));
            // With four entries and position 0 current, the others are 1, 2 and 3. The draw gets n
            // = 3 and returns 2, which picks position 3. Without shuffle the next position is 1.
            QCOMPARE(page->index(), shuffle ? 3 : 1);
            return;
        }
        QTRY_COMPARE(playButtonText(), QStringLiteral("播放"));
        // At the end of an item without autoplay the source counts as used up. The next start
        // therefore loads it again, one source more, instead of resuming at the end.
        QVERIFY(!page->prepared());
        playNow();
        QCOMPARE(page->index(), 0);
        QCOMPARE(setSources(), sources + 1);
    }

    void completionDuringAnActionIsIgnored()
    {
        m_service->on("GET", normalPath, listReply({1, 2}));
        PlaylistScreen* page = open();
        // The player accepts play but reports nothing back, which keeps the page busy for as long
        // as the test needs.
        player()->onPlay = FakeAudioPlayer::OnPlay::nothing;
        click("playButton");
        QVERIFY(page->busy());
        player()->complete();
        QTest::qWait(50);
        // Autoplay is on by default, so a completion that was not ignored would have moved the
        // page to position 1 by now.
        QCOMPARE(page->index(), 0);
    }

    void speedSetWhileNothingPlaysAppliesAtTheStart()
    {
        m_service->on("GET", normalPath, listReply({1}));
        PlaylistScreen* page = open();
        // One click changes the speed by 0.1, so ten clicks lead from 1.0 to 2.0. The other three
        // must have no effect, which shows the upper limit.
        for (int i = 0; i < 13; ++i)
            click("fasterButton");
        QCOMPARE(child<QLabel>(page, "rateLabel")->text(), QStringLiteral("2.0X"));
        // While nothing plays, the speed is only remembered. It reaches the player with the next
        // start, as its last call.
        QVERIFY(player()->calls.filter(QStringLiteral("rate")).isEmpty());
        playNow();
        QCOMPARE(player()->calls.last(), QStringLiteral("rate 2"));
        for (int i = 0; i < 3; ++i)
            click("slowerButton");
        // Three steps down from 2.0 give 1.7, and during playback the change is passed on without
        // a new start.
        QTRY_COMPARE(player()->calls.last(), QStringLiteral("rate 1.7"));
        QCOMPARE(page->rate(), 1.7);
    }

    void volume()
    {
        m_service->on("GET", normalPath, listReply({1}));
        PlaylistScreen* page = open();
        QCOMPARE(child<QLabel>(page, "volumeLabel")->text(), QStringLiteral("90"));
        click("muteButton");
        QCOMPARE(page->volume(), 0.0);
        QCOMPARE(child<QLabel>(page, "volumeLabel")->text(), QStringLiteral("0"));
        QTRY_COMPARE(player()->calls.last(), QStringLiteral("volume 0"));
        // The slider counts in percent and the player in fractions, so 50 becomes 0.5. Moving it
        // also ends the muted state.
        child<QSlider>(page, "volumeSlider")->setValue(50);
        QCOMPARE(child<QLabel>(page, "volumeLabel")->text(), QStringLiteral("50"));
        QTRY_COMPARE(player()->calls.last(), QStringLiteral("volume 0.5"));
        // A fresh start applies the volume first.
        playNow();
        QVERIFY(player()->calls.contains(QStringLiteral("volume 0.5")));
    }

    void failedStarts_data()
    {
        // "why" selects the preparation below. The cases differ in the cause but must look the
        // same to the user: one message, nothing loaded and the play button back.
        QTest::addColumn<QString>("why");
        QTest::newRow("the player refuses") << QStringLiteral("refused");
        QTest::newRow("no audio address") << QStringLiteral("no audio");
        QTest::newRow("an audio address naming a local file") << QStringLiteral("local path");
        QTest::newRow("offline, the audio file has gone") << QStringLiteral("file gone");
    }
    void failedStarts()
    {
        QFETCH(QString, why);
        if (why == QLatin1String("file gone")) {
            m_service->on("GET", normalPath, FakeReply::closeWithoutReply());
            const OfflineStore s = store();
            resultOf(s.write(s.list(), Json{{"course", toStd(course)}, {"playlist", entries({1})}}));
            keepDownloaded(s, entry(1));
        } else if (why == QLatin1String("no audio") || why == QLatin1String("local path")) {
            Json item = entry(1);
            // Neither value is a web address. The second one names a file on the machine, and a
            // path sent by the service must not be handed to the player.
            item["audio"] = why == QLatin1String("no audio") ? "" : "/etc/hostname";
            m_service->on("GET", normalPath, FakeReply::json({{"success", true}, {"playlist", Json::array({item})}, {"course", "c"}}));
        } else {
            m_service->on("GET", normalPath, listReply({1}));
        }
        PlaylistScreen* page = open();
        QCOMPARE(page->items().size(), 1);
        if (why == QLatin1String("file gone")) {
            const OfflineStore s = store();
            // The file is removed only after loading. Offline the page lists only items that are
            // on the device, so without the file the entry would not have been listed at all.
            QVERIFY(QFile::remove(s.itemFolder(course, entry(1)) + QStringLiteral("/audio.mp3")));
        }
        player()->onPlay = FakeAudioPlayer::OnPlay::fail;
        click("playButton");
        QVERIFY(QTest::qWaitFor([&] { return snackText(page) == QStringLiteral("音频播放失败，请重试。"); }, 5000));
        QVERIFY(idle());
        QVERIFY(!page->prepared());
        QVERIFY(!page->playing());
        QCOMPARE(playButtonText(), QStringLiteral("播放"));
        // After a failure the player is stopped, so that a half-started source does not remain
        // behind a page that shows "播放".
        QCOMPARE(player()->calls.last(), QStringLiteral("stop"));
        // Only the refusing player gets as far as a source. In the other cases the address is
        // rejected before the player is given anything.
        if (why != QLatin1String("refused"))
            QCOMPARE(setSources(), 0); // nothing is streamed
    }

    // An item that plays and then fails (a stream that breaks, or the next item of autoplay that
    // cannot be played after all) shows the failure and the play button, not a frozen "playing".
    void failureAfterTheStartShowsIt_data()
    {
        QTest::addColumn<bool>("advance");
        QTest::newRow("while playing") << false;
        QTest::newRow("the autoplayed next item") << true;
    }
    void failureAfterTheStartShowsIt()
    {
        QFETCH(bool, advance);
        m_service->on("GET", normalPath, listReply({1, 2}));
        PlaylistScreen* page = open();
        page->setAutoplay(true);
        playNow();
        if (advance) {
            // For the second row the failure must hit an item that autoplay has started, so the
            // test first waits until entry 2 has been loaded and plays.
            const int sources = setSources();
            player()->complete();
            QVERIFY(QTest::qWaitFor([&] { return setSources() == sources + 1 && page->playing() && !page->busy(); }, 5000));
            QCOMPARE(page->index(), 1);
        }
        QCOMPARE(playButtonText(), QStringLiteral("暂停"));
        player()->fail(QStringLiteral("stream broke"));
        QVERIFY(QTest::qWaitFor([&] { return snackText(page) == QStringLiteral("音频播放失败，请重试。"); }, 5000));
        QVERIFY(!page->playing());
        QVERIFY(!page->prepared());
        QCOMPARE(playButtonText(), QStringLiteral("播放"));
        // The failed source is given up, so the item is no longer prepared. That is why the next
        // start below loads it again, at the position where the failure happened.
        QCOMPARE(player()->calls.last(), QStringLiteral("stop"));
        // Play starts the item afresh.
        const int sources = setSources();
        playNow();
        QCOMPARE(setSources(), sources + 1);
        QCOMPARE(page->index(), advance ? 1 : 0);
    }

    void navigationColorWhileShown()
    {
        m_service->on("GET", normalPath, listReply({1}));
        PlaylistScreen* page = open();
        // The page colour taken 0.28 of the way towards the dark cover box.
        QCOMPARE(page->bottomColor(), QColor(79, 97, 112));
        // The colour is shared outside the page, so it is polled for. The explicit std::optional
        // gives both sides of the comparison the same type.
        QTRY_COMPARE(playerNavigationColor().value(), std::optional<QColor>(page->bottomColor()));
        // Hiding the page must take its colour back, or the navigation bar would keep it under
        // other pages.
        page->hide();
        QTRY_COMPARE(playerNavigationColor().value(), std::optional<QColor>());
        page->show();
        QTRY_COMPARE(playerNavigationColor().value(), std::optional<QColor>(page->bottomColor()));
        // Deleting the visible page has to clear the colour as well, not only hiding it. "page"
        // dangles from here on; cleanup() copes with the empty pointer.
        m_screen.reset();
        QTRY_COMPARE(playerNavigationColor().value(), std::optional<QColor>());
    }

    // The original text: loaded for the current item, lit by the position, stepped by sentence.
    void originalTextFollowsThePosition()
    {
        m_service->on("GET", normalPath, listReply({1, 2}));
        m_service->on("GET", originalPath + QStringLiteral("unit1"), FakeReply::json(timedText()));
        open();
        // The text is requested separately from the list, and open() waits only for the list, so
        // its arrival is polled for.
        QTRY_COMPARE(m_screen->paragraphs().size(), 2);
        QCOMPARE(m_screen->originalMessage(), QString());
        // -1 means that no sentence is lit. From there only forward is possible, hence the
        // disabled previous button.
        QCOMPARE(m_screen->highlighted(), -1);
        QVERIFY(!child<QToolButton>(m_screen.get(), "previousSentenceButton")->isEnabled());
        QVERIFY(child<QToolButton>(m_screen.get(), "nextSentenceButton")->isEnabled());

        click("showOriginalButton");
        QVERIFY(m_screen->showOriginal());
        QVERIFY(m_screen->originalPanel()->isVisible());
        QCOMPARE(child<QPushButton>(m_screen.get(), "showOriginalButton")->text(), QStringLiteral("显示封面"));
        // A translation of blanks is not shown.
        QVERIFY(m_screen->originalPanel()->block(1)->findChild<QLabel*>(QStringLiteral("sentenceTranslation"))->isVisible());
        QVERIFY(!m_screen->originalPanel()->block(2)->findChild<QLabel*>(QStringLiteral("sentenceTranslation"))->isVisible());

        playNow();
        player()->setDuration(20s);
        // A sentence lights up 0.5 s before its time: the first timed one, at 1.0 s, from 0.5 s
        // on. At 0.6 s it is lit already, and it has the number 1 because the untimed heading is
        // 0.
        player()->reachPosition(600ms);
        QTRY_COMPARE(m_screen->highlighted(), 1);
        QCOMPARE(m_screen->originalPanel()->highlighted(), 1);
        player()->reachPosition(4200ms);
        QTRY_COMPARE(m_screen->highlighted(), 2);

        // "下一句" plays the third sentence from 8.3 s, "上一句" the first from 0.3 s.
        click("panelNextSentenceButton");
        QTRY_VERIFY(player()->calls.contains(QStringLiteral("seek 8300")));
        QVERIFY(idle());
        // Started 0.7 s early, the sentence lights up 0.5 s before its time, not at once.
        QCOMPARE(m_screen->highlighted(), 2);
        // The third sentence starts at 9.0 s and lights up from 8.5 s, so 8.6 s is enough, while
        // the 8.3 s of the jump was not.
        player()->reachPosition(8600ms);
        QTRY_COMPARE(m_screen->highlighted(), 3);
        // Back to the second sentence, so that "previous" has the first timed one as its target:
        // 1.0 s less the lead of 0.7 s gives the seek to 300 ms.
        player()->reachPosition(4200ms);
        click("previousSentenceButton");
        QTRY_VERIFY(player()->calls.contains(QStringLiteral("seek 300")));
        QVERIFY(idle());

        // Going back closes the panel first.
        click("backButton");
        QVERIFY(!m_screen->showOriginal());
        QVERIFY(!m_screen->originalPanel()->isVisible());
    }

    void doubleTapPlaysTheSentence_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("block");
        QTest::addColumn<QString>("seek"); // empty: the tap is ignored
        // Sentence 2 has the time 4.0 s. In a narrow window a double tap starts it 0.9 s early, at
        // 3100 ms, in a wide one 0.7 s early, at 3300 ms. The widths 700 and 720 lie close on
        // either side of the change.
        QTest::newRow("narrow window") << 700 << 2 << QStringLiteral("seek 3100");
        QTest::newRow("wide window") << 720 << 2 << QStringLiteral("seek 3300");
        QTest::newRow("untimed heading") << 800 << 0 << QString();
    }

    void doubleTapPlaysTheSentence()
    {
        QFETCH(int, width);
        QFETCH(int, block);
        QFETCH(QString, seek);
        m_service->on("GET", normalPath, listReply({1}));
        m_service->on("GET", originalPath + QStringLiteral("unit1"), FakeReply::json(timedText()));
        open();
        // The width must be set before the tap, because it decides how much lead the sentence
        // gets.
        m_screen->resize(width, 1000);
        QTRY_COMPARE(m_screen->paragraphs().size(), 2);
        m_screen->setShowOriginal(true);
        QWidget* target = m_screen->originalPanel()->block(block);
        QVERIFY(target);
        QTest::mouseDClick(target->findChild<QLabel*>(QStringLiteral("sentenceText")), Qt::LeftButton);
        if (seek.isEmpty()) {
            QTest::qWait(50);
            QVERIFY(!m_screen->playing());
            // An ignored tap leaves no trace: no playback, no further player and no seek.
            QCOMPARE(m_players->created->size(), 1);
            QVERIFY(player()->calls.filter(QStringLiteral("seek")).isEmpty());
            return;
        }
        QTRY_VERIFY(m_screen->playing());
        QVERIFY(idle());
        // On failure the message lists the calls the player recorded, which shows the position it
        // was really sent to.
        QVERIFY2(player()->calls.contains(seek), qPrintable(player()->calls.join(u',')));
    }

    void onlyTheLastItemsTextIsApplied()
    {
        m_service->on("GET", normalPath, listReply({1, 2}));
        m_service->on("GET", originalPath + QStringLiteral("unit1"),
                      FakeReply::json(timedText("Aus Lektion 1")).withDelay(300ms));
        m_service->on("GET", originalPath + QStringLiteral("unit2"), FakeReply::json(timedText("Aus Lektion 2")));
        open();
        // The request for the first item must be out before the selection changes. Otherwise there
        // would be no late answer, and the test would pass without checking anything.
        QVERIFY(m_service->waitForRequest("GET", originalPath + QStringLiteral("unit1")));
        runTask(m_screen->select(1));
        QTRY_COMPARE(m_screen->paragraphs().size(), 2);
        QTest::qWait(400); // the first item's late answer has come
        // Sentence 1 of paragraph 0 is the one timedText() fills with its argument, so it tells
        // whose text is shown. The answer delayed by 300 ms must not have replaced it.
        QCOMPARE(m_screen->paragraphs().at(0).at(1).at("text"), Json("Aus Lektion 2"));
        QCOMPARE(m_screen->originalMessage(), QString());
    }

    void originalTextFailures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        // An empty text is a valid answer and gets its own message. The two failures below share
        // another one, whether the service refuses in the body or by status.
        QTest::newRow("no paragraphs") << FakeReply::json({{"success", true}, {"paragraphs", Json::array()}})
                                       << QStringLiteral("暂无原文。");
        QTest::newRow("not successful") << FakeReply::json({{"success", false}})
                                        << QStringLiteral("原文加载失败，请切换封面后重试。");
        QTest::newRow("refused") << FakeReply::error(500, QStringLiteral("x"))
                                 << QStringLiteral("原文加载失败，请切换封面后重试。");
    }

    void originalTextFailures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        m_service->on("GET", normalPath, listReply({1}));
        m_service->on("GET", originalPath + QStringLiteral("unit1"), reply);
        open();
        QTRY_COMPARE(m_screen->originalMessage(), message);
        QVERIFY(m_screen->paragraphs().isEmpty());
    }

    // A refused ticket: the notice, and playback stays paused.
    void textPageThatCannotOpen_data()
    {
        QTest::addColumn<FakeReply>("reply");
        // The request itself succeeds, but the ticket does not have the expected form. The page
        // must reject it just as it does an error status.
        QTest::newRow("ticket of the wrong form") << FakeReply::json({{"ticket", "ABC"}});
        QTest::newRow("refused") << FakeReply::error(500, QStringLiteral("x"));
    }

    void textPageThatCannotOpen()
    {
        QFETCH(FakeReply, reply);
        m_service->on("GET", normalPath, listReply({1}));
        m_service->on("GET", originalPath + QStringLiteral("unit1"), FakeReply::json(timedText()));
        m_service->on("POST", QStringLiteral("/api/v1/article/playlist-ticket"), reply);
        open();
        QTRY_COMPARE(m_screen->paragraphs().size(), 2);
        // Playback has to be running first, otherwise the pause checked below could not be told
        // from a page that was never started.
        playNow();
        m_screen->setShowOriginal(true);
        click("openTextPageButton");
        QTRY_COMPARE(snackText(m_screen.get()), QStringLiteral("无法打开课文，请重试。"));
        QVERIFY(idle());
        QVERIFY(!m_screen->playing());
        QVERIFY(player()->calls.contains(QStringLiteral("pause")));
        // The ticket is requested for the module element of the current item, and the body holds
        // nothing else.
        QCOMPARE(m_service->lastRequest("POST", QStringLiteral("/api/v1/article/playlist-ticket"))->json(),
                 (Json{{"moduleElementId", "unit1"}}));
        QCOMPARE(playButtonText(), QStringLiteral("播放"));
    }

    void downloadedItemShowsItsStoredText()
    {
        const OfflineStore s = store();
        keepDownloaded(s, entry(1));
        // Replaces the empty text left by keepDownloaded(), so that the sentence "Gespeichert" can
        // only come from the device.
        resultOf(s.write(s.itemFolder(course, entry(1)) + QStringLiteral("/original.json"), timedText("Gespeichert")));
        m_service->on("GET", normalPath, listReply({1}));
        open();
        QTRY_COMPARE(m_screen->paragraphs().size(), 2);
        QCOMPARE(m_screen->paragraphs().at(0).at(1).at("text"), Json("Gespeichert"));
        // The page is online here, and still the stored text is preferred: no request for it goes
        // out.
        QCOMPARE(m_service->count("GET", originalPath + QStringLiteral("unit1")), 0);
    }

    // The download manager over the player's list: one row per unit, the count and the actions.
    void downloadManagerShowsTheList()
    {
        const OfflineStore s = store();
        keepDownloaded(s, entry(2));
        // Entry 1 occurs twice and must give a single row, so four items make three rows. Entry 2
        // is the downloaded one, hence "1 / 3" with one delete button and two download buttons.
        QList<Json> items = {entry(1), entry(2), entry(3), entry(1)};
        DownloadManagerScreen page(s, course, items, false);
        page.resize(700, 900);
        page.show();
        QCOMPARE(page.rows().size(), 3);
        QCOMPARE(child<QLabel>(&page, "countLabel")->text(), QStringLiteral("已下载 1 / 3"));
        QVERIFY(child<QPushButton>(&page, "downloadAllButton")->isEnabled());
        QVERIFY(child<QPushButton>(&page, "clearButton")->isEnabled());
        QCOMPARE(page.findChildren<QToolButton*>(QStringLiteral("rowDeleteButton")).size(), 1);
        QCOMPARE(page.findChildren<QToolButton*>(QStringLiteral("rowDownloadButton")).size(), 2);
        // The stored item has only 104 bytes of audio, which is 0.0 MB at one decimal place. Only
        // the beginning of the label is compared, as more text may follow.
        QVERIFY(child<QLabel>(&page, "sizeLabel")->text().startsWith(QStringLiteral("当前列表占用 0.0 MB")));

        // The local view counts what is on the device without relating it to the list, and the
        // same button then offers to complete the covers instead of downloading everything.
        page.setLocalView(true);
        QCOMPARE(child<QLabel>(&page, "countLabel")->text(), QStringLiteral("已下载 1 项"));
        QCOMPARE(child<QPushButton>(&page, "downloadAllButton")->text(), QStringLiteral("补齐封面"));

        // Offline: nothing is fetched, deleting still works.
        DownloadManagerScreen offline(s, course, items, true);
        // The last constructor argument says that the page is offline. What needs the service is
        // disabled, including the download button of a row, while deleting works on local files
        // and stays enabled.
        QVERIFY(!child<QPushButton>(&offline, "downloadAllButton")->isEnabled());
        QVERIFY(!child<QPushButton>(&offline, "syncButton")->isEnabled());
        QVERIFY(child<QPushButton>(&offline, "clearButton")->isEnabled());
        QVERIFY(!offline.findChild<QToolButton*>(QStringLiteral("rowDownloadButton"))->isEnabled());
        QVERIFY(offline.findChild<QToolButton*>(QStringLiteral("rowDeleteButton"))->isEnabled());
    }
};

// Creates the application object and runs the test slots. The moc file is included below it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(PlaylistScreenTest)
#include "tst_playlist_screen.moc"
