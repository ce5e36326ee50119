/*
 * Checks the flashcard answer widgets by rendering hand-built states and reading back texts,
 * focus, geometry, pixels and signals. Card JSON becomes a Flashcard, prepareAnswer derives its
 * rows or options, stateFor packs both into a view state, and render shows it; a test then changes
 * fields of that state and renders again. The view keeps widgets from one render to the next, so a
 * state for a new card also carries another cardGeneration. Focus, screen and layout tests need a
 * shown window, and many checks run the event loop first because part of the view's work may still
 * be posted.
 */
#include "features/study/answer_cards.h"

#include "core/theme/app_theme.h"
#include "features/study/flashcard/answers/answer_preparation.h"
#include "features/study/flashcard/screens/character_keyboard.h"
#include "features/study/flashcard/screens/choice_options.h"
#include "features/study/flashcard/screens/conjugation_form.h"
#include "features/study/flashcard/screens/new_card_preview_view.h"
#include "features/study/flashcard/screens/study_question_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QToolButton>
#include <QtTest>

using namespace qv;
using namespace qv::testing;
using namespace Qt::StringLiterals;

namespace {

// Six forms, each written with its pronoun. The form shows the pronoun as a label and expects just
// the verb in the field, so "du gehst" becomes the label "du" and the answer "gehst".
const QByteArray kGehen = R"({"_id":"c1","type":"presentTenseConjugation","language":"German","word":{"word":"gehen",
  "presentTenseConjugation":["ich gehe","du gehst","er/sie/es geht","wir gehen","ihr geht","sie/Sie gehen"]}})";

// Keeps the options' own order, so that a comparison checks the order as well as the texts.
QStringList optionLabels(const QList<StudyChoiceOption*>& options)
{
    QStringList labels;
    for (const auto* option : options)
        labels << option->labelText();
    return labels;
}

QList<QPushButton*> tailButtons(const NewCardPreviewView& view)
{
    // The answer actions stand in three boxes between the panels, each in its layout's order.
    QList<QPushButton*> buttons;
    // The view must have been rendered, since the boxes are used without a null check. Spacers
    // have no widget and panels or the keyboard are no QPushButton; the cast drops them all.
    for (const QString& name : {u"cardTail"_s, u"cardSkips"_s, u"cardTailEnd"_s}) {
        const QLayout* layout = view.findChild<QWidget*>(name)->layout();
        for (int i = 0; i < layout->count(); ++i) {
            if (auto* button = qobject_cast<QPushButton*>(layout->itemAt(i)->widget()))
                buttons << button;
        }
    }
    return buttons;
}

// Builds the state of a freshly loaded, unanswered card. The choice and gender suggested by the
// preparation are copied into the state, because the view takes the current selection from there.
FlashcardViewState stateFor(const Flashcard& card)
{
    FlashcardViewState state;
    state.loaded = true;
    state.card = card;
    state.word = activeWord(card);
    state.preparation = answers::prepareAnswer(&card);
    state.choice = state.preparation.choice;
    state.gender = state.preparation.gender;
    return state;
}

// The name goes into failure messages, so that a failing render can be told from the others of its
// series.
struct CardStep {
    const char* name;
    FlashcardViewState state;
};

// A card's steps in one look: new, answered, saving, the next card, and that one answered wrongly.
QList<CardStep> cardSteps(bool dark)
{
    const Flashcard first = cardFrom(R"({"_id":"c1","type":"word","language":"German","word":{"word":"Haus","meaningChinese":["房子"]}})");
    const Flashcard next = cardFrom(R"({"_id":"c2","type":"word","language":"German","word":{"word":"Baum","meaningChinese":["树"]}})");
    QList<CardStep> steps;
    FlashcardViewState state = stateFor(first);
    state.dark = dark;
    // Light steps use generations 0 and 1, dark ones 10 and 11. A view that goes through both
    // series therefore sees a changed generation at each new card, also at the switch from light
    // to dark.
    state.cardGeneration = dark ? 10 : 0;
    steps.append({"a new card", state});
    state.answered = state.correct = true;
    state.answer = u"Haus"_s;
    steps.append({"answered", state});
    // Saving keeps the answered state and adds a neutral notice and all three locks on top of it,
    // so the answer lines stay while the controls are blocked.
    state.statusText = u"正在保存…"_s;
    state.statusNeutral = true;
    state.locked = state.inputLocked = state.submitLocked = true;
    steps.append({"saving", state});
    FlashcardViewState following = stateFor(next);
    following.dark = dark;
    following.cardGeneration = state.cardGeneration + 1;
    steps.append({"the next card", following});
    // correct is left false, so "Bam" for "Baum" is shown as a wrong answer on the same card and
    // generation.
    following.answered = true;
    following.answer = u"Bam"_s;
    steps.append({"answered wrongly", following});
    return steps;
}

} // namespace

// Each slot builds its own cards and widgets, so the order of the tests does not matter to them;
// the slots ending in _data feed rows to the slot of the same name.
class TestAnswerControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conjugationRowsAndCopy();
    void conjugationResults();
    void rowsRightToLeft();
    void missingRows();
    void genderOptions_data();
    void genderOptions();
    void multiOptionTranscriptions();
    void keyboardInsertsAtTheCaret();
    void keyboardWritesIntoTheLastRow();
    void keyboardWrapsOnNarrowScreens();
    void beforeAnsweringOnlyTheListedControls();
    void narrowAndWide();
    void enterOnThePrimaryButtonOncePerPress();
    void darkQuestionColour();
    void plainQuestionKeepsNothingOfTheLast_data();
    void plainQuestionKeepsNothingOfTheLast();
    void appBarAndTheSwitch();
    void arrowsAndEnterOnChoiceCards();
    void lowerButtonsFollowTheState();
    void panelsBetweenTheAnswerActions();
    void buttonLooks();
    void rowFieldsKeepToThemselves();
    void statusLine();
    void repaintsWhatItChanged();
    void eachRenderPlacesEachChildOnce();
    void rendersOfOneTurnAreLaidOutOnceBeforeThePaint();
};

void TestAnswerControls::arrowsAndEnterOnChoiceCards()
{
    const Flashcard card = cardFrom(R"({"type":"gender","language":"German","word":{"word":"Tisch"}})");
    NewCardPreviewView view;
    view.resize(800, 900);
    view.show();
    view.render(stateFor(card));
    QSignalSpy genders(&view, &NewCardPreviewView::genderChanged);
    QSignalSpy submits(&view, &NewCardPreviewView::submitRequested);
    // "masculine" is already preselected on this card, and a click on it still reports a choice.
    // The keys below go to the primary button, not to the options: Down and Right each move one
    // on, from masculine over feminine to neuter, and Up goes one back.
    view.genderOptions()->options().at(0)->click();
    QCOMPARE(genders.size(), 1);
    QTest::keyClick(view.primaryButton(), Qt::Key_Down);
    QTest::keyClick(view.primaryButton(), Qt::Key_Right);
    QCOMPARE(view.genderOptions()->selected(), u"neuter"_s);
    QCOMPARE(genders.last().at(0).toString(), u"neuter"_s);
    QTest::keyClick(view.primaryButton(), Qt::Key_Up);
    QCOMPARE(view.genderOptions()->selected(), u"feminine"_s);
    QTest::keyClick(view.primaryButton(), Qt::Key_Return);
    QCOMPARE(submits.size(), 1);
}

