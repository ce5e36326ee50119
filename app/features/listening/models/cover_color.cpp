/*
 * Derives a muted page colour from a cover. The picture is scaled to a small square, the opaque
 * pixels of its border are sorted into coarse colour buckets, and the average of the fullest
 * bucket is passed through the tint. The tint works in HSL, so it can limit saturation and fix
 * lightness while keeping the hue; a separate helper blends two colours.
 */
#include "features/listening/models/cover_color.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv {

namespace {

constexpr int side = 32;
constexpr int ring = 5;
constexpr int minAlpha = 220;

struct Bucket {
    int key = 0;
    int count = 0;
    qint64 r = 0, g = 0, b = 0;
};

// The usual HSL model, on channels of 0..1.
struct Hsl {
    double h = 0, s = 0, l = 0;
};

Hsl toHsl(double r, double g, double b)
{
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    Hsl out;
    out.l = (high + low) / 2;
    const double chroma = high - low;
    if (chroma == 0)
        return out;
    // The divisor is above 0 here: lightness reaches 0 or 1 only for black or white, whose chroma
    // is 0 and which returned above with hue and saturation 0.
    out.s = chroma / (1 - std::abs(2 * out.l - 1));
    double h = 0;
    if (high == r)
        h = std::fmod((g - b) / chroma, 6.0);
    else if (high == g)
        h = (b - r) / chroma + 2;
    else
        h = (r - g) / chroma + 4;
    // Adding 360 brings negative hues into range: red 1, green 0, blue 0.5 gives -0.5, so -30
    // becomes 330 degrees.
    out.h = std::fmod(h * 60 + 360, 360.0);
    return out;
}

QColor fromHsl(const Hsl& hsl)
{
    const double chroma = (1 - std::abs(2 * hsl.l - 1)) * hsl.s;
    const double hPrime = hsl.h / 60;
    const double x = chroma * (1 - std::abs(std::fmod(hPrime, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (hPrime < 1) {
        r = chroma, g = x;
    } else if (hPrime < 2) {
        r = x, g = chroma;
    } else if (hPrime < 3) {
        g = chroma, b = x;
    } else if (hPrime < 4) {
        g = x, b = chroma;
    } else if (hPrime < 5) {
        r = x, b = chroma;
    } else {
        r = chroma, b = x;
    }
    // Raises all three channels equally to reach the wanted lightness; the branches above set only
    // their differences.
    const double m = hsl.l - chroma / 2;
    const auto channel = [m](double v) { return std::clamp(int(std::lround((v + m) * 255)), 0, 255); };
    return QColor(channel(r), channel(g), channel(b));
}

} // namespace

QColor mixedColor(const QColor& from, const QColor& to, double t)
{
    const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()),
                  mix(from.alpha(), to.alpha()));
}

QColor playerTint(const QColor& color)
{
    Hsl hsl = toHsl(color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0);
    // A saturation of 0.5 becomes 0.325, while 1.0 would give 0.65 and is held at 0.48. Greys stay
    // grey.
    hsl.s = std::clamp(hsl.s * 0.65, 0.0, 0.48);
    hsl.l = 0.39;
    return fromHsl(hsl);
}

std::optional<QColor> coverFrameColor(const QImage& cover)
{
    if (cover.isNull())
        return std::nullopt;
    // This format stores bytes as red, green, blue, alpha on every platform, which the pixel
    // indexes below rely on.
    QImage small(side, side, QImage::Format_RGBA8888_Premultiplied);
    if (small.isNull())
        return std::nullopt;
    // A new image holds undefined pixels; clearing it lets transparent parts of the cover stay
    // transparent and be skipped.
    small.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&small);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, side, side), cover);
    }
    std::vector<Bucket> buckets;
    for (int y = 0; y < side; ++y) {
        const uchar* row = small.constScanLine(y);
        for (int x = 0; x < side; ++x) {
            // Columns and rows 5 to 26 are inner, which leaves 1024 - 484 = 540 ring pixels.
            const bool inner = x >= ring && x < side - ring && y >= ring && y < side - ring;
            if (inner)
                continue;
            const uchar* pixel = row + x * 4;
            if (pixel[3] < minAlpha)
                continue;
            // Each channel falls into a step of 0 to 5, so the factors 64 and 8 keep the keys
            // distinct: 200, 100, 50 gives 4, 2, 1 and the key 273.
            const int key = (pixel[0] / 48) * 64 + (pixel[1] / 48) * 8 + (pixel[2] / 48);
            auto found = std::find_if(buckets.begin(), buckets.end(), [key](const Bucket& b) { return b.key == key; });
            if (found == buckets.end()) {
                buckets.push_back({key});
                found = buckets.end() - 1;
            }
            ++found->count;
            found->r += pixel[0];
            found->g += pixel[1];
            found->b += pixel[2];
        }
    }
    if (buckets.empty())
        return QColor(defaultCoverColor);
    // The first filled wins among equal counts.
    const Bucket* best = &buckets.front();
    for (const Bucket& bucket : buckets) {
        if (bucket.count > best->count)
            best = &bucket;
    }
    // A bucket is created only for a pixel that is then counted, so the count is at least 1.
    const QColor average(int(best->r / best->count), int(best->g / best->count), int(best->b / best->count));
    return playerTint(average);
}

} // namespace qv
