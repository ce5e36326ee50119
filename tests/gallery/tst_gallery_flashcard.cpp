// Renders the flashcard page for one card of every kind (the demo service's mixed new-card batch),
// unanswered, answered right and answered wrong, in the light and dark looks, on a narrow and a
// wide window, into PNG files under <build>/gallery/flashcard/ for a reviewer to look at.
#include "core/json.h"
#include "core/theme/app_theme.h"
#include "features/study/flashcard/answers/accepted_answers.h"
#include "features/study/flashcard/answers/answer_matching.h"
#include "features/study/flashcard/answers/answer_preparation.h"
#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/flashcard/models/flashcard.h"
#include "features/study/flashcard/screens/conjugation_form.h"
#include "features/study/flashcard/screens/new_card_preview_view.h"

#include "support/gallery_support.h"
#include "support/label_fit.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;

namespace {


// The demo service's batch with one card of every kind.
QList<Flashcard> everyKind()
{
    // The compiler names this file relative to the build tree.
    const QString path = QFileInfo(buildDirectory(), QString::fromUtf8(__FILE__)).dir().filePath(
        u"../../tools/demo-service/data/next_tasks.json"_s);
    // A file that cannot be opened gives an empty list, as does a batch that is not found;
    // everyCardKind() turns either into a failure with a message.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const Json tasks = parseJson(file.readAll());
    for (const Json& task : tasks) {
        // Entries without a task object are passed over, and the batch is chosen by its id, so its
        // place in the file does not matter.
        const Json* element = jsonMember(task, "task");
        if (!element || jsonOptionalString(*element, "_id") != u"6650b1a0c3d4e5f601000201"_s)
            continue;
        QList<Flashcard> cards;
        // Keeps the order of the batch, which decides the number at the front of each picture's
        // name.
        for (const Json& card : task["flashcards"])
            cards << Flashcard(card);
        return cards;
    }
    return {};
}

// Tells a drawn page from a blank one by comparing every third pixel of every third row with the
// top left one; a single different sample is enough. At 420 pixels wide that is 140 samples a row.
// The image must not be empty, since its first pixel is read straight away.
bool hasSeveralColours(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

enum class Answer { none, right, wrong };

} // namespace

// everyCardKind() loads the batch and calls capture() for each combination. capture() builds a new
// state and view each time, and answerCard() turns that state into a checked one, so no picture
// depends on the one before it.
class FlashcardGallery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        AppTheme::apply(*qApp);
        const QString galleryError = prepareGallery(m_gallery);
        QVERIFY2(galleryError.isEmpty(), qPrintable(galleryError));
        QVERIFY(m_gallery.mkpath(u"flashcard"_s));
        QVERIFY(m_gallery.cd(u"flashcard"_s));
    }

    void everyCardKind()
    {
        const QList<Flashcard> cards = everyKind();
        // Also catches the empty list that everyKind() returns on failure, which would otherwise
        // let the test pass without a single picture.
        QVERIFY2(cards.size() >= 40, "the demo batch with every card kind is missing");
        int index = 0;
        for (const Flashcard& card : cards) {
            ++index;
            // Three answers, two looks and two widths make 12 pictures a card, so 40 cards give
            // 480.
            for (const Answer answer : {Answer::none, Answer::right, Answer::wrong}) {
                for (const bool dark : {false, true}) {
                    for (const bool wide : {false, true})
                        capture(card, index, answer, dark, wide);
                }
            }
        }
    }

