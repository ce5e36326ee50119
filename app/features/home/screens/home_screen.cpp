/*
 * Lays out the home page: an app bar, a greeting, a section for the learner's figures and, below
 * it, the catalogue. Two listeners drive it: the session fills the greeting and the message, and
 * the home data goes through render, which puts a dashboard, a failure view or a spinner into the
 * data section. Both end in updateButtons, which derives the state of the bar's buttons from the
 * session, the last home value and the running refresh. The constructor creates the widgets before
 * it listens, since the handlers write to them directly.
 */
#include "features/home/screens/home_screen.h"

#include "core/async.h"
#include "core/providers/providers.h"
#include "core/routing/router.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/circular_progress_indicator.h"
#include "features/auth/providers/auth_provider.h"
#include "features/home/providers/home_providers.h"
#include "features/home/screens/german_teacher_dialog.h"
#include "features/home/screens/home_ai_dialog.h"
#include "features/home/screens/home_catalog.h"
#include "features/home/screens/home_report_dialog.h"
#include "shared/widgets/home_parts.h"
#include "features/home/screens/study_entry_dialog.h"
#include "features/study/page/providers/study_providers.h"
#include "shared/widgets/page_frame.h"
#include "shared/widgets/page_parts.h"
#include "shared/widgets/app_logo.h"
#include "core/ui/zoomed_length.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {

// An outlined button with its icon above the label.
QPushButton* entry(QWidget* parent, AppIcon icon, const QString& label, const QString& name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setIcon(AppIcons::icon(icon, QColor::fromRgb(AppColors::primary)));
    setZoomedIconSize(button, 24);
    button->setText(label);
    button->setAccessibleName(label);
    setButtonStyle(button, ButtonStyle::outlined);
    // The height is measured in ems of the parent's font, so it grows with the text instead of
    // cutting it off.
    button->setMinimumHeight(AppTheme::em(parent, 3.6));
    // The button takes what width the row gives it. Together with the equal stretch set by
    // buildDashboard, entries in one row come out equally wide whatever their labels.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// Frozen is tested first and outranks active: a membership that is both reads as frozen.
QString membershipText(const HomeData& data)
{
    if (data.frozen)
        return QStringLiteral("已冻结");
    return data.active ? QStringLiteral("有效") : QStringLiteral("未生效或已过期");
}

// Picks one optional count through a pointer to member, so one function serves both new and review
// cards. Missing data for the day and a missing count both give the placeholder, while a count of
// 0 is a real figure and reads "0".
QString countText(const std::optional<TodayData>& today, std::optional<int> TodayData::*field)
{
    if (!today || !((*today).*field))
        return kMissingFigure;
    return QString::number(*((*today).*field));
}

} // namespace

// The box carries the given name and the figure the same name with "Value" added: "homeMinutes"
// holds "homeMinutesValue". Changing a name therefore changes two object names.
QWidget* homeMetric(QWidget* parent, const QString& value, const QString& label, const QString& name)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* number = homeParts::centred(box, value, TextStyle::title, name + QStringLiteral("Value"));
    QFont font = number->font();
    font.setWeight(QFont::DemiBold);
    number->setFont(font);
    column->addWidget(number);
    column->addWidget(homeParts::centred(box, label, TextStyle::caption));
    return box;
}

