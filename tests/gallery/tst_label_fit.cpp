// The galleries' check for clipped text: a label's text against the box it is drawn into.
#include "core/theme/app_theme.h"
#include "support/label_fit.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QtTest>

using namespace qv;
using namespace qv::test;

class LabelFitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp); }

    void textFits_data()
    {
        QTest::addColumn<QString>("text");
        // Sizes are given relative to the text, so the rows hold whatever font and pixel sizes the
        // machine provides.
        QTest::addColumn<double>("widthInLines"); // box width, in multiples of the text's one-line width
        QTest::addColumn<double>("heightInLines"); // box height, in line heights
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<bool>("fits");
        const QString title = QStringLiteral("文章、视频和语法");
        QTest::newRow("one line, room to spare") << title << 1.2 << 1.5 << false << true;
        // The boundary case: a box exactly as large as the text counts as fitting.
        QTest::newRow("one line, exactly") << title << 1.0 << 1.0 << false << true;
        QTest::newRow("one line, too short: cut at top and bottom") << title << 1.2 << 0.8 << false << false;
        QTest::newRow("one line, too narrow") << title << 0.8 << 1.5 << false << false;
        // At 0.6 of its one-line width the text needs two lines, as 1 / 0.6 is about 1.7. A height
        // of 2.2 lines holds both, while the 1.2 of the next row holds one.
        QTest::newRow("wrapped into two lines that have room") << title << 0.6 << 2.2 << true << true;
        QTest::newRow("wrapped into two lines, one line high") << title << 0.6 << 1.2 << true << false;
        // Empty text needs no room, so even a 0 by 0 box fits it.
        QTest::newRow("empty text") << QString() << 0.0 << 0.0 << false << true;
    }

    void textFits()
    {
        QFETCH(QString, text);
        QFETCH(double, widthInLines);
        QFETCH(double, heightInLines);
        QFETCH(bool, wrap);
        QFETCH(bool, fits);
        const QFontMetrics metrics(AppTheme::font());
        const int oneLine = metrics.horizontalAdvance(text);
        // The cast drops fractions: a 160 pixel text at 0.6 gets a 96 pixel box.
        const QSize box(int(oneLine * widthInLines), int(metrics.height() * heightInLines));
        // The qualified name is needed because this slot is also called textFits and hides the
        // free function inside the class.
        QCOMPARE(qv::test::textFits(metrics, text, box, wrap), fits);
    }

    void findsTheLabelThatIsCut()
    {
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        auto* roomy = new QLabel(QStringLiteral("切换课程"), &page);
        roomy->setObjectName(QStringLiteral("roomy"));
        auto* cut = new QLabel(QStringLiteral("水平测试"), &page);
        cut->setObjectName(QStringLiteral("cut"));
        cut->setStyleSheet(QStringLiteral("font-size: 24px;"));
        // A 24 pixel font cannot fit into a height of 16, so this label is cut vertically.
        cut->setFixedHeight(16);
        auto* hidden = new QLabel(QStringLiteral("不显示的文字"), &page);
        hidden->setFixedSize(4, 4);
        // Its 4 by 4 box is also too small, but a hidden label must not be reported, hence the
        // single result expected below.
        hidden->hide();
        column->addWidget(roomy);
        column->addWidget(cut);
        column->addWidget(hidden);
        page.show();
        // Labels get their final sizes from the layout when the page is shown, so the check waits
        // for that.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QStringList found = clippedLabels(&page);
        QCOMPARE(found.size(), 1);
        QVERIFY2(found.first().startsWith(QStringLiteral("cut: '水平测试'")), qPrintable(found.first()));
    }
};

QTEST_MAIN(LabelFitTest)
#include "tst_label_fit.moc"
