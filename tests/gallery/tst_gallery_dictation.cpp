// Renders the dictation screen offscreen into <build>/gallery/dictation-*.png: before an answer
// (the clip playing), during one (a wrong answer submitted) and after it (revealed with the
// difference and the translation), light and dark, narrow and wide; an Arabic task besides.
#include "core/config.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "core/theme/app_theme.h"
#include "features/study/dictation/controllers/dictation_clip.h"
#include "features/study/page/models/study_task.h"
#include "features/study/dictation/screens/dictation_answer_field.h"
#include "features/study/dictation/screens/sentence_dictation_preview.h"
#include "support/gallery_support.h"
#include "support/fake_audio_player.h"
#include "support/fake_service.h"
#include "support/label_fit.h"
#include "support/memory_platform.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QPushButton>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {


// A task of one sentence from 4.0 s in its recording.
std::shared_ptr<const SentenceDictationTask> taskOf(const char* language, const QString& sentence, bool review,
                                                    const char* translation)
{
    // The clip runs from 4.0 s to 6.2 s, so 2.2 s of the recording belong to the sentence.
    // `review` and the translation are passed through, letting each test choose its own variant.
    return std::make_shared<SentenceDictationTask>(Json{
        {"status", "success"},
        {"type", "sentence_dictation"},
        {"courseLanguage", language},
        {"numberOfSentenceDictationTasks", 5},
        {"dailyDictationTarget", 20},
        {"sentencesForDictation",
         Json::array({{{"_id", "6650b1a0c3d4e5f605e00001"}, {"sentenceStr", toStd(sentence)}, {"isReview", review},
                       {"timeStamp", 4.0}, {"endTimeStamp", 6.2}, {"audio_oss", "https://audio.test/lesson.mp3"},
                       {"chineseTranslation", translation}}})}});
}

} // namespace

// Each test gets a platform, service and API client of its own from init() and loses them in
// cleanup(), so no reply or token carries over. The tests drive one screen through its states and
// call capture() in between; the theme and the gallery folder are set up once for all of them.
class DictationGalleryTest : public QObject {
    Q_OBJECT

    QDir m_gallery;
    // Held by pointer so that init() can build new ones for each test and cleanup() can choose the
    // order in which they go.
    std::unique_ptr<MemoryPlatform> m_platform;
    std::unique_ptr<FakeService> m_service;

    // The short wait lets the last change be painted. The size is checked after saving, so an
    // empty file does not pass for a picture.
    void capture(QWidget* screen, const QString& name)
    {
        QTest::qWait(100);
        const QImage image = galleryShot(screen);
        const QString path = m_gallery.filePath(QStringLiteral("dictation-%1.png").arg(name));
        QVERIFY2(image.save(path), qPrintable(QStringLiteral("cannot write ") + path));
        QVERIFY(QFileInfo(path).size() > 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        AppTheme::apply(*qApp);
        const QString galleryError = prepareGallery(m_gallery);
        QVERIFY2(galleryError.isEmpty(), qPrintable(galleryError));
    }

    void init()
    {
        // Comes first, as resetting the configuration later would drop the base address set below.
        // The client is reset once that address is in place, so none made for an earlier test's
        // service is used again.
        resetConfig();
        m_platform = std::make_unique<MemoryPlatform>();
        m_service = std::make_unique<FakeService>();
        mutableConfig().baseUrl = m_service->baseUrl();
        ApiClient::resetForTests();
        // Registers a factory, not a player: each call creates a new fake, so screens do not share
        // playback state.
        Platform::registerAudioPlayer([] { return std::make_unique<LoadingFakeAudioPlayer>(); });
        m_service->on("GET", QStringLiteral("/api/v1/study/keyboard-settings"),
                      FakeReply::json({{"status", "success"}, {"showKeyboard", true}}));
        setActiveAuthToken(QStringLiteral("gallery-token"));
    }

    void cleanup()
    {
        // The token and the client go while the service still exists; the platform, made first,
        // goes last.
        setActiveAuthToken({});
        ApiClient::resetForTests();
        m_service.reset();
        m_platform.reset();
    }

    void beforeDuringAfter_data()
    {
        addLookRows(QSize(1200, 1150), QSize(420, 1700));
    }
    void beforeDuringAfter()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const QString look = QString::fromLatin1(QTest::currentDataTag());
        SentenceDictationPreview screen(taskOf("German", QStringLiteral("Ich gehe nach Hause."), false, "我回家。"), dark, {});
        screen.resize(size);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // Ties the first picture to the clip's state and not to a fixed delay, so it cannot be
        // taken before playback has begun.
        QTRY_VERIFY(screen.clip()->playing());
        capture(&screen, QStringLiteral("before-") + look);

        auto* answer = screen.findChild<DictationAnswerField*>(QStringLiteral("answerField"));
        answer->setFocus();
        // The text is set in one go and only Return is sent as a key, since that is what submits.
        // It differs from "Ich gehe nach Hause." in the last word, in its capitals and in the
        // missing full stop.
        answer->setPlainText(QStringLiteral("ich gehe nach hase"));
        QTest::keyClick(answer, Qt::Key_Return);
        // Checked without waiting: the status has to be there by the time keyClick() returns.
        QVERIFY(!screen.status().isEmpty());
        capture(&screen, QStringLiteral("during-") + look);

        // The button is found by its caption. If the caption changes, nothing is clicked and the
        // wait for revealed() below fails.
        for (QPushButton* b : screen.findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("显示答案"))
                b->click();
        }
        QTRY_VERIFY(screen.controller()->revealed());
        capture(&screen, QStringLiteral("after-") + look);
    }

    void arabic()
    {
        // A review sentence in a single light look. The typed text leaves out the hamza on two
        // letters, the shadda and the full stop, and it is revealed without being submitted, so
        // the picture shows the screen for unmarked Arabic spelling.
        SentenceDictationPreview screen(taskOf("Arabic", QStringLiteral("أنا أحبّ القراءة."), true, "我喜欢读书。"), false, {});
        screen.resize(900, 1200);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(screen.clip()->playing());
        auto* answer = screen.findChild<DictationAnswerField*>(QStringLiteral("answerField"));
        answer->setPlainText(QStringLiteral("انا احب القراءة"));
        for (QPushButton* b : screen.findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("显示答案"))
                b->click();
        }
        capture(&screen, QStringLiteral("arabic-after"));
    }
};

QTEST_MAIN(DictationGalleryTest)
#include "tst_gallery_dictation.moc"