HomeScreen::HomeScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("homeScreen"));
    // App bar: the logo and the title, refresh and sign-out.
    const PageFrame frame = pageFrame(this, PageBarLook::open, QStringLiteral("Quillavern"), {}, {}, 0);
    QWidget* page = frame.page;
    QVBoxLayout* pageColumn = frame.column;
    // Position 0 puts the logo ahead of what the page frame has already placed in the bar.
    frame.bar.row->insertWidget(0, new AppLogo(32, frame.bar.bar, AppLogo::Kind::mark));
    m_refresh = frame.bar.addButton(AppIcon::refresh, QStringLiteral("刷新学习数据"), QStringLiteral("homeRefresh"));
    m_logout = frame.bar.addButton(AppIcon::logout, QStringLiteral("退出登录"), QStringLiteral("homeLogout"));

    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("homeScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Created without a parent, because setWidget hands it to the scroll area, which then owns it.
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    scroll->setWidget(body);
    auto* bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(AppTheme::em(this, 1.2), AppTheme::em(this, 1.2), AppTheme::em(this, 1.2),
                                AppTheme::em(this, 1.2));
    m_column = new QWidget(body);
    m_column->setObjectName(QStringLiteral("homeColumn"));
    // The stretches of 1, 100 and 1 give the column nearly all the width. Once it reaches the
    // maximum set in resizeEvent, the rest goes to the two sides equally and the column stays
    // centred.
    bodyRow->addStretch(1);
    bodyRow->addWidget(m_column, 100);
    bodyRow->addStretch(1);
    pageColumn->addWidget(scroll, 1);

    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppTheme::em(this, 0.9));
    column->addWidget(homeParts::centred(m_column, QStringLiteral("AI科技让学习语言更高效"), TextStyle::caption));
    m_greeting = homeParts::centred(m_column, QString(), TextStyle::headline, QStringLiteral("homeGreeting"));
    column->addWidget(m_greeting);
    m_sessionMessage = homeParts::centred(m_column, QString(), TextStyle::body, QStringLiteral("homeSessionMessage"));
    m_sessionMessage->setStyleSheet(QStringLiteral("color:#BA1A1A;"));
    column->addWidget(m_sessionMessage);
    // A layout of its own holds the place between the message and the progress bar, so render can
    // exchange the view there without knowing its position in the column.
    m_dataSection = new QVBoxLayout;
    column->addLayout(m_dataSection);
    m_reloading = new QProgressBar(m_column);
    m_reloading->setObjectName(QStringLiteral("homeReloading"));
    // A range from 0 to 0 makes the bar a busy indicator without a percentage.
    m_reloading->setRange(0, 0);
    m_reloading->setTextVisible(false);
    m_reloading->setMaximumHeight(AppTheme::em(this, 0.25));
    column->addWidget(m_reloading);
    // The catalogue sits outside the data section and listens for itself, so exchanging the
    // dashboard doesn't rebuild it from here.
    column->addWidget(new HomeCatalog(m_container, m_column));
    column->addStretch(1);

    // refresh is a coroutine that can outlast the page, so it gets a guarded pointer. The sign-out
    // handler uses this directly, which holds because the connection ends with the page.
    QPointer<HomeScreen> self(this);
    connect(m_refresh, &QAbstractButton::clicked, this, [self] { fireAndForget(refresh(self), "home refresh"); });
    connect(m_logout, &QAbstractButton::clicked, this, [this] {
        fireAndForget(m_container.read(authProvider)->logout(), "sign-out");
    });

    m_container.listen<AuthNotifier>(authProvider, this, [this](AuthNotifier&) { renderSession(); });
    // Fills in the greeting and the message at once, so they don't depend on a later change of the
    // session.
    renderSession();
    // Comes last because render uses the data section, the progress bar and both buttons.
    m_container.listen<HomeData>(homeProvider, this, [this](const AsyncValue<HomeData>& value) { render(value); });
}

// Invalidates the home data and waits for the new result. Showing it is left to the listener,
// which calls render; the wait serves to know when the buttons may be enabled again. A second call
// during a running refresh returns at once and doesn't wait for the first.
QCoro::Task<void> HomeScreen::refresh(QPointer<HomeScreen> self)
{
    if (!self || self->m_refreshing)
        co_return;
    self->m_refreshing = true;
    self->updateButtons();
    // Taken before the wait, so that the await expression goes to the container and not through a
    // page that may be destroyed meanwhile.
    ProviderContainer* container = &self->m_container;
    // The order matters: invalidating first makes the future below stand for the reload and not
    // for the result already there.
    container->invalidate(homeProvider);
    try {
        co_await container->future(homeProvider);
    } catch (...) {
        // The data section shows the failure.
    }
    // Reached after success and failure alike, since the handler above swallows the exception.
    // Without that the flag would stay set after a failed load, and neither the bar's button nor a
    // retry could start another.
    if (!self)
        co_return;
    self->m_refreshing = false;
    self->updateButtons();
}

void HomeScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The limit depends on the page's width in ems. A page of 80 em may use up to 100 em and so is
    // nearly filled; one of 60 em has 57.6 em between its margins, and the column stops at 48.6
    // em.
    m_column->setMaximumWidth(AppTheme::em(this, width() >= AppTheme::em(this, 71.4) ? 100 : 48.6));
}

