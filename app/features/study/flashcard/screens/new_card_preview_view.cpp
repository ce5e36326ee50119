#include "features/study/flashcard/screens/new_card_preview_view.h"

#include "core/errors.h"
#include "core/input/quillavern_input_formatter.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/theme/study_palette.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/safe_text_view.h"
#include "features/study/flashcard/answers/accepted_answers.h"
#include "features/study/flashcard/answers/answer_difference.h"
#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/flashcard/answers/flashcard_layout_rules.h"
#include "features/study/flashcard/answers/question_text.h"
#include "features/study/flashcard/controllers/word_summary.h"
#include "features/study/flashcard/screens/character_keyboard.h"
#include "features/study/flashcard/screens/choice_options.h"
#include "features/study/flashcard/screens/conjugation_form.h"
#include "features/study/ai_tutor/screens/study_ai_launcher.h"
#include "features/study/flashcard/screens/study_question_view.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

constexpr int kColumnWidth = 900;

QString buttonSheet(const QColor& background, const QColor& foreground)
{
    QColor disabled = foreground;
    disabled.setAlphaF(0.45);
    QColor disabledBackground = background;
    disabledBackground.setAlphaF(0.5);
    return u"QPushButton { background:%1; color:%2; border:none; border-radius:8px; padding:8px 16px; }"_s
           u"QPushButton:disabled { background:%3; color:%4; }"_s.arg(background.name(QColor::HexArgb),
                                                                    foreground.name(QColor::HexArgb),
                                                                    disabledBackground.name(QColor::HexArgb),
                                                                    disabled.name(QColor::HexArgb));
}

// Empties the box's layout for a render to fill again, and returns its children: the ones the
// render shows again are kept (made anew, each would be styled and laid out anew).
QList<QWidget*> emptyLayout(QWidget* box)
{
    QLayout* layout = box->layout();
    while (QLayoutItem* item = layout->takeAt(0))
        delete item;
    return box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

// The child of the last render with this object name, taken for this one.
template <class T> T* takeChild(QList<QWidget*>& children, const QString& name)
{
    for (qsizetype i = 0; i < children.size(); ++i) {
        auto* child = qobject_cast<T*>(children.at(i));
        if (child && child->objectName() == name) {
            children.removeAt(i);
            return child;
        }
    }
    return nullptr;
}

// Restyling is costly: only a changed style sheet is set.
void setSheet(QWidget* widget, const QString& sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

// After a render filled the box's layout: the children it did not lay out go, the others are
// ordered as laid out, the new ones are shown at once (a layout would show them only on the next
// loop turn), and the box itself only when it holds any.
void settleBox(QWidget* box)
{
    QLayout* layout = box->layout();
    QList<QWidget*> laidOut;
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget* widget = layout->itemAt(i)->widget())
            laidOut << widget;
    }
    const auto children = box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QList<QWidget*> kept;
    for (QWidget* widget : children) {
        if (laidOut.contains(widget)) {
            kept << widget;
            continue;
        }
        // Later: the press that led here may still be running in one of these buttons.
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }
    if (kept != laidOut) {
        for (QWidget* widget : laidOut)
            widget->raise();
    }
    QList<QWidget*> hidden;
    for (QWidget* widget : laidOut) {
        if (widget->isHidden())
            hidden << widget;
    }
    // Each child shown in a shown box lays the whole card out again: the box is taken off while
    // they are shown, so that the card is laid out once (not while it holds the focus, which
    // would move on).
    QWidget* focused = QApplication::focusWidget();
    if (!hidden.isEmpty() && box->isVisible() && !(focused && box->isAncestorOf(focused)))
        box->hide();
    for (QWidget* widget : hidden)
        widget->show();
    box->setVisible(!laidOut.isEmpty());
}

