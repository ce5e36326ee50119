/*
 * Plays live radio stations one at a time on a page tinted by the station's cover, with a dialog
 * for picking another station. The page keeps its state in a station index, a connecting flag, a
 * playing flag, a status text and a volume, and refresh() copies all of it into the widgets after
 * a change. Changing station runs through select(), which stops the old player, moves the index,
 * restarts the palette and then awaits play(). Because play() suspends while the stream connects,
 * a generation counter marks each attempt, and stop() raises it so that an overtaken attempt
 * leaves without touching newer state. Logos found by the palette or by the dialog's rows meet in
 * one cache keyed by address, which later covers are drawn from.
 */
#include "features/listening/screens/radio_screen.h"

#include "core/async.h"
#include "core/audio/audio_urls.h"
#include "core/audio/listening_audio.h"
#include "core/errors.h"
#include "core/routing/page_guard.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/await_dialog.h"
#include "core/ui/plain_text.h"
#include "features/listening/controllers/cover_palette.h"
#include "features/listening/models/cover_color.h"
#include "features/listening/screens/listening_page_bar.h"
#include "core/ui/zoomed_length.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace qv {

using namespace std::chrono_literals;

namespace {

// Longest wait for a stream to start before play() reports a timeout.
constexpr auto startLimit = 25s;
const QColor textColor(0xFFEDF2F5);
const QColor footTarget(0xFF344653);

// Turns a length designed at the base font size into pixels for this widget's font, so sizes grow
// with the text. A length equal to baseFontPixels comes out as exactly one em.
int units(const QWidget* widget, double n)
{
    return AppTheme::em(widget, n / AppTheme::baseFontPixels);
}

// The radio's own dark colours over the app's theme.
const char* const pageStyle = R"QSS(
#radioScreen QLabel { color: #EDF2F5; }
#radioScreen QToolButton { color: #EDF2F5; }
#radioScreen QToolButton:disabled { color: rgba(237, 242, 245, 0.38); }
#radioScreen QToolButton#radioPlayButton { background: #C3D6E1; border-radius: %1px; }
#radioScreen QToolButton#radioPlayButton:disabled { background: rgba(195, 214, 225, 0.38); }
#radioScreen QToolButton#radioPreviousButton, #radioScreen QToolButton#radioNextButton { border: 1px solid rgba(237, 242, 245, 0.5); border-radius: %2px; }
#radioScreen QPushButton { background: transparent; color: #C3D6E1; border: 1px solid #C3D6E1; }
#radioScreen QScrollArea, #radioScreen QScrollArea > QWidget > QWidget { background: transparent; }
)QSS";

} // namespace

// A station's cover: its logo fitted inside, or its name on the name-box colour.
class RadioCover : public QWidget {
public:
    explicit RadioCover(QWidget* parent)
        : QWidget(parent)
    {
    }

    // Hides QWidget::show() for this class. Station name, box colour and logo are replaced
    // together, so a null logo brings back the name box of the new station instead of leaving the
    // old picture.
    void show(const RadioStation& station, const QImage& logo)
    {
        m_name = station.name;
        m_box = station.nameBoxColor();
        m_logo = logo;
        update();
    }
    // Swaps in a logo that arrived late and keeps the name and box colour given to show().
    void showLogo(const QImage& logo)
    {
        m_logo = logo;
        update();
    }
    bool showsLogo() const { return !m_logo.isNull(); }
    QColor boxColor() const { return m_box; }

protected:
    // Draws either the logo or the name box, both clipped to the same rounded shape. A 200x100
    // logo in a 64x48 cover is scaled to 64x32 and starts 8 pixels from the top, leaving the
    // strips above and below unpainted.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath shape;
        // The radius is capped at a quarter of the shorter side so small covers don't turn into
        // pills: a 48 pixel side gives 12, a 32 pixel side gives 8.
        const qreal radius = std::min<qreal>(12, std::min(width(), height()) / 4.0);
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        painter.setClipPath(shape);
        if (!m_logo.isNull()) {
            const QSizeF fitted = QSizeF(m_logo.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted),
                              m_logo);
            return;
        }
        painter.fillPath(shape, m_box);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        // An eighth of the shorter side, but at least 9 pixels to stay readable: 360 gives 45,
        // while 48 would give 6 and is raised to 9.
        font.setPixelSize(std::max(9, std::min(width(), height()) / 8));
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(rect().adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap, m_name);
    }

