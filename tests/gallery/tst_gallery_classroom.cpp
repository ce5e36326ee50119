// Renders the classroom page (returning learner and new student), the home page with its
// catalogue and the home dialogs offscreen against the fake service into
// <build>/gallery/classroom-*.png, wide and narrow. The app has one light theme whatever the
// system's appearance: the "dark" captures start the app on a system with a dark palette.
#include "app_pages.h"
#include "core/config.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/providers/providers.h"
#include "core/routing/navigator.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/theme/app_theme.h"
#include "features/auth/models/user.h"
#include "features/auth/providers/auth_provider.h"
#include "features/home/screens/classroom_screen.h"
#include "features/home/screens/home_screen.h"
#include "features/study/page/providers/study_providers.h"
#include "features/home/home_session.h"
#include "support/gallery_support.h"
#include "support/gallery_zoom.h"
#include "support/fake_service.h"
#include "support/label_fit.h"
#include "support/memory_platform.h"
#include "support/run_task.h"
#include "support/self_signed_certificate.h"
#include "support/shown_page.h"
#include "features/home/screens/german_teacher_dialog.h"
#include "features/home/screens/home_ai_dialog.h"
#include "features/home/screens/home_catalog.h"
#include "core/network/ai_consent.h"
#include "features/home/screens/home_report_dialog.h"
#include <QPlainTextEdit>
#include <QPushButton>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <cmath>

using namespace qv;
using namespace qv::test;

