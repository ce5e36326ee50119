/*
 * Checks the listening rules that need neither a window nor a player: speed steps, clock and seek
 * bar figures, the order of next and previous, and the searching, moving and parsing of playlists.
 * Table tests come in pairs, a _data() slot filling the columns that the slot of the same name
 * fetches for one row at a time. Play order carries state: a PlayOrder remembers the way shuffle
 * took, so consecutive step() calls on one object depend on their sequence. Parsing has two
 * standards, since a malformed reply is refused with an exception while a malformed cache yields
 * whatever entries are usable.
 */
#include "features/listening/models/playback_rules.h"
#include "features/listening/models/playlist.h"

#include <QtTest>

using namespace qv;
using namespace std::chrono_literals;

// QTest stores table columns as QVariant, which needs Json registered as a metatype, outside any
// namespace.
Q_DECLARE_METATYPE(qv::Json)

namespace {

// Ids count from 1 while list positions count from 0, so the entry at position 0 is "id1".
QList<PlaylistItem> entries(int count)
{
    QList<PlaylistItem> items;
    for (int i = 1; i <= count; ++i)
        items.append(Json{{"_id", toStd(QStringLiteral("id%1").arg(i))}, {"name", toStd(QStringLiteral("Lektion %1").arg(i))}});
    return items;
}

// Reduces a list to its ids, so an order can be compared in one QCOMPARE.
QStringList ids(const QList<PlaylistItem>& items)
{
    QStringList result;
    for (const PlaylistItem& item : items)
        result.append(playlistText(item, "_id"));
    return result;
}

} // namespace

class PlaybackRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every press lands on a tenth, however many presses came before.
    void speedSteps_data()
    {
        // Rates stay within 0.5 and 2.0, and presses beyond either end have no effect. Each result
        // is rounded to a tenth: 1.2999999 + 0.1 = 1.3999999, which snaps to 1.4.
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("delta");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one up") << 1.0 << 0.1 << 1 << QStringLiteral("1.1X");
        QTest::newRow("up to the top") << 1.0 << 0.1 << 10 << QStringLiteral("2.0X");
        QTest::newRow("beyond the top") << 1.0 << 0.1 << 14 << QStringLiteral("2.0X");
        QTest::newRow("down to the bottom") << 1.0 << -0.1 << 5 << QStringLiteral("0.5X");
        QTest::newRow("beyond the bottom") << 1.0 << -0.1 << 9 << QStringLiteral("0.5X");
        QTest::newRow("up from the bottom") << 0.5 << 0.1 << 3 << QStringLiteral("0.8X");
        QTest::newRow("a drifted value snaps") << 1.2999999 << 0.1 << 1 << QStringLiteral("1.4X");
    }
    void speedSteps()
    {
        QFETCH(double, from);
        QFETCH(double, delta);
        QFETCH(int, presses);
        QFETCH(QString, shown);
        double rate = from;
        for (int i = 0; i < presses; ++i) {
            rate = steppedRate(rate, delta);
            // Exactly a tenth: the value the platform is given, not only the text.
            QCOMPARE(rate, std::round(rate * 10) / 10);
        }
        QCOMPARE(rateText(rate), shown);
    }

    // 0.1 has no exact binary form, so plain addition could leave a small remainder after 14
    // steps. Seven presses reach 1.7 and stay below the limit; twelve would stop at 2.0 and come
    // back to 0.8 instead of 1.0.
    void speedUpAndDownReturnsExactly()
    {
        double rate = 1.0;
        for (int i = 0; i < 7; ++i)
            rate = steppedRate(rate, +0.1);
        for (int i = 0; i < 7; ++i)
            rate = steppedRate(rate, -0.1);
        QCOMPARE(rate, 1.0);
    }

    void clock_data()
    {
        // Part of a second is cut off, not rounded, so 5999 ms still shows 0:05. Minutes run on
        // past 59 because there is no hour field: 4500 s is 75:00.
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0:00");
        QTest::newRow("5 s") << qint64(5000) << QStringLiteral("0:05");
        QTest::newRow("part of a second") << qint64(5999) << QStringLiteral("0:05");
        QTest::newRow("754 s") << qint64(754000) << QStringLiteral("12:34");
        QTest::newRow("beyond an hour") << qint64(4500000) << QStringLiteral("75:00");
    }
    void clock()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(clockText(std::chrono::milliseconds(ms)), text);
    }

    void seekBar()
    {
        // An unknown duration of 0 gives 0.0 instead of a division by zero, and a position past
        // the end is held at 1.0.
        QCOMPARE(seekFraction(500ms, 0ms), 0.0);
        QCOMPARE(seekFraction(2500ms, 10000ms), 0.25);
        QCOMPARE(seekFraction(12000ms, 10000ms), 1.0);
        // Half of 10001 ms is 5000.5, which rounds up to 5001. The volume rounds as well, from
        // 90.4 to 90.
        QCOMPARE(seekPosition(10001ms, 0.5), 5001ms);
        QCOMPARE(volumePercent(0.904), 90);
    }

    void stepsWrapAround_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("target");
        QTest::newRow("previous of the first is the last") << 0 << -1 << 3;
        QTest::newRow("next of the last is the first") << 3 << 1 << 0;
        QTest::newRow("next in the middle") << 1 << 1 << 2;
    }
    void stepsWrapAround()
    {
        QFETCH(int, index);
        QFETCH(int, direction);
        QFETCH(int, target);
        PlayOrder order;
        QCOMPARE(order.step(index, 4, direction, [](int) { return 0; }), target);
        order.repeatOne = true;
        // With repeatOne set, a step in either direction stays on the same entry, even at the ends
        // where it would otherwise wrap.
        QCOMPARE(order.step(index, 4, direction, [](int) { return 0; }), index);
    }

    void shuffleOfTwoGoesToTheOther()
    {
        for (const int direction : {-1, 1}) {
            for (const int index : {0, 1}) {
                PlayOrder order;
                order.shuffle = true;
                // The draw picks the last candidate. With the current entry left out there is one
                // candidate, so n is 1 and the draw is 0. Were the current entry included, index 1
                // would draw itself again.
                QCOMPARE(order.step(index, 2, direction, [](int n) { return n - 1; }), 1 - index);
            }
        }
    }

    // "Next" twice and "previous" twice come back to the start through the same items.
    void shuffleRetracesItsWay()
    {
        PlayOrder order;
        order.shuffle = true;
        // A draw is a position among the other entries, not an index into the playlist: 2 in {0,
        // 2, 3, 4} gives 3, and 0 in {0, 1, 2, 4} gives 0. The list holds exactly the two draws
        // the first two steps consume.
        QList<int> draws{2, 0};
        const auto draw = [&draws](int) { return draws.takeFirst(); };
        // Stands in where the history must answer. -100 is no valid position, so a step that used
        // it could not pass as a proper draw.
        const auto noDraw = [](int) { return -100; };
        QCOMPARE(order.step(1, 5, 1, draw), 3); // the others of 1: 0, 2, 3, 4
        QCOMPARE(order.step(3, 5, 1, draw), 0); // the others of 3: 0, 1, 2, 4
        QCOMPARE(order.step(0, 5, -1, noDraw), 3);
        QCOMPARE(order.step(3, 5, -1, noDraw), 1);
        // Forward again goes the same way, from the history.
        QCOMPARE(order.step(1, 5, 1, noDraw), 3);
        QCOMPARE(order.step(3, 5, 1, noDraw), 0);
        // With both ways spent the next step draws again.
        QCOMPARE(order.step(0, 5, 1, [](int) { return 0; }), 1);
    }

    void search_data()
    {
        // The expected rows are indices into the full list, so a caller can still address the
        // original entry after filtering. The query is trimmed and matched without regard to case,
        // anywhere in the name: " BAHN " finds "Am Bahnhof".
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("empty") << QString() << QList<int>{0, 1, 2};
        QTest::newRow("blanks only") << QStringLiteral("   ") << QList<int>{0, 1, 2};
        QTest::newRow("case and blanks") << QStringLiteral(" BAHN ") << QList<int>{1};
        QTest::newRow("no match") << QStringLiteral("zzz") << QList<int>{};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, rows);
        // The last entry has no name. It must still appear for an empty query and must not upset a
        // search for text.
        QList<PlaylistItem> items{Json{{"name", "Beim Bäcker"}}, Json{{"name", "Am Bahnhof"}}, Json{{"_id", "x"}}};
        QCOMPARE(matchingEntries(items, query), rows);
    }

    void moveFirstToTheEnd()
    {
        // The second number is the position the entry has in the finished list: moving 0 to 2 in a
        // list of three puts it last and shifts the others up by one.
        QCOMPARE(ids(movedEntry(entries(3), 0, 2)), (QStringList{QStringLiteral("id2"), QStringLiteral("id3"), QStringLiteral("id1")}));
        QCOMPARE(ids(movedEntry(entries(3), 2, 0)), (QStringList{QStringLiteral("id3"), QStringLiteral("id1"), QStringLiteral("id2")}));
        QCOMPARE(playlistIds(entries(2)), Json::array({"id1", "id2"}));
    }

    // A single entry that is not an object refuses the whole reply, unlike the cache, which drops
    // such entries and keeps the rest.
    void replies_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<int>("count"); // -1: refused
        QTest::newRow("list") << Json{{"success", true}, {"course", 7}, {"playlist", Json::array({{{"_id", "a"}}})}} << 1;
        QTest::newRow("not successful") << Json{{"success", false}, {"playlist", Json::array()}} << -1;
        QTest::newRow("success as text") << Json{{"success", "true"}, {"playlist", Json::array()}} << -1;
        QTest::newRow("playlist not a list") << Json{{"success", true}, {"playlist", "x"}} << -1;
        QTest::newRow("entry not an object") << Json{{"success", true}, {"playlist", Json::array({1})}} << -1;
    }
    void replies()
    {
        QFETCH(Json, reply);
        QFETCH(int, count);
        // The refused rows end here, because the call below would throw again outside the check.
        if (count < 0) {
            QVERIFY_THROWS_EXCEPTION(std::exception, playlistFromReply(reply, false));
            return;
        }
        const Playlist playlist = playlistFromReply(reply, true);
        QCOMPARE(playlist.items.size(), count);
        // The course arrives as the number 7 and is kept as text. The value is fixed here, so a
        // new accepted row needs the same course. The smart flag comes from the second argument,
        // not from the reply.
        QCOMPARE(playlist.course, QStringLiteral("7"));
        QVERIFY(playlist.smart);
    }

    // A damaged file on the device reads as an empty list, never as a failure.
    void cachedLists_data()
    {
        // Of 1, "x", null and an object, the object alone survives, giving a count of 1. A
        // playlist that is not an array counts as empty, and smart is true just for the boolean
        // true, not for the text or a missing key.
        QTest::addColumn<Json>("cache");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("smart");
        QTest::newRow("list") << Json{{"course", "c"}, {"playlist", Json::array({{{"_id", "a"}}, {{"_id", "b"}}})}, {"smart", true}} << 2 << true;
        QTest::newRow("playlist an object") << Json{{"course", "c"}, {"playlist", {{"_id", "a"}}}, {"smart", false}} << 0 << false;
        QTest::newRow("playlist a text") << Json{{"playlist", "[]"}} << 0 << false;
        QTest::newRow("playlist missing") << Json{{"course", "c"}} << 0 << false;
        QTest::newRow("entries not objects") << Json{{"playlist", Json::array({1, "x", nullptr, {{"_id", "a"}}})}} << 1 << false;
        QTest::newRow("smart as text") << Json{{"playlist", Json::array()}, {"smart", "true"}} << 0 << false;
    }
    void cachedLists()
    {
        QFETCH(Json, cache);
        QFETCH(int, count);
        QFETCH(bool, smart);
        // No exception is expected for any of these rows, so one escaping from here would fail the
        // test.
        const Playlist playlist = playlistFromCache(cache);
        QCOMPARE(playlist.items.size(), count);
        QCOMPARE(playlist.smart, smart);
    }
};

QTEST_GUILESS_MAIN(PlaybackRulesTest)
#include "tst_playback_rules.moc"
