// The card's lines that measure their text in a document of their own: the rich-text line's height
// for a width and its pixels must be a wrapping rich-text label's, a selectable plain line's hints
// and heights a label's with the same set-up (or the card would be laid out otherwise), and a new
// text must not be measured or drawn from the layout of the old one.
#include "core/theme/app_theme.h"
#include "features/study/flashcard/screens/fitted_label.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QRandomGenerator>
#include <QtTest>

using namespace qv;
using namespace qv::cardview;
using namespace Qt::StringLiterals;

namespace {

// A wrapping rich-text label, as the line would be without a document of its own.
std::unique_ptr<QLabel> labelLike(const QString& text, const QString& sheet)
{
    auto label = std::make_unique<QLabel>();
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setStyleSheet(sheet);
    label->setText(text);
    label->ensurePolished();
    return label;
}

std::unique_ptr<RichTextLine> line(const QString& text, const QString& sheet)
{
    auto line = std::make_unique<RichTextLine>();
    line->setAlignment(Qt::AlignHCenter);
    line->setStyleSheet(sheet);
    line->setText(text);
    line->ensurePolished();
    return line;
}

QImage drawn(QWidget& widget, int width, int height)
{
    widget.resize(width, height);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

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

    void drawsAndMeasuresAsALabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sheet");
        const QString light = u"color:#1f2933; font-size:15px"_s;
        QTest::newRow("count with an emoji") << u"💪 加油！还剩下<b>12</b>张新记忆卡片。"_s << light;
        QTest::newRow("review count, dark") << u"💪 加油！还剩下<b>3</b>张记忆卡片要复习。"_s
                                            << u"color:#e4e7eb; font-size:15px"_s;
        QTest::newRow("coloured span, larger") << u"<span style=\"color:#0f766e; font-weight:600\">动词</span>的复习卡片还剩7张。"_s
                                               << u"color:#1f2933; font-size:22px"_s;
        QTest::newRow("long text that wraps") << u"💪 加油！还剩下<b>120</b>张新记忆卡片。今天的学习任务还没有完成，请继续努力学习。"_s << light;
        // Emoji that are not words of their own, next to one that is; a skin tone joins the emoji
        // before it, and a flag is two.
        QTest::newRow("emoji among words") << u"加油！💪还剩下<b>8</b>张 🎉 卡片。👍🏽 🇨🇳 ✨"_s << light;
        QTest::newRow("emoji after a break") << u"还剩下<b>8</b>张卡片。<br>🎉 今天完成了！<br>🎉"_s << light;
        QTest::newRow("emoji in bold, larger") << u"<b>🔥 连续学习</b> 7 天"_s << u"color:#1f2933; font-size:26px"_s;
    }
    void drawsAndMeasuresAsALabel()
    {
        QFETCH(QString, text);
        QFETCH(QString, sheet);
        const auto label = labelLike(text, sheet);
        const auto ours = line(text, sheet);
        // The widths of a wide card, a narrow one, one that wraps every few characters, one that
        // leaves an emoji and its space on a line of their own, and none.
        for (const int width : {836, 341, 120, 40, 20, 0}) {
            QCOMPARE(ours->heightForWidth(width), label->heightForWidth(width));
            // Asked again, from what it kept.
            QCOMPARE(ours->heightForWidth(width), label->heightForWidth(width));
        }
        for (const int width : {836, 341, 120, 40, 20}) {
            const int height = label->heightForWidth(width) + 6;
            const QImage image = drawn(*ours, width, height);
            QImage blank(image.size(), image.format());
            blank.fill(Qt::white);
            QVERIFY(image != blank);
            QCOMPARE(image, drawn(*label, width, height));
        }
    }

    // The line's text changes on every card: what it measures and draws follows it, and its font.
    void followsItsTextAndFont()
    {
        const QString sheet = u"color:#1f2933; font-size:15px"_s;
        const auto ours = line(u"💪 加油！还剩下<b>2</b>张新记忆卡片。"_s, sheet);
        const int oneLine = ours->heightForWidth(341);
        (void)drawn(*ours, 341, oneLine);
        const QString longer = u"💪 加油！还剩下<b>2</b>张新记忆卡片。今天的学习任务还没有完成，请继续努力学习，再坚持一下。"_s;
        ours->setText(longer);
        const auto label = labelLike(longer, sheet);
        QVERIFY(ours->heightForWidth(341) > oneLine);
        QCOMPARE(ours->heightForWidth(341), label->heightForWidth(341));
        QCOMPARE(drawn(*ours, 341, label->heightForWidth(341)), drawn(*label, 341, label->heightForWidth(341)));

        ours->setStyleSheet(u"color:#1f2933; font-size:24px"_s);
        label->setStyleSheet(u"color:#1f2933; font-size:24px"_s);
        QCOMPARE(ours->heightForWidth(341), label->heightForWidth(341));
        QCOMPARE(drawn(*ours, 341, label->heightForWidth(341)), drawn(*label, 341, label->heightForWidth(341)));
    }

