/*
 * Lists the learner's due and completed reviews, opens them as ticket pages and can postpone them
 * all. What is shown comes from m_state: actions change it and then call render(), which rebuilds
 * the entries from scratch. Work with the service runs in coroutines that put m_state.begin()
 * before and m_state.end() after it, and loadLists() fills the state for them. While a review page
 * is open, m_poll asks whether the review is done and closes the page, after which open() loads
 * the lists again. Since the screen may be deleted or the login may change during a wait, the
 * coroutines test both before touching the state again.
 */
#include "features/study/page_tasks/screens/media_review_screen.h"

#include "core/async.h"
#include "core/config.h"
#include "core/network/http_client.h"
#include "core/platform/open_in_browser.h"
#include "core/platform/platform.h"
#include "core/routing/navigator.h"
#include "core/routing/page_guard.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/await_dialog.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/snack_bar.h"
#include "features/study/page_tasks/controllers/page_poll.h"
#include "features/study/reviews/controllers/postpone_hours.h"
#include "features/study/common/screens/study_task_frame.h"
#include "shared/pages/ticket_page.h"
#include "shared/widgets/page_frame.h"
#include "features/study/common/screens/web_postpone_dialog.h"
#include "features/study/common/screens/wrapping_row_layout.h"

#include <QFrame>
#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr QRgb darkPage = 0xFF263742;
constexpr QRgb darkText = 0xFFE4EAF1;
constexpr QRgb red = 0xFFD32F2F;
constexpr QRgb grey = 0xFF757575;

// A filled button with white text, as wide as its text needs.
QPushButton* action(const QString& text, const QString& name, QRgb colour, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The disabled colour is derived from the same fill: lighter(140) makes it 40 % brighter, so
    // callers pass a single colour.
    const QColor fill = QColor::fromRgba(colour);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: %2px; "
                                         "padding: %3px %4px; } QPushButton:disabled { background: %5; color: #F0F0F0; }")
                              .arg(fill.name())
                              .arg(AppTheme::em(parent, 1.1))
                              .arg(AppTheme::em(parent, 0.45))
                              .arg(AppTheme::em(parent, 1.0))
                              .arg(fill.lighter(140).name()));
    return button;
}