void TestAnswerControls::conjugationRowsAndCopy()
{
    const Flashcard card = cardFrom(kGehen);
    const auto prepared = answers::prepareAnswer(&card);
    ConjugationForm form(&card, prepared.rows, false, true);
    form.show();
    QCOMPARE(form.fields().size(), 6);
    QVERIFY(form.copyButton());
    QList<QString> labels;
    for (const auto* label : form.findChildren<QLabel*>())
        labels << label->text();
    // A label with just the pronouns proves that "er/sie/es geht" was split and that the verb is
    // not given away.
    QVERIFY(labels.contains(u"er/sie/es"_s));

    // A blank first row copies nothing.
    form.fields().at(0)->setText(u"  "_s);
    QVERIFY(!form.copyFirstRow());
    // Conjugation rows start filled with the infinitive, so "gehen" here means that the row was
    // left untouched.
    QCOMPARE(form.fields().at(1)->text(), u"gehen"_s);

    form.fields().at(0)->setText(u"gehe"_s);
    form.copyButton()->click();
    // Row 0 is the source and is skipped. The caret of each filled row stands at the end, at
    // position 4 after "gehe", ready for the ending to be changed.
    for (int i = 1; i < 6; ++i) {
        QCOMPARE(form.fields().at(i)->text(), u"gehe"_s);
        QCOMPARE(form.fields().at(i)->cursorPosition(), 4);
    }
    // Nothing after a right answer; the button is disabled then.
    form.fields().at(0)->setText(u"geht"_s);
    // The first row was changed beforehand, so a copy that still worked would put "geht" into row
    // 1 instead of leaving "gehe". The direct call to copyFirstRow checks that the refusal does
    // not depend on the disabled button.
    form.setLocks(true, false, false);
    QVERIFY(!form.copyButton()->isEnabled());
    QVERIFY(!form.copyFirstRow());
    QCOMPARE(form.fields().at(1)->text(), u"gehe"_s);
    QVERIFY(form.fields().at(1)->isReadOnly());

    // Array cards have no copy.
    const Flashcard array = cardFrom(R"({"type":"array","language":"German","answers":["rot,blau,grün"]})");
    // The one answer string is split at its commas into three rows. These rows start empty, unlike
    // conjugation rows, which start with the infinitive.
    ConjugationForm arrayForm(&array, answers::prepareAnswer(&array).rows, false, true);
    QCOMPARE(arrayForm.fields().size(), 3);
    QVERIFY(!arrayForm.copyButton());
    QVERIFY(arrayForm.fields().at(0)->text().isEmpty());
}

void TestAnswerControls::conjugationResults()
{
    const Flashcard card = cardFrom(kGehen);
    const auto prepared = answers::prepareAnswer(&card);
    ConjugationForm form(&card, prepared.rows, false, true);
    // Only row 1 is wrong: "gest" where "gehst" is due. The lists for per-row verdicts and
    // feedback are left empty below, so the form has to judge the rows itself from the typed
    // texts.
    const QStringList typed{u"gehe"_s, u"gest"_s, u"geht"_s, u"gehen"_s, u"geht"_s, u"gehen"_s};
    ConjugationForm::Results results{true, typed, {}, {}, false};
    form.setResults(results);
    const auto lines = form.findChildren<QLabel*>(u"rowResult"_s);
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.at(0)->text(), u"答对了！正确答案：gehe"_s);
    QCOMPARE(lines.at(1)->text(), u"正确答案：gehst"_s);
    QVERIFY(!form.rowCorrect(1));
    const auto differences = form.findChildren<SafeTextView*>(u"rowDifference"_s);
    // A right row has nothing to compare, so six result lines go with a single difference view.
    // That view takes no focus, which keeps it out of the Tab order.
    QCOMPARE(differences.size(), 1);
    QVERIFY(differences.front()->toPlainText().startsWith(u"您的答案："_s));
    QCOMPARE(differences.front()->focusPolicy(), Qt::NoFocus);

    results.hideAnswerFeedBack = true;
    form.setResults(results);
    // The count is taken after a pass of the event loop, which leaves room for widgets that go
    // away through posted events. Hiding the feedback removes the difference view but keeps the
    // six result lines.
    QCoreApplication::processEvents();
    QCOMPARE(form.findChildren<SafeTextView*>(u"rowDifference"_s).size(), 0);
    QCOMPARE(form.findChildren<QLabel*>(u"rowResult"_s).size(), 6);

    // Array rows show the check's own feedback per row.
    const Flashcard array = cardFrom(R"({"type":"array","language":"German","answers":["rot,blau"]})");
    ConjugationForm arrayForm(&array, answers::prepareAnswer(&array).rows, false, true);
    // The answers of an array may come in another order: "blau" in row 0 is right although the
    // card lists "rot" first. The form must therefore use the verdicts and texts it is given;
    // comparing row by row would call row 0 wrong.
    arrayForm.setResults({true, {u"blau"_s, u"gelb"_s}, {true, false}, {u"blau"_s, u"rot"_s}, true});
    const auto arrayLines = arrayForm.findChildren<QLabel*>(u"rowResult"_s);
    QCOMPARE(arrayLines.at(0)->text(), u"答对了！正确答案：blau"_s);
    QCOMPARE(arrayLines.at(1)->text(), u"正确答案：rot"_s);
}

void TestAnswerControls::rowsRightToLeft()
{
    const Flashcard arabic = cardFrom(R"({"type":"pastTenseIndicativeConjugation","language":"Arabic","word":{"word":"كتب",
      "pastTenseIndicativeConjugation":["1","2","3","4","5","6","7","8","9","10","11","12","13","14"]}})");
    ConjugationForm form(&arabic, answers::prepareAnswer(&arabic).rows, false, true);
    QVERIFY(!form.fields().isEmpty());
    // On a conjugation card the language decides the direction, so digits used as forms still get
    // right-to-left fields.
    for (const auto* field : form.fields())
        QCOMPARE(field->layoutDirection(), Qt::RightToLeft);

    const Flashcard array = cardFrom(R"({"type":"array","language":"Arabic","answers":["أَحْمَرُ,red"]})");
    ConjugationForm arrayForm(&array, answers::prepareAnswer(&array).rows, false, true);
    // On an array card each row follows its own answer instead: the Arabic word runs right to
    // left, while "red" on the same Arabic card runs left to right.
    QCOMPARE(arrayForm.fields().at(0)->layoutDirection(), Qt::RightToLeft);
    QCOMPARE(arrayForm.fields().at(1)->layoutDirection(), Qt::LeftToRight);
}

void TestAnswerControls::missingRows()
{
    const Flashcard card = cardFrom(R"({"type":"presentTenseConjugation","language":"German","word":{"word":"gehen"}})");
    // With no rows, the form holds a single label with the notice and no field at all.
    ConjugationForm form(&card, {}, false, true);
    QVERIFY(form.fields().isEmpty());
    QCOMPARE(form.findChild<QLabel*>()->text(), u"动词变位数据不完整，请报错。"_s);

    NewCardPreviewView view;
    view.resize(800, 900);
    view.render(stateFor(card));
    // With no rows there is nothing to check, so submitting must be blocked in the whole view too,
    // not just left out of the form.
    QVERIFY(!view.primaryButton()->isEnabled());
}

