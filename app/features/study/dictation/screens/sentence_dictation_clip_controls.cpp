/*
 * Builds the row of clip buttons, the speed control and the two lines below them, and keeps their
 * texts and enabled states in step with the clip and the controller. Clicks and slider moves go
 * out to m_clip, to a callback or to a coroutine. What comes back is shown by refreshClipControls,
 * which reads the state anew on each call and stores nothing. The slider position is the
 * exception: showSpeed sets it, not the refresh. The builder runs before there is a controller, so
 * its handlers look up their targets only when they fire.
 */
#include "features/study/dictation/screens/sentence_dictation_preview.h"

#include "core/async.h"
#include "features/study/dictation/controllers/dictation_clip.h"
#include "features/study/dictation/controllers/dictation_clip_rules.h"
#include "features/study/dictation/screens/dictation_screen_look.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <cmath>

namespace qv {

using dictation_look::makeButton;
using dictation_look::makeLabel;

namespace {
constexpr int maxClipRowWidth = 820;
// The slider counts whole steps, so the top speed follows from the three constants: 0.25 + 25 *
// 0.05 = 1.5. Change them together, as the slider handler and showSpeed convert in opposite
// directions with the same two values.
constexpr int sliderSteps = 25; // 0.25 to 1.5 in steps of 0.05
constexpr double minSpeed = 0.25;
constexpr double speedStep = 0.05;
} // namespace

void SentenceDictationPreview::buildClipControls(QBoxLayout* body)
{
    auto* clipHolder = new QWidget(m_sentenceBody);
    clipHolder->setMaximumWidth(maxClipRowWidth);
    auto* clipRow = new QHBoxLayout(clipHolder);
    clipRow->setContentsMargins(0, 0, 0, 0);
    m_startButton = makeButton(QStringLiteral("◀ 开头提前 0.5 秒"), QStringLiteral("plain"), clipHolder);
    // Made without a text, as is the speed button below; refreshClipControls fills both in.
    m_playButton = makeButton(QString(), QStringLiteral("primary"), clipHolder);
    m_playButton->setObjectName(QStringLiteral("playButton"));
    m_endButton = makeButton(QStringLiteral("结尾延后 0.5 秒 ▶"), QStringLiteral("plain"), clipHolder);
    for (QPushButton* b : {m_startButton, m_playButton, m_endButton}) {
        // Three equal thirds of the row, whatever their texts.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        clipRow->addWidget(b, 1);
    }
    body->addWidget(clipHolder);

    auto* controls = new QWidget(m_sentenceBody);
    m_controlsLayout = new QBoxLayout(QBoxLayout::LeftToRight, controls);
    m_controlsLayout->setContentsMargins(0, 0, 0, 0);
    m_skipButton = makeButton(QStringLiteral("先做单词卡片"), QStringLiteral("plain"), controls);
    auto* speed = new QWidget(controls);
    auto* speedRow = new QHBoxLayout(speed);
    speedRow->setContentsMargins(0, 0, 0, 0);
    speedRow->addWidget(makeLabel(QStringLiteral("语速"), QStringLiteral("speedLabel"), speed), 0);
    m_speedSlider = new QSlider(Qt::Horizontal, speed);
    m_speedSlider->setRange(0, sliderSteps);
    // A click or drag on the slider leaves the keyboard focus where it was, so the learner can go
    // on typing the answer.
    m_speedSlider->setFocusPolicy(Qt::NoFocus);
    m_speedSlider->setMinimumWidth(120);
    m_speedButton = makeButton(QString(), QStringLiteral("small"), speed);
    m_speedButton->setObjectName(QStringLiteral("speedButton"));
    speedRow->addWidget(m_speedSlider, 1);
    speedRow->addWidget(m_speedButton, 0);
    m_originalButton = makeButton(QStringLiteral("显示原文"), QStringLiteral("plain"), controls);
    m_originalButton->setObjectName(QStringLiteral("originalButton"));
    m_controlsLayout->addWidget(m_skipButton);
    m_controlsLayout->addWidget(speed, 1);
    m_controlsLayout->addWidget(m_originalButton);
    body->addWidget(controls);

    m_extras = makeLabel(QString(), QStringLiteral("extras"), m_sentenceBody);
    body->addWidget(m_extras);
    m_audioError = makeLabel(QString(), QStringLiteral("audioError"), m_sentenceBody);
    body->addWidget(m_audioError);

    connect(m_startButton, &QPushButton::clicked, this, [this] { adjust(true); });
    connect(m_endButton, &QPushButton::clicked, this, [this] { adjust(false); });
    connect(m_playButton, &QPushButton::clicked, this, &SentenceDictationPreview::toggleAudio);
    connect(m_skipButton, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onSkip)
            m_callbacks.onSkip();
    });
    // Connected after setRange, so building the slider sends no speed to the clip. Step 11, for
    // example, gives 0.25 + 0.05 * 11 = 0.8.
    connect(m_speedSlider, &QSlider::valueChanged, this,
            [this](int value) { m_clip->setSpeed(minSpeed + speedStep * value); });
    // Back to normal speed. The slider does not follow the clip by itself, so it is moved here as
    // well, to step 15.
    connect(m_speedButton, &QPushButton::clicked, this, [this] {
        m_clip->setSpeed(1.0);
        showSpeed(1.0);
    });
    connect(m_originalButton, &QPushButton::clicked, this,
            [this] { fireAndForget(openOriginal(), "dictation source text"); });
}

