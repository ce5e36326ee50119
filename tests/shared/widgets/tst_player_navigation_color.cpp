#include "shared/widgets/player_navigation_color.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace qv;

class PlayerNavigationColorTest : public QObject {
    Q_OBJECT

    static std::optional<QColor> color() { return playerNavigationColor().value(); }

private Q_SLOTS:
    void init()
    {
        // Each case starts without a colour.
        QObject previous;
        publishPlayerNavigationColor(&previous, Qt::black);
        releasePlayerNavigationColor(&previous);
        QTRY_VERIFY(!color());
    }

    void publishTellsListenersOfChanges()
    {
        QObject page;
        QSignalSpy changes(&playerNavigationColor(), &PlayerNavigationColor::changed);
        const int before = playerNavigationColor().publications();
        publishPlayerNavigationColor(&page, QColor(0x204060));
        publishPlayerNavigationColor(&page, QColor(0x204060));
        QCOMPARE(playerNavigationColor().publications(), before + 2);
        QCOMPARE(color(), QColor(0x204060));
        QCOMPARE(playerNavigationColor().owner(), &page);
        QCOMPARE(changes.size(), 1);
    }

    // The colour goes only after the next frame, so a page closing while the next one opens does
    // not clear the new page's colour.
    void releaseAfterTheNextFrame()
    {
        QObject page;
        publishPlayerNavigationColor(&page, QColor(0x204060));
        releasePlayerNavigationColor(&page);
        QCOMPARE(color(), QColor(0x204060));
        QTRY_VERIFY(!color());
        QCOMPARE(playerNavigationColor().owner(), nullptr);
    }

    void releaseOvertakenByPublication()
    {
        auto first = std::make_unique<QObject>();
        QObject second;
        publishPlayerNavigationColor(first.get(), QColor(0x204060));
        releasePlayerNavigationColor(first.get());
        first.reset(); // the closing page is gone before the release lands
        publishPlayerNavigationColor(&second, QColor(0x806040));
        QTest::qWait(50);
        QCOMPARE(color(), QColor(0x806040));
        QCOMPARE(playerNavigationColor().owner(), &second);
    }

    // A release by a page that does not own the colour leaves it alone.
    void releaseByAnotherPage()
    {
        QObject owner;
        QObject other;
        publishPlayerNavigationColor(&owner, QColor(0x204060));
        releasePlayerNavigationColor(&other);
        QTest::qWait(50);
        QCOMPARE(color(), QColor(0x204060));
        releasePlayerNavigationColor(&owner);
        QTRY_VERIFY(!color());
    }
};

QTEST_MAIN(PlayerNavigationColorTest)
#include "tst_player_navigation_color.moc"
