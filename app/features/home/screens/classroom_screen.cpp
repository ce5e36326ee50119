#include "features/home/screens/classroom_screen.h"

#include "core/async.h"
#include "core/config.h"
#include "core/platform/open_in_browser.h"
#include "core/platform/platform.h"
#include "core/platform/url_launcher.h"
#include "core/providers/providers.h"
#include "core/routing/page_guard.h"
#include "core/routing/router.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/flow_layout.h"
#include "core/ui/snack_bar.h"
#include "features/home/models/classroom_data.h"
#include "features/home/providers/home_providers.h"
#include "features/home/screens/classroom_chart.h"
#include "shared/widgets/home_parts.h"
#include "features/home/screens/network_picture.h"
#include "features/home/screens/study_entry_dialog.h"
#include "features/home/services/classroom_service.h"
#include "features/study/page/providers/study_providers.h"
#include "shared/widgets/page_frame.h"
#include "shared/widgets/page_parts.h"
#include "core/ui/zoomed_length.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {


QLabel* heading(QWidget* parent, const QString& text, const QString& name = {})
{
    QLabel* label = homeParts::centred(parent, text, TextStyle::headline, name);
    QFont font = label->font();
    font.setPixelSize(24);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QLabel* paragraph(QWidget* parent, const QString& text, TextStyle style = TextStyle::body)
{
    return homeParts::centred(parent, text, style);
}

void paintPersonBox(QPainter& painter, const QRect& box)
{
    painter.fillRect(box, QColor::fromRgb(AppColors::surfaceContainer));
    const int side = std::min(box.width(), box.height()) / 2;
    painter.drawPixmap(box.center().x() - side / 2, box.center().y() - side / 2,
                       AppIcons::pixmap(AppIcon::person, QColor::fromRgb(AppColors::outline), side));
}

QWidget* rankingCard(QWidget* parent, const classroom::RankingCard& entry)
{
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("classroomRankingCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#classroomRankingCard{background:white;border:1px solid #DEE3E5;border-radius:6px;}"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(1, 1, 1, 8);
    column->setSpacing(2);
    auto* avatar = new NetworkPicture(classroom::pictureUrl(entry.avatar), NetworkPicture::Fit::cover, paintPersonBox, card);
    avatar->setObjectName(QStringLiteral("classroomAvatar"));
    followZoom(card, [card, avatar] {
        card->setFixedWidth(zoomed(160));
        avatar->setFixedSize(zoomed(QSize(158, 158)));
    });
    column->addWidget(avatar);
    auto* name = homeParts::centred(card, entry.name, TextStyle::body, QStringLiteral("classroomRankingName"));
    QFont font = name->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    name->setFont(font);
    column->addWidget(name);
    for (const QString& line : {entry.course, entry.days, entry.minutes, entry.cards})
        column->addWidget(homeParts::centred(card, line, TextStyle::caption));
    auto* remaining = homeParts::centred(card, entry.remaining, TextStyle::caption);
    QFont smallest = remaining->font();
    smallest.setPixelSize(std::max(9, smallest.pixelSize() - 2));
    remaining->setFont(smallest);
    column->addWidget(remaining);
    return card;
}

} // namespace

ClassroomScreen::ClassroomScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("classroomScreen"));
    const PageFrame frame =
        pageFrame(this, PageBarLook::open, QStringLiteral("教室"), QStringLiteral("classroomBack"), QStringLiteral("返回"), 0);
    QWidget* page = frame.page;
    QVBoxLayout* pageColumn = frame.column;
    QAbstractButton* back = frame.bar.back;
    m_refresh = frame.bar.addButton(AppIcon::refresh, QStringLiteral("刷新"), QStringLiteral("classroomRefresh"));

    m_centre = new QWidget(page);
    m_centre->setObjectName(QStringLiteral("classroomCentre"));
    new QVBoxLayout(m_centre);
    pageColumn->addWidget(m_centre, 1);

    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("classroomScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    scroll->setWidget(body);
    auto* bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(AppTheme::em(this, 1.2), AppTheme::em(this, 0.6), AppTheme::em(this, 1.2),
                                AppTheme::em(this, 1.2));
    m_column = new QWidget(body);
    m_column->setMaximumWidth(1800);
    bodyRow->addStretch(1);
    bodyRow->addWidget(m_column, 100);
    bodyRow->addStretch(1);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(AppTheme::em(this, 0.9));
    m_progress = new QProgressBar(m_column);
    m_progress->setObjectName(QStringLiteral("classroomProgress"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(AppTheme::em(this, 0.25));
    m_columnLayout->addWidget(m_progress);
    m_errorLabel = homeParts::centred(m_column, QString(), TextStyle::body, QStringLiteral("classroomError"));
    m_errorLabel->setStyleSheet(QStringLiteral("color:#BA1A1A;"));
    m_columnLayout->addWidget(m_errorLabel);
    m_columnLayout->addStretch(1);
    m_scroll = scroll;
    pageColumn->addWidget(scroll, 1);

    m_controls.append(m_refresh);
    connect(back, &QAbstractButton::clicked, this, &ClassroomScreen::goBack);
    addBackKeys(back);
    QPointer<ClassroomScreen> self(this);
    connect(m_refresh, &QAbstractButton::clicked, this, [self] { fireAndForget(load(self), "classroom load"); });

    render();
    fireAndForget(load(self), "classroom load");
}

void ClassroomScreen::goBack()
{
    Router* router = Router::of(this);
    if (router && !router->pop(this))
        router->go(routes::home);
}

QCoro::Task<void> ClassroomScreen::load(QPointer<ClassroomScreen> self)
{
    if (!self)
        co_return;
    const PageGuard guard(self);
    self->m_loading = true;
    self->m_error.reset();
    self->render();
    try {
        Json data = co_await ClassroomService::load();
        if (!guard)
            co_return;
        self->m_intensity = classroom::intensityOf(data);
        self->m_data = std::move(data);
        self->m_contentStale = true;
    } catch (...) {
        if (!guard)
            co_return;
        self->m_error = classroom::errorText(std::current_exception());
    }
    self->m_loading = false;
    self->render();
}

QCoro::Task<void> ClassroomScreen::save(QPointer<ClassroomScreen> self, QString path, Json body)
{
    if (!self || self->m_loading)
        co_return;
    const PageGuard guard(self);
    self->m_loading = true;
    self->updateState();
    try {
        co_await ClassroomService::save(path, std::move(body));
    } catch (...) {
        if (!guard)
            co_return;
        showSnackBar(self, classroom::errorText(std::current_exception()));
        self->m_loading = false;
        self->updateState();
        co_return;
    }
    if (!guard)
        co_return;
    self->m_container.invalidate(homeProvider);
    showSnackBar(self, QStringLiteral("设置成功！"));
    co_await load(self);
}

void ClassroomScreen::render()
{
    const bool hasData = m_data.has_value();
    m_scroll->setVisible(hasData);
    m_centre->setVisible(!hasData);

    // Before the first successful load: the spinner, or the failure with "重试".
    auto* centre = static_cast<QVBoxLayout*>(m_centre->layout());
    while (QLayoutItem* item = centre->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    if (!hasData) {
        centre->addStretch(1);
        if (m_loading) {
            auto* spinner = new CircularProgressIndicator(m_centre);
            spinner->setObjectName(QStringLiteral("classroomLoading"));
            centre->addWidget(spinner, 0, Qt::AlignCenter);
        } else {
            centre->addWidget(homeParts::centred(m_centre, m_error.value_or(QStringLiteral("无法加载")), TextStyle::body,
                                                 QStringLiteral("classroomFailure")));
            auto* retry = new QPushButton(QStringLiteral("重试"), m_centre);
            retry->setObjectName(QStringLiteral("classroomRetry"));
            QPointer<ClassroomScreen> self(this);
            connect(retry, &QPushButton::clicked, this, [self] { fireAndForget(load(self), "classroom load"); });
            centre->addWidget(retry, 0, Qt::AlignCenter);
        }
        centre->addStretch(1);
    }
    if (hasData && m_contentStale) {
        m_contentStale = false;
        if (m_content)
            m_content->deleteLater();
        m_content = buildContent(*m_data);
        m_columnLayout->insertWidget(2, m_content);
    }
    updateState();
}

void ClassroomScreen::updateState()
{
    m_progress->setVisible(m_loading && m_data.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value() && m_data.has_value());
    for (const QPointer<QWidget>& control : m_controls) {
        if (control)
            control->setEnabled(!m_loading);
    }
    if (m_selector) {
        const int index = m_selector->findData(m_intensity);
        if (index >= 0 && m_selector->currentIndex() != index)
            m_selector->setCurrentIndex(index);
    }
}

QWidget* ClassroomScreen::buildContent(const Json& data)
{
    // Controls of the previous content go with it.
    m_controls.clear();
    m_controls.append(m_refresh);
    m_selector = nullptr;

    auto* box = new QWidget(m_column);
    box->setObjectName(QStringLiteral("classroomContent"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppTheme::em(this, 0.9));
    const bool newStudent = classroom::isNewStudent(data);
    const Json* course = jsonMember(data, "course");
    const Json noCourse = Json::object();
    const Json& current = course && course->is_object() ? *course : noCourse;

    if (newStudent) {
        column->addWidget(heading(box,
                                  QStringLiteral("您已完成0%的") + classroom::textOf(current, "name")
                                      + QStringLiteral("(零基础-") + classroom::textOf(current, "highestLevel")
                                      + QStringLiteral(")学习"),
                                  QStringLiteral("classroomNewHeading")));
        column->addWidget(paragraph(box, QStringLiteral("您每日的学习记录会在次日北京时间上午8:00后更新")));
    } else {
        column->addWidget(heading(box, QStringLiteral("昨日学习进度排行榜")));
        column->addWidget(buildRanking(box, data));
        column->addWidget(homeParts::divider(box));
        column->addWidget(heading(box, classroom::progressTitle(data), QStringLiteral("classroomProgressTitle")));
        column->addWidget(buildRemainingTable(box, data));
        auto* explanation = new QLabel(box);
        explanation->setObjectName(QStringLiteral("classroomExplanation"));
        explanation->setWordWrap(true);
        explanation->setAlignment(Qt::AlignCenter);
        explanation->setTextFormat(Qt::RichText);
        explanation->setText(
            QStringLiteral("您每日的学习记录会在次日北京时间上午8:00后更新，只有大量做记忆卡片练习、视听练习、阅读练习、"
                           "<a href=\"shadowing\" style=\"color:#2196F3;\">影子跟读</a>和"
                           "<a href=\"translation\" style=\"color:#2196F3;\">翻译练习</a>"
                           "才能增加上面的百分比和缩短剩余学习时间，其他学习行为对上面的数字的影响很小。"));
        connect(explanation, &QLabel::linkActivated, this, [](const QString& link) {
            openInBrowser(explanationVideoUrl(link == QLatin1String("shadowing") ? ExplanationVideo::shadowing
                                                                                 : ExplanationVideo::translation));
        });
        column->addWidget(explanation);
    }

    column->addWidget(homeParts::divider(box));
    column->addWidget(heading(box, QStringLiteral("设置学习强度")));
    column->addWidget(paragraph(box, QStringLiteral("100%的学习强度对应记忆力普通的同学，50%的学习强度对应记忆力远超常人的同学。"
                                                    "此设置只会影响修改强度之后学习的卡片的出现频率，修改之前就已经出现的要刷过一次后才会被影响。")));
    column->addWidget(buildIntensity(box));
    column->addWidget(homeParts::divider(box));
    column->addWidget(buildCourseActions(box, data));

    if (newStudent) {
        column->addWidget(homeParts::divider(box));
        column->addWidget(heading(box, QStringLiteral("昨日学习进度排行榜")));
        column->addWidget(buildRanking(box, data));
        column->addWidget(paragraph(box, QStringLiteral("您还没有开始这个课程的学习，若您每天学习6小时，假设您的学习能力处于平均水平，"
                                                        "那么您将在18个月后有能力通过C1级别水平考试。")));
    }

    if (const std::optional<QUrl> group = classroom::studyGroupUrl(data)) {
        auto* invitation = paragraph(box, QStringLiteral("欢迎您加入微信学习群："), TextStyle::caption);
        invitation->setStyleSheet(QStringLiteral("color:#6F797A;"));
        column->addWidget(invitation);
        auto* picture = new NetworkPicture(group, NetworkPicture::Fit::contain, [](QPainter& painter, const QRect& box) {
            painter.drawText(box, Qt::AlignCenter, QStringLiteral("二维码加载失败"));
        }, box);
        picture->setObjectName(QStringLiteral("classroomStudyGroup"));
        followZoom(picture, [picture] { picture->setFixedHeight(zoomed(240)); });
        column->addWidget(picture);
    }

    const QList<classroom::ChartKind> kinds = newStudent
        ? QList<classroom::ChartKind>{classroom::ChartKind::ideal}
        : QList<classroom::ChartKind>{classroom::ChartKind::history, classroom::ChartKind::future,
                                      classroom::ChartKind::week};
    for (classroom::ChartKind kind : kinds) {
        const std::optional<classroom::Chart> chart = classroom::chart(kind, data);
        if (!chart)
            continue;
        if (!newStudent)
            column->addWidget(homeParts::divider(box));
        column->addWidget(new ClassroomChart(*chart, box));
    }
    return box;
}

QWidget* ClassroomScreen::buildRanking(QWidget* parent, const Json& data)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("classroomRanking"));
    auto* flow = new FlowLayout(box, 20, 20);
    flow->setSpread(true);
    for (const classroom::RankingCard& entry : classroom::rankingCards(data))
        flow->addWidget(rankingCard(box, entry));
    return box;
}

QWidget* ClassroomScreen::buildRemainingTable(QWidget* parent, const Json& data)
{
    auto* table = new QWidget(parent);
    table->setObjectName(QStringLiteral("classroomRemaining"));
    auto* grid = new QGridLayout(table);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(AppTheme::em(parent, 0.3));
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    const auto cell = [table](const QString& text, bool bold) {
        auto* label = homeParts::centred(table, text, TextStyle::body);
        if (bold) {
            QFont font = label->font();
            font.setBold(true);
            label->setFont(font);
        }
        return label;
    };
    grid->addWidget(cell(QStringLiteral("级别"), true), 0, 0);
    grid->addWidget(cell(QStringLiteral("剩余天数"), true), 0, 1);
    int row = 1;
    for (const auto& [level, days] : classroom::remainingRows(data)) {
        grid->addWidget(homeParts::divider(table), row++, 0, 1, 2);
        auto* levelCell = cell(level, false);
        levelCell->setObjectName(QStringLiteral("classroomLevel"));
        auto* daysCell = cell(days, false);
        daysCell->setObjectName(QStringLiteral("classroomDays"));
        grid->addWidget(levelCell, row, 0);
        grid->addWidget(daysCell, row++, 1);
    }
    return table;
}

QWidget* ClassroomScreen::buildIntensity(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    m_selector = new QComboBox(box);
    m_selector->setObjectName(QStringLiteral("classroomIntensity"));
    for (int value : classroom::intensities)
        m_selector->addItem(QStringLiteral("%1%").arg(value), value);
    m_selector->setCurrentIndex(m_selector->findData(m_intensity));
    row->addWidget(m_selector);
    auto* submit = new QPushButton(QStringLiteral("提交"), box);
    submit->setObjectName(QStringLiteral("classroomSubmitIntensity"));
    // Grey, yet plainly pressable: a disabled one is paler.
    submit->setStyleSheet(QStringLiteral("QPushButton{background:#616161;color:white;}"
                                         "QPushButton:hover{background:#545454;}"
                                         "QPushButton:disabled{background:#E0E0E0;color:#9E9E9E;}"));
    row->addWidget(submit);
    row->addStretch(1);
    m_controls.append(m_selector);
    m_controls.append(submit);

    connect(m_selector, &QComboBox::activated, this, [this](int index) {
        m_intensity = m_selector->itemData(index).toInt();
    });
    QPointer<ClassroomScreen> self(this);
    connect(submit, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        Json body = {{"intensity", self->m_intensity}};
        fireAndForget(save(self, QStringLiteral("intensity"), body), "classroom intensity");
    });
    return box;
}

QWidget* ClassroomScreen::buildCourseActions(QWidget* parent, const Json& data)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("classroomCourseActions"));
    auto* flow = new FlowLayout(box, AppTheme::em(parent, 0.9), AppTheme::em(parent, 0.6));
    QPointer<ClassroomScreen> self(this);

    if (const std::optional<QUrl> test = classroom::placementTestUrl(data, config().baseUrl)) {
        auto* placement = new QPushButton(QStringLiteral("水平测试"), box);
        placement->setObjectName(QStringLiteral("classroomPlacementTest"));
        setButtonStyle(placement, ButtonStyle::outlined);
        const QUrl address = *test;
        connect(placement, &QPushButton::clicked, this, [address] { openInBrowser(address); });
        flow->addWidget(placement);
        m_controls.append(placement);
    }

    auto* switchCourse = new QPushButton(QStringLiteral("切换课程 ▾"), box);
    switchCourse->setObjectName(QStringLiteral("classroomSwitchCourse"));
    setButtonStyle(switchCourse, ButtonStyle::outlined);
    // The text carries its own arrow: no second one from the style.
    switchCourse->setStyleSheet(QStringLiteral("QPushButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(switchCourse);
    menu->setObjectName(QStringLiteral("classroomSwitchMenu"));
    const auto targets = classroom::switchTargets(data);
    if (targets.isEmpty()) {
        QAction* none = menu->addAction(QStringLiteral("无其他已加入的课程"));
        none->setEnabled(false);
    }
    for (const auto& [label, id] : targets) {
        QAction* action = menu->addAction(label);
        const QString courseId = id;
        connect(action, &QAction::triggered, this, [self, courseId] {
            Json body = {{"courseId", toStd(courseId)}};
            fireAndForget(save(self, QStringLiteral("switch-course"), body), "classroom course switch");
        });
    }
    switchCourse->setMenu(menu);
    flow->addWidget(switchCourse);
    m_controls.append(switchCourse);

    auto* next = new QPushButton(QStringLiteral("继续学习"), box);
    next->setObjectName(QStringLiteral("classroomContinue"));
    followZoom(next, [next] { next->setFixedHeight(zoomed(40)); });
    connect(next, &QPushButton::clicked, this, [self] {
        if (self)
            fireAndForget(showStudyEntry(self.data(), self->m_container.read(studyQueueProvider)), "study entry");
    });
    flow->addWidget(next);
    m_controls.append(next);
    return box;
}

} // namespace qv
