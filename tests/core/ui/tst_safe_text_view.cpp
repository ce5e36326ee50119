/*
 * Checks what markup and which resource addresses get through the sanitizer and the view, and
 * whether the height the view answers for a width is the height it takes there. Most height cases
 * put a view into a column, let the event loop lay it out, and compare heightForWidth() with the
 * real height or the document's. Each case builds its own views, but the clipboard and the current
 * folder belong to the whole process, so what a case leaves there outlasts it.
 */
#include "core/ui/safe_text_view.h"
#include "support/gross_bound.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtTest>

using namespace qv;
using namespace Qt::StringLiterals;

class TestSafeTextView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name ending in _data: that one fills the
    // table, and the test then runs once per row.
    void refusesOutsideResources_data();
    void refusesOutsideResources();
    void drawsAppImages();
    void dropsScriptsAndHandlers();
    void linksReachTheCallback();
    void stylesDirectionAndCopy();
    void heightFollowsTheDocument();
    void firstLayoutGivesTheShownHeight();
    void otherWidthsMeasureAsShown_data();
    void otherWidthsMeasureAsShown();
    void narrowWidthsMeasureAsShown_data();
    void narrowWidthsMeasureAsShown();
    void qtReadsNoImageTheSanitizerDropped_data();
    void qtReadsNoImageTheSanitizerDropped();
    void layoutReadsNoFileOrDataImage_data();
    void layoutReadsNoFileOrDataImage();
    void deepMarkupIsShown();
    void manyBlocksTakeLinearTime();
};

namespace {

// The names of the images Qt's rich-text parser finds in `html`.
QStringList imageNames(const QString& html)
{
    QTextDocument document;
    // A plain document, not the view: it shows what Qt's parser makes of the markup, without the
    // view's own refusals.
    document.setHtml(html);
    QStringList names;
    // An image is a fragment of text with an image format. Neighbours of the same format can share
    // one fragment, so the list tells which names occur, not how many images there are.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                names << format.toImageFormat().name();
        }
    }
    return names;
}

// A view alone in a column, above a stretch: the column gives it the box's width.
struct ViewInColumn {
    // Owns the view and the layout as their parent; the pointer below only borrows the view.
    QWidget box;
    SafeTextView* view = nullptr;

    ViewInColumn()
    {
        auto* column = new QVBoxLayout(&box);
        // Without margins the view is exactly as wide as the box, so a box resized to 420 can be
        // compared with heightForWidth(420).
        column->setContentsMargins(0, 0, 0, 0);
        view = new SafeTextView(&box);
        column->addWidget(view);
        // Takes the height left over, so that the view gets the height it asks for and is not
        // pulled to the box's 600 or 900.
        column->addStretch(1);
    }
};

// Tall enough to give itself away: a line of text stays below 100 pixels, and an image that was
// read makes the document at least 600 high.
QImage tallImage()
{
    QImage image(8, 600, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

} // namespace

void TestSafeTextView::refusesOutsideResources_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("url");
    QTest::newRow("https image") << int(QTextDocument::ImageResource) << u"https://example.com/a.png"_s;
    QTest::newRow("http image") << int(QTextDocument::ImageResource) << u"http://127.0.0.1/a.png"_s;
    QTest::newRow("file image") << int(QTextDocument::ImageResource) << u"file:///etc/passwd"_s;
    QTest::newRow("relative name") << int(QTextDocument::ImageResource) << u"a.png"_s;
    QTest::newRow("data") << int(QTextDocument::ImageResource) << u"data:image/png;base64,iVBORw0KGgo="_s;
    // The same address is loaded as an image in drawsAppImages(), so the answer must depend on the
    // type asked for and not on the address alone.
    QTest::newRow("qrc style sheet") << int(QTextDocument::StyleSheetResource) << u"qrc:/assets/images/logo.svg"_s;
    QTest::newRow("remote style sheet") << int(QTextDocument::StyleSheetResource) << u"https://example.com/a.css"_s;
    QTest::newRow("html") << int(QTextDocument::HtmlResource) << u"file:///tmp/a.html"_s;
}

