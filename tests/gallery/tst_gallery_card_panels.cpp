// Renders the panels of an answered flashcard (the examples with translations shown, loading and
// failed, German and right-to-left Arabic; the card's notes with likes and the user's own entries)
// in the light and dark looks, on a narrow and a wide window, into PNG files under
// <build>/gallery/card_panels/ for a reviewer to look at.
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "core/storage/token_storage.h"
#include "core/theme/app_theme.h"
#include "core/theme/study_palette.h"
#include "features/study/flashcard/controllers/example_translations.h"
#include "features/study/flashcard/models/study_word.h"
#include "features/study/flashcard/screens/card_examples_panel.h"
#include "features/study/flashcard/screens/card_notes_panel.h"
#include "features/study/flashcard/screens/new_card_preview_view.h"
#include "features/study/flashcard/answers/answer_preparation.h"

#include "support/gallery_support.h"
#include "support/label_fit.h"
#include "support/run_task.h"
#include "support/test_ground.h"

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;

namespace {

// The same id as in germanWord(). The translation routes and toggle() are built from it, so both
// have to change together.
const QString kWord = u"6650b1a0c3d4e5f604d00001"_s;

// Four sentences but only three ids: the last one has none and so cannot ask for a translation.
// The others cover a highlighted word, a second linked word in the same sentence and an HTML
// entity.
Json germanWord()
{
    return {{"_id", "6650b1a0c3d4e5f604d00001"},
            {"word", "Haus"},
            {"language", "German"},
            {"sentenceExamples",
             "<ul><li>Das <span class='show-word' style='color:red' id='6650b1a0c3d4e5f604d00001_0_0_0'>Haus</span> ist "
             "alt, aber sehr gemütlich.</li><li>Unser <span class='show-word' style='color:red' "
             "id='6650b1a0c3d4e5f604d00001_1_1_2'>Haus</span> hat einen kleinen <span class='show-word' "
             "id='6650b1a0c3d4e5f604d00023_0_0_0'>Garten</span>.</li><li>Ich bleibe heute zu Hause &amp; lese.</li>"
             "<li>Ohne Id: Das Haus ist groß.</li></ul>"},
            {"sentenceExamplesIds",
             Json::array({"6650b1a0c3d4e5f605a00001", "6650b1a0c3d4e5f605a00002", "6650b1a0c3d4e5f605a00004"})}};
}

// The right-to-left counterpart. One linked word is coloured and the other is not, and the second
// has a shorter suffix after its word id.
Json arabicWord()
{
    return {{"_id", "6650b1a0c3d4e5f604d00031"},
            {"word", "كتاب"},
            {"language", "Arabic"},
            {"sentenceExamples",
             "<li>هذا <span class='show-word' style='color:red' id='6650b1a0c3d4e5f604d00031_0_0_0'>الكتاب</span> "
             "جديد.</li><li>قرأت <span class='show-word' id='6650b1a0c3d4e5f604d00032_0_1'>كتابا</span> في المكتبة.</li>"},
            {"sentenceExamplesIds", Json::array({"6650b1a0c3d4e5f605a00031", "6650b1a0c3d4e5f605a00032"})}};
}

// The three notes differ in what the panel must tell apart: another user's note with a reply, the
// user's own liked note without one, and a note with no likes whose text contains a tag that must
// appear as plain characters.
std::vector<Json> sampleNotes()
{
    return {{{"id", "a1"}, {"message", "为什么 Haus 是中性的？"}, {"reply", "名词的性要和名词一起记，Haus 是 das Haus。"},
             {"mine", false}, {"liked", false}, {"likes", 12}},
            {{"id", "a2"}, {"message", "笔记：复数 Häuser 要变音。"}, {"reply", ""}, {"mine", true}, {"liked", true}, {"likes", 3}},
            {{"id", "a3"}, {"message", "联想：Haus 和英语的 house 很像。<b>不是标签</b>"}, {"reply", ""}, {"mine", false},
             {"liked", false}, {"likes", 0}}};
}

} // namespace

