// Long hostile HTML: removing or replacing many nodes costs time linear in the document, not quadratic.
#include "core/html/answer_document.h"
#include "core/html/html_node.h"
#include "core/html/note_html.h"
#include "support/gross_bound.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace qv;
using namespace qv::html;

// The column `entry` picks the function under test: "note" runs prepareNoteHtml, any other value
// cleanAnswer. The timed slots check the output as well as the clock, so a call that got fast by
// skipping work would still fail.
class LongHtmlTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void removeAllKeepsTheRestInOrder()
    {
        // In document order the selector finds the first <img>, <i>, the <img> in <i>, the <img>
        // after it, the one after </p> and the one in the span: six. The c goes with <i>, while a
        // and b stay.
        auto fragment = parseFragment(QStringLiteral("<p>a<img>b<i><img>c</i><img></p><img><span><img></span>d"));
        auto removed = Node::removeAll(fragment->querySelectorAll(QStringLiteral("img, i")));
        QCOMPARE(fragment->innerHtml(), QStringLiteral("<p>ab</p><span></span>d"));
        // The <img> inside <i> leaves <i> too; every removed node comes back without a parent.
        QCOMPARE(removed.size(), size_t(6));
        for (const auto& node : removed)
            QCOMPARE(node->parent(), nullptr);
        // The node has no parent any more, so there is no tree to take it from and the list comes
        // back empty. `removed` still owns it, and a second owner would free it twice.
        QVERIFY(Node::removeAll(QList<Node*>{removed.front().get()}).empty());
    }

    void manyRemovalsTakeLinearTime_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        const QString images = QStringLiteral("<img src=x>").repeated(100000);
        // a and b stand at the two ends of the row of images, so the expected ab shows that both
        // neighbours survive in their order.
        QTest::newRow("note, 100 000 images") << QStringLiteral("note") << QStringLiteral("a") + images + QStringLiteral("b")
                                              << QStringLiteral("ab");
        // Each <audio> goes with the <source> inside it; the z behind all of them has to remain.
        QTest::newRow("note, 50 000 nested audio") << QStringLiteral("note")
                                                   << QStringLiteral("<audio><source src=x></audio>").repeated(50000) + u'z'
                                                   << QStringLiteral("z");
        QTest::newRow("answer, 100 000 images") << QStringLiteral("answer") << QStringLiteral("<p>a") + images + QStringLiteral("b</p>")
                                                << QStringLiteral("<p>ab</p>");
        // cleanAnswer drops an unknown element together with its text, so no q is left in the div.
        QTest::newRow("answer, 100 000 unknown elements") << QStringLiteral("answer")
                                                          << QStringLiteral("<div>") + QStringLiteral("<x-y>q</x-y>").repeated(100000)
                                                              + QStringLiteral("</div>")
                                                          << QStringLiteral("<div></div>");
    }

    void manyRemovalsTakeLinearTime()
    {
        QFETCH(QString, entry);
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QElapsedTimer clock;
        // The clock covers the whole call, from parsing to writing, and is read before the
        // comparison, so that comparing and printing are not counted.
        clock.start();
        QStringList audio;
        const QString out = entry == QStringLiteral("note") ? prepareNoteHtml(html, audio, QString()) : cleanAnswer(html);
        const qint64 took = clock.elapsed();
        qInfo("%s: %lld ms", QTest::currentDataTag(), took);
        QCOMPARE(out, expected);
        // Quadratic removal took tens of seconds here; linear takes well under one.
        QVERIFY2(took < test::grossBoundMs(3000), qPrintable(QStringLiteral("took %1 ms").arg(took)));
    }

    // The highlight of a note and the line breaks of an answer's code blocks, on small inputs.
    void replacementsKeepTheirResult_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("highlight");
        QTest::addColumn<QString>("expected");
        const QString red = QStringLiteral("<b style=\"color:red\">%1</b>");
        // The needle is matched without regard to case, and each hit keeps its own letters. arg()
        // with three arguments fills %1 to %3 in one pass.
        QTest::newRow("note, every case") << QStringLiteral("note") << QStringLiteral("Ein Wort, ein wort, EIN WORT.")
                                          << QStringLiteral("wort")
                                          << QStringLiteral("Ein %1, ein %2, EIN %3.").arg(red.arg(u"Wort"), red.arg(u"wort"), red.arg(u"WORT"));
        // wortwort gives two highlights side by side, and the line break after </p> becomes <br>.
        // A single arg() fills every %1 of the expected string.
        QTest::newRow("note, siblings and nested")
            << QStringLiteral("note") << QStringLiteral("<p>a wort<i>wort b</i>wortwort</p>\nwort") << QStringLiteral("wort")
            << QStringLiteral("<p>a %1<i>%1 b</i>%1%1</p><br>%1").arg(red.arg(u"wort"));
        QTest::newRow("note, never in markup")
            << QStringLiteral("note") << QStringLiteral("<p title=\"wort\">x</p><span>&lt;wort&gt; &amp; wort&nbsp;</span>")
            << QStringLiteral("wort") << QStringLiteral("<p title=\"wort\">x</p><span>&lt;%1&gt; &amp; %1&nbsp;</span>").arg(red.arg(u"wort"));
        // The needle is trimmed to <b> and compared with the decoded text, so it finds &lt;b&gt;
        // but no tag. The spaces stay outside the highlight, and the highlighted text is written
        // escaped.
        QTest::newRow("note, markup-like needle") << QStringLiteral("note") << QStringLiteral("<ul><li>x &lt;b&gt; y</li></ul>a<br>b")
                                                  << QStringLiteral(" <b> ")
                                                  << QStringLiteral("<ul><li>x %1 y</li></ul>a<br>b").arg(red.arg(u"&lt;b&gt;"));
        QTest::newRow("note, no match") << QStringLiteral("note") << QStringLiteral("ohne <i>Treffer</i>") << QStringLiteral("wort")
                                        << QStringLiteral("ohne <i>Treffer</i>");
        // \r\n counts as one break, not two: three breaks in the input, three <br> in the output.
        QTest::newRow("answer, every line break") << QStringLiteral("answer") << QStringLiteral("<pre>eins\nzwei\r\ndrei\r</pre>")
                                                  << QString() << QStringLiteral("<pre>eins<br>zwei<br>drei<br></pre>");
        // A line break turns into <br> inside <pre>, also after </code>, and a blank line gives
        // two. In <p> it becomes a space.
        QTest::newRow("answer, code among text")
            << QStringLiteral("answer") << QStringLiteral("<p>a\nb</p><pre><code>x\n\ny</code>\nz</pre>") << QString()
            << QStringLiteral("<p>a b</p><pre><code>x<br><br>y</code><br>z</pre>");
        // The word python after the fence does not reach the output, and the last code line keeps
        // its own break. Between and inside the other blocks a line break ends up as a single
        // space.
        QTest::newRow("answer, markdown fence") << QStringLiteral("answer") << QStringLiteral("```python\nprint(1)\nprint(2)\n```\n\ntext\nmore")
                                                << QString()
                                                << QStringLiteral("<pre><code>print(1)<br>print(2)<br></code></pre> <p>text more</p>");
        QTest::newRow("answer, unicode separators") << QStringLiteral("answer") << QStringLiteral("<pre>a\u2028b\u2029c</pre>")
                                                    << QString() << QStringLiteral("<pre>a<br>b<br>c</pre>");
    }

    void replacementsKeepTheirResult()
    {
        QFETCH(QString, entry);
        QFETCH(QString, html);
        QFETCH(QString, highlight);
        QFETCH(QString, expected);
        QStringList audio;
        QCOMPARE(entry == QStringLiteral("note") ? prepareNoteHtml(html, audio, highlight) : cleanAnswer(html), expected);
    }

    // Many matching text nodes under one parent, or one long text with many matches.
    void manyReplacementsTakeLinearTime_data()
    {
        // `piece` is the output of one repeated unit and `pieces` how often it has to occur, which
        // spares an expected string of millions of characters.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("piece");
        QTest::addColumn<int>("pieces");
        const QString red = QStringLiteral("<b style=\"color:red\">wort</b>");
        QTest::newRow("note, 50 000 matching texts") << QStringLiteral("note") << QStringLiteral("<p>") + QStringLiteral("a wort\n").repeated(50000)
                                                     << QStringLiteral("a ") + red + QStringLiteral("<br>") << 50000;
        QTest::newRow("note, 1 MB text") << QStringLiteral("note") << QStringLiteral("wort ").repeated(200000) << red + u' '
                                         << 200000;
        // The <br> elements part the text into separate nodes, each with one break to replace, and
        // all are children of the same <pre>, which the end of the input closes.
        QTest::newRow("answer, 50 000 code texts") << QStringLiteral("answer")
                                                   << QStringLiteral("<pre>") + QStringLiteral("a\nb<br>").repeated(50000)
                                                   << QStringLiteral("a<br>b<br>") << 50000;
        QTest::newRow("answer, 1 MB code text") << QStringLiteral("answer") << QStringLiteral("<pre>") + QStringLiteral("abcd\n").repeated(200000)
                                                << QStringLiteral("abcd<br>") << 200000;
    }

    void manyReplacementsTakeLinearTime()
    {
        QFETCH(QString, entry);
        QFETCH(QString, html);
        QFETCH(QString, piece);
        QFETCH(int, pieces);
        QElapsedTimer clock;
        clock.start();
        QStringList audio;
        const QString out = entry == QStringLiteral("note") ? prepareNoteHtml(html, audio, QStringLiteral("wort")) : cleanAnswer(html);
        const qint64 took = clock.elapsed();
        qInfo("%s: %lld ms", QTest::currentDataTag(), took);
        // A unit cannot overlap itself, so the count is exact: a lost or unconverted match lowers
        // it.
        QCOMPARE(out.count(piece), pieces);
        // One re-insertion among the siblings per match took tens of seconds here.
        QVERIFY2(took < test::grossBoundMs(3000), qPrintable(QStringLiteral("took %1 ms").arg(took)));
    }
};

QTEST_GUILESS_MAIN(LongHtmlTest)
#include "tst_long_html.moc"