// Copies the session into the labels. Without a user the greeting stands alone with no name, and
// without a message its label is hidden, so that it leaves no gap in the column.
void HomeScreen::renderSession()
{
    const AuthState& state = m_container.read(authProvider)->state();
    m_greeting->setText(QStringLiteral("欢迎回来，") + (state.user() ? state.user()->displayName() : QString()));
    m_sessionMessage->setText(state.message().value_or(QString()));
    m_sessionMessage->setVisible(state.message().has_value());
    updateButtons();
}

// Works out both buttons from scratch, so it can be called after any change in any order. A load
// started elsewhere also blocks refresh, through m_value, while signing out stays possible during
// a load and is blocked just by a busy session.
void HomeScreen::updateButtons()
{
    const bool sessionBusy = m_container.read(authProvider)->state().status() == AuthStatus::loading;
    m_refresh->setEnabled(!sessionBusy && !m_value.isLoading() && !m_refreshing);
    m_logout->setEnabled(!sessionBusy);
}

// Chooses the view for a state of the home data. The case of loading with an earlier value must
// come first, as the later ones would build a new view and lose the steady display during a
// reload. A null view means that the present one stays.
void HomeScreen::render(const AsyncValue<HomeData>& value)
{
    m_value = value;
    QWidget* view = nullptr;
    // The object name tells which view is up. With a dashboard there, nothing is replaced; after a
    // failure view, the earlier value is built into a dashboard again while the reload runs.
    if (value.isLoading() && value.value()) {
        // A reload keeps the earlier figures, with the thin bar.
        view = m_dataView && m_dataView->objectName() == QStringLiteral("homeDashboard") ? nullptr
                                                                                        : buildDashboard(*value.value());
    } else if (value.hasData()) {
        view = buildDashboard(*value.value());
    } else if (value.hasError()) {
        view = buildFailure();
    } else {
        auto* spinner = new CircularProgressIndicator(m_column);
        spinner->setObjectName(QStringLiteral("homeLoading"));
        view = spinner;
    }
    if (view) {
        // The old view is deleted later, because a click on its retry button can lead here while
        // that button is still handling the click.
        if (m_dataView)
            m_dataView->deleteLater();
        m_dataView = view;
        m_dataSection->addWidget(view, 0, view->objectName() == QStringLiteral("homeLoading") ? Qt::AlignCenter
                                                                                            : Qt::Alignment());
    }
    // The bar is for reloads with figures on show; a first load has no value and shows the spinner
    // instead.
    m_reloading->setVisible(value.isLoading() && value.value().has_value());
    updateButtons();
}

// The retry goes through refresh, the same way as the button in the bar, so the two can't start
// overlapping reloads.
QWidget* HomeScreen::buildFailure()
{
    QPointer<HomeScreen> self(this);
    return homeParts::failureView(m_column, QStringLiteral("home"),
                                  [self] { fireAndForget(refresh(self), "home refresh"); }, true);
}