// A wrapping label that keeps its height for a width: the card's layouts ask for it many times a
// pass, and each answer lays its text out again.
class FittedLabel : public QLabel {
public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override
    {
        const auto look = std::make_tuple(text(), font(), wordWrap(), textFormat(), margin(), indent(), contentsMargins());
        if (m_look != look) {
            m_look = look;
            m_heights.clear();
        }
        // A pass asks for a few widths in turn (the label's own, its row's minimum).
        for (const auto& [known, height] : m_heights) {
            if (known == width)
                return height;
        }
        const int height = QLabel::heightForWidth(width);
        if (m_heights.size() == 4)
            m_heights.removeFirst();
        m_heights.append({width, height});
        return height;
    }

private:
    mutable std::optional<std::tuple<QString, QFont, bool, Qt::TextFormat, int, int, QMargins>> m_look;
    mutable QList<std::pair<int, int>> m_heights;
};

QLabel* textLine(const QString& text, QWidget* parent, Qt::Alignment alignment = Qt::AlignHCenter)
{
    auto* label = new FittedLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    return label;
}

// The accepted answers, or none when the word record is malformed.
QStringList acceptedAnswers(const Flashcard* card, const StudyWord& word)
{
    try {
        return answers::answers(card, word);
    } catch (const FormatError&) {
        return {};
    }
}

bool irregularGermanVerb(const StudyWord& word)
{
    const Json* regular = word.value("isRegularVerb");
    const Json* auxiliary = word.value("auxiliaryVerb");
    return word.language() == u"German"_s && regular && regular->is_boolean() && !regular->get<bool>() && auxiliary &&
           !auxiliary->is_null();
}

} // namespace

NewCardPreviewView::NewCardPreviewView(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"newCardPreviewView"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_appBar = new QWidget(this);
    m_appBar->setObjectName(u"studyAppBar"_s);
    m_appBar->setAttribute(Qt::WA_StyledBackground);
    auto* bar = new QHBoxLayout(m_appBar);
    bar->setContentsMargins(16, 8, 8, 8);
    m_appTitle = new QLabel(u"学习"_s, m_appBar);
    m_appTitle->setObjectName(u"studyAppTitle"_s);
    bar->addWidget(m_appTitle);
    bar->addStretch();
    m_themeSwitch = new QPushButton(m_appBar);
    m_themeSwitch->setObjectName(u"themeSwitch"_s);
    m_themeSwitch->setFlat(true);
    connect(m_themeSwitch, &QPushButton::clicked, this, [this] {
        m_state.dark = !m_state.dark;
        render(m_state);
        Q_EMIT darkToggled(m_state.dark);
        if (choiceCard())
            focusAnswer();
    });
    bar->addWidget(m_themeSwitch);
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
    m_body->addWidget(m_scroll);
    buildCard();
}