void TestAnswerControls::genderOptions_data()
{
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("first");
    QTest::newRow("German") << QByteArray(R"({"type":"gender","language":"German","word":{"word":"Tisch"}})")
                            << QStringList{u"der"_s, u"die"_s, u"das"_s, u"I don't know 😔"_s} << u"masculine"_s;
    QTest::newRow("French") << QByteArray(R"({"type":"gender","language":"French","word":{"word":"maison"}})")
                            << QStringList{u"阳性"_s, u"阴性"_s, u"I don't know 😔"_s} << u"masculine"_s;
    // With hasHomonyms set, the labels are the three German articles even though the card is
    // French.
    QTest::newRow("French homonym")
        << QByteArray(R"({"type":"gender","language":"French","word":{"word":"livre","hasHomonyms":true}})")
        << QStringList{u"der"_s, u"die"_s, u"das"_s, u"I don't know 😔"_s} << u"masculine"_s;
    QTest::newRow("German auxiliary") << QByteArray(R"({"type":"auxiliaryVerb","language":"German","word":{"word":"gehen"}})")
                                      << QStringList{u"haben"_s, u"sein"_s, u"I don't know 😔"_s} << u"haben"_s;
    QTest::newRow("French auxiliary") << QByteArray(R"({"type":"auxiliaryVerb","language":"French","word":{"word":"aller"}})")
                                      << QStringList{u"avoir"_s, u"être"_s, u"I don't know 😔"_s} << u"avoir"_s;
    QTest::newRow("separable") << QByteArray(R"({"type":"isSeparable","language":"German","word":{"word":"aufstehen"}})")
                               << QStringList{u"是的"_s, u"不是"_s, u"I don't know 😔"_s} << u"true"_s;
}

void TestAnswerControls::genderOptions()
{
    QFETCH(QByteArray, card);
    QFETCH(QStringList, labels);
    QFETCH(QString, first);
    const Flashcard flashcard = cardFrom(card);
    const auto prepared = answers::prepareAnswer(&flashcard);
    // The preparation and the widget must agree: the suggested value is passed in, and it has to
    // come out again as the selected one.
    QCOMPARE(prepared.gender, first);
    GenderOptions options(&flashcard, prepared.gender);
    QCOMPARE(optionLabels(options.options()), labels);
    QCOMPARE(options.selected(), first);
    QSignalSpy chosen(&options, &GenderOptions::chosen);
    options.options().at(1)->click();
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(options.selected(), options.options().at(1)->value());
    QVERIFY(options.moveSelection(1));
    QCOMPARE(options.selected(), options.options().at(2)->value());
    // Once choosing is blocked, a click on option 0 is ignored and the selection stays at option
    // 2.
    options.setChoosable(false);
    options.options().at(0)->click();
    QCOMPARE(options.selected(), options.options().at(2)->value());
}

void TestAnswerControls::multiOptionTranscriptions()
{
    const Flashcard card = cardFrom(R"({"type":"multi","language":"German","question":"哪个元音发长音？","answers":["Tage","<i>matt</i>","Quux"]})");
    const QStringList options{u"Tage"_s, u"<i>matt</i>"_s, u"Quux"_s, u"xxxxxx"_s};
    MultiOptions before(&card, options, u"Tage"_s, false);
    QVERIFY(before.transcriptions().isEmpty());
    QCOMPARE(optionLabels(before.options()).last(), u"I don't know 😔"_s);
    QCOMPARE(optionLabels(before.options()).at(1), u"matt"_s);

    MultiOptions after(&card, options, u"Tage"_s, true);
    QCOMPARE(after.transcriptions().size(), 3);
    QCOMPARE(after.transcriptions().at(0)->text(), u"[ˈta:gə]"_s);
    QCOMPARE(after.transcriptions().at(1)->text(), u"[mat]"_s);
    QVERIFY(after.transcriptions().at(2)->text().isEmpty());
    QCOMPARE(after.speakers().size(), 3);
    QCOMPARE(after.speakers().at(0)->toolTip(), u"播放音频"_s);

    const Flashcard underline = cardFrom(R"({"type":"multi-underline","language":"German","question":"发音 xxxx","answers":["Tage","Tage->x"]})");
    // A multi-underline card shows no transcriptions even after the answer, although "Tage" has
    // one on the card above.
    MultiOptions underlined(&underline, {u"Tage"_s, u"xxxxxx"_s}, u"Tage"_s, true);
    QVERIFY(underlined.transcriptions().isEmpty());
}

void TestAnswerControls::keyboardInsertsAtTheCaret()
{
    const Flashcard card = cardFrom(R"({"type":"word","language":"German","word":{"word":"Haus","meaningChinese":["房子"]}})");
    FlashcardViewState state = stateFor(card);
    state.keyboardReady = true;
    state.showKeyboard = true;
    state.showKeyboardAtTheEnd = false;
    NewCardPreviewView view;
    view.resize(800, 900);
    view.show();
    view.render(state);
    CharacterKeyboard* keyboard = view.characterKeyboard();
    QVERIFY(keyboard);
    QCOMPARE(keyboard->keys().size(), 14);
    // Keys must not take the focus, or a press would pull the caret out of the field being
    // written.
    QCOMPARE(keyboard->keys().front()->focusPolicy(), Qt::NoFocus);
    view.answerLine()->setText(u"Hus"_s);
    view.answerLine()->setCursorPosition(1);
    // Finds a key by its label and gives null when there is none, so a label used below has to be
    // on the German keyboard.
    const auto key = [&](const QString& label) {
        for (auto* button : keyboard->keys()) {
            if (button->text() == label)
                return button;
        }
        return static_cast<QToolButton*>(nullptr);
    };
    // The character goes in at the caret, not at the end: "Hus" with the caret at 1 becomes
    // "Häus", and the caret moves on to 2.
    key(u"ä"_s)->click();
    QCOMPARE(view.answerLine()->text(), u"Häus"_s);
    QCOMPARE(view.answerLine()->cursorPosition(), 2);
    view.answerLine()->setText(u"a"_s);
    // The diaeresis key changes the letter before the caret instead of adding a character. setText
    // leaves the caret at the end, so the "a" becomes "ä".
    key(u"¨"_s)->click();
    QCOMPARE(view.answerLine()->text(), u"ä"_s);

    // After a right answer every key is disabled and nothing is written.
    state.answered = state.correct = true;
    view.render(state);
    QVERIFY(!view.characterKeyboard()->keys().front()->isEnabled());
    // Called directly, past the disabled keys, to check that the view itself refuses to write once
    // the answer is right.
    view.insertCharacter(u"ß"_s);
    QCOMPARE(view.answerLine()->text(), u"ä"_s);

    // Before the answer, only the input's lock changes: the keys follow it, both ways.
    state.answered = state.correct = false;
    state.cardGeneration = 2;
    view.render(state);
    QVERIFY(view.characterKeyboard()->keys().front()->isEnabled());
    // Going from locked to unlocked matters as much as the reverse: a keyboard that only ever
    // disabled its keys would pass the first round and fail the second.
    for (const bool locked : {true, false}) {
        state.inputLocked = locked;
        view.render(state);
        QCOMPARE(view.characterKeyboard()->keys().front()->isEnabled(), !locked);
    }

    // Meaning cards never show it.
    const Flashcard meaning = cardFrom(R"({"type":"meaningChinese","language":"German","word":{"word":"Haus"}})");
    FlashcardViewState other = stateFor(meaning);
    other.keyboardReady = other.showKeyboard = true;
    other.cardGeneration = 1;
    // The flags ask for the keyboard, so it is the card type that keeps it away. The loop runs
    // before the check in case the former keyboard is removed through a posted event.
    view.render(other);
    QCoreApplication::processEvents();
    QVERIFY(!view.findChild<CharacterKeyboard*>());
}

