// The demo service's routes: one route per method and path (a second registration stops the
// service at start, naming the pair), and the one article page that shows what its ticket names.
#include "demo_service.h"

#include "core/errors.h"
#include "core/json.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace qv;
using namespace qv::demo;

namespace {

struct Answer {
    int status = 0;
    QByteArray body;
    Json json() const { return tryParseJson(body).value_or(Json()); }
};

// Copies the sample data into `target` (recursively), so that a test can add a file to it.
void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo& entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir())
            copyTree(entry.filePath(), target);
        else
            QFile::copy(entry.filePath(), target);
    }
}

void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QString startError(const QString& dataDirectory)
{
    try {
        DemoService service({}, dataDirectory);
    } catch (const AppError& e) {
        return e.text();
    }
    return {};
}

} // namespace

class TestDemoRoutes : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DemoService> m_demo;
    QNetworkAccessManager m_network;
    QString m_token;

    Answer call(const QByteArray& method, const QString& path, const Json& body = Json::object())
    {
        QNetworkRequest request(m_demo->service().url(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        if (!m_token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
        QNetworkReply* reply = m_network.sendCustomRequest(request, method, method == "GET" ? QByteArray() : QByteArray::fromStdString(body.dump()));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(5000))
            return {};
        Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
        reply->deleteLater();
        return answer;
    }

    // The ticket of a ticket request, and what the article page is told about it.
    Json pageOf(const QString& ticketPath, const Json& body)
    {
        const Answer ticket = call("POST", ticketPath, body);
        if (ticket.status != 200)
            return Json();
        const QString text = jsonOptionalString(ticket.json(), "ticket").value_or(QString());
        const Answer page = call("GET", QStringLiteral("/api/v1/article/demo-page?ticket=") + text);
        Json result = page.json();
        result["ticket"] = toStd(text);
        return result;
    }

private Q_SLOTS:
    void init()
    {
        m_demo = std::make_unique<DemoService>(test::FakeServiceOptions{}, QStringLiteral(QV_DEMO_DATA_DIR));
        const Answer login = call("POST", QStringLiteral("/api/v1/auth/login"),
                                  {{"email", toStd(m_demo->sampleAccount().email)},
                                   {"password", toStd(m_demo->sampleAccount().password)}});
        QCOMPARE(login.status, 200);
        m_token = jsonOptionalString(login.json(), "token").value_or(QString());
        QVERIFY(!m_token.isEmpty());
    }

    void cleanup()
    {
        m_token.clear();
        m_demo.reset();
    }

    // After start, the same method and path cannot be registered again; another method can.
    void secondRegistrationIsRefused()
    {
        const auto reply = [](const test::FakeRequest&) { return test::FakeReply::json(Json::object()); };
        QVERIFY_THROWS_EXCEPTION(AppError, m_demo->route("GET", QStringLiteral("/api/v1/auth/me"), reply));
        QVERIFY_THROWS_EXCEPTION(AppError, m_demo->route("POST", test::PathMatch::pattern(QStringLiteral(
                                                                     "/api/v1/study/finish-new-cards/([^/]+)")),
                                                         reply));
        m_demo->route("DELETE", QStringLiteral("/api/v1/auth/me"), reply);
        m_demo->route("GET", QStringLiteral("/api/v1/auth/me/extra"), reply);
    }

    // A fixed reply of the data files that repeats a handler's path, or another fixed reply's,
    // stops the service at start with the pairs named.
    void duplicateInTheDataStopsTheStart_data()
    {
        QTest::addColumn<QByteArray>("routes");
        QTest::addColumn<QString>("named");
        QTest::newRow("fixed reply over a handler")
            << QByteArray(R"([{"method": "GET", "path": "/api/v1/auth/me", "json": {}}])") << QStringLiteral("GET /api/v1/auth/me");
        QTest::newRow("two fixed replies")
            << QByteArray(R"([{"method": "GET", "path": "/api/v1/lecture/open", "file": "pages/lecture.html"}])")
            << QStringLiteral("GET /api/v1/lecture/open");
        QTest::newRow("same pattern")
            << QByteArray(R"json([{"method": "GET", "pattern": "/api/v1/article/completion/([^/]+)", "json": {}}])json")
            << QStringLiteral("GET ~/api/v1/article/completion/([^/]+)");
    }
    void duplicateInTheDataStopsTheStart()
    {
        QFETCH(QByteArray, routes);
        QFETCH(QString, named);
        QTemporaryDir directory;
        copyTree(QStringLiteral(QV_DEMO_DATA_DIR), directory.path());
        writeFile(directory.filePath(QStringLiteral("routes/zz_extra.json")), routes);
        QCOMPARE(startError(directory.path()).contains(named), true);
        // The sample data as it is starts.
        QCOMPARE(startError(QStringLiteral(QV_DEMO_DATA_DIR)), QString());
    }

    // The page itself, and a finished reading task counts as finished (before the table below
    // finishes it again: the service keeps it while the process runs).
    void readingTaskIsFinishedOnThePage()
    {
        const Answer open = call("GET", QStringLiteral("/api/v1/article/open"));
        QCOMPARE(open.status, 200);
        QVERIFY(open.body.contains("id=\"finish\""));
        QVERIFY(open.body.contains("/api/v1/article/demo-page"));

        const QString completion = QStringLiteral("/api/v1/article/completion/6650b1a0c3d4e5f601000112");
        QCOMPARE(call("GET", completion).json().value("finished", true), false);
        const Json page = pageOf(QStringLiteral("/api/v1/article/ticket"),
                                 {{"taskId", "6650b1a0c3d4e5f601000112"}, {"durationId", "d"}});
        QCOMPARE(call("POST", QStringLiteral("/api/v1/article/demo-finish"), {{"ticket", page.at("ticket")}}).status, 200);
        QCOMPARE(call("GET", completion).json().value("finished", false), true);
    }

    // What the app saves is what it reads back: a sentence and a question saved from a card are in
    // the library, the dictation goal saved in the study entry is the dictation task's.
    void savedThingsReadBack()
    {
        QCOMPARE(call("POST", QStringLiteral("/api/v1/examples/6650b1a0c3d4e5f603c00001/6650b1a0c3d4e5f605a00002/save"),
                      {{"tag", "日常"}}).status, 200);
        QCOMPARE(call("POST", QStringLiteral("/api/v1/examples/reports/note/6650b1a0c3d4e5f6070000a1/save"),
                      {{"tag", "语法"}}).status, 200);
        const Json library = call("GET", QStringLiteral("/api/v1/library")).json();
        const Json sentence = library.at("sentences").at(0);
        QCOMPARE(sentence.value("_id", std::string()), std::string("6650b1a0c3d4e5f605a00002"));
        QCOMPARE(sentence.value("text", std::string()), std::string("Unser Haus hat einen kleinen Garten."));
        QCOMPARE(sentence.value("chineseTranslation", std::string()), std::string("我们家的房子有一个小花园。"));
        QCOMPARE(sentence.value("tag", std::string()), std::string("日常"));
        const Json question = library.at("questions").at(0);
        QCOMPARE(question.value("message", std::string()), std::string("为什么 Haus 是中性的？"));
        QCOMPARE(question.value("objectId", std::string()), std::string("6650b1a0c3d4e5f603c00001"));

        QCOMPARE(call("POST", QStringLiteral("/api/v1/study/sentence-dictation-daily-goal"), {{"dailyGoal", 30}}).status, 200);
        bool seen = false;
        for (int i = 0; i < 12 && !seen; ++i) {
            const Json task = call("POST", QStringLiteral("/api/v1/study/next-task")).json();
            if (task.value("type", std::string()) == "sentence_dictation") {
                QCOMPARE(task.value("dailyDictationTarget", 0), 30);
                seen = true;
            }
        }
        QVERIFY(seen);
    }

    // The sample records read like real ones: each title and word once, none numbered.
    void recordsListEachSampleOnce()
    {
        for (const auto& [list, key] : {std::pair{"words", "words"}, std::pair{"articles", "articles"}}) {
            const Json reply = call("GET", QStringLiteral("/api/v1/learning-records/") + QLatin1String(list)).json();
            QSet<QString> seen;
            for (const Json& row : reply.at(key)) {
                const QString title = fromStd(row.value(std::string(list) == "words" ? "word" : "title", std::string()));
                QVERIFY2(!seen.contains(title), qPrintable(title));
                QVERIFY2(!title.contains(QRegularExpression(QStringLiteral("\\d|\\("))), qPrintable(title));
                seen.insert(title);
            }
            QVERIFY(!seen.isEmpty());
        }
        // The words still fill more than one page of 100.
        QVERIFY(call("GET", QStringLiteral("/api/v1/learning-records/words")).json().at("words").size() > 100);
    }

    // Every article-type ticket opens the one page, which shows what the ticket names; tasks and
    // due reviews are finished there, the rest is only read.
    void articlePageShowsWhatItsTicketNames_data()
    {
        QTest::addColumn<QString>("ticketPath");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("finishable");
        QTest::newRow("reading task") << "/api/v1/article/ticket"
                                      << R"({"taskId": "6650b1a0c3d4e5f601000112", "durationId": "d"})" << "article" << true;
        QTest::newRow("video task") << "/api/v1/article/video-ticket"
                                    << R"({"taskId": "6650b1a0c3d4e5f601000113", "durationId": "d"})" << "video" << true;
        QTest::newRow("due media review") << "/api/v1/article/media-review-ticket"
                                          << R"({"taskId": "6650b1a0c3d4e5f601000202"})" << "article" << true;
        QTest::newRow("completed practice") << "/api/v1/article/material-ticket"
                                            << R"({"moduleElementId": "6650b1a0c3d4e5f6020b0001"})" << "video" << false;
        QTest::newRow("records course material") << "/api/v1/article/material-ticket"
                                                 << R"({"moduleElementId": "00030000000000000000000a"})" << "text" << false;
        QTest::newRow("sentence source") << "/api/v1/article/sentence-ticket"
                                         << R"({"sentenceId": "6650b1a0c3d4e5f605e00001"})" << "source" << false;
        QTest::newRow("library word") << "/api/v1/article/word-ticket" << R"({"wordId": "w-1"})" << "text" << false;
    }
    void articlePageShowsWhatItsTicketNames()
    {
        QFETCH(QString, ticketPath);
        QFETCH(QString, body);
        QFETCH(QString, kind);
        QFETCH(bool, finishable);
        const Json page = pageOf(ticketPath, *tryParseJson(body.toUtf8()));
        QCOMPARE(jsonOptionalString(page, "kind").value_or(QString()), kind);
        QCOMPARE(page.value("finishable", !finishable), finishable);

        const Answer finish = call("POST", QStringLiteral("/api/v1/article/demo-finish"), {{"ticket", page.at("ticket")}});
        QCOMPARE(finish.status, finishable ? 200 : 404);
    }

};

QTEST_GUILESS_MAIN(TestDemoRoutes)
#include "tst_routes.moc"
