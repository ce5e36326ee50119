#include "features/study/flashcard/screens/new_card_preview_view.h"

#include "core/input/quillavern_input_formatter.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/theme/study_palette.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/plain_text.h"
#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/flashcard/answers/flashcard_layout_rules.h"
#include "features/study/flashcard/answers/question_text.h"
#include "features/study/ai_tutor/screens/study_ai_launcher.h"
#include "features/study/flashcard/screens/card_view_parts.h"
#include "features/study/flashcard/screens/fitted_label.h"
#include "features/study/flashcard/screens/rounded_panel.h"
#include "features/study/flashcard/screens/study_question_view.h"
#include "shared/widgets/page_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv {

using namespace cardview;

namespace {

constexpr int kColumnWidth = 900;
// The primary button after a wrong answer in the dark look.
constexpr QRgb kDarkSlate = 0xFF5A6B7B;

// The card's page fills itself with the page colour, so the window knows that it covers the
// scroll area (which sizes it to at least its viewport) and draws nothing behind it: a style
// sheet's fill is not known to cover anything, and everything under the page was drawn again.
class PageFill : public QWidget {
public:
    void setColour(const QColor& colour)
    {
        if (colour == m_colour)
            return;
        m_colour = colour;
        setAttribute(Qt::WA_OpaquePaintEvent, colour.isValid() && colour.alpha() == 255);
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (m_colour.isValid())
            QPainter(this).fillRect(event->rect(), m_colour);
    }

private:
    QColor m_colour;
};

} // namespace