void TestAnswerControls::keyboardWritesIntoTheLastRow()
{
    const Flashcard card = cardFrom(kGehen);
    FlashcardViewState state = stateFor(card);
    state.keyboardReady = state.showKeyboard = true;
    NewCardPreviewView view;
    view.resize(800, 900);
    view.show();
    // Focus changes only take effect in a window that is really shown, and the row index below
    // follows the focus.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.render(state);
    ConjugationForm* form = view.conjugationForm();
    QVERIFY(form);
    form->fields().at(2)->setFocus();
    QTRY_COMPARE(form->rowIndex(), 2);
    // The focus leaves the rows on purpose. The form has to remember row 2 as the last one used,
    // so that "é" lands there after "g" and row 0 keeps its "gehen".
    view.primaryButton()->setFocus();
    form->fields().at(2)->setText(u"g"_s);
    view.insertCharacter(u"é"_s);
    QCOMPARE(form->fields().at(2)->text(), u"gé"_s);
    QCOMPARE(form->fields().at(0)->text(), u"gehen"_s);
}

void TestAnswerControls::keyboardWrapsOnNarrowScreens()
{
    // The flag is the wide layout. Thirteen French keys at 7 per line make lines of 7 and 6 when
    // narrow and one line of 13 when wide; the Arabic ones are not wrapped even when narrow.
    QCOMPARE(CharacterKeyboard::keysPerLine(u"French"_s, false, 13), 7);
    QCOMPARE(CharacterKeyboard::keysPerLine(u"French"_s, true, 13), 13);
    QCOMPARE(CharacterKeyboard::keysPerLine(u"German"_s, false, 7), 7);
    QCOMPARE(CharacterKeyboard::keysPerLine(u"Arabic"_s, false, 13), 13);
    CharacterKeyboard arabic(u"Arabic"_s, false);
    // The Arabic keyboard closes with its two editing keys, "Space" and then "Delete".
    QCOMPARE(arabic.keys().last()->text(), u"Delete"_s);
    QCOMPARE(arabic.keys().at(arabic.keys().size() - 2)->text(), u"Space"_s);
}

void TestAnswerControls::beforeAnsweringOnlyTheListedControls()
{
    const Flashcard card = cardFrom(R"({"_id":"c9","type":"word","language":"English","word":{"word":"apple","meaningChinese":["苹果"]}})");
    FlashcardViewState state = stateFor(card);
    state.review = true;
    state.manage = true;
    state.previousCard = true;
    NewCardPreviewView view;
    view.resize(800, 900);
    view.render(state);
    QStringList names;
    for (const auto* button : tailButtons(view))
        names << button->objectName();
    // None of the buttons that depend on an answer may exist yet, and neither may the solution's
    // label, since either could give the answer away.
    QCOMPARE(names.join(u' '), u"cardReport postponeType chooseReviewType previousCard"_s);
    QVERIFY(!view.findChild<QWidget*>(u"correctAnswer"_s));
    QCOMPARE(view.primaryButton()->text(), u"提交（回车键）"_s);

    // After a wrong answer: the answer lines, the answer actions and the word skip.
    state.answered = true;
    state.answer = u"aple"_s;
    state.hideAnswerFeedBack = false;
    state.canRestartCard = true;
    view.render(state);
    // Lets posted work finish before the buttons are listed again, so the list shows the settled
    // state.
    QCoreApplication::processEvents();
    names.clear();
    for (const auto* button : tailButtons(view))
        names << button->objectName();
    QCOMPARE(names.join(u' '), u"wordInfo restart showOriginal postpone42 mastered cardReport skipWordCards "
                               u"postponeType chooseReviewType previousCard"_s);
    // "restart" follows its own flag, canRestartCard, whereas "mastered" follows enabledActions,
    // which is still empty here. A button can thus be present and yet disabled.
    QVERIFY(view.findChild<QPushButton*>(u"restart"_s)->isEnabled());
    QVERIFY(!view.findChild<QPushButton*>(u"mastered"_s)->isEnabled());
    QCOMPARE(view.findChild<QLabel*>(u"correctAnswer"_s)->text(), u"正确答案：“apple”"_s);
    QVERIFY(view.findChild<SafeTextView*>(u"wrongAnswer"_s)->toPlainText().startsWith(u"您的答案："_s));
    QCOMPARE(view.findChild<QLabel*>(u"categoryLine"_s)->isVisible(), false);
}

void TestAnswerControls::narrowAndWide()
{
    const Flashcard card = cardFrom(R"({"type":"word","language":"German","word":{"word":"Haus","meaningChinese":["房子"]}})");
    NewCardPreviewView view;
    // 600 is the last narrow width and 601 the first wide one. The fonts of the title and the
    // answer field must change with the resize alone, with no new render in between.
    view.resize(600, 800);
    view.show();
    view.render(stateFor(card));
    QVERIFY(!view.wide());
    QVERIFY(view.findChild<QLabel*>(u"cardTitle"_s)->styleSheet().contains(u"font-size:24px"_s));
    QVERIFY(view.answerLine()->styleSheet().contains(u"font-size:22px"_s));
    view.resize(601, 800);
    QVERIFY(view.wide());
    QVERIFY(view.findChild<QLabel*>(u"cardTitle"_s)->styleSheet().contains(u"font-size:30px"_s));
    QVERIFY(view.answerLine()->styleSheet().contains(u"font-size:26px"_s));
}

void TestAnswerControls::enterOnThePrimaryButtonOncePerPress()
{
    const Flashcard card = cardFrom(R"({"type":"word","language":"German","word":{"word":"Haus","meaningChinese":["房子"]}})");
    FlashcardViewState state = stateFor(card);
    state.answered = state.correct = true;
    NewCardPreviewView view;
    view.resize(800, 900);
    view.render(state);
    QSignalSpy submits(&view, &NewCardPreviewView::submitRequested);
    // A held key arrives as one press, some auto-repeats and a release. Only the press may submit;
    // if repeats counted too, holding Enter would run on through the following cards.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(view.primaryButton(), &press);
    QCoreApplication::sendEvent(view.primaryButton(), &repeat);
    QCoreApplication::sendEvent(view.primaryButton(), &repeat);
    QCoreApplication::sendEvent(view.primaryButton(), &release);
    QCOMPARE(submits.size(), 1);
    QCOMPARE(view.primaryButton()->text(), u"下一题（回车键）"_s);

    // Not on choice cards, nor before a right answer.
    state.correct = false;
    // The same button after a wrong answer: Enter on the keypad, a different key code from Return,
    // must not move on, so the count stays at 1.
    view.render(state);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    QCoreApplication::sendEvent(view.primaryButton(), &again);
    QCOMPARE(submits.size(), 1);
}

