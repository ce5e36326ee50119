#pragma once

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtTest>

#include <climits>

namespace qv::test {

// The room `text` takes in `metrics`: one line, or wrapped at `width` when `wordWrap`.
inline QRect neededRect(const QFontMetrics& metrics, const QString& text, int width, bool wordWrap)
{
    return metrics.boundingRect(QRect(0, 0, wordWrap ? width : INT_MAX / 4, INT_MAX / 4),
                                (wordWrap ? Qt::TextWordWrap : 0) | Qt::AlignLeft, text);
}

// Whether `text` in `metrics` fits inside `box`: on one line, or wrapped at the box's width when
// `wordWrap`. The box is what a label draws into (its contents rectangle less its margin).
inline bool textFits(const QFontMetrics& metrics, const QString& text, QSize box, bool wordWrap)
{
    if (text.isEmpty())
        return true;
    const QRect needed = neededRect(metrics, text, box.width(), wordWrap);
    // Across, a line's ink must fit (a lone "•" advances wider than it draws); down, the whole line
    // height, since cut accents and descenders are what shows. One pixel of slack: the measures
    // round the font's ascent and descent up separately.
    const int across = wordWrap ? needed.width() : metrics.tightBoundingRect(text).width();
    return across <= box.width() + 1 && needed.height() <= box.height() + 1;
}

// The labels under `root` that are shown but whose plain text does not fit their box, one line
// each ("name: 'text' needs w×h in w×h"). Rich-text and picture labels are not judged.
inline QStringList clippedLabels(const QWidget* root)
{
    QStringList found;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty() || label->width() <= 0 || label->height() <= 0)
            continue;
        const bool rich = label->textFormat() == Qt::RichText
                          || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        if (rich)
            continue;
        const int margin = label->margin();
        const QSize box = label->contentsRect().adjusted(margin, margin, -margin, -margin).size();
        const QFontMetrics metrics(label->font());
        if (textFits(metrics, label->text(), box, label->wordWrap()))
            continue;
        const QRect needed = neededRect(metrics, label->text(), box.width(), label->wordWrap());
        found << QStringLiteral("%1: '%2' needs %3x%4 in %5x%6")
                     .arg(label->objectName().isEmpty() ? QString::fromLatin1(label->metaObject()->className())
                                                        : label->objectName(),
                          label->text().left(40))
                     .arg(needed.width())
                     .arg(needed.height())
                     .arg(box.width())
                     .arg(box.height());
    }
    return found;
}

// A gallery picture of `widget`, after checking that every label on it shows its whole text. A
// change just made may still be settling: each layout pass can ask the one around it for another,
// a turn of the event loop later, and a slow build takes a while to get there.
inline QImage galleryShot(QWidget* widget)
{
    const bool whole = QTest::qWaitFor([widget] { return clippedLabels(widget).isEmpty(); }, 5000);
    const QStringList clipped = whole ? QStringList() : clippedLabels(widget);
    QTest::qVerify(clipped.isEmpty(), "clippedLabels(widget).isEmpty()",
                   qPrintable(QStringLiteral("text cut on %1: %2").arg(widget->objectName(), clipped.join(QStringLiteral("; ")))),
                   __FILE__, __LINE__);
    return widget->grab().toImage();
}

} // namespace qv::test
