/*
 * Fills the boxes under the input from m_state: renderFeedback sets the answer lines, renderTail
 * the buttons, and either one places the single keyboard that keyboardFor keeps. Both empty their
 * boxes with emptyLayout, hold the widgets in m_reusable, put back what still fits, and end with
 * settleBox before clearing that list. renderLowerOffers is the light path, which changes only
 * what is enabled among widgets already there. A press leaves as actionRequested with the button's
 * object name, so that name is at once the key for reuse, the action and the key for the enabled
 * test.
 */
#include "features/study/flashcard/screens/new_card_preview_view.h"

#include "core/errors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/theme/study_palette.h"
#include "core/ui/plain_text.h"
#include "core/ui/safe_text_view.h"
#include "features/study/flashcard/answers/accepted_answers.h"
#include "features/study/flashcard/answers/answer_difference.h"
#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/flashcard/answers/flashcard_layout_rules.h"
#include "features/study/flashcard/controllers/word_summary.h"
#include "features/study/flashcard/screens/card_view_parts.h"
#include "features/study/flashcard/screens/fitted_label.h"
#include "features/study/flashcard/screens/kept_look_button.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Below the flashcard's input: the feedback lines after an answer, and the tail of named buttons
// (word look-up, restart, original text, postponing, the report, skips, review management), each
// with the character keyboard where the settings put it.
namespace qv {

using namespace cardview;

namespace {

// The accepted answers, or none when the word record is malformed.
QStringList acceptedAnswers(const Flashcard* card, const StudyWord& word)
{
    try {
        return answers::answers(card, word);
    } catch (const FormatError&) {
        // An empty list lets the render go on: a plain answer line then shows an empty pair of
        // quotes.
        return {};
    }
}

bool irregularGermanVerb(const StudyWord& word)
{
    // Only an explicit false counts as irregular, and only with an auxiliary verb on record. A
    // missing or null field gives false, and the type is checked before get<bool> reads the value.
    const Json* regular = word.value("isRegularVerb");
    const Json* auxiliary = word.value("auxiliaryVerb");
    return word.language() == u"German"_s && regular && regular->is_boolean() && !regular->get<bool>() && auxiliary &&
           !auxiliary->is_null();
}

} // namespace

void NewCardPreviewView::renderFeedback()
{
    const FlashcardViewState& s = m_state;
    const StudyPalette& p = StudyPalette::of(s.dark);
    // The card must be set before a render. The word must be set too once a card other than a
    // conjugation is answered, as both are dereferenced here without a test.
    const Flashcard* card = &*s.card;
    m_reusable = emptyLayout(m_feedback);
    auto* layout = static_cast<QVBoxLayout*>(m_feedback->layout());
    // The answer lines are kept while what they show stays the same.
    const QString answerKey =
        s.answered && !answers::conjugation(card)
            ? QStringList{QString::fromStdString(card->json().dump()), QString::fromStdString(s.word->json().dump()),
                          s.answer, QString::number(s.correct), QString::number(s.dark),
                          QString::number(s.hideAnswerFeedBack)}
                  .join(QChar(0))
            : QString();
    const bool sameAnswer = !answerKey.isEmpty() && answerKey == m_answerKey;
    m_answerKey = answerKey;
    if (sameAnswer) {
        // A line made straight in the box is known by its own name, the plain answer's row by the
        // line directly inside it. The keyboard matches neither test and is placed further down.
        for (QWidget* lines : std::as_const(m_reusable)) {
            if (lines->objectName() == u"correctAnswer"_s || lines->objectName() == u"wrongAnswer"_s ||
                lines->findChild<QWidget*>(u"correctAnswer"_s, Qt::FindDirectChildrenOnly))
                layout->addWidget(lines);
        }
        // Whether the speaker is enabled is not part of the key, so it is brought up to date even
        // when the lines are kept.
        if (auto* speaker = m_feedback->findChild<QToolButton*>(u"feedbackSpeaker"_s))
            speaker->setEnabled(lowerButtonEnabled(speaker->objectName()));
    } else if (s.answered && !answers::conjugation(card)) {
        const QColor colour = s.correct ? p.right : p.wrong;
        const QStringList accepted = acceptedAnswers(card, *s.word);
        // Here the accepted parts are joined with nothing between them and shown as HTML; the
        // other branch shows quoted alternatives as plain text.
        if (answers::multiCard(card)) {
            auto* line = new SafeTextView(m_feedback);
            line->setObjectName(u"correctAnswer"_s);
            line->setFocusPolicy(Qt::NoFocus);
            line->setAlignment(Qt::AlignHCenter);
            line->setDefaultStyles({{u"body"_s, u"color:%1; font-size:18px"_s.arg(colour.name())}});
            line->setSafeHtml((s.correct ? u"答对了！"_s : QString()) + u"正确答案："_s + accepted.join(QString()));
            line->setAlignment(Qt::AlignHCenter);
            layout->addWidget(line);
        } else {
            QStringList shown = accepted;
            if (answers::genderCard(card)) {
                for (QString& answer : shown)
                    answer = answers::genderLabel(card, answer);
            }
            // The separator closes one quote and opens the next: a right answer with "a" and "b"
            // accepted reads 答对了！正确答案：“a” 或 “b”.
            const QString text = (s.correct ? u"答对了！"_s : QString()) + u"正确答案：“"_s + shown.join(u"” 或 “"_s) + u"”"_s;
            // The row of an earlier answer is taken again, with this answer's text and colour:
            // made anew, the row and its line would be styled and measured anew.
            QWidget* row = takeChild<QWidget>(m_reusable, u"correctAnswerRow"_s);
            if (!row) {
                row = new QWidget(m_feedback);
                row->setObjectName(u"correctAnswerRow"_s);
                keepAside(row);
                auto* rowLayout = new QHBoxLayout(row);
                rowLayout->setContentsMargins(0, 0, 0, 0);
                // The layout's items are this stretch at 0, the line at 1 and the closing stretch
                // at 2, which is why the speaker is later inserted at 2.
                rowLayout->addStretch();
                auto* line = new FittedLabel(row);
                line->setObjectName(u"correctAnswer"_s);
                line->setTextFormat(Qt::PlainText);
                line->setWordWrap(true);
                line->setAlignment(Qt::AlignHCenter);
                line->setTextInteractionFlags(Qt::TextSelectableByMouse);
                rowLayout->addWidget(line, 1);
                rowLayout->addStretch();
                seeThrough({row, line});
            }
            auto* line = row->findChild<QLabel*>(u"correctAnswer"_s, Qt::FindDirectChildrenOnly);
            if (line->text() != text)
                line->setText(text);
            setSheet(line, u"color:%1; font-size:18px"_s.arg(colour.name()));
            auto* speaker = row->findChild<QToolButton*>(u"feedbackSpeaker"_s, Qt::FindDirectChildrenOnly);
            // A row taken again may come with or without a speaker, whatever this card needs, so
            // both cases are settled: one is made if it is lacking, or removed if it is left over.
            if (answers::wordFormFeedbackAudio(card)) {
                if (!speaker) {
                    speaker = new QToolButton(row);
                    speaker->setObjectName(u"feedbackSpeaker"_s);
                    setPlainToolTip(speaker, u"播放正确答案"_s);
                    speaker->setAutoRaise(true);
                    connect(speaker, &QToolButton::clicked, this,
                            [this] { Q_EMIT actionRequested(u"feedbackSpeaker"_s); });
                    // After the line, before the closing stretch.
                    static_cast<QHBoxLayout*>(row->layout())->insertWidget(2, speaker);
                }
                // The property remembers the colour the icon was last drawn in, so the icon is
                // made again only when that changes. A new speaker has no such property and gets
                // its icon here.
                if (speaker->property("qvColour").value<QColor>() != colour) {
                    speaker->setIcon(AppIcons::icon(AppIcon::headphones, colour));
                    speaker->setProperty("qvColour", colour);
                }
                speaker->setEnabled(lowerButtonEnabled(speaker->objectName()));
            } else if (speaker) {
                // Later: the press that led here may still be running in it.
                speaker->hide();
                // The speaker lives on until the event loop deletes it. Without its name, the
                // lookups for "feedbackSpeaker" no longer find it in the meantime.
                speaker->setObjectName(QString());
                speaker->deleteLater();
            }
            layout->addWidget(row);
        }
        if (answers::showsWrongAnswerFeedback(card, s.answered, s.correct, s.hideAnswerFeedBack, s.answer)) {
            auto* wrong = new SafeTextView(m_feedback);
            wrong->setObjectName(u"wrongAnswer"_s);
            wrong->setFocusPolicy(Qt::NoFocus);
            wrong->setDefaultStyles({{u"body"_s, u"font-size:18px"_s}});
            QString html;
            try {
                // When the record is malformed, html stays empty and the view is still added,
                // without text.
                html = answers::wrongAnswerFeedback(card, *s.word, s.answer, p.text, s.dark);
            } catch (const FormatError&) {
            }
            wrong->setSafeHtml(html);
            wrong->setAlignment(Qt::AlignHCenter);
            layout->addWidget(wrong);
        }
    }
    // renderTail makes the opposite test, so for a given state only one of the two boxes claims
    // the keyboard.
    if (!s.showKeyboardAtTheEnd) {
        if (QWidget* keyboard = keyboardFor()) {
            // A keyboard just made has no parent, and one last shown at the end belongs to
            // m_tailEnd; either is moved into this box.
            if (keyboard->parentWidget() != m_feedback)
                keyboard->setParent(m_feedback);
            layout->addWidget(keyboard);
        }
    }
    settleBox(m_feedback);
    m_reusable.clear();
}

// Gives null when this card or the settings call for no keyboard. A new keyboard comes back
// without a parent, so the caller has to give it one and add it to a layout.
QWidget* NewCardPreviewView::keyboardFor()
{
    const FlashcardViewState& s = m_state;
    const Flashcard* card = &*s.card;
    if (!answers::showCharacterKeyboard(card, s.keyboardReady, s.showKeyboard))
        return nullptr;
    const StudyPalette& p = StudyPalette::of(s.dark);
    // The keyboard of the last render is kept while its keys stay the same (not once it was taken off).
    const QString language = answers::cardLanguage(card);
    // Language and width are given only to the constructor, so a change in either needs a new
    // keyboard. The enabled state and the colours can change on a kept one and are set on each
    // call. The null test has to come first, as the later ones use the pointer.
    if (!m_keyboard || retired(m_keyboard) || m_keyboard->language() != language ||
        m_keyboard->wide() != wide()) {
        m_keyboard = new CharacterKeyboard(language, wide());
        connect(m_keyboard, &CharacterKeyboard::keyPressed, this, &NewCardPreviewView::insertCharacter);
    }
    m_keyboard->setKeysEnabled(keyboardKeysEnabled());
    m_keyboard->setColours(p.text, p.keyBorder);
    return m_keyboard;
}

// A wrong answer alone leaves the keys on; a right one, locked input or a skip under way turns
// them off.
bool NewCardPreviewView::keyboardKeysEnabled() const
{
    return !m_state.correct && !m_state.inputLocked && !m_state.skipping;
}

// Restart has a flag of its own. A name that is not in enabledActions gives a disabled button, so
// a new button also needs its name put there.
bool NewCardPreviewView::lowerButtonEnabled(const QString& name) const
{
    // A named button is enabled only while the screen offers its action.
    return name == u"restart"_s ? m_state.canRestartCard : m_state.enabledActions.contains(name);
}

// Adds and removes nothing, so it suits a change in what is enabled; a change in which buttons
// exist or what they say needs renderTail.
void NewCardPreviewView::renderLowerOffers()
{
    for (QWidget* box : {m_tail, m_tailSkips, m_tailEnd}) {
        // Only direct children are visited, because their object names are actions. The keyboard,
        // which can stand in m_tailEnd, is handled separately below.
        for (QPushButton* button : box->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
            if (!button->isHidden())
                button->setEnabled(lowerButtonEnabled(button->objectName()));
        }
    }
    if (auto* speaker = m_feedback->findChild<QToolButton*>(u"feedbackSpeaker"_s))
        speaker->setEnabled(lowerButtonEnabled(speaker->objectName()));
    if (m_keyboard && !retired(m_keyboard) && m_keyboard->parentWidget())
        m_keyboard->setKeysEnabled(keyboardKeysEnabled());
}

// Appends to the layout, so the order of the calls is the order on screen. m_reusable must already
// hold the widgets of the last render, or each button would be made anew.
QPushButton* NewCardPreviewView::addButton(QVBoxLayout* layout, const QString& text, const QString& name,
                                           const QColor& background, const QColor& foreground)
{
    // The button of the last render with this name is kept.
    auto* button = takeChild<QPushButton>(m_reusable, name);
    if (!button) {
        // Made in its box: moved into another one, it would be styled again.
        button = new KeptLookButton(text, layout->parentWidget());
        button->setObjectName(name);
        // Connected only when the button is made: a kept button still has this connection, and a
        // second one would send the action twice for one press.
        connect(button, &QPushButton::clicked, this, [this, name] { Q_EMIT actionRequested(name); });
    }
    // A name can keep its button while the label changes, as showOriginal does between 正在打开…… and
    // 显示原文.
    if (button->text() != text)
        button->setText(text);
    button->setEnabled(lowerButtonEnabled(name));
    setSheet(button, buttonSheet(background, foreground));
    // It stands on the card's panel, whose inside is the page colour.
    if (auto* kept = qobject_cast<KeptLookButton*>(button))
        kept->setGround(StudyPalette::of(m_state.dark).page);
    layout->addWidget(button);
    return button;
}

void NewCardPreviewView::renderTail()
{
    const FlashcardViewState& s = m_state;
    const StudyPalette& p = StudyPalette::of(s.dark);
    const Flashcard* card = &*s.card;
    const QList<QWidget*> boxes{m_tail, m_tailSkips, m_tailEnd};
    // All three boxes are emptied into one list before the first button is added, so addButton has
    // a single place to look for a name.
    m_reusable.clear();
    for (QWidget* box : boxes)
        m_reusable << emptyLayout(box);
    auto* layout = static_cast<QVBoxLayout*>(m_tail->layout());
    auto* skips = static_cast<QVBoxLayout*>(m_tailSkips->layout());
    auto* end = static_cast<QVBoxLayout*>(m_tailEnd->layout());
    const QColor ordinary(AppColors::primary);
    if (s.answered) {
        const std::optional<StudyWord> record = card->word();
        // The card's own record decides whether the button appears, while its label is formed from
        // the state's word.
        if (record) {
            const bool amber = irregularGermanVerb(*record);
            addButton(layout, u"显示"_s + formWordInfo(*s.word, card->language()), u"wordInfo"_s,
                      amber ? p.amber : ordinary, amber ? QColor(Qt::black) : QColor(Qt::white));
        }
        if (!s.correct) {
            auto* restart = addButton(layout, u"手抖了，其实这题我会做😭"_s, u"restart"_s, p.greyButton, p.greyButtonText);
            // The button is kept between renders and this line runs each time, so UniqueConnection
            // prevents a second connection. That works for a member function but not for a lambda.
            // A press sends both restartRequested and the "restart" action.
            connect(restart, &QPushButton::clicked, this, &NewCardPreviewView::restartRequested, Qt::UniqueConnection);
        }
        addButton(layout, s.openingOriginal ? u"正在打开……"_s : u"显示原文"_s, u"showOriginal"_s, ordinary,
                  Qt::white);
        addButton(skips, u"太简单了，42天后再问我吧"_s, u"postpone42"_s, p.warningButton, p.warningButtonText);
        addButton(skips, u"太简单了，别再问我了"_s, u"mastered"_s, p.warningButton, p.warningButtonText);
    }
    if (card->id())
        addButton(end, u"人工问答、报错或记笔记"_s, u"cardReport"_s, ordinary, Qt::white);
    // Skipping a word's cards is offered only after an answer, on English cards that have both a
    // word record and an id.
    if (s.answered && answers::languageIs(card, "English") && card->word() && card->id()) {
        // Only the label tells phrase from word; the action name is the same for both.
        const bool phrase = card->word()->partOfSpeech() == u"phrase"_s;
        addButton(end, phrase ? u"跳过该短语的所有卡片"_s : u"跳过该单词的所有卡片"_s, u"skipWordCards"_s,
                  p.wrong, Qt::white);
    }
    if (s.review && s.manage) {
        addButton(end, u"推迟此类卡片"_s, u"postponeType"_s, p.greyButton, p.greyButtonText);
        addButton(end, u"选择复习卡片类型"_s, u"chooseReviewType"_s, p.greyButton, p.greyButtonText);
    }
    if (s.previousCard)
        addButton(end, u"上一张卡片"_s, u"previousCard"_s, p.greyButton, p.greyButtonText);
    // Added after the buttons, so the keyboard stands below them in the last box.
    if (s.showKeyboardAtTheEnd) {
        if (QWidget* keyboard = keyboardFor()) {
            if (keyboard->parentWidget() != m_tailEnd)
                keyboard->setParent(m_tailEnd);
            end->addWidget(keyboard);
        }
    }
    for (QWidget* box : boxes)
        settleBox(box);
    // The pointers are meant for this render only; the next one collects its own.
    m_reusable.clear();
}

} // namespace qv