void TestSafeTextView::refusesOutsideResources()
{
    QFETCH(int, type);
    QFETCH(QString, url);
    SafeTextView view;
    // An invalid variant means that nothing was loaded. This asks the view directly; the second
    // half goes the way a layout does.
    QVERIFY(!view.loadResource(type, QUrl(url)).isValid());
    // Nor through the document, when HTML names it.
    view.setSafeHtml(u"<img src=\"%1\"><link rel=stylesheet href=\"%1\">"_s.arg(url));
    // resource() looks at what the document already holds before it asks the view, so an address
    // loaded while the HTML was set would show up here too.
    QVERIFY(!view.document()->resource(type, QUrl(url)).isValid());
}

void TestSafeTextView::drawsAppImages()
{
    SafeTextView view;
    const QVariant image = view.loadResource(QTextDocument::ImageResource, QUrl(u"qrc:/assets/images/logo.svg"_s));
    QVERIFY(image.isValid());
    // A valid variant can still hold a null image, so the image itself is checked too.
    QVERIFY(!image.value<QImage>().isNull());
    // The qrc scheme alone is not enough: a name with no file behind it gives an invalid variant,
    // not an empty image.
    QVERIFY(!view.loadResource(QTextDocument::ImageResource, QUrl(u"qrc:/missing.png"_s)).isValid());
}

void TestSafeTextView::dropsScriptsAndHandlers()
{
    const QString html = sanitizeHtml(u"<p onclick=\"steal()\">a<script>steal()</script><iframe src=\"https://x\"></iframe>"
                                      u"<img src=\"https://x/y.png\" onerror=\"steal()\"><a href=\"javascript:steal()\">b</a></p>"_s);
    QVERIFY(!html.contains(u"script"_s));
    // The word stands in four places, two handlers, the script's body and the link's address, so
    // this one check covers them all.
    QVERIFY(!html.contains(u"steal"_s));
    QVERIFY(!html.contains(u"iframe"_s));
    QVERIFY(!html.contains(u"https://x"_s));
    SafeTextView view;
    view.setSafeHtml(u"<p>a<script>document.write('x')</script>b</p>"_s);
    // The script's text goes with its element, and the text on both sides of it stays and joins
    // up.
    QCOMPARE(view.toPlainText(), u"ab"_s);
    // Removed elements inside removed elements go with them (each is freed once).
    for (const QString& nested : {u"<form><meta name=\"a\"><link rel=\"b\"></form>x"_s,
                                  u"<object><embed src=\"https://x\"><iframe></iframe></object>x"_s,
                                  u"<form><form><script>steal()</script></form></form>x"_s}) {
        const QString kept = sanitizeHtml(nested);
        for (const QString& name : {u"form"_s, u"meta"_s, u"link"_s, u"object"_s, u"embed"_s, u"iframe"_s, u"script"_s})
            QVERIFY2(!kept.contains(u'<' + name), qPrintable(kept));
        // The x follows the outermost element: removing an element must not take along what comes
        // after it.
        QVERIFY(kept.contains(u'x'));
    }
}

void TestSafeTextView::linksReachTheCallback()
{
    SafeTextView view;
    QList<QUrl> clicked;
    view.setLinkHandler([&](const QUrl& url) { clicked << url; });
    view.setSafeHtml(u"<a href=\"https://example.com/x\">link</a>"_s);
    // The signal is emitted by hand in place of a mouse click, so the test needs no position of
    // the link on screen.
    Q_EMIT view.anchorClicked(QUrl(u"https://example.com/x"_s));
    QCOMPARE(clicked, QList<QUrl>{QUrl(u"https://example.com/x"_s)});
    // The view never navigates: its content and source stay.
    view.setSource(QUrl(u"file:///etc/hosts"_s));
    QCOMPARE(view.toPlainText(), u"link"_s);
    QVERIFY(view.source().isEmpty());
    // With openLinks on, a QTextBrowser would follow a clicked link itself, besides telling the
    // handler.
    QVERIFY(!view.openLinks());
    QVERIFY(!view.openExternalLinks());
}

