#include "core/ui/safe_text_view.h"

#include "core/html/html_node.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextOption>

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

// The document itself refuses too: QTextDocument would otherwise read local files and data:
// addresses whenever the view gives nothing.
class SafeTextDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override { return appImage(type, name); }
};

} // namespace

QString sanitizeHtml(const QString& html)
{
    const auto document = html::parseDocument(html);
    for (html::Node* node :
         document->querySelectorAll(u"script, iframe, object, embed, applet, link, meta, base, frame, frameset, form"_s))
        node->remove();
    for (html::Node* node : document->querySelectorAll(u"*"_s)) {
        QStringList drop;
        for (const auto& [name, value] : node->attributes()) {
            if (name.startsWith(u"on"_s))
                drop << name;
            else if ((name == u"src"_s || name == u"href"_s || name == u"background"_s) &&
                     value.trimmed().startsWith(u"javascript:"_s, Qt::CaseInsensitive))
                drop << name;
        }
        if (node->name() == u"img"_s && !isAppResource(QUrl(node->attribute(u"src"_s).value_or(QString()))))
            drop << u"src"_s;
        if (node->hasAttribute(u"background"_s) && !isAppResource(QUrl(*node->attribute(u"background"_s))))
            drop << u"background"_s;
        for (const QString& name : drop)
            node->removeAttribute(name);
    }
    return document->outerHtml();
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
    // Blocks that carry no alignment of their own take the view's.
    QTextCursor cursor(document());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        format.setLayoutDirection(m_rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        if (!block.blockFormat().hasProperty(QTextFormat::BlockAlignment) || m_alignment != Qt::AlignLeft)
            format.setAlignment(m_alignment);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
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
    QTextDocument* copy = document()->clone();
    copy->setTextWidth(std::max(1, width - 2 * frameWidth()));
    const int height = int(std::ceil(copy->size().height())) + 2 * frameWidth();
    delete copy;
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