private:
    QString m_name;
    QColor m_box;
    QImage m_logo;
};

namespace {

// A row's logo in the station list; the name box stays when it cannot be loaded.
QCoro::Task<void> fetchRowLogo(QPointer<RadioListDialog> dialog, QPointer<RadioCover> cover, QString address)
{
    // The dialog may be closed during the download, so both widgets are held by QPointer and
    // tested again after the await. The address is taken by value because the coroutine outlives
    // the caller's string.
    QImage logo;
    try {
        logo = co_await fetchCoverImage(address);
    } catch (...) {
        co_return;
    }
    if (!dialog || !cover || logo.isNull())
        co_return;
    cover->showLogo(logo);
    // Passes the logo on to whoever opened the dialog; showList() stores it under this address so
    // that the next list needs no download.
    Q_EMIT dialog->logoLoaded(address, logo);
}

} // namespace

RadioScreen::RadioScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("radioScreen"));
    setDarkLook(this, true);
    // The radii 24 and 18 are half of the 48 and 36 pixel sides of the round buttons below, which
    // makes their backgrounds circles.
    setStyleSheet(QString::fromLatin1(pageStyle).arg(units(this, 24)).arg(units(this, 18)));
    m_palette = new CoverPalette(this);
    // Must exist before updatePalette() runs at the end of the constructor, since colorChanged
    // feeds it and paintEvent() reads it.
    m_fade = std::make_unique<ListeningColorFade>(this, QColor(defaultCoverColor));
    connect(m_palette, &CoverPalette::colorChanged, this, [this](QColor color) {
        m_fade->fadeTo(color);
    });
    // The image goes into the cache first, because refresh() looks the cover up there by the
    // station's logo address.
    connect(m_palette, &CoverPalette::coverLoaded, this, [this](const QString& address, const QImage& image) {
        m_logos.insert(address, image);
        refresh();
    });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const ListeningPageBar bar = ListeningPageBar::build(this, QStringLiteral("广播"), textColor);
    outer->addWidget(bar.bar);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* area = new QWidget;
    auto* centring = new QHBoxLayout(area);
    // These margins are counted again in arrange(), where 24 on each side appears as 48. Change
    // both together.
    centring->setContentsMargins(units(this, 24), units(this, 24), units(this, 24), units(this, 24));
    m_column = new QWidget(area);
    // The same 472 limits the cover's width in arrange().
    m_column->setMaximumWidth(units(this, 472));
    centring->addStretch(1);
    // With a stretch of 100 against 1 on either side, the column takes nearly the whole width
    // until it reaches its maximum; after that the side stretches share the rest and keep it
    // centred.
    centring->addWidget(m_column, 100);
    centring->addStretch(1);
    scroll->setWidget(area);
    outer->addWidget(scroll, 1);

    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(units(this, 10));
    column->addStretch(1);
    m_cover = new RadioCover(m_column);
    m_cover->setObjectName(QStringLiteral("radioCover"));
    column->addWidget(m_cover, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_place = new QLabel(m_column);
    m_place->setObjectName(QStringLiteral("stationPlace"));
    m_place->setAlignment(Qt::AlignCenter);
    column->addWidget(m_place);
    m_name = new QLabel(m_column);
    m_name->setObjectName(QStringLiteral("stationName"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setWordWrap(true);
    setTextStyle(m_name, TextStyle::headline);
    column->addWidget(m_name);
    m_statusLabel = new QLabel(m_column);
    m_statusLabel->setObjectName(QStringLiteral("stationStatus"));
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setWordWrap(true);
    column->addWidget(m_statusLabel);
    column->addStretch(1);
    m_listButton = new QPushButton(QStringLiteral("显示广播列表"), m_column);
    m_listButton->setObjectName(QStringLiteral("stationListButton"));
    m_listButton->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_listButton, 0, Qt::AlignHCenter);
    connect(m_listButton, &QPushButton::clicked, this, [this] { fireAndForget(showList(), "radio list"); });
    column->addStretch(1);

    // Builds one round control whose icon takes two thirds of its side: 36 gives 24 and 48 gives
    // 32. The object name has to match the selectors in pageStyle, or the button loses its
    // background or border.
    const auto round = [this](AppIcon icon, const QString& tip, const char* name, int side, QColor color) {
        auto* button = listeningIconButton(m_column, icon, tip, color, side * 2 / 3);
        button->setObjectName(QLatin1String(name));
        followZoom(button, [button, side] { button->setFixedSize(zoomed(QSize(side, side))); });
        return button;
    };
    auto* controls = new QHBoxLayout;
    controls->setSpacing(units(this, 20));
    m_previous = round(AppIcon::skipPrevious, QStringLiteral("上一个电台"), "radioPreviousButton", 36, textColor);
    m_playButton = round(AppIcon::playArrow, QStringLiteral("播放"), "radioPlayButton", 48, QColor(0xFF263746));
    m_next = round(AppIcon::skipNext, QStringLiteral("下一个电台"), "radioNextButton", 36, textColor);
    controls->addStretch(1);
    controls->addWidget(m_previous, 0, Qt::AlignVCenter);
    controls->addWidget(m_playButton, 0, Qt::AlignVCenter);
    controls->addWidget(m_next, 0, Qt::AlignVCenter);
    controls->addStretch(1);
    column->addLayout(controls);
    const int count = int(radioStations().size());
    // Adding count before the modulo keeps the result from going negative, as C++ would give -1
    // for -1 % count. With 5 stations, index 0 steps back to 4, and the next button takes 4 on to
    // 0.
    connect(m_previous, &QToolButton::clicked, this,
            [this, count] { fireAndForget(select((m_index + count - 1) % count), "radio previous"); });
    connect(m_next, &QToolButton::clicked, this, [this, count] { fireAndForget(select((m_index + 1) % count), "radio next"); });
    // While a connection is still being made the button already acts as stop, so a slow start can
    // be cancelled.
    connect(m_playButton, &QToolButton::clicked, this, [this] {
        if (m_playing || m_connecting)
            stop();
        else
            fireAndForget(play(), "radio play");
    });

    const ListeningVolumeRow volume = ListeningVolumeRow::build(m_column, QStringLiteral("radio"), textColor);
    m_mute = volume.mute;
    m_volumeSlider = volume.slider;
    m_volumeLabel = volume.label;
    column->addLayout(volume.row);
    column->addStretch(1);
    // The speaker sets the volume to 0; it does not toggle.
    connect(m_mute, &QToolButton::clicked, this, [this] { changeVolume(0.0); });
    // Compares whole percentages, so a slider value that already matches m_volume causes no second
    // change. With a volume of 0.40, a value of 40 is ignored and 41 sets 0.41.
    connect(m_volumeSlider, &QSlider::valueChanged, this, [this](int value) {
        if (int(std::lround(m_volume * 100)) != value)
            changeVolume(value / 100.0);
    });

    updatePalette();
    refresh();
}

RadioScreen::~RadioScreen()
{
    // Outdates an attempt still suspended in play(). The player is then moved into release(),
    // which uses only its own argument and can therefore finish after the page is gone.
    ++m_playGeneration;
    m_palette->cancel();
    if (m_audio)
        fireAndForget(release(std::move(m_audio)), "radio player release");
}

const RadioStation& RadioScreen::station() const
{
    // at() requires a valid index; select() keeps m_index within the list by clamping.
    return radioStations().at(m_index);
}

QColor RadioScreen::pageColor() const
{
    return m_palette->color();
}

// Connects to the current station and returns at once if it is unavailable or a stream is already
// connecting or running. A player exists in m_audio just while one of the two flags is set,
// because stop() clears the flags and takes the player together. That is why a new player can be
// assigned here without releasing an old one.
QCoro::Task<void> RadioScreen::play()
{
    const RadioStation current = station();
    if (!current.available() || m_connecting || m_playing)
        co_return;
    // This number belongs to this attempt alone. If it is 4 and stop() raises the counter to 5
    // during an await, the attempt sees the mismatch on resuming and returns without changing
    // anything.
    const int generation = ++m_playGeneration;
    m_audio = std::make_unique<ListeningAudio>();
    ListeningAudio* audio = m_audio.get();
    m_connecting = true;
    m_status = QStringLiteral("正在连接直播…");
    refresh();
    const PageGuard guard(this);
    // The guard is tested first, so the counter is not read through a page that no longer exists.
    // Repeat this check after each await and before using any member.
    const auto current_ = [&] { return guard && generation == m_playGeneration; };
    bool timedOut = false;
    bool failed = false;
    try {
        // Set before the stream starts so that the first sound already has the slider's level.
        // Changes made while connecting reach the player through changeVolume(), as m_audio is
        // already set.
        co_await audio->setVolume(m_volume);
        if (!current_())
            co_return;
        auto start = withTimeout(audio->play(normalizeAudioUrl(current.streamAddress()), current.logoAddress(), true,
                                             current.name),
                                 startLimit);
        const bool started = co_await std::move(start);
        if (!current_())
            co_return;
        // A false result is taken as the time limit running out; other failures arrive as
        // exceptions. The two lead to different messages below.
        if (!started) {
            timedOut = true;
            failed = true;
        }
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Radio start: ") + describeError(std::current_exception());
        failed = true;
    }
    if (!current_())
        co_return;
    if (failed) {
        // stop() releases the player but also clears the status and redraws, so the message has to
        // be set afterwards and shown with a second refresh().
        stop();
        m_status = timedOut ? QStringLiteral("直播连接超时，请重试或切换电台。")
                            : QStringLiteral("直播连接失败，请稍后重试或切换电台。");
        refresh();
        co_return;
    }
    m_connecting = false;
    m_playing = true;
    m_status.clear();
    // The player is the sender, so the connection ends with it. The captured generation also
    // discards an end reported by a player that stop() has already retired but that is still being
    // disposed of.
    connect(audio, &ListeningAudio::onPlayerComplete, this, [this, generation] {
        if (!isVisible() || generation != m_playGeneration)
            return;
        stop();
        m_status = QStringLiteral("直播已结束，请重试或切换电台。");
        refresh();
    });
    refresh();
}

// Ends playback or a pending connection, and does no harm when nothing runs. The player is taken
// out of m_audio and the state cleared before the release begins, so a new play() can start
// without waiting for the old player to be disposed of. It also wipes the status, so callers set
// their message after it.
void RadioScreen::stop()
{
    ++m_playGeneration;
    std::unique_ptr<ListeningAudio> old = std::move(m_audio);
    m_playing = false;
    m_connecting = false;
    m_status.clear();
    refresh();
    if (old)
        fireAndForget(release(std::move(old)), "radio player release");
}

// Takes ownership for the time dispose() needs: the player lives in the coroutine's frame and is
// destroyed when the coroutine ends, whether or not dispose() throws.
QCoro::Task<void> RadioScreen::release(std::unique_ptr<ListeningAudio> audio)
{
    try {
        co_await audio->dispose();
    } catch (...) {
        // A player that cannot be released is left to its owner's end.
    }
}

// Switches to another station and starts it if it can be played. Choosing the station already
// playing restarts it, since stop() runs in every case.
QCoro::Task<void> RadioScreen::select(int index)
{
    stop();
    const PageGuard guard(this);
    if (!guard)
        co_return;
    // Out-of-range indexes are pulled to the nearest end: with 10 stations, 12 becomes 9 and -1
    // becomes 0.
    m_index = std::clamp(index, 0, int(radioStations().size()) - 1);
    // An unavailable station shows its reason here and stays silent. The line must follow stop(),
    // which would erase the text.
    m_status = station().unavailable.value_or(QString());
    refresh();
    updatePalette();
    if (station().available())
        co_await play();
}

// Stores the volume even without a player; the next play() applies it. Values outside 0 to 1 are
// clamped, so 1.2 becomes 1.0.
void RadioScreen::changeVolume(double volume)
{
    m_volume = std::clamp(volume, 0.0, 1.0);
    refresh();
    if (m_audio)
        fireAndForget(m_audio->setVolume(m_volume), "radio volume");
}

// Has to follow each change of m_index, or the page keeps the previous station's tint. The results
// come back through the colorChanged and coverLoaded connections made in the constructor.
void RadioScreen::updatePalette()
{
    const RadioStation& current = station();
    // Without a logo the page takes the tint of the name box.
    m_palette->start(current.logoAddress(), std::nullopt, true, playerTint(current.nameBoxColor()));
}

QCoro::Task<void> RadioScreen::showList()
{
    const QPointer<QWidget> self(this);
    // The dialog gets the state as it is now; its highlighted row and state text do not follow
    // later changes on the page.
    auto dialog = std::make_unique<RadioListDialog>(m_index, m_playing, m_connecting, m_logos);
    QPointer<RadioListDialog> list = dialog.get();
    connect(list, &RadioListDialog::logoLoaded, this,
            [this](const QString& address, const QImage& logo) { m_logos.insert(address, logo); });
    QPointer<QDialog> open = openDialogOver(this, std::move(dialog));
    std::optional<int> chosen;
    // Copies the choice out while the dialog still exists, as it may be gone once the await
    // returns. The reference to chosen is valid because the variable lives in this coroutine's
    // frame, which is kept while it is suspended.
    connect(list, &RadioListDialog::finished, this, [list, &chosen] {
        if (list)
            chosen = list->chosen();
    });
    co_await dialogFinished(open);
    // Closing the list without a choice leaves the current stream running.
    if (!self || !chosen)
        co_return;
    co_await select(*chosen);
}

// Rewrites the widgets from the members and changes no state, so it can be called at any time. A
// logo missing from the cache yields a null image, which makes the cover draw the station's name.
void RadioScreen::refresh()
{
    const RadioStation& current = station();
    m_cover->show(current, m_logos.value(current.logoAddress()));
    m_place->setText(QStringLiteral("%1 / %2").arg(m_index + 1).arg(radioStations().size()));
    m_name->setText(current.name);
    m_statusLabel->setText(m_status);
    const bool running = m_connecting || m_playing;
    m_playButton->setEnabled(current.available());
    m_playButton->setIcon(AppIcons::icon(running ? AppIcon::pause : AppIcon::playArrow, QColor(0xFF263746)));
    setPlainToolTip(m_playButton, running ? QStringLiteral("停止") : QStringLiteral("播放"));
    m_mute->setIcon(AppIcons::icon(m_volume == 0.0 ? AppIcon::volumeOff : AppIcon::volumeUp, textColor));
    {
        // Without the blocker, setValue() would emit valueChanged and enter the volume handler in
        // the middle of a redraw.
        const QSignalBlocker blocker(m_volumeSlider);
        m_volumeSlider->setValue(int(std::lround(m_volume * 100)));
    }
    m_volumeLabel->setText(QString::number(std::lround(m_volume * 100)));
}

// Sizes the square cover in design units and converts back to pixels at the end. At a unit of 1,
// an 800x700 page has 604 of free height, 40 % of which is 241.6, so the side becomes 241. A
// 300x1000 page would reach the cap of 360 but has only 252 of free width, and the width wins,
// even below the minimum of 100.
void RadioScreen::arrange()
{
    const double unit = double(AppTheme::em(this, 1.0)) / AppTheme::baseFontPixels;
    const double freeHeight = std::max(0.0, height() / unit - 48 - 48);
    const double freeWidth = std::clamp(width() / unit - 48, 0.0, 472.0);
    const double side = std::min(std::clamp(0.4 * freeHeight, 100.0, 360.0), freeWidth);
    m_cover->setFixedSize(int(side * unit), int(side * unit));
}

void RadioScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void RadioScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0.0, m_fade->color());
    gradient.setColorAt(1.0, mixedColor(m_fade->color(), footTarget, 0.28));
    painter.fillRect(rect(), gradient);
}

