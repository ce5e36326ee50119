#include "features/study/dictation/screens/sentence_dictation_preview.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/theme/app_theme.h"
#include "core/ui/await_dialog.h"
#include "core/ui/snack_bar.h"
#include "features/study/dictation/controllers/dictation_clip.h"
#include "features/study/dictation/controllers/dictation_clip_rules.h"
#include "features/study/dictation/controllers/dictation_screen_rules.h"
#include "features/study/dictation/controllers/sentence_dictation_controller.h"
#include "features/study/page/models/study_task.h"
#include "features/study/dictation/screens/dictation_answer_field.h"
#include "features/study/dictation/screens/dictation_too_easy_dialog.h"
#include "shared/pages/read_lecture_page.h"
#include "features/study/page/services/study_service.h"
#include "core/pages/ticket_pages.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

using dictation_keys::Action;

constexpr int narrowBelow = 600;
constexpr int maxColumnWidth = 1600;
constexpr int maxClipRowWidth = 820;
constexpr int sliderSteps = 25; // 0.25 to 1.5 in steps of 0.05
constexpr double minSpeed = 0.25;
constexpr double speedStep = 0.05;

const QString kindProperty = QStringLiteral("kind");

// The screen's colours in one scheme.
struct Scheme {
    QColor backgroundTop, backgroundBottom, card, border, text, muted, accent, onAccent, hintBox, errorText;
    QColor wrongText, wrongBack, missingText;
};

Scheme schemeFor(bool dark)
{
    if (dark) {
        return {QColor(0x0F172A), QColor(0x111C2E), QColor(0x1E293B), QColor(0x334155), QColor(0xE2E8F0),
                QColor(0x94A3B8), QColor(0x82D3E1), QColor(0x00363E), QColor(0x243447), QColor(0xFFB4AB),
                QColor(0xFFB4A9), QColor(0x684047), QColor(0xA7DFC3)};
    }
    return {QColor(0xF4FAFB), QColor(0xE3F0F2), QColor(0xFFFFFF), QColor(0xC9DADD), QColor(0x171D1E),
            QColor(0x3F484A), QColor(AppColors::primary), QColor(0xFFFFFF), QColor(0xEAF4F6), QColor(0xBA1A1A),
            QColor(0xB42318), QColor(0xFFE4E1), QColor(0x16803C)};
}

QPushButton* makeButton(const QString& text, const QString& kind, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty("kind", kind);
    // Buttons never take the focus from the answer field by a click.
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel* makeLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

dictation_keys::KeyPress keyPressOf(const QKeyEvent* event)
{
    dictation_keys::KeyPress press;
    switch (event->key()) {
    case Qt::Key_P:
        press.key = dictation_keys::Key::p;
        break;
    case Qt::Key_I:
        press.key = dictation_keys::Key::i;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        press.key = dictation_keys::Key::enter;
        break;
    default:
        press.key = dictation_keys::Key::other;
        break;
    }
    if (event->type() == QEvent::KeyRelease)
        press.phase = dictation_keys::Phase::up;
    else
        press.phase = event->isAutoRepeat() ? dictation_keys::Phase::repeat : dictation_keys::Phase::down;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
#ifdef Q_OS_MACOS
    // Qt reports the Control key as Meta on macOS, and Command as Control.
    press.control = modifiers.testFlag(Qt::MetaModifier);
    press.meta = modifiers.testFlag(Qt::ControlModifier);
#else
    press.control = modifiers.testFlag(Qt::ControlModifier);
    press.meta = modifiers.testFlag(Qt::MetaModifier);
#endif
    press.alt = modifiers.testFlag(Qt::AltModifier);
    press.shift = modifiers.testFlag(Qt::ShiftModifier);
    return press;
}

// The character keys: they wrap into rows and never take the focus.
class CharacterKeys : public QWidget {
public:
    explicit CharacterKeys(QWidget* parent)
        : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setObjectName(QStringLiteral("characterKeys"));
    }

    void setKeys(const QStringList& keys, const std::function<void(const QString&)>& press)
    {
        qDeleteAll(m_buttons);
        m_buttons.clear();
        for (const QString& key : keys) {
            auto* button = new QPushButton(key, this);
            button->setProperty("kind", QStringLiteral("key"));
            button->setFocusPolicy(Qt::NoFocus);
            connect(button, &QPushButton::clicked, this, [press, key] { press(key); });
            button->show();
            m_buttons.append(button);
        }
        updateGeometry();
        place(width());
    }

    // The width of the screen decides the key size.
    void setScreenWidth(int width)
    {
        m_screenWidth = width;
        updateGeometry();
        place(this->width());
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layoutFor(width, false); }
    QSize sizeHint() const override { return {keyWidth(400) * 7, layoutFor(keyWidth(400) * 7, false)}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(width()); }

private:
    static constexpr int spacing = 6;

    int keyWidth(int available) const
    {
        if (m_screenWidth >= 1200)
            return 56;
        if (m_screenWidth >= narrowBelow)
            return 44;
        return std::max(28, (available - 6 * spacing) / 7);
    }

    int layoutFor(int width, bool apply) const
    {
        if (m_buttons.isEmpty())
            return 0;
        const int keyW = keyWidth(width);
        const int keyH = 40;
        int x = 0;
        int y = 0;
        for (QPushButton* button : m_buttons) {
            if (x > 0 && x + keyW > width) {
                x = 0;
                y += keyH + spacing;
            }
            if (apply)
                button->setGeometry(x, y, keyW, keyH);
            x += keyW + spacing;
        }
        return y + keyH;
    }

    void place(int width) { layoutFor(width, true); }

    QList<QPushButton*> m_buttons;
    int m_screenWidth = 1200;
};

