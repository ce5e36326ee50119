/*
 * Checks a zoom percent that is shared by the whole process, from the stored preference through
 * key presses to the buttons of the zoom bar. DesktopZoom keeps the percent in one instance that
 * outlives a test, so the tests first make a MemoryPlatform, then call setPercent for a known
 * start, and only then build a Page if they need one. restore takes the percent from the
 * preferences, while change alters it and writes it back. Two tests swap in BrokenPreferences to
 * see what survives a store that throws.
 */
#include "core/errors.h"
#include "core/platform/platform.h"
#include "core/theme/app_theme.h"
#include "core/ui/desktop_zoom.h"
#include "core/ui/desktop_zoom_frame.h"
#include "support/memory_platform.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace qv;

namespace {

const QString key = QString::fromLatin1(DesktopZoom::preferenceKey);

// A preferences store whose reads or writes fail.
class BrokenPreferences : public PreferencesStore {
public:
    // The two flags are separate so that a test can break one direction and leave the other
    // working.
    BrokenPreferences(bool failReads, bool failWrites)
        : m_failReads(failReads)
        , m_failWrites(failWrites)
    {
    }
    std::optional<QString> value(const QString&) const override
    {
        if (m_failReads)
            throw StateError(QStringLiteral("preferences unavailable"));
        // Reads as a store in which nothing was saved.
        return std::nullopt;
    }
    void setValue(const QString&, const QString&) override
    {
        if (m_failWrites)
            throw StateError(QStringLiteral("preferences unavailable"));
    }
    void remove(const QString&) override {}

private:
    bool m_failReads;
    bool m_failWrites;
};

// Sets the zoom without leaving a trace in the preferences.
void setPercent(test::MemoryPlatform& platform, int percent)
{
    // The value goes in through restore, the same way as at start-up, so it is held to the same
    // range. The key is removed afterwards so that a value found there later must have been
    // written by the step under test. A MemoryPlatform must exist before this is called.
    platform.preferences->insert(key, QString::number(percent));
    DesktopZoom::restore();
    platform.preferences->remove(key);
}

// A page with a label and a button, inside the frame.
struct Page {
    Page()
    {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        label = new QLabel(QStringLiteral("Text"), content);
        button = new QPushButton(QStringLiteral("开始学习"), content);
        field = new QLineEdit(content);
        column->addWidget(label);
        column->addWidget(button);
        column->addWidget(field);
        frame = std::make_unique<DesktopZoomFrame>(content);
        frame->resize(600, 400);
        frame->show();
        minus = frame->findChild<QToolButton*>();
        // The bar's buttons have no accessors here, so they are told apart by what the user sees:
        // the tooltips for zooming in and out, and a text that ends in a percent sign. A change to
        // those strings leaves plus or percent null, which barButtons checks first.
        for (auto* b : frame->findChildren<QAbstractButton*>()) {
            if (b->toolTip() == QStringLiteral("放大"))
                plus = b;
            if (b->toolTip() == QStringLiteral("缩小"))
                minus = b;
            if (b->text().endsWith(QLatin1Char('%')))
                percent = b;
        }
    }
    std::unique_ptr<DesktopZoomFrame> frame;
    QLabel* label;
    QPushButton* button;
    QLineEdit* field;
    // These point at widgets that belong to the frame, so they are valid only as long as it is.
    QAbstractButton* minus = nullptr;
    QAbstractButton* plus = nullptr;
    QAbstractButton* percent = nullptr;
};

} // namespace

class DesktopZoomTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void restore_data()
    {
        // A null string stands for a missing key, which differs from a key with an empty value.
        QTest::addColumn<QString>("stored"); // empty: absent
        QTest::addColumn<int>("expected");
        QTest::newRow("absent") << QString() << 100;
        QTest::newRow("stored") << QStringLiteral("130") << 130;
        // Values outside 75 to 200 are pulled to the nearer end, not rejected.
        QTest::newRow("above the range") << QStringLiteral("300") << 200;
        QTest::newRow("below the range") << QStringLiteral("50") << 75;
        QTest::newRow("lowest") << QStringLiteral("75") << 75;
        QTest::newRow("highest") << QStringLiteral("200") << 200;
    }

    void restore()
    {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        test::MemoryPlatform platform;
        // No row expects 120, so a restore that did nothing would fail every row, the one without
        // a stored value included.
        setPercent(platform, 120);
        if (!stored.isNull())
            platform.preferences->insert(key, stored);
        DesktopZoom::restore();
        QCOMPARE(DesktopZoom::percent(), expected);
        // The stored value stays until the next change.
        QCOMPARE(platform.preferences->value(key, QStringLiteral("absent")),
                 stored.isNull() ? QStringLiteral("absent") : stored);
    }

    void failedRestoreKeepsThePercent()
    {
        test::MemoryPlatform platform;
        setPercent(platform, 100);
        // Text that is no number must throw and leave both the percent and the stored text as they
        // were.
        platform.preferences->insert(key, QStringLiteral("large"));
        QVERIFY_THROWS_EXCEPTION(FormatError, DesktopZoom::restore());
        QCOMPARE(DesktopZoom::percent(), 100);
        QCOMPARE(platform.preferences->value(key), QStringLiteral("large"));

        // Takes the place of the memory store, so the next restore meets a store that throws on
        // reading.
        Platform::registerPreferences([] { return std::make_unique<BrokenPreferences>(true, false); });
        QVERIFY_THROWS_EXCEPTION(StateError, DesktopZoom::restore());
        QCOMPARE(DesktopZoom::percent(), 100);
    }

    void change_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("expected");
        QTest::newRow("up") << 100 << 10 << 110;
        QTest::newRow("down") << 100 << -10 << 90;
        // A delta of 0 means back to 100, not no change.
        QTest::newRow("reset") << 170 << 0 << 100;
        QTest::newRow("capped at 200") << 200 << 10 << 200;
        // 195 + 10 = 205 is cut to 200, so a last step may be shorter than the others; below, 80 -
        // 10 = 70 becomes 75.
        QTest::newRow("up to 200") << 195 << 10 << 200;
        QTest::newRow("floored at 75") << 80 << -10 << 75;
    }

    void change()
    {
        QFETCH(int, from);
        QFETCH(int, delta);
        QFETCH(int, expected);
        test::MemoryPlatform platform;
        setPercent(platform, from);
        // Made after setPercent, so that the signal from setting the start value isn't counted.
        QSignalSpy changed(&DesktopZoom::instance(), &DesktopZoom::percentChanged);
        DesktopZoom::change(delta);
        QCOMPARE(DesktopZoom::percent(), expected);
        // Listeners hear only of real changes: from 200, a step up stays at 200 and sends nothing.
        QCOMPARE(changed.size(), expected == from ? 0 : 1);
        // Written at every change, also when the value stays.
        QCOMPARE(platform.preferences->value(key), QString::number(expected));
    }

    void failedSaveIsIgnored()
    {
        test::MemoryPlatform platform;
        setPercent(platform, 100);
        Platform::registerPreferences([] { return std::make_unique<BrokenPreferences>(false, true); });
        // The write throws inside this call, yet the call must return normally and the new percent
        // must hold for the session.
        DesktopZoom::change(10);
        QCOMPARE(DesktopZoom::percent(), 110);
    }

    void shortcuts_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<int>("expected"); // the percent after the key, from 100
        QTest::addColumn<bool>("handled");

        // On macOS Qt reports the Command key as ControlModifier and the Control key as
        // MetaModifier, which is why the rows below use them that way round.
        const int command = Qt::ControlModifier;
        QTest::newRow("Command =") << int(Qt::Key_Equal) << command << QStringLiteral("=") << false << 110 << true;
        QTest::newRow("Command + (shifted)")
            << int(Qt::Key_Plus) << int(command | Qt::ShiftModifier) << QStringLiteral("+") << false << 110 << true;
        QTest::newRow("Command keypad +")
            << int(Qt::Key_Plus) << int(command | Qt::KeypadModifier) << QStringLiteral("+") << false << 110 << true;
        // The key code says nothing here, so only the text can identify the plus.
        QTest::newRow("a key labelled +") << int(Qt::Key_unknown) << command << QStringLiteral("+") << false << 110
                                          << true;
        QTest::newRow("Command -") << int(Qt::Key_Minus) << command << QStringLiteral("-") << false << 90 << true;
        QTest::newRow("Command keypad -")
            << int(Qt::Key_Minus) << int(command | Qt::KeypadModifier) << QStringLiteral("-") << false << 90 << true;
        // Holding the key down keeps zooming: an auto-repeated press counts like a first one.
        QTest::newRow("Command = repeated") << int(Qt::Key_Equal) << command << QStringLiteral("=") << true << 110
                                            << true;
        QTest::newRow("Command and Control =")
            << int(Qt::Key_Equal) << int(command | Qt::MetaModifier) << QStringLiteral("=") << false << 110 << true;
        // Option makes it another key combination, so it is left for the focused widget, unlike
        // the extra Control above.
        QTest::newRow("Command and Option =")
            << int(Qt::Key_Equal) << int(command | Qt::AltModifier) << QStringLiteral("=") << false << 100 << false;
        QTest::newRow("= alone") << int(Qt::Key_Equal) << 0 << QStringLiteral("=") << false << 100 << false;
        QTest::newRow("Command 1") << int(Qt::Key_1) << command << QStringLiteral("1") << false << 100 << false;
    }

    void shortcuts()
    {
        // Hides the preference key of the same name for the rest of this test; setPercent still
        // uses that one.
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(bool, repeat);
        QFETCH(int, expected);
        QFETCH(bool, handled);
        test::MemoryPlatform platform;
        setPercent(platform, 100);
        Page page;

        // A field that would take the key if it got there.
        bool fieldSawKey = false;
        // Only records the press and returns false, so the field still gets what the zoom leaves
        // alone.
        struct Spy : QObject {
            bool* seen;
            explicit Spy(bool* s) : seen(s) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::KeyPress)
                    *seen = true;
                return false;
            }
        } spy(&fieldSawKey);
        page.field->installEventFilter(&spy);

        // Built by hand because QTest::keyClick has no way to mark a press as auto-repeated.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text, repeat);
        QApplication::sendEvent(page.field, &press);
        QCOMPARE(DesktopZoom::percent(), expected);
        // A handled key must be taken before the field's filters run, and an unhandled one must
        // still arrive.
        QCOMPARE(fieldSawKey, !handled);
    }

    void resetKeys_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("digit zero") << int(Qt::ControlModifier);
        QTest::newRow("keypad zero") << int(Qt::ControlModifier | Qt::KeypadModifier);
    }

    void resetKeys()
    {
        QFETCH(int, modifiers);
        test::MemoryPlatform platform;
        setPercent(platform, 150);
        Page page;
        QTest::keyClick(page.field, Qt::Key_0, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(DesktopZoom::percent(), 100);
        // The zero must not be typed into the field as well.
        QCOMPARE(page.field->text(), QString());
    }

    void shortcutsGoBeforeApplicationShortcuts()
    {
        test::MemoryPlatform platform;
        setPercent(platform, 100);
        Page page;
        int fired = 0;
        // Claims the same keys as zooming in, for the whole application, so that the two compete
        // for one press.
        auto* action = new QAction(page.frame.get());
        action->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Equal));
        action->setShortcutContext(Qt::ApplicationShortcut);
        page.frame->addAction(action);
        connect(action, &QAction::triggered, this, [&] { ++fired; });
        page.frame->activateWindow();
        // Qt matches shortcuts against the active window, so without this wait the second half
        // could fail for the wrong reason.
        QVERIFY(QTest::qWaitForWindowActive(page.frame.get()));
        page.field->setFocus();
        QTest::keyClick(page.field, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(DesktopZoom::percent(), 110);
        QCOMPARE(fired, 0);
        // Other keys still reach the shortcut.
        action->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_K));
        QTest::keyClick(page.field, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(fired, 1);
    }

    void barButtons()
    {
        test::MemoryPlatform platform;
        // One step below the top, so a single click reaches 200 and must disable the button.
        setPercent(platform, 190);
        Page page;
        QVERIFY(page.plus && page.minus && page.percent);
        QCOMPARE(page.percent->text(), QStringLiteral("190%"));
        QVERIFY(page.plus->isEnabled());
        page.plus->click();
        QCOMPARE(DesktopZoom::percent(), 200);
        QCOMPARE(page.percent->text(), QStringLiteral("200%"));
        QVERIFY(!page.plus->isEnabled());
        // Command "=" at 200 stays and writes it again.
        platform.preferences->remove(key);
        QTest::keyClick(page.field, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(DesktopZoom::percent(), 200);
        // The key was removed just before, so this value can only come from a write made while the
        // percent stood still.
        QCOMPARE(platform.preferences->value(key), QStringLiteral("200"));

        page.percent->click();
        QCOMPARE(DesktopZoom::percent(), 100);
        // One step down from 85 lands exactly on 75, the lowest percent, where the button must go
        // grey.
        setPercent(platform, 85);
        QVERIFY(page.minus->isEnabled());
        page.minus->click();
        QCOMPARE(DesktopZoom::percent(), 75);
        QVERIFY(!page.minus->isEnabled());
        QVERIFY(page.plus->isEnabled());
    }

    void zoomScalesTextAndWhatTextSizes()
    {
        test::MemoryPlatform platform;
        setPercent(platform, 100);
        Page page;
        // The first label found is taken to be the bar's own caption; the text check makes sure it
        // isn't the page's label.
        auto* caption = page.frame->findChild<QLabel*>();
        QCOMPARE(caption->text(), QStringLiteral("页面缩放"));
        const int captionSize = QFontInfo(caption->font()).pixelSize();
        QCOMPARE(QFontInfo(page.label->font()).pixelSize(), AppTheme::baseFontPixels);
        // Measured at 100 as the base for the ratio, so it must be read before the zoom changes.
        const int buttonHeight = page.button->sizeHint().height();

        setPercent(platform, 150);
        // At 150 percent, 21 pixels correspond to a base of 14. The page already exists, so the
        // zoom must reach live widgets.
        QCOMPARE(QFontInfo(page.label->font()).pixelSize(), 21);
        QCOMPARE(QFontInfo(page.field->font()).pixelSize(), 21);
        const double ratio = double(page.button->sizeHint().height()) / buttonHeight;
        // Exactly 1.5 can't be expected, since font metrics and margins are rounded to whole
        // pixels.
        QVERIFY2(ratio > 1.4 && ratio < 1.6, qPrintable(QString::number(ratio)));
        // The zoom bar itself keeps its size.
        QCOMPARE(QFontInfo(caption->font()).pixelSize(), captionSize);

        // Widgets added later take the zoom too.
        auto* late = new QLabel(QStringLiteral("later"), page.frame->child());
        // A child added to a window already on screen stays hidden until it is shown.
        late->show();
        QCOMPARE(QFontInfo(late->font()).pixelSize(), 21);
    }
};

QTEST_MAIN(DesktopZoomTest)
#include "tst_desktop_zoom.moc"
