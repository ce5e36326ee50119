/*
 * Runs the step between home and the study pages, from building the dialog to acting on the
 * learner's choice. The constructor lays out the widgets, the first show starts load, and the
 * buttons start change or chooseMedia. These coroutines follow one pattern: set busy, await the
 * service, check activeFor again after each await, and only then touch the dialog. The busy flag
 * keeps a second action from starting, and the token taken at construction ties the work to one
 * session. closeWith records the choice before the dialog finishes, which is the moment
 * showStudyEntry reads it.
 */
#include "features/home/screens/study_entry_dialog.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/await_dialog.h"
#include "core/ui/dialog_barrier.h"
#include "core/ui/plain_text.h"
#include "features/home/providers/home_providers.h"
#include "features/home/services/study_entry_service.h"
#include "features/study/page/services/study_queue_lifecycle.h"
#include "core/ui/zoomed_length.h"

#include <QBoxLayout>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>

namespace qv {

namespace {

// The dialog shows these fixed lines whatever was thrown; the catch blocks below only note that
// something failed.
const QString kLoadFailed = QStringLiteral("学习数据加载失败，请重试。");
const QString kActionFailed = QStringLiteral("操作失败，请重试。");
const QString kMediaFailed = QStringLiteral("提前加载视听练习失败，请重试。");
const QString kBadGoal = QStringLiteral("请输入不小于20的有效整数。");

// An empty value means that no load has succeeded yet. It is drawn as a dash, so that it can't be
// taken for a real count of 0.
QString figureText(const std::optional<int>& value)
{
    return value ? QString::number(*value) : QStringLiteral("\u2014");
}

// A choice: its icon beside the title and a line that wraps.
QPushButton* tile(QWidget* parent, AppIcon icon, const QString& title, const QString& line, const QString& name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    // The button has no text of its own, since the title sits in a child label, so assistive tools
    // need the name set here.
    button->setAccessibleName(title);
    setPlainToolTip(button, line);
    setButtonStyle(button, ButtonStyle::outlined);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the goal
    // field would then click one of them. Every button of this dialog switches it off.
    button->setAutoDefault(false);
    auto* row = new QHBoxLayout(button);
    const int pad = AppTheme::em(parent, 0.9);
    row->setContentsMargins(pad, pad, pad, pad);
    auto* iconLabel = new QLabel(button);
    setZoomedIcon(iconLabel, icon, QColor::fromRgb(AppColors::primary), 24);
    row->addWidget(iconLabel, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* heading = new QLabel(title, button);
    setTextStyle(heading, TextStyle::subtitle);
    auto* detail = new QLabel(line, button);
    detail->setWordWrap(true);
    setTextStyle(detail, TextStyle::caption);
    texts->addWidget(heading);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    // The labels cover most of the button. Letting mouse events pass through them makes the whole
    // tile react as one button.
    for (QLabel* label : {iconLabel, heading, detail})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // QPushButton works out its size hint from its own text and icon, both empty here, and ignores
    // the layout inside it. Without a minimum height the labels would be squeezed.
    button->setMinimumHeight(AppTheme::em(parent, 5.5));
    return button;
}

// The returned box has a QVBoxLayout that already holds the heading, and callers append their
// content through layout(). The constructor relies on that layout type when it casts.
QWidget* panel(QWidget* parent, const QString& title, const QString& name)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    setSurface(box, Surface::card);
    auto* column = new QVBoxLayout(box);
    const int pad = AppTheme::em(parent, 1.0);
    column->setContentsMargins(pad, pad, pad, pad);
    auto* heading = new QLabel(title, box);
    setTextStyle(heading, TextStyle::subtitle);
    column->addWidget(heading);
    return box;
}

} // namespace

// Takes the session token once, at construction; active() compares it with the current one from
// then on. Nothing is requested here, because load gives up while the dialog is not visible.
StudyEntryDialog::StudyEntryDialog(std::shared_ptr<StudyQueueLifecycle> lifecycle, QWidget* parent)
    : QDialog(parent)
    , m_lifecycle(std::move(lifecycle))
    , m_token(activeAuthToken())
{
    setObjectName(QStringLiteral("studyEntryDialog"));
    setWindowTitle(QStringLiteral("准备好开始学习了吗？"));
    setModal(true);
    closeOnPressBeside(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    auto* column = new QVBoxLayout(content);
    const int margin = AppTheme::em(this, 1.5);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(AppTheme::em(this, 1.0));

    // Header: badge, title and subtitle, close button.
    auto* header = new QHBoxLayout;
    auto* badge = new QLabel(QStringLiteral("✦"), content);
    badge->setObjectName(QStringLiteral("studyEntryBadge"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(AppTheme::em(this, 2.6), AppTheme::em(this, 2.6));
    badge->setStyleSheet(QStringLiteral("background:#5099A7;color:white;border-radius:%1px;")
                             .arg(AppTheme::em(this, 0.6)));
    header->addWidget(badge);
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("准备好开始学习了吗？"), content);
    title->setObjectName(QStringLiteral("studyEntryTitle"));
    setTextStyle(title, TextStyle::title);
    auto* subtitle = new QLabel(QStringLiteral("选择适合您的学习方式"), content);
    setTextStyle(subtitle, TextStyle::caption);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto* close = new QPushButton(content);
    close->setObjectName(QStringLiteral("studyEntryClose"));
    close->setIcon(AppIcons::icon(AppIcon::close, QColor::fromRgb(AppColors::onSurfaceVariant)));
    setPlainToolTip(close, QStringLiteral("关闭"));
    close->setAccessibleName(QStringLiteral("关闭"));
    setButtonStyle(close, ButtonStyle::text);
    close->setAutoDefault(false);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    // The two ways in.
    m_tiles = new QBoxLayout(QBoxLayout::LeftToRight);
    m_studyTile = tile(content, AppIcon::book, QStringLiteral("开始学习"), QStringLiteral("按学习计划继续任务"),
                       QStringLiteral("studyEntryStudy"));
    m_mediaTile = tile(content, AppIcon::playCircle, QStringLiteral("视听练习"),
                       QStringLiteral("提前加载未来12小时内到期的精读和视听练习"), QStringLiteral("studyEntryMedia"));
    m_tiles->addWidget(m_studyTile, 1);
    m_tiles->addWidget(m_mediaTile, 1);
    column->addLayout(m_tiles);

    // Today's review cards.
    QWidget* reviews = panel(content, QStringLiteral("今日复习卡片"), QStringLiteral("studyEntryReviews"));
    auto* reviewText = new QLabel(
        QStringLiteral("默认仅加载当前已经到期的复习卡片。您也可以将今天24点前（以设置中的时区为准）到期的卡片提前至现在，一次性完成今日复习。"),
        reviews);
    reviewText->setWordWrap(true);
    setTextStyle(reviewText, TextStyle::body);
    reviews->layout()->addWidget(reviewText);
    m_loadReviews = new QPushButton(QStringLiteral("加载今日全部到期卡片"), reviews);
    m_loadReviews->setObjectName(QStringLiteral("studyEntryLoadReviews"));
    m_loadReviews->setIcon(AppIcons::icon(AppIcon::refresh, QColor::fromRgb(AppColors::onPrimary)));
    m_loadReviews->setAutoDefault(false);
    reviews->layout()->addWidget(m_loadReviews);
    column->addWidget(reviews);

    // The daily dictation limit.
    QWidget* dictation = panel(content, QStringLiteral("每日句子听写"), QStringLiteral("studyEntryDictation"));
    m_figures = new QLabel(dictation);
    m_figures->setObjectName(QStringLiteral("studyEntryFigures"));
    setTextStyle(m_figures, TextStyle::body);
    dictation->layout()->addWidget(m_figures);
    m_goalRow = new QBoxLayout(QBoxLayout::LeftToRight);
    auto* goalLabel = new QLabel(QStringLiteral("每天听写句数上限"), dictation);
    m_goalField = new QLineEdit(dictation);
    m_goalField->setObjectName(QStringLiteral("studyEntryGoal"));
    m_goalField->setAlignment(Qt::AlignCenter);
    // This is only a hint for on-screen keyboards and does not restrict what is typed or pasted;
    // parseDailyGoal does the real check.
    m_goalField->setInputMethodHints(Qt::ImhDigitsOnly);
    m_saveGoal = new QPushButton(QStringLiteral("保存上限"), dictation);
    m_saveGoal->setObjectName(QStringLiteral("studyEntrySaveGoal"));
    setButtonStyle(m_saveGoal, ButtonStyle::tonal);
    m_saveGoal->setAutoDefault(false);
    m_goalRow->addWidget(goalLabel);
    m_goalRow->addWidget(m_goalField);
    m_goalRow->addWidget(m_saveGoal);
    m_goalRow->addStretch(1);
    // QLayout has no addLayout, so the cast back to the type made in panel is needed. It must
    // change together with panel.
    static_cast<QVBoxLayout*>(dictation->layout())->addLayout(m_goalRow);
    column->addWidget(dictation);

    m_progress = new QProgressBar(content);
    m_progress->setObjectName(QStringLiteral("studyEntryProgress"));
    // A range of 0 to 0 makes Qt draw a moving bar without a percentage, as the length of a
    // request is not known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(AppTheme::em(this, 0.3));
    column->addWidget(m_progress);
    m_messageLabel = new QLabel(content);
    m_messageLabel->setObjectName(QStringLiteral("studyEntryMessage"));
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setWordWrap(true);
    column->addWidget(m_messageLabel);
    m_reload = new QPushButton(QStringLiteral("重新加载"), content);
    m_reload->setObjectName(QStringLiteral("studyEntryReload"));
    setButtonStyle(m_reload, ButtonStyle::text);
    m_reload->setAutoDefault(false);
    column->addWidget(m_reload, 0, Qt::AlignLeft);
    column->addStretch(1);

    // Rejecting leaves m_choice empty, which showStudyEntry takes as a wish to stay on home.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_studyTile, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            closeWith(QStringLiteral("study"));
    });
    // The coroutines can still be waiting when the dialog is deleted. They get a QPointer, which
    // turns null then, instead of a plain this.
    QPointer<StudyEntryDialog> self(this);
    connect(m_mediaTile, &QPushButton::clicked, this, [self] { fireAndForget(chooseMedia(self), "study entry"); });
    connect(m_loadReviews, &QPushButton::clicked, this, [self] { fireAndForget(change(self, false), "study entry"); });
    connect(m_saveGoal, &QPushButton::clicked, this, [self] { fireAndForget(change(self, true), "study entry"); });
    connect(m_reload, &QPushButton::clicked, this, [self] { fireAndForget(load(self), "study entry"); });

    resize(AppTheme::em(this, 38.5), AppTheme::em(this, 40));
    // The dialog starts out busy, with dashes for figures, so that nothing can be pressed before
    // the load started by the first show has ended.
    setBusy(true);
    setMessage(std::nullopt);
    updateFigures();
}

// Closing the dialog makes it invisible, so this also ends coroutines that are still waiting when
// the learner leaves. An empty token never counts as a session, even if the current one is empty
// too.
bool StudyEntryDialog::active() const
{
    return isVisible() && !m_token.isEmpty() && m_token == activeAuthToken();
}

// Tests the pointer before the dialog, so it may be called after the dialog has been deleted.
bool StudyEntryDialog::activeFor(const QPointer<StudyEntryDialog>& self)
{
    return self && self->active();
}

// The first load starts here because Qt already reports the widget as visible during its show
// event, which active() requires. m_loaded means that the load was started, not that it succeeded;
// later show events do not repeat it, and after a failure the reload button does.
void StudyEntryDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        fireAndForget(load(this), "study entry");
    }
}

void StudyEntryDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    updateLayout();
}

void StudyEntryDialog::updateLayout()
{
    // The tiles stand side by side when each gets enough room, else one above the other.
    const int inner = width() - 2 * AppTheme::em(this, 1.5);
    m_tiles->setDirection(inner >= AppTheme::em(this, 18.5) ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // When the dialog is its own window, this is the stricter of the two tests: at 34em wide the
    // inner width is 31em, above the 25em asked for below, yet the goal row still stacks. At the
    // initial 38.5em both tests pass and it is one row.
    const bool compact = window()->width() <= AppTheme::em(this, 34.3);
    const bool oneRow = !compact && inner >= AppTheme::em(this, 25);
    m_goalRow->setDirection(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (oneRow)
        m_goalField->setFixedWidth(AppTheme::em(this, 7.1));
    else {
        // setFixedWidth pins both the minimum and the maximum, so both must be released for the
        // field to stretch when stacked.
        m_goalField->setMinimumWidth(0);
        m_goalField->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

// Sets the flag that change and chooseMedia test and brings the controls in line with it. The
// close button is left out, so the learner can leave during a request. The reload button appears
// only when idle and no target was ever loaded.
void StudyEntryDialog::setBusy(bool busy)
{
    m_busy = busy;
    for (QWidget* w : {static_cast<QWidget*>(m_studyTile), static_cast<QWidget*>(m_mediaTile),
                       static_cast<QWidget*>(m_loadReviews), static_cast<QWidget*>(m_saveGoal),
                       static_cast<QWidget*>(m_goalField)})
        w->setEnabled(!busy);
    m_progress->setVisible(busy);
    m_reload->setVisible(!busy && !m_dailyTarget);
}

// No value hides the label altogether. The stored message is also a signal: change looks at it to
// learn whether the load it awaited has failed.
void StudyEntryDialog::setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    m_messageLabel->setText(m_message.value_or(QString()));
    m_messageLabel->setVisible(m_message.has_value());
}

void StudyEntryDialog::updateFigures()
{
    m_figures->setText(QStringLiteral("今天已完成 %1 / %2 句").arg(figureText(m_sentencesToday), figureText(m_dailyTarget)));
    // The same rule as in setBusy, applied again because the target may just have changed.
    m_reload->setVisible(!m_busy && !m_dailyTarget);
}

// The choice must be set before accept(), since accept() emits finished and the handler in
// showStudyEntry reads the choice at that point.
void StudyEntryDialog::closeWith(const QString& choice)
{
    m_choice = choice;
    accept();
}

// Syncs, fetches the figures and fills the dialog. It does not test m_busy as the other actions
// do, because it runs while the flag is already set: on the first show, and from within change
// after a save.
QCoro::Task<void> StudyEntryDialog::load(QPointer<StudyEntryDialog> self)
{
    if (!activeFor(self))
        co_return;
    self->setBusy(true);
    self->setMessage(std::nullopt);
    std::optional<StudyEntryFigures> figures;
    // A failure is only noted in the catch block and reported after the next activeFor check,
    // because the dialog may be gone by the time the exception arrives.
    bool failed = false;
    try {
        co_await StudyEntryService::sync(self->m_lifecycle, self->m_token);
        if (!activeFor(self))
            co_return;
        figures = co_await StudyEntryService::loadEntry();
    } catch (...) {
        failed = true;
    }
    if (!activeFor(self))
        co_return;
    // After a failure the earlier figures and the text in the goal field stay as they were.
    if (figures) {
        self->m_sentencesToday = figures->sentencesToday;
        self->m_dailyTarget = figures->dailyTarget;
        self->m_goalField->setText(QString::number(figures->dailyTarget));
        self->updateFigures();
    }
    if (failed)
        self->setMessage(kLoadFailed);
    self->setBusy(false);
}

// Serves two buttons: with `save` it stores the typed limit, without it brings today's cards
// forward. Both share the guard, the sync and the failure line.
QCoro::Task<void> StudyEntryDialog::change(QPointer<StudyEntryDialog> self, bool save)
{
    if (!activeFor(self) || self->m_busy)
        co_return;
    std::optional<qint64> goal;
    // The input is checked before the dialog turns busy, so a value such as "12" gives the hint at
    // once, sends no request and leaves the field open for correction.
    if (save) {
        goal = StudyEntryService::parseDailyGoal(self->m_goalField->text());
        if (!goal) {
            self->setMessage(kBadGoal);
            co_return;
        }
    }
    self->setBusy(true);
    self->setMessage(std::nullopt);
    bool failed = false;
    try {
        co_await StudyEntryService::sync(self->m_lifecycle, self->m_token);
        if (!activeFor(self))
            co_return;
        if (save) {
            co_await StudyEntryService::saveDailyGoal(*goal);
            if (!activeFor(self))
                co_return;
            // Reads the figures back from the service instead of trusting the typed value. load
            // handles its own errors, so a failed refresh does not reach the catch block below.
            co_await load(self);
            if (!activeFor(self))
                co_return;
            // load clears the message when it starts and sets one only on failure. Overwriting a
            // message found here would hide that the refresh failed.
            if (!self->m_message)
                self->setMessage(QStringLiteral("已保存上限。"));
        } else {
            const QString count = co_await StudyEntryService::loadTodayReviewCards();
            if (!activeFor(self))
                co_return;
            self->setMessage(QStringLiteral("已提前加载 %1 张今日到期卡片。").arg(count));
        }
    } catch (...) {
        failed = true;
    }
    if (!activeFor(self))
        co_return;
    if (failed)
        self->setMessage(kActionFailed);
    // After a save, load has usually cleared the flag already; this call covers the review cards
    // and the failures.
    self->setBusy(false);
}

// Closes with "media" only once loading ahead has succeeded. On failure the dialog stays open with
// a message, so the learner can try again or choose the study instead.
QCoro::Task<void> StudyEntryDialog::chooseMedia(QPointer<StudyEntryDialog> self)
{
    if (!activeFor(self) || self->m_busy)
        co_return;
    self->setBusy(true);
    self->setMessage(std::nullopt);
    bool failed = false;
    try {
        co_await StudyEntryService::sync(self->m_lifecycle, self->m_token);
        if (!activeFor(self))
            co_return;
        co_await StudyEntryService::loadMediaAhead();
    } catch (...) {
        failed = true;
    }
    if (!activeFor(self))
        co_return;
    if (!failed) {
        // Clears only the flag, not through setBusy, so the controls stay disabled while the
        // dialog closes.
        self->m_busy = false;
        self->closeWith(QStringLiteral("media"));
        co_return;
    }
    self->setMessage(kMediaFailed);
    self->setBusy(false);
}

void reloadHomeAfterStudy(Router* router, QWidget* home)
{
    // A mend, as after a course page: once the learner leaves the study page, today's figures on
    // home load again (the answers given there have reached the service or the save queue).
    auto* watch = new QObject(home);
    ProviderContainer* container = &router->container();
    // The watch is a child of home and the context of the connection, so destroying home also ends
    // the connection. The slash in the test matters: "/study/x" still counts as the study page,
    // while "/studying" would not.
    QObject::connect(router, &Router::locationChanged, watch, [watch, container](const QString& location) {
        if (location == routes::study || location.startsWith(routes::study + QLatin1Char('/')))
            return;
        // Deletion is deferred because this lambda is still running as a slot bound to the watch.
        watch->deleteLater();
        container->invalidate(homeProvider);
    });
}

QCoro::Task<void> showStudyEntry(QPointer<QWidget> page, std::shared_ptr<StudyQueueLifecycle> lifecycle)
{
    if (!page)
        co_return;
    auto dialog = std::make_unique<StudyEntryDialog>(std::move(lifecycle));
    // Taken before the ownership moves to openDialogOver, as the unique_ptr is empty afterwards.
    QPointer<StudyEntryDialog> shown = dialog.get();
    openDialogOver(page, std::move(dialog));
    // Shared with the handler, so the text outlives the dialog and can be read after the wait.
    auto choice = std::make_shared<QString>();
    // The choice is read when the dialog finishes, before it is deleted.
    if (shown)
        QObject::connect(shown.data(), &QDialog::finished, shown.data(),
                         [shown, choice] { *choice = shown->choice(); });
    co_await dialogFinished(shown.data());
    // The page may have been closed or left while the dialog was open; the choice is then dropped
    // rather than moving the learner from another place.
    if (!page || !page->isVisible())
        co_return;
    Router* router = Router::of(page);
    if (!router)
        co_return;
    if (*choice == QStringLiteral("study")) {
        router->go(routes::study);
        reloadHomeAfterStudy(router, page);
    } else if (*choice == QStringLiteral("media")) {
        std::unique_ptr<QWidget> review = router->pushedPage(pushedPages::mediaReview);
        if (!review)
            co_return;
        co_await router->pushAndWait(std::move(review), page);
    }
}

} // namespace qv