// Whether `request` succeeded; a failure is noted on the debug console only (the screen shows its own text).
template <class T> QCoro::Task<bool> succeeded(QCoro::Task<T> request, QString what)
{
    try {
        co_await std::move(request);
    } catch (...) {
        qDebug().noquote() << what + QStringLiteral(": ") + describeError(std::current_exception());
        co_return false;
    }
    co_return true;
}

QString colorName(const QColor& color)
{
    return color.name(QColor::HexRgb);
}

} // namespace

SentenceDictationPreview::SentenceDictationPreview(std::shared_ptr<const SentenceDictationTask> task, bool dark,
                                                   Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_callbacks(std::move(callbacks))
    , m_service(std::make_unique<StudyService>(ApiClient::dio()))
    , m_clip(new DictationClip(this))
    , m_dark(dark)
{
    setObjectName(QStringLiteral("sentenceDictationPreview"));
    setAttribute(Qt::WA_StyledBackground, false);
    buildUi();
    connect(m_clip, &DictationClip::changed, this, &SentenceDictationPreview::refresh);
    m_task = std::move(task);
    SentenceDictationController* controller = nullptr;
    try {
        controller = new SentenceDictationController(m_task, this);
    } catch (const AppError&) {
        controller = new SentenceDictationController(SentenceDictationController::Setup{}, this);
        m_status = QStringLiteral("学习任务数据解析失败，请稍后重试。");
    }
    m_goal->setText(QString::number(controller->dailyTarget()));
    m_stopwatch.start();
    fireAndForget(loadDictationKeyboardSettings(), "dictation keyboard settings");
    qApp->installEventFilter(this);
    applyStyle();
    start(controller);
}

SentenceDictationPreview::~SentenceDictationPreview()
{
    qApp->removeEventFilter(this);
    // The clip (a child) raises its generation and releases its player when it goes.
}

void SentenceDictationPreview::start(SentenceDictationController* controller)
{
    m_controller = controller;
    m_clip->setController(controller);
    connect(controller, &SentenceDictationController::changed, this, &SentenceDictationPreview::refresh);
    const bool arabic = controller->isArabic();
    m_answer->setRightToLeft(arabic);
    static_cast<CharacterKeys*>(m_keys)->setKeys(dictation_keys::characterKeys(arabic),
                                                 [this](const QString& key) { insertKey(key); });
    m_speedSlider->blockSignals(true);
    m_speedSlider->setValue(int(std::lround((controller->speed() - minSpeed) / speedStep)));
    m_speedSlider->blockSignals(false);
    refresh();
    // After the first frame: the focus and the clip.
    const QPointer<SentenceDictationController> started(controller);
    QTimer::singleShot(0, this, [this, started] {
        if (!started || m_controller != started)
            return;
        if (m_controller->current())
            m_answer->setFocus(Qt::OtherFocusReason);
        m_clip->restart();
    });
}

void SentenceDictationPreview::setTask(std::shared_ptr<const SentenceDictationTask> task)
{
    if (!task || task == m_task)
        return;
    m_task = std::move(task);
    const double speed = m_controller ? m_controller->speed() : 1.0;
    SentenceDictationController* controller = nullptr;
    QString status;
    try {
        controller = new SentenceDictationController(m_task, this);
    } catch (const AppError&) {
        controller = new SentenceDictationController(SentenceDictationController::Setup{}, this);
        status = QStringLiteral("学习任务数据解析失败，请稍后重试。");
    }
    controller->setSpeed(speed);
    if (m_controller) {
        m_controller->disconnect(this);
        m_controller->deleteLater();
    }
    ++m_translationGeneration;
    m_clip->setController(controller);
    m_clip->resetForNewTask();
    m_translation.reset();
    m_translationLoading = false;
    m_revealedAnswer.reset();
    m_feedbackFor.reset();
    m_status = status;
    m_answer->clear();
    m_goal->setText(QString::number(controller->dailyTarget()));
    m_saving = false;
    m_stoppedAt.reset();
    m_stopwatch.restart();
    start(controller);
}

// ---- layout ---------------------------------------------------------------------------------

void SentenceDictationPreview::buildUi()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("dictationScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    auto* viewport = new QWidget;
    viewport->setObjectName(QStringLiteral("dictationViewport"));
    auto* centre = new QHBoxLayout(viewport);
    centre->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(viewport);
    m_column->setObjectName(QStringLiteral("dictationColumn"));
    m_column->setMaximumWidth(maxColumnWidth);
    centre->addStretch(0);
    centre->addWidget(m_column, 1);
    centre->addStretch(0);
    m_scroll->setWidget(viewport);

    auto* column = new QVBoxLayout(m_column);
    column->setSpacing(10);

    // The top row.
    auto* top = new QHBoxLayout;
    m_backButton = makeButton(QStringLiteral("‹ 返回主页"), QStringLiteral("plain"), m_column);
    m_darkButton = makeButton(QString(), QStringLiteral("plain"), m_column);
    m_darkButton->setObjectName(QStringLiteral("darkButton"));
    top->addWidget(m_backButton);
    top->addStretch();
    top->addWidget(m_darkButton);
    column->addLayout(top);
    column->addWidget(makeLabel(QStringLiteral("YOUR LEARNING SPACE"), QStringLiteral("overline"), m_column));
    column->addWidget(makeLabel(QStringLiteral("句子听写"), QStringLiteral("pageTitle"), m_column));

    // The card.
    m_card = new QFrame(m_column);
    m_card->setObjectName(QStringLiteral("dictationCard"));
    auto* card = new QVBoxLayout(m_card);
    card->setSpacing(12);
    column->addWidget(m_card);
    column->addStretch();

    m_counts = makeLabel(QString(), QStringLiteral("counts"), m_card);
    card->addWidget(m_counts);

    auto* goalRow = new QHBoxLayout;
    goalRow->addWidget(makeLabel(QStringLiteral("每天听写句数上限"), QStringLiteral("goalLabel"), m_card), 0);
    m_goal = new QLineEdit(m_card);
    m_goal->setObjectName(QStringLiteral("goalField"));
    m_goal->setAlignment(Qt::AlignCenter);
    m_goal->setInputMethodHints(Qt::ImhDigitsOnly);
    m_goal->setFixedWidth(90);
    m_saveGoalButton = makeButton(QStringLiteral("保存上限"), QStringLiteral("small"), m_card);
    goalRow->addWidget(m_goal);
    goalRow->addWidget(m_saveGoalButton);
    goalRow->addStretch();
    card->addLayout(goalRow);

    m_endNotice = makeLabel(QStringLiteral("本批预览结束（未保存学习记录）"), QStringLiteral("endNotice"), m_card);
    card->addWidget(m_endNotice);

    m_sentenceBody = new QWidget(m_card);
    auto* body = new QVBoxLayout(m_sentenceBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(12);
    card->addWidget(m_sentenceBody);

    m_kind = makeLabel(QString(), QStringLiteral("sentenceKind"), m_sentenceBody);
    body->addWidget(m_kind);
    body->addWidget(makeLabel(QStringLiteral("听写提示：音频可能包含上一句的结尾或下一句的开头，请忽略这些片段，只听写当前听到的完整句子。"),
                              QStringLiteral("hintBox"), m_sentenceBody));
    m_arabicBox = makeLabel(QStringLiteral("阿拉伯语听写要求：元音音符可以省略，但若标注，则必须与原文一致；叠音符必须正确标注，不得省略。"),
                            QStringLiteral("hintBox"), m_sentenceBody);
    body->addWidget(m_arabicBox);

    auto* clipHolder = new QWidget(m_sentenceBody);
    clipHolder->setMaximumWidth(maxClipRowWidth);
    auto* clipRow = new QHBoxLayout(clipHolder);
    clipRow->setContentsMargins(0, 0, 0, 0);
    m_startButton = makeButton(QStringLiteral("◀ 开头提前 0.5 秒"), QStringLiteral("plain"), clipHolder);
    m_playButton = makeButton(QString(), QStringLiteral("primary"), clipHolder);
    m_playButton->setObjectName(QStringLiteral("playButton"));
    m_endButton = makeButton(QStringLiteral("结尾延后 0.5 秒 ▶"), QStringLiteral("plain"), clipHolder);
    for (QPushButton* b : {m_startButton, m_playButton, m_endButton}) {
        // Three equal thirds of the row, whatever their texts.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        clipRow->addWidget(b, 1);
    }
    body->addWidget(clipHolder);

    auto* controls = new QWidget(m_sentenceBody);
    m_controlsLayout = new QBoxLayout(QBoxLayout::LeftToRight, controls);
    m_controlsLayout->setContentsMargins(0, 0, 0, 0);
    m_skipButton = makeButton(QStringLiteral("先做单词卡片"), QStringLiteral("plain"), controls);
    auto* speed = new QWidget(controls);
    auto* speedRow = new QHBoxLayout(speed);
    speedRow->setContentsMargins(0, 0, 0, 0);
    speedRow->addWidget(makeLabel(QStringLiteral("语速"), QStringLiteral("speedLabel"), speed), 0);
    m_speedSlider = new QSlider(Qt::Horizontal, speed);
    m_speedSlider->setRange(0, sliderSteps);
    m_speedSlider->setFocusPolicy(Qt::NoFocus);
    m_speedSlider->setMinimumWidth(120);
    m_speedButton = makeButton(QString(), QStringLiteral("small"), speed);
    m_speedButton->setObjectName(QStringLiteral("speedButton"));
    speedRow->addWidget(m_speedSlider, 1);
    speedRow->addWidget(m_speedButton, 0);
    m_originalButton = makeButton(QStringLiteral("显示原文"), QStringLiteral("plain"), controls);
    m_originalButton->setObjectName(QStringLiteral("originalButton"));
    m_controlsLayout->addWidget(m_skipButton);
    m_controlsLayout->addWidget(speed, 1);
    m_controlsLayout->addWidget(m_originalButton);
    body->addWidget(controls);

    m_extras = makeLabel(QString(), QStringLiteral("extras"), m_sentenceBody);
    body->addWidget(m_extras);
    m_audioError = makeLabel(QString(), QStringLiteral("audioError"), m_sentenceBody);
    body->addWidget(m_audioError);

    m_answer = new DictationAnswerField(m_sentenceBody);
    m_answer->setObjectName(QStringLiteral("answerField"));
    m_answer->setPlaceholder(QStringLiteral("请输入您听到的句子"));
    m_answer->keyHandler = [this](QKeyEvent* event) { return answerKey(event); };
    body->addWidget(m_answer);
    m_keys = new CharacterKeys(m_sentenceBody);
    body->addWidget(m_keys);

    auto* actions = new QBoxLayout(QBoxLayout::LeftToRight);
    m_actionsLayout = actions;
    m_submitButton = makeButton(QStringLiteral("提交答案（Enter）"), QStringLiteral("primary"), m_sentenceBody);
    m_revealButton = makeButton(QStringLiteral("显示答案"), QStringLiteral("plain"), m_sentenceBody);
    m_nextButton = makeButton(QString(), QStringLiteral("primary"), m_sentenceBody);
    m_nextButton->setObjectName(QStringLiteral("nextButton"));
    actions->addWidget(m_submitButton);
    actions->addWidget(m_revealButton);
    actions->addWidget(m_nextButton);
    actions->addStretch(1);
    body->addLayout(actions);
    m_tooEasyButton = makeButton(QStringLiteral("下一题（太简单了，别再问我了）"), QStringLiteral("subtle"), m_sentenceBody);
    auto* tooEasyRow = new QHBoxLayout;
    tooEasyRow->addWidget(m_tooEasyButton);
    tooEasyRow->addStretch();
    body->addLayout(tooEasyRow);

    m_revealedPart = new QWidget(m_sentenceBody);
    auto* revealed = new QVBoxLayout(m_revealedPart);
    revealed->setContentsMargins(0, 0, 0, 0);
    m_feedback = makeLabel(QString(), QStringLiteral("feedback"), m_revealedPart);
    m_feedback->setTextFormat(Qt::RichText);
    m_feedback->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_sentence = makeLabel(QString(), QStringLiteral("sentence"), m_revealedPart);
    m_sentence->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_translationLine = makeLabel(QString(), QStringLiteral("translationBox"), m_revealedPart);
    m_translationLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    revealed->addWidget(m_feedback);
    revealed->addWidget(m_sentence);
    revealed->addWidget(m_translationLine);
    body->addWidget(m_revealedPart);

    card->addWidget(makeLabel(QStringLiteral("快捷键：Ctrl+P 播放／暂停 · Enter 提交答案 · Shift+Enter 换行 · "
                                             "Ctrl+Enter 加入学习计划／完成本次复习 · Ctrl+i 永久跳过"),
                              QStringLiteral("shortcuts"), m_card));
    m_statusLine = makeLabel(QString(), QStringLiteral("status"), m_card);
    card->addWidget(m_statusLine);

    connect(m_backButton, &QPushButton::clicked, this, &SentenceDictationPreview::goBack);
    connect(m_darkButton, &QPushButton::clicked, this, &SentenceDictationPreview::toggleDark);
    connect(m_saveGoalButton, &QPushButton::clicked, this, [this] { fireAndForget(saveGoal(), "dictation goal"); });
    connect(m_startButton, &QPushButton::clicked, this, [this] { adjust(true); });
    connect(m_endButton, &QPushButton::clicked, this, [this] { adjust(false); });
    connect(m_playButton, &QPushButton::clicked, this, &SentenceDictationPreview::toggleAudio);
    connect(m_skipButton, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onSkip)
            m_callbacks.onSkip();
    });
    connect(m_speedSlider, &QSlider::valueChanged, this,
            [this](int value) { m_clip->setSpeed(minSpeed + speedStep * value); });
    connect(m_speedButton, &QPushButton::clicked, this, [this] {
        m_clip->setSpeed(1.0);
        m_speedSlider->blockSignals(true);
        m_speedSlider->setValue(int(std::lround((1.0 - minSpeed) / speedStep)));
        m_speedSlider->blockSignals(false);
    });
    connect(m_originalButton, &QPushButton::clicked, this,
            [this] { fireAndForget(openOriginal(), "dictation source text"); });
    connect(m_submitButton, &QPushButton::clicked, this, &SentenceDictationPreview::submit);
    connect(m_revealButton, &QPushButton::clicked, this, &SentenceDictationPreview::reveal);
    connect(m_nextButton, &QPushButton::clicked, this, [this] { fireAndForget(next(false), "dictation next"); });
    connect(m_tooEasyButton, &QPushButton::clicked, this,
            [this] { fireAndForget(confirmTooEasy(), "dictation too easy"); });
}

