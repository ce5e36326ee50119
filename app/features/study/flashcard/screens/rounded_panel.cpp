#include "features/study/flashcard/screens/rounded_panel.h"

#include "features/study/flashcard/screens/device_pixels.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

// How far a corner reaches from its sides: the radius, and a pixel for the border's smoothing.
int reachOf(int radius) { return radius + 2; }

// The runs of one colour along `count` pixels of the picture from `from`, a pixel apart by `step`.
template <class Run> QList<Run> runsOf(const QImage& picture, QPoint from, QPoint step, int count)
{
    QList<Run> runs;
    for (int i = 0; i < count; ++i) {
        const QColor colour = picture.pixelColor(from + step * i);
        if (!runs.isEmpty() && runs.last().colour == colour)
            ++runs.last().thickness;
        else
            runs.append({i, 1, colour});
    }
    return runs;
}

} // namespace

SheetBox::SheetBox() = default;
SheetBox::~SheetBox() = default;

bool SheetBox::setLook(const QColor& background, const QColor& border, const QColor& page, int radius, int borderWidth)
{
    const Look look{background, border, page, radius, borderWidth};
    if (look == m_look)
        return false;
    m_look = look;
    m_pieces.reset();
    m_whole = QImage();
    return true;
}

int SheetBox::cornerReach() const { return reachOf(m_look.radius); }

QString SheetBox::lookKey() const
{
    return u"%1 %2 %3 %4 %5"_s.arg(m_look.background.name(QColor::HexArgb), m_look.border.name(QColor::HexArgb),
                                   m_look.page.name(QColor::HexArgb))
        .arg(m_look.radius)
        .arg(m_look.borderWidth);
}

QImage SheetBox::sheetPicture(QSize size, qreal ratio) const
{
    QWidget box;
    box.setAttribute(Qt::WA_StyledBackground);
    const QString border = m_look.border.isValid()
                               ? u"%1px solid %2"_s.arg(m_look.borderWidth).arg(m_look.border.name(QColor::HexArgb))
                               : u"none"_s;
    box.setStyleSheet(u"background:%1; border:%2; border-radius:%3px;"_s.arg(
        m_look.background.name(QColor::HexArgb), border, QString::number(m_look.radius)));
    box.resize(size);
    QImage picture(QSize(std::ceil(size.width() * ratio), std::ceil(size.height() * ratio)),
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(m_look.page);
    // Without the window's background: the page stays behind the corners.
    box.render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
    return picture;
}

const SheetBox::Pieces& SheetBox::pieces(qreal ratio)
{
    if (m_pieces && m_pieces->ratio == ratio)
        return *m_pieces;
    // Kept for all boxes: a button that takes turns between two fills finds both here.
    static QList<std::shared_ptr<const Pieces>> kept;
    for (const auto& known : std::as_const(kept)) {
        if (known->look == m_look && known->ratio == ratio) {
            m_pieces = known;
            return *m_pieces;
        }
    }
    const int scale = int(ratio);
    const int reach = reachOf(m_look.radius);
    const int side = 2 * reach + 1;
    auto pieces = std::make_shared<Pieces>();
    pieces->look = m_look;
    pieces->ratio = ratio;
    pieces->corner = reach * scale;
    pieces->picture = sheetPicture(QSize(side, side), ratio);
    pieces->picture.setDevicePixelRatio(1);
    // The middle row and column cross the straight edges.
    const int corner = pieces->corner;
    const int middle = reach * scale;
    const int last = side * scale - corner;
    pieces->top = runsOf<Run>(pieces->picture, {middle, 0}, {0, 1}, corner);
    pieces->bottom = runsOf<Run>(pieces->picture, {middle, last}, {0, 1}, corner);
    pieces->left = runsOf<Run>(pieces->picture, {0, middle}, {1, 0}, corner);
    pieces->right = runsOf<Run>(pieces->picture, {last, middle}, {1, 0}, corner);
    pieces->inside = pieces->picture.pixelColor(middle, middle);
    if (kept.size() == 16)
        kept.removeFirst();
    kept.append(pieces);
    m_pieces = std::move(pieces);
    return *m_pieces;
}

void SheetBox::paint(QPainter& painter, QSize size, const QRect& area)
{
    // The device pixels per pixel of the paint device it draws on (in a backing store, or in an
    // image a render() draws into), and whether its pixels fall on whole device pixels.
    const QTransform toDevice = painter.deviceTransform();
    const qreal ratio = toDevice.m11();
    const bool whole = onWholeDevicePixels(toDevice);
    const int side = 2 * cornerReach() + 1;
    if (!whole || size.width() < side || size.height() < side) {
        // Too small for its corners, or corners that fall between device pixels: the whole box.
        painter.save();
        painter.setClipRect(area, Qt::IntersectClip);
        if (m_whole.isNull() || m_wholeSize != size || m_wholeRatio != ratio) {
            m_whole = sheetPicture(size, ratio);
            m_wholeSize = size;
            m_wholeRatio = ratio;
        }
        painter.drawImage(QPoint(), m_whole);
        painter.restore();
        return;
    }
    const Pieces& p = pieces(ratio);
    const int scale = int(ratio);
    // In device pixels from here.
    painter.save();
    painter.scale(1.0 / scale, 1.0 / scale);
    const int w = size.width() * scale;
    const int h = size.height() * scale;
    const int c = p.corner;
    const int pictureSide = p.picture.width();
    const QRect corners[4] = {{0, 0, c, c}, {w - c, 0, c, c}, {0, h - c, c, c}, {w - c, h - c, c, c}};
    const QPoint pictureCorners[4] = {{0, 0}, {pictureSide - c, 0}, {0, pictureSide - c}, {pictureSide - c, pictureSide - c}};
    const auto fillRuns = [&painter](const QRect& band, const QList<Run>& runs, bool across, const QRect& dirty) {
        for (const Run& run : runs) {
            const QRect rect = across ? QRect(band.x(), band.y() + run.offset, band.width(), run.thickness)
                                      : QRect(band.x() + run.offset, band.y(), run.thickness, band.height());
            const QRect shown = rect & dirty;
            if (!shown.isEmpty())
                painter.fillRect(shown, run.colour);
        }
    };
    // Each piece once, over all of the area: where a paint event's region is many rectangles (around
    // the opaque children, say), the painter's clip keeps each fill to them.
    const QRect dirty(area.topLeft() * scale, area.size() * scale);
    for (int i = 0; i < 4; ++i) {
        const QRect shown = corners[i] & dirty;
        if (!shown.isEmpty())
            painter.drawImage(shown, p.picture, shown.translated(pictureCorners[i] - corners[i].topLeft()));
    }
    fillRuns(QRect(c, 0, w - 2 * c, c), p.top, true, dirty);
    fillRuns(QRect(c, h - c, w - 2 * c, c), p.bottom, true, dirty);
    fillRuns(QRect(0, c, c, h - 2 * c), p.left, false, dirty);
    fillRuns(QRect(w - c, c, c, h - 2 * c), p.right, false, dirty);
    const QRect inside = QRect(c, c, w - 2 * c, h - 2 * c) & dirty;
    if (!inside.isEmpty())
        painter.fillRect(inside, p.inside);
    painter.restore();
}

RoundedPanel::RoundedPanel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
}

