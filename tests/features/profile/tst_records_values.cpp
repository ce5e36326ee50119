// The readers, searches and orders of the learning records lists, and the payment columns.
#include "core/json.h"
#include "features/profile/models/payment_values.h"
#include "features/profile/models/records_lists.h"
#include "features/profile/models/records_values.h"

#include <QGuiApplication>
#include <QtTest>

using namespace qv;
namespace V = qv::RecordsValues;

namespace {

// A list of texts from UTF-8 literals.
QStringList texts(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}
} // namespace

// Each case calls the value functions directly on parsed literals, with no service, session or
// window. The slots ending in _data fill the table for the slot of the same name, which runs once
// per row.
class RecordsValuesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The hyphen stands for the open side: "-eln" asks for an ending, "ver-" for a beginning, and
    // a text without a hyphen may occur anywhere. Case is ignored in all three forms.
    void searchMatching_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("matches");
        QTest::newRow("ends with") << "Mandeln" << "-eln" << true;
        // With case ignored, "eln" does occur at the start of "Elne", but the word ends in "lne",
        // so an ending search must fail.
        QTest::newRow("ends with, not inside") << "Elne" << "-eln" << false;
        QTest::newRow("begins with") << "Verb" << "ver-" << true;
        QTest::newRow("begins with, longer") << "verstehen" << "ver-" << true;
        // The search is trimmed before its hyphen is looked at; otherwise the trailing blanks
        // would hide it and "VER-" would be searched as plain text.
        QTest::newRow("begins with, upper case and blanks") << "verstehen" << "  VER-  " << true;
        QTest::newRow("begins with, elsewhere") << "Diver" << "ver-" << false;
        // With the hyphen removed nothing is left to compare, so it matches like an empty search.
        QTest::newRow("lone hyphen") << "anything" << "-" << true;
        QTest::newRow("contains") << "Apfelbaum" << "FELB" << true;
        QTest::newRow("empty search") << "x" << "" << true;
        QTest::newRow("value not trimmed") << " ab" << "-ab" << true;
        QTest::newRow("does not contain") << "Apfel" << "birne" << false;
    }

    void searchMatching()
    {
        QFETCH(QString, value);
        QFETCH(QString, search);
        QFETCH(bool, matches);
        QCOMPARE(V::matches(value, search), matches);
    }

    // The typed text is split into the search and an optional part of speech in braces. The braces
    // are taken out and the rest is trimmed, so "ver- {verb}" gives "ver-" and "verb".
    void partOfSpeechFilter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("filter"); // "<none>" for no filter
        QTest::newRow("search and filter") << "ver- {verb}" << "ver-" << "verb";
        QTest::newRow("filter alone, any case") << "{Noun}" << "" << "noun";
        // Empty braces give no filter at all, while braces around a blank give a filter that is
        // present but empty. The two select different rows, as the card test below shows.
        QTest::newRow("empty braces") << "ab {}" << "ab" << "<none>";
        QTest::newRow("blank braces: empty filter") << "{ }" << "" << "";
        // The empty pair is passed over, "noun" wins over the later "verb", and all three pairs
        // disappear from the search, leaving "-eln".
        QTest::newRow("first filled pair counts") << "{} -eln {noun} {verb}" << "-eln" << "noun";
        QTest::newRow("no braces") << "haus" << "haus" << "<none>";
    }

    void partOfSpeechFilter()
    {
        QFETCH(QString, text);
        QFETCH(QString, search);
        QFETCH(QString, filter);
        const V::WordSearch parsed = V::parseWordSearch(text);
        QCOMPARE(parsed.search, search);
        QCOMPARE(parsed.partOfSpeech.value_or(QStringLiteral("<none>")), filter);
    }

    // The mastery is the mean of the percentages times 100, whether they come as an object or a
    // list.
    void mastery_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("percent");
        // The text "1" counts as a number: (0.5 + 1) / 2 = 0.75, shown as 75%.
        QTest::newRow("object of number and text") << R"({"percentages":{"a":0.5,"b":"1"}})" << "75%";
        // An empty list has no mean, so the single percentage is used instead, here also given as
        // a text.
        QTest::newRow("empty list, text percentage") << R"({"percentages":[],"percentage":"0.3"})" << "30%";
        QTest::newRow("neither") << R"({})" << "0%";
        // A word that is no number counts as 0 and still counts as an entry: (1 + 0) / 2 gives
        // 50%, not 100%.
        QTest::newRow("list with a word") << R"({"percentages":[1,"viel"]})" << "50%";
    }

    void mastery()
    {
        QFETCH(QString, row);
        QFETCH(QString, percent);
        QCOMPARE(V::masteryText(parseJson(row.toUtf8())), percent);
    }

    // Turns a JSON value into display text: list entries are joined with "；", tags are dropped,
    // entities are decoded, a number is written out, and a missing key gives an empty text.
    void plainText()
    {
        QCOMPARE(V::plain(parseJson(R"({"a":["eins","<b>zwei</b>"]})"), "a"), QStringLiteral("eins；zwei"));
        QCOMPARE(V::plain(parseJson(R"({"a":"Br&uuml;cke &amp; Tor"})"), "a"), QStringLiteral("Brücke & Tor"));
        QCOMPARE(V::plain(parseJson(R"({})"), "a"), QString());
        QCOMPARE(V::plain(parseJson(R"({"a":12})"), "a"), QStringLiteral("12"));
        // Markup that names a file is text only: nothing is read (a stylesheet of /dev/zero
        // never ends).
        QCOMPARE(V::plain(parseJson(R"({"a":"<link rel='stylesheet' href='/dev/zero'>Tor"})"), "a"),
                 QStringLiteral("Tor"));
    }

    void cardRowsByMasteryThenTitle()
    {
        // The rows are deliberately out of order. The bare text among them is not an object and
        // must be skipped, and "Haus" has no part of speech.
        const Json reply = parseJson(R"({"words":[{"word":"Apfel","percentage":0.5,"partOfSpeech":"Noun","meaningChinese":"苹果"},{"word":"aber","percentage":0.5,"partOfSpeech":"conj","meaningChinese":"但是"},{"word":"verstehen","percentage":0.2,"partOfSpeech":"verb","meaningChinese":"理解"},"not a row",{"word":"vergessen","percentage":0.9,"partOfSpeech":"verb","meaningChinese":"忘记"},{"word":"Haus","percentage":0.1,"meaningChinese":"房子"}]})");
        // Reduces the resulting rows to their words, so that filtering and order can be compared
        // in one list.
        const auto titles = [&](const QString& query, const QString& meaning) {
            QStringList list;
            for (const Json& row : RecordsLists::rows(&reply, 2, 0, query, meaning))
                list << V::plain(row, "word");
            return list;
        };
        // Lowest mastery first: 0.1, 0.2, 0.5, 0.5, 0.9. The tie at 0.5 is settled by title
        // without regard to case; by character code "Apfel" would come before "aber".
        QCOMPARE(titles({}, {}), (texts({"Haus", "verstehen", "aber", "Apfel", "vergessen"})));
        QCOMPARE(titles(QStringLiteral("ver- {verb}"), {}), (texts({"verstehen", "vergessen"})));
        QCOMPARE(titles(QStringLiteral("{NOUN}"), {}), (texts({"Apfel"})));
        // Blank braces: the empty filter keeps only rows without a part of speech.
        QCOMPARE(titles(QStringLiteral("{ }"), {}), (texts({"Haus"})));
        // The second field searches the Chinese meaning, and "苹" occurs only in "苹果".
        QCOMPARE(titles({}, QStringLiteral("苹")), (texts({"Apfel"})));
        // Braces in the second field are plain characters.
        QCOMPARE(titles({}, QStringLiteral("{verb}")), QStringList());
    }

    void recordsListsKeepReplyOrder()
    {
        // The number 3 is not an object and is dropped, leaving two rows; "B" stays ahead of "A"
        // because articles are not sorted.
        const Json reply = parseJson(R"({"articles":[{"title":"B"},{"title":"A"},3]})");
        const QList<Json> rows = RecordsLists::rows(&reply, 0, 0, {}, {});
        QCOMPARE(rows.size(), 2);
        QCOMPARE(V::plain(rows[0], "title"), QStringLiteral("B"));
    }

    void summaryLines()
    {
        const Json summary = parseJson(R"({"createdAt":"2025-09-01T08:00:00.000Z"})");
        // The summary counts the list's entries whatever they are, so the two numbers and the
        // object make 3 articles, although the row lists skip non-objects.
        const Json articles = parseJson(R"({"articles":[1,2,{}]})");
        const Json videos = parseJson(R"({"videos":[{}]})");
        QCOMPARE(RecordsLists::summaryLine(&summary, 0, &articles, &videos),
                 QStringLiteral("自2025-09-01至今，您共学习了3篇文章和1个视频。"));
        // A date shorter than ten characters is shown as it stands, while the full timestamp above
        // is cut to its date.
        const Json shortDate = parseJson(R"({"createdAt":"2025-9-01"})");
        // The sentence for section 2 names words and phrases; the entry in otherCards leaves no
        // trace in it. This section needs no videos reply, hence the null pointer.
        const Json words = parseJson(R"({"words":[{},{}],"phrases":[{}],"otherCards":[{}]})");
        QCOMPARE(RecordsLists::summaryLine(&shortDate, 2, &words, nullptr),
                 QStringLiteral("自2025-9-01至今，您共学习了2个单词和1个短语。"));
    }

    void sentenceFilterAndPlayability()
    {
        // The counts 2 and 1 below fit a check for the boolean true: the text "yes" does not make
        // a sentence ended.
        const Json reply = parseJson(R"({"rows":[{"id":"1","text":"Guten Tag","translation":"你好","ended":false},{"id":"2","text":"Auf Wiedersehen","translation":"再见","ended":true},{"id":"3","text":"Danke","translation":"谢谢","ended":"yes"}]})");
        QCOMPARE(RecordsLists::sentences(&reply, 0, {}).size(), 2);
        QCOMPARE(RecordsLists::sentences(&reply, 1, {}).size(), 1);
        // The query runs from the end of the text into the translation, so both are searched as
        // one line, "Guten Tag 你好", without regard to case.
        QCOMPARE(RecordsLists::sentences(&reply, 0, QStringLiteral("TAG 你")).size(), 1);
        // The query is not trimmed.
        QCOMPARE(RecordsLists::sentences(&reply, 0, QStringLiteral(" danke")).size(), 0);

        // A null start leaves the key out of the row, which tests a missing start and not a null
        // one.
        const auto playable = [](const char* audio, Json start, Json end) {
            Json row{{"audio", audio}, {"end", std::move(end)}};
            if (!start.is_null())
                row["start"] = std::move(start);
            return RecordsLists::canPlaySentence(row);
        };
        // Playable means a lower-case http or https address, numeric times, and an end later than
        // the start. Below, start 0 with end 1 passes, equal times fail, and so does a start given
        // as the text "0".
        QVERIFY(playable("https://a/x.mp3", 12.0, 14.5));
        QVERIFY(playable("http://a/x.mp3", 0, 1));
        QVERIFY(!playable("https://a/x.mp3", 1, 1));
        QVERIFY(!playable("https://a/x.mp3", nullptr, 1));
        QVERIFY(!playable("HTTPS://a/x.mp3", 0, 1));
        QVERIFY(!playable("ftp://a/x.mp3", 0, 1));
        QVERIFY(!playable("https://a/x.mp3", "0", 1));
    }

    void paymentColumns_data()
    {
        QTest::addColumn<QString>("transaction");
        QTest::addColumn<QStringList>("values");
        // The columns come in the order time, amount, currency, type, status, months. The time is
        // shown exactly as the service sent it.
        QTest::newRow("full") << R"({"createdAt":"2026-01-15T10:24:00Z","amount":198,"currency":"CNY","type":"alipay","status":"paid","months":12})"
                              << texts({"2026-01-15T10:24:00Z", "198", "CNY", "alipay", "paid", "12个月"});
        // Zero is a real amount and shows as "0", but zero months shows the dash, as do an empty
        // currency and the missing keys.
        QTest::newRow("zero amount, empty currency, zero months")
            << R"({"amount":0,"currency":"","months":0})" << texts({"—", "0", "—", "—", "—", "—"});
        // A month count given as a text is accepted like a number and gets the same unit.
        QTest::newRow("months as text") << R"({"amount":29.9,"months":"3"})"
                                        << texts({"—", "29.9", "—", "—", "—", "3个月"});
    }

    void paymentColumns()
    {
        QFETCH(QString, transaction);
        QFETCH(QStringList, values);
        QCOMPARE(PaymentValues::values(parseJson(transaction.toUtf8())), values);
    }
};

QTEST_MAIN(RecordsValuesTest)
#include "tst_records_values.moc"
