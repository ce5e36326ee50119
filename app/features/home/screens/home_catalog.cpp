/*
 * Shows the course catalogue below the dashboard and keeps it in step with two providers. A change
 * of the home data invalidates the catalogue provider, and each catalogue value runs through
 * render, which swaps the single view in the column for the catalogue, a retry button or a
 * spinner. buildCatalog and courseCard create the widgets and record the cards in m_cards, and
 * layoutCards then gives them their sizes, again after each resize. The course and settings pages
 * are opened by coroutines that hold the widget through a QPointer, because it may be destroyed
 * while they wait.
 */
#include "features/home/screens/home_catalog.h"

#include "core/async.h"
#include "core/providers/providers.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/desktop_zoom.h"
#include "core/ui/flow_layout.h"
#include "core/ui/snack_bar.h"
#include "features/home/models/classroom_data.h"
#include "features/home/models/course_catalog.h"
#include "features/home/providers/home_providers.h"
#include "shared/widgets/home_parts.h"
#include "features/home/screens/network_picture.h"
#include "shared/pages/ticket_page.h"
#include "core/ui/zoomed_length.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace qv {

namespace {

void paintMissingPicture(QPainter& painter, const QRect& box)
{
    const int side = std::min(48, std::min(box.width(), box.height()) / 2);
    // The crossed-out picture: a frame with a diagonal stroke.
    const QRect frame(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgb(AppColors::outline), 2));
    painter.drawRoundedRect(frame, 4, 4);
    // The stroke runs 4 pixels past both corners, so it stays visible as a crossing line where it
    // meets the rounded frame.
    painter.drawLine(frame.topLeft() + QPoint(-4, -4), frame.bottomRight() + QPoint(4, 4));
}

NetworkPicture* picture(QWidget* parent, const Json* value, const QString& name)
{
    const std::optional<QUrl> url = classroom::pictureUrl(classroom::textForm(value));
    auto* image = new NetworkPicture(url, NetworkPicture::Fit::contain, paintMissingPicture, parent);
    image->setObjectName(name);
    return image;
}

QLabel* sectionHeading(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    setTextStyle(label, TextStyle::title);
    return label;
}

} // namespace

