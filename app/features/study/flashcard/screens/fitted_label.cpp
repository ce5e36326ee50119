#include "features/study/flashcard/screens/fitted_label.h"

#include <QAbstractTextDocumentLayout>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextObjectInterface>

#include <algorithm>
#include <cmath>

namespace qv::cardview {

namespace {

// A colour emoji, shaped once for each font. The FreeType engine keeps no advance for a colour
// bitmap glyph: each shaping of a text that holds one loads (and decodes) the glyph again. A line
// holds such a glyph as an object of the glyph's size, drawn from the run kept here.
constexpr int keptGlyphObject = QTextFormat::UserObject + 1;
constexpr int keptGlyphText = QTextFormat::UserProperty + 1;

struct KeptGlyph {
    QGlyphRun run; // positioned on a baseline at 0
    qreal advance = 0;
    qreal ascent = 0;
    // The glyph can stand for itself: one glyph from a font no taller than the text's, so the
    // lines it stands in are as high without it.
    bool stands = false;
};

KeptGlyph keptGlyph(const QFont& font, const QString& emoji)
{
    static QHash<QString, KeptGlyph> kept;
    const QString key = font.key() + u'\n' + emoji;
    if (const auto found = kept.constFind(key); found != kept.cend())
        return *found;
    if (kept.size() >= 64)
        kept.clear();
    KeptGlyph glyph;
    QTextLayout layout(emoji, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (line.isValid() && runs.size() == 1 && runs.front().glyphIndexes().size() == 1) {
        glyph.run = runs.front();
        glyph.run.setPositions({runs.front().positions().front() - QPointF(0, line.ascent())});
        glyph.advance = line.horizontalAdvance();
        const QRawFont drawnIn = glyph.run.rawFont();
        glyph.ascent = drawnIn.ascent();
        const QFontMetricsF text(font);
        glyph.stands = drawnIn.familyName() != QRawFont::fromFont(font).familyName() &&
                       drawnIn.ascent() <= text.ascent() && drawnIn.descent() <= text.descent() &&
                       drawnIn.leading() <= text.leading();
    }
    return *kept.insert(key, glyph);
}

class KeptGlyphs : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override
    {
        const KeptGlyph glyph = of(format);
        return {glyph.advance, glyph.ascent};
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override
    {
        // The object stands on the line's baseline, as the glyph would.
        painter->drawGlyphRun(QPointF(rect.left(), rect.bottom()), of(format).run);
    }

private:
    static KeptGlyph of(const QTextFormat& format)
    {
        return keptGlyph(format.toCharFormat().font(), format.stringProperty(keptGlyphText));
    }
};

// A document set up as a label sets up its own: the label's font and alignment, words wrapped,
// no margin around the text.
std::unique_ptr<QTextDocument> labelDocument(const QFont& font, Qt::Alignment alignment)
{
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(font);
    document->setDocumentMargin(0);
    QTextOption option = document->defaultTextOption();
    option.setAlignment(alignment);
    option.setWrapMode(QTextOption::WordWrap);
    document->setDefaultTextOption(option);
    return document;
}

// The document's blocks keep their shaped glyphs between layouts.
void keepGlyphs(QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        block.layout()->setCacheEnabled(true);
}

// The integer part of the square root of `n`.
int floorRoot(uint n)
{
    auto root = uint(std::sqrt(double(n)));
    while (quint64(root) * root > n)
        --root;
    while (quint64(root + 1) * (root + 1) <= n)
        ++root;
    return int(root);
}

bool isPictograph(char32_t code)
{
    // The pictographs and emoticons, without the skin-tone modifiers that join the one before.
    return code >= 0x1F300 && code <= 0x1FAFF && !(code >= 0x1F3FB && code <= 0x1F3FF);
}

// Puts a kept glyph in place of each emoji that stands as a word of its own, after the start of
// its paragraph or a space and before a space: the line breaks there as it would at the emoji
// (never between it and its space), and a sequence that joins or modifies emoji is left whole.
// Where it puts any, the document is laid out once it is given a text width.
bool keepColourGlyphs(QTextDocument& document)
{
    QTextCursor cursor(&document);
    bool any = false;
    for (QTextBlock block = document.lastBlock(); block.isValid(); block = block.previous()) {
        const QString text = block.text();
        for (qsizetype at = text.size() - 3; at >= 0; --at) {
            if (!text[at].isHighSurrogate() || !text[at + 1].isLowSurrogate() || text[at + 2] != u' ' ||
                (at > 0 && text[at - 1] != u' '))
                continue;
            const char32_t code = QChar::surrogateToUcs4(text[at], text[at + 1]);
            if (!isPictograph(code))
                continue;
            cursor.setPosition(block.position() + int(at) + 1);
            QTextCharFormat format = cursor.charFormat();
            const QString emoji = text.mid(at, 2);
            if (!keptGlyph(format.font(), emoji).stands)
                continue;
            if (!any) {
                cursor.beginEditBlock();
                any = true;
            }
            format.setObjectType(keptGlyphObject);
            format.setProperty(keptGlyphText, emoji);
            cursor.setPosition(block.position() + int(at));
            cursor.setPosition(block.position() + int(at) + 2, QTextCursor::KeepAnchor);
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
        }
    }
    if (any) {
        cursor.endEditBlock();
        // A document lays itself out as its layout is made, unless its page has no size: the
        // objects would be laid out there before their handler is known. It waits for its width.
        document.setPageSize(QSizeF(0, 0));
        document.documentLayout()->registerHandler(keptGlyphObject, new KeptGlyphs(&document));
    }
    return any;
}

// A line that holds nothing but kept glyphs (and spaces) takes its height from them alone.
bool standsAlone(const QTextDocument& document)
{
    (void)document.size(); // laid out to the end
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QStringView shown = QStringView(text).mid(line.textStart(), line.textLength()).trimmed();
            if (!shown.isEmpty() &&
                std::all_of(shown.begin(), shown.end(), [](QChar c) { return c == QChar::ObjectReplacementCharacter; }))
                return true;
        }
    }
    return false;
}

// The widest piece of a paragraph between two places where its lines may break, measured on its
// one unbroken line: a line laid out at no width holds one such piece, with the same glyphs at the
// same advances. None where a piece's width may not be that span of the line (text that runs from
// right to left, tabs, soft hyphens, objects, a paragraph that is not one line, a piece with a
// space before its end, where a line breaks as it lays spaces out, or a piece whose last glyph
// reaches past its advance: a line adds that reach to its width).
std::optional<qreal> widestPiece(const QTextBlock& block, const QFontMetricsF& metrics)
{
    const QString text = block.text();
    const QTextLayout* layout = block.layout();
    if (layout->lineCount() != 1)
        return std::nullopt;
    for (const QChar c : text) {
        const QChar::Direction direction = c.direction();
        if (direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirRLE ||
            direction == QChar::DirRLO || direction == QChar::DirRLI || direction == QChar::DirAN ||
            c == u'\t' || c == QChar::SoftHyphen || c == QChar::ObjectReplacementCharacter)
            return std::nullopt;
    }
    const QTextLine line = layout->lineAt(0);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qreal widest = 0;
    qsizetype start = 0;
    for (qsizetype at = breaks.toNextBoundary(); at != -1; at = breaks.toNextBoundary()) {
        // A piece's spaces hang past the end of its line.
        qsizetype end = at;
        while (end > start && text.at(end - 1).isSpace())
            --end;
        if (end > start) {
            for (qsizetype i = start; i < end; ++i) {
                if (text.at(i).isSpace())
                    return std::nullopt;
            }
            const QChar last = text.at(end - 1);
            if (last.isSurrogate() || metrics.rightBearing(last) < 0)
                return std::nullopt;
            widest = std::max(widest, line.cursorToX(int(end)) - line.cursorToX(int(start)));
        }
        start = at;
    }
    return widest;
}

// Draws a document laid out at the width of `box` as a label draws its own there: placed in the
// box as the label's vertical alignment asks, clipped to it, in the label's colours.
void drawLabelDocument(QPainter& painter, const QLabel& label, const QTextDocument& document, const QRect& box)
{
    qreal top = box.top();
    const qreal spare = box.height() - document.size().height();
    if (label.alignment() & Qt::AlignVCenter)
        top += std::max(spare / 2, 0.0);
    else if (label.alignment() & Qt::AlignBottom)
        top += std::max(spare, 0.0);
    QStyleOption option;
    option.initFrom(&label);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = option.palette;
    if (label.foregroundRole() != QPalette::Text && label.isEnabled())
        context.palette.setColor(QPalette::Text, context.palette.color(label.foregroundRole()));
    const QRectF area = QRectF(box.left(), top, box.width(), box.height()).toAlignedRect();
    painter.translate(area.topLeft());
    painter.setClipRect(area.translated(-area.topLeft()));
    document.documentLayout()->draw(&painter, context);
}

} // namespace