// Moves the slider to a speed that was set elsewhere. Its signals are blocked because valueChanged
// would send the rounded step back as a new speed: 0.87 gives 12.4, so step 12, which would return
// as 0.85.
void SentenceDictationPreview::showSpeed(double speed)
{
    m_speedSlider->blockSignals(true);
    // Rounded, not cut off, since the division can land just under a whole number. QSlider keeps
    // the value in its range, so a speed above 1.5 shows as the last step.
    m_speedSlider->setValue(int(std::lround((speed - minSpeed) / speedStep)));
    m_speedSlider->blockSignals(false);
}

// Called by refresh only once it has found a controller and a current sentence, which is why
// m_controller is used here without a check.
void SentenceDictationPreview::refreshClipControls()
{
    SentenceDictationController* c = m_controller;
    m_playButton->setEnabled(!m_clip->loading());
    // Loading is tested before playing, so the waiting text wins if both hold, in line with the
    // button being disabled.
    m_playButton->setText(m_clip->loading()   ? QStringLiteral("加载中…")
                          : m_clip->playing() ? QStringLiteral("Ⅱ 暂停（Ctrl+P）")
                                              : QStringLiteral("▶ 播放（Ctrl+P）"));
    m_skipButton->setEnabled(!m_saving);
    m_speedButton->setText(dictationSpeedLabel(c->speed()));
    m_originalButton->setText(m_openingOriginal ? QStringLiteral("正在打开原文…") : QStringLiteral("显示原文"));
    m_originalButton->setEnabled(!m_openingOriginal && !m_saving);
    m_extras->setText(QStringLiteral("开头额外提前 %1 秒 · 结尾额外延后 %2 秒")
                          .arg(c->startExtra(), 0, 'f', 1)
                          .arg(c->endExtra(), 0, 'f', 1));
    m_audioError->setText(m_clip->error());
    m_audioError->setVisible(!m_clip->error().isEmpty());
}

// The play button stays enabled while the source text is being opened, so the check here is what
// ignores a click in that time.
void SentenceDictationPreview::toggleAudio()
{
    if (m_openingOriginal)
        return;
    m_clip->toggle();
}

// True moves the start of the clip, false its end. Like toggleAudio, it does nothing while the
// source text is being opened.
void SentenceDictationPreview::adjust(bool start)
{
    if (m_openingOriginal)
        return;
    m_clip->adjust(start);
}

} // namespace qv