void TestSafeTextView::stylesDirectionAndCopy()
{
    SafeTextView view;
    // Set before the HTML, because a document applies its default style sheet only while it reads
    // HTML in; content already there would keep its look.
    view.setDefaultStyles({{u"b"_s, u"color:#123456"_s}});
    view.setSafeHtml(u"<p>x <b>مرحبا</b></p>"_s);
    // Comes after the content, so the direction has to reach blocks that already exist.
    view.setRightToLeft(true);
    QCOMPARE(view.document()->begin().blockFormat().layoutDirection(), Qt::RightToLeft);
    QVERIFY(view.document()->defaultStyleSheet().contains(u"#123456"_s));
    QTextCursor cursor = view.textCursor();
    // Positions lie between characters: the x and the blank fill 0 to 2, and the five Arabic
    // letters 2 to 7.
    cursor.setPosition(2);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    // textCursor() hands out a copy, so the selection counts only once it is set back.
    view.setTextCursor(cursor);
    QCOMPARE(view.selectedText(), u"مرحبا"_s);
    view.copySelection();
    QCOMPARE(QApplication::clipboard()->text(), u"مرحبا"_s);
    view.setPlainContent(u"<b>not markup</b>"_s);
    QCOMPARE(view.toPlainText(), u"<b>not markup</b>"_s);
}

// The height a layout asks for is kept between its questions; every change that lays the
// document out again gives a new one.
void TestSafeTextView::heightFollowsTheDocument()
{
    SafeTextView view;
    view.setPlainContent(u"one two three four five six seven eight nine ten"_s);
    const int first = view.heightForWidth(120);
    QCOMPARE(view.heightForWidth(120), first);
    // Wide enough for the words to need fewer lines, so the height kept for 120 must not be given
    // out for another width.
    QVERIFY(view.heightForWidth(2000) < first);

    view.setPlainContent(u"one two three four five six seven eight nine ten eleven twelve thirteen fourteen"_s);
    const int longer = view.heightForWidth(120);
    QVERIFY(longer > first);
    QTextCursor cursor(view.document());
    cursor.select(QTextCursor::Document);
    QTextCharFormat big;
    big.setProperty(QTextFormat::FontPixelSize, 40);
    // Changes the look and not the characters: a kept height that was tied to the text alone would
    // be out of date here.
    cursor.mergeCharFormat(big);
    const int bigger = view.heightForWidth(120);
    QVERIFY(bigger > longer);
    // The margin stands on all four sides: 30 takes 60 of the 120 pixels of width from the text
    // and adds 60 to the height.
    view.document()->setDocumentMargin(30);
    const int margined = view.heightForWidth(120);
    QVERIFY(margined > bigger);
    QTextOption noWrap = view.document()->defaultTextOption();
    // Without wrapping the paragraph is a single line again, so the height falls although the
    // large font and the margin stay.
    noWrap.setWrapMode(QTextOption::NoWrap);
    view.document()->setDefaultTextOption(noWrap);
    QVERIFY(view.heightForWidth(120) < margined);
}

// A view in a column has its height from the column's first pass, laid out at the width it is
// shown at (no height from a guessed width shown first and put right a turn later); asked about
// other widths, shown or hidden, it is still drawn at its own.
void TestSafeTextView::firstLayoutGivesTheShownHeight()
{
    ViewInColumn shown;
    QWidget& box = shown.box;
    SafeTextView* view = shown.view;
    view->setPlainContent(u"one two three four five six seven eight nine ten eleven twelve thirteen"_s);
    // Both must hold: the document is wrapped at the viewport's width, and the view is as high as
    // that layout. The document's height is fractional, so it is rounded up; 40.2 needs 41 pixels
    // to show whole.
    const auto laidOutAsShown = [view] {
        return view->document()->textWidth() == view->viewport()->width()
               && view->height() == int(std::ceil(view->document()->size().height()));
    };
    box.resize(400, 600);
    box.show();
    QVERIFY(laidOutAsShown()); // before any posted event
    const int wide = view->height();
    QCoreApplication::processEvents();
    // The same height after the event loop has run shows that no later pass had to correct the
    // first.
    QCOMPARE(view->height(), wide);

    box.resize(150, 600);
    QCoreApplication::processEvents();
    QVERIFY(laidOutAsShown());
    const int narrow = view->height();
    QVERIFY(narrow > wide);
    // Asked while shown at 150, it must give the height seen at 400 before, and the next check
    // shows that the question left the view's own layout alone.
    QCOMPARE(view->heightForWidth(400), wide);
    QVERIFY(laidOutAsShown());

    box.hide();
    // The answer is not used. What counts is that a question about 300 while hidden does not leave
    // the document wrapped at 300 when the view comes back.
    view->heightForWidth(300);
    box.show();
    QCoreApplication::processEvents();
    QVERIFY(laidOutAsShown());
    QCOMPARE(view->height(), narrow);
}

