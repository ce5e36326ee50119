#pragma once

#include "features/listening/models/radio_stations.h"

#include <QColor>
#include <QDialog>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
class QVariantAnimation;

namespace qv {

class CoverPalette;
class ListeningColorFade;
class ListeningAudio;
class RadioCover;

// "广播": the built-in live stations, one at a time, with the previous and next station, play or
// stop, the volume and the list of all stations by language. Every attempt to play has its own
// listening player, so a late answer of an abandoned attempt never touches the page. The page
// takes its colour from the station's logo.
class RadioScreen : public QWidget {
    Q_OBJECT
public:
    explicit RadioScreen(QWidget* parent = nullptr);
    ~RadioScreen() override;

    int index() const { return m_index; }
    bool connecting() const { return m_connecting; }
    bool playing() const { return m_playing; }
    const QString& status() const { return m_status; }
    double volume() const { return m_volume; }
    QColor pageColor() const;
    ListeningAudio* audio() const { return m_audio.get(); }

    // Plays the current station (when available and nothing is running).
    QCoro::Task<void> play();
    void stop();
    // Makes a station current and plays it when it is available.
    QCoro::Task<void> select(int index);
    void changeVolume(double volume);
    // Shows the list of stations; a chosen one is selected.
    QCoro::Task<void> showList();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const RadioStation& station() const;
    void refresh();
    void arrange();
    void updatePalette();
    static QCoro::Task<void> release(std::unique_ptr<ListeningAudio> audio);

    int m_index = 0;
    std::unique_ptr<ListeningAudio> m_audio;
    int m_playGeneration = 0;
    bool m_connecting = false;
    bool m_playing = false;
    QString m_status;
    double m_volume = 0.2;
    CoverPalette* m_palette = nullptr;
    std::unique_ptr<ListeningColorFade> m_fade;
    QHash<QString, QImage> m_logos;

    RadioCover* m_cover = nullptr;
    QLabel* m_place = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_listButton = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_playButton = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_mute = nullptr;
    QSlider* m_volumeSlider = nullptr;
    QLabel* m_volumeLabel = nullptr;
    QWidget* m_column = nullptr;
};

// "广播列表": every station under its language; a row's button closes the dialog with its place.
class RadioListDialog : public QDialog {
    Q_OBJECT
public:
    // `logos`: the logos already loaded, by address; the others are fetched for their rows.
    RadioListDialog(int current, bool playing, bool connecting, const QHash<QString, QImage>& logos,
                    QWidget* parent = nullptr);
    std::optional<int> chosen() const { return m_chosen; }

Q_SIGNALS:
    void logoLoaded(QString address, QImage logo);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::optional<int> m_chosen;
    QWidget* m_currentRow = nullptr;
    bool m_scrolled = false;
};

} // namespace qv
