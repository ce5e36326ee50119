#include "core/ui/safe_text_view.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

using namespace qv;
using namespace Qt::StringLiterals;

class TestSafeTextView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusesOutsideResources_data();
    void refusesOutsideResources();
    void drawsAppImages();
    void dropsScriptsAndHandlers();
    void linksReachTheCallback();
    void stylesDirectionAndCopy();
    void heightFollowsTheDocument();
    void manyBlocksTakeLinearTime();
};

void TestSafeTextView::refusesOutsideResources_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("url");
    QTest::newRow("https image") << int(QTextDocument::ImageResource) << u"https://example.com/a.png"_s;
    QTest::newRow("http image") << int(QTextDocument::ImageResource) << u"http://127.0.0.1/a.png"_s;
    QTest::newRow("file image") << int(QTextDocument::ImageResource) << u"file:///etc/passwd"_s;
    QTest::newRow("relative name") << int(QTextDocument::ImageResource) << u"a.png"_s;
    QTest::newRow("data") << int(QTextDocument::ImageResource) << u"data:image/png;base64,iVBORw0KGgo="_s;
    QTest::newRow("qrc style sheet") << int(QTextDocument::StyleSheetResource) << u"qrc:/assets/images/logo.svg"_s;
    QTest::newRow("remote style sheet") << int(QTextDocument::StyleSheetResource) << u"https://example.com/a.css"_s;
    QTest::newRow("html") << int(QTextDocument::HtmlResource) << u"file:///tmp/a.html"_s;
}

void TestSafeTextView::refusesOutsideResources()
{
    QFETCH(int, type);
    QFETCH(QString, url);
    SafeTextView view;
    QVERIFY(!view.loadResource(type, QUrl(url)).isValid());
    // Nor through the document, when HTML names it.
    view.setSafeHtml(u"<img src=\"%1\"><link rel=stylesheet href=\"%1\">"_s.arg(url));
    QVERIFY(!view.document()->resource(type, QUrl(url)).isValid());
}

void TestSafeTextView::drawsAppImages()
{
    SafeTextView view;
    const QVariant image = view.loadResource(QTextDocument::ImageResource, QUrl(u"qrc:/assets/images/logo.svg"_s));
    QVERIFY(image.isValid());
    QVERIFY(!image.value<QImage>().isNull());
    QVERIFY(!view.loadResource(QTextDocument::ImageResource, QUrl(u"qrc:/missing.png"_s)).isValid());
}

void TestSafeTextView::dropsScriptsAndHandlers()
{
    const QString html = sanitizeHtml(u"<p onclick=\"steal()\">a<script>steal()</script><iframe src=\"https://x\"></iframe>"
                                      u"<img src=\"https://x/y.png\" onerror=\"steal()\"><a href=\"javascript:steal()\">b</a></p>"_s);
    QVERIFY(!html.contains(u"script"_s));
    QVERIFY(!html.contains(u"steal"_s));
    QVERIFY(!html.contains(u"iframe"_s));
    QVERIFY(!html.contains(u"https://x"_s));
    SafeTextView view;
    view.setSafeHtml(u"<p>a<script>document.write('x')</script>b</p>"_s);
    QCOMPARE(view.toPlainText(), u"ab"_s);
}

void TestSafeTextView::linksReachTheCallback()
{
    SafeTextView view;
    QList<QUrl> clicked;
    view.setLinkHandler([&](const QUrl& url) { clicked << url; });
    view.setSafeHtml(u"<a href=\"https://example.com/x\">link</a>"_s);
    Q_EMIT view.anchorClicked(QUrl(u"https://example.com/x"_s));
    QCOMPARE(clicked, QList<QUrl>{QUrl(u"https://example.com/x"_s)});
    // The view never navigates: its content and source stay.
    view.setSource(QUrl(u"file:///etc/hosts"_s));
    QCOMPARE(view.toPlainText(), u"link"_s);
    QVERIFY(view.source().isEmpty());
    QVERIFY(!view.openLinks());
    QVERIFY(!view.openExternalLinks());
}

void TestSafeTextView::stylesDirectionAndCopy()
{
    SafeTextView view;
    view.setDefaultStyles({{u"b"_s, u"color:#123456"_s}});
    view.setSafeHtml(u"<p>x <b>مرحبا</b></p>"_s);
    view.setRightToLeft(true);
    QCOMPARE(view.document()->begin().blockFormat().layoutDirection(), Qt::RightToLeft);
    QVERIFY(view.document()->defaultStyleSheet().contains(u"#123456"_s));
    QTextCursor cursor = view.textCursor();
    cursor.setPosition(2);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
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
    QVERIFY(view.heightForWidth(2000) < first);

    view.setPlainContent(u"one two three four five six seven eight nine ten eleven twelve thirteen fourteen"_s);
    const int longer = view.heightForWidth(120);
    QVERIFY(longer > first);
    QTextCursor cursor(view.document());
    cursor.select(QTextCursor::Document);
    QTextCharFormat big;
    big.setProperty(QTextFormat::FontPixelSize, 40);
    cursor.mergeCharFormat(big);
    const int bigger = view.heightForWidth(120);
    QVERIFY(bigger > longer);
    view.document()->setDocumentMargin(30);
    const int margined = view.heightForWidth(120);
    QVERIFY(margined > bigger);
    QTextOption noWrap = view.document()->defaultTextOption();
    noWrap.setWrapMode(QTextOption::NoWrap);
    view.document()->setDefaultTextOption(noWrap);
    QVERIFY(view.heightForWidth(120) < margined);
}

// Direction and alignment go to every block in one edit: 20 000 paragraphs took minutes when each
// block's change laid the document out again.
void TestSafeTextView::manyBlocksTakeLinearTime()
{
    SafeTextView view;
    view.resize(400, 100);
    view.setAlignment(Qt::AlignHCenter);
    QElapsedTimer clock;
    clock.start();
    view.setSafeHtml(QStringLiteral("<p>word</p>").repeated(20000));
    view.setRightToLeft(true);
    const qint64 took = clock.elapsed();
    qInfo("20 000 paragraphs: %lld ms", took);
    QCOMPARE(view.document()->blockCount(), 20000);
    const QTextBlock last = view.document()->lastBlock();
    QCOMPARE(last.blockFormat().layoutDirection(), Qt::RightToLeft);
    QCOMPARE(last.blockFormat().alignment(), Qt::AlignHCenter);
    QVERIFY2(took < 5000, qPrintable(QStringLiteral("took %1 ms").arg(took)));
}

QTEST_MAIN(TestSafeTextView)
#include "tst_safe_text_view.moc"
