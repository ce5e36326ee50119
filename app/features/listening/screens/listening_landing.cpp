/*
 * Builds the landing page once in the constructor, then adapts it to its size: arrange() runs at
 * the end of construction and on each resize, and sets margins, gaps, card direction and widths.
 * Measures are kept in units and turned into pixels through the page's text size, so the
 * breakpoints move with that size too. The widgets nest as background, scroll area, centring area
 * and a column of fixed width. A click on a card looks up the router from the page and pushes a
 * newly made screen.
 */
#include "features/listening/screens/listening_landing.h"

#include "core/routing/router.h"
#include "core/theme/app_theme.h"
#include "features/listening/screens/listening_feature_card.h"
#include "features/listening/screens/playlist_screen.h"
#include "features/listening/screens/radio_screen.h"
#include "shared/widgets/app_background.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr double maxColumnWidth = 1400;
constexpr double maxWideCardsWidth = 1240;
constexpr double padding = 20;

// The page is created only when Router::of() finds a router; without one the click does nothing.
template <class Page> void pushFrom(QWidget* landing)
{
    if (Router* router = Router::of(landing))
        router->push(std::make_unique<Page>(), landing);
}

} // namespace

ListeningLanding::ListeningLanding(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("listeningLanding"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("landingScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the area grow to the viewport, which gives the column spare width to be centred in and
    // spare height to fill.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Clears the ground of the scroll area and of the widget set into its viewport, so that the
    // background around them can show through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    outer->addWidget(new AppBackground(scroll, this));

    // The centred column, at most 1400 units wide.
    auto* area = new QWidget;
    auto* centring = new QHBoxLayout(area);
    centring->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(area);
    m_column->setObjectName(QStringLiteral("landingColumn"));
    // No alignment is needed: arrange() fixes the column's width, and the layout puts a widget of
    // fixed width in the middle of a wider cell.
    centring->addWidget(m_column);
    scroll->setWidget(area);

    m_content = new QVBoxLayout(m_column);
    m_content->setSpacing(0);
    // The four spacers are kept as members because arrange() changes their sizes; the layout owns
    // them once they are added.
    m_topStretch = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_aboveHeadline = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_belowHeadline = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_bottomStretch = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);

    auto* headline = new QLabel(QStringLiteral("每天听一点"), m_column);
    headline->setObjectName(QStringLiteral("landingHeadline"));
    headline->setAlignment(Qt::AlignCenter);
    setTextStyle(headline, TextStyle::headline);
    headline->setStyleSheet(QStringLiteral("font-weight: 700;"));
    auto* tagline = new QLabel(QStringLiteral("在真实的语言环境中，培养语感。"), m_column);
    tagline->setObjectName(QStringLiteral("landingTagline"));
    tagline->setAlignment(Qt::AlignCenter);
    tagline->setWordWrap(true);
    setTextStyle(tagline, TextStyle::body);
    tagline->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(AppColors::onSurfaceVariant).name()));

    m_cardsFrame = new QWidget(m_column);
    m_cardsFrame->setObjectName(QStringLiteral("landingCards"));
    m_cards = new QBoxLayout(QBoxLayout::LeftToRight, m_cardsFrame);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_radio = new ListeningFeatureCard(AppIcon::radio, QStringLiteral("广播"), QStringLiteral("世界电台 · 实时收听"),
                                       QStringLiteral("13 种语言 · 42 个电台"), m_cardsFrame);
    m_radio->setObjectName(QStringLiteral("radioCard"));
    m_player = new ListeningFeatureCard(AppIcon::headphones, QStringLiteral("播放器"), QStringLiteral("听力材料 · 反复精听"),
                                        QStringLiteral("个人播放列表 · AI生成列表"), m_cardsFrame);
    m_player->setObjectName(QStringLiteral("playerCard"));
    m_cards->addWidget(m_radio, 1);
    m_cards->addWidget(m_player, 1);
    connect(m_radio, &QAbstractButton::clicked, this, [this] { pushFrom<RadioScreen>(this); });
    connect(m_player, &QAbstractButton::clicked, this, [this] { pushFrom<PlaylistScreen>(this); });

    m_content->addSpacerItem(m_topStretch);
    m_content->addSpacerItem(m_aboveHeadline);
    m_content->addWidget(headline);
    m_content->addSpacing(AppTheme::em(this, 8.0 / AppTheme::baseFontPixels));
    m_content->addWidget(tagline);
    m_content->addSpacerItem(m_belowHeadline);
    m_content->addWidget(m_cardsFrame, 1, Qt::AlignHCenter);
    m_content->addSpacerItem(m_bottomStretch);
    arrange();
}

