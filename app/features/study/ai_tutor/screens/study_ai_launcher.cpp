#include "features/study/ai_tutor/screens/study_ai_launcher.h"
#include "core/ui/plain_text.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVariantAnimation>

#include <cmath>

namespace qv {

namespace {

constexpr int kSquare = 54; // the launcher's box, and the square that fills it
constexpr int kLogo = 34;
constexpr double kGlow = 3; // the glow's width, inside the box

} // namespace

StudyAiLauncher::StudyAiLauncher(QWidget* parent)
    : QPushButton(parent)
    , m_pulse(new QVariantAnimation(this))
    , m_logo(new QSvgRenderer(QStringLiteral(":/assets/images/logo.svg"), this))
{
    setObjectName(QStringLiteral("aiLauncher"));
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    // One run is 900 ms up and 900 ms down.
    m_pulse->setStartValue(0.0);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(1800);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setScale(1.0);
    setStatus(AiLauncherStatus::idle);
}

void StudyAiLauncher::setStatus(AiLauncherStatus status)
{
    if (m_status == status && !accessibleName().isEmpty())
        return;
    m_status = status;
    const QString label = aiLauncherLabel(status);
    setAccessibleName(label);
    setPlainToolTip(this, label);
    if (status == AiLauncherStatus::busy) {
        if (m_pulse->state() != QAbstractAnimation::Running)
            m_pulse->start();
    } else {
        m_pulse->stop();
    }
    update();
}

bool StudyAiLauncher::pulsing() const
{
    return m_pulse->state() == QAbstractAnimation::Running;
}

void StudyAiLauncher::setPlaceHolder(bool placeHolder)
{
    if (m_placeHolder == placeHolder)
        return;
    m_placeHolder = placeHolder;
    update();
}

void StudyAiLauncher::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    update();
}

void StudyAiLauncher::setScale(double scale)
{
    if (m_scale == scale && size() == sizeHint())
        return;
    m_scale = scale;
    setFixedSize(sizeHint());
    update();
}

QSize StudyAiLauncher::sizeHint() const
{
    const int side = int(std::lround(kSquare * m_scale));
    return {side, side};
}

QColor StudyAiLauncher::statusColour() const
{
    switch (m_status) {
    case AiLauncherStatus::busy: return QColor(0xF5, 0x9E, 0x0B);
    case AiLauncherStatus::failed: return QColor(0xDC, 0x26, 0x26);
    case AiLauncherStatus::ready: return QColor(0x16, 0xA3, 0x4A);
    case AiLauncherStatus::idle: break;
    }
    return QColor(0x64, 0x74, 0x8B);
}

void StudyAiLauncher::drawLogo(QPainter& painter, const QRectF& area, const QColor& fill)
{
    // The logo stands well inside the square, on its plain fill: drawn once on an image of that
    // fill at the same device pixels, it comes out as drawn in place. Only where the painter moves
    // the widget by whole device pixels and no more.
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxTranslate || device.dx() != std::floor(device.dx()) ||
        device.dy() != std::floor(device.dy())) {
        m_logo->render(&painter, area);
        return;
    }
    const QPointF shift(device.dx(), device.dy());
    const QRectF onDevice = area.translated(shift);
    const QPoint corner(int(std::floor(onDevice.left())), int(std::floor(onDevice.top())));
    const QSize size(int(std::ceil(onDevice.right())) - corner.x(), int(std::ceil(onDevice.bottom())) - corner.y());
    // Keyed by the logo's place within its device pixels: a whole-pixel move draws the same image.
    const QRectF within = onDevice.translated(-QPointF(corner));
    if (m_logoImage.image.isNull() || m_logoImage.area != within || m_logoImage.fill != fill ||
        m_logoImage.hints != painter.renderHints()) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(fill);
        QPainter onImage(&image);
        onImage.setRenderHints(painter.renderHints());
        m_logo->render(&onImage, within);
        onImage.end();
        m_logoImage = {image, within, fill, painter.renderHints()};
    }
    painter.drawImage(QPointF(corner) - shift, m_logoImage.image);
}

void StudyAiLauncher::paintEvent(QPaintEvent*)
{
    if (m_placeHolder)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = m_scale;
    const QColor colour = statusColour();
    // The box is the square; the glow and the badge keep inside it, so the square is drawn a
    // glow's width in from the edges.
    const double glowWidth = kGlow * s;
    const QRectF square = QRectF(rect()).adjusted(glowWidth, glowWidth, -glowWidth, -glowWidth);
    const double radius = 14 * s;

    if (m_status != AiLauncherStatus::idle) {
        // The glow: steady, or growing and fading with the pulse while a question runs.
        double strength = 1.0;
        if (m_status == AiLauncherStatus::busy) {
            const double t = m_pulse->currentValue().toDouble();
            strength = t < 0.5 ? 2 * t : 2 - 2 * t;
        }
        for (int ring = 3; ring >= 1; --ring) {
            QColor glow = colour;
            glow.setAlphaF(0.12 * strength * (4 - ring) / 3 + 0.05);
            painter.setPen(Qt::NoPen);
            painter.setBrush(glow);
            const double grow = ring * s * (m_status == AiLauncherStatus::busy ? 0.6 + strength * 0.4 : 0.8);
            painter.drawRoundedRect(square.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
        }
    }

    const QColor fill = m_dark ? QColor(0x26, 0x37, 0x42) : QColor(Qt::white);
    painter.setBrush(fill);
    painter.setPen(QPen(colour, std::max(1.5, 2.5 * s)));
    painter.drawRoundedRect(square, radius, radius);
    if (isDown()) {
        painter.setBrush(QColor(0, 0, 0, 30));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(square, radius, radius);
    }
    const double logo = kLogo * s;
    const QRectF logoArea(square.center() - QPointF(logo / 2, logo / 2), QSizeF(logo, logo));
    // Pressed, the square is shaded under the logo: drawn as it is.
    if (isDown())
        m_logo->render(&painter, logoArea);
    else
        drawLogo(painter, logoArea, fill);

    // The badge at the bottom-right corner: a light bulb when an answer waits, else a question mark.
    const double badge = 20 * s;
    const QRectF badgeRect(std::min(square.right() - badge * 0.65, width() - badge),
                           std::min(square.bottom() - badge * 0.65, height() - badge), badge, badge);
    painter.setBrush(colour);
    painter.setPen(QPen(m_dark ? QColor(0x26, 0x37, 0x42) : QColor(Qt::white), 1.5));
    painter.drawEllipse(badgeRect);
    painter.setPen(Qt::white);
    if (m_status == AiLauncherStatus::ready) {
        const QPointF c = badgeRect.center();
        const double r = badge * 0.22;
        QPainterPath bulb;
        bulb.addEllipse(QPointF(c.x(), c.y() - r * 0.35), r, r);
        painter.setBrush(Qt::white);
        painter.setPen(Qt::NoPen);
        painter.drawPath(bulb);
        painter.drawRect(QRectF(c.x() - r * 0.5, c.y() + r * 0.45, r, r * 0.7));
    } else {
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(std::max(8, int(badge * 0.7)));
        painter.setFont(font);
        painter.drawText(badgeRect, Qt::AlignCenter, QStringLiteral("?"));
    }
}

} // namespace qv
