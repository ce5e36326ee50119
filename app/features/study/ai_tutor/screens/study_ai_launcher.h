#pragma once

#include "features/study/ai_tutor/controllers/ai_launcher_rules.h"

#include <QImage>
#include <QPainter>
#include <QPushButton>

class QSvgRenderer;
class QVariantAnimation;

namespace qv {

// The AI tutor's button on a card: the logo in a rounded square whose border, glow and badge show
// the conversation's state (amber and pulsing while a question runs, green with a light bulb when
// an answer waits, red after a failure, slate grey otherwise).
class StudyAiLauncher : public QPushButton {
    Q_OBJECT
public:
    explicit StudyAiLauncher(QWidget* parent = nullptr);

    void setStatus(AiLauncherStatus status);
    AiLauncherStatus status() const { return m_status; }
    void setDark(bool dark);
    bool dark() const { return m_dark; }
    // 0.6, 0.8 or 1.0 of the window (aiLogoScale).
    void setScale(double scale);
    double scale() const { return m_scale; }
    bool pulsing() const;
    // Draws nothing while the launcher stands elsewhere (it keeps its place in the layout).
    void setPlaceHolder(bool placeHolder);
    bool placeHolder() const { return m_placeHolder; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor statusColour() const;
    // The logo on the square's plain fill, as `painter` would draw it at `area`.
    void drawLogo(QPainter& painter, const QRectF& area, const QColor& fill);

    AiLauncherStatus m_status = AiLauncherStatus::idle;
    bool m_dark = false;
    bool m_placeHolder = false;
    double m_scale = 1.0;
    QVariantAnimation* m_pulse = nullptr;
    QSvgRenderer* m_logo = nullptr;
    // The logo drawn once on its fill: the vector logo costs more than the rest of the launcher.
    struct LogoImage {
        QImage image;
        QRectF area;
        QColor fill;
        QPainter::RenderHints hints;
    };
    LogoImage m_logoImage;
};

} // namespace qv