void SentenceDictationPreview::applyStyle()
{
    const Scheme s = schemeFor(m_dark);
    const int body = m_narrow ? 14 : 16;
    const int large = m_narrow ? 18 : 23;
    const QString clipPadding = m_narrow ? QStringLiteral("6px 2px; font-size: 12px") : QStringLiteral("9px 14px");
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
    setStyleSheet(sheet);
    for (QPushButton* b : {m_startButton, m_playButton, m_endButton}) {
        // The clip buttons keep their kind; a compact padding on narrow screens.
        b->setStyleSheet(QStringLiteral("padding: %1;").arg(clipPadding));
    }
    m_feedbackFor.reset();
    update();
}

void SentenceDictationPreview::applyWidth()
{
    const bool narrow = width() < narrowBelow;
    static_cast<CharacterKeys*>(m_keys)->setScreenWidth(width());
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
            b->setMinimumWidth(0);
            b->setMaximumWidth(QWIDGETSIZE_MAX);
        } else {
            b->setFixedWidth(150);
        }
    }
    m_column->layout()->setContentsMargins(narrow ? 12 : 32, narrow ? 12 : 24, narrow ? 12 : 32, narrow ? 12 : 24);
    m_card->layout()->setContentsMargins(narrow ? 14 : 28, narrow ? 14 : 24, narrow ? 14 : 28, narrow ? 14 : 24);
    applyStyle();
}

void SentenceDictationPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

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

void SentenceDictationPreview::refresh()
{
    SentenceDictationController* c = m_controller;
    if (!c)
        return;
    const auto sentence = c->current();
    m_darkButton->setText(m_dark ? QStringLiteral("浅色模式") : QStringLiteral("☾ 深色护眼"));
    m_backButton->setEnabled(!m_saving);
    m_counts->setText(dictationCountsLine(c->completedToday(), c->plannedToday(), c->dailyTarget()));
    m_saveGoalButton->setEnabled(!m_saving);
    m_endNotice->setVisible(!sentence);
    m_sentenceBody->setVisible(sentence.has_value());
    if (sentence) {
        const bool revealed = c->revealed();
        m_kind->setText(dictationIsReview(*sentence) ? QStringLiteral("到期复习") : QStringLiteral("新句子"));
        m_arabicBox->setVisible(c->isArabic());
        m_playButton->setEnabled(!m_clip->loading());
        m_playButton->setText(m_clip->loading()   ? QStringLiteral("加载中…")
                              : m_clip->playing() ? QStringLiteral("Ⅱ 暂停（Ctrl+P）")
                                                  : QStringLiteral("▶ 播放（Ctrl+P）"));
        m_skipButton->setEnabled(!m_saving);
        m_speedButton->setText(dictationSpeedLabel(c->speed()));
        m_originalButton->setText(m_openingOriginal ? QStringLiteral("正在打开原文…") : QStringLiteral("显示原文"));
        m_originalButton->setEnabled(!m_openingOriginal && !m_saving);
        m_extras->setText(QStringLiteral("开头额外提前 %1 秒 · 结尾额外延后 %2 秒")
                              .arg(c->startExtra(), 0, 'f', 1)
                              .arg(c->endExtra(), 0, 'f', 1));
        m_audioError->setText(m_clip->error());
        m_audioError->setVisible(!m_clip->error().isEmpty());
        m_keys->setVisible(m_showKeyboard);
        m_revealButton->setEnabled(!m_saving && !revealed);
        m_nextButton->setVisible(revealed);
        m_nextButton->setEnabled(!m_saving);
        m_nextButton->setText(dictationIsReview(*sentence) ? QStringLiteral("下一题（完成本次复习）")
                                                           : QStringLiteral("下一题（加入学习计划）"));
        m_tooEasyButton->setVisible(revealed);
        m_tooEasyButton->setEnabled(!m_saving);
        m_revealedPart->setVisible(revealed);
        if (revealed) {
            refreshFeedback();
            m_sentence->setText(QStringLiteral("正确答案：") + c->currentSentenceText());
            QString translation = QStringLiteral("汉语翻译：");
            if (m_translation)
                translation += *m_translation;
            else if (m_translationLoading)
                translation += QStringLiteral("正在加载…");
            else
                translation += QStringLiteral("翻译加载失败，请再次提交答案重试。");
            m_translationLine->setText(translation);
        }
    }
    m_statusLine->setText(m_status);
    m_statusLine->setVisible(!m_status.isEmpty());
}