namespace {



// A drawn picture of initials: no photo of anybody.
QByteArray initialsPicture(const QString& initials, QColor colour)
{
    // Starts from an image filled with one colour, so the picture has no transparent or
    // uninitialised pixels around the letters.
    QImage image(160, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(64);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, initials);
    // Painting has to be finished before the image is encoded below.
    painter.end();
    QByteArray bytes;
    // The buffer writes into `bytes` itself, so the array returned holds the PNG once save() has
    // run.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds the classroom reply from a fixed date and plain arithmetic on the loop index, so that
// repeated runs draw the same charts. The service is used just to form the avatar addresses.
Json classroomData(const FakeService& service, bool newStudent)
{
    Json history = Json::array();
    Json future = Json::array();
    Json week = Json::array();
    Json ideal = Json::array();
    const QDate today(2025, 3, 7);
    // The history ends the day before `today` and the forecast starts on it: i = 0 gives 01-21 and
    // 03-07, i = 44 gives 03-06 and 04-20. The two series therefore meet without sharing a day.
    for (int i = 0; i < 45; ++i) {
        const QString day = today.addDays(i - 45).toString(QStringLiteral("MM-dd"));
        // Old cards swing in a wave over a rising line, starting at 60. New cards stay between 15
        // and 25, but drop to 0 on one day in seven (i = 6, 13, ...), which puts gaps into the
        // chart.
        history.push_back({{"date", toStd(day)}, {"oldCards", 60 + int(25 * std::sin(i / 3.0)) + i},
                           {"newCards", i % 7 == 6 ? 0 : 15 + (i * 7) % 11}});
        // A decaying curve with a ripple of 0 to 8 on top: i = 0 gives 40 + 30 + 0 = 70, i = 44
        // gives 40 + 0 + 5 = 45.
        future.push_back({{"date", toStd(today.addDays(i).toString(QStringLiteral("MM-dd")))},
                          {"value", 40 + int(30 * std::exp(-i / 12.0)) + (i * 13) % 9}});
    }
    // Counts down so that the oldest day comes first: i = 7 is 02-28 with 35 + 39 = 74, i = 1 is
    // 03-06 with 35 + 17 = 52.
    for (int i = 7; i >= 1; --i)
        week.push_back({{"date", toStd(today.addDays(-i).toString(QStringLiteral("MM-dd")))}, {"value", 35 + (i * 17) % 40}});
    // Nineteen monthly points from 0 to 100, rounded to one decimal by scaling to 1000 and
    // dividing by 10. Month 9 gives 0.5 to the power 0.8, about 0.5743, hence 574 and then 57.4.
    for (int month = 0; month <= 18; ++month)
        ideal.push_back({{"date", toStd(today.addMonths(month).toString(QStringLiteral("yyyy-MM")))},
                         {"value", std::round(1000.0 * std::pow(month / 18.0, 0.8)) / 10}});
    Json ranking = Json::array();
    const char* names[] = {"学习者 A", "学习者 B", "学习者 C", "学习者 D", "学习者 E"};
    // The figures fall from row to row, so the list is already in ranking order: the first has 12
    // days, 185 minutes and 640 cards, the fifth 4 days, 105 minutes and 320 cards.
    for (int i = 0; i < 5; ++i) {
        Json entry = {{"name", names[i]}, {"course", i % 2 ? "英语" : "德语"}, {"days", 12 - 2 * i},
                      {"minutes", 185 - 20 * i}, {"cards", 640 - 80 * i}, {"remainingDays", 21 + 9 * i}};
        // The last two entries carry no avatar, so the page is also drawn for learners without a
        // picture. The three addresses used must match those that App registers.
        if (i < 3)
            entry["avatar"] = toStd(service.url(QStringLiteral("/media/avatar-%1.png").arg(i)).toString());
        ranking.push_back(entry);
    }
    // The remaining values mix a negative, fractional and whole numbers and a null, and the
    // percentage has more decimals than a label needs, to show how the page formats each of them.
    return {{"intensity", 90},
            {"newStudent", newStudent},
            {"course", {{"_id", "c-de"}, {"name", "德语"}, {"highestLevel", "C1"}}},
            {"courses", {{{"_id", "c-de"}, {"name", "德语"}}, {{"_id", "c-en"}, {"name", "英语"}}}},
            {"ranking", ranking},
            {"remaining", {{"A1", -1}, {"A2", 18.4}, {"B1", 64}, {"B2", 131.5}, {"C1", nullptr}}},
            {"percentage", 23.4567},
            {"history", history},
            {"future", future},
            {"week", week},
            {"ideal", ideal}};
}

// One running app for one data row. Members are destroyed in reverse order, so the service and the
// platform outlive the container and the router that work on them. The classroom handler captures
// `this`, so the object must stay where it was built.
struct App {
    MemoryPlatform platform;
    FakeService service{TestCertificate::instance().serviceOptions()};
    ProviderContainer container;
    std::unique_ptr<Router> router;
    bool newStudent = false;

    // Registers the replies before the router is built and shown, so that the pages find an answer
    // to their first requests.
    explicit App(QSize size)
    {
        prepareHomeSession(service, container);
        Json courses = Json::array();
        const char* names[] = {"德语", "英语", "法语", "西班牙语", "阿拉伯语"};
        const QColor covers[] = {QColor(0xFF5099A7), QColor(0xFF7E6BB5), QColor(0xFFE91E63), QColor(0xFFF4A236),
                                 QColor(0xFF4CAF50)};
        // The cover's reply and the course that points to it are made from the same path in one
        // pass, so they cannot drift apart. The cover shows the first character of the course's
        // name.
        for (int i = 0; i < 5; ++i) {
            const QString path = QStringLiteral("/media/cover-%1.png").arg(i);
            service.on("GET", path, FakeReply::raw(200, initialsPicture(QString::fromUtf8(names[i]).left(1), covers[i]), "image/png"));
            courses.push_back({{"_id", "course-" + std::to_string(i)}, {"name", names[i]},
                               {"coverImage_oss", toStd(service.url(path).toString())}});
        }
        // A copy of the first course, so the current course is also one of the listed ones.
        Json current = courses[0];
        service.on("GET", QStringLiteral("/api/v1/home/catalog"),
                   FakeReply::json({{"data", {{"locationNotice", true}, {"current", current}, {"courses", courses}}}}));
        service.on("GET", QStringLiteral("/api/v1/examples/home-ai/quota"), FakeReply::json({{"remaining", 2}}));
        service.on("GET", QStringLiteral("/api/v1/settings/ai-consent"),
                   FakeReply::json({{"status", "success"}, {"version", toStd(AiConsent::version)}, {"accepted", true}}));
        service.on("POST", QStringLiteral("/api/v1/examples/home-ai/ask"),
                   FakeReply::json({{"status", "success"},
                                    {"answer", "“wegen”后面一般接第二格（属格），例如：wegen des Wetters。\n口语中也常见第三格：wegen dem Wetter。"},
                                    {"remaining", 18}}));
        service.on("GET", QStringLiteral("/api/v1/home"),
                   FakeReply::json({{"success", true},
                                    {"data", {{"currentCourse", {{"name", "德语"}}},
                                              {"subscription", {{"active", true}, {"frozen", false},
                                                                {"expiresAt", "2025-09-06T16:30:00Z"}}},
                                              {"studyDate", "2025-03-07"},
                                              {"today", {{"newCards", 12}, {"reviewCards", 30}, {"learningSeconds", 1800},
                                                         {"recommendedCards", {{"min", 20}, {"max", 40}}}}}}}}));
        // A handler instead of a fixed reply: the data is built anew for each request, so changing
        // newStudent between two visits changes what the next visit receives.
        service.on("GET", QStringLiteral("/api/v1/classroom"), [this](const FakeRequest&) {
            return FakeReply::json({{"data", classroomData(service, newStudent)}});
        });
        // Avatars 0 to 2 show A, B and C, matching the letters in the first three names of the
        // ranking.
        const QColor colours[] = {QColor(0xFF5099A7), QColor(0xFFE91E63), QColor(0xFF4CAF50)};
        for (int i = 0; i < 3; ++i)
            service.on("GET", QStringLiteral("/media/avatar-%1.png").arg(i),
                       FakeReply::raw(200, initialsPicture(QString(QChar('A' + i)), colours[i]), "image/png"));
        container.read(studyQueueProvider);
        router = std::make_unique<Router>(container, appPages(container));
        router->view()->resize(size);
        router->view()->show();
    }

    ~App()
    {
        // Members are destroyed only after this body has run, so without the explicit reset the
        // pages would still exist while the home session is being ended.
        router.reset();
        endHomeSession();
    }

    // Looks the page up by type on each call. The tests rely on it being null while no such page
    // is shown, both to wait for a page and to wait until one has gone.
    template <class T> T* shown() const { return shownIn<T>(router->view()); }
};

} // namespace

// pages() walks one App through home, the three home dialogs and the classroom, taking a picture
// at each stop. Each stop waits for a visible condition first and then a short fixed time for
// painting, so the steps depend on their order: a dialog is rejected before the next button is
// clicked.
class ClassroomGalleryTest : public QObject {
    Q_OBJECT