FittedLabel::Look FittedLabel::look() const
{
    return {text(), font(), wordWrap(), textFormat(), margin(), indent(), contentsMargins(), alignment(),
            textInteractionFlags(), minimumSize(), frameWidth()};
}

void FittedLabel::follow() const
{
    const Look now = look();
    if (m_look != now) {
        m_look = now;
        m_heights.clear();
        m_document.reset();
        m_hints.reset();
    }
}

bool FittedLabel::measuresItself() const
{
    // The label measures such a text in a document of its own (an empty one it measures as a
    // line); no margin or indent is added.
    return textFormat() == Qt::PlainText && wordWrap() && !text().isEmpty() &&
           (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)) && margin() == 0 &&
           (indent() == 0 || (indent() < 0 && frameWidth() == 0)) && pixmap().isNull();
}

QTextDocument& FittedLabel::document() const
{
    if (!m_document) {
        // Its blocks keep their glyphs: each width a pass asks for breaks the lines again, and
        // would shape the text again too.
        auto document = labelDocument(font(), alignment());
        document->setPlainText(text());
        keepGlyphs(*document);
        m_document = std::move(document);
        m_unbroken.reset();
    }
    return *m_document;
}

QSize FittedLabel::measured(int width) const
{
    (void)document();
    if (minimumWidth() > 0)
        width = std::max(width, minimumWidth());
    const QMargins margins = contentsMargins();
    const int extraWidth = margins.left() + margins.right();
    const QSizeF size = width >= 0 ? documentSize(std::max(width - extraWidth, 0)) : adjustedSize();
    return QSize(int(std::ceil(size.width())) + extraWidth,
                 int(std::ceil(size.height())) + margins.top() + margins.bottom())
        .expandedTo(minimumSize());
}