// QObject comes first among the bases, as moc requires; ServiceTestCase supplies the fake service.
class CardPanelsGallery : public QObject, public ServiceTestCase {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        const QString galleryError = prepareGallery(m_gallery);
        QVERIFY2(galleryError.isEmpty(), qPrintable(galleryError));
        QVERIFY(m_gallery.mkpath(u"card_panels"_s) && m_gallery.cd(u"card_panels"_s));
        AppTheme::apply(*qApp);
    }
    void init()
    {
        // Comes before the token is set, so that the new surroundings of this case hold it.
        // cleanup() ends them again.
        startCase();
        setActiveAuthToken(u"token-1"_s);
        // resultOf() waits for the asynchronous save to finish, so the token is stored before the
        // test begins.
        resultOf(TokenStorage().saveToken(u"token-1"_s));
    }
    void cleanup() { endCase(); }

    void examples_data() { addLookRows({1100, 700}, {420, 700}); }
    void examples()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        // Of the two widths used here, 1100 counts as wide and 420 as narrow.
        const bool wide = size.width() >= 1024;
        const QString base = u"/api/v1/examples/"_s + kWord + u"/"_s;
        // The three replies produce the three states in one picture: a translation with a tag in
        // its text, one that stays loading, and an empty one that counts as failed.
        service->on("GET", base + u"6650b1a0c3d4e5f605a00001/translation"_s,
                    FakeReply::json({{"chineseTranslation", "这座房子很旧，但是<b>非常</b>舒适。"}}));
        service->on("GET", base + u"6650b1a0c3d4e5f605a00002/translation"_s, FakeReply::neverAnswer());
        service->on("GET", base + u"6650b1a0c3d4e5f605a00004/translation"_s,
                    FakeReply::json({{"chineseTranslation", ""}}));
        // Shared by both panels below and declared outside capture(), so it outlives the panels
        // that refer to it.
        ExampleTranslations translations;
        // These two are waited for, so their results are in place before a panel is drawn.
        resultOf(translations.toggle(kWord, u"6650b1a0c3d4e5f605a00001"_s));
        resultOf(translations.toggle(kWord, u"6650b1a0c3d4e5f605a00004"_s));
        // Not waited for: its reply never comes, so resultOf() could not finish. The request stays
        // open and the sentence is drawn as loading.
        fireAndForget(translations.toggle(kWord, u"6650b1a0c3d4e5f605a00002"_s));
        capture(u"examples-german"_s, dark, size, [&](QWidget* parent) {
            auto* panel = new CardExamplesPanel(translations, parent);
            panel->render(StudyWord(germanWord()), dark, wide, {true, true, false, true});
            return panel;
        });
        // None of the Arabic sentences was toggled, so this panel shows the text without
        // translations.
        capture(u"examples-arabic"_s, dark, size, [&](QWidget* parent) {
            auto* panel = new CardExamplesPanel(translations, parent);
            panel->render(StudyWord(arabicWord()), dark, wide, {false, false, false, false});
            return panel;
        });
    }

    void notes_data() { addLookRows({1100, 700}, {420, 700}); }
    void notes()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const std::vector<Json> notes = sampleNotes();
        // The same notes are drawn open and locked, so the two pictures differ by the lock alone.
        for (const bool locked : {false, true}) {
            capture(locked ? u"notes-locked"_s : u"notes"_s, dark, size, [&](QWidget* parent) {
                auto* panel = new CardNotesPanel(parent);
                CardNotesPanel::Inputs in;
                in.dark = dark;
                in.wide = size.width() >= 1024;
                in.locked = locked;
                in.saveOffered = true;
                // Passed by pointer, not copied here; the vector is declared outside the loop and
                // outlives the panel.
                in.notes = &notes;
                // Marks only the third note as busy, so an idle and a waiting note can be
                // compared.
                in.busy = [](const QString& id) { return id == u"a3"_s; };
                panel->render(in);
                return panel;
            });
        }
    }

    // The panels in their places on an answered card: the notes among the answer actions after
    // "显示原文", the examples after the two skips, the character keyboard at the end.
    void inTheCard_data() { addLookRows({1100, 700}, {420, 700}); }
    // Builds the card with both panels by hand, without a controller. The view is rendered first,
    // then the panels are put into its two containers, and at the end the window is fitted to the
    // content.
    void inTheCard()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const bool wide = size.width() >= 1024;
        Json cardJson = {{"_id", "6650b1a0c3d4e5f603c00001"}, {"type", "word"}, {"language", "German"},
                         {"question", "“房子”的德语"}, {"word", germanWord()}};
        // germanWord() has no gender or meaning, which the answered card shows. Both are added
        // before the Flashcard is built from the JSON.
        cardJson["word"]["gender"] = "neuter";
        cardJson["word"]["meaningChinese"] = Json::array({"房子"});
        const Flashcard card(cardJson);
        FlashcardViewState state;
        state.loaded = true;
        state.dark = dark;
        state.card = card;
        state.word = card.word();
        state.preparation = answers::prepareAnswer(&card);
        state.answered = true;
        // An incomplete answer to "Haus", so the card shows feedback on an answer that is not
        // right.
        state.answer = u"Hau"_s;
        state.hideAnswerFeedBack = false;
        state.canRestartCard = true;
        state.previousCard = true;
        // The keyboard is ready, shown and placed at the end, so its position after the examples
        // can be seen.
        state.keyboardReady = state.showKeyboard = state.showKeyboardAtTheEnd = true;
        state.enabledActions = {u"wordInfo"_s, u"showOriginal"_s, u"postpone42"_s, u"mastered"_s, u"cardReport"_s,
                                u"previousCard"_s};
        NewCardPreviewView view;
        // A provisional height, large enough to lay the page out before its real height is known.
        view.resize(size.width(), 2600);
        view.render(state);
        view.setAnswerText(state.answer);
        const std::vector<Json> notes = sampleNotes();
        // The container is the parent and owns the panel; adding it to the layout gives it its
        // place after what is already there.
        auto* notesPanel = new CardNotesPanel(view.actionPanels());
        view.actionPanels()->layout()->addWidget(notesPanel);
        CardNotesPanel::Inputs in;
        in.dark = dark;
        in.wide = wide;
        in.saveOffered = true;
        in.notes = &notes;
        // No note is busy here, unlike in notes().
        in.busy = [](const QString&) { return false; };
        notesPanel->render(in);
        ExampleTranslations translations;
        auto* examples = new CardExamplesPanel(translations, view.examplePanels());
        view.examplePanels()->layout()->addWidget(examples);
        examples->render(StudyWord(germanWord()), dark, wide, {true, true, false, true});
        // The containers are shown explicitly after they are filled, so the panels are visible
        // whatever state render() left them in.
        view.actionPanels()->show();
        view.examplePanels()->show();
        view.show();
        QCoreApplication::processEvents();
        // Waits for the layout to settle at the final width, because wrapped text decides how high
        // the page is.
        QTest::qWait(30);
        QWidget* page = view.scrollArea()->widget();
        // Fits the window to the page so that nothing has to be scrolled: a page of 1500 gives a
        // window of 1580. The second wait lets the new size take effect.
        view.resize(size.width(), page->sizeHint().height() + 80);
        QTest::qWait(30);
        const QString name = u"in-the-card-%1"_s.arg(QString::fromUtf8(QTest::currentDataTag()));
        QVERIFY(view.grab().toImage().save(m_gallery.filePath(name + u".png"_s)));
    }