void TestAnswerControls::darkQuestionColour()
{
    StudyQuestionView view;
    // The colour is written in mixed case and with !important, so a plain search for "color:red"
    // would miss it. In the dark look the red has to be replaced by a paler one.
    view.setQuestion(u"<span style=\"COLOR: Red !important\">rot</span>"_s, Qt::white, true, 26);
    QVERIFY(view.showsHtml());
    QTextCursor cursor(view.document());
    // A cursor's charFormat describes the character before it, so position 1 reads the format of
    // the "r".
    cursor.setPosition(1);
    QCOMPARE(cursor.charFormat().foreground().color(), QColor(0xFFD88B78));

    view.setQuestion(u"Tom & Jerry"_s, Qt::white, true, 26);
    // A lone ampersand does not make the text HTML; it has to show as typed.
    QVERIFY(!view.showsHtml());
    QCOMPARE(view.toPlainText(), u"Tom & Jerry"_s);
    QCOMPARE(view.document()->begin().blockFormat().alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
}

namespace {

// Everything a question's document holds: its style sheet, its frame, and each block's and
// fragment's text and formats.
QStringList documentParts(const QTextDocument& document)
{
    // properties() gives a map sorted by property id, so equal formats always give equal strings,
    // whatever order they were set in.
    const auto properties = [](const QTextFormat& format) {
        QStringList out;
        const auto all = format.properties();
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            out << u"%1=%2"_s.arg(it.key()).arg(QDebug::toString(it.value()));
        return out.join(u' ');
    };
    QStringList parts{document.defaultStyleSheet(), properties(document.rootFrame()->frameFormat())};
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        parts << u"block "_s + properties(block.blockFormat()) + u" / "_s + properties(block.charFormat());
        // A fragment is a run of text with one format, so text that is split up differently also
        // makes the lists differ.
        for (auto it = block.begin(); !it.atEnd(); ++it)
            parts << it.fragment().text() + u": "_s + properties(it.fragment().charFormat());
    }
    return parts;
}

} // namespace

// A plain question shows its text bold, at its size and colour, centred, whatever the card before
// showed: the view's document is then as a new view's.
void TestAnswerControls::plainQuestionKeepsNothingOfTheLast_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("dark");
    // An empty first column means that no question came before, which makes this row the control:
    // two new views must agree with each other.
    QTest::newRow("nothing") << QString() << false;
    QTest::newRow("HTML with its own formats")
        << u"<p align=\"right\" style=\"margin:12px\"><i><a href=\"x\">das</a></i> <u>Haus</u></p><ul><li>eins</li></ul>"_s
        << false;
    QTest::newRow("HTML in the dark") << u"<span style=\"color:red; font-size:40px\">rot</span>"_s << true;
    QTest::newRow("another plain question") << u"ein\nzwei"_s << false;
}
void TestAnswerControls::plainQuestionKeepsNothingOfTheLast()
{
    QFETCH(QString, before);
    QFETCH(bool, dark);
    // The line break makes two blocks, and the "<" checks that a bare comparison sign is not taken
    // for a tag.
    const QString question = u"der Tisch\ndie Tische (2 < 3)"_s;
    const QColor colour(0x1f2933);
    StudyQuestionView fresh;
    fresh.setQuestion(question, colour, dark, 22);
    QVERIFY(!fresh.showsHtml());
    QCOMPARE(fresh.toPlainText(), question);
    // The new view is checked on its own first. Otherwise the comparison below could pass with
    // both documents wrong in the same way.
    for (QTextBlock block = fresh.document()->begin(); block.isValid(); block = block.next()) {
        QCOMPARE(block.blockFormat().alignment(), Qt::AlignHCenter);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            QCOMPARE(format.fontWeight(), int(QFont::Bold));
            QCOMPARE(format.property(QTextFormat::FontPixelSize).toInt(), 22);
            QCOMPARE(format.foreground().color(), colour);
        }
    }

    StudyQuestionView view;
    // The question before uses red and 26 pixels, where the last one uses another colour and 22,
    // so a size or colour left over would show up.
    if (!before.isEmpty())
        view.setQuestion(before, Qt::red, dark, 26);
    view.setQuestion(question, colour, dark, 22);
    QCOMPARE(documentParts(*view.document()), documentParts(*fresh.document()));
    // The height depends on the layout and not just on the formats, so margins or a cached size
    // left from the former question would show here.
    QCOMPARE(view.heightForWidth(300), fresh.heightForWidth(300));
}

// One app bar: the back arrow, "学习" and the switch, left to right. The switch flips the look and
// reports it; the card's scroll bar follows (a light thumb on the dark page, a dark one on the light).
void TestAnswerControls::appBarAndTheSwitch()
{
    // The app's style sheet draws the scroll bars.
    qApp->setStyleSheet(AppTheme::styleSheet());
    // A failed check returns from the function at once; the guard still takes the style sheet off,
    // which would otherwise change the looks and sizes in later tests.
    const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    const Flashcard card = cardFrom(R"({"type":"word","language":"German","word":{"word":"Haus","meaningChinese":["房子"]}})");
    NewCardPreviewView view;
    // The low height makes the card taller than its window, so that the scroll bar appears.
    view.resize(700, 360);
    view.render(stateFor(card));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* back = view.findChild<QAbstractButton*>(u"studyPageBack"_s);
    auto* title = view.findChild<QLabel*>(u"pageTitle"_s);
    auto* toggle = view.findChild<QPushButton*>(u"themeSwitch"_s);
    QVERIFY(back && title && toggle);
    QCOMPARE(back->toolTip(), u"返回"_s);
    QCOMPARE(title->text(), u"学习"_s);
    QCOMPARE(back->parentWidget(), toggle->parentWidget());
    QVERIFY(back->geometry().right() < title->geometry().left());
    QVERIFY(title->geometry().right() < toggle->geometry().left());
    QCOMPARE(view.findChildren<QLabel*>(u"pageTitle"_s).size(), 1);

    auto* bar = view.findChild<QScrollArea*>(u"cardScroll"_s)->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    // The thumb's and the track's brightness: the thumb at the top (value 0), the track at the end.
    const auto thumbOverTrack = [bar] {
        QCoreApplication::processEvents();
        const QImage image = bar->grab().toImage();
        const int x = image.width() / 2;
        // Compares grey values in the middle column, one near the top and one three pixels from
        // the end. A negative result means a thumb darker than its track, as on the light page;
        // the margin of 30 rules out mere shading.
        return qGray(image.pixel(x, image.height() / 20)) - qGray(image.pixel(x, image.height() - 3));
    };
    QVERIFY(thumbOverTrack() < -30);
    QSignalSpy toggled(&view, &NewCardPreviewView::darkToggled);
    QCOMPARE(toggle->text(), u"☾ 深色护眼"_s);
    // The view flips its look by itself on the click, with no render from outside. The label names
    // the look that the switch leads to, not the present one.
    toggle->click();
    QCOMPARE(toggle->text(), u"☀ 浅色模式"_s);
    QCOMPARE(toggled.size(), 1);
    QCOMPARE(toggled.at(0).at(0).toBool(), true);
    QVERIFY(thumbOverTrack() > 30);
    toggle->click();
    QCOMPARE(toggled.at(1).at(0).toBool(), false);
    QVERIFY(thumbOverTrack() < -30);
}