QSizeF FittedLabel::documentSize(qreal textWidth) const
{
    if (!m_unbroken) {
        // Laid out without a limit, each paragraph on a line of its own.
        m_document->setTextWidth(QWIDGETSIZE_MAX);
        Unbroken unbroken{m_document->size().height(), m_document->idealWidth(), 0.0, true};
        qreal widest = 0;
        unbroken.narrowest = 0.0;
        const QFontMetricsF metrics(m_document->defaultFont());
        for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            unbroken.fits = unbroken.fits && layout->lineCount() == 1;
            if (layout->lineCount() > 0)
                widest = std::max(widest, layout->lineAt(0).naturalTextWidth());
            if (unbroken.narrowest) {
                const std::optional<qreal> piece = widestPiece(block, metrics);
                unbroken.narrowest = piece ? std::optional(std::max(*unbroken.narrowest, *piece)) : std::nullopt;
            }
        }
        // A line breaks where its text and the overhang its last glyph may have pass the width:
        // at a width past both, the lines are these.
        unbroken.reach = widest - std::min(QFontMetricsF(font()).minRightBearing(), 0.0) + 1;
        m_unbroken = unbroken;
        m_lastIdeal = unbroken.ideal;
        if (textWidth == QWIDGETSIZE_MAX)
            return m_document->size();
    }
    if (m_unbroken->fits && textWidth >= m_unbroken->reach) {
        m_lastIdeal = m_unbroken->ideal;
        return {textWidth, m_unbroken->height};
    }
    m_document->setTextWidth(textWidth);
    m_lastIdeal = m_document->idealWidth();
    return m_document->size();
}

QSizeF FittedLabel::adjustedSize() const
{
    // The widths the document tries to fit itself to, as it does: about 80 characters, then a
    // width in proportion to the text's height, and at the end the width its lines then take.
    const int most = QFontMetrics(font()).horizontalAdvance(u'x') * 80;
    QSizeF size = documentSize(most);
    if (size.width() != 0) {
        int width = floorRoot(uint(5 * size.height() * size.width() / 3));
        size = documentSize(std::min(width, most));
        if (width * 3 < 5 * size.height()) {
            width = floorRoot(uint(2 * size.height() * size.width()));
            size = documentSize(std::min(width, most));
        }
    }
    return documentSize(m_lastIdeal);
}

QSize FittedLabel::sizeHint() const
{
    if (!measuresItself())
        return QLabel::sizeHint();
    (void)minimumSizeHint();
    return m_hints->first;
}

QSize FittedLabel::minimumSizeHint() const
{
    if (!measuresItself())
        return QLabel::minimumSizeHint();
    ensurePolished();
    follow();
    if (!m_hints) {
        // As wide as the text wants; one line high, and as narrow as its longest word.
        const QSize hint = measured(-1);
        QSize minimum(narrowestWidth(), measured(QWIDGETSIZE_MAX).height());
        minimum.setHeight(std::min(minimum.height(), hint.height()));
        m_hints = {hint, minimum};
    }
    return m_hints->second;
}

int FittedLabel::narrowestWidth() const
{
    // The unbroken lines are laid out by the size hint's measure, before this. A minimum width is
    // a width of its own to lay the text out at.
    if (minimumWidth() > 0 || !m_unbroken || !m_unbroken->narrowest)
        return measured(0).width();
    const QMargins margins = contentsMargins();
    return int(std::ceil(*m_unbroken->narrowest)) + margins.left() + margins.right();
}

