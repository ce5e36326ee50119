// Renders the flashcard screen's dialogs (word details, original text, teacher question and
// report, saving a sentence and a question) with the demo service's sample data, in the light and
// dark looks, narrow and wide, into PNG files under <build>/gallery/card_dialogs/.
#include "core/json.h"
#include "core/session.h"
#include "core/theme/app_theme.h"
#include "features/study/card_dialogs/screens/card_report_dialog.h"
#include "features/study/card_dialogs/screens/original_text_dialog.h"
#include "features/study/card_dialogs/screens/save_example_dialog.h"
#include "features/study/card_dialogs/screens/save_question_dialog.h"
#include "features/study/card_dialogs/screens/study_word_dialog.h"
#include "support/gallery_support.h"
#include "support/label_fit.h"
#include "support/test_ground.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {

// These two ids form the path of the original text and must match in the route and in the dialogs.
// The word id is also a key in the sample data.
const QString kWordId = QStringLiteral("6650b1a0c3d4e5f604d00032");
const QString kAnchor = QStringLiteral("6650c0a0c3d4e5f604e00003");

// Goes from this source file two directories up and then into the demo service's data. A relative
// source path is resolved against the build directory; an absolute one is taken as it is.
Json sample()
{
    // The compiler names this file relative to the build tree.
    const QString path = QFileInfo(buildDirectory(), QString::fromUtf8(__FILE__))
                             .dir()
                             .filePath(QStringLiteral("../../tools/demo-service/data/card_dialogs/card_dialogs.json"));
    QFile file(path);
    // A missing file gives an empty object here; initTestCase() turns that into a failure by
    // looking for "dictionary".
    if (!file.open(QIODevice::ReadOnly))
        return Json::object();
    return parseJson(file.readAll());
}

} // namespace

// QObject has to be the first base class, as moc requires it.
class CardDialogsGallery : public QObject, public ServiceTestCase {
    Q_OBJECT

    QDir m_gallery;
    // Read once for the whole run; routes() and dialogs() take their data from it.
    Json m_sample;

    void save(QWidget* dialog, const QString& name)
    {
        // Gives the dialog time to finish layout and painting after its data has arrived.
        QTest::qWait(120);
        const QString path = m_gallery.filePath(name + QStringLiteral(".png"));
        QVERIFY2(galleryShot(dialog).save(path), qPrintable(path));
    }

    // Sets the replies for one case, so it needs the service made by startCase() and the sample
    // read by initTestCase().
    void routes()
    {
        const Json original = m_sample.at("original");
        service->on("GET", QStringLiteral("/api/v1/examples/dictionary/") + kWordId,
                    FakeReply::json({{"word", m_sample.at("dictionary").at(toStd(kWordId))}}));
        // Works on a copy of the first page, so the sample stays unchanged for the next case.
        Json rows = original.at("pages").at(0);
        // Only the second sentence gets a translation from the start, so translated and
        // untranslated sentences appear in one picture.
        rows[1]["translation"] = original.at("translations").at("6650c0a0c3d4e5f604e00002");
        // Page 0 with a total of 2 tells the dialog that there is more text than it was sent.
        service->on("GET", QStringLiteral("/api/v1/examples/") + kWordId + u'/' + kAnchor + QStringLiteral("/original"),
                    FakeReply::json({{"title", original.at("title")}, {"subtitle", original.at("subtitle")}, {"page", 0},
                                     {"total", 2}, {"sentences", rows}}));
        // A translation that is asked for stays pending, so the picture does not depend on when an
        // answer arrives.
        service->on("POST", QStringLiteral("/api/v1/article/study-original-translation"), FakeReply::neverAnswer());
        service->on("GET", QStringLiteral("/api/v1/examples/reports/quota"), FakeReply::json({{"remaining", 3}}));
        service->on("GET", QStringLiteral("/api/v1/examples/saved/tags"), FakeReply::json({{"tags", m_sample.at("exampleTags")}}));
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString problem = prepareGallery(m_gallery);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(m_gallery.mkpath(QStringLiteral("card_dialogs")) && m_gallery.cd(QStringLiteral("card_dialogs")));
        AppTheme::apply(*qApp);
        m_sample = sample();
        // Stops the run here with a clear failure if the sample was not found or could not be
        // read.
        QVERIFY(m_sample.contains("dictionary"));
    }

