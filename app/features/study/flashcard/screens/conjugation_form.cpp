/*
 * Builds a form with one answer field per row, locks it, and shows the outcome of a submission
 * under each row. m_rows, m_fields and m_resultBoxes run in parallel, so one index names a row in
 * each of them; with no rows the form holds just an error message and the lists stay empty.
 * Typing, Enter and speaker presses leave as signals. The outcome comes back through setResults,
 * which discards the old result widgets and builds new ones from the stored copy, while the typed
 * texts stay untouched.
 */
#include "features/study/flashcard/screens/conjugation_form.h"

#include "core/input/quillavern_input_formatter.h"
#include "core/key_modifiers.h"
#include "core/theme/app_icons.h"
#include "core/theme/study_palette.h"
#include "core/ui/plain_text.h"
#include "core/ui/safe_text_view.h"
#include "features/study/flashcard/answers/answer_difference.h"
#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/flashcard/answers/flashcard_layout_rules.h"
#include "features/study/flashcard/controllers/card_audio_rules.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

QLabel* selectableLine(const QString& text, const QColor& colour, int pixels, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Must follow the interaction flags: QLabel sets a click focus policy when its text becomes
    // selectable, and a click would then take the focus from the answer field.
    label->setFocusPolicy(Qt::NoFocus);
    label->setStyleSheet(u"color:%1; font-size:%2px"_s.arg(colour.name()).arg(pixels));
    return label;
}

// The answer field's frame, and the room around its text within it.
constexpr int kStudyFieldBorder = 1;
constexpr int kStudyFieldPaddingY = 4;
constexpr int kStudyFieldPaddingX = 8;

} // namespace

QString studyFieldStyle(bool dark, int fontPixels)
{
    // Each arg call fills the lowest placeholder left, so the calls must keep the order of the
    // numbers: the first one fills %1 and %2, the next %3, and so on up to %10.
    const StudyPalette& p = StudyPalette::of(dark);
    return u"QLineEdit, QPlainTextEdit { background:%1; color:%2; border:%3px solid %4; border-radius:%5px;"_s
           u" padding:%6px %7px; font-size:%8px; }"_s
           u"QLineEdit:focus, QPlainTextEdit:focus { border:%9px solid %10; }"_s
        .arg(p.fieldFill.name(), p.text.name())
        .arg(kStudyFieldBorder)
        .arg(p.fieldBorder.name())
        .arg(kStudyFieldRadius)
        .arg(kStudyFieldPaddingY)
        .arg(kStudyFieldPaddingX)
        .arg(fontPixels)
        .arg(kStudyFieldFocusBorder)
        .arg(p.focusBorder.name());
}

// The padding adds up to what studyFieldStyle spends on border and padding, so the text sits at
// the same inset in both: 4 + 1 = 5 and 8 + 1 = 9 pixels without the focus, 4 + 2 = 6 and 8 + 2 =
// 10 with it.
QString studyFramedFieldStyle(bool dark, int fontPixels)
{
    const StudyPalette& p = StudyPalette::of(dark);
    // The border's room is padding, with and without the focus.
    return u"QLineEdit { background:transparent; color:%1; border:none; border-radius:%2px; padding:%3px %4px;"_s
           u" font-size:%5px; }"_s
           u"QLineEdit:focus { padding:%6px %7px; }"_s.arg(p.text.name())
        .arg(kStudyFieldRadius)
        .arg(kStudyFieldPaddingY + kStudyFieldBorder)
        .arg(kStudyFieldPaddingX + kStudyFieldBorder)
        .arg(fontPixels)
        .arg(kStudyFieldPaddingY + kStudyFieldFocusBorder)
        .arg(kStudyFieldPaddingX + kStudyFieldFocusBorder);
}

