#include "features/study/flashcard/screens/kept_look_button.h"

#include "features/study/flashcard/screens/device_pixels.h"

#include <QEvent>
#include <QPaintEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <cmath>

namespace qv::cardview {

namespace {

// How many looks a button keeps: a card's button shows a few (its states, the card's stages).
constexpr qsizetype kKeptLooks = 4;

// The opaque ground a new picture is tried on: copied there, it must be what the style draws
// there. A fill drawn on nothing and copied is exact; text drawn on nothing, or on a see-through
// fill, and then copied may not be (glyph edges are blended with what is under them).
const QColor kTrialGround(0x80, 0x80, 0x80);

// The space a push button's style leaves between its icon and its text.
constexpr int kIconSpacing = 4;
// How far past its line box a glyph may reach.
constexpr int kGlyphReach = 3;

} // namespace

struct KeptLookButton::Look {
    QStyle::State state;
    QStyleOptionButton::ButtonFeatures features;
    QString text;
    qint64 icon = 0;
    QSize iconSize;
    QSize size;
    QPalette palette;
    QFont font;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    qreal ratio = 1;
    qreal deviceRatio = 1; // the widget's, which the style asks for
    const QStyle* style = nullptr;
    QString sheet;
    QString ground;
    QString name;
    QList<QByteArray> propertyNames;
    QVariantList propertyValues;

    bool operator==(const Look& other) const
    {
        // Palettes made anew with the same colours (a style sheet set again) are the same look.
        const bool samePalette = palette.cacheKey() == other.palette.cacheKey() || palette == other.palette;
        return state == other.state && features == other.features && text == other.text && icon == other.icon &&
               iconSize == other.iconSize && size == other.size && samePalette && font == other.font &&
               direction == other.direction && ratio == other.ratio && deviceRatio == other.deviceRatio && style == other.style && sheet == other.sheet &&
               ground == other.ground && name == other.name && propertyNames == other.propertyNames && propertyValues == other.propertyValues;
    }
};

struct KeptLookButton::Kept {
    Look look;
    QImage picture; // in device pixels; null where the look is drawn in place
    // The rows, from and to (not included), whose pixels are all opaque: copied, not blended.
    // Found when the picture is copied again (a picture of a new text is often copied once).
    int opaqueFrom = 0;
    int opaqueTo = 0;
    bool banded = false;
    void findOpaqueRows();
};

namespace {

// Whether every pixel of `area` (within the picture) has its alpha byte all ones.
bool opaqueIn(const QImage& picture, const QRect& area)
{
    QRgb all = 0xffffffff;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            all &= line[x];
    }
    return qAlpha(all) == 255;
}

bool opaqueRow(const QImage& picture, int y) { return opaqueIn(picture, QRect(0, y, picture.width(), 1)); }

} // namespace

void KeptLookButton::Kept::findOpaqueRows()
{
    if (banded)
        return;
    banded = true;
    // The rows between its rounded ends, where nothing shows through.
    const int height = picture.height();
    while (opaqueFrom < height && !opaqueRow(picture, opaqueFrom))
        ++opaqueFrom;
    opaqueTo = opaqueFrom;
    while (opaqueTo < height && opaqueRow(picture, opaqueTo))
        ++opaqueTo;
}

KeptLookButton::KeptLookButton(QWidget* parent) : QPushButton(parent) {}

KeptLookButton::KeptLookButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

KeptLookButton::~KeptLookButton() = default;

KeptLookButton::Look KeptLookButton::lookOf(const QStyleOptionButton& option, qreal ratio) const
{
    Look look{option.state, option.features, option.text, option.icon.cacheKey(), option.iconSize,
              option.rect.size(), option.palette, font(), layoutDirection(), ratio, devicePixelRatio(), style(), styleSheet(),
              groundKey(), objectName(), dynamicPropertyNames(), {}};
    // Selectors may name the button or its properties; the style's own notes on it ("_q_", the
    // font and sizes before its sheet) are not for selectors, and what they keep is in the look.
    look.propertyNames.removeIf([](const QByteArray& name) { return name.startsWith("_q_"); });
    for (const QByteArray& name : look.propertyNames)
        look.propertyValues.append(property(name.constData()));
    return look;
}

void KeptLookButton::drawOn(QImage& image, qreal ratio, const QStyleOptionButton& option)
{
    // The device's ratio is the widget's, as the style sees it on the widget (it picks icons'
    // pixmaps by it); the painter scales the rest of the way.
    const qreal own = devicePixelRatio();
    image.setDevicePixelRatio(own);
    QStylePainter painter(&image, this);
    if (ratio != own)
        painter.scale(ratio / own, ratio / own);
    // What a painter on the widget starts with (QWidget::initPainter): its font, pen and
    // background, and no layout direction of its own (the style mirrors by the option's).
    painter.setFont(QFont(font(), this));
    painter.setPen(QPen(palette().brush(foregroundRole()), 1));
    painter.setBackground(palette().brush(backgroundRole()));
    paintGround(painter, QRect(QPoint(), size()));
    painter.drawControl(QStyle::CE_PushButton, option);
}

