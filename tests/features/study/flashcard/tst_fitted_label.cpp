// A selectable wrapping line measures its text in a document of its own: its hints and its heights
// for a width must be a label's with the same set-up, or the card would be laid out otherwise.
#include "core/theme/app_theme.h"
#include "features/study/flashcard/screens/fitted_label.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QtTest>

using namespace qv;
using namespace qv::cardview;
using namespace Qt::StringLiterals;

namespace {

template <class Label> std::unique_ptr<Label> selectable(const QString& text, const QString& sheet)
{
    auto label = std::make_unique<Label>(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet(sheet);
    label->ensurePolished();
    return label;
}

QImage drawn(QWidget& widget, int width, int height)
{
    widget.resize(width, height);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

void compareMeasures(const QLabel& ours, const QLabel& label)
{
    QCOMPARE(ours.sizeHint(), label.sizeHint());
    QCOMPARE(ours.minimumSizeHint(), label.minimumSizeHint());
    // A wide card, a narrow one, a width that wraps every few characters, none, and no limit.
    for (const int width : {836, 341, 120, 40, 0, QWIDGETSIZE_MAX})
        QCOMPARE(ours.heightForWidth(width), label.heightForWidth(width));
    // Around the width the text stands on one line at, in steps finer than a character, from
    // either side: the heights it keeps are each for its own width.
    for (int width = 40; width <= 900; width += 7)
        QCOMPARE(ours.heightForWidth(width), label.heightForWidth(width));
    for (int width = 900; width >= 40; width -= 5)
        QCOMPARE(ours.heightForWidth(width), label.heightForWidth(width));
}

} // namespace

class FittedLabelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp); }

    void measuresAsALabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QMargins>("margins");
        QTest::addColumn<int>("minimumWidth");
        const QString answer = u"color:#16a34a; font-size:18px"_s;
        QTest::newRow("right answer") << u"答对了！正确答案：“Haus”"_s << answer << QMargins() << 0;
        QTest::newRow("answers that wrap")
            << u"正确答案：“to be on the safe side” 或 “to play it safe” 或 “just in case”"_s
            << u"color:#dc2626; font-size:18px"_s << QMargins() << 0;
        QTest::newRow("one long word") << u"答对了！正确答案：“Donaudampfschifffahrtsgesellschaft”"_s << answer
                                       << QMargins() << 0;
        QTest::newRow("lines of its own") << u"正确答案：\n“der Tisch”\n“die Tische”"_s << answer << QMargins() << 0;
        QTest::newRow("small, with margins") << u"答对了！正确答案：“la maison”"_s << u"font-size:12px"_s
                                             << QMargins(6, 3, 9, 4) << 0;
        QTest::newRow("a minimum width") << u"答对了！正确答案：“el perro”"_s << answer << QMargins() << 200;
        QTest::newRow("empty") << QString() << answer << QMargins() << 0;
    }
    void measuresAsALabel()
    {
        QFETCH(QString, text);
        QFETCH(QString, sheet);
        QFETCH(QMargins, margins);
        QFETCH(int, minimumWidth);
        const auto label = selectable<QLabel>(text, sheet);
        const auto ours = selectable<FittedLabel>(text, sheet);
        for (QLabel* each : std::initializer_list<QLabel*>{label.get(), ours.get()}) {
            each->setContentsMargins(margins);
            each->setMinimumWidth(minimumWidth);
        }
        compareMeasures(*ours, *label);
        // Asked again, from what it kept.
        compareMeasures(*ours, *label);
        for (const int width : {600, 200}) {
            const int height = label->heightForWidth(width);
            QCOMPARE(drawn(*ours, width, height), drawn(*label, width, height));
        }
    }

    // A new text or font is measured anew.
    void followsItsTextAndFont()
    {
        const QString sheet = u"color:#16a34a; font-size:18px"_s;
        const auto ours = selectable<FittedLabel>(u"答对了！正确答案：“Haus”"_s, sheet);
        const auto label = selectable<QLabel>(u"答对了！正确答案：“Haus”"_s, sheet);
        compareMeasures(*ours, *label);
        const QString longer = u"正确答案：“to be on the safe side” 或 “to play it safe” 或 “just in case”"_s;
        ours->setText(longer);
        label->setText(longer);
        compareMeasures(*ours, *label);
        ours->setStyleSheet(u"color:#16a34a; font-size:26px"_s);
        label->setStyleSheet(u"color:#16a34a; font-size:26px"_s);
        compareMeasures(*ours, *label);
    }
};

QTEST_MAIN(FittedLabelTest)
#include "tst_fitted_label.moc"
