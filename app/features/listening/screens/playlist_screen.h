#pragma once

#include "core/storage/offline_store.h"
#include "features/listening/models/original_text.h"
#include "features/listening/models/playback_rules.h"
#include "features/listening/models/playlist.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRandomGenerator>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

namespace qv {

class CoverPalette;
class ListeningColorFade;
class ListeningAudio;
class OriginalTextPanel;
class PlaylistCover;
class PlaylistListDialog;

// The listening player: the learner's playlist, or the list the service makes from the learning
// records (the AI-made, "smart" list), played one item after another through the page's own
// listening player. The list is kept on the device; when the service cannot be reached the page
// falls back to the kept list, narrowed to the downloaded items. Pushed as a plain page onto the
// listening branch; the navigation bar takes the page's colour while it is on top.
class PlaylistScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlaylistScreen(QWidget* parent = nullptr);
    ~PlaylistScreen() override;

    // What the page shows, for its dialog and for tests.
    const QList<PlaylistItem>& items() const { return m_items; }
    int index() const { return m_index; }
    const QString& course() const { return m_course; }
    const QString& message() const { return m_message; }
    bool offline() const { return m_offline; }
    bool smart() const { return m_smart; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    bool playing() const { return m_playing; }
    bool prepared() const { return m_prepared; }
    bool autoplay() const { return m_autoplay; }
    bool repeatOne() const { return m_order.repeatOne; }
    bool shuffle() const { return m_order.shuffle; }
    double rate() const { return m_rate; }
    double volume() const { return m_volume; }
    bool hasStore() const { return m_store.has_value(); }
    const PlayOrder& playOrder() const { return m_order; }
    ListeningAudio& audio() const { return *m_audio; }
    // The colour of the page's foot, which the navigation bar takes.
    QColor bottomColor() const;
    // Tests replace the shuffle draws (n → 0..n-1).
    void setDraw(PlayOrder::Draw draw) { m_draw = std::move(draw); }

    // Loads the normal list (false) or the AI-made list (true).
    QCoro::Task<void> load(bool smart);
    // Makes an item current and starts it.
    QCoro::Task<void> select(int index);
    // The previous (-1) or next (+1) item under the repeat and shuffle rules.
    QCoro::Task<void> step(int direction);
    // Play or pause.
    QCoro::Task<void> toggle();
    // Changes the speed by `delta`.
    QCoro::Task<void> changeRate(double delta);
    void setVolume(double volume);
    void setAutoplay(bool on);
    void setRepeatOne(bool on);
    void setShuffle(bool on);
    // Reverses the visible normal list.
    QCoro::Task<void> reverse();
    // Shows the list dialog; completes when it has closed.
    QCoro::Task<void> showList();

    // The timed original text of the current item.
    const OriginalParagraphs& paragraphs() const { return m_paragraphs; }
    int highlighted() const { return m_highlighted; }
    const QString& originalMessage() const { return m_originalMessage; }
    bool showOriginal() const { return m_originalShown; }
    OriginalTextPanel* originalPanel() const { return m_panel; }
    // The colour taken from the current item's cover.
    QColor pageColor() const;
    // Loads the original text of the current item (the downloaded copy, else the service's).
    QCoro::Task<void> refreshOriginal();
    // Plays from just before a timed sentence (`direct`: a double tap on it).
    QCoro::Task<void> playSentence(Json sentence, bool direct = false);
    // "上一句" (-1) and "下一句" (+1).
    QCoro::Task<void> stepSentence(int direction);
    void setShowOriginal(bool on);
    // The service's full text page of an entry ("课文原文"), through a ticket; playback pauses.
    QCoro::Task<void> openTextPage(PlaylistItem entry);
    // The download manager over the player; the page is brought up to date when it closes.
    QCoro::Task<void> openDownloads();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PlaylistListDialog;

    void buildPage();
    QWidget* buildPlayer();
    void subscribe();
    void positionChanged(std::chrono::milliseconds position);
    void durationChanged(std::chrono::milliseconds duration);
    void playerCompleted();
    // The highlighted sentence from the position.
    void syncHighlight();
    void updatePalette();
    // A new current item: its cover, colour and original text.
    void currentChanged();
    void clearOriginal();
    QCoro::Task<void> narrowToDownloaded();

    // Plays the current item, or resumes it when its source is already loaded.
    QCoro::Task<void> start();
    // Stops the player for the next item, keeping the media slot, and starts the current item.
    QCoro::Task<void> restart();
    // Makes `items` the visible list in that order; online it first stores the order.
    QCoro::Task<void> order(QList<PlaylistItem> items);
    // The same; false (logged) when the service refused the order.
    QCoro::Task<bool> tryOrder(QList<PlaylistItem> items);
    static QString orderFailedText() { return QStringLiteral("排序失败，请刷新后重试。"); }
    // Takes an entry out of the visible list after the service removed it.
    QCoro::Task<void> removeFromVisibleList(PlaylistItem entry);
    QCoro::Task<void> removeEntry(PlaylistItem entry);
    void fallBackToCache(bool requested);
    // A start, pause or resume failed: the player is stopped and the user told.
    void playbackFailed(const QString& what, const std::exception_ptr& failure);
    void setBusy(bool busy);
    void notify(const QString& text);
    PlaylistItem current() const;
    void applyList(const Playlist& playlist);

    // Brings every control up to date with the state (the page's "build").
    void refresh();
    void refreshProgress();
    void refreshCover();
    void arrangePlayer();
    void syncNavigationColor();
    QCoro::Task<void> fetchCover(QString address);

    // State.
    std::optional<OfflineStore> m_store;
    bool m_offline = false;
    std::unique_ptr<ListeningAudio> m_audio;
    QList<QMetaObject::Connection> m_subscriptions;
    QRandomGenerator m_random;
    PlayOrder::Draw m_draw;
    PlayOrder m_order;
    QList<PlaylistItem> m_items;
    int m_index = 0;
    bool m_loading = true;
    bool m_busy = false;
    bool m_smart = false;
    bool m_playing = false;
    bool m_prepared = false;
    bool m_autoplay = true;
    QString m_course;
    QString m_message;
    double m_volume = 0.9;
    double m_rate = 1.0;
    std::chrono::milliseconds m_position{0};
    std::chrono::milliseconds m_duration{0};
    std::optional<QColor> m_navColor;
    bool m_navActive = false;
    CoverPalette* m_palette = nullptr;
    std::unique_ptr<ListeningColorFade> m_fade;
    OriginalParagraphs m_paragraphs;
    QList<TimedSentence> m_timed;
    int m_highlighted = -1;
    int m_originalGeneration = 0;
    QString m_originalMessage;
    bool m_originalShown = false;
    bool m_showTranslation = true;
    // Covers fetched from the network for this visit, by address; a null image for one that failed.
    QHash<QString, QImage> m_covers;
    int m_coverGeneration = 0;

    // Controls.
    QToolButton* m_downloads = nullptr;
    QToolButton* m_refresh = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_loadingView = nullptr;
    QWidget* m_messageView = nullptr;
    QLabel* m_messageLabel = nullptr;
    QPushButton* m_retry = nullptr;
    QScrollArea* m_playerScroll = nullptr;
    QWidget* m_playerColumn = nullptr;
    PlaylistCover* m_cover = nullptr;
    // The seek row and the play controls, on the player and again on the original-text panel.
    struct Controls {
        QLabel* position = nullptr;
        QSlider* seek = nullptr;
        QLabel* duration = nullptr;
        QToolButton* previous = nullptr;
        QToolButton* previousSentence = nullptr;
        QToolButton* play = nullptr;
        QToolButton* nextSentence = nullptr;
        QToolButton* next = nullptr;
    };
    QHBoxLayout* buildSeekRow(QWidget* parent, Controls& controls, const QString& prefix);
    QHBoxLayout* buildPlayControls(QWidget* parent, Controls& controls, const QString& prefix);
    void refreshControls(const Controls& controls);
    Controls m_main;
    Controls m_panelControls;
    OriginalTextPanel* m_panel = nullptr;
    QLabel* m_counter = nullptr;
    QLabel* m_title = nullptr;
    QGridLayout* m_buttonGrid = nullptr;
    QList<QPushButton*> m_rowButtons;
    QPushButton* m_showList = nullptr;
    QPushButton* m_showOriginal = nullptr;
    QPushButton* m_reverse = nullptr;
    QPushButton* m_smartList = nullptr;
    QToolButton* m_slower = nullptr;
    QLabel* m_rateLabel = nullptr;
    QToolButton* m_faster = nullptr;
    QToolButton* m_mute = nullptr;
    QSlider* m_volumeSlider = nullptr;
    QLabel* m_volumeLabel = nullptr;
    QPushButton* m_autoplayChip = nullptr;
    QPushButton* m_repeatChip = nullptr;
    QPushButton* m_shuffleChip = nullptr;
    bool m_subscribedToNavigator = false;
};

} // namespace qv
