// Long hostile HTML: removing many elements costs time linear in the document, not quadratic.
#include "core/html/answer_document.h"
#include "core/html/html_node.h"
#include "core/html/note_html.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace qv;
using namespace qv::html;

class LongHtmlTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void removeAllKeepsTheRestInOrder()
    {
        auto fragment = parseFragment(QStringLiteral("<p>a<img>b<i><img>c</i><img></p><img><span><img></span>d"));
        auto removed = Node::removeAll(fragment->querySelectorAll(QStringLiteral("img, i")));
        QCOMPARE(fragment->innerHtml(), QStringLiteral("<p>ab</p><span></span>d"));
        // The <img> inside <i> leaves <i> too; every removed node comes back without a parent.
        QCOMPARE(removed.size(), size_t(6));
        for (const auto& node : removed)
            QCOMPARE(node->parent(), nullptr);
        QVERIFY(Node::removeAll(QList<Node*>{removed.front().get()}).empty());
    }

    void manyRemovalsTakeLinearTime_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        const QString images = QStringLiteral("<img src=x>").repeated(100000);
        QTest::newRow("note, 100 000 images") << QStringLiteral("note") << QStringLiteral("a") + images + QStringLiteral("b")
                                              << QStringLiteral("ab");
        QTest::newRow("note, 50 000 nested audio") << QStringLiteral("note")
                                                   << QStringLiteral("<audio><source src=x></audio>").repeated(50000) + u'z'
                                                   << QStringLiteral("z");
        QTest::newRow("answer, 100 000 images") << QStringLiteral("answer") << QStringLiteral("<p>a") + images + QStringLiteral("b</p>")
                                                << QStringLiteral("<p>ab</p>");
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
        clock.start();
        QStringList audio;
        const QString out = entry == QStringLiteral("note") ? prepareNoteHtml(html, audio, QString()) : cleanAnswer(html);
        const qint64 took = clock.elapsed();
        qInfo("%s: %lld ms", QTest::currentDataTag(), took);
        QCOMPARE(out, expected);
        // Quadratic removal took tens of seconds here; linear takes well under one.
        QVERIFY2(took < 3000, qPrintable(QStringLiteral("took %1 ms").arg(took)));
    }
};

QTEST_GUILESS_MAIN(LongHtmlTest)
#include "tst_long_html.moc"
