#include "features/listening/screens/playlist_screen.h"
#include "core/raster_image.h"

#include "core/async.h"
#include "core/audio/audio_urls.h"
#include "core/audio/listening_audio.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/routing/navigator.h"
#include "core/routing/page_guard.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/await_dialog.h"
#include "core/ui/snack_bar.h"
#include "features/listening/controllers/cover_palette.h"
#include "features/listening/models/cover_color.h"
#include "features/listening/screens/download_manager_screen.h"
#include "features/listening/screens/listening_page_bar.h"
#include "features/listening/screens/original_text_panel.h"
#include "features/listening/screens/playlist_list_dialog.h"
#include "features/listening/services/playlist_service.h"
#include "shared/pages/ticket_page.h"
#include "shared/widgets/player_navigation_color.h"

#include <QDebug>
#include <QEvent>
#include <QGraphicsBlurEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

namespace qv {

using namespace std::chrono_literals;

namespace {

const QString playbackFailedText = QStringLiteral("音频播放失败，请重试。");
const QColor foreground(Qt::white);
const QColor coverBox(0xFF344653);
// The page's foot is its colour taken this far towards the cover box's colour.
constexpr double footBlend = 0.28;
constexpr auto startLimit = 25s;
constexpr int seekSteps = 10000;

// A length in units (logical pixels at 100 %) at the widget's text size.
double unitOf(const QWidget* widget)
{
    return double(AppTheme::em(widget, 1.0)) / AppTheme::baseFontPixels;
}

int units(const QWidget* widget, double n)
{
    return int(std::lround(n * unitOf(widget)));
}

// An http or https address with a host: what a stream or a cover of the service may be.
bool isWebAddress(const QString& text)
{
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// The name of the failure's type and its detail, for the debug console.
QString errorTypeName(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        int status = 0;
        char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
        const QString text = QString::fromLatin1(status == 0 && name ? name : typeid(e).name());
        std::free(name);
        return text + QStringLiteral(" (") + QString::fromUtf8(e.what()) + QLatin1Char(')');
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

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

// The cover of the current item: its picture fitted inside a dark box with rounded corners, or
// the headphones when there is none.
class PlaylistCover : public QWidget {
public:
    explicit PlaylistCover(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("playlistCover"));
    }

    void setImage(QImage image)
    {
        m_image = std::move(image);
        update();
    }
    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const qreal radius = units(this, 18);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(shape, coverBox);
        painter.setClipPath(shape);
        if (!m_image.isNull()) {
            const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
            const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
            painter.drawImage(target, m_image);
            return;
        }
        const int icon = std::max(16, std::min(width(), height()) / 3);
        const QPixmap headphones = AppIcons::pixmap(AppIcon::headphones, QColor(255, 255, 255, 190), icon, devicePixelRatioF());
        painter.drawPixmap(QPointF((width() - icon) / 2.0, (height() - icon) / 2.0), headphones);
    }

private:
    QImage m_image;
};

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
    releasePlayerNavigationColor(this);
    ++m_originalGeneration;
    m_palette->cancel();
    ++m_coverGeneration;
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

// ---------------------------------------------------------------------------------------------
// Lists

QCoro::Task<void> PlaylistScreen::load(bool smart)
{
    if (m_busy)
        co_return;
    m_loading = true;
    m_busy = true;
    m_message.clear();
    refresh();
    const PageGuard guard(this);
    std::exception_ptr failure;
    try {
        try {
            co_await m_audio->stop();
        } catch (...) {
            qDebug().noquote() << QStringLiteral("Playlist audio stop: ") + describeError(std::current_exception());
        }
        m_prepared = false;
        m_playing = false;
        if (!m_store) {
            try {
                OfflineStore store = co_await OfflineStore::open();
                if (!guard)
                    co_return;
                m_store = store;
            } catch (...) {
                qDebug().noquote() << QStringLiteral("Playlist cache open: ") + describeError(std::current_exception());
            }
            if (!guard)
                co_return;
        }
        const Playlist playlist = co_await PlaylistService::load(smart);
        if (!guard)
            co_return;
        applyList(playlist);
        m_autoplay = true;
        m_offline = false;
        m_message = m_items.isEmpty()
                        ? QStringLiteral("您的播放列表是空的，而且您的学习记录也不足以生成智能播放列表。")
                        : QString();
        refresh();
        if (m_store) {
            try {
                co_await m_store->saveList(m_course, Json(m_items), m_smart);
            } catch (...) {
                qDebug().noquote() << QStringLiteral("Playlist cache save: ") + describeError(std::current_exception());
            }
            if (!guard)
                co_return;
        }
        currentChanged();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qDebug().noquote() << QStringLiteral("Playlist load: ") + describeError(failure);
        if (!guard)
            co_return;
        if (OfflineStore::networkFailure(failure)) {
            fallBackToCache(smart);
        } else {
            m_items.clear();
            m_message = QStringLiteral("播放列表加载失败，请重试。");
        }
    }
    if (!guard)
        co_return;
    m_loading = false;
    m_busy = false;
    refresh();
}

void PlaylistScreen::applyList(const Playlist& playlist)
{
    m_items = playlist.items;
    m_course = playlist.course;
    m_smart = playlist.smart;
    m_index = 0;
    m_position = 0ms;
    m_duration = 0ms;
    m_order.clearHistory();
}

void PlaylistScreen::fallBackToCache(bool requested)
{
    std::optional<Playlist> cached;
    if (m_store) {
        try {
            cached = PlaylistService::cachedPlaylist(*m_store, requested);
        } catch (...) {
            // Another account signed in meanwhile: its lists are not this page's.
            qDebug().noquote() << QStringLiteral("Playlist load: ") + describeError(std::current_exception());
            m_items.clear();
            m_message = QStringLiteral("播放列表加载失败，请重试。");
            return;
        }
    }
    if (!cached) {
        // A list already shown stays; a first visit shows the message.
        m_message = QStringLiteral("没有离线播放列表。");
        return;
    }
    applyList(*cached);
    m_offline = true;
    m_message = QStringLiteral("没有已下载的课文。");
    currentChanged();
}

QCoro::Task<void> PlaylistScreen::order(QList<PlaylistItem> items)
{
    const PageGuard guard(this);
    if (!m_offline)
        co_await PlaylistService::order(m_course, items);
    if (!guard)
        co_return;
    const PlaylistItem before = current();
    m_items = std::move(items);
    const int moved = playlistIndexOf(m_items, before);
    m_index = moved >= 0 ? moved : int(std::max<qsizetype>(0, m_items.indexOf(before)));
    m_order.clearHistory();
    refresh();
}

QCoro::Task<bool> PlaylistScreen::tryOrder(QList<PlaylistItem> items)
{
    try {
        co_await order(std::move(items));
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Playlist order: ") + describeError(std::current_exception());
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> PlaylistScreen::reverse()
{
    if (m_busy)
        co_return;
    setBusy(true);
    const PageGuard guard(this);
    QList<PlaylistItem> reversed(m_items.crbegin(), m_items.crend());
    const bool ordered = co_await tryOrder(std::move(reversed));
    if (!guard)
        co_return;
    if (!ordered)
        notify(PlaylistScreen::orderFailedText());
    setBusy(false);
}

QCoro::Task<void> PlaylistScreen::removeEntry(PlaylistItem entry)
{
    const PageGuard guard(this);
    co_await PlaylistService::remove(m_course, entry);
    if (guard)
        co_await removeFromVisibleList(std::move(entry));
}

QCoro::Task<void> PlaylistScreen::removeFromVisibleList(PlaylistItem entry)
{
    const PageGuard guard(this);
    if (!guard || m_items.isEmpty())
        co_return;
    const int position = playlistIndexOf(m_items, entry);
    if (position < 0)
        co_return;
    const PlaylistItem currentEntry = current();
    const bool wasCurrent = position == m_index;
    const bool wasPlaying = m_playing;
    if (wasCurrent) {
        try {
            co_await m_audio->stop();
        } catch (...) {
        }
        if (!guard)
            co_return;
    }
    m_items.removeAt(position);
    m_order.clearHistory();
    if (wasCurrent)
        clearOriginal();
    if (m_items.isEmpty())
        setShowOriginal(false);
    if (!wasCurrent) {
        m_index = std::max(0, playlistIndexOf(m_items, currentEntry));
    } else {
        m_index = std::min(position, std::max(0, int(m_items.size()) - 1));
        m_prepared = false;
        m_playing = false;
        m_position = 0ms;
        m_duration = 0ms;
        if (m_items.isEmpty())
            m_message = QStringLiteral("播放列表为空。");
    }
    refresh();
    if (m_store) {
        bool saved = true;
        try {
            co_await m_store->saveList(m_course, Json(m_items), m_smart);
        } catch (...) {
            qDebug().noquote() << QStringLiteral("Playlist cache save: ") + describeError(std::current_exception());
            saved = false;
        }
        if (!guard)
            co_return;
        if (!saved)
            notify(QStringLiteral("播放列表已更新，但离线列表保存失败。"));
    }
    if (!wasCurrent || m_items.isEmpty())
        co_return;
    currentChanged();
    if (!wasPlaying)
        co_return;
    bool started = true;
    try {
        co_await restart();
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Playlist next after removal: ") + errorTypeName(std::current_exception());
        started = false;
    }
    if (!guard)
        co_return;
    if (!started) {
        m_prepared = false;
        notify(QStringLiteral("下一首音频播放失败，请重试。"));
    }
    refresh();
}

QCoro::Task<void> PlaylistScreen::showList()
{
    if (m_busy)
        co_return;
    QPointer<QDialog> dialog = openDialogOver(this, std::make_unique<PlaylistListDialog>(this));
    co_await dialogFinished(dialog);
}

// ---------------------------------------------------------------------------------------------
// Playback

PlaylistItem PlaylistScreen::current() const
{
    if (m_index < 0 || m_index >= m_items.size())
        return Json::object();
    return m_items.at(m_index);
}

QCoro::Task<void> PlaylistScreen::select(int index)
{
    if (m_busy || m_items.isEmpty())
        co_return;
    m_busy = true;
    m_playing = false;
    m_prepared = false;
    m_index = std::clamp(index, 0, int(m_items.size()) - 1);
    m_position = 0ms;
    m_duration = 0ms;
    m_message.clear();
    refresh();
    currentChanged();
    const PageGuard guard(this);
    std::exception_ptr failure;
    try {
        co_await restart();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard)
        co_return;
    if (failure)
        playbackFailed(QStringLiteral("Playlist select playback: "), failure);
    m_busy = false;
    refresh();
}

QCoro::Task<void> PlaylistScreen::restart()
{
    const PageGuard guard(this);
    co_await m_audio->prepareTrackChange();
    if (guard)
        co_await start();
}

QCoro::Task<void> PlaylistScreen::start()
{
    const PageGuard guard(this);
    const PlaylistItem item = current();
    const QString address = playlistText(item, "audio");
    if (address.isEmpty())
        throw StateError(QStringLiteral("item without audio"));
    if (m_prepared) {
        co_await m_audio->resume();
        if (!guard)
            co_return;
    } else {
        fireAndForget(m_audio->setVolume(m_volume), "playlist volume");
        const std::optional<QString> file = m_store ? m_store->audio(m_course, item) : std::nullopt;
        if (m_offline && !file)
            throw StateError(QStringLiteral("downloaded audio missing"));
        const QString source = file ? *file : normalizeAudioUrl(address);
        // A stream comes from the network; an address of the service never names a file here.
        if (!file && !isWebAddress(source))
            throw StateError(QStringLiteral("audio address is not http(s)"));
        const std::optional<QString> cover = m_store ? m_store->cover(m_course, item) : std::nullopt;
        const QString art = cover ? QUrl::fromLocalFile(*cover).toString()
                                  : (m_offline ? QString() : playlistText(item, "img"));
        const bool started = co_await withTimeout(m_audio->play(source, art, false, playlistText(item, "name")), startLimit);
        if (!guard)
            co_return;
        if (!started)
            throw StateError(QStringLiteral("playback start timed out"));
        m_prepared = true;
    }
    co_await m_audio->setPlaybackRate(m_rate);
    if (!guard)
        co_return;
    m_playing = true;
    refresh();
}

void PlaylistScreen::playbackFailed(const QString& what, const std::exception_ptr& failure)
{
    qDebug().noquote() << what + errorTypeName(failure);
    // The next "play" starts the item afresh.
    m_prepared = false;
    fireAndForget(m_audio->stop(), "playlist player stop");
    notify(playbackFailedText);
}

QCoro::Task<void> PlaylistScreen::step(int direction)
{
    if (m_busy || m_items.isEmpty())
        co_return;
    const int target = m_order.step(m_index, int(m_items.size()), direction, m_draw);
    co_await select(target);
}

QCoro::Task<void> PlaylistScreen::toggle()
{
    if (m_busy)
        co_return;
    setBusy(true);
    const PageGuard guard(this);
    std::exception_ptr failure;
    try {
        if (m_playing) {
            co_await m_audio->pause();
            if (!guard)
                co_return;
            m_playing = false;
        } else {
            co_await start();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard)
        co_return;
    if (failure)
        playbackFailed(QStringLiteral("Playlist toggle playback: "), failure);
    setBusy(false);
}

QCoro::Task<void> PlaylistScreen::changeRate(double delta)
{
    m_rate = steppedRate(m_rate, delta);
    refresh();
    if (!m_prepared)
        co_return;
    const PageGuard guard(this);
    bool refused = false;
    try {
        co_await m_audio->setPlaybackRate(m_rate);
    } catch (...) {
        refused = true;
    }
    // The speed stays and is tried again at the next start.
    if (guard && refused)
        notify(QStringLiteral("当前设备不支持此播放速度。"));
}

void PlaylistScreen::setVolume(double volume)
{
    m_volume = std::clamp(volume, 0.0, 1.0);
    fireAndForget(m_audio->setVolume(m_volume), "playlist volume");
    refresh();
}

void PlaylistScreen::setAutoplay(bool on)
{
    m_autoplay = on;
    refresh();
}

void PlaylistScreen::setRepeatOne(bool on)
{
    m_order.repeatOne = on;
    if (on)
        m_order.shuffle = false;
    refresh();
}

void PlaylistScreen::setShuffle(bool on)
{
    m_order.shuffle = on;
    if (on)
        m_order.repeatOne = false;
    refresh();
}

void PlaylistScreen::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void PlaylistScreen::notify(const QString& text)
{
    showSnackBar(this, text);
}

// ---------------------------------------------------------------------------------------------
// Original text, cover colour and downloads

QColor PlaylistScreen::pageColor() const
{
    return m_palette->color();
}

void PlaylistScreen::currentChanged()
{
    refreshCover();
    if (m_items.isEmpty())
        return;
    updatePalette();
    fireAndForget(refreshOriginal(), "playlist original text");
}

void PlaylistScreen::updatePalette()
{
    const PlaylistItem item = current();
    const std::optional<QString> file = m_store ? m_store->cover(m_course, item) : std::nullopt;
    // Offline, only a downloaded cover gives a colour.
    m_palette->start(playlistText(item, "img"), file, !m_offline, QColor(defaultCoverColor));
}

void PlaylistScreen::clearOriginal()
{
    m_paragraphs.clear();
    m_timed.clear();
    m_highlighted = -1;
    m_panel->setParagraphs({});
}

QCoro::Task<void> PlaylistScreen::refreshOriginal()
{
    const int generation = ++m_originalGeneration;
    const PageGuard guard(this);
    if (!guard)
        co_return;
    clearOriginal();
    m_originalMessage = QStringLiteral("正在加载原文…");
    m_panel->setMessage(m_originalMessage);
    if (m_items.isEmpty())
        co_return;
    const PlaylistItem item = current();
    std::optional<OriginalParagraphs> loaded;
    try {
        std::optional<Json> reply = m_store ? m_store->original(m_course, item) : std::nullopt;
        if (!reply) {
            reply = co_await PlaylistService::original(playlistText(item, "moduleElement"));
            if (!guard || generation != m_originalGeneration)
                co_return;
        }
        loaded = originalFromReply(*reply);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Playlist original text: ") + describeError(std::current_exception());
    }
    if (!guard || generation != m_originalGeneration)
        co_return;
    if (!loaded) {
        m_originalMessage = QStringLiteral("原文加载失败，请切换封面后重试。");
        m_panel->setMessage(m_originalMessage);
        co_return;
    }
    m_paragraphs = *loaded;
    m_timed = timedSentences(m_paragraphs);
    m_originalMessage = m_paragraphs.isEmpty() ? QStringLiteral("暂无原文。") : QString();
    m_panel->setParagraphs(m_paragraphs);
    m_panel->setShowTranslation(m_showTranslation);
    m_panel->setMessage(m_originalMessage);
    syncHighlight();
    refreshProgress();
}

void PlaylistScreen::syncHighlight()
{
    if (m_paragraphs.isEmpty())
        return;
    const int target = highlightedSentence(m_timed, m_position, m_duration);
    if (target == m_highlighted)
        return;
    m_highlighted = target;
    m_panel->setHighlighted(target);
}

QCoro::Task<void> PlaylistScreen::stepSentence(int direction)
{
    const std::optional<TimedSentence> target = sentenceStep(m_timed, m_position, direction);
    if (!target)
        co_return;
    const QList<Json> sentences = originalSentences(m_paragraphs);
    co_await playSentence(sentences.value(target->number), false);
}

QCoro::Task<void> PlaylistScreen::playSentence(Json sentence, bool direct)
{
    const std::optional<double> time = sentenceTime(sentence);
    if (!time || m_busy)
        co_return;
    const auto target = sentenceStart(*time, direct, window()->width() < 720);
    setBusy(true);
    const PageGuard guard(this);
    bool failed = false;
    try {
        if (!m_prepared) {
            co_await start();
            if (!guard)
                co_return;
        }
        co_await m_audio->seek(target);
        if (!guard)
            co_return;
        if (!m_playing) {
            co_await start();
            if (!guard)
                co_return;
        }
        m_position = target;
        syncHighlight();
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Playlist sentence: ") + describeError(std::current_exception());
        failed = true;
    }
    if (!guard)
        co_return;
    if (failed)
        notify(QStringLiteral("无法点播该句，请重试。"));
    setBusy(false);
}

void PlaylistScreen::setShowOriginal(bool on)
{
    m_originalShown = on && !m_items.isEmpty();
    if (m_originalShown) {
        if (!m_paragraphs.isEmpty())
            syncHighlight();
        else
            fireAndForget(refreshOriginal(), "playlist original text");
    }
    refresh();
}

QCoro::Task<void> PlaylistScreen::openTextPage(PlaylistItem entry)
{
    if (m_busy)
        co_return;
    setBusy(true);
    const PageGuard guard(this);
    bool failed = false;
    try {
        if (m_playing) {
            co_await m_audio->pause();
            if (!guard)
                co_return;
        }
        m_playing = false;
        refresh();
        const Json* unit = jsonMember(entry, "moduleElement");
        TicketPageRequest request;
        request.ticketPath = QStringLiteral("/api/v1/article/playlist-ticket");
        request.body = {{"moduleElementId", unit ? *unit : Json()}};
        request.openPath = QStringLiteral("/api/v1/article/open");
        request.title = QStringLiteral("课文原文");
        auto opened = openTicketPage(this, activeAuthToken(), std::move(request));
        co_await std::move(opened);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Playlist text page: ") + describeError(std::current_exception());
        failed = true;
    }
    if (!guard)
        co_return;
    // Playback stays paused when the page closes.
    if (failed)
        notify(QStringLiteral("无法打开课文，请重试。"));
    setBusy(false);
}

QCoro::Task<void> PlaylistScreen::openDownloads()
{
    if (!m_store || m_busy)
        co_return;
    setBusy(true);
    const PageGuard guard(this);
    bool failed = false;
    try {
        try {
            co_await m_audio->stop();
        } catch (...) {
            qDebug().noquote() << QStringLiteral("Playlist audio stop: ") + describeError(std::current_exception());
        }
        if (!guard)
            co_return;
        m_prepared = false;
        m_playing = false;
        refresh();
        Router* router = Router::of(this);
        if (!router)
            throw StateError(QStringLiteral("no router"));
        auto page = std::make_unique<DownloadManagerScreen>(*m_store, m_course, m_items, m_offline);
        auto closed = router->pushAndWait(std::move(page));
        co_await std::move(closed);
        if (!guard)
            co_return;
        if (m_offline) {
            co_await narrowToDownloaded();
            if (!guard)
                co_return;
        } else if (!m_items.isEmpty()) {
            updatePalette();
            refreshCover();
            fireAndForget(refreshOriginal(), "playlist original text");
        }
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Playlist downloads: ") + describeError(std::current_exception());
        failed = true;
    }
    if (!guard)
        co_return;
    if (failed)
        notify(QStringLiteral("下载管理操作失败。"));
    setBusy(false);
}

QCoro::Task<void> PlaylistScreen::narrowToDownloaded()
{
    m_items = PlaylistService::downloadedOnly(*m_store, m_course, m_items);
    m_index = 0;
    m_position = 0ms;
    m_duration = 0ms;
    clearOriginal();
    m_order.clearHistory();
    if (m_items.isEmpty()) {
        m_originalShown = false;
        m_message = QStringLiteral("没有已下载的课文。");
    }
    refresh();
    if (m_items.isEmpty())
        co_return;
    refreshCover();
    updatePalette();
    co_await refreshOriginal();
}

// ---------------------------------------------------------------------------------------------
// The page

void PlaylistScreen::buildPage()
{
    setAttribute(Qt::WA_StyledBackground, false);
    setStyleSheet(QString::fromLatin1(pageStyle));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // While the original text covers the page, going back closes it instead.
    const ListeningPageBar bar = ListeningPageBar::build(this, QStringLiteral("播放器"), foreground, [this] {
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
    connect(m_refresh, &QToolButton::clicked, this, [this] { fireAndForget(load(false), "playlist load"); });
    connect(m_downloads, &QToolButton::clicked, this, [this] { fireAndForget(openDownloads(), "playlist downloads"); });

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

    m_body->addWidget(buildPlayer());
    auto* blur = new QGraphicsBlurEffect(m_playerScroll);
    blur->setBlurRadius(36);
    blur->setEnabled(false);
    m_playerScroll->setGraphicsEffect(blur);

    m_panel = new OriginalTextPanel(this);
    m_panel->setVisible(false);
    m_panel->controls()->addLayout(buildSeekRow(m_panel, m_panelControls, QStringLiteral("panel")));
    m_panel->controls()->addLayout(buildPlayControls(m_panel, m_panelControls, QStringLiteral("panel")));
    connect(m_panel, &OriginalTextPanel::openPageRequested, this,
            [this] { fireAndForget(openTextPage(current()), "playlist text page"); });
    connect(m_panel, &OriginalTextPanel::closeRequested, this, [this] { setShowOriginal(false); });
    connect(m_panel, &OriginalTextPanel::translationToggled, this, [this](bool on) {
        m_showTranslation = on;
        m_panel->setShowTranslation(on);
    });
    connect(m_panel, &OriginalTextPanel::sentenceActivated, this, [this](int number) {
        const QList<Json> sentences = originalSentences(m_paragraphs);
        if (number >= 0 && number < sentences.size())
            fireAndForget(playSentence(sentences.at(number), true), "playlist sentence");
    });
}

QWidget* PlaylistScreen::buildPlayer()
{
    m_playerScroll = new QScrollArea(m_body);
    m_playerScroll->setObjectName(QStringLiteral("playerScroll"));
    m_playerScroll->setFrameShape(QFrame::NoFrame);
    m_playerScroll->setWidgetResizable(true);
    m_playerScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_playerScroll->viewport()->installEventFilter(this);

    auto* area = new QWidget;
    auto* centring = new QHBoxLayout(area);
    centring->setContentsMargins(units(this, 16), units(this, 16), units(this, 16), units(this, 16));
    m_playerColumn = new QWidget(area);
    m_playerColumn->setObjectName(QStringLiteral("playerColumn"));
    centring->addStretch(1);
    centring->addWidget(m_playerColumn);
    centring->addStretch(1);
    m_playerScroll->setWidget(area);

    auto* column = new QVBoxLayout(m_playerColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(units(this, 8));
    column->addStretch(1);

    m_cover = new PlaylistCover(m_playerColumn);
    column->addWidget(m_cover);

    column->addLayout(buildSeekRow(m_playerColumn, m_main, {}));

    m_counter = new QLabel(m_playerColumn);
    m_counter->setObjectName(QStringLiteral("itemCounter"));
    m_counter->setAlignment(Qt::AlignCenter);
    m_counter->setProperty("secondary", true);
    column->addWidget(m_counter);
    m_title = new QLabel(m_playerColumn);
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
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return button;
    };
    m_showList = rowButton(QStringLiteral("显示播放列表"), "showListButton", AppIcon::queueMusic);
    m_showOriginal = rowButton(QStringLiteral("显示原文"), "showOriginalButton", AppIcon::article);
    m_reverse = rowButton(QStringLiteral("倒序播放"), "reverseButton", AppIcon::swapVert);
    m_smartList = rowButton(QStringLiteral("AI生成列表"), "smartListButton", AppIcon::autoAwesome);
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
    connect(m_mute, &QToolButton::clicked, this, [this] { setVolume(0.0); });
    connect(m_volumeSlider, &QSlider::valueChanged, this, [this](int value) {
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
    connect(m_autoplayChip, &QPushButton::clicked, this, [this](bool on) { setAutoplay(on); });
    connect(m_repeatChip, &QPushButton::clicked, this, [this](bool on) { setRepeatOne(on); });
    connect(m_shuffleChip, &QPushButton::clicked, this, [this](bool on) { setShuffle(on); });
    return m_playerScroll;
}

QHBoxLayout* PlaylistScreen::buildSeekRow(QWidget* parent, Controls& controls, const QString& prefix)
{
    const auto named = [&prefix](const char* name) { return prefixedName(prefix, name); };
    auto* seekRow = new QHBoxLayout;
    seekRow->setSpacing(units(this, 10));
    controls.position = new QLabel(clockText(0ms), parent);
    controls.position->setObjectName(named("positionLabel"));
    controls.seek = new QSlider(Qt::Horizontal, parent);
    controls.seek->setObjectName(named("seekBar"));
    controls.seek->setRange(0, seekSteps);
    controls.duration = new QLabel(clockText(0ms), parent);
    controls.duration->setObjectName(named("durationLabel"));
    seekRow->addWidget(controls.position);
    seekRow->addWidget(controls.seek, 1);
    seekRow->addWidget(controls.duration);
    // Every move seeks at once; the shown position follows the player's own reports.
    connect(controls.seek, &QSlider::sliderMoved, this, [this](int value) {
        fireAndForget(m_audio->seek(seekPosition(m_duration, double(value) / seekSteps)), "playlist seek");
    });
    return seekRow;
}

QHBoxLayout* PlaylistScreen::buildPlayControls(QWidget* parent, Controls& controls, const QString& prefix)
{
    const auto control = [this, parent, &prefix](const QString& text, const char* name, AppIcon icon, int size) {
        auto* button = new QToolButton(parent);
        button->setObjectName(prefixedName(prefix, name));
        button->setText(text);
        button->setIcon(AppIcons::icon(icon, foreground));
        button->setIconSize(QSize(units(this, size), units(this, size)));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    auto* row = new QHBoxLayout;
    row->setSpacing(units(this, 8));
    controls.previous = control(QStringLiteral("上一首"), "previousButton", AppIcon::skipPrevious, 28);
    controls.previousSentence = control(QStringLiteral("上一句"), "previousSentenceButton", AppIcon::chevronLeft, 28);
    controls.play = control(QStringLiteral("播放"), "playButton", AppIcon::playArrow, 48);
    controls.nextSentence = control(QStringLiteral("下一句"), "nextSentenceButton", AppIcon::chevronRight, 28);
    controls.next = control(QStringLiteral("下一首"), "nextButton", AppIcon::skipNext, 28);
    row->addStretch(1);
    for (QToolButton* button :
         {controls.previous, controls.previousSentence, controls.play, controls.nextSentence, controls.next})
        row->addWidget(button, 0, Qt::AlignBottom);
    row->addStretch(1);
    connect(controls.previous, &QToolButton::clicked, this, [this] { fireAndForget(step(-1), "playlist previous"); });
    connect(controls.next, &QToolButton::clicked, this, [this] { fireAndForget(step(+1), "playlist next"); });
    connect(controls.play, &QToolButton::clicked, this, [this] { fireAndForget(toggle(), "playlist play"); });
    connect(controls.previousSentence, &QToolButton::clicked, this,
            [this] { fireAndForget(stepSentence(-1), "playlist previous sentence"); });
    connect(controls.nextSentence, &QToolButton::clicked, this,
            [this] { fireAndForget(stepSentence(+1), "playlist next sentence"); });
    return row;
}

void PlaylistScreen::refreshControls(const Controls& controls)
{
    controls.previous->setEnabled(!m_busy);
    controls.next->setEnabled(!m_busy);
    controls.play->setEnabled(!m_busy);
    controls.previousSentence->setEnabled(!m_busy && sentenceStep(m_timed, m_position, -1).has_value());
    controls.nextSentence->setEnabled(!m_busy && sentenceStep(m_timed, m_position, +1).has_value());
    controls.play->setText(m_playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
    controls.play->setIcon(AppIcons::icon(m_playing ? AppIcon::pause : AppIcon::playArrow, foreground));
    controls.position->setText(clockText(m_position));
    controls.duration->setText(clockText(m_duration));
    controls.seek->setEnabled(m_prepared && m_duration.count() != 0);
    if (!controls.seek->isSliderDown()) {
        const QSignalBlocker blocker(controls.seek);
        controls.seek->setValue(int(std::lround(seekFraction(m_position, m_duration) * seekSteps)));
    }
}

void PlaylistScreen::refresh()
{
    syncNavigationColor();
    m_refresh->setEnabled(!m_busy);
    m_downloads->setEnabled(m_store.has_value() && !m_busy && !m_items.isEmpty());

    QWidget* view = m_loading ? m_loadingView : (m_items.isEmpty() ? m_messageView : m_playerScroll);
    m_body->setCurrentWidget(view);
    m_messageLabel->setText(m_message);
    m_panel->setVisible(m_originalShown && !m_items.isEmpty());
    if (m_panel->isVisible()) {
        m_panel->setGeometry(rect());
        m_panel->raise();
    }
    if (auto* blur = qobject_cast<QGraphicsBlurEffect*>(m_playerScroll->graphicsEffect()))
        blur->setEnabled(m_panel->isVisible());
    if (m_items.isEmpty())
        return;

    m_title->setText(playlistText(current(), "name"));
    QString counter = QStringLiteral("%1 / %2").arg(m_index + 1).arg(m_items.size());
    if (m_store && m_store->downloaded(m_course, current()))
        counter += QStringLiteral(" · 已下载");
    m_counter->setText(counter);

    m_showList->setEnabled(!m_busy);
    m_showOriginal->setEnabled(true);
    m_showOriginal->setText(m_originalShown ? QStringLiteral("显示封面") : QStringLiteral("显示原文"));
    m_reverse->setEnabled(!m_busy);
    m_smartList->setEnabled(!m_busy && !m_offline);
    const bool reverseShown = !m_smart;
    if (m_reverse->isVisibleTo(m_playerColumn) != reverseShown || m_buttonGrid->isEmpty()) {
        m_reverse->setVisible(reverseShown);
        arrangePlayer();
    }

    m_panel->setTitle(playlistText(current(), "name"));
    m_panel->setOpenPageEnabled(!m_busy);

    m_rateLabel->setText(rateText(m_rate));
    m_mute->setIcon(AppIcons::icon(m_volume == 0.0 ? AppIcon::volumeOff : AppIcon::volumeUp, foreground));
    {
        const QSignalBlocker blocker(m_volumeSlider);
        m_volumeSlider->setValue(volumePercent(m_volume));
    }
    m_volumeLabel->setText(QString::number(volumePercent(m_volume)));
    m_autoplayChip->setChecked(m_autoplay);
    m_repeatChip->setChecked(m_order.repeatOne);
    m_shuffleChip->setChecked(m_order.shuffle);
    refreshProgress();
}

void PlaylistScreen::refreshProgress()
{
    refreshControls(m_main);
    refreshControls(m_panelControls);
}

void PlaylistScreen::refreshCover()
{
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
    if (m_offline || !isWebAddress(address)) {
        m_cover->setImage({});
        return;
    }
    if (m_covers.contains(address)) {
        m_cover->setImage(m_covers.value(address));
        return;
    }
    m_cover->setImage({});
    fireAndForget(fetchCover(address), "playlist cover");
}

QCoro::Task<void> PlaylistScreen::fetchCover(QString address)
{
    const int generation = m_coverGeneration;
    const PageGuard guard(this);
    QImage image;
    try {
        image = co_await fetchCoverImage(address);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Playlist cover: ") + describeError(std::current_exception());
    }
    if (!guard)
        co_return;
    // A cover that fails shows the headphones, and is not asked for again during this visit.
    m_covers.insert(address, image);
    if (generation == m_coverGeneration)
        m_cover->setImage(image);
}

void PlaylistScreen::arrangePlayer()
{
    const QWidget* viewport = m_playerScroll->viewport();
    const double u = unitOf(this);
    const double width = std::clamp(viewport->width() / u - 32, 0.0, 600.0);
    const double height = std::max(0.0, viewport->height() / u - 32);
    const auto pixels = [u](double n) { return int(std::lround(n * u)); };

    m_playerColumn->setFixedWidth(pixels(width));
    const double coverHeight = std::min(width * 9 / 16, std::clamp(0.4 * height, 160.0, 340.0));
    m_cover->setFixedSize(pixels(width), pixels(coverHeight));

    QList<QPushButton*> shown;
    for (QPushButton* button : std::as_const(m_rowButtons)) {
        m_buttonGrid->removeWidget(button);
        if (button != m_reverse || !m_smart)
            shown.append(button);
    }
    const int perLine = width >= 560 ? int(shown.size()) : 2;
    const double buttonWidth = (width - (perLine - 1) * 12) / perLine;
    for (int i = 0; i < shown.size(); ++i) {
        shown.at(i)->setFixedWidth(std::max(0, pixels(buttonWidth)));
        m_buttonGrid->addWidget(shown.at(i), i / perLine, i % perLine);
    }
}

bool PlaylistScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (m_playerScroll && watched == m_playerScroll->viewport() && event->type() == QEvent::Resize)
        arrangePlayer();
    return QWidget::eventFilter(watched, event);
}

QColor PlaylistScreen::bottomColor() const
{
    return mixedColor(m_palette->color(), coverBox, footBlend);
}

void PlaylistScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0.0, m_fade->color());
    gradient.setColorAt(1.0, mixedColor(m_fade->color(), coverBox, footBlend));
    painter.fillRect(rect(), gradient);
}

void PlaylistScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_panel)
        m_panel->setGeometry(rect());
}

void PlaylistScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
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
    if (navigator)
        active = !Navigator::isRemoved(this) && navigator->depth() > 0 && navigator->indexOf(this) == navigator->depth() - 1;
    else
        active = isVisible();
    const QColor color = bottomColor();
    if (active == m_navActive && m_navColor == color)
        return;
    m_navActive = active;
    m_navColor = color;
    // After the current frame, and only when nothing changed meanwhile.
    const QPointer<PlaylistScreen> self(this);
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
