// AI answers made safe to show: fences, Markdown or HTML, the allow-list of elements, and the
// stored one-line form.
#include "core/html/answer_document.h"

#include <QtTest>

using namespace qv;

class AnswerDocumentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected texts are all on one line: line breaks between elements come out as blanks,
    // which is why lists and tables show one between their tags.
    void cleansAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("cleaned");

        QTest::newRow("html fence in capitals")
            << QStringLiteral("  ```HTML\n<p>Der <b>Hund</b></p>\n```  ") << QStringLiteral("<p>Der <b>Hund</b></p>");
        // The fence is taken off first, and then its content decides. There is no tag inside, so
        // it is read as Markdown although the fence says html.
        QTest::newRow("markdown inside an html fence")
            << QStringLiteral("```html\n**fett** und *kursiv*\n```") << QStringLiteral("<p><strong>fett</strong> und <em>kursiv</em></p>");
        // The centring asked for by :---: leaves no attribute on the cells.
        QTest::newRow("markdown table")
            << QStringLiteral("| Kasus | Artikel |\n|---|:---:|\n| Nom. | der |\n")
            << QStringLiteral("<table> <thead> <tr> <th>Kasus</th> <th>Artikel</th> </tr> </thead> "
                              "<tbody> <tr> <td>Nom.</td> <td>der</td> </tr> </tbody> </table>");
        // One real tag makes the whole answer HTML, so the pipes are ordinary text and their line
        // breaks become blanks.
        QTest::newRow("markdown table inside html stays text")
            << QStringLiteral("<p>Tabelle:</p>\n| a | b |\n|---|---|\n| 1 | 2 |")
            << QStringLiteral("<p>Tabelle:</p> | a | b | |---|---| | 1 | 2 |");
        QTest::newRow("list and strike-through")
            << QStringLiteral("- eins\n- ~~zwei~~") << QStringLiteral("<ul> <li>eins</li> <li><del>zwei</del></li> </ul>");
        // Here a blank would run the code lines together, so each line end becomes a br, including
        // the one after the last line.
        QTest::newRow("code block keeps its lines")
            << QStringLiteral("```\nint a;\nint b;\n```") << QStringLiteral("<pre><code>int a;<br>int b;<br></code></pre>");
        QTest::newRow("soft line break is a blank")
            << QStringLiteral("Guten\nTag") << QStringLiteral("<p>Guten Tag</p>");
        QTest::newRow("event attribute stripped, inline code kept")
            << QStringLiteral("<p onclick=\"steal()\" class=\"x\" style=\"color:red\">Das ist <code>der</code>.</p>")
            << QStringLiteral("<p>Das ist <code>der</code>.</p>");
        // The blanks on both sides of the link stay, hence two in a row in the result.
        QTest::newRow("link removed with its text")
            << QStringLiteral("<p>Siehe <a href=\"https://example.com\">hier</a> nach.</p>") << QStringLiteral("<p>Siehe  nach.</p>");
        // Markdown turns the bare address into a link, so it goes the same way as the written one.
        QTest::newRow("markdown link and autolink removed")
            << QStringLiteral("Siehe [hier](https://example.com) und https://example.org nach.")
            << QStringLiteral("<p>Siehe  und  nach.</p>");
        QTest::newRow("image removed")
            << QStringLiteral("<p>Bild: <img src=\"https://example.com/x.png\" onerror=\"x()\"></p>") << QStringLiteral("<p>Bild: </p>");
        // Two blanks are left between the paragraphs, from the line breaks around the removed
        // script.
        QTest::newRow("script in markdown removed with its content")
            << QStringLiteral("**Achtung**\n\n<script>alert('x')</script>\n\nEnde")
            << QStringLiteral("<p><strong>Achtung</strong></p>  <p>Ende</p>");
        QTest::newRow("style, form and comment removed")
            << QStringLiteral("<div><style>p{color:red}</style><form><input value=\"a\"></form><!-- x -->Text</div>")
            << QStringLiteral("<div>Text</div>");
        // Entities are decoded on parsing and must be escaped again on output. Otherwise this text
        // would become a real script element.
        QTest::newRow("escaped markup stays text")
            << QStringLiteral("<p>&lt;script&gt;alert(1)&lt;/script&gt; &amp; mehr</p>")
            << QStringLiteral("<p>&lt;script&gt;alert(1)&lt;/script&gt; &amp; mehr</p>");
        // A tag inside backticks does not make the answer HTML. Read as HTML, it would open an
        // italic element and lose its text.
        QTest::newRow("markdown with a tag as text")
            << QStringLiteral("Schreib `<i>` für kursiv") << QStringLiteral("<p>Schreib <code>&lt;i&gt;</code> für kursiv</p>");
        // The pair \r\n gives one blank, not two.
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("<p>a\u2028b\u2029c\r\nd</p>") << QStringLiteral("<p>a b c d</p>");
        QTest::newRow("nothing left") << QStringLiteral("<script>x()</script>") << QString();
    }

    void cleansAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, cleaned);
        QCOMPARE(html::cleanAnswer(answer), cleaned);
    }

    // Answers that nest without end, as Markdown or as HTML: shown with their text, quickly.
    void deepAnswersStayBounded_data()
    {
        // The kept column asks for one surviving element of that kind, not for the full depth, so
        // the nesting may be cut as long as the text remains.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("kept");
        QTest::newRow("markdown list markers") << QStringLiteral("- ").repeated(10000) + QStringLiteral("tief") << QStringLiteral("<li>");
        QTest::newRow("markdown quotes") << QStringLiteral("> ").repeated(10000) + QStringLiteral("tief") << QStringLiteral("<blockquote>");
        QTest::newRow("markdown numbered items") << QStringLiteral("1. ").repeated(8000) + QStringLiteral("tief") << QStringLiteral("<ol>");
        // Each line opens 3000 times three markers, 9000 levels, and there are 20 such lines,
        // about 420,000 characters in all.
        QTest::newRow("mixed markers on many lines")
            << (QStringLiteral("> - 1) ").repeated(3000) + QStringLiteral("tief\n")).repeated(20) << QStringLiteral("<li>");
        QTest::newRow("html divs") << QStringLiteral("<div>").repeated(20000) + QStringLiteral("tief") << QStringLiteral("<div>");
        QTest::newRow("html lists") << QStringLiteral("<ul><li>").repeated(10000) + QStringLiteral("tief") << QStringLiteral("<li>");
    }

    void deepAnswersStayBounded()
    {
        QFETCH(QString, answer);
        QFETCH(QString, kept);
        QElapsedTimer timer;
        // Covers both calls below, so cleaning the answer and building its document share the
        // three seconds.
        timer.start();
        const QString cleaned = html::cleanAnswer(answer);
        QVERIFY(cleaned.contains(QStringLiteral("tief")));
        QVERIFY(cleaned.contains(kept));
        const auto document = html::answerDocument(answer);
        QVERIFY(document->textContent().contains(QStringLiteral("tief")));
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    }

    void headIsDroppedWithItsContent()
    {
        const auto document = html::answerDocument(QStringLiteral("<html><head><title>T</title></head><body><p>x</p></body></html>"));
        QVERIFY(!document->firstElement(QStringLiteral("head")));
        QVERIFY(!document->firstElement(QStringLiteral("title")));
        // The exact match also shows that the title's text was not moved into the body when its
        // element went.
        QCOMPARE(document->firstElement(QStringLiteral("body"))->innerHtml(), QStringLiteral("<p>x</p>"));
    }
};

QTEST_GUILESS_MAIN(AnswerDocumentTest)
#include "tst_answer_document.moc"
