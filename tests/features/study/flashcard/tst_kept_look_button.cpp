// The card's buttons keep the picture their style drew and copy it while their look stays the
// same: at every paint, in each look and state, at whole and fractional device pixel ratios and
// after each change that alters the look, their pixels must be those a plain push button with the
// same style sheet and state draws.
#include "core/theme/app_theme.h"
#include "core/theme/study_palette.h"
#include "features/study/flashcard/screens/card_view_parts.h"
#include "features/study/flashcard/screens/kept_look_button.h"
#include "support/image_difference.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QtTest>

using namespace qv;
using namespace qv::cardview;
using namespace Qt::StringLiterals;
using qv::test::firstDifference;

namespace {

// A look of the card's buttons: a style sheet of its own, or one of the application's button
// styles that a property selects.
struct Kind {
    const char* name;
    QString sheet;
    QByteArray buttonStyle;
};

QList<Kind> kinds(bool dark)
{
    const StudyPalette& p = StudyPalette::of(dark);
    const QColor teal(AppColors::primary);
    return {
        {"teal, not yet answered", buttonSheet(teal, Qt::white, 16), {}},
        {"light teal", buttonSheet(teal.lighter(125), Qt::white), {}},
        {"grey", buttonSheet(p.greyButton, p.greyButtonText), {}},
        {"warning", buttonSheet(p.warningButton, p.warningButtonText), {}},
        {"amber", buttonSheet(p.amber, Qt::black), {}},
        {"see-through fill", buttonSheet(QColor(0, 150, 136, 120), p.text), {}},
        {"outlined", {}, "outlined"},
        {"flat text", {}, "text"},
        {"tonal", {}, "tonal"},
    };
}

enum class State { plain, disabled, hover, pressed, focus, icon };

QIcon dot(const QColor& colour)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(4, 4, 24, 24);
    return QIcon(pixmap);
}

void setKind(QPushButton& button, const Kind& kind)
{
    button.setProperty("buttonStyle", kind.buttonStyle.isEmpty() ? QVariant() : QVariant(QString::fromLatin1(kind.buttonStyle)));
    button.style()->unpolish(&button);
    button.style()->polish(&button);
    button.setStyleSheet(kind.sheet);
}

// A kept-look button and a plain one side by side in a shown window on the card's panel colour,
// given the same look and state each step.
class Pair {
public:
    explicit Pair(const QColor& ground) : m_ground(ground)
    {
        m_window.resize(700, 200);
        kept = new KeptLookButton(u"太简单了，别再问我了"_s, &m_window);
        plain = new QPushButton(u"太简单了，别再问我了"_s, &m_window);
        kept->setGeometry(10, 10, 320, 44);
        plain->setGeometry(350, 10, 320, 44);
        m_window.show();
        m_window.activateWindow();
    }

    bool ready() { return QTest::qWaitForWindowActive(&m_window); }

    template <class Change> void both(Change change)
    {
        change(*static_cast<QPushButton*>(kept));
        change(*plain);
    }

    // Each drawn as a render() draws it, on the panel (or `ground`), with the focus where the
    // state wants it.
    QImage painted(QPushButton& button, qreal ratio, bool focus, const QColor& ground = {}) const
    {
        if (focus)
            button.setFocus();
        QImage image((QSizeF(button.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(ground.isValid() ? ground : m_ground);
        button.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    }

    QString difference(qreal ratio, bool focus) const
    {
        return firstDifference(painted(*kept, ratio, focus), painted(*plain, ratio, focus));
    }

    KeptLookButton* kept = nullptr;
    QPushButton* plain = nullptr;

private:
    QWidget m_window;
    QColor m_ground;
};

// The step's name and where the two buttons' pixels differ; nothing when they are the same.
#define SAME_AS_PLAIN(pair, ratio, focus, step)                                                          \
    do {                                                                                                 \
        const QString difference = (pair).difference(ratio, focus);                                      \
        QVERIFY2(difference.isEmpty(), qPrintable(QString::fromUtf8(step) + u": "_s + difference));      \
    } while (false)

} // namespace

class KeptLookButtonTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qApp->setStyleSheet(AppTheme::styleSheet());
        QApplication::setCursorFlashTime(0);
    }