void SentenceDictationPreview::refreshFeedback()
{
    const QString answer = m_revealedAnswer.value_or(QString());
    if (m_feedbackFor == answer)
        return;
    m_feedbackFor = answer;
    const Scheme s = schemeFor(m_dark);
    const DictationAnswerDifference& difference = m_controller->difference(answer);
    QString html;
    switch (difference.outcome) {
    case DictationAnswerDifference::Outcome::noAnswer:
        html = QStringLiteral("未提交答案，以下为标准答案。").toHtmlEscaped();
        break;
    case DictationAnswerDifference::Outcome::correct:
        html = QStringLiteral("<span style=\"color:%1; font-weight:700;\">✓ 回答正确！</span>").arg(colorName(s.missingText));
        break;
    case DictationAnswerDifference::Outcome::different: {
        html = QStringLiteral("<p>答案差异（标色为多写、漏写或拼写错误）：</p>"
                              "<table width=\"100%\" cellpadding=\"10\" style=\"background-color:%1;\"><tr><td>"
                              "<span style=\"white-space:pre-wrap;\"><b>错误位置（括号内为正确内容）： </b>")
                   .arg(colorName(s.hintBox));
        for (const DictationSegment& segment : difference.segments) {
            const QString text = segment.text.toHtmlEscaped();
            switch (segment.mark) {
            case DictationMark::plain:
                html += text;
                break;
            case DictationMark::wrong:
                html += QStringLiteral("<span style=\"color:%1; background-color:%2; text-decoration:line-through;\">%3</span>")
                            .arg(colorName(s.wrongText), colorName(s.wrongBack), text);
                break;
            case DictationMark::missing:
                html += QStringLiteral("<span style=\"color:%1; font-weight:700;\">%2</span>").arg(colorName(s.missingText), text);
                break;
            }
        }
        html += QStringLiteral("</span></td></tr></table>");
        break;
    }
    }
    m_feedback->setText(html);
}

