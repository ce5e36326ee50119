#include "features/study/flashcard/screens/kept_look_button.h"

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
               name == other.name && propertyNames == other.propertyNames && propertyValues == other.propertyValues;
    }
};

struct KeptLookButton::Kept {
    Look look;
    QImage picture; // in device pixels; null where the look is drawn in place
};

KeptLookButton::KeptLookButton(QWidget* parent) : QPushButton(parent) {}

KeptLookButton::KeptLookButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

KeptLookButton::~KeptLookButton() = default;

KeptLookButton::Look KeptLookButton::lookOf(const QStyleOptionButton& option, qreal ratio) const
{
    Look look{option.state, option.features, option.text, option.icon.cacheKey(), option.iconSize,
              option.rect.size(), option.palette, font(), layoutDirection(), ratio, devicePixelRatio(), style(), styleSheet(),
              objectName(), dynamicPropertyNames(), {}};
    // Selectors may name the button or its properties.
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
    painter.drawControl(QStyle::CE_PushButton, option);
}

const QImage* KeptLookButton::picture(Look look, const QStyleOptionButton& option)
{
    for (qsizetype i = 0; i < m_kept.size(); ++i) {
        if (m_kept.at(i).look == look) {
            if (i > 0)
                m_kept.move(i, 0);
            const QImage& picture = m_kept.first().picture;
            return picture.isNull() ? nullptr : &picture;
        }
    }
    const QSize pixels(std::ceil(option.rect.width() * look.ratio), std::ceil(option.rect.height() * look.ratio));
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    drawOn(picture, look.ratio, option);
    picture.setDevicePixelRatio(1);

    QImage inPlace(pixels, QImage::Format_ARGB32_Premultiplied);
    inPlace.fill(kTrialGround);
    QImage copied = inPlace;
    drawOn(inPlace, look.ratio, option);
    inPlace.setDevicePixelRatio(1);
    QPainter(&copied).drawImage(QPoint(), picture);
    if (copied != inPlace)
        picture = QImage();

    m_kept.prepend({std::move(look), std::move(picture)});
    if (m_kept.size() > kKeptLooks)
        m_kept.removeLast();
    const QImage& kept = m_kept.first().picture;
    return kept.isNull() ? nullptr : &kept;
}

void KeptLookButton::paintEvent(QPaintEvent*)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    QStylePainter painter(this);
    // The device pixels per pixel of the paint device (a backing store, or an image a render()
    // draws into), and whether its pixels fall on whole device pixels: only there is a copy of the
    // picture what the style would draw.
    const QTransform toDevice = painter.deviceTransform();
    const qreal ratio = toDevice.m11();
    const bool whole = toDevice.type() <= QTransform::TxScale && toDevice.m22() == ratio && ratio >= 1 &&
                       ratio == std::floor(ratio) && toDevice.dx() == std::floor(toDevice.dx()) &&
                       toDevice.dy() == std::floor(toDevice.dy());
    const QImage* kept = whole && !option.rect.isEmpty() ? picture(lookOf(option, ratio), option) : nullptr;
    if (!kept) {
        painter.drawControl(QStyle::CE_PushButton, option);
        return;
    }
    // In device pixels.
    painter.scale(1.0 / ratio, 1.0 / ratio);
    painter.drawImage(QPoint(), *kept);
}

void KeptLookButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::StyleChange) {
        // Its own sheet is part of each look; any other change of style may change them all.
        if (styleSheet() == m_sheet)
            m_kept.clear();
        m_sheet = styleSheet();
    }
    QPushButton::changeEvent(event);
}

bool KeptLookButton::event(QEvent* event)
{
    // The sheets around it select it by its ancestors too.
    if (event->type() == QEvent::ParentChange)
        m_kept.clear();
    return QPushButton::event(event);
}

} // namespace qv::cardview