void NewCardPreviewView::buildCard()
{
    auto* page = new QWidget;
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
    m_count = new FittedLabel(m_column);
    m_count->setObjectName(u"countLine"_s);
    m_count->setTextFormat(Qt::RichText);
    m_count->setAlignment(Qt::AlignHCenter);
    m_count->setWordWrap(true);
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

    m_panel = new QWidget(m_column);
    m_panel->setObjectName(u"cardPanel"_s);
    m_panel->setAttribute(Qt::WA_StyledBackground);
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
    m_questionSpeaker->setToolTip(u"播放音频"_s);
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
    m_answerLine = new QLineEdit(m_fieldRow);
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
    auto* statusRow = new QHBoxLayout(m_statusRow);
    statusRow->setContentsMargins(0, 0, 0, 0);
    m_status = textLine({}, m_statusRow);
    m_status->setObjectName(u"status"_s);
    statusRow->addWidget(m_status, 1);
    m_reconnect = new QPushButton(u"重新连接"_s, m_statusRow);
    m_reconnect->setObjectName(u"reconnect"_s);
    connect(m_reconnect, &QPushButton::clicked, this, &NewCardPreviewView::reconnectRequested);
    statusRow->addWidget(m_reconnect);
    m_panelLayout->addWidget(m_statusRow);

    m_feedback = new QWidget(m_panel);
    m_feedback->setObjectName(u"answerFeedback"_s);
    new QVBoxLayout(m_feedback);
    m_feedback->layout()->setContentsMargins(0, 0, 0, 0);
    m_panelLayout->addWidget(m_feedback);

    m_primary = new QPushButton(m_panel);
    m_primary->setObjectName(u"primary"_s);
    m_primary->setFocusPolicy(Qt::StrongFocus);
    m_primary->installEventFilter(this);
    connect(m_primary, &QPushButton::clicked, this, &NewCardPreviewView::submitClicked);
    m_panelLayout->addWidget(m_primary);

    m_upperPanels = new QWidget(m_panel);
    m_upperPanels->setObjectName(u"upperPanels"_s);
    m_tail = new QWidget(m_panel);
    m_tail->setObjectName(u"cardTail"_s);
    m_lowerPanels = new QWidget(m_panel);
    m_lowerPanels->setObjectName(u"lowerPanels"_s);
    for (QWidget* box : {m_upperPanels, m_tail, m_lowerPanels}) {
        new QVBoxLayout(box);
        box->layout()->setContentsMargins(0, 0, 0, 0);
        m_panelLayout->addWidget(box);
    }
    m_upperPanels->hide();
    m_lowerPanels->hide();

    m_scroll->setWidget(page);
}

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
    setStyleSheet(u"#newCardPreviewView, #cardPage { background:%1; }"_s
                  u"#studyAppBar { background:%2; border-bottom:1px solid %3; }"_s
                  u"#cardPanel { background:%2; border:1px solid %3; border-radius:16px; }"_s
                  u"QLabel { color:%4; }"_s
                  u"#themeSwitch { color:%5; background:transparent; border:none; padding:6px 10px; }"_s
                      .arg(p.page.name(), p.panel.name(), p.panelBorder.name(), p.text.name(), p.highlight.name()));
    m_scroll->viewport()->setStyleSheet(u"background:%1"_s.arg(p.page.name()));
    m_appTitle->setStyleSheet(u"font-size:20px; font-weight:600; color:%1"_s.arg(p.text.name()));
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
    m_category->setVisible(s.review && s.numOfCurrentCardType.has_value());
    if (m_category->isVisible())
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
    setSheet(m_status, u"color:%1"_s.arg(p.wrong.name()));
    m_statusRow->setVisible(!s.statusText.isEmpty() || s.showReconnect);
    m_reconnect->setVisible(s.showReconnect);

    // The lines and buttons below the input are made again only when something they show changed.
    QString lowerKey = u"%1|%2|%3|%4|%5|%6|%7|%8|%9"_s.arg(s.cardGeneration)
                                 .arg(s.answered)
                                 .arg(s.correct)
                                 .arg(s.answer, QString::number(s.dark), QString::number(isWideNow))
                                 .arg(u"%1%2%3%4%5%6%7%8%9"_s.arg(s.locked)
                                          .arg(s.inputLocked)
                                          .arg(s.skipping)
                                          .arg(s.openingOriginal)
                                          .arg(s.canRestartCard)
                                          .arg(s.previousCard)
                                          .arg(s.manage)
                                          .arg(s.keyboardReady)
                                          .arg(s.showKeyboard))
                                 .arg(u"%1%2%3%4"_s.arg(s.showKeyboardAtTheEnd)
                                          .arg(s.hideAnswerFeedBack)
                                          .arg(s.review)
                                          .arg(card->id().value_or(QString())));
    // The named buttons follow their features' states too.
    QStringList offered(s.enabledActions.begin(), s.enabledActions.end());
    offered.sort();
    lowerKey += u'|' + offered.join(u',');
    const bool lowerChanged = lowerKey != m_lowerKey;
    m_lowerKey = lowerKey;
    if (lowerChanged)
        renderFeedback();

    m_primary->setText(s.answered && s.correct ? u"下一题（回车键）"_s : u"提交（回车键）"_s);
    QColor primary(AppColors::primary);
    if (s.answered)
        primary = primary.lighter(125);
    setSheet(m_primary, buttonSheet(primary, Qt::white));
    const bool noRows = answers::conjugation(card) && s.preparation.rows.isEmpty();
    m_primary->setEnabled(!s.submitLocked && !noRows);

    if (lowerChanged)
        renderTail();
}

