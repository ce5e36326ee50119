#include "core/ui/safe_text_view.h"

#include "core/html/html_node.h"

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

bool isAppResource(const QUrl& url) { return url.scheme() == u"qrc"_s && !url.path().isEmpty(); }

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

// What Qt's rich-text parser is given: only the elements and attributes it draws, written so that
// it reads exactly the tree the HTML parser built.
const html::StrictHtml& shownHtml()
{
    static const html::StrictHtml rules{
        {u"html"_s, u"head"_s, u"body"_s, u"style"_s, u"a"_s, u"address"_s, u"b"_s, u"big"_s, u"blockquote"_s,
         u"br"_s, u"center"_s, u"cite"_s, u"code"_s, u"dd"_s, u"dfn"_s, u"div"_s, u"dl"_s, u"dt"_s, u"em"_s,
         u"font"_s, u"h1"_s, u"h2"_s, u"h3"_s, u"h4"_s, u"h5"_s, u"h6"_s, u"hr"_s, u"i"_s, u"img"_s, u"kbd"_s,
         u"li"_s, u"nobr"_s, u"ol"_s, u"p"_s, u"pre"_s, u"s"_s, u"del"_s, u"ins"_s, u"samp"_s, u"small"_s,
         u"span"_s, u"strong"_s, u"sub"_s, u"sup"_s, u"table"_s, u"tbody"_s, u"td"_s, u"tfoot"_s, u"th"_s,
         u"thead"_s, u"tr"_s, u"tt"_s, u"u"_s, u"ul"_s, u"var"_s, u"caption"_s, u"q"_s, u"mark"_s},
        {u"script"_s, u"iframe"_s, u"object"_s, u"embed"_s, u"applet"_s, u"link"_s, u"meta"_s, u"base"_s,
         u"frame"_s, u"frameset"_s, u"form"_s, u"title"_s, u"template"_s, u"svg"_s, u"math"_s, u"noscript"_s,
         u"textarea"_s, u"select"_s, u"audio"_s, u"video"_s, u"picture"_s, u"canvas"_s},
        {u"align"_s, u"valign"_s, u"bgcolor"_s, u"background"_s, u"border"_s, u"cellpadding"_s, u"cellspacing"_s,
         u"color"_s, u"colspan"_s, u"rowspan"_s, u"dir"_s, u"face"_s, u"size"_s, u"width"_s, u"height"_s,
         u"href"_s, u"name"_s, u"id"_s, u"class"_s, u"style"_s, u"src"_s, u"alt"_s, u"title"_s, u"type"_s,
         u"start"_s, u"value"_s, u"lang"_s},
        {u"style"_s}};
    return rules;
}

} // namespace

QString sanitizeHtml(const QString& html)
{
    const auto document = html::parseDocument(html);
    std::vector<std::unique_ptr<html::Node>> removed;
    for (html::Node* node : document->querySelectorAll(u"[src], [href], [background]"_s)) {
        const auto refused = [&](const QString& name) {
            const QString value = node->attribute(name).value_or(QString());
            if (name == u"href"_s)
                return value.trimmed().startsWith(u"javascript:"_s, Qt::CaseInsensitive);
            // Only images and backgrounds of the app's own.
            return (name == u"background"_s || node->name() == u"img"_s) ? !isAppResource(QUrl(value)) : true;
        };
        for (const QString& name : {u"src"_s, u"href"_s, u"background"_s}) {
            if (node->hasAttribute(name) && refused(name))
                node->removeAttribute(name);
        }
        // An image without a source of the app's own is nothing to show.
        if (node->name() == u"img"_s && !node->hasAttribute(u"src"_s))
            removed.push_back(node->remove());
    }
    return html::strictHtml(*document, shownHtml());
}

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
