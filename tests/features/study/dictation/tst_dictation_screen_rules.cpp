// The deciding rules of the dictation screen, without widgets: the clip's bounds and plan, the key
// table, the character keys, the daily goal and the source-text ids.
#include "core/json.h"
#include "features/study/dictation/controllers/dictation_clip_rules.h"
#include "features/study/dictation/controllers/dictation_keys.h"
#include "features/study/dictation/controllers/dictation_screen_rules.h"
#include "features/study/dictation/models/dictation_sentence.h"

#include <QtTest>

using namespace qv;
using namespace std::chrono_literals;
namespace keys = qv::dictation_keys;

// Lets QVariant hold the enum, so that the key table can have a column of it. The macro
// specialises a Qt template and therefore stands outside any namespace.
Q_DECLARE_METATYPE(keys::Action)

namespace {

// "@oss" and "@s3" stand for audio addresses (a "//" in a raw string literal trips moc).
DictationSentence sentenceFrom(QByteArray json)
{
    // The array is taken by value because replace() changes it in place. JSON without a
    // placeholder passes through as it is.
    json.replace("@oss", "https://a.test/x.mp3").replace("@s3", "https://s3.test/x.mp3");
    return DictationSentence(parseJson(json));
}

// Builds a key event from letters, so that a table row can say "cs" for Control and Shift. Without
// further arguments it is a plain first press.
keys::KeyPress press(keys::Key key, const QString& modifiers = {}, keys::Phase phase = keys::Phase::down)
{
    keys::KeyPress p;
    p.key = key;
    p.phase = phase;
    // The physical keys of this platform: c the Control key, m the Meta key (Super outside macOS).
    Qt::KeyboardModifiers held;
    // Qt swaps the two flags on macOS, where the Control key arrives as MetaModifier and Command
    // as ControlModifier. Going through the physical key makes the same table row valid on each
    // platform.
    held.setFlag(controlKeyModifier(), modifiers.contains(u'c'));
    held.setFlag(Qt::ShiftModifier, modifiers.contains(u's'));
    held.setFlag(Qt::AltModifier, modifiers.contains(u'a'));
    if (modifiers.contains(u'm'))
        held |= kKeyPlatform == KeyPlatform::macos ? Qt::ControlModifier : Qt::MetaModifier;
    // The rules take their own modifier type, so the Qt flags pass through the conversion first
    // and the table covers that step too.
    p.modifiers = keyModifiers(held);
    return p;
}

} // namespace