// The buttons below the answer are kept from one render to the next: they follow what the
// screen offers, come and go with the answer, and stay in their order.
void TestAnswerControls::lowerButtonsFollowTheState()
{
    const Flashcard card = cardFrom(R"({"_id":"c9","type":"word","language":"English","word":{"word":"apple","meaningChinese":["苹果"]}})");
    FlashcardViewState state = stateFor(card);
    state.previousCard = true;
    NewCardPreviewView view;
    view.resize(800, 900);
    view.show();
    view.render(state);
    // Hidden buttons are marked and not left out, so a button that is merely hidden instead of
    // removed fails the comparison.
    const auto names = [&view] {
        QStringList shown;
        for (const auto* button : tailButtons(view))
            shown << button->objectName() + (button->isVisible() ? QString() : u"(hidden)"_s);
        return shown.join(u' ');
    };
    QCOMPARE(names(), u"cardReport previousCard"_s);

    state.answered = state.correct = true;
    state.answer = u"apple"_s;
    view.render(state);
    // There is no "restart" after a right answer; it joins the list further down, where the answer
    // is wrong.
    QCOMPARE(names(), u"wordInfo showOriginal postpone42 mastered cardReport skipWordCards previousCard"_s);
    QVERIFY(!view.findChild<QPushButton*>(u"mastered"_s)->isEnabled());
    QCOMPARE(view.findChild<QLabel*>(u"correctAnswer"_s)->text(), u"答对了！正确答案：“apple”"_s);

    // Only what the screen offers changes: the buttons follow.
    state.enabledActions = {u"mastered"_s, u"previousCard"_s};
    view.render(state);
    QVERIFY(view.findChild<QPushButton*>(u"mastered"_s)->isEnabled());
    QVERIFY(view.findChild<QPushButton*>(u"previousCard"_s)->isEnabled());
    QVERIFY(!view.findChild<QPushButton*>(u"cardReport"_s)->isEnabled());
    // The answer line is reused by a second render of the same card. A second label of that name
    // would mean that it had been added again.
    QCOMPARE(view.findChildren<QLabel*>(u"correctAnswer"_s).size(), 1);

    // The next card: the answer's lines and buttons go, the rest stays in its order.
    state.cardGeneration = 1;
    state.answered = state.correct = false;
    state.answer.clear();
    state.enabledActions.clear();
    view.render(state);
    // The event loop has not run since the last render, so the old buttons must have left the view
    // at once; a button merely waiting for its deletion would still be found below.
    QCOMPARE(names(), u"cardReport previousCard"_s);
    QVERIFY(!view.findChild<QWidget*>(u"correctAnswer"_s));
    QVERIFY(!view.findChild<QPushButton*>(u"previousCard"_s)->isEnabled());
    for (const QString& gone : {u"wordInfo"_s, u"showOriginal"_s, u"postpone42"_s, u"mastered"_s, u"skipWordCards"_s})
        QVERIFY2(!view.findChild<QPushButton*>(gone), qPrintable(gone));

    // That card answered too, before the loop ran: the answer's buttons are back, each once, with
    // this card's texts and offers, and a press names its action.
    state.answered = true;
    state.answer = u"apples"_s;
    state.openingOriginal = true;
    state.enabledActions = {u"postpone42"_s};
    view.render(state);
    QCOMPARE(names(), u"wordInfo restart showOriginal postpone42 mastered cardReport skipWordCards previousCard"_s);
    QCOMPARE(view.findChildren<QPushButton*>(u"postpone42"_s).size(), 1);
    // openingOriginal changes the button's text while the original is being opened.
    QCOMPARE(view.findChild<QPushButton*>(u"showOriginal"_s)->text(), u"正在打开……"_s);
    QVERIFY(view.findChild<QPushButton*>(u"postpone42"_s)->isEnabled());
    QVERIFY(!view.findChild<QPushButton*>(u"mastered"_s)->isEnabled());

    // Saving locks the card and takes the offers away, and gives them back: the same buttons
    // follow, "restart" with the card's own flag.
    auto* restart = view.findChild<QPushButton*>(u"restart"_s);
    QVERIFY(restart);
    for (const bool saving : {true, false}) {
        state.locked = saving;
        state.canRestartCard = !saving;
        state.enabledActions = saving ? QSet<QString>{} : QSet<QString>{u"mastered"_s, u"cardReport"_s};
        view.render(state);
        // Comparing the pointers proves that the button was kept and not rebuilt, which would lose
        // the focus or a press in progress. "restart" is enabled by canRestartCard alone, as it is
        // missing from enabledActions in both rounds.
        QCOMPARE(view.findChild<QPushButton*>(u"restart"_s), restart);
        QCOMPARE(restart->isEnabled(), !saving);
        QCOMPARE(view.findChild<QPushButton*>(u"mastered"_s)->isEnabled(), !saving);
        QCOMPARE(view.findChild<QPushButton*>(u"cardReport"_s)->isEnabled(), !saving);
        QVERIFY(!view.findChild<QPushButton*>(u"postpone42"_s)->isEnabled());
    }
    QCOMPARE(names(), u"wordInfo restart showOriginal postpone42 mastered cardReport skipWordCards previousCard"_s);
    state.enabledActions = {u"postpone42"_s};
    view.render(state);
    QSignalSpy actions(&view, &NewCardPreviewView::actionRequested);
    view.findChild<QPushButton*>(u"postpone42"_s)->click();
    // The signal is counted after the loop has run, so it may be sent from a posted event. The
    // size of 1 also rules out a second connection made by one of the many renders.
    QCoreApplication::processEvents();
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions.at(0).at(0).toString(), u"postpone42"_s);
}

