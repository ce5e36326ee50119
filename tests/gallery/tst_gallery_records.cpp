// Renders the learning records page (every section, both graphs) and the payment records page
// offscreen against the fake service into <build>/gallery/records-*.png, light and dark, wide and
// narrow. The app keeps its one light theme on a dark system: the "dark" captures show that.
#include "core/config.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "core/theme/app_theme.h"
#include "features/profile/screens/learning_records_screen.h"
#include "features/profile/screens/payment_records_screen.h"
#include "features/profile/screens/records_graph.h"
#include "support/gallery_support.h"
#include "support/fake_audio_player.h"
#include "support/fake_service.h"
#include "support/label_fit.h"
#include "support/memory_platform.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {



// Takes the body by value, so the caller's object stays as it was and a braced list can be passed
// straight in.
Json ok(Json body)
{
    body["status"] = "success";
    return body;
}

// Registers a reply for every section and for the payments. The rows are computed from their index
// and not drawn at random, so each run gives the same lists and graphs and the pictures can be
// compared.
void serve(FakeService& service)
{
    const QString base = QStringLiteral("/api/v1/learning-records/");
    service.on("GET", base + QStringLiteral("summary"),
               FakeReply::json(ok({{"empty", false}, {"createdAt", "2025-09-01T08:00:00.000Z"}, {"today", "2026-12-26"}})));
    const char* titles[] = {"Ein Tag in Berlin", "Das Wetter im Herbst", "Auf dem Markt", "Die Reise nach Wien"};
    Json articles = Json::array();
    Json videos = Json::array();
    Json lectures = Json::array();
    // 130 entries make lists far longer than the window. The titles repeat every four and are told
    // apart by a number counted from 1: i = 5 gives "Das Wetter im Herbst 6".
    for (int i = 0; i < 130; ++i) {
        articles.push_back({{"title", std::string(titles[i % 4]) + " " + std::to_string(i + 1)}, {"moduleElementId", "m"}});
        videos.push_back({{"name", "Video " + std::to_string(i + 1)}});
        // The first name contains tags on purpose, so that the capture shows what the list makes
        // of them.
        lectures.push_back({{"name", i == 0 ? "Das Perfekt mit <b>haben</b>" : "Grammatik " + std::to_string(i + 1)}});
    }
    service.on("GET", base + QStringLiteral("articles"), FakeReply::json(ok({{"articles", articles}})));
    service.on("GET", base + QStringLiteral("videos"), FakeReply::json(ok({{"videos", videos}})));
    service.on("GET", base + QStringLiteral("lectures"), FakeReply::json(ok({{"lectures", lectures}})));
    const char* words[] = {"verstehen", "Mandeln", "vergessen", "schnell", "Apfel", "aber"};
    const char* meanings[] = {"理解；明白", "杏仁（复数）", "忘记", "快的", "苹果", "但是"};
    Json cards = Json::array();
    // The first six cards have the bare word, later ones the index after it. Card 7 is "Mandeln7",
    // and its share is 7 * 37 = 259, modulo 100 = 59, so 0.59; dividing by 100.0 keeps the
    // fraction. Every third card, from 0 on, has an empty audio address, so cards with and without
    // sound stand side by side.
    for (int i = 0; i < 130; ++i)
        cards.push_back({{"id", "w" + std::to_string(i)}, {"word", std::string(words[i % 6]) + (i < 6 ? "" : std::to_string(i))},
                         {"meaningChinese", meanings[i % 6]}, {"percentages", {{"a", (i * 37 % 100) / 100.0}}},
                         {"audioFileOfficial", i % 3 ? "https://cdn.example/w.mp3" : ""}});
    service.on("GET", base + QStringLiteral("words"),
               FakeReply::json(ok({{"words", cards}, {"phrases", Json::array()}, {"otherCards", Json::array()}})));
    Json rows = Json::array();
    const char* sentences[] = {"Ich wohne seit drei Jahren in Hamburg.", "Kannst du mir bitte helfen?",
                               "Der Zug fährt um acht Uhr ab."};
    const char* translations[] = {"我在汉堡住了三年了。", "你能帮我一下吗？", "火车八点出发。"};
    // Odd rows are ended and carry a reason; of these only 1, 5 and 9 are restorable, so ended
    // rows appear in both forms and no running row is restorable. Each clip lasts two seconds: row
    // 5 runs from 6.0 to 8.0.
    for (int i = 0; i < 12; ++i)
        rows.push_back({{"id", "s" + std::to_string(i)}, {"text", sentences[i % 3]}, {"translation", translations[i % 3]},
                        {"title", "Ein Tag in Berlin"}, {"ended", i % 2 == 1}, {"restorable", i % 4 == 1},
                        {"reason", i % 2 ? "已掌握" : ""}, {"date", "2026-12-28"},
                        {"audio", "https://cdn.example/a.mp3"}, {"start", 1.0 + i}, {"end", 3.0 + i}});
    service.on("GET", base + QStringLiteral("sentences"), FakeReply::json(ok({{"rows", rows}})));
    Json durations = Json::array();
    Json dates = Json::array();
    Json olds = Json::array();
    Json news = Json::array();
    // The same day as "today" in the summary reply. The two have to be changed together, or the
    // graphs' data would no longer end at the day the page takes as the current one.
    const QDate today(2026, 12, 26);
    // Seventy days, oldest first. The lengths stay between 600 and 4199: i = 1 gives 600 + 977 =
    // 1577, and i = 69 gives 600 + 67413 % 3600 = 3213. The card counts vary in the same way, from
    // 20 to 79 for old cards and from 5 to 24 for new ones.
    for (int i = 69; i >= 0; --i) {
        const QDate day = today.addDays(-i);
        durations.push_back({{"_id", {{"createdAt", toStd(day.toString(Qt::ISODate))}}}, {"length", 600 + (i * 977) % 3600}});
        // Each date lies one day after the study day of the same turn, so the last is the day
        // after today. The three progress arrays are matched by position and therefore have to
        // grow together, one entry each per turn.
        dates.push_back(toStd(day.addDays(1).toString(Qt::ISODate)) + "T00:00:00.000Z");
        olds.push_back(20 + (i * 13) % 60);
        news.push_back(5 + (i * 7) % 20);
    }
    service.on("GET", base + QStringLiteral("durations"),
               FakeReply::json(ok({{"durations", durations},
                                   {"progress", {{"numberOfCardsDates", dates}, {"numbersOfOldCardsDaily", olds},
                                                 {"numbersOfNewCardsDaily", news}}}})));
    // Three kinds of row: a whole amount, one with a fraction, and a coupon with amount 0, no
    // currency and 0 months.
    service.on("GET", QStringLiteral("/api/v1/payment-records"), FakeReply::json(ok({{"transactions", parseJson(R"([
        {"createdAt":"2026-01-15T10:24:00.000Z","amount":198,"currency":"CNY","type":"alipay","status":"paid","months":12},
        {"createdAt":"2026-06-02T19:03:00.000Z","amount":29.9,"currency":"CNY","type":"wechat","status":"paid","months":1},
        {"createdAt":"2026-07-20T08:40:00.000Z","amount":0,"currency":"","type":"coupon","status":"paid","months":0}])")}})));
}

} // namespace

class RecordsGalleryTest : public QObject {
    Q_OBJECT

    QDir m_gallery;

    // The short pause lets the last click, mouse move or change of section be painted, so callers
    // can save straight after it.
    void save(QWidget* window, const QString& name)
    {
        QTest::qWait(80);
        const QImage image = galleryShot(window);
        QVERIFY(!image.isNull());
        const QString path = m_gallery.filePath(QStringLiteral("records-%1.png").arg(name));
        QVERIFY2(image.save(path), qPrintable(path));
        QVERIFY(QFileInfo(path).size() > 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString galleryError = prepareGallery(m_gallery);
        QVERIFY2(galleryError.isEmpty(), qPrintable(galleryError));
    }

    void pages_data()
    {
        addLookRows(QSize(1200, 800), QSize(420, 820));
    }

    void pages()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const QString variant = QString::fromLatin1(QTest::currentDataTag());
        // Set in light rows too, as the palette of a dark row would otherwise stay. The theme
        // follows, so that it is applied over the system's colours.
        QApplication::setPalette(dark ? darkSystemPalette() : QPalette());
        AppTheme::apply(*qApp);
        MemoryPlatform platform;
        FakeAudioPlayers players;
        FakeService service;
        serve(service);
        mutableConfig().baseUrl = service.baseUrl();
        ApiClient::resetForTests();
        // Stands in for a login: the pages are created directly, without router or sign-in, and
        // the token has to be there before they send their first request.
        setActiveAuthToken(QStringLiteral("gallery-token"));
        {
            QWidget window;
            window.resize(size);
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* page = new LearningRecordsScreen;
            // Adding the page to the window's layout makes the window its parent, so the page is
            // deleted with it at the end of the block.
            layout->addWidget(page);
            window.show();
            // Gives false if the section has not loaded within five seconds. The check is left to
            // the caller, since a QVERIFY inside the lambda would leave only the lambda.
            const auto settle = [&] {
                return QTest::qWaitFor(
                    [&] { return page->loadState() == LearningRecordsScreen::LoadState::loaded; }, 5000);
            };
            // In the order of the page's section numbers, as the loop index is used for both. A
            // later step goes back to section 3, the sentences.
            const char* names[] = {"reading", "lectures", "cards", "sentences", "durations"};
            for (int section = 0; section < 5; ++section) {
                page->change(section);
                QVERIFY(settle());
                save(&window, QStringLiteral("%1-%2").arg(variant, QLatin1String(names[section])));
            }
            // The graph read-out, and a short range.
            QList<RecordsGraph*> graphs = page->findChildren<RecordsGraph*>();
            // The loop has ended on the durations section, whose two graphs are needed now; the
            // index 1 used below is valid only after this check.
            QVERIFY(graphs.size() == 2);
            // Puts the pointer halfway across the second graph, so that the capture shows the
            // read-out for a day near the middle of the range.
            QTest::mouseMove(graphs[1], QPoint(graphs[1]->width() / 2, 20));
            save(&window, QStringLiteral("%1-durations-point").arg(variant));
            page->findChild<QPushButton*>(QStringLiteral("last7Button"))->click();
            save(&window, QStringLiteral("%1-durations-7days").arg(variant));
            // The date picker in the app's look.
            page->findChild<QPushButton*>(QStringLiteral("pickStartButton"))->click();
            // The calendar opens in a window of its own, so it is looked for among all widgets of
            // the application and not below the page. Hidden ones are passed over, which lets the
            // same lambda also tell when the picker has closed.
            const auto shownCalendar = [] {
                for (QWidget* widget : QApplication::allWidgets()) {
                    if (auto* found = qobject_cast<QCalendarWidget*>(widget); found && found->isVisible())
                        return found;
                }
                // The cast gives both returns the same type, which the deduced return type of the
                // lambda requires.
                return static_cast<QCalendarWidget*>(nullptr);
            };
            QCalendarWidget* calendar = nullptr;
            QTRY_VERIFY((calendar = shownCalendar()));
            // The calendar is only a part of the picker; its top-level window is what has to be
            // captured and, as a QDialog, rejected.
            auto* picker = qobject_cast<QDialog*>(calendar->window());
            QVERIFY(picker);
            save(picker, QStringLiteral("%1-date-picker").arg(variant));
            picker->reject();
            // The picker has to be gone before the page is switched to another section and
            // captured again.
            QTRY_VERIFY(!shownCalendar());
            // Back to the sentences, loaded afresh before the chip is clicked. The ended rows made
            // in serve() give this capture its content.
            page->change(3);
            QVERIFY(settle());
            page->findChild<QPushButton*>(QStringLiteral("tabChip1"))->click();
            save(&window, QStringLiteral("%1-sentences-ended").arg(variant));
        }
        {
            QWidget window;
            window.resize(size);
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            // The payment page gets a window of its own; the first one, with the records page, is
            // already destroyed.
            auto* page = new PaymentRecordsScreen;
            layout->addWidget(page);
            window.show();
            QVERIFY(QTest::qWaitFor([&] { return page->loadState() == PaymentRecordsScreen::LoadState::loaded; }, 5000));
            save(&window, QStringLiteral("%1-payments").arg(variant));
        }
        // Both windows are gone by now, so no page can still be using the client, the token or the
        // service address that are cleared here.
        ApiClient::resetForTests();
        setActiveAuthToken(QString());
        resetConfig();
    }

    void cleanupTestCase()
    {
        // Removes the palette of the last row from the application.
        QApplication::setPalette(QPalette());
        qInfo().noquote() << "records gallery written to" << m_gallery.absolutePath();
    }
};

QTEST_MAIN(RecordsGalleryTest)
#include "tst_gallery_records.moc"
