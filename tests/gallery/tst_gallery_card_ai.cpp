// Renders the card AI tutor offscreen into PNG files under the build tree
// (<build>/gallery/card_ai/*.png): a conversation with a Markdown answer (a table, a list, code and
// a quotation), a question in flight, a note panel with the read-only card faces, and the
// launcher's states; light and dark, narrow and wide.
#include "core/html/answer_document.h"
#include "core/session.h"
#include "core/theme/app_theme.h"
#include "features/study/ai_tutor/models/ai_card_faces.h"
#include "features/study/flashcard/models/conjugation_row.h"
#include "features/study/ai_tutor/screens/card_ai_dialog.h"
#include "features/study/ai_tutor/screens/study_ai_launcher.h"
#include "features/study/ai_tutor/services/study_ai_session.h"
#include "features/study/flashcard/answers/answer_preparation.h"
#include "support/gallery_support.h"
#include "support/label_fit.h"
#include "support/memory_platform.h"

#include "features/study/answer_cards.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;

namespace {

// The blank lines separate the Markdown blocks and must stay, or the table and the list may run
// into the paragraph before them. The script element at the end goes through html::cleanAnswer()
// with the rest before it enters a conversation.
const QString kAnswer = uR"(**der Hund** 是阳性名词，复数是 *die Hunde*。

> 德语名词的性大多需要逐个记忆，但有一些规律可循。

| 格 | 单数 | 复数 |
|---|---|---|
| 主格 | der Hund | die Hunde |
| 与格 | dem Hund | den Hunden |

- 以 -und 结尾的名词多为阳性
- 复数加 **-e**，与格复数再加 **-n**

```
Der Hund bellt.
Ich sehe den Hund.
```
<script>alert('x')</script>)"_s;

// Takes the same route from card JSON to faces for both sample cards. The preparation matters for
// the conjugation card, whose rows are given by hand; the gender card uses the empty default.
Json facesOf(const QByteArray& json, const answers::AnswerPreparation& preparation = {})
{
    const Flashcard card = testing::cardFrom(json);
    return answers::aiCardFaces(&card, testing::activeWord(card), preparation, {});
}

// Puts the id and the faces side by side in one object. A face named "id" would replace the id,
// because the loop writes last.
Json target(const QString& id, const Json& faces)
{
    Json result = {{"id", toStd(id)}};
    for (const auto& [key, value] : faces.items())
        result[key] = value;
    return result;
}

// Fills a session directly, without a request, so the pictures need no service. It reads the
// active token, so initTestCase() has to set that first.
void fillConversation(StudyAiSession& session)
{
    const Json gender = facesOf(R"({"_id":"c1","type":"gender","language":"German","question":"请选择单词“Hund”的性", "word":{"_id":"w1","word":"Hund","gender":"masculine"}})");
    answers::AnswerPreparation rows;
    // Three rows are enough to show the read-only table; each has one accepted answer.
    rows.rows = {ConjugationRow(u"ich"_s, {}, {u"bin"_s}, false), ConjugationRow(u"du"_s, {}, {u"bist"_s}, false),
                 ConjugationRow(u"er/sie/es"_s, {}, {u"ist"_s}, false)};
    const Json conjugation = facesOf(R"({"_id":"c2","type":"presentTenseIndicativeConjugation","language":"German", "question":"请填写 sein 的现在时变位","word":{"_id":"w2","word":"sein"}})", rows);
    // Ties the conversation to the session that is active now.
    session.owner = activeAuthToken();
    // The roles alternate, beginning with the user. One answer starts as Markdown and the other as
    // HTML, and both pass through the same cleaning.
    session.messages = Json::array({
        {{"role", "user"}, {"content", "为什么"}},
        {{"role", "assistant"}, {"content", toStd(html::cleanAnswer(kAnswer))}},
        {{"role", "user"}, {"content", "sein 的变位有什么规律？"}},
        {{"role", "assistant"}, {"content", toStd(html::cleanAnswer(u"<p><b>sein</b> 是不规则动词，需要单独记忆。</p>"_s))}},
    });
    // capture() opens the dialog on c2 and picks c2 for the note, so that id has to remain among
    // the targets.
    session.targets = Json::array({target(u"c1"_s, gender), target(u"c2"_s, conjugation)});
    session.remaining = 27;
}

// Tells a drawn picture from an empty one by comparing samples with the top left pixel. The image
// must have at least one pixel.
bool hasSeveralColours(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    // Every seventh pixel both ways is enough: an image of 420 by 760 takes at most 60 times 109,
    // or 6540, samples instead of 319200. Detail that falls between the samples is not seen.
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

} // namespace