RoundedPanel::~RoundedPanel() = default;

void RoundedPanel::setLook(const QColor& background, const QColor& border, const QColor& page, int radius)
{
    if (m_box.setLook(background, border, page, radius))
        update();
}

void RoundedPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    m_box.paint(painter, size(), event->rect());
}

void RoundedPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Its children that move or change draw themselves again.
    if (event->oldSize().width() != event->size().width()) {
        update();
    } else {
        const int top = std::min(event->oldSize().height(), event->size().height()) - m_box.cornerReach();
        update(0, top, width(), height() - top);
    }
}

FilledButton::FilledButton(QWidget* parent) : KeptLookButton(parent) {}

void FilledButton::setLook(const QColor& fill, const QColor& page, int radius, int extraHeight)
{
    if (m_box.setLook(fill, QColor(), page, radius)) {
        groundChanged();
        update();
    }
    if (extraHeight != m_extraHeight) {
        m_extraHeight = extraHeight;
        updateGeometry();
    }
}

QSize FilledButton::sizeHint() const { return QPushButton::sizeHint() + QSize(0, m_extraHeight); }

void FilledButton::paintGround(QPainter& painter, const QRegion& region)
{
    m_box.paint(painter, size(), region.boundingRect());
}

QString FilledButton::groundKey() const { return m_box.lookKey(); }

FramedLineEdit::FramedLineEdit(QWidget* parent) : QLineEdit(parent) {}

void FramedLineEdit::setLook(const QColor& fill, const QColor& border, const QColor& focusBorder, const QColor& page,
                             int radius, int focusBorderWidth)
{
    const bool changed = m_box.setLook(fill, border, page, radius, 1);
    if (m_focusBox.setLook(fill, focusBorder, page, radius, focusBorderWidth) || changed) {
        keepOpaque();
        update();
    }
}

void FramedLineEdit::keepOpaque() { setAttribute(Qt::WA_OpaquePaintEvent, m_box.isOpaque()); }

bool FramedLineEdit::event(QEvent* event)
{
    const bool handled = QLineEdit::event(event);
    // A style sheet's polish marks a line edit whose sheet has no opaque background as see-through.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        keepOpaque();
    return handled;
}

void FramedLineEdit::paintEvent(QPaintEvent* event)
{
    // A style polished again without telling it may have marked it see-through.
    keepOpaque();
    {
        QPainter painter(this);
        (hasFocus() ? m_focusBox : m_box).paint(painter, size(), event->rect());
    }
    QLineEdit::paintEvent(event);
}

} // namespace qv
