// Renders the flashcard page's audio controls, offered: the speaker of a listening card's question,
// of a word form's right answer, of each conjugation row and of each pronunciation option, in the
// light and dark looks, on a narrow and a wide window, into <build>/gallery/card_audio/.
#include "core/json.h"
#include "core/theme/app_theme.h"
#include "features/study/flashcard/answers/answer_preparation.h"
#include "features/study/flashcard/models/flashcard.h"
#include "features/study/flashcard/screens/new_card_preview_view.h"

#include "support/gallery_support.h"
#include "support/label_fit.h"

#include <QApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;

namespace {

// One card and whether it is drawn as answered; the name becomes the first part of the file name.
struct Sample {
    QString name;
    Json card;
    bool answered = false;
};

// The listening card stays unanswered because its speaker belongs to the question. The others are
// answered, since the speakers wanted there come with the answer.
QList<Sample> samples()
{
    const Json word = {{"_id", "6650b1a0c3d4e5f604d00001"}, {"word", "Kind"}, {"plural", "Kinder"},
                       {"gender", "neuter"}, {"partOfSpeech", "noun"}, {"language", "German"},
                       {"meaningChinese", {"孩子"}}};
    // The six forms follow the order of the persons, and each becomes a row that can have its own
    // speaker.
    const Json verb = {{"_id", "6650b1a0c3d4e5f604d00002"}, {"word", "gehen"}, {"partOfSpeech", "verb"},
                       {"language", "German"}, {"meaningChinese", {"走"}}, {"isRegularVerb", false},
                       {"presentTenseConjugation",
                        {"ich gehe", "du gehst", "er/sie/es geht", "wir gehen", "ihr geht", "sie/Sie gehen"}}};
    return {
        {u"listening"_s, {{"_id", "6650b1a0c3d4e5f603c00001"}, {"type", "dictation"}, {"language", "German"}, {"word", word}}, false},
        {u"word-form"_s, {{"_id", "6650b1a0c3d4e5f603c00002"}, {"type", "plural"}, {"language", "German"}, {"question", "das Kind"}, {"word", word}}, true},
        {u"conjugation"_s, {{"_id", "6650b1a0c3d4e5f603c00003"}, {"type", "presentTenseConjugation"}, {"language", "German"}, {"word", verb}}, true},
        {u"pronunciation"_s, {{"_id", "6650b1a0c3d4e5f603c00004"}, {"type", "multi"}, {"language", "German"},
                              {"question", "下面哪个单词中的元音 a 发长音？"}, {"answers", {"Tage", "matt", "Kasten", "Dank"}}}, true},
    };
}

} // namespace

class CardAudioGallery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        AppTheme::apply(*qApp);
        // This test creates its directory straight under the build tree and sets up nothing for
        // accounts or services, as the view draws from a prepared state alone.
        m_gallery = buildDirectory();
        QVERIFY(m_gallery.mkpath(u"gallery/card_audio"_s));
        QVERIFY(m_gallery.cd(u"gallery/card_audio"_s));
    }

    void audioControls()
    {
        // Four samples in two looks and two widths give 16 pictures.
        for (const Sample& sample : samples()) {
            for (const bool dark : {false, true}) {
                for (const bool wide : {false, true})
                    capture(sample, dark, wide);
            }
        }
    }

private:
    // Fills the view state by hand where the running page would get it from a controller, so no
    // answer is typed and no sound is played.
    void capture(const Sample& sample, bool dark, bool wide)
    {
        // The fixed seed repeats the same random sequence for each card, so prepared choices keep
        // their order from run to run and pictures can be compared.
        QRandomGenerator random(7);
        const Flashcard card(sample.card);
        FlashcardViewState state;
        state.loaded = true;
        state.dark = dark;
        state.card = card;
        // The pronunciation sample has no word of its own and falls back to one built from an
        // empty object.
        state.word = card.word().value_or(StudyWord(Json::object()));
        state.preparation = answers::prepareAnswer(&card, &random);
        state.choice = state.preparation.choice;
        state.keyboardReady = true;
        state.answered = sample.answered;
        // An answered sample counts as answered correctly.
        state.correct = sample.answered;
        // The three lists grow together, so that one index means the same row in each. value(0)
        // gives an empty text for a row without answers instead of failing.
        for (const ConjugationRow& row : state.preparation.rows) {
            state.rowAnswers << row.answers().value(0);
            state.rowResults << true;
            state.rowFeedback << row.answers().value(0);
        }
        // Names the speakers as enabled, so the view can offer them. A card shows those that fit
        // its kind.
        state.enabledActions = {u"questionSpeaker"_s, u"feedbackSpeaker"_s, u"rowSpeaker"_s, u"optionSpeaker"_s};

        NewCardPreviewView view;
        view.resize(wide ? 1000 : 420, 1000);
        view.render(state);
        view.show();
        // Lets the pending layout and style work run before the picture is taken.
        QCoreApplication::processEvents();
        const QString name = u"%1-%2-%3"_s.arg(sample.name, dark ? u"dark"_s : u"light"_s, wide ? u"wide"_s : u"narrow"_s);
        const QImage image = galleryShot(&view);
        // Separates a picture that could not be drawn from one that could not be written.
        QVERIFY(!image.isNull());
        QVERIFY(image.save(m_gallery.filePath(name + u".png"_s)));
    }

    QDir m_gallery;
};

QTEST_MAIN(CardAudioGallery)
#include "tst_gallery_card_audio.moc"