// Builds the figures, the entry buttons and the membership lines in one box and returns it; render
// places it in the layout. The data is read here and not captured, so the handlers don't depend on
// how long the value lives.
QWidget* HomeScreen::buildDashboard(const HomeData& data)
{
    auto* box = new QWidget(m_column);
    box->setObjectName(QStringLiteral("homeDashboard"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppTheme::em(this, 0.8));

    auto* course = new QLabel(QStringLiteral("当前课程：") + data.courseName.value_or(QStringLiteral("未选择课程")), box);
    course->setObjectName(QStringLiteral("homeCourse"));
    // The course name comes from the data, and a label would otherwise detect markup in it and
    // render it as rich text.
    course->setTextFormat(Qt::PlainText);
    setTextStyle(course, TextStyle::subtitle);
    column->addWidget(course);

    column->addWidget(homeParts::centred(box, QStringLiteral("今天的学习进度"), TextStyle::body));
    // No total and a total of 0 are different cases: the first says that there is no study data,
    // the second reports 0 cards learnt.
    const std::optional<int> total = data.total();
    auto* learnt = homeParts::centred(box, total ? QStringLiteral("已学习 %1 张卡片").arg(*total) : QStringLiteral("暂无学习数据"),
                                TextStyle::headline, QStringLiteral("homeTotal"));
    QFont bold = learnt->font();
    bold.setBold(true);
    learnt->setFont(bold);
    column->addWidget(learnt);
    homeParts::addRecommendation(column, box, data, QStringLiteral("home"));

    auto* metrics = new QHBoxLayout;
    metrics->addWidget(homeMetric(box, countText(data.today, &TodayData::newCards), QStringLiteral("新卡片"),
                                  QStringLiteral("homeNewCards")), 1);
    metrics->addWidget(homeMetric(box, countText(data.today, &TodayData::reviewCards), QStringLiteral("旧卡片"),
                                  QStringLiteral("homeReviewCards")), 1);
    metrics->addWidget(homeMetric(box, data.minutesText(), QStringLiteral("学习时长"), QStringLiteral("homeMinutes")), 1);
    column->addLayout(metrics);
    column->addWidget(homeParts::centred(box, data.studyDate + QStringLiteral(" · 北京时间"), TextStyle::caption,
                                   QStringLiteral("homeStudyDate")));

    column->addWidget(homeParts::divider(box));
    column->addWidget(homeParts::centred(box, QStringLiteral("根据您的学习目标、日程计划和学习基础，AI 为您设计个性化的每日学习方案。"),
                                   TextStyle::body));
    auto* start = new QPushButton(QStringLiteral("开始学习"), box);
    start->setObjectName(QStringLiteral("homeStartStudy"));
    start->setMinimumHeight(AppTheme::em(this, 3.0));
    column->addWidget(start);

    auto* entries = new QHBoxLayout;
    auto* classroom = entry(box, AppIcon::school, QStringLiteral("进入教室"), QStringLiteral("homeClassroom"));
    auto* statistics = entry(box, AppIcon::barChart, QStringLiteral("今日数据"), QStringLiteral("homeStatistics"));
    entries->addWidget(classroom, 1);
    entries->addWidget(statistics, 1);
    column->addLayout(entries);
    auto* more = new QHBoxLayout;
    // Stays null unless the course is German, and the connection further down tests for that. The
    // row then holds three entries of equal width instead of two.
    QPushButton* teachers = nullptr;
    // The course is recognised by its exact name, so another spelling would drop the button. A
    // missing name compares unequal.
    if (data.courseName == QStringLiteral("德语")) {
        teachers = entry(box, AppIcon::language, QStringLiteral("上外教课"), QStringLiteral("homeTeachers"));
        more->addWidget(teachers, 1);
    }
    auto* assistant = entry(box, AppIcon::autoAwesome, QStringLiteral("AI 助手"), QStringLiteral("homeAssistant"));
    more->addWidget(assistant, 1);
    auto* question = entry(box, AppIcon::chatBubble, QStringLiteral("人工问答"), QStringLiteral("homeQuestion"));
    more->addWidget(question, 1);
    column->addLayout(more);

    column->addWidget(homeParts::divider(box));
    auto* membership = new QLabel(QStringLiteral("会员状态：") + membershipText(data), box);
    membership->setObjectName(QStringLiteral("homeMembership"));
    column->addWidget(membership);
    auto* expiry = new QLabel(QStringLiteral("有效期至：") + data.expiryText(), box);
    expiry->setObjectName(QStringLiteral("homeExpiry"));
    column->addWidget(expiry);

    QPointer<HomeScreen> self(this);
    // The study queue is read at the click, not while building, so the dialog starts from the
    // provider's current object. The check comes first because the container is reached through
    // self.
    connect(start, &QPushButton::clicked, this, [self] {
        if (self)
            fireAndForget(showStudyEntry(self.data(), self->m_container.read(studyQueueProvider)), "study entry");
    });
    // The router is looked up at the click and may be null, in which case nothing happens.
    connect(classroom, &QPushButton::clicked, this, [self] {
        if (Router* router = Router::of(self))
            router->go(routes::classroom);
    });
    if (teachers)
        connect(teachers, &QPushButton::clicked, this, [self] { fireAndForget(showGermanTeacherDialog(self.data()), "teachers"); });
    connect(assistant, &QPushButton::clicked, this, [self] { fireAndForget(showHomeAiDialog(self.data()), "home assistant"); });
    connect(question, &QPushButton::clicked, this, [self] { fireAndForget(showHomeReportDialog(self.data()), "teacher question"); });
    connect(statistics, &QPushButton::clicked, this, [self] {
        if (Router* router = Router::of(self))
            router->go(routes::statistics);
    });
    return box;
}

} // namespace qv
