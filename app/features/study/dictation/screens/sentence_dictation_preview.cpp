/*
 * Sets up the dictation screen, attaches a controller for the current task and redraws the widgets
 * when something changes. The constructor and setTask each make a controller and pass it to start,
 * which connects it, shows its speed and queues the focus and the clip. Changes in the clip or the
 * controller both arrive at refresh, which copies the present state into the widgets. Async work
 * can outlast a sentence or a task, so currentSentenceKey and holdsSentence tell whether the
 * screen still shows the one it began with.
 */
#include "features/study/dictation/screens/sentence_dictation_preview.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/routing/router.h"
#include "features/study/dictation/controllers/dictation_clip.h"
#include "features/study/dictation/controllers/dictation_clip_rules.h"
#include "features/study/dictation/controllers/dictation_screen_rules.h"
#include "features/study/dictation/controllers/sentence_dictation_controller.h"
#include "features/study/dictation/screens/dictation_answer_field.h"
#include "features/study/dictation/screens/dictation_character_keys.h"
#include "features/study/dictation/screens/dictation_screen_look.h"
#include "features/study/page/models/study_task.h"
#include "features/study/page/services/study_service.h"

#include "shared/widgets/page_frame.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

using dictation_look::makeButton;
using dictation_look::makeLabel;

namespace {
constexpr int maxColumnWidth = 1600;
} // namespace

// The widgets are built first, since start uses them unchecked. The clip may report a change
// before a controller exists; refresh returns at once then.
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
        // A task that cannot be read still gets a controller, made from an empty setup, so the
        // code below needs no second path. The message is stored in m_status and appears with the
        // refresh in start.
        controller = new SentenceDictationController(SentenceDictationController::Setup{}, this);
        m_status = QStringLiteral("学习任务数据解析失败，请稍后重试。");
    }
    // The goal is written here and in setTask but not in refresh, which would otherwise overwrite
    // a number the learner is still typing.
    m_goal->setText(QString::number(controller->dailyTarget()));
    m_stopwatch.start();
    fireAndForget(loadDictationKeyboardSettings(), "dictation keyboard settings");
    // A filter on the application sees events for other widgets too, not just this screen's, so
    // eventFilter has to tell them apart. The destructor takes it off again.
    qApp->installEventFilter(this);
    applyStyle();
    start(controller);
}

SentenceDictationPreview::~SentenceDictationPreview()
{
    qApp->removeEventFilter(this);
    // The clip (a child) raises its generation and releases its player when it goes.
}

// Shared by the constructor and setTask. It expects m_status and the per-task fields to be set
// already, because it ends its direct work with a refresh.
void SentenceDictationPreview::start(SentenceDictationController* controller)
{
    m_controller = controller;
    m_clip->setController(controller);
    connect(controller, &SentenceDictationController::changed, this, &SentenceDictationPreview::refresh);
    const bool arabic = controller->isArabic();
    m_answer->setRightToLeft(arabic);
    m_keys->setKeys(dictation_keys::characterKeys(arabic), [this](const QString& key) { insertKey(key); });
    showSpeed(controller->speed());
    refresh();
    // After the first frame: the focus and the clip.
    const QPointer<SentenceDictationController> started(controller);
    // Runs when control returns to the event loop. If setTask has replaced the controller by then,
    // the pointers differ, or the guarded one is null, and this call does nothing; the later start
    // has queued its own.
    QTimer::singleShot(0, this, [this, started] {
        if (!started || m_controller != started)
            return;
        if (m_controller->current())
            m_answer->setFocus(Qt::OtherFocusReason);
        m_clip->restart();
    });
}

// Replaces the task inside the same screen. Tasks are compared by pointer, so handing over the one
// already shown keeps the typed answer and the stopwatch, while another object with equal content
// counts as new.
void SentenceDictationPreview::setTask(std::shared_ptr<const SentenceDictationTask> task)
{
    if (!task || task == m_task)
        return;
    m_task = std::move(task);
    // The learner's speed outlives the task: it is read from the old controller and set on the new
    // one before start, so showSpeed puts the slider at the same step.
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
        // The old controller is cut off first, so it can no longer cause a refresh. deleteLater
        // keeps it alive until the event loop runs, and m_controller still points to it until
        // start puts the new one in.
        m_controller->disconnect(this);
        m_controller->deleteLater();
    }
    // From here to start, what belonged to the old task is cleared: the translation, the revealed
    // answer, the typed text, the saving flag and the time. A field added for one task needs its
    // reset here too.
    ++m_translationGeneration;
    m_clip->setController(controller);
    m_clip->resetForNewTask();
    m_translation.reset();
    m_translationLoading = false;
    m_revealedAnswer.reset();
    m_feedbackFor.reset();
    // Empty unless the new task failed to parse, so a message from the previous task disappears.
    m_status = status;
    m_answer->clear();
    m_goal->setText(QString::number(controller->dailyTarget()));
    m_saving = false;
    m_stoppedAt.reset();
    m_stopwatch.restart();
    start(controller);
}

// ---- the frame: the top row, the title, the card with the day counts and the daily goal --------