HomeCatalog::HomeCatalog(ProviderContainer& container, QWidget* parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("homeCatalog"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // The catalogue follows every state of the home data (each load, reload and result).
    m_container.listen<HomeData>(homeProvider, this, [this](const AsyncValue<HomeData>&) {
        // The first notification just sets the flag, so the catalogue isn't invalidated for the
        // home state met at the start. Each later one, loading states included, invalidates it.
        if (m_homeSeen)
            m_container.invalidate(catalogProvider);
        m_homeSeen = true;
    });
    m_container.listen<Json>(catalogProvider, this, [this](const AsyncValue<Json>& value) { render(value); });
    // Card widths and cover heights are fixed pixel sizes, so they have to be worked out again
    // when the zoom changes.
    followZoom(this, [this] { layoutCards(); });
}

void HomeCatalog::render(const AsyncValue<Json>& value)
{
    m_value = value;
    // The old view is deleted later rather than at once, because this call may come from a click
    // on the retry button, which is itself that view. All three branches below set m_view anew, so
    // it doesn't keep pointing at the old one.
    if (m_view)
        m_view->deleteLater();
    // The grid layout and the cards belong to the view being dropped. Both are forgotten before
    // buildCatalog runs, since it fills them again and layoutCards must not size the old ones.
    m_grid = nullptr;
    m_cards.clear();
    if (value.hasData()) {
        m_view = buildCatalog(*value.value());
    } else if (value.hasError()) {
        auto* retry = new QPushButton(QStringLiteral("课程加载失败，重新请求"), this);
        retry->setObjectName(QStringLiteral("catalogRetry"));
        setButtonStyle(retry, ButtonStyle::text);
        connect(retry, &QPushButton::clicked, this, [this] { m_container.invalidate(catalogProvider); });
        m_view = retry;
    } else {
        auto* spinner = new CircularProgressIndicator(this);
        spinner->setObjectName(QStringLiteral("catalogLoading"));
        m_view = spinner;
    }
    // Without an alignment the catalogue fills the column's width; the retry button and the
    // spinner keep their own size and are centred.
    m_column->addWidget(m_view, 0, value.hasData() ? Qt::Alignment() : Qt::AlignHCenter);
    // New cards have no fixed width yet, and a new view needn't cause a resize of this widget, so
    // the sizes are set here.
    layoutCards();
}

// Builds the whole content under one box, so that render can drop it by deleting a single widget.
// The catalogue is read during the build and not kept: what the buttons need later is copied into
// their handlers.
QWidget* HomeCatalog::buildCatalog(const Json& catalog)
{
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("catalogContent"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppTheme::em(this, 0.9));
    QPointer<HomeCatalog> self(this);

    // The dismissal is held by this widget, not by the notice, so a notice once closed stays away
    // when a reload rebuilds the content.
    if (courseCatalog::showsLocationNotice(catalog) && !m_noticeDismissed) {
        auto* notice = new QWidget(box);
        notice->setObjectName(QStringLiteral("catalogLocationNotice"));
        setSurface(notice, Surface::card);
        auto* noticeColumn = new QVBoxLayout(notice);
        auto* header = new QHBoxLayout;
        header->addWidget(sectionHeading(notice, QStringLiteral("学习位置提醒")), 1);
        auto* close = homeParts::barButton(notice, AppIcon::close, QStringLiteral("关闭"), QStringLiteral("catalogNoticeClose"));
        header->addWidget(close);
        noticeColumn->addLayout(header);
        auto* text = new QLabel(QStringLiteral("如果您目前不在中国大陆地区，建议您在设置页面确认自己的位置，以提高音频或视频的加载速度。"), notice);
        text->setWordWrap(true);
        noticeColumn->addWidget(text);
        auto* settings = new QPushButton(QStringLiteral("去设置"), notice);
        settings->setObjectName(QStringLiteral("catalogOpenSettings"));
        setButtonStyle(settings, ButtonStyle::text);
        noticeColumn->addWidget(settings, 0, Qt::AlignRight);
        column->addWidget(notice);
        // The notice can be captured as a plain pointer: the close button is its child and goes
        // with it, so no click can arrive after it is gone.
        connect(close, &QPushButton::clicked, this, [self, notice] {
            if (!self)
                return;
            self->m_noticeDismissed = true;
            notice->hide();
        });
        connect(settings, &QPushButton::clicked, this, [self] { fireAndForget(openSettings(self), "catalogue settings"); });
    }

    // A null pointer means there is no current course, and then the heading, the study group, the
    // card and the divider are all left out.
    if (const Json* current = courseCatalog::currentCourse(catalog)) {
        column->addWidget(sectionHeading(box, QStringLiteral("我的课程")));
        if (!classroom::textOf(*current, "wechatGroup").isEmpty()) {
            column->addWidget(new QLabel(QStringLiteral("欢迎您加入微信学习群："), box));
            NetworkPicture* group = picture(box, jsonMember(*current, "wechatGroup"), QStringLiteral("catalogStudyGroup"));
            followZoom(group, [group] { group->setFixedHeight(zoomed(240)); });
            column->addWidget(group);
        }
        QWidget* card = courseCard(box, *current);
        // Marks the card for layoutCards, which gives the current course a width of its own on
        // narrow pages. The mark is set before render calls layoutCards.
        card->setProperty("qvCurrent", true);
        column->addWidget(card, 0, Qt::AlignHCenter);
        column->addWidget(homeParts::divider(box));
    }

    column->addWidget(sectionHeading(box, QStringLiteral("所有课程")));
    const QList<Json> courses = courseCatalog::courses(catalog);
    if (courses.isEmpty()) {
        column->addWidget(homeParts::centred(box, QStringLiteral("暂无已发布课程"), TextStyle::body,
                                             QStringLiteral("catalogEmpty")));
    } else {
        auto* grid = new QWidget(box);
        grid->setObjectName(QStringLiteral("catalogGrid"));
        // These spacings are starting values; layoutCards replaces them with zoomed ones. With an
        // empty course list this branch is skipped and m_grid stays null, which layoutCards
        // checks.
        m_grid = new FlowLayout(grid, 16, 24);
        m_grid->setSpread(true);
        for (const Json& course : courses)
            m_grid->addWidget(courseCard(grid, course));
        column->addWidget(grid);
    }
    return box;
}

// Builds one card, used both for the current course and for the grid, and adds it to m_cards. It
// leaves the width and the cover's height open, so a card made outside render would need its own
// layoutCards call.
QWidget* HomeCatalog::courseCard(QWidget* parent, const Json& course)
{
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("catalogCourse"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The selector names the card itself, so its border and background don't spread to the labels
    // and the button inside.
    card->setStyleSheet(QStringLiteral("#catalogCourse{background:white;border:1px solid #DEE3E5;border-radius:4px;}"));
    auto* column = new QVBoxLayout(card);
    // The margin of 1 keeps the cover off the border on the left, top and right. layoutCards takes
    // the same 2 pixels off the width when it works out the cover's height.
    column->setContentsMargins(1, 1, 1, AppTheme::em(this, 0.6));
    NetworkPicture* cover = picture(card, jsonMember(course, "coverImage_oss"), QStringLiteral("catalogCover"));
    column->addWidget(cover);
    auto* name = homeParts::centred(card, classroom::textOf(course, "name"), TextStyle::body, QStringLiteral("catalogCourseName"));
    QFont font = name->font();
    font.setWeight(QFont::DemiBold);
    name->setFont(font);
    column->addWidget(name);
    auto* more = new QPushButton(QStringLiteral("查看更多"), card);
    more->setObjectName(QStringLiteral("catalogCourseMore"));
    column->addWidget(more, 0, Qt::AlignHCenter);
    // The id is copied out because the course is a reference into a list that ends with
    // buildCatalog, long before a click.
    const QString id = classroom::textOf(course, "_id");
    QPointer<HomeCatalog> self(this);
    connect(more, &QPushButton::clicked, this, [self, id] { fireAndForget(openCourse(self, id), "course page"); });
    m_cards.append(card);
    return card;
}

void HomeCatalog::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutCards();
}

// Sets the column limit, the spacings and the card sizes from the current width and zoom. A page
// 1200 pixels wide at a scale of 1.5 counts as 800, and that figure decides both the card width
// and whether the page is wide.
void HomeCatalog::layoutCards()
{
    // The cards are laid out in lengths at 100 % on a page as much narrower as the zoom is large,
    // then drawn at the zoom: covers grow with the text.
    const double available = width() / DesktopZoom::scale();
    const int cardWidth = int(courseCatalog::cardWidth(available));
    const bool wide = courseCatalog::isWide(available);
    if (m_grid) {
        m_grid->setMaxPerLine(wide ? 3 : 0);
        m_grid->setSpacings(zoomed(16), zoomed(wide ? 40 : 24));
    }
    for (const QPointer<QWidget>& card : m_cards) {
        // The list holds guarded pointers, so a card destroyed in the meantime reads as null and
        // is passed over.
        if (!card)
            continue;
        // The current course is as wide as a grid card only on a wide page.
        const int widthOfCard = card->property("qvCurrent").toBool() && !wide ? 174 : cardWidth;
        // On a narrow page the current course gets 174, whatever the grid uses. The lower bound of
        // 1 keeps a very small page from giving a width of zero or less.
        card->setFixedWidth(std::max(1, zoomed(widthOfCard)));
        // The cover has a ratio of 3 to 2 inside the border: a card of 174 leaves 172, and 172 /
        // 1.5 is cut to 114 before zooming.
        if (auto* cover = card->findChild<QWidget*>(QStringLiteral("catalogCover")))
            cover->setFixedHeight(std::max(1, zoomed(int((widthOfCard - 2) / 1.5))));
    }
}

// Static, with the widget passed as a guarded pointer, because the coroutine may outlive it. Each
// use of self after the wait is preceded by a new check. The id is taken by value for the same
// reason.
QCoro::Task<void> HomeCatalog::openCourse(QPointer<HomeCatalog> self, QString courseId)
{
    if (!self)
        co_return;
    TicketPageRequest request;
    request.ticketPath = QStringLiteral("/api/v1/course-catalog/ticket");
    // The app has one light theme; the course page may turn dark by itself.
    request.body = {{"courseId", toStd(courseId)}, {"dark", false}};
    request.openPath = QStringLiteral("/api/v1/course-catalog/open");
    request.title = QStringLiteral("课程详情");
    request.ticketForm = ticket_pages::TicketForm::anyText;
    try {
        const std::optional<Json> closed = co_await openTicketPage(self, activeAuthToken(), request);
        // An empty result ends here without a reload, and so does a widget that is gone or no
        // longer visible when the course page closes.
        if (!closed || !self || !self->isVisible())
            co_return;
        self->m_container.invalidate(homeProvider);
        self->m_container.invalidate(catalogProvider);
    } catch (...) {
        // The exception ends here; the message appears just when the widget still exists and is on
        // show.
        if (self && self->isVisible())
            showSnackBar(self, QStringLiteral("无法打开课程，请稍后重试。"));
    }
}

QCoro::Task<void> HomeCatalog::openSettings(QPointer<HomeCatalog> self)
{
    // Without a living widget there is no router to ask, so a null self and a missing router end
    // the same way, before anything is opened.
    Router* router = self ? Router::of(self) : nullptr;
    if (!router)
        co_return;
    std::unique_ptr<QWidget> settings = router->pushedPage(pushedPages::settings);
    if (!settings)
        co_return;
    // The router takes ownership of the page, and the coroutine resumes when the wait is over.
    // Settings may have changed what the service returns, so both providers are then invalidated,
    // provided the widget is still visible.
    co_await router->pushAndWait(std::move(settings), self);
    if (!self || !self->isVisible())
        co_return;
    self->m_container.invalidate(homeProvider);
    self->m_container.invalidate(catalogProvider);
}

} // namespace qv
