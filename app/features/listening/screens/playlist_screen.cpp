/*
 * Runs the listening page's life cycle, its background and its reactions to the player. Signals of
 * the player update the position, duration and playing state, from which the controls are
 * refreshed, and the end of an item leads on to the next one when autoplay is on. The colour of
 * the cover goes to the fading background, the original-text panel and the navigation bar. The bar
 * is given the colour only while this page is on top, so showing, hiding and navigator changes all
 * lead to syncNavigationColor().
 */
#include "features/listening/screens/playlist_screen.h"

#include "core/async.h"
#include "core/audio/listening_audio.h"
#include "core/routing/navigator.h"
#include "features/listening/controllers/cover_palette.h"
#include "features/listening/models/cover_color.h"
#include "features/listening/screens/listening_page_bar.h"
#include "features/listening/screens/original_text_panel.h"
#include "features/listening/screens/playlist_screen_common.h"
#include "shared/widgets/player_navigation_color.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

namespace qv {

using namespace playlist_common;

namespace {

// The page's foot is its colour taken this far towards the cover box's colour.
constexpr double footBlend = 0.28;

} // namespace

// The controls are built before the player's signals are connected and before the first refresh,
// as both work on them. The list itself is loaded later, so the page first appears in its loading
// state.
PlaylistScreen::PlaylistScreen(QWidget* parent)
    : QWidget(parent)
    , m_audio(std::make_unique<ListeningAudio>())
    , m_random(QRandomGenerator::global()->generate())
{
    setObjectName(QStringLiteral("playlistScreen"));
    m_draw = [this](int n) { return int(m_random.bounded(n)); };
    m_palette = new CoverPalette(this);
    m_fade = std::make_unique<ListeningColorFade>(this, QColor(defaultCoverColor));
    connect(m_palette, &CoverPalette::colorChanged, this, [this](QColor color) {
        m_fade->fadeTo(color);
        if (m_panel)
            m_panel->setColor(color);
        syncNavigationColor();
    });
    buildPage();
    subscribe();
    refresh();
    // On the next turn, once the page is on screen (its work runs only while it is shown).
    QTimer::singleShot(0, this, [this] { fireAndForget(load(false), "playlist load"); });
}

PlaylistScreen::~PlaylistScreen()
{
    // Released directly here: the deferred release in syncNavigationColor() does nothing once the
    // page is gone.
    releasePlayerNavigationColor(this);
    ++m_originalGeneration;
    m_palette->cancel();
    ++m_coverGeneration;
    // The signals are cut before the player is disposed of, so nothing it emits while stopping can
    // call into a page that is being destroyed.
    for (const QMetaObject::Connection& subscription : std::as_const(m_subscriptions))
        QObject::disconnect(subscription);
    m_subscriptions.clear();
    // Stops the player, gives up the media slot when this page holds it and releases the player.
    fireAndForget(m_audio->dispose(), "playlist player dispose");
}

void PlaylistScreen::subscribe()
{
    m_subscriptions.append(connect(m_audio.get(), &ListeningAudio::onPositionChanged, this,
                                   [this](std::chrono::milliseconds p) { positionChanged(p); }));
    m_subscriptions.append(connect(m_audio.get(), &ListeningAudio::onDurationChanged, this,
                                   [this](std::chrono::milliseconds d) { durationChanged(d); }));
    m_subscriptions.append(connect(m_audio.get(), &ListeningAudio::onPlayerComplete, this, [this] { playerCompleted(); }));
}

void PlaylistScreen::positionChanged(std::chrono::milliseconds position)
{
    // Late events of an item that is no longer loaded move nothing.
    if (!m_prepared)
        return;
    m_position = position;
    syncHighlight();
    refreshProgress();
}

void PlaylistScreen::durationChanged(std::chrono::milliseconds duration)
{
    m_duration = duration;
    refreshProgress();
}

// During a running change the end of the old item is ignored, as that change settles what plays
// next. Otherwise autoplay moves on through step(), which applies the repeat and shuffle rules.
// Without autoplay, clearing m_prepared also makes positionChanged() drop late positions.
void PlaylistScreen::playerCompleted()
{
    if (m_busy)
        return;
    m_playing = false;
    if (m_autoplay) {
        fireAndForget(step(+1), "playlist next item");
    } else {
        // The next "play" starts the item again from the beginning.
        m_prepared = false;
    }
    refresh();
}

// Lays the player out again when the width or height available to it changes. The event is only
// observed, so the viewport still handles it.
bool PlaylistScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (m_playerScroll && watched == m_playerScroll->viewport() && event->type() == QEvent::Resize)
        arrangePlayer();
    return QWidget::eventFilter(watched, event);
}

// Based on the palette's colour rather than the fade's, so the navigation bar gets the final
// colour at once and not each step of the fade.
QColor PlaylistScreen::bottomColor() const
{
    return mixedColor(m_palette->color(), coverBox, footBlend);
}

// Both ends of the gradient come from the fade's current colour, so top and foot change together
// while a new cover's colour fades in.
void PlaylistScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0.0, m_fade->color());
    gradient.setColorAt(1.0, mixedColor(m_fade->color(), coverBox, footBlend));
    painter.fillRect(rect(), gradient);
}

// The panel lies over the whole page outside any layout, so its size has to follow by hand.
void PlaylistScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_panel)
        m_panel->setGeometry(rect());
}

void PlaylistScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Looked up on showing, because the page may not be inside a navigator yet when it is
    // constructed. The flag keeps repeated shows from connecting twice; if no navigator is found,
    // the next show tries again.
    if (!m_subscribedToNavigator) {
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* navigator = qobject_cast<Navigator*>(w)) {
                connect(navigator, &Navigator::topChanged, this, [this] { syncNavigationColor(); });
                m_subscribedToNavigator = true;
                break;
            }
        }
    }
    syncNavigationColor();
}

void PlaylistScreen::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    syncNavigationColor();
}

void PlaylistScreen::syncNavigationColor()
{
    bool active = false;
    Navigator* navigator = nullptr;
    for (QWidget* w = parentWidget(); w && !navigator; w = w->parentWidget())
        navigator = qobject_cast<Navigator*>(w);
    // Inside a navigator the page is active only as the top entry, for example index 2 at depth 3,
    // and not once it has been removed. Without a navigator, being visible is enough.
    if (navigator)
        active = !Navigator::isRemoved(this) && navigator->depth() > 0 && navigator->indexOf(this) == navigator->depth() - 1;
    else
        active = isVisible();
    const QColor color = bottomColor();
    // m_navColor starts out empty and equals no colour, so the first call always gets past this
    // check.
    if (active == m_navActive && m_navColor == color)
        return;
    m_navActive = active;
    m_navColor = color;
    // After the current frame, and only when nothing changed meanwhile.
    const QPointer<PlaylistScreen> self(this);
    // If the page is shown and hidden again within one turn, two timers run; the first finds
    // m_navActive changed and does nothing, so only the latest state reaches the navigation bar.
    QTimer::singleShot(0, this, [self, active, color] {
        if (!self || self->m_navActive != active || self->m_navColor != color)
            return;
        if (active)
            publishPlayerNavigationColor(self, color);
        else
            releasePlayerNavigationColor(self);
    });
}

} // namespace qv