private:
    void capture(const Flashcard& card, int index, Answer answer, bool dark, bool wide)
    {
        // A new generator with the same seed for each picture, so that whatever is drawn at random
        // for a card comes out alike in all of its pictures and in later runs.
        QRandomGenerator random(7);
        FlashcardViewState state;
        state.loaded = true;
        state.dark = dark;
        state.card = card;
        // A card without a word gets an empty one, so that answerCard() can dereference
        // state.word.
        state.word = card.word().value_or(StudyWord(Json::object()));
        state.remaining = 12;
        state.preparation = answers::prepareAnswer(&card, &random);
        state.choice = state.preparation.choice;
        state.gender = state.preparation.gender;
        state.keyboardReady = true;
        state.showKeyboard = true;
        state.showKeyboardAtTheEnd = false;
        state.hideAnswerFeedBack = false;
        state.previousCard = true;

        NewCardPreviewView view;
        view.resize(wide ? 1000 : 420, 1100);
        // Draws the unanswered card first; answerCard() then works on a view that already has its
        // fields.
        view.render(state);
        if (answer != Answer::none)
            answerCard(view, state, answer == Answer::right);
        view.show();
        QCoreApplication::processEvents();

        // The number is padded to two digits so that the files sort in batch order: the seventh
        // card's names start with 07 and can end in -unanswered-light-narrow.
        const QString name = u"%1-%2-%3-%4-%5"_s.arg(index, 2, 10, QLatin1Char('0'))
                                 .arg(answers::cardType(&card) + u'-' + answers::cardLanguage(&card))
                                 .arg(answer == Answer::none ? u"unanswered"_s
                                                             : answer == Answer::right ? u"right"_s : u"wrong"_s)
                                 .arg(dark ? u"dark"_s : u"light"_s)
                                 .arg(wide ? u"wide"_s : u"narrow"_s);
        const QImage image = galleryShot(&view);
        QVERIFY2(hasSeveralColours(image), qPrintable(name + u" is blank"_s));
        QVERIFY(image.save(m_gallery.filePath(name + u".png"_s)));
    }

    // Fills in the card's accepted answer (or a wrong one) and shows the card as checked.
    static void answerCard(NewCardPreviewView& view, FlashcardViewState& state, bool right)
    {
        // Points into the state itself, so state.card must not be replaced while this function
        // runs.
        const Flashcard* card = &*state.card;
        state.answered = true;
        state.correct = right;
        if (answers::conjugation(card)) {
            const auto& rows = state.preparation.rows;
            for (qsizetype i = 0; i < rows.size(); ++i) {
                // In the wrong variant the first row stays right, so one picture shows both
                // markings: three rows give right, wrong, wrong. The feedback is the row's first
                // accepted answer in either case.
                const QString text = right || i == 0 ? rows.at(i).answers().value(0) : u"falsch"_s;
                state.rowAnswers << text;
                state.rowResults << (right || i == 0);
                state.rowFeedback << rows.at(i).answers().value(0);
            }
            // The form's fields are filled after this render, from the answers collected above;
            // value(i) gives an empty text should there be more fields than answers.
            view.render(state);
            if (auto* form = view.conjugationForm()) {
                for (qsizetype i = 0; i < form->fields().size(); ++i)
                    form->fields().at(i)->setText(state.rowAnswers.value(i));
            }
        } else if (answers::multiCard(card)) {
            const QString correct = answers::choiceCorrect(card);
            state.choice = correct;
            // Takes the first option that differs from the correct one. If there is none, the
            // choice stays the correct one although the card is marked wrong.
            if (!right) {
                for (const QString& option : state.preparation.options) {
                    if (option != correct) {
                        state.choice = option;
                        break;
                    }
                }
            }
            state.answer = state.choice;
        } else if (answers::genderCard(card)) {
            const QStringList accepted = answers::answers(card, *state.word);
            // The wrong variant answers "don't know" instead of another gender, and so does a card
            // that has no accepted answer.
            state.gender = right && !accepted.isEmpty() ? accepted.front() : answers::kDontKnowGender.toString();
            state.answer = answers::genderLabel(card, state.gender);
        } else {
            const QStringList accepted = answers::answers(card, *state.word);
            // Keeps the first two characters and adds two letters, so "Haus" would become "Haxq".
            // With no accepted answer, value(0) is empty and the wrong text is just "xq".
            state.answer = right ? accepted.value(0) : accepted.value(0).left(2) + u"xq"_s;
            view.setAnswerText(state.answer);
        }
        view.render(state);
        // Set once more after the final render, so the picture shows the answer whatever rendering
        // did to the field. Conjugation and choice cards are left out, as their answers are shown
        // through the form and the options.
        if (!answers::conjugation(card) && !answers::choiceCard(card))
            view.setAnswerText(state.answer);
    }

    QDir m_gallery;
};

QTEST_MAIN(FlashcardGallery)
#include "tst_gallery_flashcard.moc"
