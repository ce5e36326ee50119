#include "core/ui/safe_text_view.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QGlyphRun>
#include <QRawFont>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextObjectInterface>
#include <QTextOption>
#include <QPainter>
#include <QPixmap>
#include <QScopedValueRollback>

#include <memory>
#include <vector>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

QVariant appImage(int type, const QUrl& name)
{
    if (type != QTextDocument::ImageResource || !isAppResource(name))
        return {};
    QImage image(u':' + name.path());
    if (image.isNull())
        return {};
    return image;
}

// Draws the document's images from its resources alone. Qt's own image handler falls back on
// reading any name as a local file when the document gives no image.
class ResourceImages : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument* document, int, const QTextFormat& format) override
    {
        const QTextImageFormat image = format.toImageFormat();
        const QImage picture = imageOf(document, image);
        const QSizeF size = picture.isNull() ? QSizeF() : QSizeF(picture.size()) / picture.devicePixelRatio();
        const bool hasWidth = image.hasProperty(QTextFormat::ImageWidth);
        const bool hasHeight = image.hasProperty(QTextFormat::ImageHeight);
        if (hasWidth && hasHeight)
            return {image.width(), image.height()};
        if (size.isEmpty())
            return {hasWidth ? image.width() : 0.0, hasHeight ? image.height() : 0.0};
        if (hasWidth)
            return {image.width(), size.height() * image.width() / size.width()};
        if (hasHeight)
            return {size.width() * image.height() / size.height(), image.height()};
        return size;
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int, const QTextFormat& format) override
    {
        const QImage picture = imageOf(document, format.toImageFormat());
        if (!picture.isNull())
            painter->drawImage(rect, picture);
    }

private:
    static QImage imageOf(QTextDocument* document, const QTextImageFormat& format)
    {
        const QUrl name(format.name());
        if (!isAppResource(name))
            return {};
        const QVariant resource = document->resource(QTextDocument::ImageResource, name);
        if (resource.userType() == QMetaType::QImage)
            return resource.value<QImage>();
        if (resource.userType() == QMetaType::QPixmap)
            return resource.value<QPixmap>().toImage();
        return {};
    }
};

// The document itself refuses too: QTextDocument would otherwise read local files and data:
// addresses whenever the view gives nothing. A copy made to measure the view's document asks
// that document for the images the app gave it.
class SafeTextDocument : public QTextDocument {
public:
    explicit SafeTextDocument(QObject* parent, const QTextDocument* origin = nullptr)
        : QTextDocument(parent)
        , m_origin(origin)
    {
        documentLayout()->registerHandler(QTextFormat::ImageObject, new ResourceImages(this));
    }

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (m_origin && type == ImageResource && isAppResource(name))
            return m_origin->resource(type, name);
        return appImage(type, name);
    }

private:
    const QTextDocument* m_origin;
};

// A copy of `source` to lay out at another width; unlike QTextDocument::clone, it refuses what
// the source refuses.
std::unique_ptr<QTextDocument> measuringCopy(const QTextDocument& source, qreal textWidth)
{
    // Everything that lays the whole copy out is set while it is empty, so that the text is laid
    // out once, at the width it is measured at, as it comes in.
    auto copy = std::make_unique<SafeTextDocument>(nullptr, &source);
    copy->setDefaultFont(source.defaultFont());
    copy->setDefaultStyleSheet(source.defaultStyleSheet());
    copy->setDefaultTextOption(source.defaultTextOption());
    copy->setIndentWidth(source.indentWidth());
    copy->rootFrame()->setFrameFormat(source.rootFrame()->frameFormat());
    copy->setTextWidth(textWidth);
    if (!source.isEmpty())
        QTextCursor(copy.get()).insertFragment(QTextDocumentFragment(&source));
    return copy;
}

} // namespace

SafeTextView::SafeTextView(QWidget* parent) : QTextBrowser(parent)
{
    setDocument(new SafeTextDocument(this));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextBrowserInteraction);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(u"QTextBrowser { background: transparent; border: none; padding: 0; }"_s);
    document()->setDocumentMargin(0);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (m_linkHandler)
            m_linkHandler(url);
    });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        if (!m_measuring)
            fitHeight();
    });
    // Any change of the text, its formats or the document's own settings lays the document out
    // again; a new width alone changes none of the heights kept.
    const auto forgetHeight = [this] {
        if (!m_measuring)
            m_heights.clear();
    };
    connect(document(), &QTextDocument::contentsChanged, this, forgetHeight);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::update, this, forgetHeight);
}