ConjugationForm::ConjugationForm(const Flashcard* card, const QList<ConjugationRow>& rows, bool dark, bool wide,
                                 QWidget* parent)
    : QWidget(parent), m_card(card), m_rows(rows), m_dark(dark), m_wide(wide), m_array(answers::arrayCard(card))
{
    setObjectName(u"conjugationForm"_s);
    const StudyPalette& palette = StudyPalette::of(dark);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (rows.isEmpty()) {
        column->addWidget(selectableLine(m_array ? u"卡片答案数据不完整，请报错。"_s : u"动词变位数据不完整，请报错。"_s,
                                         palette.text, 16, this));
        // Leaves m_copy null and the lists empty, a state the other methods allow for: activeField
        // returns null and copyFirstRow returns false.
        return;
    }
    if (!m_array) {
        m_copy = new QPushButton(u"将第一行复制到其他人称 (快捷键：Ctrl + Shift + C)"_s, this);
        m_copy->setObjectName(u"copyFirstRow"_s);
        m_copy->setFlat(true);
        // Pressing the button keeps the caret in the row being edited, and m_rowIndex with it.
        m_copy->setFocusPolicy(Qt::NoFocus);
        m_copy->setStyleSheet(u"QPushButton { font-size:12px; color:%1; border:none; }"_s
                              u"QPushButton:disabled { color:%2; }"_s.arg(palette.focusBorder.name(),
                                                                         palette.mutedText.name()));
        connect(m_copy, &QPushButton::clicked, this, [this] { copyFirstRow(); });
        column->addWidget(m_copy, 0, Qt::AlignLeft);
        auto* shortcut = new QShortcut(QKeySequence(controlKeyModifier() | Qt::ShiftModifier | Qt::Key_C), this);
        // The keys work while the focus is inside the form, for example in a row field. The
        // shortcut stays active when the button is disabled, so copyFirstRow checks the locks
        // itself.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { copyFirstRow(); });
    }
    const int fontPixels = wide ? 26 : 22;
    // One width for every pronoun, at least 120, so the fields line up and the longest
    // ("ellos/ellas/ustedes") is not cut.
    QFont labelFont = font();
    // Must match the 20px of the label's style sheet below, or the measured width would not fit
    // the drawn text.
    labelFont.setPixelSize(20);
    const QFontMetrics labelMetrics(labelFont);
    int labelWidth = 120;
    for (const ConjugationRow& row : rows)
        labelWidth = std::max(labelWidth, labelMetrics.horizontalAdvance(row.label()) + 8);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ConjugationRow& row = rows.at(i);
        auto* entry = new QVBoxLayout;
        entry->setSpacing(2);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        if (!m_array && !row.label().isEmpty()) {
            auto* label = new QLabel(row.label(), this);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignCenter);
            label->setFixedWidth(labelWidth);
            label->setStyleSheet(u"color:%1; font-size:20px"_s.arg(palette.text.name()));
            line->addWidget(label);
        }
        auto* field = new QLineEdit(row.word(), this);
        field->setObjectName(u"rowField"_s);
        field->setAlignment(Qt::AlignCenter);
        // The direction follows the row's expected answers, not what is typed, so it holds for an
        // empty field too.
        field->setLayoutDirection(answers::rowRightToLeft(card, row.answers()) ? Qt::RightToLeft : Qt::LeftToRight);
        field->setStyleSheet(studyFieldStyle(dark, fontPixels));
        field->setCursorPosition(int(row.word().size()));
        QuillavernInputFormatter::install(field);
        field->installEventFilter(this);
        // Connected after the field got its initial word, so filling the form does not count as an
        // edit.
        connect(field, &QLineEdit::textChanged, this, &ConjugationForm::edited);
        connect(field, &QLineEdit::returnPressed, this, &ConjugationForm::submitRequested);
        line->addWidget(field, 1);
        entry->addLayout(line);
        // An empty box under the line keeps the place where rebuildResults later puts this row's
        // result.
        auto* results = new QVBoxLayout;
        results->setSpacing(2);
        entry->addLayout(results);
        column->addLayout(entry);
        m_fields << field;
        m_resultBoxes << results;
    }
}

bool ConjugationForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // The index stays when the focus leaves the fields, so activeField still names the last
        // row used. The event is only observed and goes on to the field.
        const auto index = m_fields.indexOf(qobject_cast<QLineEdit*>(watched));
        if (index >= 0)
            m_rowIndex = int(index);
    }
    return QWidget::eventFilter(watched, event);
}

void ConjugationForm::setLocks(bool correct, bool inputLocked, bool skipping)
{
    // The flags are kept because copyFirstRow asks for them again when it is reached through the
    // shortcut.
    m_correct = correct;
    m_inputLocked = inputLocked;
    m_skipping = skipping;
    for (auto* field : m_fields)
        field->setReadOnly(correct || inputLocked || skipping);
    if (m_copy)
        m_copy->setEnabled(!correct && !inputLocked && !skipping);
}

QStringList ConjugationForm::texts() const
{
    QStringList list;
    for (const auto* field : m_fields)
        list << field->text();
    return list;
}

// Gives null when there is no such row, as in a form without rows.
QLineEdit* ConjugationForm::activeField() const { return m_fields.value(m_rowIndex); }

bool ConjugationForm::rowCorrect(int index) const
{
    // Array cards use the verdict handed in with the results, and a missing entry counts as wrong.
    // Conjugation cards compare the submitted text with the row's accepted answers, so typing
    // after the submission does not change the outcome.
    if (m_array)
        return m_results.rowResults.value(index, false);
    if (index < 0 || index >= m_rows.size())
        return false;
    return m_rows.at(index).accepts(m_results.rowAnswers.value(index));
}

