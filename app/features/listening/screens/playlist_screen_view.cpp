/*
 * Builds the page's widgets once and from then on brings them in line with the page's members.
 * buildPage() creates the bar, a stack with the loading, message and player views, and the text
 * panel, which lies over the page instead of in the stack. Clicks run the page's methods, the
 * asynchronous ones through fireAndForget(); these change members, and refresh() carries the
 * result back to the widgets. refreshCover() and fetchCover() supply the picture, and
 * arrangePlayer() sizes the player from the viewport. The widgets are used without null tests, so
 * buildPage() has to run before refresh().
 */
#include "features/listening/screens/playlist_screen.h"

#include "core/raster_image.h"
#include "core/async.h"
#include "core/routing/page_guard.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/circular_progress_indicator.h"
#include "features/listening/controllers/cover_palette.h"
#include "features/listening/screens/listening_page_bar.h"
#include "features/listening/screens/original_text_panel.h"
#include "features/listening/screens/playlist_cover.h"
#include "features/listening/screens/playlist_screen_common.h"

#include <QDebug>
#include <QGraphicsBlurEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

using namespace playlist_common;

namespace {

// The dark page's own colours over the app's theme (colours only: lengths stay the theme's).
const char* const pageStyle = R"QSS(
#playlistScreen QLabel { color: #FFFFFF; }
#playlistScreen QLabel[secondary="true"] { color: rgba(255, 255, 255, 0.72); }
#playlistScreen QToolButton { color: #FFFFFF; }
#playlistScreen QToolButton:hover { background: rgba(255, 255, 255, 0.10); }
#playlistScreen QToolButton:pressed { background: rgba(255, 255, 255, 0.18); }
#playlistScreen QToolButton:disabled { color: rgba(255, 255, 255, 0.38); }
#playlistScreen QPushButton { background: rgba(255, 255, 255, 0.16); color: #FFFFFF; }
#playlistScreen QPushButton:hover { background: rgba(255, 255, 255, 0.24); }
#playlistScreen QPushButton:pressed { background: rgba(255, 255, 255, 0.30); }
#playlistScreen QPushButton:disabled { background: rgba(255, 255, 255, 0.06); color: rgba(255, 255, 255, 0.38); }
#playlistScreen QPushButton[chip="true"] { background: transparent; border: 1px solid rgba(255, 255, 255, 0.55); }
#playlistScreen QPushButton[chip="true"]:checked { background: rgba(255, 255, 255, 0.92); color: #344653; }
#playlistScreen QScrollArea, #playlistScreen QScrollArea > QWidget > QWidget { background: transparent; }
#playlistScreen #sentenceColumn { background: transparent; }
)QSS";

} // namespace