void SafeTextView::mousePressEvent(QMouseEvent* event)
{
    m_pressedAt = event->position().toPoint();
    QTextBrowser::mousePressEvent(event);
}

void SafeTextView::mouseReleaseEvent(QMouseEvent* event)
{
    QTextBrowser::mouseReleaseEvent(event);
    const QPoint at = event->position().toPoint();
    if (!m_tapHandler || event->button() != Qt::LeftButton
        || (at - m_pressedAt).manhattanLength() >= QApplication::startDragDistance() || !anchorAt(at).isEmpty()
        || textCursor().hasSelection())
        return;
    // Later: what the tap opens may rebuild the page that holds this view.
    QMetaObject::invokeMethod(this, m_tapHandler, Qt::QueuedConnection);
}

void SafeTextView::setSafeHtml(const QString& html)
{
    setHtml(sanitizeHtml(html));
    applyOptions();
}

void SafeTextView::setPlainContent(const QString& text, const QTextCharFormat& format)
{
    // The text, its format and the blocks' settings in one edit block: each step alone would lay
    // the whole document out again.
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    {
        const QScopedValueRollback editing(m_editing, true);
        setPlainText(text);
        if (!format.properties().isEmpty()) {
            cursor.select(QTextCursor::Document);
            cursor.mergeCharFormat(format);
        }
        applyOptions();
    }
    cursor.endEditBlock();
    fitHeight();
}

void SafeTextView::setDefaultStyles(const QList<std::pair<QString, QString>>& styles)
{
    QString sheet;
    for (const auto& [selector, declarations] : styles)
        sheet += selector + u" { "_s + declarations + u" }\n"_s;
    document()->setDefaultStyleSheet(sheet);
}

void SafeTextView::setRightToLeft(bool rightToLeft)
{
    m_rightToLeft = rightToLeft;
    applyOptions();
}

void SafeTextView::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    applyOptions();
}

void SafeTextView::applyOptions()
{
    // Each setting given lays the whole document out again, even one it already has: only what
    // differs is set.
    const Qt::LayoutDirection direction = m_rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
    QTextOption option = document()->defaultTextOption();
    if (option.textDirection() != direction || option.wrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere) {
        option.setTextDirection(direction);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document()->setDefaultTextOption(option);
    }
    // Blocks that carry no alignment of their own take the view's. One edit block: the document
    // is laid out again once at its end, not once per block.
    QTextCursor cursor(document());
    bool editing = false;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        format.setLayoutDirection(direction);
        if (!block.blockFormat().hasProperty(QTextFormat::BlockAlignment) || m_alignment != Qt::AlignLeft)
            format.setAlignment(m_alignment);
        if (format == block.blockFormat())
            continue;
        if (!editing) {
            cursor.beginEditBlock();
            editing = true;
        }
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    if (editing)
        cursor.endEditBlock();
    fitHeight();
}

QString SafeTextView::selectedText() const { return textCursor().selection().toPlainText(); }

void SafeTextView::copySelection() const
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

QVariant SafeTextView::loadResource(int type, const QUrl& name)
{
    return appImage(type, name);
}

void SafeTextView::doSetSource(const QUrl& name, QTextDocument::ResourceType type)
{
    // Links and sources never navigate the view; anchors reach the link handler.
    Q_UNUSED(name);
    Q_UNUSED(type);
}

int SafeTextView::heightForWidth(int width) const
{
    if (frameWidth() != m_heightFrame) {
        m_heights.clear();
        m_heightFrame = frameWidth();
    }
    // A pass asks for a few widths in turn (the view's own, the size hint's).
    for (const auto& [known, height] : m_heights) {
        if (known == width)
            return height;
    }
    const int textWidth = std::max(1, width - 2 * frameWidth());
    int height = 0;
    if (textWidth == contentsRect().width() || !isVisible()) {
        // Laid out in place: a view not shown yet is laid out again at its own width when it is
        // given one, and a width that is already its own is the one it shows.
        height = measureInPlace(textWidth);
    } else if (const std::optional<int> same = unbrokenHeight(textWidth)) {
        height = *same;
    } else {
        const auto copy = measuringCopy(*document(), textWidth);
        height = int(std::ceil(copy->size().height()));
    }
    height += 2 * frameWidth();
    if (m_heights.size() == 4)
        m_heights.removeFirst();
    m_heights.append({width, height});
    return height;
}