    QDir m_gallery;

    // A failed check leaves this function only; the walk through the pages goes on and the test is
    // reported as failed.
    void save(const QImage& image, const QString& name)
    {
        QVERIFY(!image.isNull());
        const QString path = m_gallery.filePath(QStringLiteral("classroom-%1.png").arg(name));
        QVERIFY2(image.save(path), qPrintable(path));
    }

    // The whole scrolling page, top to bottom, as one picture.
    QImage wholePage(App& app, QWidget* page, const QString& scrollName)
    {
        // Takes the picture of the scroll area's content widget, not of the area itself, so the
        // parts scrolled out of sight are included. When the page has no scroll area of that name,
        // the picture is the router's view as it stands.
        auto* scroll = page->findChild<QScrollArea*>(scrollName);
        if (!scroll)
            return galleryShot(app.router->view());
        QWidget* content = scroll->widget();
        return galleryShot(content);
    }

private Q_SLOTS:
    // The theme is not applied here, because pages() does so for each row after choosing the
    // system palette.
    void initTestCase()
    {
        const QString galleryError = prepareGallery(m_gallery);
        QVERIFY2(galleryError.isEmpty(), qPrintable(galleryError));
    }

    void pages_data()
    {
        addLookRowsWithZoom(QSize(1280, 860), QSize(460, 860));
    }

    void pages()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        QFETCH(int, percent);
        const QString variant = QString::fromLatin1(QTest::currentDataTag());
        // The palette belongs to the whole application and survives from one row to the next, so
        // each row sets it again, light ones included. It goes before AppTheme::apply(), which has
        // to meet the palette the app would start with.
        QApplication::setPalette(dark ? darkSystemPalette() : QPalette());
        AppTheme::apply(*qApp);