NewCardPreviewView::NewCardPreviewView(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"newCardPreviewView"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The screen's one app bar, in the page frame's look: the back arrow (Escape and Alt+Left too)
    // leaves the study page, whose results already wait in the save queue; then the title and the
    // light/dark switch.
    const PageBar bar = pageBar(this, PageBarLook::compact, u"学习"_s, u"studyPageBack"_s);
    m_appBar = bar.bar;
    m_appBar->setObjectName(u"studyAppBar"_s);
    m_appBar->setAttribute(Qt::WA_StyledBackground);
    m_back = bar.back;
    connectBack(bar, this);
    m_themeSwitch = new QPushButton(m_appBar);
    m_themeSwitch->setObjectName(u"themeSwitch"_s);
    setButtonStyle(m_themeSwitch, ButtonStyle::text);
    connect(m_themeSwitch, &QPushButton::clicked, this, [this] {
        m_state.dark = !m_state.dark;
        render(m_state);
        Q_EMIT darkToggled(m_state.dark);
        if (choiceCard())
            focusAnswer();
    });
    bar.row->addWidget(m_themeSwitch);
    root->addWidget(m_appBar);

    m_body = new QStackedWidget(this);
    root->addWidget(m_body, 1);

    m_messagePage = new QWidget(m_body);
    auto* messageLayout = new QVBoxLayout(m_messagePage);
    m_message = textLine({}, m_messagePage);
    m_message->setObjectName(u"bodyMessage"_s);
    messageLayout->addStretch();
    messageLayout->addWidget(m_message);
    m_retry = new QPushButton(u"重试"_s, m_messagePage);
    m_retry->setObjectName(u"retryBatchEnd"_s);
    connect(m_retry, &QPushButton::clicked, this, &NewCardPreviewView::retryBatchEndRequested);
    messageLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    messageLayout->addStretch();
    m_body->addWidget(m_messagePage);

    m_progressPage = new QWidget(m_body);
    auto* progressLayout = new QVBoxLayout(m_progressPage);
    progressLayout->addStretch();
    auto* indicator = new CircularProgressIndicator(m_progressPage);
    indicator->setObjectName(u"bodyProgress"_s);
    progressLayout->addWidget(indicator, 0, Qt::AlignHCenter);
    m_progressText = textLine({}, m_progressPage);
    m_progressText->setObjectName(u"progressText"_s);
    progressLayout->addWidget(m_progressText);
    progressLayout->addStretch();
    m_body->addWidget(m_progressPage);

    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(u"cardScroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBar(new KeptHintScrollBar(Qt::Vertical));
    m_scroll->setHorizontalScrollBar(new KeptHintScrollBar(Qt::Horizontal));
    m_body->addWidget(m_scroll);
    buildCard();
}

void NewCardPreviewView::buildCard()
{
    auto* page = new PageFill;
    page->setObjectName(u"cardPage"_s);
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 16, 0, 32);
    m_column = new QWidget(page);
    m_column->setObjectName(u"cardColumn"_s);
    m_column->setMaximumWidth(kColumnWidth);
    m_column->installEventFilter(this);
    centre->addWidget(m_column, 1);
    auto* column = new QVBoxLayout(m_column);
    column->setSpacing(8);

    m_space = textLine(u"YOUR LEARNING SPACE"_s, m_column);
    m_space->setObjectName(u"learningSpace"_s);
    column->addWidget(m_space);
    m_title = textLine({}, m_column);
    m_title->setObjectName(u"cardTitle"_s);
    column->addWidget(m_title);
    // Its emoji makes each layout of the line costly, and its text is new on every card.
    m_count = new RichTextLine(m_column);
    m_count->setObjectName(u"countLine"_s);
    m_count->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_count);
    m_category = new FittedLabel(m_column);
    m_category->setObjectName(u"categoryLine"_s);
    m_category->setTextFormat(Qt::RichText);
    m_category->setAlignment(Qt::AlignHCenter);
    m_category->setWordWrap(true);
    column->addWidget(m_category);
    m_resume = new QPushButton(u"返回句子听写"_s, m_column);
    m_resume->setObjectName(u"resumeDictation"_s);
    connect(m_resume, &QPushButton::clicked, this, &NewCardPreviewView::resumeDictationRequested);
    column->addWidget(m_resume, 0, Qt::AlignHCenter);

    // Grown or shrunk by a notice or a line, it draws again only what changed: the lines above
    // what changed are not drawn again.
    m_panel = new RoundedPanel(m_column);
    m_panel->setObjectName(u"cardPanel"_s);
    m_panel->installEventFilter(this);
    column->addWidget(m_panel);
    column->addStretch();
    m_panelLayout = new QVBoxLayout(m_panel);
    m_panelLayout->setSpacing(12);

    // Its look follows the tutor's conversation (the tutor link sets it).
    m_aiLauncher = new StudyAiLauncher(m_panel);
    m_aiLauncher->setEnabled(false);
    connect(m_aiLauncher, &QPushButton::clicked, this, [this] { Q_EMIT actionRequested(u"aiLauncher"_s); });
    m_panelLayout->addWidget(m_aiLauncher, 0, Qt::AlignHCenter);

    m_questionRow = new QWidget(m_panel);
    auto* questionRow = new QHBoxLayout(m_questionRow);
    questionRow->setContentsMargins(0, 0, 0, 0);
    m_question = new StudyQuestionView(m_questionRow);
    questionRow->addWidget(m_question, 1);
    m_questionSpeaker = new QPushButton(m_questionRow);
    m_questionSpeaker->setObjectName(u"questionSpeaker"_s);
    setPlainToolTip(m_questionSpeaker, u"播放音频"_s);
    m_questionSpeaker->setIcon(AppIcons::icon(AppIcon::headphones, QColor(AppColors::primary)));
    m_questionSpeaker->setFlat(true);
    m_questionSpeaker->setEnabled(false);
    connect(m_questionSpeaker, &QPushButton::clicked, this,
            [this] { Q_EMIT actionRequested(u"questionSpeaker"_s); });
    questionRow->addWidget(m_questionSpeaker, 0, Qt::AlignVCenter);
    m_panelLayout->addWidget(m_questionRow);

    m_inputBox = new QWidget(m_panel);
    m_inputLayout = new QVBoxLayout(m_inputBox);
    m_inputLayout->setContentsMargins(0, 0, 0, 0);
    m_fieldRow = new QWidget(m_inputBox);
    auto* fieldRow = new QHBoxLayout(m_fieldRow);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    m_framePrefix = new QLabel(u"am "_s, m_fieldRow);
    m_frameSuffix = new QLabel(u"en"_s, m_fieldRow);
    m_answerLine = new FramedLineEdit(m_fieldRow);
    m_answerLine->setObjectName(u"answer"_s);
    m_answerLine->setPlaceholderText(u"请在这里填写您的答案"_s);
    m_answerLine->setAlignment(Qt::AlignCenter);
    QuillavernInputFormatter::install(m_answerLine);
    connect(m_answerLine, &QLineEdit::textChanged, this, &NewCardPreviewView::answerEdited);
    connect(m_answerLine, &QLineEdit::returnPressed, this, &NewCardPreviewView::submitRequested);
    m_answerLines = new QPlainTextEdit(m_fieldRow);
    m_answerLines->setObjectName(u"answerLines"_s);
    m_answerLines->setPlaceholderText(u"请在这里填写您的答案"_s);
    m_answerLines->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_answerLines->setTabChangesFocus(true);
    m_answerLines->installEventFilter(this);
    QuillavernInputFormatter::install(m_answerLines);
    connect(m_answerLines, &QPlainTextEdit::textChanged, this, [this] {
        // One line at least, growing with the text.
        const int lines = std::max(1, m_answerLines->document()->lineCount());
        const QFontMetrics metrics(m_answerLines->font());
        m_answerLines->setFixedHeight(lines * metrics.lineSpacing() + 22);
        Q_EMIT answerEdited();
    });
    fieldRow->addWidget(m_framePrefix);
    fieldRow->addWidget(m_answerLine, 1);
    fieldRow->addWidget(m_answerLines, 1);
    fieldRow->addWidget(m_frameSuffix);
    m_inputLayout->addWidget(m_fieldRow);
    m_panelLayout->addWidget(m_inputBox);

    m_statusRow = new QWidget(m_panel);
    auto* statusRow = new QVBoxLayout(m_statusRow);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(4);
    m_status = textLine({}, m_statusRow);
    m_status->setObjectName(u"status"_s);
    statusRow->addWidget(m_status);
    // A text button below the status text.
    m_reconnect = new QPushButton(u"重新连接"_s, m_statusRow);
    m_reconnect->setObjectName(u"reconnect"_s);
    m_reconnect->setFlat(true);
    m_reconnect->setCursor(Qt::PointingHandCursor);
    connect(m_reconnect, &QPushButton::clicked, this, &NewCardPreviewView::reconnectRequested);
    statusRow->addWidget(m_reconnect, 0, Qt::AlignHCenter);
    m_panelLayout->addWidget(m_statusRow);

    m_feedback = new QWidget(m_panel);
    m_feedback->setObjectName(u"answerFeedback"_s);
    new QVBoxLayout(m_feedback);
    m_feedback->layout()->setContentsMargins(0, 0, 0, 0);
    m_panelLayout->addWidget(m_feedback);

    m_primary = new FilledButton(m_panel);
    m_primary->setObjectName(u"primary"_s);
    // Its fill and height change without a new sheet: the sheet gives its label and the shorter
    // height's padding, the button the fill and, until answered, 16 px more (renderCard).
    m_primary->setStyleSheet(buttonSheet(Qt::transparent, Qt::white, 8));
    m_primary->setFocusPolicy(Qt::StrongFocus);
    m_primary->installEventFilter(this);
    connect(m_primary, &QPushButton::clicked, this, &NewCardPreviewView::submitClicked);
    m_panelLayout->addWidget(m_primary);

    const auto box = [this](QWidget*& widget, const QString& name) {
        widget = new QWidget(m_panel);
        widget->setObjectName(name);
        new QVBoxLayout(widget);
        widget->layout()->setContentsMargins(0, 0, 0, 0);
        m_panelLayout->addWidget(widget);
    };
    box(m_upperPanels, u"upperPanels"_s);
    box(m_tail, u"cardTail"_s);
    box(m_actionPanels, u"actionPanels"_s);
    box(m_tailSkips, u"cardSkips"_s);
    box(m_examplePanels, u"examplePanels"_s);
    box(m_tailEnd, u"cardTailEnd"_s);
    for (QWidget* panels : {m_upperPanels, m_actionPanels, m_examplePanels})
        panels->hide();
    seeThrough({m_column, m_space, m_title, m_count, m_category, m_questionRow, m_inputBox, m_fieldRow, m_framePrefix,
                m_frameSuffix, m_statusRow, m_status, m_feedback, m_upperPanels, m_tail, m_actionPanels, m_tailSkips,
                m_examplePanels, m_tailEnd});

    m_scroll->setWidget(page);
    m_layouts = new DeferredLayouts({page, m_column, m_panel}, this);
}

