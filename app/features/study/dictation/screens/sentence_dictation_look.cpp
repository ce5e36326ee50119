/*
 * Gives the screen its colours, font sizes and background, and switches it between a wide and a
 * narrow layout. A resize leads to applyWidth, which rearranges the layouts when the width crosses
 * narrowBelow and then calls applyStyle for the matching sizes. applyStyle also runs by itself
 * when the dark choice changes, so it takes everything from m_dark and m_narrow, which must be set
 * before the call. The background is not in the style sheet: paintEvent draws it, and the
 * transparent scroll area, viewport and column let it show through.
 */
#include "features/study/dictation/screens/sentence_dictation_preview.h"

#include "core/theme/app_theme.h"
#include "features/study/dictation/screens/dictation_character_keys.h"
#include "features/study/dictation/screens/dictation_screen_look.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

namespace qv {

using dictation_look::colorName;
using dictation_look::narrowBelow;
using dictation_look::Scheme;
using dictation_look::schemeFor;

// Builds the whole sheet again on each call. The constructor calls it before any width has been
// applied, so the first sheet uses the wide sizes.
void SentenceDictationPreview::applyStyle()
{
    const Scheme s = schemeFor(m_dark);
    const int body = m_narrow ? 14 : 16;
    const int large = m_narrow ? 18 : 23;
    // The narrow value carries a second declaration: placed after "padding: " below, it becomes
    // "padding: 6px 2px; font-size: 12px;". The wide value is a padding alone.
    const QString clipPadding = m_narrow ? QStringLiteral("6px 2px; font-size: 12px") : QStringLiteral("9px 14px");
    // Each arg call fills the lowest number still open, so the values must follow in the order %1
    // to %11, however often a number is used. %4 is the title size and %7 the large size; a new
    // colour in the middle means renumbering those after it.
    QString sheet = QStringLiteral(
        "#dictationScroll, #dictationViewport, #dictationColumn { background: transparent; }"
        "QLabel { color: %1; font-size: %2px; background: transparent; }"
        "#overline { color: %3; font-size: 12px; letter-spacing: 2px; }"
        "#pageTitle { font-size: %4px; font-weight: 600; }"
        "#dictationCard { background: %5; border: 1px solid %6; border-radius: 16px; }"
        "#counts, #sentenceKind { font-size: %7px; font-weight: 600; }"
        "#hintBox, #translationBox { background: %8; border-radius: 10px; padding: 10px 12px; }"
        "#endNotice { font-size: %7px; }"
        "#extras, #shortcuts { color: %3; font-size: 13px; }"
        "#audioError { color: %9; }"
        "#status { color: %3; }"
        "#sentence { font-size: %7px; }"
        "QLineEdit, QPlainTextEdit { background: %5; color: %1; border: 1px solid %6; border-radius: 8px;"
        "  padding: 4px; selection-background-color: %10; }"
        "#answerField { font-size: %7px; }"
        "QPushButton { color: %1; background: %5; border: 1px solid %6; border-radius: 8px; padding: 9px 14px;"
        "  font-size: %2px; }"
        "QPushButton:disabled { color: %3; }"
        "QPushButton[kind=\"primary\"] { background: %10; color: %11; border: 1px solid %10; font-weight: 600; }"
        "QPushButton[kind=\"primary\"]:disabled { background: %6; color: %3; border-color: %6; }"
        "QPushButton[kind=\"subtle\"] { background: transparent; }"
        "QPushButton[kind=\"small\"] { padding: 4px 10px; font-size: 13px; }"
        "QPushButton[kind=\"key\"] { padding: 0; font-size: 18px; }")
                        .arg(colorName(s.text))
                        .arg(body)
                        .arg(colorName(s.muted))
                        .arg(m_narrow ? 24 : 30)
                        .arg(colorName(s.card), colorName(s.border))
                        .arg(large)
                        .arg(colorName(s.hintBox), colorName(s.errorText), colorName(s.accent), colorName(s.onAccent));
    setDarkLook(this, m_dark);
    setStyleSheet(sheet);
    for (QPushButton* b : {m_startButton, m_playButton, m_endButton}) {
        // The clip buttons keep their kind; a compact padding on narrow screens.
        b->setStyleSheet(QStringLiteral("padding: %1;").arg(clipPadding));
    }
    m_feedbackFor.reset();
    // Asks for a repaint, because the background painted from m_dark is not part of the sheet.
    update();
}

// The keys get each new width, but the rest runs only when the layout changes between narrow and
// wide, so dragging the window edge does not rebuild the style sheet at each step.
void SentenceDictationPreview::applyWidth()
{
    const bool narrow = width() < narrowBelow;
    m_keys->setScreenWidth(width());
    // m_narrow starts as false, so a first wide width would look unchanged and leave the margins
    // and button widths unset. m_widthApplied makes the first call go through.
    const bool changed = narrow != m_narrow || !m_widthApplied;
    m_narrow = narrow;
    m_widthApplied = true;
    if (!changed)
        return;
    m_controlsLayout->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // The action buttons stand in a column where a row would not fit.
    m_actionsLayout->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    for (QPushButton* b : {m_skipButton, m_originalButton}) {
        if (narrow) {
            // setFixedWidth sets both the minimum and the maximum, so both have to be released
            // before the buttons can fill the column.
            b->setMinimumWidth(0);
            b->setMaximumWidth(QWIDGETSIZE_MAX);
        } else {
            b->setFixedWidth(150);
        }
    }
    m_column->layout()->setContentsMargins(narrow ? 12 : 32, narrow ? 12 : 24, narrow ? 12 : 32, narrow ? 12 : 24);
    m_card->layout()->setContentsMargins(narrow ? 14 : 28, narrow ? 14 : 24, narrow ? 14 : 28, narrow ? 14 : 24);
    // Comes last, as it reads the m_narrow stored above.
    applyStyle();
}

void SentenceDictationPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

// Dark mode is one flat colour, the top colour of the scheme; light mode runs from the top left
// corner to the bottom right one.
void SentenceDictationPreview::paintEvent(QPaintEvent*)
{
    const Scheme s = schemeFor(m_dark);
    QPainter painter(this);
    if (m_dark) {
        painter.fillRect(rect(), s.backgroundTop);
        return;
    }
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, s.backgroundTop);
    gradient.setColorAt(1, s.backgroundBottom);
    painter.fillRect(rect(), gradient);
}

} // namespace qv