void NewCardPreviewView::renderInput()
{
    const FlashcardViewState& s = m_state;
    const StudyPalette& p = StudyPalette::of(s.dark);
    const Flashcard* card = &*s.card;
    const bool isWideNow = wide();
    const bool newCard = m_inputGeneration != s.cardGeneration;
    const bool restyle = newCard || m_inputDark != s.dark || m_inputWide != isWideNow;
    const bool answeredChanged = m_inputAnswered != s.answered;
    m_inputGeneration = s.cardGeneration;
    m_inputDark = s.dark;
    m_inputWide = isWideNow;
    m_inputAnswered = s.answered;
    const bool choosable = !s.correct && !s.inputLocked && !s.skipping;

    if (answers::conjugation(card)) {
        m_fieldRow->hide();
        if (m_genderOptions)
            delete m_genderOptions;
        if (m_multiOptions)
            delete m_multiOptions;
        if (restyle || !m_form) {
            const QStringList texts = m_form && !newCard ? m_form->texts() : QStringList();
            delete m_form;
            m_form = new ConjugationForm(card, s.preparation.rows, s.dark, isWideNow, m_inputBox);
            for (qsizetype i = 0; i < texts.size() && i < m_form->fields().size(); ++i)
                m_form->fields().at(i)->setText(texts.at(i));
            connect(m_form, &ConjugationForm::submitRequested, this, &NewCardPreviewView::submitRequested);
            connect(m_form, &ConjugationForm::edited, this, &NewCardPreviewView::answerEdited);
            connect(m_form, &ConjugationForm::rowAudioRequested, this, &NewCardPreviewView::rowAudioRequested);
            m_inputLayout->addWidget(m_form);
        }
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
        if (restyle || answeredChanged || !m_multiOptions) {
            delete m_multiOptions;
            m_multiOptions = new MultiOptions(card, s.preparation.options, s.choice, s.answered, m_inputBox);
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
    const bool lines = answers::multiLineAnswer(card);
    const bool framed = answers::framedSuperlative(card);
    m_answerLine->setVisible(!lines);
    m_answerLines->setVisible(lines);
    m_framePrefix->setVisible(framed);
    m_frameSuffix->setVisible(framed);
    if (restyle) {
        const int fontPixels = isWideNow ? 26 : 22;
        const QString fieldStyle = studyFieldStyle(s.dark, fontPixels);
        setSheet(m_answerLine, fieldStyle);
        setSheet(m_answerLines, fieldStyle);
        for (QLabel* frame : {m_framePrefix, m_frameSuffix})
            setSheet(frame, u"color:%1; font-size:%2px"_s.arg(p.text.name()).arg(fontPixels));
    }
    const Qt::LayoutDirection direction = answers::answerRightToLeft(card) ? Qt::RightToLeft : Qt::LeftToRight;
    m_answerLine->setLayoutDirection(direction);
    m_answerLines->setLayoutDirection(direction);
    QTextOption option = m_answerLines->document()->defaultTextOption();
    // Setting the option lays the field's text out again.
    if (option.alignment() != Qt::AlignHCenter || option.textDirection() != direction) {
        option.setAlignment(Qt::AlignHCenter);
        option.setTextDirection(direction);
        m_answerLines->document()->setDefaultTextOption(option);
    }
    const bool readOnly = s.correct || s.inputLocked;
    m_answerLine->setReadOnly(readOnly);
    m_answerLines->setReadOnly(readOnly);
    if (newCard) {
        // A new card starts with an empty field, or with the headword to start from.
        m_answerLine->clear();
        m_answerLines->clear();
        if (s.preparation.prefill)
            setAnswerText(*s.preparation.prefill);
    }
}

void NewCardPreviewView::renderFeedback()
{
    const FlashcardViewState& s = m_state;
    const StudyPalette& p = StudyPalette::of(s.dark);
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
        for (QWidget* lines : std::as_const(m_reusable)) {
            if (lines->objectName() == u"correctAnswer"_s || lines->objectName() == u"wrongAnswer"_s ||
                lines->findChild<QWidget*>(u"correctAnswer"_s, Qt::FindDirectChildrenOnly))
                layout->addWidget(lines);
        }
        if (auto* speaker = m_feedback->findChild<QToolButton*>(u"feedbackSpeaker"_s))
            speaker->setEnabled(s.enabledActions.contains(u"feedbackSpeaker"_s));
    } else if (s.answered && !answers::conjugation(card)) {
        const QColor colour = s.correct ? p.right : p.wrong;
        const QStringList accepted = acceptedAnswers(card, *s.word);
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
            auto* row = new QWidget(m_feedback);
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->addStretch();
            auto* line = new FittedLabel((s.correct ? u"答对了！"_s : QString()) + u"正确答案：“"_s +
                                        shown.join(u"” 或 “"_s) + u"”"_s,
                                    row);
            line->setObjectName(u"correctAnswer"_s);
            line->setTextFormat(Qt::PlainText);
            line->setWordWrap(true);
            line->setAlignment(Qt::AlignHCenter);
            line->setTextInteractionFlags(Qt::TextSelectableByMouse);
            line->setStyleSheet(u"color:%1; font-size:18px"_s.arg(colour.name()));
            rowLayout->addWidget(line, 1);
            if (answers::wordFormFeedbackAudio(card)) {
                auto* speaker = new QToolButton(row);
                speaker->setObjectName(u"feedbackSpeaker"_s);
                speaker->setToolTip(u"播放正确答案"_s);
                speaker->setIcon(AppIcons::icon(AppIcon::headphones, colour));
                speaker->setAutoRaise(true);
                speaker->setEnabled(s.enabledActions.contains(u"feedbackSpeaker"_s));
                connect(speaker, &QToolButton::clicked, this,
                        [this] { Q_EMIT actionRequested(u"feedbackSpeaker"_s); });
                rowLayout->addWidget(speaker);
            }
            rowLayout->addStretch();
            layout->addWidget(row);
        }
        if (answers::showsWrongAnswerFeedback(card, s.answered, s.correct, s.hideAnswerFeedBack, s.answer)) {
            auto* wrong = new SafeTextView(m_feedback);
            wrong->setObjectName(u"wrongAnswer"_s);
            wrong->setFocusPolicy(Qt::NoFocus);
            wrong->setDefaultStyles({{u"body"_s, u"font-size:18px"_s}});
            QString html;
            try {
                html = answers::wrongAnswerFeedback(card, *s.word, s.answer, p.text, s.dark);
            } catch (const FormatError&) {
            }
            wrong->setSafeHtml(html);
            wrong->setAlignment(Qt::AlignHCenter);
            layout->addWidget(wrong);
        }
    }
    if (!s.showKeyboardAtTheEnd) {
        if (QWidget* keyboard = keyboardFor()) {
            if (keyboard->parentWidget() != m_feedback)
                keyboard->setParent(m_feedback);
            layout->addWidget(keyboard);
        }
    }
    settleBox(m_feedback);
    m_reusable.clear();
}