const KeptLookButton::Kept* KeptLookButton::picture(Look look, const QStyleOptionButton& option)
{
    for (qsizetype i = 0; i < m_kept.size(); ++i) {
        if (m_kept.at(i).look == look) {
            if (i > 0)
                m_kept.move(i, 0);
            Kept& kept = m_kept.first();
            if (kept.picture.isNull())
                return nullptr;
            kept.findOpaqueRows();
            return &kept;
        }
    }
    // A look is drawn in place the first time: a text shown once (the card's word on a button,
    // each state of it) would cost a picture, its proof and its copy for one paint.
    const qsizetype seen = m_seen.indexOf(look);
    if (seen < 0) {
        m_seen.prepend(std::move(look));
        if (m_seen.size() > kKeptLooks)
            m_seen.removeLast();
        return nullptr;
    }
    m_seen.removeAt(seen);
    const QSize pixels(std::ceil(option.rect.width() * look.ratio), std::ceil(option.rect.height() * look.ratio));
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    drawOn(picture, look.ratio, option);
    picture.setDevicePixelRatio(1);

    // A look whose copy was the same pixels with another text is again where this text lies on
    // its opaque fill: only the glyphs differ, blended there onto the same colours.
    Look textless = look;
    textless.text.clear();
    const bool proven = m_proven.contains(textless) && labelOnOpaque(picture, option, look.ratio);
    if (!proven) {
        if (copiesExactly(picture, option, look.ratio)) {
            m_proven.removeOne(textless);
            m_proven.prepend(textless);
            if (m_proven.size() > kKeptLooks)
                m_proven.removeLast();
        } else {
            picture = QImage();
        }
    }

    m_kept.prepend({std::move(look), std::move(picture)});
    if (m_kept.size() > kKeptLooks)
        m_kept.removeLast();
    const Kept& first = m_kept.first();
    return first.picture.isNull() ? nullptr : &first;
}

bool KeptLookButton::copiesExactly(const QImage& picture, const QStyleOptionButton& option, qreal ratio)
{
    QImage inPlace(picture.size(), QImage::Format_ARGB32_Premultiplied);
    inPlace.fill(kTrialGround);
    QImage copied = inPlace;
    drawOn(inPlace, ratio, option);
    inPlace.setDevicePixelRatio(1);
    QPainter(&copied).drawImage(QPoint(), picture);
    return copied == inPlace;
}

bool KeptLookButton::labelOnOpaque(const QImage& picture, const QStyleOptionButton& option, qreal ratio) const
{
    // The label is centred in the style's contents box, and must fit there.
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    int width = option.fontMetrics.horizontalAdvance(option.text);
    int height = option.fontMetrics.height();
    if (!option.icon.isNull()) {
        width += option.iconSize.width() + kIconSpacing;
        height = std::max(height, option.iconSize.height());
    }
    if (width > contents.width() || height > contents.height())
        return false;
    // With a margin for glyphs that reach past their line.
    const QRect logical = contents.adjusted(-kGlyphReach, -kGlyphReach, kGlyphReach, kGlyphReach);
    const int scale = int(ratio); // a whole number where pictures are kept
    const QRect area(logical.topLeft() * scale, logical.size() * scale);
    if (!picture.rect().contains(area))
        return false;
    return opaqueIn(picture, area);
}

void KeptLookButton::setGround(const QColor& colour)
{
    if (colour == m_ground)
        return;
    m_ground = colour;
    groundChanged();
    update();
}

void KeptLookButton::groundChanged() { setAttribute(Qt::WA_OpaquePaintEvent, coversItself()); }

bool KeptLookButton::coversItself() const { return m_ground.isValid() && m_ground.alpha() == 255; }

void KeptLookButton::paintGround(QPainter& painter, const QRegion& region)
{
    if (!m_ground.isValid())
        return;
    // Once over all of it: the painter's clip keeps the fill to the region.
    painter.fillRect(region.boundingRect(), m_ground);
}

QString KeptLookButton::groundKey() const { return m_ground.isValid() ? m_ground.name(QColor::HexArgb) : QString(); }

void KeptLookButton::paintEvent(QPaintEvent* event)
{
    // A style polished again without telling it may have marked it see-through.
    groundChanged();
    QStyleOptionButton option;
    initStyleOption(&option);
    QStylePainter painter(this);
    // The device pixels per pixel of the paint device, and whether a kept picture may be copied.
    const QTransform toDevice = painter.deviceTransform();
    const qreal ratio = toDevice.m11();
    const bool whole = onWholeDevicePixels(toDevice);
    const Kept* kept = whole && !option.rect.isEmpty() ? picture(lookOf(option, ratio), option) : nullptr;
    if (!kept) {
        paintGround(painter, event->region());
        painter.drawControl(QStyle::CE_PushButton, option);
        return;
    }
    // In device pixels: the rows where nothing shows through are copied as they are, the rest
    // blended (all of it, until those rows are found).
    painter.scale(1.0 / ratio, 1.0 / ratio);
    const QImage& image = kept->picture;
    const int width = image.width();
    if (kept->opaqueFrom > 0)
        painter.drawImage(QPoint(), image, QRect(0, 0, width, kept->opaqueFrom));
    if (kept->opaqueTo < image.height())
        painter.drawImage(QPoint(0, kept->opaqueTo), image,
                          QRect(0, kept->opaqueTo, width, image.height() - kept->opaqueTo));
    if (kept->opaqueTo > kept->opaqueFrom) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, kept->opaqueFrom), image,
                          QRect(0, kept->opaqueFrom, width, kept->opaqueTo - kept->opaqueFrom));
    }
}

void KeptLookButton::forgetLooks()
{
    m_kept.clear();
    m_seen.clear();
    m_proven.clear();
}

void KeptLookButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::StyleChange) {
        // Its own sheet is part of each look; any other change of style may change them all.
        if (styleSheet() == m_sheet)
            forgetLooks();
        m_sheet = styleSheet();
    }
    QPushButton::changeEvent(event);
}

bool KeptLookButton::event(QEvent* event)
{
    // The sheets around it select it by its ancestors too.
    if (event->type() == QEvent::ParentChange)
        forgetLooks();
    const bool handled = QPushButton::event(event);
    // A style sheet's polish marks a button whose sheet has rounded corners as see-through.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        groundChanged();
    return handled;
}

} // namespace qv::cardview