// ---------------------------------------------------------------------------------------------

RadioListDialog::RadioListDialog(int current, bool playing, bool connecting, const QHash<QString, QImage>& logos,
                                 QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("radioListDialog"));
    setWindowTitle(QStringLiteral("广播列表"));
    setFixedWidth(units(this, 520));
    auto* column = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("广播列表"), this);
    setTextStyle(heading, TextStyle::title);
    column->addWidget(heading);
    auto* scroll = new QScrollArea(this);
    // showEvent() finds the scroll area by this name.
    scroll->setObjectName(QStringLiteral("stationScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(units(this, 420));
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setSpacing(units(this, 4));
    const QList<RadioStation>& stations = radioStations();
    for (int i = 0; i < stations.size(); ++i) {
        const RadioStation& station = stations.at(i);
        // A heading appears wherever the language differs from the row before, so the station list
        // must be grouped by language; the order A, B, A would print A twice. Testing i == 0 first
        // keeps at(i - 1) from being called with -1.
        if (i == 0 || station.language != stations.at(i - 1).language) {
            auto* language = new QLabel(station.language, body);
            QFont bold = language->font();
            bold.setBold(true);
            language->setFont(bold);
            rows->addWidget(language);
        }
        auto* row = new QWidget(body);
        row->setObjectName(QStringLiteral("stationRow%1").arg(i));
        row->setAttribute(Qt::WA_StyledBackground, true);
        if (i == current) {
            // Selecting by object name limits the tint to the row itself; a bare QWidget rule
            // would also colour the labels and button inside it.
            row->setStyleSheet(QStringLiteral("QWidget#%1 { background: rgba(80, 153, 167, 0.16); border-radius: 8px; }")
                                   .arg(row->objectName()));
            m_currentRow = row;
        }
        auto* line = new QHBoxLayout(row);
        auto* cover = new RadioCover(row);
        cover->setObjectName(QStringLiteral("stationCover"));
        followZoom(cover, [cover] { cover->setFixedSize(zoomed(QSize(64, 48))); });
        const QString logo = station.logoAddress();
        cover->show(station, logos.value(logo));
        // Downloads only logos that have an address and were not in the cache handed over by the
        // page. The row shows its name box meanwhile.
        if (!logo.isEmpty() && !cover->showsLogo())
            fireAndForget(fetchRowLogo(this, cover, logo), "station logo");
        line->addWidget(cover);
        auto* texts = new QVBoxLayout;
        auto* name = new QLabel(station.name, row);
        name->setTextFormat(Qt::PlainText);
        texts->addWidget(name);
        if (i == current) {
            auto* state = new QLabel(playing ? QStringLiteral("正在播放")
                                             : (connecting ? QStringLiteral("正在连接…") : QStringLiteral("当前电台")),
                                     row);
            state->setObjectName(QStringLiteral("currentStationState"));
            texts->addWidget(state);
        }
        line->addLayout(texts, 1);
        // For an unavailable station the button carries the reason as its text and is disabled, so
        // m_chosen can't be set to it from here.
        auto* choose = new QPushButton(station.unavailable.value_or(QStringLiteral("播放")), row);
        choose->setObjectName(QStringLiteral("chooseStation"));
        setButtonStyle(choose, ButtonStyle::text);
        choose->setEnabled(!station.unavailable);
        line->addWidget(choose);
        connect(choose, &QPushButton::clicked, this, [this, i] {
            // Set before accept(), because accept() emits finished and showList() reads the choice
            // in that signal.
            m_chosen = i;
            accept();
        });
        rows->addWidget(row);
        auto* divider = new QFrame(body);
        divider->setFrameShape(QFrame::HLine);
        rows->addWidget(divider);
    }
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    setButtonStyle(close, ButtonStyle::text);
    column->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Scrolls to the current station on the first show only, so a later show keeps the position the
// user left.
void RadioListDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_scrolled)
        return;
    m_scrolled = true;
    const QPointer<RadioListDialog> self(this);
    // After the first frame: the current station at 35 % of the visible height.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_currentRow)
            return;
        auto* scroll = self->findChild<QScrollArea*>(QStringLiteral("stationScroll"));
        // The row's y counts from the top of the scrolled body. With y at 900 and a viewport of
        // 400 the bar goes to 760; a row at 100 would give -40 and is held at 0. The scroll bar
        // itself limits the value at the lower end of the list.
        const int y = self->m_currentRow->y() - int(0.35 * scroll->viewport()->height());
        scroll->verticalScrollBar()->setValue(std::max(0, y));
    });
}

} // namespace qv
