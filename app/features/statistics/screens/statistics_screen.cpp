/*
 * Shows today's study figures, taken from the same provider as the home page. The screen keeps no
 * figures of its own: a listener passes each state of homeProvider to render(), which puts a
 * details box, a failure view or a spinner into m_section in place of the former view. The refresh
 * button and the failure view's retry both go through refresh(), which invalidates the provider,
 * so the new figures arrive by way of the listener and not as a result of that call.
 */
#include "features/statistics/screens/statistics_screen.h"

#include "core/async.h"
#include "core/providers/providers.h"
#include "core/routing/navigator.h"
#include "core/routing/router.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/circular_progress_indicator.h"
#include "features/home/providers/home_providers.h"
#include "shared/widgets/home_parts.h"
#include "shared/widgets/page_frame.h"
#include "shared/widgets/page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {

// One row: the label on the left, "N 张" or "—" on the right.
QWidget* line(QWidget* parent, const QString& label, std::optional<int> value, const QString& name)
{
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label, row));
    layout->addStretch(1);
    // A missing value and zero differ: no value shows the dash, while 0 shows "0 张".
    auto* figure = new QLabel(value ? QStringLiteral("%1 张").arg(*value) : kMissingFigure, row);
    figure->setObjectName(name + QStringLiteral("Value"));
    layout->addWidget(figure);
    return row;
}

} // namespace

StatisticsScreen::StatisticsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("statisticsScreen"));
    const PageFrame frame = pageFrame(this, PageBarLook::open, QStringLiteral("今日数据"),
                                      QStringLiteral("statisticsBack"), QStringLiteral("返回首页"));
    QWidget* page = frame.page;
    QVBoxLayout* pageColumn = frame.column;
    QAbstractButton* back = frame.bar.back;
    m_refresh = frame.bar.addButton(AppIcon::refresh, QStringLiteral("刷新"), QStringLiteral("statisticsRefresh"));

    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    scroll->setWidget(body);
    auto* bodyRow = new QHBoxLayout(body);
    m_column = new QWidget(body);
    m_column->setMaximumWidth(AppTheme::em(this, 48.6));
    bodyRow->addStretch(1);
    // The stretch of 100 against 1 on either side gives the column nearly all the width until it
    // reaches its maximum; beyond that the spare width goes to both sides and the column stays
    // centred.
    bodyRow->addWidget(m_column, 100);
    bodyRow->addStretch(1);
    auto* column = new QVBoxLayout(m_column);
    m_section = new QVBoxLayout;
    column->addLayout(m_section);
    column->addStretch(1);
    pageColumn->addWidget(scroll, 1);

    connect(back, &QAbstractButton::clicked, this, &StatisticsScreen::goBack);
    QPointer<StatisticsScreen> self(this);
    connect(m_refresh, &QAbstractButton::clicked, this, [self] { fireAndForget(refresh(self), "statistics refresh"); });
    // The listener is registered last, because render() uses m_column, m_section and m_refresh
    // without checking them.
    m_container.listen<HomeData>(homeProvider, this, [this](const AsyncValue<HomeData>& value) { render(value); });
}

void StatisticsScreen::goBack()
{
    Router* router = Router::of(this);
    // Outside a router the back button does nothing.
    if (!router)
        return;
    // Back when there is a page below this one, else to the home page.
    if (!router->pop(this))
        router->go(routes::home);
}

// The page comes in as a QPointer because it may be closed before this runs or during the wait.
// The container's address is taken beforehand, and after the wait no member of the page is read.
QCoro::Task<void> StatisticsScreen::refresh(QPointer<StatisticsScreen> self)
{
    if (!self)
        co_return;
    ProviderContainer* container = &self->m_container;
    // Invalidating comes before asking for the future, so that the wait is for the new load and
    // not for the figures already there. The awaited value is dropped.
    container->invalidate(homeProvider);
    try {
        co_await container->future(homeProvider);
    } catch (...) {
        // The page shows the failure.
    }
}

void StatisticsScreen::render(const AsyncValue<HomeData>& value)
{
    // The old view is deleted later, not at once, so that a retry button inside it is not
    // destroyed while its own click is still being handled.
    if (m_view)
        m_view->deleteLater();
    if (value.hasData()) {
        m_view = buildDetails(*value.value());
    } else if (value.hasError()) {
        QPointer<StatisticsScreen> self(this);
        m_view = homeParts::failureView(m_column, QStringLiteral("statistics"),
                                        [self] { fireAndForget(refresh(self), "statistics refresh"); }, false);
    } else {
        // Loading, also while refreshing: the earlier figures are not kept.
        auto* spinner = new CircularProgressIndicator(m_column);
        spinner->setObjectName(QStringLiteral("statisticsLoading"));
        m_view = spinner;
    }
    // The details fill the width of the column, while the spinner and the failure view keep their
    // own size and are centred.
    m_section->addWidget(m_view, 0, value.hasData() ? Qt::Alignment() : Qt::AlignHCenter);
    // While a load runs the button is off, so a second refresh cannot be started from the bar.
    m_refresh->setEnabled(!value.isLoading());
}

QWidget* StatisticsScreen::buildDetails(const HomeData& data)
{
    auto* box = new QWidget(m_column);
    box->setObjectName(QStringLiteral("statisticsDetails"));
    auto* column = new QVBoxLayout(box);
    column->setSpacing(AppTheme::em(this, 0.8));
    column->addWidget(homeParts::centred(box, data.studyDate + QStringLiteral(" · 北京时间"), TextStyle::caption));
    column->addWidget(homeParts::centred(box, data.courseName.value_or(QStringLiteral("未选择课程")), TextStyle::title,
                              QStringLiteral("statisticsCourse")));
    column->addWidget(homeParts::centred(box, QStringLiteral("今日学习时长"), TextStyle::body));
    auto* minutes = homeParts::centred(box, data.minutesText(), TextStyle::headline, QStringLiteral("statisticsMinutes"));
    QFont bold = minutes->font();
    bold.setBold(true);
    minutes->setFont(bold);
    column->addWidget(minutes);
    // The day's data may be absent as a whole, and each card count may also be absent by itself.
    // Both cases reach line() as no value and show the dash; only the first adds the closing
    // sentence that no statistics are available.
    const std::optional<TodayData>& today = data.today;
    column->addWidget(line(box, QStringLiteral("新卡片"), today ? today->newCards : std::nullopt,
                           QStringLiteral("statisticsNew")));
    column->addWidget(line(box, QStringLiteral("旧卡片"), today ? today->reviewCards : std::nullopt,
                           QStringLiteral("statisticsReview")));
    column->addWidget(line(box, QStringLiteral("合计"), data.total(), QStringLiteral("statisticsTotal")));
    homeParts::addRecommendation(column, box, data, QStringLiteral("statistics"));
    if (!today)
        column->addWidget(homeParts::centred(box, QStringLiteral("当前没有可用的学习统计。"), TextStyle::body,
                                  QStringLiteral("statisticsEmpty")));
    return box;
}

} // namespace qv
