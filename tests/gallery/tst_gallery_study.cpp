// Renders the study page's own pages offscreen into <build>/gallery/study-*.png, wide and narrow:
// the status page (loading, an error, a status reply) light and in the visit's dark look, the
// review-type-complete page and the review-type picker (both keep the light look of the app,
// captured also on a system with a dark palette), the study page with its app bar, and the study
// page showing each task kind of the demo service (study-<look>-task-<kind>.png), each with one
// header, the card and dictation screens also after their switch to the dark look.
#include "core/async.h"
#include "core/providers/providers.h"
#include "core/theme/app_theme.h"
#include "features/study/page/providers/study_providers.h"
#include "features/study/reviews/screens/review_type_pages.h"
#include "features/study/page/screens/study_screen.h"
#include "features/study/page/screens/study_status_page.h"
#include "shared/widgets/app_background.h"

#include "features/study/signed_in_study.h"

#include "support/gallery_support.h"
#include "support/label_fit.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace qv;
using namespace qv::test;

namespace {

QCoro::Task<std::shared_ptr<const StudyTask>> completeReply()
{
    co_await yieldOnce();
    co_return StudyTask::fromJson(parseJson(R"({"status":"review_type_complete"})"));
}

QCoro::Task<std::shared_ptr<const StudyTask>> replyWith(std::shared_ptr<const StudyTask> task)
{
    co_await yieldOnce();
    co_return task;
}

// The first task of each kind among the demo service's next tasks, with a lecture-video task.
QList<std::pair<QString, Json>> demoTaskKinds()
{
    // The compiler names this file relative to the build tree.
    QFile file(QFileInfo(buildDirectory(), QString::fromUtf8(__FILE__)).dir().filePath(
        QStringLiteral("../../tools/demo-service/data/next_tasks.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<std::pair<QString, Json>> kinds;
    QStringList seen;
    for (const Json& task : parseJson(file.readAll())) {
        const QString type = jsonOptionalString(task, "type").value_or(QString());
        if (!seen.contains(type)) {
            seen << type;
            kinds.append({type, task});
        }
    }
    kinds.append({QStringLiteral("watch_lecture"),
                  parseJson(R"({"status":"success","type":"watch_lecture",
                                "task":{"_id":"6650b1a0c3d4e5f601000121","type":"watch_lecture"},
                                "doc":{"lectureBilibili":"BV1xx411c7mD"}})")});
    return kinds;
}

} // namespace

class StudyGalleryTest : public QObject, public SignedInStudyCase {
    Q_OBJECT

    QDir m_gallery;

    void capture(QWidget& widget, const QSize& size, const QString& name)
    {
        widget.resize(size);
        widget.show();
        QTest::qWait(30);
        const QImage image = galleryShot(&widget);
        QVERIFY(!image.isNull());
        const QString path = m_gallery.filePath(QStringLiteral("study-%1.png").arg(name));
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
        QApplication::setPalette(dark ? darkSystemPalette() : QPalette());
        AppTheme::apply(*qApp);

        const auto status = [&](const QString& name, const std::function<void(StudyStatusPage&)>& fill) {
            auto* page = new StudyStatusPage(dark);
            fill(*page);
            std::unique_ptr<QWidget> shown(page);
            if (!dark)
                shown = std::make_unique<AppBackground>(shown.release());
            capture(*shown, size, QStringLiteral("%1-status-%2").arg(variant, name));
        };
        status(QStringLiteral("loading"), [](StudyStatusPage& p) { p.showLoading(); });
        status(QStringLiteral("error"), [](StudyStatusPage& p) { p.showError(QStringLiteral("学习记录尚未同步，请稍后重试。")); });
        status(QStringLiteral("reply"), [](StudyStatusPage& p) {
            p.showLines({QStringLiteral("状态：closed"), QStringLiteral("任务类型：—"), QStringLiteral("今天的学习任务已经完成。")});
        });

        // The study page itself: its app bar (back arrow, title) above the page it shows.
        ProviderContainer container;
        container.overrideProvider(studyProvider, [](Ref&) { return completeReply(); });
        StudyScreen study(nullptr, &container);
        study.resize(size);
        study.show();
        QTRY_VERIFY(study.pageKind() == StudyPageKind::reviewTypeComplete);
        capture(study, size, QStringLiteral("%1-page-app-bar").arg(variant));

        AppBackground complete(new ReviewTypeCompletePage);
        capture(complete, size, QStringLiteral("%1-review-type-complete").arg(variant));

        ReviewTypePicker picker(std::make_shared<std::optional<QString>>());
        capture(picker, QSize(460, std::min(size.height(), 760)), QStringLiteral("%1-review-type-picker").arg(variant));
    }

    void taskScreens_data()
    {
        addLookRows(QSize(1200, 800), QSize(420, 820));
    }

    void taskScreens()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const QString variant = QString::fromLatin1(QTest::currentDataTag());
        QApplication::setPalette(dark ? darkSystemPalette() : QPalette());
        AppTheme::apply(*qApp);
        const auto kinds = demoTaskKinds();
        QVERIFY2(kinds.size() >= 7, "the demo service's next tasks are missing");
        for (const auto& [kind, reply] : kinds) {
            startStudyCase();
            {
                ProviderContainer container;
                const std::shared_ptr<const StudyTask> task = StudyTask::fromJson(reply);
                container.overrideProvider(studyProvider, [task](Ref&) { return replyWith(task); });
                const auto held = lifecycle;
                container.overrideProvider(studyQueueProvider, [held](Ref&) { return held; });
                StudyScreen study(nullptr, &container);
                study.resize(size);
                study.show();
                QTRY_VERIFY(study.taskScreen());
                QTest::qWait(150);
                const QString name = QStringLiteral("%1-task-%2").arg(variant, kind);
                capture(study, size, name);
                // The card and dictation screens' own light/dark switch.
                QPushButton* toggle = study.findChild<QPushButton*>(QStringLiteral("themeSwitch"));
                if (!toggle)
                    toggle = study.findChild<QPushButton*>(QStringLiteral("darkButton"));
                if (toggle && toggle->isVisible()) {
                    toggle->click();
                    QTest::qWait(50);
                    capture(study, size, name + QStringLiteral("-dark"));
                }
            }
            endStudyCase();
        }
    }
};

QTEST_MAIN(StudyGalleryTest)
#include "tst_gallery_study.moc"