void SentenceDictationPreview::setStatus(const QString& text)
{
    m_status = text;
    refresh();
}

// ---- the flow -------------------------------------------------------------------------------

void SentenceDictationPreview::submit()
{
    if (m_saving || !m_controller || !m_controller->current())
        return;
    const QString text = m_answer->toPlainText();
    const bool arabic = m_controller->isArabic();
    if (SentenceDictationController::normalize(text, arabic).isEmpty()) {
        setStatus(QStringLiteral("请先输入听写内容，或直接点击「显示答案」。"));
        return;
    }
    if (SentenceDictationController::isCorrect(text, m_controller->currentSentenceText(), arabic) ||
        m_controller->revealed()) {
        reveal();
        return;
    }
    setStatus(QStringLiteral("答案不完全正确。可以修改后再次提交，或点击「显示答案」查看差异。"));
}

void SentenceDictationPreview::reveal()
{
    if (m_saving || !m_controller)
        return;
    m_revealedAnswer = m_answer->toPlainText();
    m_status.clear();
    m_controller->reveal();
    loadTranslation();
    m_clip->stop();
    refresh();
}

void SentenceDictationPreview::loadTranslation()
{
    const auto sentence = m_controller ? m_controller->current() : std::nullopt;
    if (!sentence || m_translationLoading || m_translation)
        return;
    const auto own = jsonOptionalString(sentence->json(), "chineseTranslation");
    if (own && !own->trimmed().isEmpty()) {
        m_translation = own->trimmed();
        refresh();
        return;
    }
    fireAndForget(fetchTranslation(), "dictation translation");
}

QCoro::Task<void> SentenceDictationPreview::fetchTranslation()
{
    const QPointer<SentenceDictationPreview> self(this);
    const auto sentence = m_controller->current();
    const int generation = ++m_translationGeneration;
    m_translationLoading = true;
    refresh();
    try {
        const QString translation = co_await m_service->fetchDictationTranslation(*sentence);
        if (self && m_translationGeneration == generation)
            m_translation = translation;
    } catch (...) {
        // The line says the translation failed; submitting again retries.
    }
    if (!self || m_translationGeneration != generation)
        co_return;
    m_translationLoading = false;
    refresh();
}

qint64 SentenceDictationPreview::elapsedMilliseconds() const
{
    return m_stoppedAt.value_or(m_stopwatch.elapsed());
}

