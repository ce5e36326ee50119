/*
 * Checks where a message bar appears, what replaces it and how long it stays, through the static
 * calls open() and current(). Both take a widget as anchor: the bar becomes a child of the page
 * marked with hostProperty that holds the anchor, or of the window when no page is marked. Widgets
 * in the same host therefore find the same bar. The windows are shown before open() is called,
 * because the checks compare real geometry and visibility.
 */
#include "core/ui/snack_bar.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

using namespace qv;

class SnackBarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsOnThePageThatHoldsTheAnchor()
    {
        QWidget window;
        window.resize(800, 600);
        auto* column = new QVBoxLayout(&window);
        auto* page = new QWidget(&window);
        page->setProperty(SnackBar::hostProperty, true);
        auto* bar = new QWidget(&window); // e.g. the navigation bar below the page
        bar->setFixedHeight(60);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(page, 1);
        column->addWidget(bar);
        auto* button = new QLabel(QStringLiteral("anchor"), page);
        window.show();

        SnackBar* shown = SnackBar::open(button, QStringLiteral("已保存"));
        QVERIFY(shown);
        QCOMPARE(shown->parentWidget(), page);
        QCOMPARE(shown->text(), QStringLiteral("已保存"));
        QVERIFY(shown->isVisible());
        // At the bottom of the page, above whatever stands below the page.
        QVERIFY(shown->geometry().bottom() < page->height());
        QVERIFY(shown->geometry().bottom() > page->height() / 2);
        QCOMPARE(SnackBar::current(button), shown);

        // A new message replaces the one shown.
        QPointer<SnackBar> first = shown;
        SnackBar* second = SnackBar::open(page, QStringLiteral("已删除"));
        // The old bar may be deleted or merely hidden. The QPointer turns null on deletion, so
        // neither outcome makes the check touch freed memory.
        QVERIFY(first.isNull() || !first->isVisible());
        QCOMPARE(SnackBar::current(button), second);

        // It follows the page's size.
        window.resize(500, 400);
        // The layout passes the new size on through events, so the position is polled rather than
        // read once.
        QTRY_VERIFY(second->geometry().right() < page->width());
    }

    void withoutAPageUsesTheWindow()
    {
        QWidget dialog;
        dialog.resize(400, 300);
        auto* label = new QLabel(QStringLiteral("x"), &dialog);
        dialog.show();
        SnackBar* shown = SnackBar::open(label, QStringLiteral("复制成功"));
        QCOMPARE(shown->parentWidget(), &dialog);
    }

    void goesAwayAfterFourSeconds()
    {
        QWidget window;
        window.resize(400, 300);
        window.show();
        QPointer<SnackBar> shown = SnackBar::open(&window, QStringLiteral("已发送"));
        // After 3.5 s the bar must still be there; the 2 s allowed below put its end between about
        // 3.5 and 5.5 s.
        QTest::qWait(3500);
        QVERIFY(shown && shown->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(shown.isNull() || !shown->isVisible(), 2000);
        QVERIFY(!SnackBar::current(&window));
    }
};

QTEST_MAIN(SnackBarTest)
#include "tst_snack_bar.moc"