// Texts of the service shown on a button keep their "&".
QString buttonText(QString text)
{
    // A button takes a single "&" as the mark of a shortcut key and hides it. "Q&A" is therefore
    // passed on as "Q&&A" and shown as "Q&A".
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QLabel* centred(const QString& text, const QString& name, TextStyle style, QWidget* parent)
{
    QLabel* label = studyTaskLabel(text, name, style, parent);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

// Only builds the widgets; no request starts here, as the first load waits for showEvent(). The
// token is taken now, so a later change of login makes active() false for this screen.
MediaReviewScreen::MediaReviewScreen(std::function<void()> onDone, QWidget* parent, bool dark)
    : QWidget(parent)
    , m_onDone(std::move(onDone))
    , m_dark(dark)
    , m_sessionToken(activeAuthToken())
{
    setObjectName(QStringLiteral("mediaReviewScreen"));
    setAttribute(Qt::WA_StyledBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("mediaReviewScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("mediaReviewContent"));
    auto* centring = new QHBoxLayout(content);
    auto* body = new QWidget(content);
    body->setMaximumWidth(AppTheme::em(this, 56));
    centring->addWidget(body, 1);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(AppTheme::em(this, 1.2), AppTheme::em(this, 1.2), AppTheme::em(this, 1.2), AppTheme::em(this, 1.5));
    column->setSpacing(AppTheme::em(this, 0.8));
    scroll->setWidget(content);
    outer->addWidget(scroll);

    // The app bar: the back arrow "返回" (when the page can be closed; Escape and Alt+Left too) and
    // the refresh button "刷新"; below it the centred space label.
    const PageBar bar = pageBar(this, PageBarLook::compact, QStringLiteral("学习"), QStringLiteral("mediaReviewBack"));
    bar.bar->setObjectName(QStringLiteral("mediaReviewBar"));
    bar.bar->setAttribute(Qt::WA_StyledBackground);
    m_back = bar.back;
    if (m_dark)
        m_back->setIcon(AppIcons::icon(AppIcon::arrowBack, QColor(0xFFE4EAF1)));
    // Stays hidden until render() has asked canClose(), which needs the screen's place among its
    // parents.
    m_back->hide();
    connectBack(bar, this, [this] {
        if (Router* router = Router::of(this))
            router->pop(this);
    });
    m_refresh = new QPushButton(QStringLiteral("刷新"), bar.bar);
    m_refresh->setObjectName(QStringLiteral("mediaReviewRefresh"));
    setButtonStyle(m_refresh, ButtonStyle::text);
    connect(m_refresh, &QPushButton::clicked, this, [this] { fireAndForget(load(), "media review"); });
    bar.row->addWidget(m_refresh);
    // Placed above the scroll area rather than inside it, so the bar stays in view while the lists
    // scroll.
    outer->insertWidget(0, bar.bar);
    column->addWidget(centred(QStringLiteral("YOUR LEARNING SPACE"), QStringLiteral("spaceLabel"), TextStyle::label, body));

    column->addWidget(centred(QStringLiteral("精读练习"), QStringLiteral("heading"), TextStyle::headline, body));
    m_remaining = centred(QString(), QStringLiteral("mediaReviewRemaining"), TextStyle::subtitle, body);
    column->addWidget(m_remaining);
    auto* line = new QFrame(body);
    line->setObjectName(QStringLiteral("mediaReviewDivider"));
    line->setFixedHeight(1);
    column->addWidget(line);

    auto* advice = new QLabel(body);
    advice->setObjectName(QStringLiteral("mediaReviewAdvice"));
    advice->setWordWrap(true);
    advice->setAlignment(Qt::AlignHCenter);
    advice->setTextFormat(Qt::RichText);
    setTextStyle(advice, TextStyle::body);
    // The link targets are plain keys, not addresses: a click hands "shadowing" or "translation"
    // to the handler below, which picks the tutorial. Changing a key here means changing the
    // comparison there, since anything but "shadowing" counts as translation.
    advice->setText(QStringLiteral("我们建议您每天进行1至2小时左右的<a href=\"shadowing\" style=\"color:%1\">影子跟读</a>和"
                                   "<a href=\"translation\" style=\"color:%1\">翻译练习</a>即可，不需要将所有的任务一天读完")
                        .arg(QColor::fromRgba(red).name()));
    connect(advice, &QLabel::linkActivated, this, [this](const QString& link) {
        openTutorial(link == QLatin1String("shadowing") ? media_review::Tutorial::shadowing : media_review::Tutorial::translation);
    });
    column->addWidget(advice);

    auto* buttonRow = new QWidget(body);
    auto* buttons = new WrappingRowLayout(buttonRow, Qt::AlignHCenter, AppTheme::em(this, 0.6));
    m_postpone = action(QStringLiteral("推迟复习所有精读和视听练习"), QStringLiteral("mediaReviewPostpone"), red, buttonRow);
    m_completedToggle = action(QString(), QStringLiteral("mediaReviewCompletedToggle"), AppColors::primary, buttonRow);
    m_reverse = action(QStringLiteral("将列表倒序"), QStringLiteral("mediaReviewReverse"), grey, buttonRow);
    for (QPushButton* button : {m_postpone, m_completedToggle, m_reverse})
        buttons->addWidget(button);
    column->addWidget(buttonRow);
    connect(m_postpone, &QPushButton::clicked, this, [this] { fireAndForget(postpone(), "media review"); });
    // This switch and the reversing one work on the lists already loaded: they change m_state and
    // redraw without a request.
    connect(m_completedToggle, &QPushButton::clicked, this, [this] {
        m_state.toggleCompleted();
        render();
    });
    connect(m_reverse, &QPushButton::clicked, this, [this] {
        m_state.toggleReversed();
        render();
    });

    m_spinner = new CircularProgressIndicator(body);
    m_spinner->setObjectName(QStringLiteral("mediaReviewSpinner"));
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_error = centred(QString(), QStringLiteral("errorText"), TextStyle::body, body);
    column->addWidget(m_error);

    m_lists = new QWidget(body);
    m_lists->setObjectName(QStringLiteral("mediaReviewLists"));
    m_listsLayout = new QVBoxLayout(m_lists);
    m_listsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_lists);

    m_next = action(QStringLiteral("进入下一项学习任务"), QStringLiteral("mediaReviewNext"), AppColors::primary, body);
    connect(m_next, &QPushButton::clicked, this, [this] {
        // The call goes through a local copy, so the function object lives until it returns even
        // if it deletes this screen and m_onDone with it.
        const auto done = m_onDone;
        if (done)
            done();
    });
    column->addWidget(m_next, 0, Qt::AlignHCenter);
    column->addStretch(1);

    const QString page = QColor::fromRgba(m_dark ? darkPage : AppColors::pageBackground).name();
    const QString text = QColor::fromRgba(m_dark ? darkText : AppColors::onSurface).name();
    // The error and advice rules carry an extra object id and so override the general label
    // colour; the order of the rules does not matter for them.
    setStyleSheet(QStringLiteral("#mediaReviewScreen, #mediaReviewContent, #mediaReviewBar { background: %1; } "
                                 "#mediaReviewScreen QLabel { color: %2; } "
                                 "#mediaReviewScreen QLabel#errorText, #mediaReviewScreen QLabel#mediaReviewAdvice { color: %3; } "
                                 "#mediaReviewScreen QFrame#mediaReviewDivider { background: %4; }")
                      .arg(page, text, QColor::fromRgba(red).name(),
                           QColor::fromRgba(m_dark ? 0xFF3C5363 : AppColors::outlineVariant).name()));

    // The first function says whether asking is allowed at the moment, the second asks. Both read
    // members when called, so m_reviewTaskId, m_reviewPage and m_ticketDate must be set before the
    // poll starts; open() sets the first, showPage() the other two.
    m_poll = new PagePoll(config().studyPages.completionPoll, [this] { return mayActOnPage(); },
                          [this] { return media_review::isReviewDoneNow(ApiClient::dio(), m_reviewTaskId, m_ticketDate); },
                          this);
    // Closing the page lets the wait in showPage() end, so a review finished on the page and one
    // closed by the learner continue along the same path in open().
    connect(m_poll, &PagePoll::done, this, [this] { closePage(m_reviewPage); });
    render();
}

// Can run many times, as a widget may be hidden and shown again. Each run redraws, because the
// back button depends on where the screen now sits, but m_started lets only the first one load.
void MediaReviewScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    render();
    // The first load starts once the page is shown (busy from the start).
    if (!m_started) {
        m_started = true;
        fireAndForget(load(), "media review");
    }
}

// True only while the screen passes the page guard and the login is the one it was built under; an
// empty token never counts as active. The cast is there because the guard takes a non-const
// widget.
bool MediaReviewScreen::active() const
{
    const PageGuard guard(const_cast<MediaReviewScreen*>(this));
    return guard && !m_sessionToken.isEmpty() && activeAuthToken() == m_sessionToken;
}

// Stricter than active(): the review page must also be on top, so polling does not act on it while
// another page covers it.
bool MediaReviewScreen::mayActOnPage() const
{
    return active() && isTopPage(m_reviewPage);
}

// Unlike open() and postpone(), this does not test busy() itself. For the refresh button the
// protection is that render() disables it while the state is busy.
QCoro::Task<void> MediaReviewScreen::load()
{
    const QPointer<MediaReviewScreen> self(this);
    if (!active())
        co_return;
    m_state.begin();
    render();
    co_await loadLists();
    if (!self || !active())
        co_return;
    m_state.end();
    render();
}

// Changes only m_state and leaves begin(), end() and drawing to the caller, so that it can be one
// step of a longer action. It also returns normally when the screen is gone or the login has
// changed, which is why callers repeat that test before going on.
QCoro::Task<void> MediaReviewScreen::loadLists()
{
    const QPointer<MediaReviewScreen> self(this);
    std::optional<media_review::Lists> lists;
    try {
        lists = co_await media_review::loadLists(ApiClient::dio());
    } catch (...) {
        lists.reset();
    }
    if (!self || !active())
        co_return;
    // A failed load sets only the error and passes no new lists to the state.
    if (lists)
        m_state.setLists(std::move(*lists));
    else
        m_state.fail(QStringLiteral("无法加载复习列表，请重试。"));
}

// Opens a ticket page and waits for it. An exception becomes `failed`, an empty result `notShown`
// and anything else `closed`. It leaves m_state alone and returns even if this screen was deleted
// during the wait, so the caller must check that before using members.
QCoro::Task<MediaReviewScreen::PageOutcome> MediaReviewScreen::showPage(QString ticketPath, Json body, QString title,
                                                                        bool review)
{
    TicketPageRequest request;
    request.ticketPath = std::move(ticketPath);
    request.body = std::move(body);
    request.openPath = media_review::openPath;
    request.title = std::move(title);
    // Only reviews are polled; a completed practice is opened just to be looked at and has nothing
    // to wait for.
    if (review) {
        const QPointer<PagePoll> poll(m_poll);
        request.whileOpen = [this, poll](QWidget* page, Json reply, CancelToken) {
            // The page and the date are stored before the poll starts, because the poll's two
            // functions read them.
            m_reviewPage = page;
            m_ticketDate = media_review::dateOf(reply);
            return PagePoll::started(poll);
        };
    }
    const QPointer<MediaReviewScreen> self(this);
    PageOutcome outcome = PageOutcome::failed;
    try {
        const auto shown = co_await openTicketPage(this, m_sessionToken, std::move(request));
        outcome = shown ? PageOutcome::closed : PageOutcome::notShown;
    } catch (...) {
        outcome = PageOutcome::failed;
    }
    // After the wait `this` may be gone, so members are touched only if `self` is still set. The
    // poll is stopped before the page is forgotten, on failure as well as on a normal close.
    if (self && review) {
        m_poll->stop();
        m_reviewPage.clear();
    }
    co_return outcome;
}

// The item is taken by value because the render() below discards the entry whose click handler
// holds the original. The copy lives in the coroutine until the page has closed.
QCoro::Task<void> MediaReviewScreen::open(Json item)
{
    const QPointer<MediaReviewScreen> self(this);
    // busy() keeps a second action from starting while one is running; the disabled titles are
    // only its visible side.
    if (m_state.busy() || !active())
        co_return;
    m_state.begin();
    render();
    // Kept in a member because the poll asks with it later. An item without "taskId" gives an
    // empty Json value instead of an exception.
    m_reviewTaskId = item.contains("taskId") ? item["taskId"] : Json();
    Json body = {{"taskId", m_reviewTaskId}};
    const PageOutcome outcome = co_await showPage(media_review::reviewTicketPath, std::move(body),
                                                  media_review::itemTitle(item), true);
    if (!self || !active())
        co_return;
    // Three outcomes, three paths: `failed` shows an error, `closed` loads the lists again, and
    // `notShown` does neither. All of them reach end() below unless the screen is no longer
    // active.
    if (outcome == PageOutcome::failed) {
        m_state.fail(QStringLiteral("无法打开复习任务，请刷新后重试。"));
    } else if (outcome == PageOutcome::closed) {
        // Done on the page or closed by the learner: the lists change either way.
        co_await loadLists();
        if (!self || !active())
            co_return;
    }
    m_state.end();
    render();
}

// Like open(), but without the poll and without loading the lists afterwards, since looking at a
// completed practice is not treated as changing them.
QCoro::Task<void> MediaReviewScreen::openCompleted(Json item)
{
    const QPointer<MediaReviewScreen> self(this);
    if (m_state.busy() || !active())
        co_return;
    m_state.begin();
    render();
    // Starting from `failed` gives an item without a valid material id the same error as a page
    // that could not be opened, with no request sent.
    PageOutcome outcome = PageOutcome::failed;
    if (media_review::hasValidMaterialId(item)) {
        Json body = {{"moduleElementId", item["moduleElementId"]}};
        outcome = co_await showPage(media_review::materialTicketPath, std::move(body), media_review::itemTitle(item), false);
        if (!self || !active())
            co_return;
    }
    if (outcome == PageOutcome::failed)
        m_state.fail(QStringLiteral("无法打开已完成的练习，请刷新后重试。"));
    m_state.end();
    render();
}

// Works in two steps, first the dialog and then the request. The state becomes busy only with the
// second, so cancelling the dialog leaves the screen as it was.
QCoro::Task<void> MediaReviewScreen::postpone()
{
    const QPointer<MediaReviewScreen> self(this);
    if (m_state.busy() || !active())
        co_return;
    // Shared between the selection's callback and this coroutine, which reads it after the dialog
    // has closed. If the learner chooses nothing, 0.25 is sent, a quarter of an hour; choosing 2
    // overwrites it with 2.
    auto hours = std::make_shared<double>(0.25);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppTheme::em(this, 1.0));
    QLabel* warning = centred(QStringLiteral("视听练习远比单词卡片重要，千万不要一直推迟视听练习、只刷卡片哦！"),
                              QStringLiteral("postponeWarning"), TextStyle::title, body);
    warning->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(red).name()));
    column->addWidget(warning);
    const std::function<void(double)> choose = [hours](double value) { *hours = value; };
    column->addWidget(webPostponeSelect(m_dark, QStringLiteral("您想要推迟至从现在起几个小时？"), webPostponeHours(), *hours,
                                        choose, body));

    // The buttons need a way to close a dialog that does not exist yet. They share this pointer,
    // which is filled once the dialog is open; before that, and after the dialog is deleted, it is
    // null and a click does nothing.
    auto shown = std::make_shared<QPointer<QDialog>>();
    const auto answer = [shown](bool yes) {
        if (QDialog* dialog = shown->data())
            yes ? dialog->accept() : dialog->reject();
    };
    QList<QWidget*> actions{webPostponeButton(QStringLiteral("确定推迟"), [answer] { answer(true); }, true),
                            webPostponeButton(QStringLiteral("返回"), [answer] { answer(false); })};
    auto dialog = std::make_unique<WebPostponeDialog>(m_dark, QStringLiteral("推迟复习所有精读和视听练习"), body, actions,
                                                      [answer] { answer(false); });
    *shown = openDialogOver(this, std::move(dialog));
    const int result = co_await dialogFinished(*shown);
    // The dialog may have been open for long, so the conditions from the start are tested again,
    // including busy(), as this action did not mark the state busy while waiting.
    if (!self || result != QDialog::Accepted || !active() || m_state.busy())
        co_return;

    m_state.begin();
    render();
    // The result is carried out of the try block so that the test for a deleted screen or changed
    // login comes before m_state is touched, for success and failure alike.
    bool postponed = false;
    try {
        co_await media_review::postpone(ApiClient::dio(), *hours);
        postponed = true;
    } catch (...) {
        postponed = false;
    }
    if (!self || !active())
        co_return;
    // The lists on screen date from before the change, so they are loaded again. If that load
    // fails, the error shown is the one for loading, not the one for postponing.
    if (postponed) {
        co_await loadLists();
        if (!self || !active())
            co_return;
    } else {
        m_state.fail(QStringLiteral("推迟失败，请重试。"));
    }
    m_state.end();
    render();
}