QCoro::Task<void> SentenceDictationPreview::next(bool tooEasy)
{
    const auto sentence = m_controller ? m_controller->current() : std::nullopt;
    if (m_openingOriginal || m_saving || !m_controller || !m_controller->revealed() || !sentence)
        co_return;
    const QPointer<SentenceDictationPreview> self(this);
    if (!m_stoppedAt)
        m_stoppedAt = m_stopwatch.elapsed();
    m_saving = true;
    refresh();
    const bool saved = co_await succeeded(m_service->saveDictation(*sentence, tooEasy, *m_stoppedAt),
                                          QStringLiteral("Dictation save"));
    if (!self)
        co_return;
    if (saved) {
        // Saving stays on until the study page hands over the next task.
        if (m_callbacks.onNext)
            m_callbacks.onNext();
        co_return;
    }
    m_saving = false;
    setStatus(QStringLiteral("保存未确认，请重试或重新进入教室。"));
}

QCoro::Task<void> SentenceDictationPreview::loadDictationKeyboardSettings()
{
    const QPointer<SentenceDictationPreview> self(this);
    const QString token = activeAuthToken();
    const std::optional<bool> show = co_await m_service->fetchShowKeyboard();
    if (!self || activeAuthToken() != token || !show)
        co_return;
    m_showKeyboard = *show;
    refresh();
}

// ---- daily goal and too easy ----------------------------------------------------------------

QCoro::Task<void> SentenceDictationPreview::saveGoal()
{
    const auto goal = parseDictationGoal(m_goal->text());
    if (m_saving)
        co_return;
    if (!goal) {
        setStatus(QStringLiteral("请输入有效的、不小于20的整数。"));
        co_return;
    }
    const QPointer<SentenceDictationPreview> self(this);
    m_saving = true;
    refresh();
    const bool saved = co_await succeeded(m_service->saveDictationGoal(*goal), QStringLiteral("Dictation goal"));
    if (!self)
        co_return;
    if (!saved) {
        m_saving = false;
        setStatus(QStringLiteral("上限保存失败，请重试。"));
        co_return;
    }
    m_status = QStringLiteral("上限已保存。");
    if (m_controller)
        m_controller->setPreviewGoal(*goal);
    refresh();
    if (m_callbacks.onNext)
        m_callbacks.onNext();
}

std::shared_ptr<const void> SentenceDictationPreview::currentSentenceKey() const
{
    const auto sentence = m_controller ? m_controller->current() : std::nullopt;
    return sentence ? std::shared_ptr<const void>(sentence->sharedJson()) : nullptr;
}

bool SentenceDictationPreview::holdsSentence(SentenceDictationController* controller,
                                             const std::shared_ptr<const void>& sentence) const
{
    return m_controller == controller && sentence && currentSentenceKey() == sentence;
}

QCoro::Task<void> SentenceDictationPreview::confirmTooEasy()
{
    if (m_saving || m_openingOriginal || m_tooEasyRunning || !m_controller || !m_controller->revealed())
        co_return;
    const auto sentence = currentSentenceKey();
    if (!sentence)
        co_return;
    const QPointer<SentenceDictationPreview> self(this);
    SentenceDictationController* const controller = m_controller;
    const QString token = activeAuthToken();
    m_tooEasyRunning = true;
    struct Running {
        QPointer<SentenceDictationPreview> screen;
        ~Running()
        {
            if (screen)
                screen->m_tooEasyRunning = false;
        }
    } running{self};
    const auto stillHere = [&] { return self && activeAuthToken() == token && holdsSentence(controller, sentence); };

    const bool dontAsk = co_await m_service->fetchDontAskSkipSentenceAgain();
    if (!stillHere())
        co_return;
    bool dontAskAgain = false;
    if (!dontAsk) {
        auto choice = std::make_shared<DictationTooEasyDialog::Choice>();
        QDialog* dialog = openDialogOver(this, std::make_unique<DictationTooEasyDialog>(choice));
        m_dialog = dialog;
        co_await dialogFinished(dialog);
        if (!self)
            co_return;
        m_dialog.clear();
        if (!choice->confirmed || !stillHere())
            co_return;
        dontAskAgain = choice->dontAskAgain;
    }
    if (dontAskAgain) {
        const bool stored = co_await succeeded(m_service->saveDontAskSkipSentenceAgain(),
                                               QStringLiteral("Dictation too-easy setting"));
        if (!self)
            co_return;
        if (!stored) {
            setStatus(QStringLiteral("确认提示设置保存失败，请重试。"));
            co_return;
        }
    }
    if (!stillHere())
        co_return;
    co_await next(true);
}