    void drawsWhatItsStyleDraws_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("kind");
        QTest::addColumn<State>("state");
        QTest::addColumn<qreal>("ratio");
        const QList<std::pair<const char*, State>> states = {
            {"enabled", State::plain}, {"disabled", State::disabled}, {"hovered", State::hover},
            {"pressed", State::pressed}, {"focused", State::focus},   {"with an icon", State::icon},
        };
        for (const bool dark : {false, true}) {
            const QList<Kind> looks = kinds(dark);
            for (int kind = 0; kind < looks.size(); ++kind) {
                for (const auto& [stateName, state] : states) {
                    for (const qreal ratio : {1.0, 2.0, 1.5}) {
                        QTest::addRow("%s, %s, %s, ratio %.1f", dark ? "dark" : "light", looks.at(kind).name, stateName,
                                      ratio)
                            << dark << kind << state << ratio;
                    }
                }
            }
        }
    }
    // At the first paint, painted again, and after each change that alters the look: a picture
    // kept from before the change would show there.
    void drawsWhatItsStyleDraws()
    {
        QFETCH(bool, dark);
        QFETCH(int, kind);
        QFETCH(State, state);
        QFETCH(qreal, ratio);
        const StudyPalette& p = StudyPalette::of(dark);
        const QList<Kind> looks = kinds(dark);
        Pair pair(p.panel);
        QVERIFY(pair.ready());
        const bool focus = state == State::focus;
        pair.both([&](QPushButton& button) {
            setKind(button, looks.at(kind));
            button.setFocusPolicy(focus ? Qt::StrongFocus : Qt::NoFocus);
            button.setEnabled(state != State::disabled);
            button.setAttribute(Qt::WA_UnderMouse, state == State::hover);
            button.setDown(state == State::pressed);
            if (state == State::icon) {
                button.setIcon(dot(p.wrong));
                button.setIconSize(QSize(18, 18));
            }
        });
        // Drawn in place, then kept and copied whole, then copied in its opaque and blended parts.
        SAME_AS_PLAIN(pair, ratio, focus, "first paint");
        SAME_AS_PLAIN(pair, ratio, focus, "painted again");
        SAME_AS_PLAIN(pair, ratio, focus, "painted a third time");

        const Kind& other = looks.at((kind + 1) % looks.size());
        const QList<std::pair<const char*, std::function<void(QPushButton&)>>> changes = {
            {"new text", [](QPushButton& b) { b.setText(u"人工问答、报错或记笔记"_s); }},
            {"a text wider than the button", [](QPushButton& b) { b.setText(u"跳过该短语的所有卡片，跳过该单词的所有卡片，推迟此类卡片"_s); }},
            {"a font taller than its box", [](QPushButton& b) {
                 QFont font = b.font();
                 font.setPixelSize(40);
                 b.setFont(font);
                 b.setText(u"手抖了😭"_s);
             }},
            // Its glyphs reach over the rounded corners, where the fill is not opaque.
            {"and a text wider than the button", [](QPushButton& b) { b.setText(u"跳过该短语的所有卡片，推迟此类卡片"_s); }},
            {"its font again", [](QPushButton& b) { b.setFont(QFont()); }},
            {"new size", [](QPushButton& b) { b.resize(260, 52); }},
            {"another sheet", [&other](QPushButton& b) { setKind(b, other); }},
            {"its own sheet again", [&](QPushButton& b) { setKind(b, looks.at(kind)); }},
            {"enabled or disabled", [](QPushButton& b) { b.setEnabled(!b.isEnabled()); }},
            {"pressed or released", [](QPushButton& b) { b.setDown(!b.isDown()); }},
            {"hovered or left", [](QPushButton& b) { b.setAttribute(Qt::WA_UnderMouse, !b.underMouse()); }},
            {"another icon", [&p](QPushButton& b) { b.setIcon(dot(p.right)); }},
            {"a larger icon", [](QPushButton& b) { b.setIconSize(QSize(24, 24)); }},
            {"another font", [](QPushButton& b) {
                 QFont font = b.font();
                 font.setPixelSize(19);
                 b.setFont(font);
             }},
            {"another palette", [](QPushButton& b) {
                 QPalette palette = b.palette();
                 palette.setColor(QPalette::ButtonText, QColor(200, 30, 60));
                 b.setPalette(palette);
             }},
            {"right to left", [](QPushButton& b) { b.setLayoutDirection(Qt::RightToLeft); }},
            {"all as at first", [&](QPushButton& b) {
                 b.setLayoutDirection(Qt::LeftToRight);
                 b.setFont(QFont());
                 b.setPalette(QPalette());
                 setKind(b, looks.at(kind));
                 b.setText(u"太简单了，别再问我了"_s);
                 b.resize(320, 44);
                 b.setEnabled(state != State::disabled);
                 b.setDown(state == State::pressed);
                 b.setAttribute(Qt::WA_UnderMouse, state == State::hover);
                 b.setIcon(state == State::icon ? dot(p.wrong) : QIcon());
                 b.setIconSize(QSize(18, 18));
             }},
        };
        for (const auto& [step, change] : changes) {
            pair.both(change);
            for (int paint = 0; paint < 3; ++paint)
                SAME_AS_PLAIN(pair, ratio, focus, step);
        }
    }

    // Given the colour it stands on, a button covers its whole box, so that its parent draws
    // nothing under it: drawn on any other colour, it is what a plain button draws on its ground,
    // in every look, and it is marked opaque after each change of sheet (a polish marks a button
    // with rounded corners as see-through), at the latest once painted where the style was
    // polished again without telling it. A see-through ground, or none, leaves it see-through.
    void coversItsGround_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<qreal>("ratio");
        for (const bool dark : {false, true}) {
            for (const qreal ratio : {1.0, 2.0, 1.5})
                QTest::addRow("%s, ratio %.1f", dark ? "dark" : "light", ratio) << dark << ratio;
        }
    }
    void coversItsGround()
    {
        QFETCH(bool, dark);
        QFETCH(qreal, ratio);
        const StudyPalette& p = StudyPalette::of(dark);
        const QList<Kind> looks = kinds(dark);
        const QColor unpainted(255, 0, 255);
        Pair pair(p.page);
        QVERIFY(pair.ready());
        pair.kept->setGround(p.page);
        for (int kind = 0; kind < looks.size(); ++kind) {
            const QList<std::pair<const char*, std::function<void(QPushButton&)>>> steps = {
                {"its sheet", [&](QPushButton& b) { setKind(b, looks.at(kind)); }},
                {"painted again", [](QPushButton&) {}},
                {"painted a third time", [](QPushButton&) {}},
                {"disabled", [](QPushButton& b) { b.setEnabled(false); }},
                {"a new text", [](QPushButton& b) { b.setText(u"人工问答、报错或记笔记"_s); }},
                {"enabled, the first text", [](QPushButton& b) {
                     b.setEnabled(true);
                     b.setText(u"太简单了，别再问我了"_s);
                 }},
            };
            for (const auto& [step, change] : steps) {
                pair.both(change);
                const QString name = QString::fromLatin1(looks.at(kind).name) + u", "_s + QString::fromLatin1(step);
                const bool toldOfItsSheet = looks.at(kind).buttonStyle.isEmpty();
                if (toldOfItsSheet)
                    QVERIFY2(pair.kept->testAttribute(Qt::WA_OpaquePaintEvent), qPrintable(name + u": not opaque"_s));
                const QString difference =
                    firstDifference(pair.painted(*pair.kept, ratio, false, unpainted), pair.painted(*pair.plain, ratio, false));
                QVERIFY2(difference.isEmpty(), qPrintable(name + u": "_s + difference));
                QVERIFY2(pair.kept->testAttribute(Qt::WA_OpaquePaintEvent), qPrintable(name + u": not opaque once painted"_s));
            }
        }
        pair.kept->setGround(QColor(0, 0, 0, 120));
        QVERIFY(!pair.kept->testAttribute(Qt::WA_OpaquePaintEvent));
        pair.kept->setGround(QColor());
        QVERIFY(!pair.kept->testAttribute(Qt::WA_OpaquePaintEvent));
        SAME_AS_PLAIN(pair, ratio, false, "without a ground");
    }

    // Style sheets select buttons by their names and properties: a button renamed, given a
    // property, or put aside nameless and taken again as the card does, draws what its selectors
    // now pick, also where the style polished it again without telling it.
    void followsItsSelectors_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("ratio 1") << 1.0;
        QTest::newRow("ratio 2") << 2.0;
    }
    void followsItsSelectors()
    {
        QFETCH(qreal, ratio);
        const StudyPalette& p = StudyPalette::of(false);
        Pair pair(p.panel);
        QVERIFY(pair.ready());
        const auto repolish = [](QPushButton& b) {
            b.style()->unpolish(&b);
            b.style()->polish(&b);
        };
        // The selected looks differ in their shapes only: a style sheet's colours reach the
        // button's palette as well, its shapes do not.
        const QString fill = buttonSheet(p.warningButton, p.warningButtonText);
        QString sheet = fill;
        sheet += QString(fill).replace(u"QPushButton"_s, u"QPushButton#previousCard"_s).replace(u"8px;"_s, u"2px;"_s);
        sheet += QString(fill).replace(u"QPushButton"_s, u"QPushButton[tone=\"round\"]"_s).replace(u"8px;"_s, u"20px;"_s);
        pair.both([&](QPushButton& b) {
            b.setObjectName(u"mastered"_s);
            b.setStyleSheet(sheet);
        });
        SAME_AS_PLAIN(pair, ratio, false, "first paint");
        const QList<std::pair<const char*, std::function<void(QPushButton&)>>> changes = {
            {"given a property", [&](QPushButton& b) {
                 b.setProperty("tone", u"round"_s);
                 repolish(b);
             }},
            {"its property taken", [&](QPushButton& b) {
                 b.setProperty("tone", QVariant());
                 repolish(b);
             }},
            {"renamed", [&](QPushButton& b) {
                 b.setObjectName(u"previousCard"_s);
                 repolish(b);
             }},
            {"its old name again", [&](QPushButton& b) {
                 b.setObjectName(u"mastered"_s);
                 repolish(b);
             }},
            {"put aside and taken again", [&](QPushButton& b) {
                 b.hide();
                 b.setProperty("aside", b.objectName());
                 b.setObjectName(QString());
                 b.setObjectName(b.property("aside").toString());
                 b.setProperty("aside", QVariant());
                 b.show();
             }},
            {"renamed, then its sheet set again", [&](QPushButton& b) {
                 b.setObjectName(u"previousCard"_s);
                 b.setStyleSheet(b.styleSheet() + u" "_s);
             }},
        };
        for (const auto& [step, change] : changes) {
            pair.both(change);
            SAME_AS_PLAIN(pair, ratio, false, step);
        }
    }

    // A sheet set on the box around it, or on the application, changes its look although its own
    // sheet stays the same.
    void followsTheSheetsAroundIt()
    {
        const StudyPalette& p = StudyPalette::of(true);
        Pair pair(p.panel);
        QVERIFY(pair.ready());
        // Its colours are its own; the shapes come from around it.
        pair.both([](QPushButton& b) { b.setStyleSheet(u"QPushButton { background:#336699; color:#ffeecc; }"_s); });
        SAME_AS_PLAIN(pair, 1.0, false, "first paint");
        pair.kept->parentWidget()->setStyleSheet(u"QPushButton { border:none; border-radius:14px; padding:4px 8px; }"_s);
        SAME_AS_PLAIN(pair, 1.0, false, "the box's sheet");
        pair.kept->parentWidget()->setStyleSheet(QString());
        qApp->setStyleSheet(AppTheme::styleSheet() + u"QPushButton { border:3px solid #884422; border-radius:2px; }"_s);
        SAME_AS_PLAIN(pair, 1.0, false, "the application's sheet");
        qApp->setStyleSheet(AppTheme::styleSheet());
        SAME_AS_PLAIN(pair, 1.0, false, "the application's sheet as before");
    }
};

QTEST_MAIN(KeptLookButtonTest)
#include "tst_kept_look_button.moc"