int FittedLabel::heightForWidth(int width) const
{
    follow();
    // A pass asks for a few widths in turn (the label's own, its row's minimum).
    for (const auto& [known, height] : m_heights) {
        if (known == width)
            return height;
    }
    const int height = measuresItself() ? measured(width).height() : QLabel::heightForWidth(width);
    if (m_heights.size() == 4)
        m_heights.removeFirst();
    m_heights.append({width, height});
    return height;
}

void FittedLabel::paintEvent(QPaintEvent* event)
{
    follow();
    if (!measuresItself() || hasSelectedText() || hasFocus() || minimumWidth() > 0) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    // The label lays its text out at the width of its contents.
    const QRect box = contentsRect();
    QTextDocument& shown = document();
    if (shown.textWidth() != box.width())
        shown.setTextWidth(box.width());
    drawLabelDocument(painter, *this, shown, box);
}

RichTextLine::RichTextLine(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setWordWrap(true);
}

RichTextLine::Look RichTextLine::look() const
{
    return {text(), font(), alignment()};
}

QTextDocument& RichTextLine::laidOut(Layout& layout, qreal width) const
{
    const Look now = look();
    const bool fresh = !layout.document || layout.look != now;
    if (fresh) {
        layout.look = now;
        layout.document = lineDocument(true, &layout.keepsGlyphs, width);
    } else if (layout.document->textWidth() != width) {
        layout.document->setTextWidth(width);
    }
    if (layout.keepsGlyphs && standsAlone(*layout.document)) {
        // So narrow that an emoji and its space make a line: the emoji's own font sets that
        // line's height and baseline, as it does in a label.
        layout.document = lineDocument(false, &layout.keepsGlyphs, width);
    }
    return *layout.document;
}

std::unique_ptr<QTextDocument> RichTextLine::lineDocument(bool keepEmoji, bool* keptAny, qreal width) const
{
    // Laid out once, when it is given its width: its blocks keep their glyphs from then on, or
    // each drawing would shape the text again.
    auto document = labelDocument(font(), alignment());
    document->setHtml(text());
    *keptAny = keepEmoji && keepColourGlyphs(*document);
    keepGlyphs(*document);
    document->setTextWidth(width);
    return document;
}

qreal RichTextLine::shownWidth() const
{
    return contentsRect().width() - 2 * margin();
}

bool RichTextLine::fitsOneLine(qreal width) const
{
    // Only once the line stands where it is drawn: its layout there is made for the drawing anyway.
    if (!isVisible() || shownWidth() <= 0)
        return false;
    const QTextDocument& shown = laidOut(m_shown, shownWidth());
    const QTextBlock block = shown.begin();
    return shown.blockCount() == 1 && block.layout()->lineCount() == 1 && width >= shown.idealWidth();
}

int RichTextLine::extraWidth() const
{
    const QMargins margins = contentsMargins();
    return margins.left() + margins.right() + 2 * margin();
}

int RichTextLine::extraHeight() const
{
    const QMargins margins = contentsMargins();
    return margins.top() + margins.bottom() + 2 * margin();
}

int RichTextLine::heightForWidth(int width) const
{
    width = std::max(width, minimumWidth());
    const qreal textWidth = std::max(width - extraWidth(), 0);
    const Look now = look();
    if (m_heightsLook != now) {
        m_heightsLook = now;
        m_heights.clear();
    }
    qreal height = -1;
    for (const auto& [known, knownHeight] : std::as_const(m_heights)) {
        if (known == textWidth)
            height = knownHeight;
    }
    if (height < 0) {
        // The width it is drawn at is laid out once for both.
        if (textWidth == shownWidth())
            height = laidOut(m_shown, textWidth).size().height();
        else if (fitsOneLine(textWidth))
            height = m_shown.document->size().height();
        else
            height = laidOut(m_measured, textWidth).size().height();
        if (m_heights.size() == 4)
            m_heights.removeFirst();
        m_heights.append({textWidth, height});
    }
    return std::max(int(std::ceil(height)) + extraHeight(), minimumHeight());
}

QSize RichTextLine::sizeHint() const
{
    return minimumSizeHint();
}

QSize RichTextLine::minimumSizeHint() const
{
    return QSize(extraWidth(), fontMetrics().height() + extraHeight()).expandedTo(minimumSize());
}

void RichTextLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect box = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    drawLabelDocument(painter, *this, laidOut(m_shown, box.width()), box);
}

QLabel* textLine(const QString& text, QWidget* parent, Qt::Alignment alignment)
{
    auto* label = new FittedLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    return label;
}

} // namespace qv::cardview

#include "fitted_label.moc"