// Shown at one width and asked about another, a view measures a copy of its document: the height
// must be the one it takes when shown at that width, whatever the markup holds.
void TestSafeTextView::otherWidthsMeasureAsShown_data()
{
    QTest::addColumn<QString>("html");
    QTest::newRow("spans") << u"<p>Ein <b>großes</b> Haus und <span style=\"font-size:30px\">ein Garten</span> am See, "
                              u"答对了，正确答案是房子。</p><p>Zweiter Absatz</p>"_s;
    QTest::newRow("list") << u"<ul><li>der Tisch, die Tische</li><li>das Haus, die Häuser und mehr</li></ul><p>Ende</p>"_s;
    QTest::newRow("table") << u"<table border=\"1\" cellpadding=\"4\"><tr><td>Haus</td><td>房子 und ein langer Text"
                              u"</td></tr><tr><td>Tisch</td><td>桌子</td></tr></table>"_s;
    QTest::newRow("heading and margins") << u"<h2>Überschrift</h2><p style=\"margin-left:40px; margin-right:20px\">"
                                            u"eingerückt, damit die Zeilen früher umbrechen als die anderen</p>"_s;
    QTest::newRow("one line") << u"<p>房子</p>"_s;
}

void TestSafeTextView::otherWidthsMeasureAsShown()
{
    QFETCH(QString, html);
    ViewInColumn column;
    column.view->setSafeHtml(html);
    column.box.show();
    QHash<int, int> shown;
    // First pass: show the view at each width and note the height it really takes. These are the
    // values the second pass compares with.
    for (const int width : {420, 260, 140, 90}) {
        column.box.resize(width, 900);
        // Resizing only asks the column for a new layout, which may be posted; the height is read
        // after the event loop has run.
        QCoreApplication::processEvents();
        shown.insert(width, column.view->height());
    }
    // Second pass: stay at one width and ask about all four, so that from 420 the questions go to
    // narrower widths, and from 140 to wider ones as well as to 90.
    for (const int at : {420, 140}) {
        column.box.resize(at, 900);
        QCoreApplication::processEvents();
        for (const int width : {420, 260, 140, 90})
            QCOMPARE(column.view->heightForWidth(width), shown.value(width));
    }
}

// Shown wide and asked about the widths at which its lines just fit (a row asks at its size
// hint's width, the text's own), and just do not, a view measures as it lays out there, in each
// alignment, also where a glyph's ink reaches past its advance at a line's end.
void TestSafeTextView::narrowWidthsMeasureAsShown_data()
{
    QTest::addColumn<QString>("html");
    QTest::newRow("Chinese") << u"<p>房子，住宅</p>"_s;
    QTest::newRow("words") << u"<p>das Haus, die Häuser</p>"_s;
    // Fonts whose italic f reaches past its advance.
    QTest::newRow("italic f at the end")
        << u"<p><i style=\"font-family:'DejaVu Serif'; font-size:40px\"><b>Kopf</b></i></p>"_s;
    QTest::newRow("italic f inside") << u"<p><i style=\"font-family:'DejaVu Serif'; font-size:40px\"><b>f</b></i>, ja</p>"_s;
    QTest::newRow("script f at the end") << u"<p><span style=\"font-family:'Z003'; font-size:44px\">Schiff</span></p>"_s;
    QTest::newRow("paragraphs of other sizes") << u"<p>Haus</p><p style=\"font-size:30px\"><b>Häuser</b></p><p></p><p>房子</p>"_s;
    QTest::newRow("indented") << u"<p style=\"margin-left:30px\">eingerückt</p><p>nicht</p>"_s;
    QTest::newRow("right to left") << u"<p dir=\"rtl\">مرحبا بكم</p>"_s;
    QTest::newRow("a space at the end") << u"<p>Haus&nbsp;</p>"_s;
}