void NewCardPreviewView::settleLayout() { m_layouts->settle(); }

bool NewCardPreviewView::wide() const { return isWide(width()); }

bool NewCardPreviewView::choiceCard() const
{
    return m_state.card && answers::choiceCard(&*m_state.card);
}

void NewCardPreviewView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_renderedWide && *m_renderedWide != wide())
        render(m_state);
}

void NewCardPreviewView::render(const FlashcardViewState& state)
{
    m_layouts->hold();
    m_state = state;
    m_renderedWide = wide();
    m_themeSwitch->setText(state.dark ? u"☀ 浅色模式"_s : u"☾ 深色护眼"_s);
    if (m_coloursDark != state.dark) {
        m_coloursDark = state.dark;
        applyColours();
    }
    renderBody();
}

void NewCardPreviewView::applyColours()
{
    const StudyPalette& p = StudyPalette::of(m_state.dark);
    setStyleSheet(u"#newCardPreviewView { background:%1; }"_s
                  u"#studyAppBar { background:%2; border-bottom:1px solid %3; }"_s
                  u"QLabel { color:%4; }"_s
                  u"#themeSwitch { color:%5; background:transparent; border:none; padding:6px 10px; }"_s
                      .arg(p.page.name(), p.panel.name(), p.panelBorder.name(), p.text.name(), p.highlight.name()));
    // The page fills itself (see PageFill); the viewport's fill shows only where no page covers it.
    // Its sheet names no widget: the page colour is the background of all on the page, the panel's
    // inside too.
    m_scroll->viewport()->setStyleSheet(u"background:%1"_s.arg(p.page.name()));
    m_panel->setLook(p.page, p.panelBorder, p.page, kPanelRadius);
    static_cast<PageFill*>(m_scroll->widget())->setColour(p.page);
    m_back->setIcon(AppIcons::icon(AppIcon::arrowBack, p.text));
    // Scroll bars (the card's and its panels') take the look's thumb.
    setDarkLook(this, m_state.dark);
}