void PlaylistScreen::buildPage()
{
    setAttribute(Qt::WA_StyledBackground, false);
    setDarkLook(this, true);
    // Each rule starts at #playlistScreen, so the sheet works only under a widget with that object
    // name. The selectors in brackets match the dynamic properties "secondary" and "chip" set in
    // buildPlayer().
    setStyleSheet(QString::fromLatin1(pageStyle));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // While the original text covers the page, going back closes it instead.
    const ListeningPageBar bar = ListeningPageBar::build(this, QStringLiteral("播放器"), foreground, [this] {
        // True lets the page go back as usual, false keeps it open.
        if (!m_originalShown)
            return true;
        setShowOriginal(false);
        return false;
    });
    m_downloads = listeningIconButton(bar.bar, AppIcon::download, QStringLiteral("下载管理"), foreground);
    m_downloads->setObjectName(QStringLiteral("downloadsButton"));
    m_refresh = listeningIconButton(bar.bar, AppIcon::refresh, QStringLiteral("刷新"), foreground);
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    bar.actions->addWidget(m_downloads);
    bar.actions->addWidget(m_refresh);
    column->addWidget(bar.bar);
    // Refresh and retry both ask for the normal list, even if the smart one is on screen;
    // m_smartList is the button that passes true.
    connect(m_refresh, &QToolButton::clicked, this, [this] { fireAndForget(load(false), "playlist load"); });
    connect(m_downloads, &QToolButton::clicked, this, [this] { fireAndForget(openDownloads(), "playlist downloads"); });

    // Shows one of its three views at a time; refresh() chooses which.
    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("playlistBody"));
    column->addWidget(m_body, 1);

    m_loadingView = new QWidget(m_body);
    auto* loadingLayout = new QVBoxLayout(m_loadingView);
    auto* spinner = new CircularProgressIndicator(m_loadingView);
    spinner->setObjectName(QStringLiteral("playlistLoading"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->addWidget(m_loadingView);

    m_messageView = new QWidget(m_body);
    auto* messageLayout = new QVBoxLayout(m_messageView);
    messageLayout->setContentsMargins(units(this, 24), units(this, 24), units(this, 24), units(this, 24));
    messageLayout->setSpacing(units(this, 16));
    // Together with the stretch after the button, this keeps the message in the middle of the
    // height.
    messageLayout->addStretch(1);
    m_messageLabel = new QLabel(m_messageView);
    m_messageLabel->setObjectName(QStringLiteral("playlistMessage"));
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);
    setTextStyle(m_messageLabel, TextStyle::body);
    messageLayout->addWidget(m_messageLabel);
    m_retry = new QPushButton(QStringLiteral("重试"), m_messageView);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    m_retry->setCursor(Qt::PointingHandCursor);
    messageLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    messageLayout->addStretch(1);
    m_body->addWidget(m_messageView);
    connect(m_retry, &QPushButton::clicked, this, [this] { fireAndForget(load(false), "playlist load"); });

    // buildPlayer() also sets m_playerScroll, which the blur below needs, so it has to come first.
    m_body->addWidget(buildPlayer());
    auto* blur = new QGraphicsBlurEffect(m_playerScroll);
    blur->setBlurRadius(36);
    // Starts switched off; refresh() turns it on while the text panel is open. The scroll area
    // owns the effect, and refresh() finds it there through graphicsEffect().
    blur->setEnabled(false);
    m_playerScroll->setGraphicsEffect(blur);

    // A child of the page but in none of its layouts, so refresh() has to set its geometry by
    // hand.
    m_panel = new OriginalTextPanel(this);
    m_panel->setVisible(false);
    // Fills the second set of controls with the same code as the player's. The prefix gives these
    // widgets object names of their own.
    m_panel->controls()->addLayout(buildSeekRow(m_panel, m_panelControls, QStringLiteral("panel")));
    m_panel->controls()->addLayout(buildPlayControls(m_panel, m_panelControls, QStringLiteral("panel")));
    connect(m_panel, &OriginalTextPanel::openPageRequested, this,
            [this] { fireAndForget(openTextPage(current()), "playlist text page"); });
    connect(m_panel, &OriginalTextPanel::closeRequested, this, [this] { setShowOriginal(false); });
    connect(m_panel, &OriginalTextPanel::translationToggled, this, [this](bool on) {
        // Kept on the page as well, because refreshOriginal() passes the choice to the panel again
        // with every new text.
        m_showTranslation = on;
        m_panel->setShowTranslation(on);
    });
    connect(m_panel, &OriginalTextPanel::sentenceActivated, this, [this](int number) {
        const QList<Json> sentences = originalSentences(m_paragraphs);
        // A number outside the present text is ignored. The true marks a sentence picked by the
        // user, unlike the steps made by stepSentence().
        if (number >= 0 && number < sentences.size())
            fireAndForget(playSentence(sentences.at(number), true), "playlist sentence");
    });
}