// A failure shows a passing message instead of going through m_state.fail(), so the lists and
// their error text are unaffected. The callback tests active() because it may run when the screen
// is no longer in use.
void MediaReviewScreen::openTutorial(media_review::Tutorial tutorial)
{
    openInBrowser(media_review::tutorialUrl(tutorial), this, [this] {
        if (active())
            showSnackBar(this, QStringLiteral("无法打开教学视频，请重试。"));
    });
}

// Asks the nearest Navigator above this screen for its position: index 0 is the bottom page and
// cannot be closed, index 1 or higher can. Without a Navigator among the parents the answer is
// false.
bool MediaReviewScreen::canClose() const
{
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (const auto* navigator = qobject_cast<const Navigator*>(w))
            return navigator->indexOf(this) > 0;
    }
    return false;
}

// Brings the widgets in line with m_state and must follow each change to it, as nothing here
// listens for changes. It may be called at any time after construction, also from a click on one
// of the entries it replaces.
void MediaReviewScreen::render()
{
    const bool busy = m_state.busy();
    m_back->setVisible(canClose());
    m_refresh->setEnabled(!busy);
    m_remaining->setText(m_state.remainingText());
    m_postpone->setEnabled(m_state.canPostpone());
    m_completedToggle->setText(m_state.showsCompleted() ? QStringLiteral("隐藏已完成的练习")
                                                        : QStringLiteral("显示所有已完成的精读和视听练习"));
    m_completedToggle->setEnabled(m_state.canToggleCompleted());
    m_reverse->setEnabled(m_state.canReverse());
    m_spinner->setVisible(busy);
    m_error->setText(m_state.error().value_or(QString()));
    m_error->setVisible(m_state.error().has_value());

    // takeAt() hands over the layout item, which is deleted here, and returns null once the layout
    // is empty, ending the loop.
    while (QLayoutItem* item = m_listsLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The widget may hold the very button whose click led here, so it is deleted later,
            // from the event loop. Hiding it at once keeps the old entry from showing beside the
            // new ones until then.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (m_state.showsCompleted()) {
        m_listsLayout->addWidget(studyTaskLabel(m_state.completedText(), QStringLiteral("completedCount"), TextStyle::subtitle, m_lists));
        int number = 0;
        for (const Json& item : m_state.completed())
            m_listsLayout->addWidget(entry(item, ++number, false));
    }
    // Counted separately from the completed list: with two completed and three due entries shown,
    // the numbers read 1, 2 and then 1, 2, 3.
    int number = 0;
    for (const Json& item : m_state.shownDue())
        m_listsLayout->addWidget(entry(item, ++number, true));
    m_next->setVisible(m_state.showsNext());
}

