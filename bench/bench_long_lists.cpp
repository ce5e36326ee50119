// Long lists against the fake service: a reply of 5 000 items on the dictionary, library and notes
// pages, each shown in full. The counter `stall_ms` is the longest time the event loop went without
// a turn while the reply arrived and its rows were built; the time is the whole fill. Repeat with
// --benchmark_repetitions=5 on a quiet machine and read the medians.
#include "core/config.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "core/ui/incremental_rows.h"
#include "features/dictionary/screens/dictionary_landing.h"
#include "features/library/screens/library_landing.h"
#include "features/library/screens/library_screen.h"
#include "features/reports/screens/reports_screen.h"
#include "support/fake_service.h"
#include "support/loop_stall.h"
#include "support/memory_platform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace qv;
using namespace qv::test;

namespace {

constexpr int kItems = 5000;
// Five minutes, applied to each wait separately.
constexpr int kFillTimeoutMs = 300000;

// A page in a window against the fake service, with a signed-in session.
struct Ground {
    // Members are destroyed in reverse order, so the window goes before the service and the
    // platform.
    MemoryPlatform platform;
    FakeService service;
    QWidget window;

    Ground()
    {
        // The address and the token are process-wide and must be in place before a page is opened.
        mutableConfig().baseUrl = service.baseUrl();
        ApiClient::resetForTests();
        setActiveAuthToken(QStringLiteral("tok"));
        window.resize(900, 800);
    }
    ~Ground()
    {
        // Deleted by hand so that the page goes while the service still runs and before the shared
        // state is reset; as a mere child of the window it would outlive this body. Deleting it
        // also takes it off the window's children, and a null page is fine.
        delete page;
        ApiClient::resetForTests();
        setActiveAuthToken(QString());
        resetConfig();
    }
    // Call it once per ground, since `page` remembers only the last page opened.
    template <typename Page>
    Page* open()
    {
        auto* shown = new Page(&window);
        page = shown;
        // The window has no layout, so the page has to be given its size.
        shown->resize(window.size());
        window.show();
        return shown;
    }
    // Every row of a list named `row` built, `count` of them.
    bool filled(const QString& row, int count) const
    {
        // qWaitFor() runs the event loop between checks, which is what lets the reply arrive and
        // the rows grow. It returns false when the time is up.
        return QTest::qWaitFor(
            [&] {
                const auto* rows = page->findChild<IncrementalRows*>();
                // Both tests are needed: a list that has not started is not building either, so
                // only the count proves it full. The count walks the whole page and therefore
                // comes last.
                return rows && !rows->isBuilding() && page->findChildren<QWidget*>(row).size() == count;
            },
            kFillTimeoutMs);
    }

    QWidget* page = nullptr;
};

// Runs `fill` (which shows the reply and waits for its rows) under a stall meter.
template <typename Fill>
void measure(benchmark::State& state, Fill fill)
{
    qint64 stall = 0;
    for (auto _ : state) {
        // A fresh ground for each iteration, so no page or reply carries over. It is made before
        // the clock starts and torn down after the time is taken.
        Ground ground;
        QElapsedTimer clock;
        LoopStallMeter meter;
        clock.start();
        // The time covers everything in `fill`: making the reply, opening the page and waiting for
        // the rows.
        if (!fill(ground)) {
            state.SkipWithError("the list was not filled");
            return;
        }
        // The library expects seconds: 2500000000 ns is passed as 2.5.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        // The worst stall of all iterations is kept, not an average.
        stall = std::max(stall, meter.longest());
    }
    state.counters["stall_ms"] = double(stall);
}

void BM_DictionaryWords(benchmark::State& state)
{
    measure(state, [](Ground& ground) {
        Json results = Json::array();
        for (int i = 0; i < kItems; ++i)
            results.push_back({{"_id", "w" + std::to_string(i)}, {"word", "Haus" + std::to_string(i)}, {"partOfSpeech", "noun"},
                               {"meaningChinese", Json::array({"房子"})}});
        ground.service.on("GET", QStringLiteral("/api/v1/dictionary/language"), FakeReply::json({{"language", "German"}}));
        ground.service.on("GET", QStringLiteral("/api/v1/dictionary/suggest"), FakeReply::json({{"results", std::move(results)}}));
        auto* landing = ground.open<DictionaryLanding>();
        // setText() emits textChanged, so the search starts without key events.
        landing->findChild<QLineEdit*>(QStringLiteral("dictionaryField"))->setText(QStringLiteral("Haus"));
        return ground.filled(QStringLiteral("wordResult"), kItems);
    });
}
// One fill per run; the spread comes from repetitions. Manual time makes the clock in measure()
// the reported figure.
BENCHMARK(BM_DictionaryWords)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LibrarySentences(benchmark::State& state)
{
    measure(state, [](Ground& ground) {
        Json sentences = Json::array();
        // With i % 40 the 5000 sentences fall under 40 tags, 125 to each.
        for (int i = 0; i < kItems; ++i)
            sentences.push_back({{"_id", "s" + std::to_string(i)}, {"tag", "标签" + std::to_string(i % 40)},
                                 {"text", "Satz " + std::to_string(i)}, {"chineseTranslation", "句子"}, {"note", ""}});
        ground.service.on("GET", QStringLiteral("/api/v1/library"),
                          FakeReply::json({{"success", true}, {"course", "German A1"}, {"questions", Json::array()},
                                           {"sentences", std::move(sentences)}, {"materials", Json::array()}}));
        auto* landing = ground.open<LibraryLanding>();
        // The button for the sentences is clicked only once loading is over; a timeout here counts
        // as a failed fill.
        if (!QTest::qWaitFor([landing] { return !landing->screen()->isLoading(); }, kFillTimeoutMs))
            return false;
        landing->findChild<QPushButton*>(QStringLiteral("kind_sentences"))->click();
        return ground.filled(QStringLiteral("sentenceCard"), kItems);
    });
}
BENCHMARK(BM_LibrarySentences)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Notes(benchmark::State& state)
{
    measure(state, [](Ground& ground) {
        Json reports = Json::array();
        for (int i = 0; i < kItems; ++i)
            reports.push_back({{"_id", "n" + std::to_string(i)}, {"message", "<p>问题 " + std::to_string(i) + "</p>"},
                               {"reply", "答案"}, {"createdAt", "2024-03-04T17:05:00Z"}, {"type", "word"}, {"objectId", "w"}});
        const Json reply = {{"success", true}, {"course", "German A1"}, {"reports", std::move(reports)}, {"tags", Json::array()}};
        const Json empty = {{"success", true}, {"course", "German A1"}, {"reports", Json::array()}, {"tags", Json::array()}};
        // Only the public notes carry items. The other two replies are empty, so the page has to
        // show exactly kItems cards.
        ground.service.on("GET", QStringLiteral("/api/v1/library/public-notes"), FakeReply::json(reply));
        ground.service.on("GET", QStringLiteral("/api/v1/library/private-notes"), FakeReply::json(empty));
        ground.service.on("GET", QStringLiteral("/api/v1/library/liked-notes"), FakeReply::json(empty));
        ground.open<ReportsScreen>();
        return ground.filled(QStringLiteral("noteCard"), kItems);
    });
}
BENCHMARK(BM_Notes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must exist before any widget is made. It also removes Qt's own options from argv, so the
    // benchmark library does not see them.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize() has taken out the flags it knows; whatever is left is an error and nothing is
    // run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
