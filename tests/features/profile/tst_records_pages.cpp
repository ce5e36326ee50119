// The learning records open a record's material and a sentence's original text by ticket in the
// service's page viewer, pushed on the records page's branch.
#include "app_pages.h"
#include "core/config.h"
#include "core/network/http_client.h"
#include "core/routes.h"
#include "core/routing/page_registry.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/ui/snack_bar.h"
#include "features/auth/providers/auth_provider.h"
#include "features/profile/screens/learning_records_screen.h"
#include "shared/pages/read_lecture_page.h"
#include "support/page_test_environment.h"
#include "support/test_auth.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {

// The trailing slash lets init() append the bare section names, as in "/api/v1/learning-records/"
// plus "videos".
const QString kBase = QStringLiteral("/api/v1/learning-records/");
const QString kMaterialTicket = QStringLiteral("/api/v1/article/material-ticket");
const QString kSentenceTicket = QStringLiteral("/api/v1/article/sentence-ticket");

// Takes the body by value and adds the status, so {"videos":[]} goes out as a success reply with
// both keys. The body must be a JSON object.
Json ok(Json body)
{
    body["status"] = "success";
    return body;
}

} // namespace

class RecordsPagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PageTestEnvironment> env;
    // Declared before the router, which is built on *container, so that even without cleanup() the
    // router would be destroyed first.
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<Router> router;
    // The router owns the page once it is pushed; the QPointer turns null by itself when the page
    // is destroyed.
    QPointer<LearningRecordsScreen> records;

    // Looks below the router's view and skips hidden widgets, so a page covered by another one
    // does not count. A default name matches any object name; null means nothing visible was
    // found.
    template <class T> T* shown(const QString& name = {}) const
    {
        for (T* w : router->view()->findChildren<T*>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    }

    QString snack() const
    {
        SnackBar* bar = SnackBar::current(records);
        return bar ? bar->text() : QString();
    }

private Q_SLOTS:
    // Runs before each test and each data row, and leaves the loaded records page on top of a
    // signed-in home page.
    void init()
    {
        resetConfig();
        env = std::make_unique<PageTestEnvironment>();
        FakeService& service = env->service;
        service.on("GET", kBase + QStringLiteral("summary"),
                   FakeReply::json(ok({{"empty", false}, {"createdAt", "2025-09-01"}, {"today", "2026-03-31"}})));
        // One article with the id "me-7", which the material test expects back in the ticket
        // request.
        service.on("GET", kBase + QStringLiteral("articles"),
                   FakeReply::json(ok({{"articles", {{{"title", "Im Café"}, {"moduleElementId", "me-7"}}}}})));
        service.on("GET", kBase + QStringLiteral("videos"), FakeReply::json(ok({{"videos", Json::array()}})));
        service.on("GET", kBase + QStringLiteral("sentences"),
                   FakeReply::json(ok({{"rows", {{{"id", "s1"}, {"text", "Guten Tag"}, {"translation", "你好"}}}}})));
        container = std::make_unique<ProviderContainer>();
        // The override has to be in place before authProvider is first read, since the static_cast
        // below relies on getting a TestAuth.
        container->overrideProvider(authProvider, [](Ref& ref) -> std::shared_ptr<AuthNotifier> {
            return std::make_shared<TestAuth>(ref);
        });
        ProviderContainer::setAppContainer(container.get());
        auto* auth = static_cast<TestAuth*>(container->read(authProvider).get());
        PageRegistry pages = appPages(*container);
        pages.addPage(routes::home, [] {
            auto page = std::make_unique<QWidget>();
            page->setObjectName(QStringLiteral("caller"));
            return page;
        });
        router = std::make_unique<Router>(*container, std::move(pages));
        router->view()->resize(900, 700);
        router->view()->show();
        // Signing in brings the router to the home page; waiting for "caller" keeps that
        // navigation from interfering with the push that follows.
        auth->signIn(QStringLiteral("tok1"));
        QTRY_VERIFY(shown<QWidget>(QStringLiteral("caller")));
        records = static_cast<LearningRecordsScreen*>(router->push(std::make_unique<LearningRecordsScreen>()));
        QTRY_VERIFY(records->isVisible() && records->loadState() == LearningRecordsScreen::LoadState::loaded);
    }

    // Releases in reverse order of use: the router refers to the container, and the
    // application-wide pointer is cleared before the container it points to goes away.
    void cleanup()
    {
        router.reset();
        ProviderContainer::setAppContainer(nullptr);
        container.reset();
        setActiveAuthToken({});
        setActiveUserId({});
        env.reset();
    }

    void aRecordOpensItsMaterialUntilClosed()
    {
        // The ticket's form is the service's business here: any text is taken.
        env->service.on("POST", kMaterialTicket, FakeReply::json({{"ticket", "t-42"}}));
        records->findChild<QToolButton*>(QStringLiteral("openMaterialButton"))->click();
        ReadLecturePage* page = nullptr;
        // The assignment sits inside the macro because the condition is evaluated again until the
        // page appears; afterwards the pointer is set for the checks below.
        QTRY_VERIFY((page = shown<ReadLecturePage>()) != nullptr);
        QCOMPARE(env->service.lastRequest("POST", kMaterialTicket)->json(), (Json{{"moduleElementId", "me-7"}}));
        // The ticket travels in the fragment of the address, behind "#", and not in its path or
        // query.
        QCOMPARE(env->record->last()->loads.first(), env->service.url(QStringLiteral("/api/v1/article/open#t-42")));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("pageTitle"))->text(), QStringLiteral("课程详情"));
        page->findChild<QToolButton*>(QStringLiteral("closePage"))->click();
        QTRY_VERIFY(router->isOnTop(records));
    }

    // Section 0 holds the material button and section 3 the original text button; each has its own
    // failure text.
    void aTicketThatIsNoTextOpensNothing_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("snack");
        QTest::newRow("material") << 0 << "无法打开课件，请重试。";
        QTest::newRow("original text") << 3 << "无法打开原文";
    }

    void aTicketThatIsNoTextOpensNothing()
    {
        QFETCH(int, section);
        QFETCH(QString, snack);
        // Two ways for a ticket to be unusable: a number instead of a text for the material, and
        // no ticket key at all for the sentence.
        env->service.on("POST", kMaterialTicket, FakeReply::json({{"ticket", 42}}));
        env->service.on("POST", kSentenceTicket, FakeReply::json({{"status", "success"}}));
        records->change(section);
        QTRY_VERIFY(records->loadState() == LearningRecordsScreen::LoadState::loaded);
        if (section == 0)
            records->findChild<QToolButton*>(QStringLiteral("openMaterialButton"))->click();
        else
            records->findChild<QPushButton*>(QStringLiteral("originalButton"))->click();
        // The fetched variable hides the method of the same name, hence this->. Waiting for the
        // message first also means the failure has been handled before the absence of a page is
        // checked.
        QTRY_COMPARE(this->snack(), snack);
        QVERIFY(!shown<ReadLecturePage>());
        QVERIFY(router->isOnTop(records));
    }

    void theOriginalTextOpensTitledOriginal()
    {
        // Same path as for the material, but the request carries the sentence's id "s1" and the
        // page gets another title.
        env->service.on("POST", kSentenceTicket, FakeReply::json({{"ticket", "abc"}}));
        records->change(3);
        QTRY_VERIFY(records->loadState() == LearningRecordsScreen::LoadState::loaded);
        records->findChild<QPushButton*>(QStringLiteral("originalButton"))->click();
        ReadLecturePage* page = nullptr;
        QTRY_VERIFY((page = shown<ReadLecturePage>()) != nullptr);
        QCOMPARE(env->service.lastRequest("POST", kSentenceTicket)->json(), (Json{{"sentenceId", "s1"}}));
        QCOMPARE(env->record->last()->loads.first(), env->service.url(QStringLiteral("/api/v1/article/open#abc")));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("pageTitle"))->text(), QStringLiteral("原文"));
    }
};

// Supplies main() with an application object. The class is declared in a .cpp file, so its moc
// output has to be included below.
QTEST_MAIN(RecordsPagesTest)
#include "tst_records_pages.moc"