bool ConjugationForm::copyFirstRow()
{
    if (m_array || m_correct || m_inputLocked || m_skipping || m_fields.isEmpty() || !isVisible())
        return false;
    // Replacing the text in the middle of a composition would disturb it, so one composing field
    // is enough to stop the copy.
    if (std::any_of(m_fields.cbegin(), m_fields.cend(), [](const QLineEdit* field) {
            return QuillavernInputFormatter::composing(field);
        }))
        return false;
    const QString first = m_fields.front()->text();
    // Trimming only decides whether there is something to copy; the text itself is copied with its
    // spaces.
    if (first.trimmed().isEmpty())
        return false;
    for (qsizetype i = 1; i < m_fields.size(); ++i) {
        // A field whose text changes here emits textChanged, so the copy reports edits as typing
        // does.
        m_fields.at(i)->setText(first);
        m_fields.at(i)->setCursorPosition(int(first.size()));
    }
    // With a single row there is nothing to copy into. With six rows, five are filled and the
    // result is true.
    return m_fields.size() > 1;
}

void ConjugationForm::setResults(const Results& results)
{
    // The copy is read while the widgets are built, so a change of audioEnabled reaches the
    // speakers only through another call.
    m_results = results;
    rebuildResults();
}

void ConjugationForm::rebuildResults()
{
    // Deleting a widget also takes it out of its layout, so the row boxes are empty again before
    // the new results go in.
    qDeleteAll(m_resultWidgets);
    m_resultWidgets.clear();
    if (!m_results.answered)
        return;
    const StudyPalette& palette = StudyPalette::of(m_dark);
    const int fontPixels = m_wide ? 26 : 22;
    // The submission may hold fewer or more texts than there are rows; the smaller count keeps the
    // index valid in both lists.
    const qsizetype count = std::min(m_results.rowAnswers.size(), m_rows.size());
    for (qsizetype i = 0; i < count; ++i) {
        const bool right = rowCorrect(int(i));
        // A conjugation row may accept several answers and lists them joined, as in "a 或 b".
        const QString expected =
            m_array ? m_results.rowFeedback.value(i) : m_rows.at(i).answers().join(u" 或 "_s);
        auto* result = selectableLine((right ? u"答对了！"_s : QString()) + u"正确答案："_s + expected,
                                      right ? palette.rowRight : palette.rowWrong, 20, this);
        result->setObjectName(u"rowResult"_s);
        if (cardaudio::hasRowFeedbackAudio(m_card, m_results.rowResults, i)) {
            auto* line = new QWidget(this);
            auto* lineLayout = new QHBoxLayout(line);
            lineLayout->setContentsMargins(0, 0, 0, 0);
            // Adding the label makes the line its parent, so it is deleted together with the line.
            lineLayout->addWidget(result, 1);
            auto* speaker = new QToolButton(line);
            speaker->setObjectName(u"rowSpeaker"_s);
            setPlainToolTip(speaker, u"播放正确答案"_s);
            speaker->setIcon(AppIcons::icon(AppIcon::headphones, right ? palette.rowRight : palette.rowWrong));
            speaker->setAutoRaise(true);
            // Tab goes from row field to row field only.
            speaker->setFocusPolicy(Qt::NoFocus);
            speaker->setEnabled(m_results.audioEnabled);
            // The handler needs a copy of the index, as the loop variable is gone when the button
            // is pressed.
            const int row = int(i);
            connect(speaker, &QToolButton::clicked, this, [this, row] { Q_EMIT rowAudioRequested(row); });
            lineLayout->addWidget(speaker, 0, Qt::AlignTop);
            m_resultBoxes.at(i)->addWidget(line);
            // Only the line is listed; listing the label inside it as well would delete it twice.
            m_resultWidgets << line;
        } else {
            m_resultBoxes.at(i)->addWidget(result);
            m_resultWidgets << result;
        }
        const QString typed = m_results.rowAnswers.at(i);
        // The alignment is left out for a blank row, which has no text to compare.
        if (!m_results.hideAnswerFeedBack && !right && !typed.trimmed().isEmpty()) {
            // A conjugation row is compared against its accepted answers, an array row against its
            // one feedback text.
            const QStringList against = m_array ? QStringList{m_results.rowFeedback.value(i)} : m_rows.at(i).answers();
            auto* difference = new SafeTextView(this);
            difference->setObjectName(u"rowDifference"_s);
            difference->setFocusPolicy(Qt::NoFocus);
            difference->setDefaultStyles(
                {{u"body"_s, u"color:%1; font-size:%2px"_s.arg(palette.text.name()).arg(fontPixels)}});
            difference->setSafeHtml(
                u"您的答案："_s + answers::differenceHtml(answers::answerDifference(typed, against, m_dark), m_dark));
            m_resultBoxes.at(i)->addWidget(difference);
            m_resultWidgets << difference;
        }
    }
}

} // namespace qv