void TestSafeTextView::narrowWidthsMeasureAsShown()
{
    QFETCH(QString, html);
    for (const Qt::Alignment alignment : {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight}) {
        ViewInColumn column;
        SafeTextView* view = column.view;
        view->setSafeHtml(html);
        view->setAlignment(alignment);
        column.box.resize(600, 900);
        column.box.show();
        QCoreApplication::processEvents();
        // No narrower than the view can be shown.
        const int own =
            std::max(view->sizeHint().width() + 2 * view->frameWidth(), view->minimumSizeHint().width() + 3);
        QList<int> widths;
        // Seven widths around the one where the text just fits. The lower bound above keeps the
        // narrowest within reach: with a minimum of 76, the middle is at least 79 and the loop
        // starts at 76.
        for (int width = own - 3; width <= own + 3; ++width)
            widths << width;
        QHash<int, int> asked;
        // All widths are asked about while the view is still 600 wide, before any of them has been
        // laid out on screen.
        for (const int width : widths)
            asked.insert(width, view->heightForWidth(width));
        for (const int width : widths) {
            column.box.resize(width, 900);
            QCoreApplication::processEvents();
            // If the box could not shrink to this width, the two heights would belong to different
            // widths and their comparison would mean nothing.
            QCOMPARE(view->width(), width);
            QVERIFY2(view->height() == asked.value(width),
                     qPrintable(u"aligned %1, at %2: shown %3, asked %4"_s.arg(int(alignment))
                                    .arg(width)
                                    .arg(view->height())
                                    .arg(asked.value(width))));
        }
    }
}

// Markup that the HTML parser and Qt's rich-text parser would read differently: after the
// sanitizer, Qt finds no image but the app's own.
void TestSafeTextView::qtReadsNoImageTheSanitizerDropped_data()
{
    QTest::addColumn<QString>("html");
    QTest::newRow("xmp") << u"<xmp><img src=/tmp/x.png></xmp>"_s;
    QTest::newRow("noembed") << u"<noembed><img src=/tmp/x.png></noembed>"_s;
    QTest::newRow("noframes") << u"<noframes><img src=/tmp/x.png></noframes>"_s;
    QTest::newRow("plaintext") << u"<plaintext><img src=/tmp/x.png>"_s;
    // In HTML the first quote is part of an attribute's name, and the image text is the value of
    // b. A reader that takes that quote as the start of a string ends the string before the x,
    // closes the tag after it and finds an image.
    QTest::newRow("attribute name with a quote") << u"<span \"a b=\"x><img src=/tmp/x.png>\">t</span>"_s;
    QTest::newRow("single quote in a name") << u"<span 'a b='x><img src=/tmp/x.png>'>t</span>"_s;
    QTest::newRow("title") << u"<title><img src=/tmp/x.png></title><p>t</p>"_s;
    QTest::newRow("textarea") << u"<textarea><img src=/tmp/x.png></textarea>"_s;
    QTest::newRow("style") << u"<style><img src=/tmp/x.png></style>"_s;
    // HTML ends both short forms at once, so the images after them are real elements there; a
    // reader that waits for the full closing form takes them for comment text.
    QTest::newRow("comment forms") << u"<!--><img src=/tmp/x.png>--><!---><img src=/tmp/y.png>-->"_s;
    // HTML ends this comment at the first closing angle bracket, the one after x.png, and the rest
    // is text.
    QTest::newRow("bogus comment") << u"<? <img src=/tmp/x.png> ?>"_s;
    // Parsing turns the entities into plain characters, so they must be escaped again on the way
    // out or Qt would read a tag.
    QTest::newRow("escaped markup") << u"&lt;img src=/tmp/x.png&gt;"_s;
    QTest::newRow("markup in an attribute") << u"<p title=\"<img src=/tmp/x.png>\">t</p>"_s;
    QTest::newRow("svg image") << u"<svg><image href=\"/tmp/x.png\"/><img src=/tmp/x.png></svg>"_s;
    QTest::newRow("plain path image") << u"<img src=\"/tmp/x.png\"><img src=\"file:///tmp/x.png\">"_s;
    QTest::newRow("data image") << u"<img src=\"data:image/png;base64,iVBORw0KGgo=\">"_s;
    QTest::newRow("image beyond the depth cap") << u"<div>"_s.repeated(5000) + u"<img src=/tmp/x.png>"_s;
    // The one row that must keep its image; without it, a sanitizer that dropped every image would
    // pass.
    QTest::newRow("app image kept") << u"<img src=\"qrc:/assets/images/logo.svg\">"_s;
}

void TestSafeTextView::qtReadsNoImageTheSanitizerDropped()
{
    QFETCH(QString, html);
    const QString safe = sanitizeHtml(html);
    for (const QString& name : imageNames(safe))
        QVERIFY2(name.startsWith(u"qrc:/"_s), qPrintable(safe));
    // Works in both directions: a row without a qrc address must end with no image at all, and the
    // row with one must still have it.
    QCOMPARE(imageNames(safe).isEmpty(), !html.contains(u"qrc:"_s));
}