        // Declared ahead of the zoom that is given its platform and view, and so destroyed after
        // it.
        App app(size);
        signInHome(app.container);
        QTRY_VERIFY(app.shown<HomeScreen>());
        // The screen can be present before its content, so the dashboard is awaited separately.
        QTRY_VERIFY(app.shown<HomeScreen>()->findChild<QWidget*>(QStringLiteral("homeDashboard")));
        QTest::qWait(200);
        // Zoomed once the first page is shown, as the user would; the pages after it open zoomed.
        const GalleryZoom zoom(app.platform, app.router->view(), percent);
        // Taken without waiting for the catalogue; the picture of the whole page below is the one
        // that needs it.
        save(galleryShot(app.router->view()), variant + QStringLiteral("-home"));
        QTRY_VERIFY(app.shown<HomeScreen>()->findChild<QWidget*>(QStringLiteral("catalogContent")));
        QTest::qWait(300); // the covers
        save(wholePage(app, app.shown<HomeScreen>(), QStringLiteral("homeScroll")), variant + QStringLiteral("-home-all"));

        app.shown<HomeScreen>()->findChild<QPushButton*>(QStringLiteral("homeTeachers"))->click();
        GermanTeacherDialog* teachers = nullptr;
        // The search sits inside the condition because QTRY_VERIFY evaluates it again and again:
        // the pointer is filled in on the round in which the dialog exists. The visibility test
        // keeps a dialog that is still hidden from being photographed.
        QTRY_VERIFY((teachers = app.router->view()->window()->findChild<GermanTeacherDialog*>()) && teachers->isVisible());
        QTest::qWait(100);
        save(galleryShot(teachers), variant + QStringLiteral("-teachers"));
        teachers->reject();

        app.shown<HomeScreen>()->findChild<QPushButton*>(QStringLiteral("homeQuestion"))->click();
        HomeReportDialog* report = nullptr;
        QTRY_VERIFY((report = app.router->view()->window()->findChild<HomeReportDialog*>()) && report->isVisible());
        report->findChild<QPlainTextEdit*>(QStringLiteral("homeReportField"))->setPlainText(QStringLiteral("请问 \"wegen\" 后面一般接第几格？"));
        report->choose(QStringLiteral("question"));
        // Holds the picture back until remaining() tests true; the quota reply registered in App
        // carries 2.
        QTRY_VERIFY(report->remaining());
        QTest::qWait(100);
        save(galleryShot(report), variant + QStringLiteral("-question"));
        report->reject();

        app.shown<HomeScreen>()->findChild<QPushButton*>(QStringLiteral("homeAssistant"))->click();
        HomeAiDialog* assistant = nullptr;
        QTRY_VERIFY((assistant = app.router->view()->window()->findChild<HomeAiDialog*>()) && assistant->isVisible());
        assistant->findChild<QPlainTextEdit*>(QStringLiteral("homeAiField"))->setPlainText(QStringLiteral("wegen 接第几格？"));
        assistant->findChild<QPushButton*>(QStringLiteral("homeAiSubmit"))->click();
        // The reply arrives some time after the click, so the picture waits until the conversation
        // holds two messages.
        QTRY_VERIFY(assistant->messages().size() == 2);
        QTest::qWait(150);
        save(galleryShot(assistant), variant + QStringLiteral("-assistant"));
        assistant->reject();

        for (bool newStudent : {false, true}) {
            // Has to be set before going to the classroom, since the service's handler reads it
            // when the page asks for its data.
            app.newStudent = newStudent;
            app.router->go(routes::classroom);
            ClassroomScreen* page = nullptr;
            // The page appears before its data does, so being shown is not enough: it must also
            // have data and have stopped loading.
            QTRY_VERIFY((page = app.shown<ClassroomScreen>()) && page->data() && !page->isLoading());
            QTest::qWait(400); // the charts' animation
            const QString name = variant + (newStudent ? QStringLiteral("-classroom-new") : QStringLiteral("-classroom"));
            save(galleryShot(app.router->view()), name);
            save(wholePage(app, page, QStringLiteral("classroomScroll")), name + QStringLiteral("-all"));
            app.router->go(routes::home);
            // Without this wait the next pass could find the old page, still loaded, and
            // photograph the returning learner's data under the new student's name.
            QTRY_VERIFY(!app.shown<ClassroomScreen>());
        }
    }

    void cleanupTestCase()
    {
        // Undoes the application-wide palette that the last row left behind.
        QApplication::setPalette(QPalette());
        qInfo().noquote() << "classroom gallery written to" << m_gallery.absolutePath();
    }
};

QTEST_MAIN(ClassroomGalleryTest)
#include "tst_gallery_classroom.moc"