QWidget* NewCardPreviewView::keyboardFor()
{
    const FlashcardViewState& s = m_state;
    const Flashcard* card = &*s.card;
    if (!answers::showCharacterKeyboard(card, s.keyboardReady, s.showKeyboard))
        return nullptr;
    const StudyPalette& p = StudyPalette::of(s.dark);
    // The keyboard of the last render is kept while its keys stay the same (a removed one has no parent).
    const QString language = answers::cardLanguage(card);
    if (!m_keyboard || !m_keyboard->parentWidget() || m_keyboard->language() != language ||
        m_keyboard->wide() != wide()) {
        m_keyboard = new CharacterKeyboard(language, wide());
        connect(m_keyboard, &CharacterKeyboard::keyPressed, this, &NewCardPreviewView::insertCharacter);
    }
    m_keyboard->setKeysEnabled(!s.correct && !s.inputLocked && !s.skipping);
    m_keyboard->setColours(p.text, p.keyBorder);
    return m_keyboard;
}

QPushButton* NewCardPreviewView::addButton(QVBoxLayout* layout, const QString& text, const QString& name,
                                           bool enabled, const QColor& background, const QColor& foreground)
{
    // The button of the last render with this name is kept.
    auto* button = takeChild<QPushButton>(m_reusable, name);
    if (!button) {
        button = new QPushButton(text, m_tail);
        button->setObjectName(name);
        connect(button, &QPushButton::clicked, this, [this, name] { Q_EMIT actionRequested(name); });
    }
    if (button->text() != text)
        button->setText(text);
    button->setEnabled(enabled);
    setSheet(button, buttonSheet(background, foreground));
    layout->addWidget(button);
    return button;
}