std::optional<int> SafeTextView::unbrokenHeight(int textWidth) const
{
    // Each paragraph one line, broken nowhere else (no frames, tables, images, tabs or soft
    // hyphens; a paragraph ending in a space may break there). A line breaks where its text so far,
    // with the reach of its last glyph's ink past its advance, passes its width. The line's natural
    // width holds the reach of the glyph it ends at, and the ink of all its glyphs bounds the rest:
    // a line whose natural width and ink fit the width it has at `textWidth` (its width now less
    // the width given up) is the same line there, as high.
    const QTextDocument* text = document();
    const qreal laidOutAt = text->textWidth();
    if (laidOutAt <= 0 || !text->rootFrame()->childFrames().isEmpty())
        return std::nullopt;
    const qreal height = text->size().height(); // laid out to the end
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() != 1)
            return std::nullopt;
        const QString shown = block.text();
        if (!shown.isEmpty() && shown.back().isSpace())
            return std::nullopt;
        for (const QChar c : shown) {
            if (c == u'\t' || c == QChar::SoftHyphen || c == QChar::ObjectReplacementCharacter ||
                c == QChar::LineSeparator)
                return std::nullopt;
        }
        const QTextLine line = layout->lineAt(0);
        const qreal room = line.width() - (laidOutAt - textWidth);
        // Where the text starts (the line's alignment places it), and how far right its ink goes.
        qreal start = std::numeric_limits<qreal>::max();
        qreal ink = std::numeric_limits<qreal>::lowest();
        for (const QGlyphRun& run : line.glyphRuns()) {
            const QRawFont font = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                start = std::min(start, positions.at(i).x());
                ink = std::max(ink, positions.at(i).x() + font.boundingRect(glyphs.at(i)).right());
            }
        }
        if (start == std::numeric_limits<qreal>::max())
            start = line.x(); // no glyphs: an empty paragraph
        if (std::max(line.naturalTextWidth(), ink - start) > room)
            return std::nullopt;
    }
    return int(std::ceil(height));
}

QSize SafeTextView::sizeHint() const
{
    const int width = std::max(viewport()->width(), 200);
    return {int(std::ceil(document()->idealWidth())), heightForWidth(width)};
}

QSize SafeTextView::minimumSizeHint() const { return {40, int(std::ceil(document()->size().height()))}; }

int SafeTextView::measureInPlace(int textWidth) const
{
    QTextDocument* text = document();
    // Setting the width lays the whole document out again, even when it is the same.
    if (text->textWidth() != textWidth) {
        const QScopedValueRollback measuring(m_measuring, true);
        text->setTextWidth(textWidth);
    }
    return int(std::ceil(text->size().height()));
}

void SafeTextView::resizeEvent(QResizeEvent* event)
{
    if (event->oldSize().width() != event->size().width() && document()->textWidth() == contentsRect().width()) {
        // Already laid out at this width (measured for the layout that gave it): the text edit
        // would lay the whole document out again for a new width, so it hears of the height alone.
        QResizeEvent heightOnly(event->size(), QSize(event->size().width(), event->oldSize().height()));
        QTextBrowser::resizeEvent(&heightOnly);
    } else {
        QTextBrowser::resizeEvent(event);
    }
    fitHeight();
}

void SafeTextView::showEvent(QShowEvent* event)
{
    QTextBrowser::showEvent(event);
    // Measured in place at other widths while hidden: it is drawn at its own.
    fitHeight();
}

void SafeTextView::fitHeight()
{
    if (m_editing)
        return;
    // A view that no layout has sized yet is measured when one does: its width now is a default.
    if (!isVisible() && !testAttribute(Qt::WA_Resized))
        return;
    // The width it is given (a hidden view's viewport follows only when it is shown).
    const int height = measureInPlace(contentsRect().width()) + 2 * frameWidth();
    // Held at that height: a layout that asks for other widths gets the height it shows.
    if (height != this->height() || minimumHeight() != height || maximumHeight() != height) {
        setFixedHeight(height);
        updateGeometry();
    }
}

} // namespace qv

#include "safe_text_view.moc"