QCoro::Task<void> SentenceDictationPreview::openOriginal()
{
    const auto current = m_controller ? m_controller->current() : std::nullopt;
    if (m_openingOriginal || m_saving || !current)
        co_return;
    const QString id = current->id().value_or(QString());
    if (!isSourceSentenceId(id)) {
        setStatus(QStringLiteral("当前句子缺少有效的原文编号。"));
        co_return;
    }
    const QPointer<SentenceDictationPreview> self(this);
    SentenceDictationController* const controller = m_controller;
    const auto sentence = currentSentenceKey();
    const QString token = activeAuthToken();
    const auto stillHere = [&] { return self && activeAuthToken() == token && holdsSentence(controller, sentence); };
    m_openingOriginal = true;
    refresh();
    struct Opening {
        QPointer<SentenceDictationPreview> screen;
        ~Opening()
        {
            if (!screen)
                return;
            screen->m_openingOriginal = false;
            screen->refresh();
        }
    } opening{self};

    co_await m_clip->stopAndRelease();
    if (!stillHere())
        co_return;
    bool failed = false;
    try {
        const QString ticketPath = QStringLiteral("/api/v1/article/sentence-ticket");
        const Json body = {{"sentenceId", toStd(id)}};
        const ticket_pages::Ticket ticket = co_await ticket_pages::requestTicket(
            ApiClient::dio(), ticketPath, body, ticket_pages::openPathFor(ticketPath).value_or(QString()));
        Router* router = self ? Router::of(this) : nullptr;
        if (stillHere() && !m_saving && isOnTop() && router) {
            auto page = std::make_unique<ReadLecturePage>(QStringLiteral("原文"), ticket.pageUrl);
            co_await router->pushAndWait(std::move(page), this);
        }
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Dictation source text: ") + describeError(std::current_exception());
        failed = true;
    }
    if (failed && self && activeAuthToken() == token)
        showSnackBar(this, QStringLiteral("无法打开原文，请稍后重试。"));
}

// ---- clip, keys and the rest ----------------------------------------------------------------

void SentenceDictationPreview::toggleAudio()
{
    if (m_openingOriginal)
        return;
    m_clip->toggle();
}

void SentenceDictationPreview::adjust(bool start)
{
    if (m_openingOriginal)
        return;
    m_clip->adjust(start);
}

void SentenceDictationPreview::goBack()
{
    if (m_saving)
        return;
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    Router* router = Router::of(this);
    if (!router)
        return;
    if (!router->pop(this))
        router->go(QStringLiteral("/"));
}

void SentenceDictationPreview::toggleDark()
{
    m_dark = !m_dark;
    applyStyle();
    refresh();
    if (m_callbacks.onDark)
        m_callbacks.onDark(m_dark);
}

void SentenceDictationPreview::insertKey(const QString& key)
{
    QTextCursor cursor = m_answer->textCursor();
    const dictation_keys::Edit edit =
        dictation_keys::insertKey(m_answer->toPlainText(), cursor.selectionStart(), cursor.selectionEnd(), key);
    if (edit.changed) {
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(edit.text);
        cursor.endEditBlock();
        cursor.setPosition(edit.caret);
        m_answer->setTextCursor(cursor);
    }
    m_answer->setFocus(Qt::OtherFocusReason);
}

dictation_keys::ScreenState SentenceDictationPreview::keyState() const
{
    dictation_keys::ScreenState state;
    state.mounted = isVisible();
    state.openingOriginal = m_openingOriginal;
    state.onTop = isOnTop();
    state.hasSentence = m_controller && m_controller->current().has_value();
    state.revealed = m_controller && m_controller->revealed();
    state.saving = m_saving;
    state.tooEasyRunning = m_tooEasyRunning;
    state.composing = m_answer->isComposing();
    return state;
}

bool SentenceDictationPreview::isOnTop() const
{
    if (m_dialog)
        return false;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window())
        return false;
    const Router* router = Router::of(this);
    return !router || router->isOnTop(this);
}

void SentenceDictationPreview::perform(Action action)
{
    switch (action) {
    case Action::none:
        break;
    case Action::toggleAudio:
        toggleAudio();
        break;
    case Action::confirmTooEasy:
        fireAndForget(confirmTooEasy(), "dictation too easy");
        break;
    case Action::next:
        fireAndForget(next(false), "dictation next");
        break;
    case Action::submit:
        submit();
        break;
    }
}

bool SentenceDictationPreview::answerKey(QKeyEvent* event)
{
    const dictation_keys::Decision decision = dictation_keys::answerKey(keyPressOf(event), keyState());
    if (decision.handled)
        perform(decision.action);
    return decision.handled;
}

bool SentenceDictationPreview::playShortcut(QObject* watched, QKeyEvent* event)
{
    QWidget* focused = QApplication::focusWidget();
    if (focused == m_answer)
        return false; // the field's own handler sees the event
    // One decision per event: for the widget it is delivered to, not again for its parents.
    if (focused ? watched != focused : watched != window())
        return false;
    const dictation_keys::Decision decision = dictation_keys::shortcut(keyPressOf(event), keyState());
    if (decision.handled)
        perform(decision.action);
    return decision.handled;
}

bool SentenceDictationPreview::isTextField(const QWidget* widget) const
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == m_answer || w == m_goal || w == m_keys)
            return true;
        if (w == this)
            break;
    }
    return false;
}

bool SentenceDictationPreview::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (isVisible())
            return playShortcut(watched, static_cast<QKeyEvent*>(event));
        break;
    case QEvent::MouseButtonPress: {
        // A tap outside the two text fields takes the focus away.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && isAncestorOf(widget) && !isTextField(widget)) {
            if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
                focused->clearFocus();
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qv