// The notes panel at the end stands among the answer actions after "显示原文", the examples
// after the two skips and before the report; the character keyboard at the end closes the card.
void TestAnswerControls::panelsBetweenTheAnswerActions()
{
    const Flashcard card = cardFrom(R"({"_id":"c9","type":"word","language":"German","word":{"word":"Haus","meaningChinese":["房子"]}})");
    FlashcardViewState state = stateFor(card);
    state.previousCard = true;
    state.answered = true;
    state.answer = u"Hau"_s;
    state.keyboardReady = state.showKeyboard = state.showKeyboardAtTheEnd = true;
    NewCardPreviewView view;
    view.resize(800, 900);
    view.render(state);
    // Stand-ins for the panels that their features put into the boxes.
    for (const auto& [box, name] : {std::pair{u"actionPanels"_s, u"notes"_s}, std::pair{u"examplePanels"_s, u"examples"_s}}) {
        // Passing the box as the parent does not place the label in its layout; addWidget does
        // that, and the order check below walks the layouts.
        auto* panel = new QLabel(name, view.findChild<QWidget*>(box));
        panel->setObjectName(name);
        panel->parentWidget()->layout()->addWidget(panel);
    }
    const QStringList boxes{u"upperPanels"_s, u"cardTail"_s, u"actionPanels"_s, u"cardSkips"_s, u"examplePanels"_s,
                            u"cardTailEnd"_s};
    QStringList order;
    // Walks the card's column from the primary button down and replaces each known box by its
    // contents. The result is the order a reader sees, however the buttons and panels are spread
    // over the boxes.
    const QLayout* column = view.primaryButton()->parentWidget()->layout();
    for (int i = column->indexOf(view.primaryButton()); i < column->count(); ++i) {
        QWidget* widget = column->itemAt(i)->widget();
        if (!widget || !boxes.contains(widget->objectName())) {
            // An item without a widget adds an empty name, which would show as a double space in
            // the joined text and fail the comparison.
            order << (widget ? widget->objectName() : QString());
            continue;
        }
        for (int j = 0; j < widget->layout()->count(); ++j) {
            QWidget* inner = widget->layout()->itemAt(j)->widget();
            order << (qobject_cast<CharacterKeyboard*>(inner) ? u"keyboard"_s : inner->objectName());
        }
    }
    QCOMPARE(order.join(u' '), u"primary wordInfo restart showOriginal notes postpone42 mastered examples cardReport "
                               u"previousCard keyboard"_s);
}

namespace {

// The colour of a button's face, away from its text and rounded corners.
QColor faceOf(QWidget* button)
{
    // Six pixels in from the left edge, at half height: past the border but before the text
    // begins.
    return button->grab().toImage().pixelColor(6, button->height() / 2);
}

} // namespace

// A disabled action keeps its colours; the primary button is taller before the answer and, in
// the dark look, slate grey after a wrong answer, teal before it and after a right one.
void TestAnswerControls::buttonLooks()
{
    const Flashcard card = cardFrom(R"({"_id":"c9","type":"word","language":"German","word":{"word":"Haus","meaningChinese":["房子"]}})");
    FlashcardViewState state = stateFor(card);
    state.dark = true;
    NewCardPreviewView view;
    view.resize(800, 900);
    view.show();
    view.render(state);
    QCoreApplication::processEvents();
    const int heightBefore = view.primaryButton()->height();
    // The teal is taken from the view itself and compared with the right answer's button later, so
    // the test needs no fixed colour value.
    const QColor tealBefore = faceOf(view.primaryButton());

    state.answered = true;
    state.answer = u"Hau"_s;
    state.enabledActions = {u"postpone42"_s};
    view.render(state);
    QCoreApplication::processEvents();
    auto* postpone = view.findChild<QPushButton*>(u"postpone42"_s);
    auto* mastered = view.findChild<QPushButton*>(u"mastered"_s);
    // One of the two buttons must be disabled for the comparison of their faces to mean anything.
    QVERIFY(postpone->isEnabled() && !mastered->isEnabled());
    QCOMPARE(faceOf(mastered), faceOf(postpone));
    QVERIFY(view.primaryButton()->height() < heightBefore);
    const QColor slate = faceOf(view.primaryButton());
    // The saturation limit tells a grey from the teal without naming an exact shade.
    QVERIFY2(slate.hsvSaturationF() < 0.35, qPrintable(slate.name()));

    state.correct = true;
    state.answer = u"Haus"_s;
    view.render(state);
    QCoreApplication::processEvents();
    QCOMPARE(faceOf(view.primaryButton()), tealBefore);
}

// "重新连接" stands below the status text and can be read on the panel; "正在保存…" is no error.
void TestAnswerControls::statusLine()
{
    const Flashcard card = cardFrom(R"({"_id":"c9","type":"word","language":"German","word":{"word":"Haus"}})");
    for (const bool dark : {false, true}) {
        FlashcardViewState state = stateFor(card);
        state.dark = dark;
        state.statusText = u"学习暂不可用，请检查登录或学习队列状态。"_s;
        state.showReconnect = true;
        NewCardPreviewView view;
        view.resize(800, 900);
        view.show();
        view.render(state);
        QCoreApplication::processEvents();
        auto* status = view.findChild<QLabel*>(u"status"_s);
        auto* reconnect = view.findChild<QPushButton*>(u"reconnect"_s);
        QVERIFY(reconnect->isVisible());
        // Both points are mapped into the view, so they can be compared whatever the two widgets'
        // parents are: the button's top must not lie above the label's bottom.
        QVERIFY(reconnect->mapTo(&view, QPoint(0, 0)).y() >= status->mapTo(&view, QPoint(0, status->height())).y());
        // The text stands out from what is behind it.
        const QImage image = reconnect->grab().toImage();
        // Starts from the opposite ends, so that the first pixel sets both values. A spread of
        // more than 0.3 in brightness means that the text can be told from the button's ground in
        // either look.
        double darkest = 1, lightest = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const double v = image.pixelColor(x, y).valueF();
                darkest = std::min(darkest, v);
                lightest = std::max(lightest, v);
            }
        }
        QVERIFY2(lightest - darkest > 0.3, qPrintable(u"%1 … %2"_s.arg(darkest).arg(lightest)));
        const QColor error = status->palette().color(status->foregroundRole());

        state.statusText = u"正在保存…"_s;
        state.statusNeutral = true;
        state.showReconnect = false;
        view.render(state);
        // A changed style reaches the palette when the label is polished, so this is forced before
        // the colour is read.
        status->ensurePolished();
        QVERIFY(status->palette().color(status->foregroundRole()) != error);
    }
}

// Tab goes from row field to row field only, past the result lines and their speakers; a click
// beside a row field takes its focus; while the input method composes in a row, neither the copy
// of the first row nor a key of the character keyboard writes into the rows.
void TestAnswerControls::rowFieldsKeepToThemselves()
{
    const Flashcard array = cardFrom(R"({"type":"array","language":"German","answers":["rot,blau,grün"]})");
    ConjugationForm arrayForm(&array, answers::prepareAnswer(&array).rows, false, true);
    arrayForm.show();
    // Key events are sent to the application's focus widget, which exists only while a window is
    // active.
    QApplication::setActiveWindow(&arrayForm);
    arrayForm.setResults({true, {u"rot"_s, u"gelb"_s, u"grün"_s}, {true, false, true}, {u"rot"_s, u"blau"_s, u"grün"_s}, true});
    QVERIFY(!arrayForm.findChildren<QToolButton*>(u"rowSpeaker"_s).isEmpty());
    arrayForm.fields().at(0)->setFocus();
    QStringList visited;
    // Four presses for three fields, starting in row 0: the focus goes to rows 1, 2, 0 and 1, so
    // the way back from the last field to the first is covered too.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, QStringList(4, u"rowField"_s));

    const Flashcard card = cardFrom(kGehen);
    FlashcardViewState state = stateFor(card);
    state.preparation = answers::prepareAnswer(&card);
    state.keyboardReady = state.showKeyboard = true;
    NewCardPreviewView view;
    view.resize(800, 900);
    view.show();
    QApplication::setActiveWindow(&view);
    view.render(state);
    ConjugationForm* form = view.conjugationForm();
    QTRY_VERIFY(form->isVisible());
    QLineEdit* second = form->fields().at(1);
    second->setFocus();
    QTRY_VERIFY(second->hasFocus());
    QWidget* panel = view.primaryButton()->parentWidget();
    // The point lies at the panel's left edge, four pixels in, where no field stands.
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(4, panel->height() / 2));
    QVERIFY(!second->hasFocus());

    form->fields().at(0)->setText(u"gehe"_s);
    second->setFocus();
    // Non-empty preedit text means that a composition is open in row 1. Writing into the field now
    // would interfere with text that the input method has not handed over yet.
    QInputMethodEvent preedit(u"ge"_s, {});
    QApplication::sendEvent(second, &preedit);
    QVERIFY(!form->copyFirstRow());
    QVERIFY(!insertCharacter(second, u"ä"_s));
    QCOMPARE(form->fields().at(2)->text(), u"gehen"_s);
    // An event with a commit string and no preedit text ends the composition. The same two calls
    // must now succeed, which shows that the block is lifted again.
    QInputMethodEvent commit;
    commit.setCommitString(u"geh"_s);
    QApplication::sendEvent(second, &commit);
    QVERIFY(insertCharacter(second, u"ä"_s));
    QVERIFY(form->copyFirstRow());
    QCOMPARE(form->fields().at(2)->text(), u"gehe"_s);
}

