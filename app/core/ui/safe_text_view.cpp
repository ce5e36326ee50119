#include "core/ui/safe_text_view.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextObjectInterface>
#include <QTextOption>
#include <QPainter>
#include <QPixmap>

#include <memory>
#include <vector>

#include <algorithm>
#include <cmath>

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
std::unique_ptr<QTextDocument> measuringCopy(const QTextDocument& source)
{
    auto copy = std::make_unique<SafeTextDocument>(nullptr, &source);
    copy->setDefaultFont(source.defaultFont());
    copy->setDefaultStyleSheet(source.defaultStyleSheet());
    copy->setDefaultTextOption(source.defaultTextOption());
    copy->setIndentWidth(source.indentWidth());
    if (!source.isEmpty())
        QTextCursor(copy.get()).insertFragment(QTextDocumentFragment(&source));
    copy->rootFrame()->setFrameFormat(source.rootFrame()->frameFormat());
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
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitHeight(); });
    // Any change of the text, its formats or the document's own settings lays the document out again.
    const auto forgetHeight = [this] { m_heights.clear(); };
    connect(document(), &QTextDocument::contentsChanged, this, forgetHeight);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::update, this, forgetHeight);
}

void SafeTextView::setSafeHtml(const QString& html)
{
    setHtml(sanitizeHtml(html));
    applyOptions();
}

void SafeTextView::setPlainContent(const QString& text)
{
    setPlainText(text);
    applyOptions();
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
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(m_rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDefaultTextOption(option);
    // Blocks that carry no alignment of their own take the view's. One edit block: the document
    // is laid out again once at its end, not once per block.
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        format.setLayoutDirection(m_rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        if (!block.blockFormat().hasProperty(QTextFormat::BlockAlignment) || m_alignment != Qt::AlignLeft)
            format.setAlignment(m_alignment);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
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
    const auto copy = measuringCopy(*document());
    copy->setTextWidth(std::max(1, width - 2 * frameWidth()));
    const int height = int(std::ceil(copy->size().height())) + 2 * frameWidth();
    if (m_heights.size() == 4)
        m_heights.removeFirst();
    m_heights.append({width, height});
    return height;
}

QSize SafeTextView::sizeHint() const
{
    const int width = std::max(viewport()->width(), 200);
    return {int(std::ceil(document()->idealWidth())), heightForWidth(width)};
}

QSize SafeTextView::minimumSizeHint() const { return {40, int(std::ceil(document()->size().height()))}; }

void SafeTextView::resizeEvent(QResizeEvent* event)
{
    QTextBrowser::resizeEvent(event);
    fitHeight();
}

void SafeTextView::fitHeight()
{
    // Setting the width lays the whole document out again, even when it is the same.
    if (document()->textWidth() != viewport()->width())
        document()->setTextWidth(viewport()->width());
    const int height = int(std::ceil(document()->size().height())) + 2 * frameWidth();
    if (height != this->height()) {
        setFixedHeight(height);
        updateGeometry();
    }
}

} // namespace qv

#include "safe_text_view.moc"