// The slots call free functions with plain values, so no window, player or event loop has to be
// set up. Adding a case mostly means adding a row to the matching _data slot.
class DictationScreenRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void clipBounds_data()
    {
        QTest::addColumn<double>("ts");
        QTest::addColumn<double>("te");
        QTest::addColumn<double>("startExtra");
        QTest::addColumn<double>("endExtra");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        // Time stamps are seconds and bounds are milliseconds. The start moves 0.7 s earlier, 5.0
        // to 4300, and the end 0.5 s earlier, 5.6 to 5100. The extras then widen the clip on their
        // own side: an end extra of 1.0 gives 6100.
        QTest::newRow("unequal margins") << 5.0 << 5.6 << 0.0 << 0.0 << qint64(4300) << qint64(5100);
        QTest::newRow("two end widenings") << 5.0 << 5.6 << 0.0 << 1.0 << qint64(4300) << qint64(6100);
        QTest::newRow("start widening") << 5.0 << 5.6 << 0.5 << 0.0 << qint64(3800) << qint64(5100);
        // 0.3 - 0.7 is negative, so the start stops at 0. The end is not shifted to make up for
        // it: 2.0 - 0.5 stays 1500.
        QTest::newRow("never before zero") << 0.3 << 2.0 << 0.0 << 0.0 << qint64(0) << qint64(1500);
        QTest::newRow("widened below zero") << 1.0 << 2.0 << 1.5 << 0.0 << qint64(0) << qint64(1500);
    }
    void clipBounds()
    {
        QFETCH(double, ts);
        QFETCH(double, te);
        QFETCH(double, startExtra);
        QFETCH(double, endExtra);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        const DictationClipBounds bounds = dictationClipBounds(ts, te, startExtra, endExtra);
        QCOMPARE(bounds.start.count(), start);
        QCOMPARE(bounds.end.count(), end);
    }

    void clipPlan_data()
    {
        QTest::addColumn<QByteArray>("sentence");
        QTest::addColumn<QString>("error");
        // Shared by the rows whose address or time stamps cannot be used. A clip that is valid but
        // has nothing left to play gets another message, see the last row.
        const QString invalid = QStringLiteral("音频地址或时间戳无效。");
        // A tenth of a second is enough here, because the margins turn it into 4300 to 4600 ms.
        QTest::newRow("playable") << QByteArray(R"({"audio_oss":"@oss","timeStamp":5.0,"endTimeStamp":5.1})")
                                  << QString();
        // With the margins this would still be 4300 to 4500 ms, so the order is judged on the time
        // stamps themselves and not on the finished bounds.
        QTest::newRow("end equals start") << QByteArray(R"({"audio_oss":"@oss","timeStamp":5,"endTimeStamp":5})")
                                          << invalid;
        QTest::newRow("no address") << QByteArray(R"({"audio_oss":"","timeStamp":1,"endTimeStamp":3})") << invalid;
        QTest::newRow("address of another type") << QByteArray(R"({"audio_oss":7,"timeStamp":1,"endTimeStamp":3})") << invalid;
        QTest::newRow("s3 address alone") << QByteArray(R"({"audio_s3":"@s3","timeStamp":1,"endTimeStamp":3})")
                                          << QString();
        QTest::newRow("missing end") << QByteArray(R"({"audio_oss":"@oss","timeStamp":1})") << invalid;
        // A number written as text is not converted but treated like a missing one.
        QTest::newRow("time stamp as text") << QByteArray(R"({"audio_oss":"@oss","timeStamp":"1.0","endTimeStamp":3})")
                                            << invalid;
        QTest::newRow("end as object") << QByteArray(R"({"audio_oss":"@oss","timeStamp":1,"endTimeStamp":{}})")
                                       << invalid;
        // The time stamps are in order, but the start is held at 0 and the end falls to 0.4 - 0.5,
        // below zero, so no stretch remains.
        QTest::newRow("stretch cut away") << QByteArray(R"({"audio_oss":"@oss","timeStamp":0.1,"endTimeStamp":0.4})")
                                          << QStringLiteral("播放区间无效。");
    }
    void clipPlan()
    {
        QFETCH(QByteArray, sentence);
        QFETCH(QString, error);
        const DictationClipPlan plan = dictationClipPlan(sentenceFrom(sentence), 0, 0, true);
        QCOMPARE(plan.error, error);
        // Each playable row has one usable address, so the plan must list exactly one. With an
        // error the list is left unchecked.
        if (error.isEmpty())
            QCOMPARE(plan.urls.size(), 1);
    }

    void mistypedFieldsReadAsMissing()
    {
        // Each field is present but has the wrong JSON type: a string, an array and a boolean. The
        // last check reads a proper boolean, which shows that the flag is not simply false at all
        // times.
        const DictationSentence s = sentenceFrom(R"({"isReview":"yes","timeStamp":[1],"endTimeStamp":true})");
        QVERIFY(!dictationIsReview(s));
        QVERIFY(!dictationTimeStamp(s));
        QVERIFY(!dictationEndTimeStamp(s));
        QVERIFY(dictationIsReview(sentenceFrom(R"({"isReview":true})")));
    }

    void halvesRoundAwayFromZero()
    {
        // 1.0625 is exact in binary, so 1062.5 is a true tie and not a rounding accident. The
        // negative case tells this rule from adding a half and rounding down, which would give
        // -1062.
        QCOMPARE(roundedMilliseconds(1.0625).count(), 1063);
        QCOMPARE(roundedMilliseconds(-1.0625).count(), -1063);
        QCOMPARE(roundedMilliseconds(1.0624).count(), 1062);
    }

    void speedLabel()
    {
        QCOMPARE(dictationSpeedLabel(1.0), QStringLiteral("1×"));
        QCOMPARE(dictationSpeedLabel(0.75), QStringLiteral("0.75×"));
        // The speed is computed from steps, 0.25 + 25 * 0.05 = 1.5, and still has to show two
        // decimals. Just the whole speed 1 appears without any.
        QCOMPARE(dictationSpeedLabel(0.25 + 0.05 * 25), QStringLiteral("1.50×"));
    }

    // "handled" and "action" are separate results. Handled without an action means that the key is
    // swallowed, while not handled leaves it to the text field or whoever comes next.
    void keyTable_data()
    {
        QTest::addColumn<bool>("inField");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("modifiers");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<keys::Action>("action");
        using K = keys::Key;
        // Key and phase travel through the table as int and are cast back in the test, so they
        // need no metatype of their own.
        const int down = int(keys::Phase::down);
        const int repeat = int(keys::Phase::repeat);
        const int up = int(keys::Phase::up);
        // state letters: r revealed, s saving, t too-easy running, o source text opening, d dialog above,
        // n no sentence, c composing
        QTest::newRow("Enter in the field submits") << true << int(K::enter) << "" << down << "" << true << keys::Action::submit;
        QTest::newRow("Enter key-up swallowed") << true << int(K::enter) << "" << up << "" << true << keys::Action::none;
        QTest::newRow("Shift+Enter is a line break") << true << int(K::enter) << "s" << down << "" << false << keys::Action::none;
        // During composition Enter belongs to the input method. Handling it here would submit a
        // half-typed word.
        QTest::newRow("Enter while composing confirms it") << true << int(K::enter) << "" << down << "c" << false << keys::Action::none;
        QTest::newRow("Enter outside the field") << false << int(K::enter) << "" << down << "" << false << keys::Action::none;
        QTest::newRow("Ctrl+P plays") << false << int(K::p) << "c" << down << "" << true << keys::Action::toggleAudio;
        QTest::newRow("Ctrl+P in the field plays") << true << int(K::p) << "c" << down << "" << true << keys::Action::toggleAudio;
        // Holding the key down must not switch the audio on and off, yet the repeat is still
        // consumed so that it reaches nothing else.
        QTest::newRow("Ctrl+P repeat swallowed") << false << int(K::p) << "c" << repeat << "" << true << keys::Action::none;
        // The modifiers must match exactly: one more than Control, or Command in its place, makes
        // it a different shortcut.
        QTest::newRow("Ctrl+Shift+P") << false << int(K::p) << "cs" << down << "" << false << keys::Action::none;
        QTest::newRow("Cmd+P") << false << int(K::p) << "m" << down << "" << false << keys::Action::none;
        QTest::newRow("Ctrl+Meta+P") << false << int(K::p) << "cm" << down << "" << false << keys::Action::none;
        // A dialog on top, an opening source text or a missing sentence each turns the shortcut
        // off. The key is then passed on, not swallowed.
        QTest::newRow("Ctrl+P under a dialog") << false << int(K::p) << "c" << down << "d" << false << keys::Action::none;
        QTest::newRow("Ctrl+P while the source opens") << false << int(K::p) << "c" << down << "o" << false << keys::Action::none;
        QTest::newRow("Ctrl+P without a sentence") << false << int(K::p) << "c" << down << "n" << false << keys::Action::none;
        QTest::newRow("Ctrl+Enter before the reveal, outside") << false << int(K::enter) << "c" << down << "" << false << keys::Action::none;
        QTest::newRow("Ctrl+Enter before the reveal, in the field") << true << int(K::enter) << "c" << down << "" << false << keys::Action::none;
        // Control with Enter moves on only once the answer is revealed. Before that it is not
        // handled, and in the field it does not count as a plain Enter either, so it never
        // submits.
        QTest::newRow("Ctrl+Enter after the reveal") << true << int(K::enter) << "c" << down << "r" << true << keys::Action::next;
        QTest::newRow("Ctrl+Enter repeat swallowed") << true << int(K::enter) << "c" << repeat << "r" << true << keys::Action::none;
        QTest::newRow("Ctrl+Enter while saving") << false << int(K::enter) << "c" << down << "rs" << false << keys::Action::none;
        QTest::newRow("Ctrl+Enter while composing") << true << int(K::enter) << "c" << down << "rc" << false << keys::Action::none;
        QTest::newRow("Ctrl+I after the reveal") << false << int(K::i) << "c" << down << "r" << true << keys::Action::confirmTooEasy;
        QTest::newRow("Ctrl+I while too easy runs") << false << int(K::i) << "c" << down << "rt" << false << keys::Action::none;
        QTest::newRow("Ctrl+I before the reveal") << false << int(K::i) << "c" << down << "" << false << keys::Action::none;
        QTest::newRow("Ctrl+Alt+I") << false << int(K::i) << "ca" << down << "r" << false << keys::Action::none;
        QTest::newRow("Enter in the field without a sentence") << true << int(K::enter) << "" << down << "n" << true
                                                                << keys::Action::submit; // submit itself does nothing then
        QTest::newRow("a letter") << true << int(K::other) << "" << down << "" << false << keys::Action::none;
    }
    void keyTable()
    {
        QFETCH(bool, inField);
        QFETCH(int, key);
        QFETCH(QString, modifiers);
        QFETCH(int, phase);
        QFETCH(QString, state);
        QFETCH(bool, handled);
        QFETCH(keys::Action, action);
        keys::ScreenState s;
        s.revealed = state.contains(u'r');
        s.saving = state.contains(u's');
        s.tooEasyRunning = state.contains(u't');
        s.openingOriginal = state.contains(u'o');
        // The letters d and n switch a condition off, while the others switch one on. An empty
        // state string is thus the usual case: a sentence is shown, nothing lies above it and
        // nothing is running.
        s.onTop = !state.contains(u'd');
        s.hasSentence = !state.contains(u'n');
        s.composing = state.contains(u'c');
        const keys::KeyPress p = press(keys::Key(key), modifiers, keys::Phase(phase));
        // Inside the field one function gets the key alone, so answerKey has to know the Control
        // shortcuts as well; the rows for Control with P in the field check this.
        const keys::Decision d = inField ? keys::answerKey(p, s) : keys::shortcut(p, s);
        QCOMPARE(d.handled, handled);
        QCOMPARE(d.action, action);
    }

    void characterKeys()
    {
        // For Arabic there is one key, the combining shadda. It is written as a code point because
        // a mark without a letter is hard to read in source text.
        QCOMPARE(keys::characterKeys(true), QStringList{QString(QChar(0x0651))});
        const QStringList latin = keys::characterKeys(false);
        QCOMPARE(latin.size(), 14);
        QCOMPARE(latin.first(), QStringLiteral("¨"));
        // The joined string fixes order and content together. There is no key for a capital ß; it
        // comes from typing S and then "¨", see the insertKey rows.
        QCOMPARE(latin.join(QString()), QStringLiteral("¨äöüàéêßÄÖÜÀÉÊ"));
    }

    void insertKey_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("changed");
        const QString u = QStringLiteral("¨");
        // The "¨" key inserts nothing but turns the letter before the caret into its next variant:
        // a to ä, ä to à, and there it ends. The text keeps its length, so the caret stays where
        // it is.
        QTest::newRow("a then umlaut") << "Ha" << 2 << 2 << u << "Hä" << 2 << true;
        QTest::newRow("ä then umlaut") << "Hä" << 2 << 2 << u << "Hà" << 2 << true;
        QTest::newRow("à then umlaut") << "Hà" << 2 << 2 << u << "Hà" << 2 << false;
        QTest::newRow("inside the text") << "ab" << 1 << 1 << u << "äb" << 1 << true;
        QTest::newRow("capital S") << "S" << 1 << 1 << u << QString(QChar(0x1E9E)) << 1 << true;
        QTest::newRow("s") << "s" << 1 << 1 << u << "ß" << 1 << true;
        QTest::newRow("É then umlaut") << "É" << 1 << 1 << u << "Ê" << 1 << true;
        QTest::newRow("after x") << "x" << 1 << 1 << u << "x" << 1 << false;
        QTest::newRow("at the start") << "a" << 0 << 0 << u << "a" << 0 << false;
        // With a selection "¨" does nothing, whereas the other keys replace the selected text as
        // typing would.
        QTest::newRow("over a selection") << "abc" << 0 << 3 << u << "abc" << 3 << false;
        // The range runs from start up to but not including end: 1 to 4 removes "xyz", and the
        // caret goes behind the new letter at 2.
        QTest::newRow("key replaces a selection of three") << "Mxyzd" << 1 << 4 << "ä" << "Mäd" << 2 << true;
        QTest::newRow("key at the caret") << "Mdchen" << 1 << 1 << "ä" << "Mädchen" << 2 << true;
        // A start and end of -1 put the key after the last character, so the caret becomes 5 in
        // "Straß".
        QTest::newRow("unset selection means the end") << "Stra" << -1 << -1 << "ß" << "Straß" << 5 << true;
        // The mark is drawn on the letter before it but is a character of its own, which moves the
        // caret from 2 to 3.
        QTest::newRow("shadda") << QStringLiteral("رب") << 2 << 2 << QString(QChar(0x0651))
                                << QStringLiteral("رب") + QChar(0x0651) << 3 << true;
    }
    void insertKey()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, key);
        QFETCH(QString, result);
        QFETCH(int, caret);
        QFETCH(bool, changed);
        const keys::Edit edit = keys::insertKey(text, start, end, key);
        QCOMPARE(edit.changed, changed);
        // For an unchanged edit the flag is all that is checked; the result and caret in those
        // rows are there for the reader.
        if (changed) {
            QCOMPARE(edit.text, result);
            QCOMPARE(edit.caret, caret);
        }
    }

    void goal_data()
    {
        QTest::addColumn<QString>("text");
        // 0 can stand for a refusal because the smallest accepted goal is 20.
        QTest::addColumn<qint64>("goal"); // 0: refused
        QTest::newRow("19") << "19" << qint64(0);
        QTest::newRow("abc") << "abc" << qint64(0);
        QTest::newRow("20.5") << "20.5" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("20") << "20" << qint64(20);
        QTest::newRow("spaces around") << " 35 " << qint64(35);
        // This is 2^53 - 1, up to which a double holds each whole number exactly. One more is
        // refused although it fits into 64 bits, and the row after that no longer fits into them
        // at all.
        QTest::newRow("largest") << "9007199254740991" << qint64(9007199254740991);
        QTest::newRow("beyond the largest") << "9007199254740992" << qint64(0);
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << qint64(0);
        QTest::newRow("negative") << "-40" << qint64(0);
    }
    void goal()
    {
        QFETCH(QString, text);
        QFETCH(qint64, goal);
        QCOMPARE(parseDictationGoal(text).value_or(0), goal);
    }

    void countsLine_data()
    {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("planned");
        QTest::addColumn<qint64>("target");
        QTest::addColumn<QString>("line");
        // The total fits max(done, min(planned, target)): 8 planned against a target of 20 gives
        // 8, and 35 gives 20. In the third row the 25 done exceed the target, so the total rises
        // to 25 and the line never reads 25 / 20.
        QTest::newRow("few sentences") << qint64(5) << qint64(3 + 5) << qint64(20) << "今天已完成 5 / 8 句";
        QTest::newRow("many sentences") << qint64(5) << qint64(35) << qint64(20) << "今天已完成 5 / 20 句";
        QTest::newRow("beyond the target") << qint64(25) << qint64(25) << qint64(20) << "今天已完成 25 / 25 句";
    }
    void countsLine()
    {
        QFETCH(qint64, done);
        QFETCH(qint64, planned);
        QFETCH(qint64, target);
        QFETCH(QString, line);
        QCOMPARE(dictationCountsLine(done, planned, target), line);
    }

    void sourceIds()
    {
        // An id is 24 hexadecimal digits in either case, and one digit fewer is refused. The final
        // newline is a case of its own, because a regular expression ending in $ would accept it.
        QVERIFY(isSourceSentenceId(QStringLiteral("6650B1A0C3D4E5F605E00001")));
        QVERIFY(isSourceSentenceId(QStringLiteral("6650b1a0c3d4e5f605e00001")));
        QVERIFY(!isSourceSentenceId(QStringLiteral("6650b1a0c3d4e5f605e0000")));
        QVERIFY(!isSourceSentenceId(QStringLiteral("6650b1a0c3d4e5f605e00001\n")));
    }
};

// Starts a QCoreApplication without the GUI part, so these tests also run where there is no
// display.
QTEST_GUILESS_MAIN(DictationScreenRulesTest)
#include "tst_dictation_screen_rules.moc"
