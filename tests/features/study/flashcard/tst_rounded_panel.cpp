// The card's rounded panel paints itself: its pixels must be those of the style sheet's box it
// replaces, on the page colour, at every size and device pixel ratio, in both looks, after a
// change of look, and where only part of it is painted again; grown or shrunk in a shown window,
// the window must show what a full paint draws. The filled button, whose fill is such a box, must
// look and measure as a button whose style sheet had that fill and padding, and the framed line
// edit as the line edit whose sheet had the frame, with and without the focus. Both cover their
// whole box on the page (their parent draws nothing under them): drawn on any other colour, they
// are what the plain widgets draw on the page.
#include "core/theme/app_theme.h"
#include "features/study/flashcard/screens/card_view_parts.h"
#include "features/study/flashcard/screens/conjugation_form.h"
#include "core/theme/study_palette.h"
#include "features/study/flashcard/screens/rounded_panel.h"
#include "support/image_difference.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QtTest>

using namespace qv;
using qv::test::firstDifference;
using namespace Qt::StringLiterals;

namespace {

constexpr int kRadius = 16;
// Never one of the looks' colours: a pixel still this colour was not painted.
const QColor kUnpainted(255, 0, 255);

QImage blank(QSize size, qreal ratio, const QColor& colour)
{
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(colour);
    return image;
}

// The style sheet's box on the page, as the panel was drawn before it painted itself.
QImage sheetBox(const StudyPalette& p, QSize size, qreal ratio)
{
    QWidget box;
    box.setAttribute(Qt::WA_StyledBackground);
    box.setStyleSheet(u"background:%1; border:1px solid %2; border-radius:%3px;"_s.arg(
        p.panel.name(), p.panelBorder.name(), QString::number(kRadius)));
    box.resize(size);
    QImage image = blank(size, ratio, p.page);
    box.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

QImage painted(RoundedPanel& panel, qreal ratio, const QRegion& region = {})
{
    QImage image = blank(panel.size(), ratio, kUnpainted);
    panel.render(&image, QPoint(), region, QWidget::RenderFlags());
    return image;
}

void setLook(RoundedPanel& panel, const StudyPalette& p) { panel.setLook(p.panel, p.panelBorder, p.page, kRadius); }

// Rows of both looks at ratios 1 and 2, with a state `column` on and off.
void addLookRows(const char* column, const char* on, const char* off)
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>(column);
    for (const bool dark : {false, true}) {
        for (const qreal ratio : {1.0, 2.0}) {
            for (const bool state : {true, false})
                QTest::addRow("%s, ratio %g, %s", dark ? "dark" : "light", ratio, state ? on : off) << dark << ratio << state;
        }
    }
}

} // namespace

class RoundedPanelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qApp->setStyleSheet(AppTheme::styleSheet()); }

    void drawsTheStyleSheetsBox_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("ratio");
        for (const bool dark : {false, true}) {
            const char* look = dark ? "dark" : "light";
            for (const qreal ratio : {1.0, 2.0, 1.5}) {
                const QList<std::pair<const char*, QSize>> sizes = {
                    {"narrow card", {343, 612}}, {"wide card", {836, 941}},   {"just its corners", {37, 37}},
                    {"odd sizes", {101, 58}},    {"smaller than its corners", {30, 20}},
                };
                for (const auto& [name, size] : sizes)
                    QTest::addRow("%s, %s, ratio %.1f", look, name, ratio) << dark << size << ratio;
            }
        }
    }
    // All of it, and only some of its corners, edges and inside (one paint pass's dirty region
    // reaching each piece part way).
    void drawsTheStyleSheetsBox()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        QFETCH(qreal, ratio);
        const StudyPalette& p = StudyPalette::of(dark);
        RoundedPanel panel;
        setLook(panel, p);
        panel.resize(size);
        const QImage expected = sheetBox(p, size, ratio);
        const QImage whole = painted(panel, ratio);
        QVERIFY2(whole == expected, qPrintable(firstDifference(whole, expected)));

        const int w = size.width();
        const int h = size.height();
        QRegion region(QRect(w - 9, h - 7, 20, 20));   // the bottom right corner, in part
        region += QRect(3, h / 2, 5, 3);                // the left edge
        region += QRect(w / 2 - 2, 0, 7, 11);           // the top edge
        region += QRect(w / 3, h / 3, w / 3, 2);        // inside
        region += QRect(w - 2, 5, 2, h / 2);            // the right edge and top right corner
        region += QRect(0, h - 12, w / 2, 12);          // the bottom edge and bottom left corner
        region &= QRect(QPoint(), size);
        const QImage part = painted(panel, ratio, region);
        QImage expectedPart = blank(size, ratio, kUnpainted);
        {
            QPainter painter(&expectedPart);
            painter.setClipRegion(region);
            painter.drawImage(QPoint(), expected);
        }
        QVERIFY2(part == expectedPart, qPrintable(firstDifference(part, expectedPart)));
    }

    // A panel drawn in one look and ratio, then another, draws each as its own.
    void followsItsLookAndRatio()
    {
        RoundedPanel panel;
        panel.resize(400, 300);
        const QList<std::pair<bool, qreal>> steps = {{false, 1.0}, {true, 1.0}, {true, 2.0}, {false, 2.0}, {false, 1.0}};
        for (const auto& [dark, ratio] : steps) {
            const StudyPalette& p = StudyPalette::of(dark);
            setLook(panel, p);
            const QImage drawn = painted(panel, ratio);
            const QImage expected = sheetBox(p, panel.size(), ratio);
            QVERIFY2(drawn == expected, qPrintable(u"%1 look, ratio %2: "_s.arg(dark ? u"dark"_s : u"light"_s).arg(ratio) +
                                                   firstDifference(drawn, expected)));
        }
    }

    // Filled and sized by the button, not its sheet: each look, height, ratio and state is the
    // plain button's whose sheet has the fill and the padding, also after the look changed.
    void filledButtonIsItsSheetsButton_data() { addLookRows("enabled", "enabled", "disabled"); }
    void filledButtonIsItsSheetsButton()
    {
        QFETCH(bool, dark);
        QFETCH(qreal, ratio);
        QFETCH(bool, enabled);
        const StudyPalette& p = StudyPalette::of(dark);
        const QColor teal(AppColors::primary);
        FilledButton button;
        button.setText(u"提交（回车键）"_s);
        button.setStyleSheet(cardview::buttonSheet(Qt::transparent, Qt::white, 8));
        button.setEnabled(enabled);
        struct Step {
            const char* name;
            QColor fill;
            int padding;
            int width;
        };
        const QList<Step> steps = {{"tall", teal, 16, 0},
                                   {"tall and wide", teal, 16, 772},
                                   {"short, lighter", teal.lighter(125), 8, 772},
                                   {"short, narrow", QColor(0x3d, 0x4a, 0x5c), 8, 0},
                                   {"tall again", teal, 16, 300}};
        for (const Step& step : steps) {
            button.setLook(step.fill, p.page, 8, 2 * (step.padding - 8));
            QPushButton plain(button.text());
            plain.setStyleSheet(cardview::buttonSheet(step.fill, Qt::white, step.padding));
            plain.setEnabled(enabled);
            const QString name = QString::fromLatin1(step.name) + u": "_s;
            QCOMPARE(button.sizeHint(), plain.sizeHint());
            QCOMPARE(button.minimumSizeHint(), plain.minimumSizeHint());
            const QSize size(step.width ? step.width : plain.sizeHint().width(), plain.sizeHint().height());
            button.resize(size);
            plain.resize(size);
            QVERIFY2(button.testAttribute(Qt::WA_OpaquePaintEvent), qPrintable(name + u"not opaque"_s));
            QImage drawn = blank(size, ratio, kUnpainted);
            button.render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
            QImage expected = blank(size, ratio, p.page);
            plain.render(&expected, QPoint(), QRegion(), QWidget::RenderFlags());
            QVERIFY2(drawn == expected, qPrintable(name + firstDifference(drawn, expected)));
        }
    }

    void framedLineEditIsItsSheetsLineEdit_data() { addLookRows("focused", "focused", "not focused"); }
    void framedLineEditIsItsSheetsLineEdit()
    {
        QFETCH(bool, dark);
        QFETCH(qreal, ratio);
        QFETCH(bool, focused);
        const StudyPalette& p = StudyPalette::of(dark);
        // Each in a window of its own, so that each can have the focus.
        const auto drawn = [&](QLineEdit* edit, QSize size, const QColor& ground) {
            QWidget window;
            edit->setParent(&window);
            edit->setText(u"Wörter 房子"_s);
            edit->setAlignment(Qt::AlignCenter);
            edit->resize(size);
            window.resize(size);
            window.show();
            window.activateWindow();
            if (focused) {
                edit->setFocus();
                if (!QTest::qWaitFor([edit] { return edit->hasFocus(); }))
                    return QImage();
            }
            QImage image = blank(size, ratio, ground);
            edit->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
            edit->setParent(nullptr);
            return image;
        };
        for (const int fontPixels : {22, 26}) {
            FramedLineEdit framed;
            framed.setStyleSheet(studyFramedFieldStyle(dark, fontPixels));
            framed.setLook(p.fieldFill, p.fieldBorder, p.focusBorder, p.page, kStudyFieldRadius, kStudyFieldFocusBorder);
            QLineEdit plain;
            plain.setStyleSheet(studyFieldStyle(dark, fontPixels));
            QCOMPARE(framed.sizeHint(), plain.sizeHint());
            const QSize size(772, plain.sizeHint().height());
            const QImage framedImage = drawn(&framed, size, kUnpainted);
            // Its sheet was polished again in the window, and again when it left.
            QVERIFY(framed.testAttribute(Qt::WA_OpaquePaintEvent));
            const QImage plainImage = drawn(&plain, size, p.page);
            QVERIFY(!framedImage.isNull() && !plainImage.isNull());
            QVERIFY2(framedImage == plainImage,
                     qPrintable(u"%1 px: "_s.arg(fontPixels) + firstDifference(framedImage, plainImage)));
        }
    }

    // Grown, shrunk or made wider in a shown window, it keeps what it drew and draws again only
    // its bottom (all of it for a new width): the window must show what a full paint draws.
    void redrawsWhatItsNewSizeMoved()
    {
        const StudyPalette& p = StudyPalette::of(false);
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, p.page);
        window.setPalette(palette);
        window.resize(500, 700);
        auto* panel = new RoundedPanel(&window);
        setLook(*panel, p);
        panel->setGeometry(20, 20, 400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<std::pair<const char*, QRect>> steps = {
            {"taller", {20, 20, 400, 420}},  {"a little taller", {20, 20, 400, 423}}, {"shorter", {20, 20, 400, 250}},
            {"wider", {20, 20, 460, 250}},   {"narrower and taller", {20, 20, 300, 600}},
        };
        for (const auto& [step, geometry] : steps) {
            panel->setGeometry(geometry);
            QTest::qWait(30);
            const QImage shown = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage drawn = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
            QVERIFY2(shown == drawn, qPrintable(QString::fromLatin1(step) + u": "_s + firstDifference(shown, drawn)));
        }
    }
};

QTEST_MAIN(RoundedPanelTest)
#include "tst_rounded_panel.moc"