void NewCardPreviewView::renderTail()
{
    const FlashcardViewState& s = m_state;
    const StudyPalette& p = StudyPalette::of(s.dark);
    const Flashcard* card = &*s.card;
    m_reusable = emptyLayout(m_tail);
    auto* layout = static_cast<QVBoxLayout*>(m_tail->layout());
    const QColor ordinary(AppColors::primary);
    // A named button is enabled only while the screen offers its action.
    const auto offered = [&s](const QString& name) { return s.enabledActions.contains(name); };
    if (s.answered) {
        const std::optional<StudyWord> record = card->word();
        if (record) {
            const bool amber = irregularGermanVerb(*record);
            addButton(layout, u"显示"_s + formWordInfo(*s.word, card->language()), u"wordInfo"_s, offered(u"wordInfo"_s),
                      amber ? p.amber : ordinary, amber ? QColor(Qt::black) : QColor(Qt::white));
        }
        if (!s.correct) {
            auto* restart = addButton(layout, u"手抖了，其实这题我会做😭"_s, u"restart"_s, s.canRestartCard,
                                      p.greyButton, p.greyButtonText);
            connect(restart, &QPushButton::clicked, this, &NewCardPreviewView::restartRequested, Qt::UniqueConnection);
        }
        addButton(layout, s.openingOriginal ? u"正在打开……"_s : u"显示原文"_s, u"showOriginal"_s, offered(u"showOriginal"_s), ordinary,
                  Qt::white);
        addButton(layout, u"太简单了，42天后再问我吧"_s, u"postpone42"_s, offered(u"postpone42"_s), p.warningButton, p.warningButtonText);
        addButton(layout, u"太简单了，别再问我了"_s, u"mastered"_s, offered(u"mastered"_s), p.warningButton, p.warningButtonText);
    }
    if (card->id())
        addButton(layout, u"人工问答、报错或记笔记"_s, u"cardReport"_s, offered(u"cardReport"_s), ordinary, Qt::white);
    if (s.answered && answers::languageIs(card, "English") && card->word() && card->id()) {
        const bool phrase = card->word()->partOfSpeech() == u"phrase"_s;
        addButton(layout, phrase ? u"跳过该短语的所有卡片"_s : u"跳过该单词的所有卡片"_s, u"skipWordCards"_s, offered(u"skipWordCards"_s),
                  p.wrong, Qt::white);
    }
    if (s.review && s.manage) {
        addButton(layout, u"推迟此类卡片"_s, u"postponeType"_s, offered(u"postponeType"_s), p.greyButton, p.greyButtonText);
        addButton(layout, u"选择复习卡片类型"_s, u"chooseReviewType"_s, offered(u"chooseReviewType"_s), p.greyButton, p.greyButtonText);
    }
    if (s.previousCard)
        addButton(layout, u"上一张卡片"_s, u"previousCard"_s, offered(u"previousCard"_s), p.greyButton, p.greyButtonText);
    if (s.showKeyboardAtTheEnd) {
        if (QWidget* keyboard = keyboardFor()) {
            if (keyboard->parentWidget() != m_tail)
                keyboard->setParent(m_tail);
            layout->addWidget(keyboard);
        }
    }
    settleBox(m_tail);
    m_reusable.clear();
}

QString NewCardPreviewView::answerText() const
{
    return m_answerLines->isVisible() || (m_state.card && answers::multiLineAnswer(&*m_state.card))
               ? m_answerLines->toPlainText()
               : m_answerLine->text();
}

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
    if (!s.card || s.correct || s.inputLocked || s.skipping || (m_onTop && !m_onTop()))
        return;
    QWidget* target = activeAnswerField();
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
    ChoiceGroup* group = m_multiOptions ? static_cast<ChoiceGroup*>(m_multiOptions)
                                        : static_cast<ChoiceGroup*>(m_genderOptions);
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
        return false;
    }
    if (watched == m_answerLines && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            Q_EMIT submitRequested();
            return true;
        }
    }
    if ((watched == m_column || watched == m_panel) && event->type() == QEvent::MouseButtonPress) {
        // A click outside the answer field takes its focus away.
        QWidget* focused = QApplication::focusWidget();
        if (focused && (focused == m_answerLine || focused == m_answerLines))
            focused->clearFocus();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qv