private:
    // Draws a single panel on the page colour. The callable receives the frame as parent and
    // returns the new panel, which the frame then owns and deletes.
    template <class Make> void capture(const QString& what, bool dark, QSize size, Make make)
    {
        QWidget frame;
        const StudyPalette& p = StudyPalette::of(dark);
        frame.setAttribute(Qt::WA_StyledBackground);
        frame.setObjectName(u"frame"_s);
        // The selector limits the background to the frame itself; a rule without it would also
        // colour the widgets inside. The name has to match the object name set above.
        frame.setStyleSheet(u"#frame { background:%1; }"_s.arg(p.panel.name()));
        auto* layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(make(&frame));
        // Takes up the spare height, so the panel stays at the top at its natural height instead
        // of being stretched.
        layout->addStretch(1);
        frame.resize(size);
        frame.show();
        QCoreApplication::processEvents();
        QTest::qWait(30);
        // Keeps the width and fits the height, but not below 200: a hint of 150 gives 200 and one
        // of 900 gives 900. This needs the first pass at the final width, since line wrapping
        // changes the hint.
        frame.resize(size.width(), std::max(200, frame.sizeHint().height()));
        QTest::qWait(30);
        const QString name = u"%1-%2"_s.arg(what, QString::fromUtf8(QTest::currentDataTag()));
        QVERIFY(galleryShot(&frame).save(m_gallery.filePath(name + u".png"_s)));
    }

    QDir m_gallery;
};

QTEST_MAIN(CardPanelsGallery)
#include "tst_gallery_card_panels.moc"