class CardAiGallery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // An empty text means success; otherwise it says what went wrong and becomes the failure
        // message.
        const QString failure = prepareGallery(m_gallery);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The directory is made before cd(), which fails for one that does not exist. From here on
        // m_gallery is the output directory itself.
        QVERIFY(m_gallery.mkpath(u"card_ai"_s));
        QVERIFY(m_gallery.cd(u"card_ai"_s));
        AppTheme::apply(*qApp);
        setActiveAuthToken(u"gallery-token"_s);
    }

    void cleanupTestCase() { setActiveAuthToken(QString()); }

    // The name of each row also ends up in the file names, so the looks do not overwrite each
    // other.
    void dialog_data() { addLookRows(QSize(760, 760), QSize(420, 760)); }

    void dialog()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        StudyAiSession session;
        fillConversation(session);
        capture(session, dark, size, u"conversation"_s, {});

        StudyAiSession running;
        // Each picture gets its own session, so the busy state and the pending question set here
        // do not reach the others.
        fillConversation(running);
        running.busy = true;
        running.mode = u"deep"_s;
        running.pendingQuestion = u"为什么这里用与格？"_s;
        capture(running, dark, size, u"thinking"_s, {});

        StudyAiSession noted;
        fillConversation(noted);
        // The number is the argument for chooseNote(); the empty braces above mean that no note is
        // opened.
        capture(noted, dark, size, u"note"_s, 2);
    }

    void launcherStates()
    {
        for (const bool dark : {false, true}) {
            // Created anew for each look. It owns the layout and the launchers, which go with it
            // at the end of the pass.
            QWidget strip;
            strip.setStyleSheet(dark ? u"background:#1F2B33;"_s : u"background:#F4F7F8;"_s);
            auto* row = new QHBoxLayout(&strip);
            for (const AiLauncherStatus status :
                 {AiLauncherStatus::idle, AiLauncherStatus::busy, AiLauncherStatus::ready, AiLauncherStatus::failed}) {
                // One launcher for each status, so a single picture compares them side by side.
                auto* launcher = new StudyAiLauncher(&strip);
                launcher->setDark(dark);
                launcher->setStatus(status);
                row->addWidget(launcher);
            }
            strip.show();
            QCoreApplication::processEvents();
            save(galleryShot(&strip), u"launcher-%1"_s.arg(dark ? u"dark"_s : u"light"_s));
        }
    }

private:
    // Takes one picture of the dialog, and a second from the top of the conversation when no note
    // is open. The dialog works on the caller's session by pointer, so the session must outlive
    // this call; as a local of the test it does.
    void capture(StudyAiSession& session, bool dark, QSize size, const QString& what, std::optional<int> note)
    {
        CardAiDialog dialog(Json::object(), &session, u"c2"_s, dark);
        dialog.resize(size);
        dialog.show();
        // Tests whether a number was given, not whether it is nonzero, so 0 would open a note too.
        if (note) {
            dialog.chooseNote(*note);
            dialog.chooseNoteCard(u"c2"_s);
        }
        QCoreApplication::processEvents();
        if (QWidget* panel = dialog.findChild<QWidget*>(u"cardAiNotePanel"_s)) {
            // A further round of events lets the layout place the new panel; scrolling to it
            // earlier would use an outdated position.
            QCoreApplication::processEvents();
            dialog.findChild<QScrollArea*>(u"cardAiConversation"_s)->ensureWidgetVisible(panel, 0, 0);
        }
        QTest::qWait(20);
        const QString look = QString::fromLatin1(QTest::currentDataTag());
        save(galleryShot(&dialog), u"dialog-%1-%2"_s.arg(what, look));
        // With a note the panel is the subject, and scrolling to the top could move it out of
        // view.
        if (auto* scroll = dialog.findChild<QScrollArea*>(u"cardAiConversation"_s); scroll && !note) {
            scroll->verticalScrollBar()->setValue(0);
            QCoreApplication::processEvents();
            save(galleryShot(&dialog), u"dialog-%1-top-%2"_s.arg(what, look));
        }
        dialog.close();
    }

    // A failed check returns from save() only: the test is marked as failed, but the remaining
    // pictures are still written.
    void save(const QImage& image, const QString& name)
    {
        QVERIFY2(hasSeveralColours(image), qPrintable(name + u" is blank"_s));
        QVERIFY(image.save(m_gallery.filePath(name + u".png"_s)));
    }

    QDir m_gallery;
};

QTEST_MAIN(CardAiGallery)
#include "tst_gallery_card_ai.moc"