// Whatever reaches the view's document, neither the view nor the copy that measures its height
// reads a local file or a data: address.
void TestSafeTextView::layoutReadsNoFileOrDataImage_data()
{
    // The test puts the image file's path in place of %1 and the PNG's Base64 text in place of %2.
    QTest::addColumn<QString>("source");
    QTest::newRow("plain path") << u"%1"_s;
    QTest::newRow("file address") << u"file://%1"_s;
    QTest::newRow("data address") << u"data:image/png;base64,%2"_s;
    QTest::newRow("relative name") << u"tall.png"_s;
}

void TestSafeTextView::layoutReadsNoFileOrDataImage()
{
    QFETCH(QString, source);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"tall.png"_s);
    // The file really exists, so a view that did read it would succeed and grow past the limit,
    // not merely fail to find it.
    QVERIFY(tallImage().save(path));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tallImage().save(&buffer, "PNG");
    const QString name = QString(source).replace(u"%1"_s, path).replace(u"%2"_s, QString::fromLatin1(png.toBase64()));
    // The relative name is looked up from the current folder; only from here would it lead to the
    // file.
    QVERIFY(QDir::setCurrent(folder.path()));
    SafeTextView view;
    // setHtml() goes round the sanitizer on purpose: the address reaches the document, and the
    // refusal has to come from the loading itself.
    view.setHtml(u"<p>a<img src=\"%1\">b</p>"_s.arg(name));
    view.resize(300, 100);
    QVERIFY2(view.heightForWidth(300) < 100, qPrintable(QString::number(view.heightForWidth(300))));
    QVERIFY(view.document()->size().height() < 100);
    // Images the app gives the document are drawn, in the copy as well.
    view.document()->addResource(QTextDocument::ImageResource, QUrl(u"qrc:/test/tall"_s), tallImage());
    view.setHtml(u"<p>a<img src=\"qrc:/test/tall\">b</p>"_s);
    // One pixel off the view's own 300, so the height has to be measured for another width, with
    // the image present there too.
    QVERIFY(view.heightForWidth(301) >= 600);
    QVERIFY(view.document()->size().height() >= 600);
}

void TestSafeTextView::deepMarkupIsShown()
{
    SafeTextView view;
    // So many open elements could exhaust the stack of a walk that calls itself for each level.
    // The word at the bottom has to survive, wherever the nesting is cut.
    view.setSafeHtml(u"<div>"_s.repeated(20000) + u"tief"_s + u"</div>"_s.repeated(20000));
    // Trimmed, because only the word matters here and not any empty lines the nesting leaves
    // around it.
    QCOMPARE(view.toPlainText().trimmed(), u"tief"_s);
    QVERIFY(view.heightForWidth(300) > 0);
}

// Direction and alignment go to every block in one edit: 20 000 paragraphs took minutes when each
// block's change laid the document out again.
void TestSafeTextView::manyBlocksTakeLinearTime()
{
    SafeTextView view;
    view.resize(400, 100);
    // Set before the content, while the direction comes after it: new blocks must take over the
    // alignment, and existing ones must be given the direction.
    view.setAlignment(Qt::AlignHCenter);
    QElapsedTimer clock;
    clock.start();
    view.setSafeHtml(QStringLiteral("<p>word</p>").repeated(20000));
    view.setRightToLeft(true);
    // Read before the checks, so the time covers only setting the content and the direction.
    const qint64 took = clock.elapsed();
    qInfo("20 000 paragraphs: %lld ms", took);
    QCOMPARE(view.document()->blockCount(), 20000);
    // The last block stands for the whole: an edit that stopped at the first paragraph or at the
    // cursor would not have reached it.
    const QTextBlock last = view.document()->lastBlock();
    QCOMPARE(last.blockFormat().layoutDirection(), Qt::RightToLeft);
    QCOMPARE(last.blockFormat().alignment(), Qt::AlignHCenter);
    QVERIFY2(took < test::grossBoundMs(5000), qPrintable(QStringLiteral("took %1 ms").arg(took)));
}

// Creates the QApplication that the widgets and the clipboard need before the first test runs.
QTEST_MAIN(TestSafeTextView)
#include "tst_safe_text_view.moc"