    // Shown in its column, a new text is measured at the other widths a pass asks for from the
    // layout it is drawn with where that one line fits them: each width still gets a label's height.
    void measuresOtherWidthsWhileShown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("one line") << u"💪 加油！还剩下<b>12</b>张新记忆卡片。"_s;
        QTest::newRow("wraps where it is drawn") << u"💪 加油！还剩下<b>120</b>张新记忆卡片。今天的学习任务还没有完成，请继续努力学习。"_s;
    }
    void measuresOtherWidthsWhileShown()
    {
        QFETCH(QString, text);
        const QString sheet = u"color:#1f2933; font-size:15px"_s;
        const auto ours = line(u"💪 加油！还剩下<b>1</b>张新记忆卡片。"_s, sheet);
        ours->resize(400, 40);
        ours->show();
        QVERIFY(QTest::qWaitForWindowExposed(ours.get()));
        ours->setText(text);
        const auto label = labelLike(text, sheet);
        // Around the text's own width and the drawn one, in steps finer than a character.
        for (int width = 836; width >= 60; width -= 7)
            QCOMPARE(ours->heightForWidth(width), label->heightForWidth(width));
        QCOMPARE(drawn(*ours, 300, label->heightForWidth(300)), drawn(*label, 300, label->heightForWidth(300)));
    }

    // Its hints do not lay the text out: one line high, no wider than its margins.
    void hintsAreOneLineHigh()
    {
        const auto ours = line(u"💪 加油！还剩下<b>40</b>张新记忆卡片。"_s, u"font-size:15px"_s);
        QCOMPARE(ours->minimumSizeHint(), QSize(0, ours->fontMetrics().height()));
        QCOMPARE(ours->sizeHint(), ours->minimumSizeHint());
        QVERIFY(ours->hasHeightForWidth());
    }

    // A selectable wrapping plain line.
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
        // A last glyph that reaches past its advance, and spaces at the ends of lines: at the
        // widths just past the text's own, the lines still break as a label's.
        QTest::newRow("italic, overhanging") << u"正确答案：“Schiff” oder “Kopf”"_s
                                             << u"font-size:18px; font-style:italic"_s << QMargins() << 0;
        QTest::newRow("trailing spaces") << u"答对了！   \n正确答案：“Haus”  "_s << answer << QMargins() << 0;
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
        // Drawn from its own document as the label draws: in each alignment, in a box taller than
        // the text, and disabled.
        const std::initializer_list<Qt::Alignment> alignments{Qt::AlignHCenter, Qt::AlignLeft | Qt::AlignVCenter,
                                                              Qt::AlignRight | Qt::AlignBottom};
        for (const Qt::Alignment alignment : alignments) {
            for (const bool enabled : {true, false}) {
                for (QLabel* each : std::initializer_list<QLabel*>{label.get(), ours.get()}) {
                    each->setAlignment(alignment);
                    each->setEnabled(enabled);
                }
                for (const int width : {600, 200}) {
                    for (const int extra : {0, 13}) {
                        const int height = label->heightForWidth(width) + extra;
                        QCOMPARE(drawn(*ours, width, height), drawn(*label, width, height));
                    }
                }
            }
        }
    }

    // Selected text is drawn as the label draws it, and the text drawn after the selection ends
    // is the line's new text.
    void drawsASelectionAsALabel()
    {
        const QString sheet = u"color:#16a34a; font-size:18px"_s;
        const auto label = selectable<QLabel>(u"答对了！正确答案：“Haus”"_s, sheet);
        const auto ours = selectable<FittedLabel>(u"答对了！正确答案：“Haus”"_s, sheet);
        const int height = label->heightForWidth(300);
        for (QLabel* each : std::initializer_list<QLabel*>{label.get(), ours.get()})
            each->setSelection(2, 6);
        const QImage selected = drawn(*label, 300, height);
        QCOMPARE(drawn(*ours, 300, height), selected);
        for (QLabel* each : std::initializer_list<QLabel*>{label.get(), ours.get()}) {
            each->setSelection(0, 0);
            each->setText(u"正确答案：“Häuser”"_s);
        }
        const QImage plain = drawn(*label, 300, height);
        QVERIFY(plain != selected);
        QCOMPARE(drawn(*ours, 300, height), plain);
    }

    // The narrowest a text can be is taken from its unbroken lines: for texts of every mix of
    // scripts, spaces, punctuation, line ends and styles, the hints are still a label's.
    void narrowestOfManyTexts()
    {
        const QStringList pieces{u"答对了"_s, u"！"_s, u"正确答案："_s, u"“"_s, u"”"_s, u"Haus"_s, u"Donaudampfschiff"_s,
                                 u" "_s, u"   "_s, u"\n"_s, u"或"_s, u"l'été"_s, u"co-operate"_s, u"(x)"_s, u"1.5"_s,
                                 u"—"_s, u"…"_s, u"Straße"_s, u"ffi"_s, u"WA"_s, u"。"_s, u"、"_s};
        const QStringList sheets{u"font-size:18px"_s, u"font-size:12px; font-style:italic"_s,
                                 u"font-size:26px; font-weight:700"_s};
        QRandomGenerator random(41);
        for (int i = 0; i < 300; ++i) {
            QString text;
            for (int n = 1 + int(random.bounded(12)); n > 0; --n)
                text += pieces.at(int(random.bounded(pieces.size())));
            const QString& sheet = sheets.at(i % sheets.size());
            const auto label = selectable<QLabel>(text, sheet);
            const auto ours = selectable<FittedLabel>(text, sheet);
            QVERIFY2(ours->minimumSizeHint() == label->minimumSizeHint() && ours->sizeHint() == label->sizeHint(),
                     qPrintable(text + u" | "_s + sheet));
        }
    }

    // A new text or font is measured anew.
    void selectableLineFollowsItsTextAndFont()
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
