// Renders the reading, article and video task screens, the media review and its postpone dialog
// offscreen against the fake service into <build>/gallery/reading-*.png, wide and narrow. The app
// has one light theme; the media review and the dialog also have the dark look, captured as "dark".
#include "core/config.h"
#include "core/session.h"
#include "core/theme/app_theme.h"
#include "features/study/page_tasks/screens/formal_content_screen.h"
#include "features/study/page_tasks/screens/media_review_screen.h"
#include "features/study/page_tasks/screens/read_lecture_screen.h"
#include "features/study/common/screens/web_postpone_dialog.h"
#include "support/gallery_support.h"
#include "support/label_fit.h"
#include "support/page_test_environment.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QPushButton>
#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {


// Builds the reply for one task. The type stands both at the top and inside "task", and both come
// from the argument, so they cannot disagree; screens() relies on it to get the task object that
// fits each screen.
Json task(const char* type)
{
    return {{"status", "success"},
            {"type", type},
            {"task", {{"_id", "6650b1a0c3d4e5f601000111"}, {"type", type}, {"date", nullptr}}},
            {"doc", {{"name", "第 3 课：问候与自我介绍"}, {"title", "我的周末"}}},
            {"duration", {{"_id", "6650b1a0c3d4e5f608b00001"}}}};
}

// Two due entries and a completed one. The first due entry has earlier dates and a note, the
// second has neither, so one capture shows both forms of a row.
Json reviews()
{
    return {{"status", "success"},
            {"due",
             {{{"taskId", "r1"}, {"type", "watch_video"}, {"prefix", "德语 A1 · "}, {"name", "在火车站 - 问路"},
               {"previousDates", {"2026-12-01", "2026-12-08"}}, {"note", "先跟读一遍再做翻译"}},
              {{"taskId", "r2"}, {"type", "read_article"}, {"prefix", "德语 A1 · "}, {"name", "我的周末"},
               {"previousDates", Json::array()}, {"note", ""}}}},
            {"completed",
             {{{"taskId", "c1"}, {"type", "read_article"}, {"prefix", "德语 A1 · "}, {"name", "面包店"},
               {"previousDates", {"2026-11-20", "2026-11-27"}}, {"moduleElementId", "6650b1a0c3d4e5f6020b0003"}}}}};
}

} // namespace

// Unlike a walk through the whole app, each screen is built directly, without router or login.
// PageTestEnvironment supplies the surroundings, and the token is set by hand.
class ReadingGalleryTest : public QObject {
    Q_OBJECT

    QDir m_gallery;

    // Takes the widget and not a finished image, so that the pause for layout and painting is made
    // here once for every capture.
    void save(QWidget* widget, const QString& name)
    {
        QTest::qWait(100);
        const QImage image = galleryShot(widget);
        QVERIFY(!image.isNull());
        const QString path = m_gallery.filePath(QStringLiteral("reading-%1.png").arg(name));
        QVERIFY2(image.save(path), qPrintable(path));
        QVERIFY(QFileInfo(path).size() > 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Once is enough here: the rows never change the application's palette, and the dark look
        // is passed to the media review as an argument.
        AppTheme::apply(*qApp);
        const QString galleryError = prepareGallery(m_gallery);
        QVERIFY2(galleryError.isEmpty(), qPrintable(galleryError));
    }

    void init()
    {
        resetConfig();
        setActiveAuthToken(QStringLiteral("gallery-token"));
    }

    // Runs after each row, also after a failed one, so the token never reaches the next row.
    void cleanup() { setActiveAuthToken({}); }

    void screens_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1200, 800);
        QTest::newRow("narrow") << QSize(420, 820);
    }

    void screens()
    {
        QFETCH(QSize, size);
        const QString variant = QString::fromLatin1(QTest::currentDataTag());
        // Declared before the screens and therefore destroyed after them; they need it for as long
        // as they live.
        PageTestEnvironment env;
        {
            // The static cast checks nothing at run time. It holds only because the type given to
            // task() is the one for which fromJson() has to return a ReadLectureTask. The empty
            // callback is enough, as nothing here finishes the task.
            ReadLectureScreen lecture(std::static_pointer_cast<const ReadLectureTask>(StudyTask::fromJson(task("read_lecture"))), [] {});
            lecture.resize(size);
            lecture.show();
            save(&lecture, variant + QStringLiteral("-lecture"));
        }
        // One screen class serves both kinds. The flag picks the task type, the title and the file
        // name together: in the wide row, false gives "wide-article" and true "wide-video".
        for (const bool video : {false, true}) {
            FormalContentScreen practice(StudyTask::fromJson(task(video ? "watch_video" : "read_article")), [] {}, video,
                                         video ? QStringLiteral("在火车站 - 问路") : QStringLiteral("我的周末"));
            practice.resize(size);
            practice.show();
            save(&practice, variant + (video ? QStringLiteral("-video") : QStringLiteral("-article")));
        }
    }

    void mediaReview_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light-wide") << QSize(1200, 800) << false;
        QTest::newRow("light-narrow") << QSize(420, 820) << false;
        QTest::newRow("dark-wide") << QSize(1200, 800) << true;
        QTest::newRow("dark-narrow") << QSize(420, 820) << true;
    }

    void mediaReview()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        const QString variant = QString::fromLatin1(QTest::currentDataTag());
        PageTestEnvironment env;
        // Registered before the screen is created, since the screen loads its list by itself and
        // the wait below depends on that reply.
        env.service.on("GET", QStringLiteral("/api/v1/article/media-reviews"), FakeReply::json(reviews()));
        // Created with new and deleted by hand in the last line, while env still exists.
        auto* review = new MediaReviewScreen([] {}, nullptr, dark);
        review->resize(size);
        review->show();
        QTRY_VERIFY(!review->state().busy());
        save(review, variant + QStringLiteral("-media-review"));
        // The completed entries are captured only after this click; the picture before it shows
        // the page as it first opens.
        review->findChild<QPushButton*>(QStringLiteral("mediaReviewCompletedToggle"))->click();
        save(review, variant + QStringLiteral("-media-review-completed"));

        review->findChild<QPushButton*>(QStringLiteral("mediaReviewPostpone"))->click();
        WebPostponeDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = review->findChild<WebPostponeDialog*>()) && dialog->isVisible());
        save(dialog, variant + QStringLiteral("-postpone-dialog"));
        dialog->reject();
        // Waits until the dialog is gone from the children and not merely hidden, so that it has
        // been removed before the screen is deleted.
        QTRY_VERIFY(!review->findChild<WebPostponeDialog*>());
        delete review;
    }

    void cleanupTestCase() { qInfo().noquote() << "reading gallery written to" << m_gallery.absolutePath(); }
};

QTEST_MAIN(ReadingGalleryTest)
#include "tst_gallery_reading.moc"