    void init()
    {
        startCase();
        // The token is both stored and active, so code that reads either one finds the same
        // session.
        platform->secure->entries.insert(kTokenKey, QStringLiteral("tok"));
        setActiveAuthToken(QStringLiteral("tok"));
        routes();
    }
    void cleanup() { endCase(); }

    void dialogs_data()
    {
        addLookRows(QSize(760, 640), QSize(420, 640));
    }

    void dialogs()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const QString variant = QString::fromLatin1(QTest::currentDataTag());
        // Shared by the dialogs so that each is drawn at exactly the size of the row.
        const auto shown = [size](QDialog& dialog) {
            dialog.setMinimumWidth(0);
            // A widget cannot be made smaller than its minimum width. Without this, a child that
            // wants 500 could keep a dialog wider than the 420 of the narrow look. It must come
            // before resize().
            for (QWidget* child : dialog.findChildren<QWidget*>())
                child->setMinimumWidth(0);
            dialog.resize(size);
            dialog.show();
        };

        // The word carries just an id, a text and a language; the details come from the dictionary
        // route, which is why the picture waits for loading to end.
        StudyWordDialogInputs word;
        word.word = StudyWord(Json{{"_id", toStd(kWordId)}, {"word", "Straße"}, {"language", "German"}});
        word.dark = dark;
        word.chineseIndex = 0;
        // Says yes for each word, so the audio control is drawn without a sound file.
        word.hasAudio = [](const StudyWord&) { return true; };
        StudyWordDialog wordDialog(word);
        shown(wordDialog);
        QTRY_VERIFY(!wordDialog.loading());
        save(&wordDialog, variant + QStringLiteral("-word"));
        // Each dialog is closed before the next one opens, so they do not cover each other or
        // compete for focus.
        wordDialog.reject();

        OriginalTextDialog original(OriginalTextSource::forExample(kWordId, kAnchor), dark);
        shown(original);
        QTRY_VERIFY(!original.loading());
        save(&original, variant + QStringLiteral("-original"));
        original.reject();

        CardReportDialog report(QStringLiteral("6650b1a0c3d4e5f601000301"), dark);
        shown(report);
        report.findChild<QPlainTextEdit*>(QStringLiteral("cardReportField"))->setPlainText(QStringLiteral("这张卡片的复数形式是不是错了？"));
        report.choose(QStringLiteral("question"));
        // An optional is true once it holds a value, so this waits for the quota reply of 3 and
        // would also pass for 0.
        QTRY_VERIFY(report.remaining());
        save(&report, variant + QStringLiteral("-report"));
        report.reject();

        SaveExampleDialog example(kWordId, kAnchor, QStringLiteral("Ich nehme lieber den Zug."), dark);
        shown(example);
        // The tags come from the service, so choosing one has to wait until they are there.
        QTRY_VERIFY(example.tagsLoaded());
        example.chooseTag(QStringLiteral("旅行"));
        save(&example, variant + QStringLiteral("-save-sentence"));
        example.reject();

        // This dialog is given its tags directly, from the sample instead of a route, so there is
        // nothing to wait for.
        QStringList tags;
        for (const Json& tag : m_sample.at("questionTags"))
            tags.append(fromStd(tag.get<std::string>()));
        SaveQuestionDialog question(QStringLiteral("n-1"), QStringLiteral("为什么这里用第三格？"), tags, dark);
        shown(question);
        // value(0) gives an empty text if the sample has no tags, where an index would be out of
        // range.
        question.chooseTag(tags.value(0));
        save(&question, variant + QStringLiteral("-save-question"));
        question.reject();
    }

    // Prints the directory without quotation marks, so it can be copied from the test output.
    void cleanupTestCase() { qInfo().noquote() << "card dialog gallery written to" << m_gallery.absolutePath(); }
};

QTEST_MAIN(CardDialogsGallery)
#include "tst_gallery_card_dialogs.moc"
