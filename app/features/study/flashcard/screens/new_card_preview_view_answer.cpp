/*
 * Picks the input widget that fits the current card, reads and writes the typed answer, and turns
 * keys into selection moves or submit signals. Rendering compares the state with what it last
 * drew, rebuilds or restyles where card, theme or width changed, then pushes locks and results
 * into the widget in use. A choice made by the learner is written into the view's own state before
 * its signal goes out. The text, focus and keyboard helpers decide from that same state which
 * field is meant, so the state has to be stored before they are called.
 */
#include "features/study/flashcard/screens/new_card_preview_view.h"

#include "core/theme/study_palette.h"
#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/flashcard/answers/flashcard_layout_rules.h"
#include "features/study/flashcard/screens/card_view_parts.h"
#include "features/study/flashcard/screens/rounded_panel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextBlock>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The answer area of the flashcard page: the input of each card kind (rows, options, gender
// choice or the answer field), the typed text, the focus and the keys on the answer.
namespace qv {

using namespace cardview;

// Needs a card in the state, since it is dereferenced unchecked. Card kinds are tested in a fixed
// order: rows, options, gender, then the plain field. The first match returns, after the input
// widgets of the other kinds have been deleted or hidden.
void NewCardPreviewView::renderInput()
{
    const FlashcardViewState& s = m_state;
    const StudyPalette& p = StudyPalette::of(s.dark);
    const Flashcard* card = &*s.card;
    const bool isWideNow = wide();
    // The remembered generation starts at the largest quint64, so a first card with generation 0
    // already counts as new. The remembered theme and width start as empty optionals, which differ
    // from both true and false.
    const bool newCard = m_inputGeneration != s.cardGeneration;
    const bool restyle = newCard || m_inputDark != s.dark || m_inputWide != isWideNow;
    const bool answeredChanged = m_inputAnswered != s.answered;
    // Stored only after the comparisons above; any earlier and each render would look unchanged.
    m_inputGeneration = s.cardGeneration;
    m_inputDark = s.dark;
    m_inputWide = isWideNow;
    m_inputAnswered = s.answered;
    const bool choosable = !s.correct && !s.inputLocked && !s.skipping;

    if (answers::conjugation(card)) {
        m_fieldRow->hide();
        // The pointer is a QPointer, so it becomes null once the widget is deleted and later null
        // tests stay valid.
        if (m_genderOptions)
            delete m_genderOptions;
        if (m_multiOptions)
            delete m_multiOptions;
        if (restyle || !m_form) {
            // Typed rows are read before the old form is deleted, so a theme or width change keeps
            // them; a new card starts without them.
            const QStringList texts = m_form && !newCard ? m_form->texts() : QStringList();
            delete m_form;
            m_form = new ConjugationForm(card, s.preparation.rows, s.dark, isWideNow, m_inputBox);
            for (qsizetype i = 0; i < texts.size() && i < m_form->fields().size(); ++i)
                m_form->fields().at(i)->setText(texts.at(i));
            // Connected after the texts are put back, so nothing the form signals during the
            // refill is passed on as an edit.
            connect(m_form, &ConjugationForm::submitRequested, this, &NewCardPreviewView::submitRequested);
            connect(m_form, &ConjugationForm::edited, this, &NewCardPreviewView::answerEdited);
            connect(m_form, &ConjugationForm::rowAudioRequested, this, &NewCardPreviewView::rowAudioRequested);
            m_inputLayout->addWidget(m_form);
        }
        // Runs for a kept form too: locks and row results can change without a rebuild.
        m_form->setLocks(s.correct, s.inputLocked, s.skipping);
        m_form->setResults({s.answered, s.rowAnswers, s.rowResults, s.rowFeedback, s.hideAnswerFeedBack,
                            s.enabledActions.contains(u"rowSpeaker"_s)});
        return;
    }
    if (m_form)
        delete m_form;
    if (answers::multiCard(card)) {
        m_fieldRow->hide();
        if (m_genderOptions)
            delete m_genderOptions;
        // The answered flag goes in through the constructor, so a change of it needs a new widget,
        // unlike the gender choice below.
        if (restyle || answeredChanged || !m_multiOptions) {
            delete m_multiOptions;
            m_multiOptions = new MultiOptions(card, s.preparation.options, s.choice, s.answered, m_inputBox);
            // The state is updated before the signal, so a slot reading state() sees the new
            // option. Focus then goes to the primary button, where the event filter keeps the
            // arrow keys moving the selection.
            connect(m_multiOptions, &MultiOptions::chosen, this, [this](const QString& option) {
                m_state.choice = option;
                Q_EMIT choiceChanged(option);
                m_primary->setFocus(Qt::OtherFocusReason);
            });
            connect(m_multiOptions, &MultiOptions::audioRequested, this, &NewCardPreviewView::optionAudioRequested);
            m_inputLayout->addWidget(m_multiOptions);
        }
        m_multiOptions->setSelected(s.choice);
        m_multiOptions->setChoosable(choosable);
        m_multiOptions->setSpeakersEnabled(s.enabledActions.contains(u"optionSpeaker"_s));
        m_multiOptions->setColours(p.text, p.selected);
        return;
    }
    if (m_multiOptions)
        delete m_multiOptions;
    if (answers::genderCard(card)) {
        m_fieldRow->hide();
        // Of the state, the constructor takes just the card and the chosen value, so an answer
        // being given does not force a rebuild.
        if (restyle || !m_genderOptions) {
            delete m_genderOptions;
            m_genderOptions = new GenderOptions(card, s.gender, m_inputBox);
            connect(m_genderOptions, &GenderOptions::chosen, this, [this](const QString& value) {
                m_state.gender = value;
                Q_EMIT genderChanged(value);
                m_primary->setFocus(Qt::OtherFocusReason);
            });
            m_inputLayout->addWidget(m_genderOptions);
        }
        m_genderOptions->setSelected(s.gender);
        m_genderOptions->setChoosable(choosable);
        m_genderOptions->setColours(p.text, p.selected);
        return;
    }
    if (m_genderOptions)
        delete m_genderOptions;

    // The single answer field.
    m_fieldRow->show();
    // Both fields exist for the whole life of the page; switching between one line and several is
    // a matter of visibility.
    const bool lines = answers::multiLineAnswer(card);
    const bool framed = answers::framedSuperlative(card);
    m_answerLine->setVisible(!lines);
    m_answerLines->setVisible(lines);
    m_framePrefix->setVisible(framed);
    m_frameSuffix->setVisible(framed);
    if (restyle) {
        const int fontPixels = isWideNow ? 26 : 22;
        const QString fieldStyle = studyFieldStyle(s.dark, fontPixels);
        // The line draws its frame itself, as the sheet would.
        setSheet(m_answerLine, studyFramedFieldStyle(s.dark, fontPixels));
        m_answerLine->setLook(p.fieldFill, p.fieldBorder, p.focusBorder, p.page, kStudyFieldRadius,
                              kStudyFieldFocusBorder);
        setSheet(m_answerLines, fieldStyle);
        for (QLabel* frame : {m_framePrefix, m_frameSuffix})
            setSheet(frame, u"color:%1; font-size:%2px"_s.arg(p.text.name()).arg(fontPixels));
    }
    // Both fields get the direction, including the hidden one.
    const Qt::LayoutDirection direction = answers::answerRightToLeft(card) ? Qt::RightToLeft : Qt::LeftToRight;
    m_answerLine->setLayoutDirection(direction);
    m_answerLines->setLayoutDirection(direction);
    // This is a copy of the document's option; changes take effect only through
    // setDefaultTextOption.
    QTextOption option = m_answerLines->document()->defaultTextOption();
    // Setting the option lays the field's text out again.
    if (option.alignment() != Qt::AlignHCenter || option.textDirection() != direction) {
        option.setAlignment(Qt::AlignHCenter);
        option.setTextDirection(direction);
        m_answerLines->document()->setDefaultTextOption(option);
    }
    // The exact opposite of choosable above. A wrong answer alone does not lock the field, because
    // answered is not tested here.
    const bool readOnly = s.correct || s.inputLocked || s.skipping;
    m_answerLine->setReadOnly(readOnly);
    m_answerLines->setReadOnly(readOnly);
    // Renders of the same card skip this, so typed text survives them. Both fields are cleared, so
    // neither keeps text from an earlier card.
    if (newCard) {
        // A new card starts with an empty field, or with the headword to start from.
        m_answerLine->clear();
        m_answerLines->clear();
        if (s.preparation.prefill)
            setAnswerText(*s.preparation.prefill);
    }
}

// The card is asked as well as the widget, because isVisible() is false while any ancestor is
// hidden, even if the multi-line field is the one in use.
QString NewCardPreviewView::answerText() const
{
    return m_answerLines->isVisible() || (m_state.card && answers::multiLineAnswer(&*m_state.card))
               ? m_answerLines->toPlainText()
               : m_answerLine->text();
}

// Either branch leaves the cursor behind the last character, so typing continues after a prefilled
// headword.
void NewCardPreviewView::setAnswerText(const QString& text)
{
    if (m_state.card && answers::multiLineAnswer(&*m_state.card)) {
        m_answerLines->setPlainText(text);
        m_answerLines->moveCursor(QTextCursor::End);
    } else {
        m_answerLine->setText(text);
        m_answerLine->setCursorPosition(int(text.size()));
    }
}

QStringList NewCardPreviewView::rowTexts() const { return m_form ? m_form->texts() : QStringList(); }

// Null for a row card whose form is not built yet. Choice cards fall through to the single line,
// which is why focusAnswer() tests for them first.
QWidget* NewCardPreviewView::activeAnswerField() const
{
    if (m_state.card && answers::conjugation(&*m_state.card))
        return m_form ? m_form->activeField() : nullptr;
    if (m_state.card && answers::multiLineAnswer(&*m_state.card))
        return m_answerLines;
    return m_answerLine;
}

void NewCardPreviewView::insertCharacter(const QString& key)
{
    const FlashcardViewState& s = m_state;
    // Without an onTop callback the page counts as being on top.
    if (!s.card || s.correct || s.inputLocked || s.skipping || (m_onTop && !m_onTop()))
        return;
    QWidget* target = activeAnswerField();
    // The qv:: prefix is required: inside the class the plain name finds this member instead of
    // the free function. A null target fails both casts and nothing is written.
    if (auto* line = qobject_cast<QLineEdit*>(target))
        qv::insertCharacter(line, key);
    else if (auto* lines = qobject_cast<QPlainTextEdit*>(target))
        qv::insertCharacter(lines, key);
}

void NewCardPreviewView::focusAnswer()
{
    if (choiceCard()) {
        m_primary->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* field = activeAnswerField()) {
        field->setFocus(Qt::OtherFocusReason);
    }
}

void NewCardPreviewView::keyPressEvent(QKeyEvent* event)
{
    // The casts to the shared base give both branches one type. If neither widget exists the
    // result is null, which the next test catches.
    ChoiceGroup* group = m_multiOptions ? static_cast<ChoiceGroup*>(m_multiOptions)
                                        : static_cast<ChoiceGroup*>(m_genderOptions);
    // The keypad modifier is masked out, so Enter on the number pad still submits, while Shift+Up,
    // for example, goes to the base class.
    if (!choiceCard() || !group || (m_onTop && !m_onTop()) || event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        group->moveSelection(-1);
        return;
    case Qt::Key_Down:
    case Qt::Key_Right:
        group->moveSelection(1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held Enter submits once; its repeats are swallowed by the return.
        if (!event->isAutoRepeat())
            Q_EMIT submitRequested();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool NewCardPreviewView::answerHasFocus() const
{
    if (m_answerLine->hasFocus() || m_answerLines->hasFocus())
        return true;
    if (m_form) {
        for (const QLineEdit* field : m_form->fields()) {
            if (field->hasFocus())
                return true;
        }
    }
    return false;
}

void NewCardPreviewView::clearAnswerFocus()
{
    m_answerLine->clearFocus();
    m_answerLines->clearFocus();
    if (m_form) {
        for (QLineEdit* field : m_form->fields())
            field->clearFocus();
    }
}

// Returning true stops the event before the watched widget sees it. The arrow test has to come
// first, because the next block ends with a return for whatever else it gets on the primary
// button.
bool NewCardPreviewView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_primary && event->type() == QEvent::KeyPress && choiceCard()) {
        // The button would move the focus with the arrow keys; on choice cards they move the selection.
        const int code = static_cast<QKeyEvent*>(event)->key();
        if (code == Qt::Key_Up || code == Qt::Key_Down || code == Qt::Key_Left || code == Qt::Key_Right) {
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
    }
    // All three types carry a QKeyEvent, so the cast is valid. Accepting the ShortcutOverride
    // keeps Enter from being taken by a shortcut, so it arrives as a normal key press.
    if (watched == m_primary && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
                                 event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const FlashcardViewState& s = m_state;
        if (enter && s.card && !choiceCard() && s.answered && s.correct && !s.locked && !s.skipping &&
            (!m_onTop || m_onTop())) {
            // One move per key press: repeats and releases are consumed.
            if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
                Q_EMIT submitRequested();
            event->accept();
            return true;
        }
        // The button handles the remaining keys itself, such as Space, and Enter while no right
        // answer is shown.
        return false;
    }
    if (watched == m_answerLines && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Enter is let through to the text edit, so the learner can still break a line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            Q_EMIT submitRequested();
            return true;
        }
    }
    if ((watched == m_column || watched == m_panel) && event->type() == QEvent::MouseButtonPress) {
        // A click outside the answer field takes its focus away.
        QWidget* focused = QApplication::focusWidget();
        // The focus widget may be null or no line edit; the cast then gives null, which matches no
        // row field.
        const bool rowField = m_form && m_form->fields().contains(qobject_cast<QLineEdit*>(focused));
        // Focus on other widgets, such as the primary button, is left alone, and the click itself
        // is not consumed here.
        if (focused && (focused == m_answerLine || focused == m_answerLines || rowField))
            focused->clearFocus();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qv