// Creates the scroll area with the whole player inside and returns it for the stack. Sizes that
// depend on the window are not set here but in arrangePlayer().
QWidget* PlaylistScreen::buildPlayer()
{
    m_playerScroll = new QScrollArea(m_body);
    m_playerScroll->setObjectName(QStringLiteral("playerScroll"));
    m_playerScroll->setFrameShape(QFrame::NoFrame);
    m_playerScroll->setWidgetResizable(true);
    // arrangePlayer() fits the column to the width of the viewport, so only the height may need
    // scrolling.
    m_playerScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets this page's eventFilter() see the events of the viewport, the widget whose size
    // arrangePlayer() works from.
    m_playerScroll->viewport()->installEventFilter(this);

    auto* area = new QWidget;
    auto* centring = new QHBoxLayout(area);
    centring->setContentsMargins(units(this, 16), units(this, 16), units(this, 16), units(this, 16));
    m_playerColumn = new QWidget(area);
    m_playerColumn->setObjectName(QStringLiteral("playerColumn"));
    // The column has a fixed width, so the stretches on both sides keep it centred in a wide
    // window.
    centring->addStretch(1);
    centring->addWidget(m_playerColumn);
    centring->addStretch(1);
    // The scroll area takes ownership of area, which was created without a parent.
    m_playerScroll->setWidget(area);

    auto* column = new QVBoxLayout(m_playerColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(units(this, 8));
    column->addStretch(1);

    m_cover = new PlaylistCover(m_playerColumn);
    column->addWidget(m_cover);

    // This call fills the labels and the slider of m_main; buildPlayControls() further down fills
    // its buttons. refreshControls() needs both.
    column->addLayout(buildSeekRow(m_playerColumn, m_main, {}));

    m_counter = new QLabel(m_playerColumn);
    m_counter->setObjectName(QStringLiteral("itemCounter"));
    m_counter->setAlignment(Qt::AlignCenter);
    m_counter->setProperty("secondary", true);
    column->addWidget(m_counter);
    m_title = new QLabel(m_playerColumn);
    // Names are shown letter for letter. By default a label guesses the format, and a name that
    // looks like markup would be rendered as such.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("itemTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    setTextStyle(m_title, TextStyle::subtitle);
    column->addWidget(m_title);
    column->addStretch(1);

    const auto rowButton = [this](const QString& text, const char* name, AppIcon icon) {
        auto* button = new QPushButton(AppIcons::icon(icon, foreground), text, m_playerColumn);
        button->setObjectName(QLatin1String(name));
        button->setCursor(Qt::PointingHandCursor);
        // The layout must not stretch the buttons, because arrangePlayer() gives them an exact
        // width.
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return button;
    };
    m_showList = rowButton(QStringLiteral("显示播放列表"), "showListButton", AppIcon::queueMusic);
    m_showOriginal = rowButton(QStringLiteral("显示原文"), "showOriginalButton", AppIcon::article);
    m_reverse = rowButton(QStringLiteral("倒序播放"), "reverseButton", AppIcon::swapVert);
    m_smartList = rowButton(QStringLiteral("AI生成列表"), "smartListButton", AppIcon::autoAwesome);
    // The order here is the order in the grid. The grid itself stays empty for now, which
    // refresh() takes as the sign to call arrangePlayer() for the first list.
    m_rowButtons = {m_showList, m_showOriginal, m_reverse, m_smartList};
    m_buttonGrid = new QGridLayout;
    m_buttonGrid->setSpacing(units(this, 12));
    column->addLayout(m_buttonGrid);
    column->addStretch(1);
    connect(m_showList, &QPushButton::clicked, this, [this] { fireAndForget(showList(), "playlist list dialog"); });
    connect(m_showOriginal, &QPushButton::clicked, this, [this] { setShowOriginal(!m_originalShown); });
    connect(m_reverse, &QPushButton::clicked, this, [this] { fireAndForget(reverse(), "playlist reverse"); });
    connect(m_smartList, &QPushButton::clicked, this, [this] { fireAndForget(load(true), "playlist load"); });

    column->addLayout(buildPlayControls(m_playerColumn, m_main, {}));

    auto* speedRow = new QHBoxLayout;
    m_slower = listeningIconButton(m_playerColumn, AppIcon::remove, QStringLiteral("减速"), foreground);
    m_slower->setObjectName(QStringLiteral("slowerButton"));
    m_slower->setText(QStringLiteral("−"));
    m_rateLabel = new QLabel(m_playerColumn);
    m_rateLabel->setObjectName(QStringLiteral("rateLabel"));
    m_rateLabel->setAlignment(Qt::AlignCenter);
    // Room enough that the buttons on either side do not shift when the text of the speed changes
    // length.
    m_rateLabel->setMinimumWidth(units(this, 56));
    m_faster = listeningIconButton(m_playerColumn, AppIcon::add, QStringLiteral("加速"), foreground);
    m_faster->setObjectName(QStringLiteral("fasterButton"));
    m_faster->setText(QStringLiteral("+"));
    speedRow->addStretch(1);
    speedRow->addWidget(m_slower);
    speedRow->addWidget(m_rateLabel);
    speedRow->addWidget(m_faster);
    speedRow->addStretch(1);
    column->addLayout(speedRow);
    connect(m_slower, &QToolButton::clicked, this, [this] { fireAndForget(changeRate(-PlaybackSpeed::step), "playlist speed"); });
    connect(m_faster, &QToolButton::clicked, this, [this] { fireAndForget(changeRate(+PlaybackSpeed::step), "playlist speed"); });

    const ListeningVolumeRow volume = ListeningVolumeRow::build(m_playerColumn, {}, foreground);
    m_mute = volume.mute;
    m_volumeSlider = volume.slider;
    m_volumeLabel = volume.label;
    column->addLayout(volume.row);
    // Sets the volume to 0 on every click; the slider brings the sound back.
    connect(m_mute, &QToolButton::clicked, this, [this] { setVolume(0.0); });
    connect(m_volumeSlider, &QSlider::valueChanged, this, [this](int value) {
        // A value that already matches the present volume is not sent to the player again. Any
        // other is a percentage, so 35 becomes 0.35.
        if (volumePercent(m_volume) != value)
            setVolume(value / 100.0);
    });

    const auto chip = [this](const QString& text, const char* name) {
        auto* button = new QPushButton(text, m_playerColumn);
        button->setObjectName(QLatin1String(name));
        button->setCheckable(true);
        button->setProperty("chip", true);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    auto* chips = new QHBoxLayout;
    chips->setSpacing(units(this, 8));
    m_autoplayChip = chip(QStringLiteral("自动播放"), "autoplayChip");
    m_repeatChip = chip(QStringLiteral("单曲循环"), "repeatChip");
    m_shuffleChip = chip(QStringLiteral("随机"), "shuffleChip");
    chips->addStretch(1);
    chips->addWidget(m_autoplayChip);
    chips->addWidget(m_repeatChip);
    chips->addWidget(m_shuffleChip);
    chips->addStretch(1);
    column->addLayout(chips);
    column->addStretch(1);
    // clicked comes from the user and not from setChecked(), so refresh() can set the chips
    // without calling these setters again.
    connect(m_autoplayChip, &QPushButton::clicked, this, [this](bool on) { setAutoplay(on); });
    connect(m_repeatChip, &QPushButton::clicked, this, [this](bool on) { setRepeatOne(on); });
    connect(m_shuffleChip, &QPushButton::clicked, this, [this](bool on) { setShuffle(on); });
    return m_playerScroll;
}

// Writes the whole state into the widgets and may be called at any time after buildPage(), also
// when nothing changed. It starts no loading: covers and texts have their own methods, called
// where the item changes.
void PlaylistScreen::refresh()
{
    syncNavigationColor();
    m_refresh->setEnabled(!m_busy);
    // openDownloads() needs an open store, so the button stays off without one.
    m_downloads->setEnabled(m_store.has_value() && !m_busy && !m_items.isEmpty());

    // Loading comes first, so the spinner also hides a list that is being replaced. Otherwise the
    // message shows for an empty list and the player for any other.
    QWidget* view = m_loading ? m_loadingView : (m_items.isEmpty() ? m_messageView : m_playerScroll);
    m_body->setCurrentWidget(view);
    m_messageLabel->setText(m_message);
    m_panel->setVisible(m_originalShown && !m_items.isEmpty());
    if (m_panel->isVisible()) {
        // The panel is fitted to the whole page at each refresh and raised above the stack, since
        // no layout does either.
        m_panel->setGeometry(rect());
        m_panel->raise();
    }
    if (auto* blur = qobject_cast<QGraphicsBlurEffect*>(m_playerScroll->graphicsEffect()))
        blur->setEnabled(m_panel->isVisible());
    // All that follows describes the current item or the player. For an empty list the old values
    // stay in place, hidden behind the message view.
    if (m_items.isEmpty())
        return;

    m_title->setText(playlistText(current(), "name"));
    // The index counts from 0 and the display from 1: the first of 12 items reads "1 / 12".
    QString counter = QStringLiteral("%1 / %2").arg(m_index + 1).arg(m_items.size());
    if (m_store && m_store->downloaded(m_course, current()))
        counter += QStringLiteral(" · 已下载");
    m_counter->setText(counter);

    m_showList->setEnabled(!m_busy);
    // Stays usable on a busy page, because showing or hiding the text does not take the lock.
    m_showOriginal->setEnabled(true);
    m_showOriginal->setText(m_originalShown ? QStringLiteral("显示封面") : QStringLiteral("显示原文"));
    m_reverse->setEnabled(!m_busy);
    m_smartList->setEnabled(!m_busy && !m_offline);
    const bool reverseShown = !m_smart;
    // isVisibleTo() tells whether the button would show if the column did; isVisible() would be
    // false whenever another view is on top. The grid is laid out again only when the reverse
    // button comes or goes, or when it has never been filled.
    if (m_reverse->isVisibleTo(m_playerColumn) != reverseShown || m_buttonGrid->isEmpty()) {
        m_reverse->setVisible(reverseShown);
        arrangePlayer();
    }

    m_panel->setTitle(playlistText(current(), "name"));
    m_panel->setOpenPageEnabled(!m_busy);

    m_rateLabel->setText(rateText(m_rate));
    m_mute->setIcon(AppIcons::icon(m_volume == 0.0 ? AppIcon::volumeOff : AppIcon::volumeUp, foreground));
    {
        // Without the blocker setValue() would send valueChanged, whose handler can call
        // setVolume() and so refresh() again.
        const QSignalBlocker blocker(m_volumeSlider);
        m_volumeSlider->setValue(volumePercent(m_volume));
    }
    m_volumeLabel->setText(QString::number(volumePercent(m_volume)));
    m_autoplayChip->setChecked(m_autoplay);
    m_repeatChip->setChecked(m_order.repeatOne);
    m_shuffleChip->setChecked(m_order.shuffle);
    refreshProgress();
}

// Looks for the cover in the store, then among those fetched during this visit, and last on the
// network. Each way ends with an image set or cleared, so the cover of the item before never
// stays.
void PlaylistScreen::refreshCover()
{
    // Raised on every way through, even where nothing is fetched, so that a request still running
    // for an earlier item cannot replace what is shown now.
    ++m_coverGeneration;
    if (m_items.isEmpty()) {
        m_cover->setImage({});
        return;
    }
    const PlaylistItem item = current();
    if (m_store) {
        if (const auto file = m_store->cover(m_course, item)) {
            m_cover->setImage(readRasterImage(*file));
            return;
        }
    }
    const QString address = playlistText(item, "img");
    // Offline no address is tried, and an address that is not http or https is never fetched.
    if (m_offline || !isWebAddress(address)) {
        m_cover->setImage({});
        return;
    }
    // Tests for the key and not for a picture, because a failed cover is kept as a null image and
    // must count as known.
    if (m_covers.contains(address)) {
        m_cover->setImage(m_covers.value(address));
        return;
    }
    // Clears the old picture for as long as the request runs.
    m_cover->setImage({});
    fireAndForget(fetchCover(address), "playlist cover");
}

QCoro::Task<void> PlaylistScreen::fetchCover(QString address)
{
    // Taken before the wait, to be compared afterwards. The address is passed by value, so it also
    // lasts through the wait.
    const int generation = m_coverGeneration;
    const PageGuard guard(this);
    QImage image;
    try {
        image = co_await fetchCoverImage(address);
    } catch (...) {
        // The failure goes no further: image stays null and is handled below like any other
        // result.
        qDebug().noquote() << QStringLiteral("Playlist cover: ") + describeError(std::current_exception());
    }
    if (!guard)
        co_return;
    // A cover that fails shows the headphones, and is not asked for again during this visit.
    m_covers.insert(address, image);
    // A cover that arrives late is kept but not shown. If the request began at 7 and the user has
    // moved on to 8, the picture waits in m_covers for a return to that item.
    if (generation == m_coverGeneration)
        m_cover->setImage(image);
}

// Works in units and turns them into pixels only when setting sizes, so the limits hold at any
// text size. It has to run again when the viewport's size changes or the reverse button comes or
// goes.
void PlaylistScreen::arrangePlayer()
{
    const QWidget* viewport = m_playerScroll->viewport();
    const double u = unitOf(this);
    // The 32 is the margin of 16 on both sides set in buildPlayer(). At one pixel per unit, a
    // viewport 1000 wide gives 968, cut to 600, and one of 360 gives 328. One narrower than the
    // margins gives 0.
    const double width = std::clamp(viewport->width() / u - 32, 0.0, 600.0);
    const double height = std::max(0.0, viewport->height() / u - 32);
    const auto pixels = [u](double n) { return int(std::lround(n * u)); };

    m_playerColumn->setFixedWidth(pixels(width));
    // The cover has the height of a 16:9 picture, but at most 40 % of the free height, itself held
    // between 160 and 340. With width 600 and height 768, that is the smaller of 337.5 and 307.2.
    const double coverHeight = std::min(width * 9 / 16, std::clamp(0.4 * height, 160.0, 340.0));
    // The width stays full even when the height was limited, so the box can be wider than 16:9.
    m_cover->setFixedSize(pixels(width), pixels(coverHeight));

    QList<QPushButton*> shown;
    for (QPushButton* button : std::as_const(m_rowButtons)) {
        // Takes the button out of the grid but does not delete it. All are removed before the
        // shown ones are put back, so a hidden reverse button leaves no gap.
        m_buttonGrid->removeWidget(button);
        if (button != m_reverse || !m_smart)
            shown.append(button);
    }
    // From 560 units on, all shown buttons share one line; below that there are two to a line.
    const int perLine = width >= 560 ? int(shown.size()) : 2;
    // The 12 is the spacing of the grid, of which a line has one fewer than buttons. Four buttons
    // at 600 get (600 - 36) / 4 = 141 each, and two at 328 get (328 - 12) / 2 = 158.
    const double buttonWidth = (width - (perLine - 1) * 12) / perLine;
    for (int i = 0; i < shown.size(); ++i) {
        // With no width at all the result would be negative, (0 - 12) / 2 = -6, hence the lower
        // limit.
        shown.at(i)->setFixedWidth(std::max(0, pixels(buttonWidth)));
        // Fills the grid line by line: with two to a line, the button at 3 goes to row 1, column
        // 1.
        m_buttonGrid->addWidget(shown.at(i), i / perLine, i % perLine);
    }
}

} // namespace qv