void SentenceDictationPreview::buildUi()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("dictationScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // With no sideways scrolling the content has to fit the window, which is what the narrow
    // layout in applyWidth is for.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    auto* viewport = new QWidget;
    viewport->setObjectName(QStringLiteral("dictationViewport"));
    auto* centre = new QHBoxLayout(viewport);
    centre->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(viewport);
    m_column->setObjectName(QStringLiteral("dictationColumn"));
    m_column->setMaximumWidth(maxColumnWidth);
    // The column takes the full width up to its maximum and the two stretches share what is left.
    // In a viewport 2000 wide, the column gets 1600 and each side 200.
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
    // Escape and Alt+Left do what "‹ 返回主页" does (nothing while it is disabled).
    addBackKeys(m_backButton);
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
    // Only a hint to input methods such as on-screen keyboards; it does not restrict what the
    // field can hold.
    m_goal->setInputMethodHints(Qt::ImhDigitsOnly);
    m_goal->setFixedWidth(90);
    m_saveGoalButton = makeButton(QStringLiteral("保存上限"), QStringLiteral("small"), m_card);
    goalRow->addWidget(m_goal);
    goalRow->addWidget(m_saveGoalButton);
    goalRow->addStretch();
    card->addLayout(goalRow);

    m_endNotice = makeLabel(QStringLiteral("本批预览结束（未保存学习记录）"), QStringLiteral("endNotice"), m_card);
    card->addWidget(m_endNotice);

    // Holds what makes sense only with a current sentence, so refresh can hide it in one step and
    // show the end notice instead. The status line is put in the card, outside this part, so a
    // message stays visible without a sentence.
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

    // Both builders append to the same layout, so the order of these calls is the order on the
    // screen.
    buildClipControls(body);
    buildAnswerArea(body);

    card->addWidget(makeLabel(QStringLiteral("快捷键：Ctrl+P 播放／暂停 · Enter 提交答案 · Shift+Enter 换行 · "
                                             "Ctrl+Enter 加入学习计划／完成本次复习 · Ctrl+i 永久跳过"),
                              QStringLiteral("shortcuts"), m_card));
    m_statusLine = makeLabel(QString(), QStringLiteral("status"), m_card);
    card->addWidget(m_statusLine);

    connect(m_backButton, &QPushButton::clicked, this, &SentenceDictationPreview::goBack);
    connect(m_darkButton, &QPushButton::clicked, this, &SentenceDictationPreview::toggleDark);
    connect(m_saveGoalButton, &QPushButton::clicked, this, [this] { fireAndForget(saveGoal(), "dictation goal"); });
}

// Safe to repeat: it only reads state and writes it to the widgets. Code that changes a flag such
// as m_saving has to call it, or setStatus, before the buttons show the change.
void SentenceDictationPreview::refresh()
{
    SentenceDictationController* c = m_controller;
    if (!c)
        return;
    const auto sentence = c->current();
    // The text names the mode a click leads to, not the present one.
    m_darkButton->setText(m_dark ? QStringLiteral("浅色模式") : QStringLiteral("☾ 深色护眼"));
    m_backButton->setEnabled(!m_saving);
    m_counts->setText(dictationCountsLine(c->completedToday(), c->plannedToday(), c->dailyTarget()));
    m_saveGoalButton->setEnabled(!m_saving);
    m_endNotice->setVisible(!sentence);
    m_sentenceBody->setVisible(sentence.has_value());
    // The sentence parts are refreshed only here, so they can rely on a controller and a sentence.
    if (sentence) {
        m_kind->setText(dictationIsReview(*sentence) ? QStringLiteral("到期复习") : QStringLiteral("新句子"));
        m_arabicBox->setVisible(c->isArabic());
        refreshClipControls();
        refreshAnswer(*sentence);
    }
    m_statusLine->setText(m_status);
    m_statusLine->setVisible(!m_status.isEmpty());
}

void SentenceDictationPreview::setStatus(const QString& text)
{
    m_status = text;
    refresh();
}

// The shared pointer to the sentence's data serves as its identity, as the sentence object itself
// is a local copy. While a caller keeps the key, the data stays alive and its address cannot be
// reused for another sentence.
std::shared_ptr<const void> SentenceDictationPreview::currentSentenceKey() const
{
    const auto sentence = m_controller ? m_controller->current() : std::nullopt;
    return sentence ? std::shared_ptr<const void>(sentence->sharedJson()) : nullptr;
}

// For a caller that kept the controller and the key before waiting: true only if neither has
// changed since. A null key gives false, even when there is no current sentence now. The
// controller pointer is compared but not followed, so it may belong to one already deleted.
bool SentenceDictationPreview::holdsSentence(SentenceDictationController* controller,
                                             const std::shared_ptr<const void>& sentence) const
{
    return m_controller == controller && sentence && currentSentenceKey() == sentence;
}

// Does nothing during a save, whoever calls it, in line with the disabled button. The focus is
// cleared only if it lies inside this screen, so another widget keeps its own.
void SentenceDictationPreview::goBack()
{
    if (m_saving)
        return;
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    Router* router = Router::of(this);
    if (!router)
        return;
    // When pop reports that it could not go back, the home route is opened instead.
    if (!router->pop(this))
        router->go(QStringLiteral("/"));
}

// The flag is flipped first because applyStyle and refresh both read it. The callback comes last
// and gets the new value, when the screen has already changed.
void SentenceDictationPreview::toggleDark()
{
    m_dark = !m_dark;
    applyStyle();
    refresh();
    if (m_callbacks.onDark)
        m_callbacks.onDark(m_dark);
}

} // namespace qv
