/*
 * Creates a seek row and a row of buttons, keeps their widgets in a Controls set and writes the
 * page's state into such sets. Two sets exist, m_main and m_panelControls; their buttons call the
 * same methods, so either can drive playback. The state stays in the page's members, from which
 * refreshControls() works out every text, icon and enabled flag. Both rows of both sets must be
 * built before the first refreshProgress(), which uses the widgets without testing for null.
 */
#include "features/listening/screens/playlist_screen.h"

#include "core/async.h"
#include "core/audio/listening_audio.h"
#include "core/theme/app_icons.h"
#include "features/listening/screens/listening_page_bar.h"
#include "features/listening/screens/playlist_screen_common.h"
#include "core/ui/zoomed_length.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace qv {

using namespace std::chrono_literals;
using namespace playlist_common;

// The seek row and the play controls, built once on the player and once on the original-text
// panel, and brought up to date together.

namespace {

// The slider counts parts of the track instead of milliseconds, so its range never has to follow
// the duration: halfway through any track is 5000.
constexpr int seekSteps = 10000;

} // namespace

QHBoxLayout* PlaylistScreen::buildSeekRow(QWidget* parent, Controls& controls, const QString& prefix)
{
    // The prefix keeps the object names of the two sets apart. Capturing it by reference is
    // enough, as the lambda is used only during this call.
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
    // The stretch gives the slider all the width the two labels leave.
    seekRow->addWidget(controls.seek, 1);
    seekRow->addWidget(controls.duration);
    // Every move seeks at once; the shown position follows the player's own reports.
    connect(controls.seek, &QSlider::sliderMoved, this, [this](int value) {
        // sliderMoved reports the user dragging the handle, unlike valueChanged, which setValue()
        // causes too. A handle at 2500 passes on the fraction 0.25, a quarter of the track.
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
        setZoomedIconSize(button, size);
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
    // The play icon is larger than the others, 48 against 28, so aligning at the bottom keeps the
    // captions on one line.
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

// The set is const, but its widgets are not: only the pointers stay fixed.
void PlaylistScreen::refreshControls(const Controls& controls)
{
    controls.previous->setEnabled(!m_busy);
    controls.next->setEnabled(!m_busy);
    controls.play->setEnabled(!m_busy);
    // Asks the same question as stepSentence(), so the button is enabled only where a step has a
    // sentence to go to.
    controls.previousSentence->setEnabled(!m_busy && sentenceStep(m_timed, m_position, -1).has_value());
    controls.nextSentence->setEnabled(!m_busy && sentenceStep(m_timed, m_position, +1).has_value());
    controls.play->setText(m_playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
    controls.play->setIcon(AppIcons::icon(m_playing ? AppIcon::pause : AppIcon::playArrow, foreground));
    controls.position->setText(clockText(m_position));
    controls.duration->setText(clockText(m_duration));
    // A fraction of the track means nothing while no track is loaded or its length is still 0.
    controls.seek->setEnabled(m_prepared && m_duration.count() != 0);
    // A handle held by the user is left alone, as progress updates would otherwise pull it away in
    // mid-drag. When it is free, 30 s of a 120 s track gives 0.25 and the slider stands at 2500.
    if (!controls.seek->isSliderDown()) {
        const QSignalBlocker blocker(controls.seek);
        controls.seek->setValue(int(std::lround(seekFraction(m_position, m_duration) * seekSteps)));
    }
}

// Both sets are updated even while the panel is hidden, so it shows the right state as soon as it
// opens.
void PlaylistScreen::refreshProgress()
{
    refreshControls(m_main);
    refreshControls(m_panelControls);
}

} // namespace qv
