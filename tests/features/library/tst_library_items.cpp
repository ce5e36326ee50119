// The library's search and tag filter over the reply's items: plain text of the HTML, any case,
// the tag chosen; and typing into the search over thousands of items parses no HTML.
#include "features/library/models/library_items.h"

#include <QElapsedTimer>
#include <QtTest>

#include <limits>

using namespace qv;
using namespace qv::library;

namespace {

// A small reply with the awkward cases built in: an empty tag and a missing one, a null reply
// text, escaped markup and a name that is a number. Kinds 0, 1 and 2 in the table below are its
// questions, sentences and materials.
Json sampleReply()
{
    return {{"success", true},
            {"course", "German A1"},
            {"questions", Json::array({{{"_id", "q1"}, {"tag", "语法"}, {"message", "<p>Warum <b>dem</b>?</p>"}, {"reply", "Dativ &amp; mehr"}},
                                       {{"_id", "q2"}, {"tag", ""}, {"message", "Plural?"}, {"reply", "<i>HÄUSER</i>"}},
                                       {{"_id", "q3"}, {"tag", "语法"}, {"message", "Genitiv?"}, {"reply", nullptr}}})},
            {"sentences", Json::array({{{"_id", "s1"}, {"tag", "日常"}, {"text", "Ich lerne <u>gern</u>."}},
                                       {{"_id", "s2"}, {"text", "&lt;b&gt; ist kein Wort"}}})},
            {"materials", Json::array({{{"_id", "m1"}, {"name", "Plural der Nomen"}}, {{"_id", "m2"}, {"name", 42}}})}};
}

// Keeps the order of the items, so comparing these lists checks the order of the results too. An
// item without an _id gives an empty string instead of an exception.
QStringList ids(const std::vector<Json>& items)
{
    QStringList out;
    for (const Json& item : items)
        out << QString::fromStdString(item.value("_id", std::string()));
    return out;
}

} // namespace

class LibraryItemsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Besides matches, several rows expect nothing or leave items out, because a search that also
    // looked into the markup would pass the matching rows alone.
    void filterFindsTheShownText_data()
    {
        QTest::addColumn<int>("kind");
        // An invalid variant means every tag, while a valid but empty string means items without a
        // tag. The two must not be confused.
        QTest::addColumn<QVariant>("tag");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        const QVariant any;
        QTest::newRow("empty query, every tag") << 0 << any << QString() << QStringList{u"q1"_qs, u"q2"_qs, u"q3"_qs};
        QTest::newRow("trimmed, any case") << 0 << any << u"  DEM "_qs << QStringList{u"q1"_qs};
        // The stored text is in capitals and the query is not, so the comparison has to fold
        // letters outside ASCII as well, here Ä and ä.
        QTest::newRow("in the reply, upper case") << 0 << any << u"häuser"_qs << QStringList{u"q2"_qs};
        // The first question has a <b> element, yet it is not found, since only its text is
        // searched. Escaped markup in a sentence is text and is found further down.
        QTest::newRow("never in markup") << 0 << any << u"<b>"_qs << QStringList{};
        QTest::newRow("entity decoded") << 0 << any << u"dativ & mehr"_qs << QStringList{u"q1"_qs};
        QTest::newRow("entity's name not text") << 0 << any << u"amp"_qs << QStringList{};
        QTest::newRow("tag alone") << 0 << QVariant(u"语法"_qs) << QString() << QStringList{u"q1"_qs, u"q3"_qs};
        QTest::newRow("tag and query") << 0 << QVariant(u"语法"_qs) << u"genitiv"_qs << QStringList{u"q3"_qs};
        QTest::newRow("untagged") << 0 << QVariant(QString()) << QString() << QStringList{u"q2"_qs};
        QTest::newRow("sentence text") << 1 << any << u"gern."_qs << QStringList{u"s1"_qs};
        QTest::newRow("sentence escaped markup is text") << 1 << any << u"<b>"_qs << QStringList{u"s2"_qs};
        // The second sentence has no tag key at all and is treated like an empty tag.
        QTest::newRow("sentence without a tag") << 1 << QVariant(QString()) << QString() << QStringList{u"s2"_qs};
        QTest::newRow("material name") << 2 << any << u"nomen"_qs << QStringList{u"m1"_qs};
        // A name of another type does not fail the reply; the number 42 is searched as the text
        // "42".
        QTest::newRow("material name not a string") << 2 << any << u"42"_qs << QStringList{u"m2"_qs};
    }

    void filterFindsTheShownText()
    {
        QFETCH(int, kind);
        QFETCH(QVariant, tag);
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        const Library library = parseLibrary(sampleReply());
        const auto& items = library.items.at(size_t(kind));
        // filtered() takes items and keys as two parallel lists, so there has to be exactly one
        // key per item, at the same index.
        QCOMPARE(library.keys.at(size_t(kind)).size(), items.size());
        // Validity is checked first, because toString() on an invalid variant gives an empty
        // string, and that would ask for untagged items instead of all.
        const std::optional<QString> chosen = tag.isValid() ? std::optional<QString>(tag.toString()) : std::nullopt;
        QCOMPARE(ids(filtered(items, library.keys.at(size_t(kind)), chosen, query)), found);
    }

    // Each keystroke in the search over 5 000 questions in HTML filters the keys made once per reply,
    // and finds what reading each item's HTML again finds. A keystroke's time is the best of three
    // runs: one run can lose the processor for longer than the search takes.
    void typingOverThousandsOfItemsIsQuick()
    {
        Json questions = Json::array();
        // Both texts of each question hold markup, so reading them again is real work. The replies
        // carry multiples of 7 after an entity, which gives the query "& 7" its matches, such as
        // the reply of item 1.
        for (int i = 0; i < 5000; ++i)
            questions.push_back({{"_id", "q" + std::to_string(i)},
                                 {"tag", "t" + std::to_string(i % 7)},
                                 {"message", "<div><p>Frage <b>" + std::to_string(i) + "</b> zum <i>Dativ</i></p><ul><li>eins</li><li>zwei</li></ul></div>"},
                                 {"reply", "<p>Antwort mit <a href=\"x\">Verweis</a> &amp; " + std::to_string(i * 7) + "</p>"}});
        const Json reply = {{"success", true}, {"questions", questions}, {"sentences", Json::array()}, {"materials", Json::array()}};
        QElapsedTimer clock;
        clock.start();
        const Library library = parseLibrary(reply);
        const qint64 parsed = clock.elapsed();
        const auto& items = library.items.front();
        const auto& keys = library.keys.front();
        qint64 longest = 0;
        qint64 reread = 0;
        // The queries cover a number typed digit by digit, text that runs across a tag ("frage
        // 1"), a decoded entity, a link's text, and one query without any match.
        for (const QString& typed : {u"4"_qs, u"42"_qs, u"421"_qs, u"frage 1"_qs, u"dativ"_qs, u"& 7"_qs, u"verweis"_qs, u"zzz"_qs}) {
            std::vector<Json> shown;
            // Starts at the largest value, so the first run always replaces it.
            qint64 best = std::numeric_limits<qint64>::max();
            for (int run = 0; run < 3; ++run) {
                clock.restart();
                shown = filtered(items, keys, std::nullopt, typed);
                best = std::min(best, clock.elapsed());
            }
            longest = std::max(longest, best);
            clock.restart();
            QStringList expected;
            // The reference result: each item's HTML is read again and compared in lower case. The
            // query is not trimmed here, which is fine because none of these has blanks at its
            // ends.
            for (const Json& item : items) {
                if (searchedText(0, item).toLower().contains(typed.toLower()))
                    expected << QString::fromStdString(item.value("_id", std::string()));
            }
            reread = std::max(reread, clock.elapsed());
            QCOMPARE(ids(shown), expected);
            // Two empty lists would also be equal, so every query except the last must find
            // something for the comparison to mean anything.
            QVERIFY(typed == u"zzz"_qs || !shown.empty());
        }
        qInfo("5 000 items: read once in %lld ms; the longest keystroke took %lld ms (reading every item's HTML again: %lld ms)",
              parsed, longest, reread);
        // The limit applies to the slowest query. The times for parsing and for reading again are
        // only printed, so a slow machine does not fail the test on them.
        QVERIFY2(longest < 50, qPrintable(QStringLiteral("a keystroke took %1 ms").arg(longest)));
    }
};

// Parsing and filtering, including the reading of HTML, have to work without a GUI application.
QTEST_GUILESS_MAIN(LibraryItemsTest)
#include "tst_library_items.moc"