// Builds one row from scratch. The row lives only until the next render(), so anything that must
// last longer belongs in m_state.
QWidget* MediaReviewScreen::entry(const Json& item, int number, bool due)
{
    auto* box = new QWidget(m_lists);
    box->setObjectName(due ? QStringLiteral("dueEntry") : QStringLiteral("completedEntry"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, AppTheme::em(this, 0.3), 0, AppTheme::em(this, 0.3));
    QLabel* place = studyTaskLabel(QString::number(number) + QLatin1Char('.'), QStringLiteral("entryNumber"), TextStyle::body, box);
    place->setWordWrap(false);
    row->addWidget(place, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(AppTheme::em(this, 0.25));
    auto* title = new QPushButton(buttonText(media_review::listTitle(media_review::itemTitle(item))), box);
    title->setObjectName(QStringLiteral("entryTitle"));
    title->setFlat(true);
    title->setCursor(Qt::PointingHandCursor);
    // The title follows the busy state only because begin() and end() are each followed by
    // render(), which builds it anew.
    title->setEnabled(!m_state.busy());
    title->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-decoration: underline; text-align: left; border: none; "
                                        "padding: 0; background: transparent; } QPushButton:disabled { color: %2; }")
                             .arg(QColor::fromRgba(m_dark ? 0xFF8FD3E0 : AppColors::primary).name(),
                                  QColor::fromRgba(AppColors::outline).name()));
    // Captures a copy of the item, because the reference points into lists that a later load
    // replaces. `due` decides whether the click opens a polled review or a completed practice.
    connect(title, &QPushButton::clicked, this, [this, item, due] {
        fireAndForget(due ? open(item) : openCompleted(item), "media review");
    });
    column->addWidget(title, 0, Qt::AlignLeft);

    // Whether the dates are open is kept in m_state under this key, not in the row, so an opened
    // row stays open when render() builds it again.
    const QString key = media_review::taskKey(item);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(studyTaskLabel(MediaReviewState::reviewCountText(item), QStringLiteral("reviewCount"), TextStyle::caption, box));
    const bool shown = m_state.showsDates(key);
    QPushButton* dates = action(shown ? QStringLiteral("隐藏复习时间") : QStringLiteral("显示复习时间"),
                                QStringLiteral("toggleDates"), grey, box);
    // setStyleSheet() replaces the whole sheet, so the smaller font is appended to the one from
    // action(); otherwise the colours and padding would be lost.
    dates->setStyleSheet(dates->styleSheet() + QStringLiteral(" QPushButton { font-size: %1px; }").arg(AppTheme::em(this, 0.8)));
    connect(dates, &QPushButton::clicked, this, [this, key] {
        m_state.toggleDates(key);
        render();
    });
    countRow->addWidget(dates);
    countRow->addStretch(1);
    column->addLayout(countRow);
    if (shown)
        column->addWidget(studyTaskLabel(MediaReviewState::datesText(item), QStringLiteral("reviewDates"), TextStyle::caption, box));
    // A missing note and an empty one are treated alike: no line is added.
    const QString note = jsonOptionalString(item, "note").value_or(QString());
    if (!note.isEmpty())
        column->addWidget(studyTaskLabel(QStringLiteral("备注：") + note, QStringLiteral("entryNote"), TextStyle::caption, box));
    row->addLayout(column, 1);
    return box;
}

} // namespace qv