void NewCardPreviewView::renderBody()
{
    const FlashcardViewState& s = m_state;
    m_retry->hide();
    m_progressText->clear();
    if (s.loadError) {
        m_message->setText(*s.loadError);
        m_body->setCurrentWidget(m_messagePage);
        return;
    }
    if (!s.loaded) {
        m_body->setCurrentWidget(m_progressPage);
        return;
    }
    if (!s.card) {
        if (s.newBatchEnd && !s.batchEndError) {
            m_progressText->setText(u"本课卡片已完成，正在进入下一项学习任务…"_s);
            m_body->setCurrentWidget(m_progressPage);
        } else if (s.newBatchEnd) {
            m_message->setText(*s.batchEndError);
            m_retry->show();
            m_body->setCurrentWidget(m_messagePage);
        } else {
            m_message->setText(u"本批卡片已完成。"_s);
            m_body->setCurrentWidget(m_messagePage);
        }
        return;
    }
    if (!answers::supportedCardType(&*s.card) || !s.word) {
        m_message->setText(u"下一类型："_s + s.card->type().value_or(QString()) + u"，尚未实现。"_s);
        m_body->setCurrentWidget(m_messagePage);
        return;
    }
    m_body->setCurrentWidget(m_scroll);
    renderCard();
}

void NewCardPreviewView::renderCard()
{
    const FlashcardViewState& s = m_state;
    const StudyPalette& p = StudyPalette::of(s.dark);
    const Flashcard* card = &*s.card;
    const bool isWideNow = wide();
    const int side = isWideNow ? 32 : 12;
    m_column->layout()->setContentsMargins(side, 0, side, 0);
    m_panelLayout->setContentsMargins(isWideNow ? 32 : 16, 16, isWideNow ? 32 : 16, 20);

    setSheet(m_space, u"font-size:11px; letter-spacing:2px; color:%1"_s.arg(p.mutedText.name()));
    m_title->setText(s.review ? u"复习记忆卡片"_s : u"新记忆卡片"_s);
    setSheet(m_title, u"font-size:%1px; font-weight:700; color:%2"_s.arg(isWideNow ? 30 : 24).arg(p.text.name()));
    const qint64 count = s.review && s.numberOfCards ? *s.numberOfCards : qint64(s.remaining) + 1;
    m_count->setText(u"💪 加油！还剩下<b>%1</b>%2"_s.arg(count).arg(s.review ? u"张记忆卡片要复习。"_s
                                                                                : u"张新记忆卡片。"_s));
    setSheet(m_count, u"color:%1; font-size:15px"_s.arg(p.text.name()));
    const bool category = s.review && s.numOfCurrentCardType.has_value();
    m_category->setVisible(category);
    // Set while the page is still hidden too: the next card of a batch is drawn before it shows.
    if (category)
        m_category->setText(u"<span style=\"color:%1; font-weight:600\">%2</span>的复习卡片还剩%3张。"_s
                                .arg(p.highlight.name(), s.categoryLabel.toHtmlEscaped())
                                .arg(s.numOfCurrentCardType.value_or(0)));
    m_resume->setVisible(s.resumeDictation);
    m_resume->setEnabled(!s.locked && !s.skipping);
    setSheet(m_resume, buttonSheet(p.greyButton, p.greyButtonText));

    m_aiLauncher->setVisible(card->id().has_value());
    m_aiLauncher->setEnabled(s.enabledActions.contains(u"aiLauncher"_s));

    // The question.
    QString questionText;
    bool html = false;
    if (answers::multiCard(card) || (answers::arrayCard(card) && !answers::masdarCard(card))) {
        html = true;
        if (answers::underlineCard(card)) {
            questionText = answers::underlineQuestion(card, card->question().value_or(QString()));
        } else {
            questionText = card->question().value_or(jsonOptionalString(card->json(), "question_english").value_or(QString()));
        }
    } else {
        questionText = answers::question(card, *s.word);
    }
    const auto shownQuestion = std::make_tuple(questionText, s.dark, isWideNow, html);
    if (m_shownQuestion != shownQuestion) {
        m_shownQuestion = shownQuestion;
        m_question->setCardQuestion(questionText, p.text, s.dark, isWideNow, html);
    }
    m_questionSpeaker->setVisible(answers::listening(card));
    m_questionSpeaker->setEnabled(s.enabledActions.contains(u"questionSpeaker"_s));

    renderInput();

    m_status->setText(s.statusText);
    // Saving is news, not an error. No text, no colour: the line keeps its last one (restyled at
    // each notice that comes and goes, it would be styled and measured twice a card).
    if (!s.statusText.isEmpty())
        setSheet(m_status, u"color:%1"_s.arg((s.statusNeutral ? p.mutedText : p.wrong).name()));
    setSheet(m_reconnect, u"QPushButton { background:transparent; color:%1; border:none; padding:4px 8px;"_s
                          u" font-weight:bold; }"_s.arg(p.focusBorder.name()));
    m_statusRow->setVisible(!s.statusText.isEmpty() || s.showReconnect);
    m_reconnect->setVisible(s.showReconnect);

    // The lines and buttons below the input are made again only when something they show changed;
    // when only what the screen offers changed (saving locks the card, a probe unlocks it), the
    // buttons that are there follow it and nothing is laid out again.
    const QString lowerKey = u"%1|%2|%3|%4|%5|%6|%7|%8|%9"_s.arg(s.cardGeneration)
                                 .arg(s.answered)
                                 .arg(s.correct)
                                 .arg(s.answer, QString::number(s.dark), QString::number(isWideNow))
                                 .arg(u"%1%2%3%4%5"_s.arg(s.openingOriginal)
                                          .arg(s.previousCard)
                                          .arg(s.manage)
                                          .arg(s.keyboardReady)
                                          .arg(s.showKeyboard))
                                 .arg(u"%1%2%3%4"_s.arg(s.showKeyboardAtTheEnd)
                                          .arg(s.hideAnswerFeedBack)
                                          .arg(s.review)
                                          .arg(card->id().value_or(QString())));
    const bool lowerChanged = lowerKey != m_lowerKey;
    m_lowerKey = lowerKey;
    if (lowerChanged)
        renderFeedback();

    m_primary->setText(s.answered && s.correct ? u"下一题（回车键）"_s : u"提交（回车键）"_s);
    // Teal; lighter once answered in the light look, slate grey after a wrong answer in the dark
    // one; taller until the card has been answered.
    QColor primary(AppColors::primary);
    if (s.dark && s.answered && !s.correct)
        primary = QColor(kDarkSlate);
    else if (!s.dark && s.answered)
        primary = primary.lighter(125);
    m_primary->setLook(primary, p.page, kButtonRadius, s.answered ? 0 : 16);
    const bool noRows = answers::conjugation(card) && s.preparation.rows.isEmpty();
    m_primary->setEnabled(!s.submitLocked && !noRows);

    if (lowerChanged) {
        renderTail();
        // A keyboard no box shows leaves the page at once: the page has the one it shows, or none.
        for (CharacterKeyboard* keyboard : findChildren<CharacterKeyboard*>()) {
            if (retired(keyboard))
                keyboard->setParent(nullptr);
        }
    } else {
        renderLowerOffers();
    }
}

} // namespace qv