// Takes units, not pixels, and tests the widest case first. The medium limit applies to what is
// left inside the paddings: 580 leaves 540 and is medium, 579 leaves 539 and is narrow.
ListeningLanding::Arrangement ListeningLanding::arrangementFor(double width)
{
    if (width >= 900)
        return Arrangement::wide;
    if (width - 2 * padding >= 540)
        return Arrangement::medium;
    return Arrangement::narrow;
}

double ListeningLanding::unit() const
{
    return double(AppTheme::em(this, 1.0)) / AppTheme::baseFontPixels;
}

void ListeningLanding::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void ListeningLanding::arrange()
{
    // The page size is divided by the unit before it is compared and multiplied back by pixels().
    // With a unit of 1.5 pixels, a page 1200 pixels wide counts as 800 units and gets the medium
    // arrangement.
    const double u = unit();
    const auto pixels = [u](double n) { return int(std::lround(n * u)); };
    // The width and height given to the column, in units.
    const double width = std::min(double(this->width()) / u, maxColumnWidth);
    const double height = double(this->height()) / u;
    const Arrangement arrangement = arrangementFor(width);

    m_column->setFixedWidth(pixels(width));
    m_content->setContentsMargins(pixels(padding), pixels(padding), pixels(padding), pixels(padding));
    // Comes to the page height, but not less than the two paddings: 700 gives 700, 30 gives 40.
    // The column so fills the page and leaves the stretches something to share, while taller
    // content makes the page scroll.
    m_column->setMinimumHeight(pixels(std::max(0.0, height - 2 * padding) + 2 * padding));

    const bool wide = arrangement == Arrangement::wide;
    const double inner = width - 2 * padding;
    m_aboveHeadline->changeSize(0, pixels(wide ? 0 : 12), QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_belowHeadline->changeSize(0, pixels(wide ? 40 : 28), QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Wide: the content centred vertically; otherwise from the top, the cards taking the rest.
    m_topStretch->changeSize(0, 0, QSizePolicy::Minimum, wide ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    m_bottomStretch->changeSize(0, 0, QSizePolicy::Minimum, wide ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    // In the wide case the two stretches must take all the spare height to centre the content, so
    // the cards give up their share.
    m_content->setStretchFactor(m_cardsFrame, wide ? 0 : 1);

    m_cards->setDirection(arrangement == Arrangement::narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_cards->setSpacing(pixels(wide ? 32 : 16));
    // A 1400 unit column leaves 1360 inside, cut to 1240 for the cards; a 1000 unit column leaves
    // 960, used in full.
    m_cardsFrame->setFixedWidth(pixels(wide ? std::min(inner, maxWideCardsWidth) : inner));
    // Zero has to be set as well, or the cards would keep the tall minimum after the page shrinks
    // from wide.
    for (ListeningFeatureCard* card : {m_radio, m_player})
        card->setMinimumHeight(wide ? pixels(340) : 0);
    m_cardsFrame->setSizePolicy(QSizePolicy::Fixed, wide ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    // changeSize() does not tell the layout that a spacer changed, so its cached sizes are dropped
    // here.
    m_content->invalidate();
}

} // namespace qv