// After each step of a card (answered, the saving notice, the next card) the window shows what a
// full paint of it draws: a step repaints all it changed, however little of the window it repaints.
void TestAnswerControls::repaintsWhatItChanged()
{
    QApplication::setCursorFlashTime(0); // a caret that blinks would be drawn otherwise by the next paint
    NewCardPreviewView view;
    view.resize(800, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const auto shownAsDrawn = [&view](const char* step) {
        // Gives the pending paints time to reach the screen. There is no forced repaint here,
        // because that would hide an area the view forgot to update.
        QTest::qWait(50);
        // One image is read back from the screen, the other is drawn completely anew by grab().
        // Both are brought to one pixel format, so that a difference in alpha or layout of the
        // data does not count.
        const QImage shown = view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage drawn = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY2(shown.size() == drawn.size(), step);
        QVERIFY2(shown == drawn, step);
    };
    for (const bool dark : {false, true}) {
        // One view goes through all ten steps, five in each look, so the change from the light to
        // the dark look is checked as well.
        for (const CardStep& step : cardSteps(dark)) {
            view.render(step.state);
            shownAsDrawn(step.name);
        }
    }
}

namespace {

// Counts the moves and resizes that reach the widgets shown in the view when a step began (one
// that a step shows first is placed when shown and again by its layout).
class GeometryLog : public QObject {
public:
    // The filter sits on the application, so it sees the events of all widgets, including those
    // created later; m_shown then limits the count to those visible at the start of the step.
    explicit GeometryLog(QWidget* view) : m_view(view)
    {
        qApp->installEventFilter(this);
        begin();
    }
    ~GeometryLog() override { qApp->removeEventFilter(this); }
    void begin()
    {
        m_shown.clear();
        m_events.clear();
        // Takes the set anew for each step, because a render may add, hide or remove widgets. The
        // pointers are only compared later and never followed.
        for (QWidget* widget : m_view->findChildren<QWidget*>()) {
            if (widget->isVisible())
                m_shown << widget;
        }
    }
    // Those moved or resized more than once since the step began.
    QStringList placedTwice() const
    {
        QStringList twice;
        for (auto it = m_events.cbegin(); it != m_events.cend(); ++it) {
            if (it.value() > 1)
                twice << it.key();
        }
        return twice;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && m_shown.contains(widget)) {
                const QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                                    : widget->objectName();
                // The key joins the name, the kind of event and the address. Widgets with the same
                // name are counted apart, and one placement that both moves and resizes a widget
                // gives two keys with 1 each, not one key with 2.
                ++m_events[name + (event->type() == QEvent::Move ? u" moved"_s : u" resized"_s) + u'@' +
                           QString::number(quintptr(widget), 16)];
            }
        }
        // The events are only counted; returning false passes them on to their widgets as usual.
        return false;
    }

private:
    QWidget* m_view;
    QSet<QWidget*> m_shown;
    QHash<QString, int> m_events;
};

} // namespace

void TestAnswerControls::eachRenderPlacesEachChildOnce()
{
    // A render that laid the card out at the panel's old size first squeezed or spread every child
    // below what changed, and placed it again at the new size.
    NewCardPreviewView view;
    view.resize(800, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    GeometryLog log(&view);
    for (const bool dark : {false, true}) {
        // The steps are copied, as each is changed before it is rendered: the extra button gives
        // the card one more row below the answer that could be moved twice.
        for (CardStep step : cardSteps(dark)) {
            step.state.previousCard = true;
            log.begin();
            view.render(step.state);
            // Layout work that the render left posted is done here, within the same step, so that
            // a second placement by the event loop is counted too.
            QCoreApplication::processEvents();
            const QStringList twice = log.placedTwice();
            QVERIFY2(twice.isEmpty(), qPrintable(QString::fromLatin1(step.name) + u": "_s + twice.join(u", "_s)));
        }
    }
}

void TestAnswerControls::rendersOfOneTurnAreLaidOutOnceBeforeThePaint()
{
    // A check, its saving and the next card can be rendered in one turn of the event loop (a
    // store that answers at once). Laid out at each render, every child below the answer moved
    // down for the checked card and back up for the next one. And the window's paint can come
    // before the turn's other posted events: the card must be laid out by then.
    NewCardPreviewView view;
    view.resize(800, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Records where each visible child stands, so that two moments can be compared as a whole. A
    // widget that is shown or removed in between also makes the two maps differ.
    const auto placed = [&view] {
        QHash<QWidget*, QRect> geometry;
        for (QWidget* widget : view.findChildren<QWidget*>()) {
            if (widget->isVisible())
                geometry.insert(widget, widget->geometry());
        }
        return geometry;
    };
    for (const bool dark : {false, true}) {
        QList<CardStep> steps = cardSteps(dark);
        view.render(steps.at(0).state);
        // The first card is laid out completely before the log starts, so its own placement is not
        // counted.
        QCoreApplication::processEvents();
        GeometryLog log(&view);
        // Answered, saving and the next card, with no event handled in between. If each render
        // placed the children, those below the answer would be counted twice.
        for (int i = 1; i <= 3; ++i)
            view.render(steps.at(i).state);
        // Sent directly, this makes the window paint ahead of all posted events, which is the
        // earliest moment at which the layout has to be right.
        QEvent update(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(view.window(), &update);
        const QHash<QWidget*, QRect> painted = placed();
        // Runs whatever was still posted and then asks for a settled layout. Neither may move
        // anything, or the first paint would have shown the card in a passing state.
        QCoreApplication::processEvents();
        view.settleLayout();
        QVERIFY2(painted == placed(), dark ? "dark" : "light");
        const QStringList twice = log.placedTwice();
        QVERIFY2(twice.isEmpty(), qPrintable(twice.join(u", "_s)));
        // The answer "Haus" of the checked card must not be left in the next card's field,
        // although both were rendered in the same turn.
        QCOMPARE(view.findChild<QLineEdit*>(u"answer"_s)->text(), QString());
    }
}

QTEST_MAIN(TestAnswerControls)

#include "tst_answer_controls.moc"
