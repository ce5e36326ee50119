/*
 * Tests what surrounds an answered flashcard: example sentences with word links, translations and
 * audio, the word button, and the learners' notes. The first group of tests calls the parsing and
 * state classes directly, while the others build a whole NewCardPreview, wait until it is
 * unlocked, answer the card and press links through activate(). A fake service gives the replies,
 * so the tests can count requests, delay them or hold them back, and a fake player and recorded
 * dialogs stand in for sound and windows. Routes have to be registered before the action that
 * sends the request. A theme of many tests is that a reply arriving late, twice or malformed must
 * not change what the learner sees.
 */
#include "features/study/signed_in_study.h"

#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/platform/platform.h"
#include "core/storage/token_storage.h"
#include "core/ui/await_dialog.h"
#include "core/ui/safe_text_view.h"
#include "core/ui/snack_bar.h"
#include "features/study/flashcard/controllers/card_notes.h"
#include "features/study/flashcard/controllers/example_sentences.h"
#include "features/study/flashcard/controllers/example_translations.h"
#include "features/study/flashcard/controllers/word_summary.h"
#include "features/study/page/models/study_task.h"
#include "features/study/flashcard/screens/card_examples_panel.h"
#include "features/study/flashcard/screens/card_notes_panel.h"
#include "features/study/flashcard/screens/card_panels.h"
#include "features/study/flashcard/screens/new_card_preview.h"
#include "features/study/flashcard/services/card_panel_service.h"
#include "features/study/common/services/study_card_audio_session.h"
#include "support/fake_audio_player.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;

// Lets a reply travel through a test table, whose cells are stored as variants. The macro has to
// stand outside any namespace, hence the full type name.
Q_DECLARE_METATYPE(qv::test::FakeReply)

namespace {

// Ids have 24 hexadecimal digits; the parsers tested below refuse other lengths, so a new id must
// keep to that.
const QString kWordId = u"6650b1a0c3d4e5f604d00001"_s;
const QString kExampleId = u"6650b1a0c3d4e5f605e00001"_s;
const QString kTaskId = u"6650b1a0c3d4e5f601000101"_s;
const QString kElement = u"6650b1a0c3d4e5f6020a0001"_s;
// Built from the two ids above. Constants of one source file are initialised from top to bottom,
// so it has to stay below them.
const QString kTranslationPath = u"/api/v1/examples/"_s + kWordId + u"/"_s + kExampleId + u"/translation"_s;

// Pads the number to five decimal digits behind a prefix of 19 characters, which makes 24:
// cardId(2) ends in 00002.
QString cardId(int n) { return u"6650b1a0c3d4e5f603c%1"_s.arg(n, 5, 10, QLatin1Char('0')); }

// The headword carries the number, so every card has its own right answer, Haus1, Haus2 and so on.
// The word id and example id are the same on all cards, so a translation leaking from one card to
// the next would be seen. The marked word in the sentence has a different id, which tells a
// look-up from the card's own word.
Json card(int n)
{
    return {{"_id", toStd(cardId(n))},
            {"type", "word"},
            {"language", "German"},
            {"question", "问题"},
            {"word",
             {{"_id", toStd(kWordId)},
              {"word", toStd(u"Haus%1"_s.arg(n))},
              {"language", "German"},
              {"sentenceExamples",
               "<ul><li>Das <span class=\"show-word\" id=\"6650b1a0c3d4e5f604d00009_x_1_0\">Haus</span> ist alt.</li></ul>"},
              {"sentenceExamplesIds", Json::array({toStd(kExampleId)})}}}};
}

// Cards are numbered from 1, and the list of learned cards is empty, so none of them counts as
// done at the start.
std::shared_ptr<const NewFlashcardsTask> newCardTask(int cards)
{
    Json list = Json::array();
    for (int n = 1; n <= cards; ++n)
        list.push_back(card(n));
    return std::make_shared<NewFlashcardsTask>(Json{{"status", "success"},
                                                    {"type", "new_flashcards"},
                                                    {"task", {{"_id", toStd(kTaskId)}, {"type", "new_flashcards"}}},
                                                    {"moduleElementId", toStd(kElement)},
                                                    {"flashcardsLearnedCurrentModuleElement", Json::array()},
                                                    {"flashcards", list}});
}

StudyWord word(const Json& json) { return StudyWord(json); }

// The like() test builds the same note again to check that a refused like changed nothing, so
// equal arguments must give equal objects.
Json note(const QString& id, bool liked = false, int likes = 2)
{
    return {{"id", toStd(id)}, {"message", "为什么是 das？"}, {"reply", "因为是中性。"}, {"mine", false}, {"liked", liked},
            {"likes", likes}};
}

// Dialogs that record what they were opened with, open over the screen, closed when told.
struct OpenedDialogs {
    // One entry per opening, written as kind, colon and ids, so that a test can compare it with
    // one string.
    QStringList opened;
    // Guarded pointers, because a dialog may be deleted once it is closed; they turn null instead
    // of dangling.
    QList<QPointer<QDialog>> dialogs;
    // Kept whole, since the tests also read the two indices and call the lookup callback long
    // after the dialog was opened.
    QList<StudyWordDialogInputs> words;

    // Ownership of the dialog goes to openDialogOver(); what is stored and returned is just a
    // pointer to it.
    QDialog* open(QWidget* screen, const QString& what)
    {
        auto dialog = std::make_unique<QDialog>();
        opened << what;
        QDialog* shown = openDialogOver(screen, std::move(dialog));
        dialogs << shown;
        return shown;
    }
    // The callbacks capture this object, so they may run only while it exists, and it must not be
    // copied or moved after this call.
    CardPanelDialogs all()
    {
        CardPanelDialogs d;
        // The inputs are stored before the entry is written, so words and opened grow together. A
        // word without an id is recorded as "word:" with nothing behind it.
        d.word = [this](QWidget* screen, StudyWordDialogInputs in) {
            words << in;
            return open(screen, u"word:"_s + in.word.id().value_or(QString()));
        };
        d.exampleOriginal = [this](QWidget* screen, QString w, QString e, bool) {
            return open(screen, u"exampleOriginal:"_s + w + u"/"_s + e);
        };
        d.saveExample = [this](QWidget* screen, QString w, QString e, QString text, bool) {
            return open(screen, u"saveExample:"_s + w + u"/"_s + e + u":"_s + text);
        };
        // The tags are joined with commas, which lets a test check their content and order in the
        // same string.
        d.saveQuestion = [this](QWidget* screen, QString id, QString, QStringList tags, bool) {
            return open(screen, u"saveQuestion:"_s + id + u":"_s + tags.join(u","_s));
        };
        return d;
    }
};

} // namespace

// QObject has to be the first base class, as moc requires with multiple inheritance.
class CardPanelsTest : public QObject, public SignedInStudyCase {
    Q_OBJECT

    std::unique_ptr<StudyCardAudioSession> audioSession;
    // The control handles are shared, so the recorded calls can be read after the player has been
    // handed over. The last one belongs to the newest player.
    QList<std::shared_ptr<FakeAudioPlayer::Control>> players;

    // The screen gets a plain pointer to the audio session. Tests hold it in a local variable, so
    // it is destroyed before cleanup() resets the session.
    std::unique_ptr<NewCardPreview> screen(int cards = 2)
    {
        NewCardPreviewInputs in;
        in.queueLifecycle = lifecycle;
        in.audioSession = audioSession.get();
        in.task = newCardTask(cards);
        in.onNewBatchDone = [] {};
        auto s = std::make_unique<NewCardPreview>(std::move(in));
        s->resize(800, 900);
        // The screen must really be shown: a child widget reports isVisible() only while its
        // window is visible.
        s->show();
        return s;
    }

    // A click on a disabled button does nothing, so callers wait for the screen to unlock first;
    // otherwise the answer is silently lost.
    static void answer(NewCardPreview& s, const QString& text)
    {
        s.findChild<QLineEdit*>(u"answer"_s)->setText(text);
        s.findChild<QPushButton*>(u"primary"_s)->click();
    }

    // Needs a current card. Loops that wait for the next card check currentCard() first, since
    // there may be none in between.
    static QString current(const NewCardPreview& s) { return s.currentCard()->id().value_or(QString()); }
    static QString rightAnswer(const NewCardPreview& s) { return s.currentCard()->word()->word().value_or(QString()); }

    // Answers the current card right and moves on to the next one.
    static void learn(NewCardPreview& s)
    {
        // Remembered before answering, as it is the only way to tell later that the card really
        // changed.
        const QString before = current(s);
        answer(s, rightAnswer(s));
        // A failed check leaves just this helper, not the test that called it.
        QVERIFY(s.correct());
        // The same button has two roles: the first click checks the answer, the second goes on.
        s.findChild<QPushButton*>(u"primary"_s)->click();
        QTRY_VERIFY(s.currentCard() && current(s) != before);
    }

    // Answers the card wrong with one note on it; the notes panel once it shows.
    CardNotesPanel* wrongWithANote(NewCardPreview& s)
    {
        // Takes the place of the empty notes set up in init(), and must come before the answer,
        // because the notes are requested only then.
        service->on("GET", PathMatch::prefix(u"/api/v1/examples/reports/card/"_s),
                    FakeReply::json({{"reports", Json::array({note(u"n1"_s)})}}));
        // Plain waiting instead of QTRY_VERIFY, whose bare return does not fit a function with a
        // result. Both timeouts give null, which the caller has to check.
        if (!QTest::qWaitFor([&] { return !s.locked(); }, 5000))
            return nullptr;
        answer(s, u"falsch"_s);
        CardNotesPanel* panel = s.panels()->notesPanel();
        return QTest::qWaitFor([panel] { return panel->isVisible(); }, 5000) ? panel : nullptr;
    }

    // No snack bar gives an empty text, so "nothing was said" can be compared like any message.
    static QString snackText(const NewCardPreview& s)
    {
        const SnackBar* bar = SnackBar::current(&s);
        return bar ? bar->text() : QString();
    }

private Q_SLOTS:
    // Qt Test runs this before every test function and again for every table row, so requests,
    // players and routes start afresh each time.
    void init()
    {
        startStudyCase();
        // The example requests are signed with the stored token; translationWithoutStoredToken()
        // shows that nothing is sent without it.
        resultOf(TokenStorage().saveToken(kToken));
        service->on("POST", u"/api/v1/study/new-card-duration"_s, FakeReply::json({{"status", "success"}}));
        audioSession = std::make_unique<StudyCardAudioSession>();
        players.clear();
        // Every player the code creates leaves its control in the list. The control is taken
        // before the player is handed over, as it is out of reach afterwards.
        Platform::registerAudioPlayer([this]() -> std::unique_ptr<AudioPlayer> {
            auto player = std::make_unique<LoadingFakeAudioPlayer>();
            players.append(player->control());
            return player;
        });
        service->on("POST", kSaveNewCardPath, FakeReply::json({{"status", "success"}, {"alreadySaved", false}}));
        // By default a card has no notes, so tests about other things get a valid reply and the
        // notes panel stays out of the way.
        service->on("GET", PathMatch::prefix(u"/api/v1/examples/reports/card/"_s),
                    FakeReply::json({{"reports", Json::array()}}));
    }
    // Runs after the test's local objects are gone, so no screen still points to the session that
    // is dropped here.
    void cleanup()
    {
        audioSession.reset();
        endStudyCase();
    }

    // --- examples: reading the service's HTML ------------------------------------------------

    void exampleIds_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("ids"); // JSON list
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<bool>>("withId");
        // Without list items the whole text is one example and takes the first id. The ampersand
        // is decoded, but the escaped angle brackets stay escaped.
        QTest::newRow("no li: the whole text, first id")
            << u"Ich &amp; du&nbsp;sehen &lt;b&gt;"_s << u"[\"6650b1a0c3d4e5f605e00001\"]"_s
            << QStringList{u"Ich & du sehen &lt;b&gt;"_s} << QList<bool>{true};
        // Ids belong to items by position. The first three are too short, too long and not a
        // string, yet the fourth, in capitals, still goes to the fourth item. Tag names may be in
        // capitals and have attributes.
        QTest::newRow("23 and 25 characters, a number")
            << u"<li>a</li><LI class=x>b\nc</LI><li>d</li><li>e</li>"_s
            << u"[\"6650b1a0c3d4e5f605e0000\", \"6650b1a0c3d4e5f605e000011\", 7, \"6650B1A0C3D4E5F605E00001\"]"_s
            << QStringList{u"a"_s, u"b\nc"_s, u"d"_s, u"e"_s} << QList<bool>{false, false, false, true};
        QTest::newRow("ids missing") << u"<li>a</li>"_s << u"null"_s << QStringList{u"a"_s} << QList<bool>{false};
    }
    // Checks texts and ids in separate lists, so a missing id must leave its text in place. The
    // ids are parsed from JSON text, which lets a row pass null or entries of a wrong type.
    void exampleIds()
    {
        QFETCH(QString, html);
        QFETCH(QString, ids);
        QFETCH(QStringList, texts);
        QFETCH(QList<bool>, withId);
        const StudyWord w = word({{"sentenceExamples", toStd(html)}, {"sentenceExamplesIds", parseJson(ids.toUtf8())}});
        const QStringList fragments = exampleFragments(w);
        QStringList plain;
        QList<bool> hasId;
        for (qsizetype i = 0; i < fragments.size(); ++i) {
            plain << examplePlainText(fragments[i]);
            hasId << exampleId(w, i).has_value();
        }
        QCOMPARE(plain, texts);
        QCOMPARE(hasId, withId);
    }

    // Marked words resolve to their own entries, in German and in right-to-left Arabic text.
    void wordTaps_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("spans");   // text of every run
        QTest::addColumn<QStringList>("targets"); // per run: "word id/chinese/english", "-" when not tappable
        QTest::addColumn<QList<bool>>("red");
        // The first number after the word id is the English index, the second the Chinese one. So
        // "_b_1_3" is written 3/1 in the target and "_a_2" is -/2. Both kinds of quotes have to
        // work.
        QTest::newRow("German")
            << u"Der <span class=\"show-word\" style=\"color:red\" id=\"6650b1a0c3d4e5f604d00002_a_2\">Tisch</span> "
               u"steht in der <span class='show-word' id='6650b1a0c3d4e5f604d00003_b_1_3'>Küche</span>."_s
            << QStringList{u"Der "_s, u"Tisch"_s, u" steht in der "_s, u"Küche"_s, u"."_s}
            << QStringList{u"-"_s, u"6650b1a0c3d4e5f604d00002/-/2"_s, u"-"_s, u"6650b1a0c3d4e5f604d00003/3/1"_s, u"-"_s}
            << QList<bool>{false, true, false, false, false};
        // An index of -1 counts as absent while the 0 beside it is valid. An id without any suffix
        // is still tappable, just without indices.
        QTest::newRow("Arabic")
            << u"<span class=\"show-word\" id=\"6650b1a0c3d4e5f604d0000a_x_0_-1\">الكتاب</span> على "
               u"<span class=\"show-word\" id=\"6650b1a0c3d4e5f604d0000b\">الطاولة</span>"_s
            << QStringList{u"الكتاب"_s, u" على "_s, u"الطاولة"_s}
            << QStringList{u"6650b1a0c3d4e5f604d0000a/-/0"_s, u"-"_s, u"6650b1a0c3d4e5f604d0000b/-/-"_s}
            << QList<bool>{false, false, false};
        // Both conditions are needed: the first span has the class but an id of 23 digits, the
        // second a proper id but no class. Their text is kept as ordinary runs.
        QTest::newRow("not a word id, not show-word")
            << u"<span class=\"show-word\" id=\"6650b1a0c3d4e5f604d0000_x_1\">a</span>"
               u"<span id=\"6650b1a0c3d4e5f604d00002_x_1\">b</span>"_s
            << QStringList{u"a"_s, u"b"_s} << QStringList{u"-"_s, u"-"_s} << QList<bool>{false, false};
    }
    void wordTaps()
    {
        QFETCH(QString, html);
        QFETCH(QStringList, spans);
        QFETCH(QStringList, targets);
        QFETCH(QList<bool>, red);
        QStringList texts, taps;
        QList<bool> reds;
        // Writes a missing index as "-", which keeps it apart from index 0.
        const auto index = [](const std::optional<int>& i) { return i ? QString::number(*i) : u"-"_s; };
        for (const ExampleSpan& span : exampleSpans(html)) {
            texts << span.text;
            reds << span.red;
            taps << (span.tap ? span.tap->wordId + u"/"_s + index(span.tap->chineseIndex) + u"/"_s
                                    + index(span.tap->englishIndex)
                              : u"-"_s);
        }
        QCOMPARE(texts, spans);
        QCOMPARE(taps, targets);
        QCOMPARE(reds, red);

        // The panel's links lead to the same words, in order.
        ExampleTranslations translations;
        // The translations are declared before the panel that uses them, so they are destroyed
        // after it.
        CardExamplesPanel panel(translations);
        // The record has no example ids, so this also shows that word links work on an example
        // that cannot be identified itself.
        panel.render(word({{"sentenceExamples", toStd(html)}, {"language", "Arabic"}}), false, false,
                     {false, false, false, true});
        QSignalSpy tapped(&panel, &CardExamplesPanel::wordTapped);
        // Leaves just the tappable runs, because links are numbered without counting the plain
        // text between them: in the German row word-0 is "Tisch" and word-1 is "Küche".
        const QStringList expected = targets.filter(QRegularExpression(u"^[0-9a-f]{24}/"_s));
        for (int n = 0; n < expected.size(); ++n)
            panel.activate(0, u"word-%1"_s.arg(n));
        // Must come before the loop, which reads the signals by position and would run past the
        // end if one were missing.
        QCOMPARE(tapped.size(), expected.size());
        for (int n = 0; n < expected.size(); ++n)
            QCOMPARE(tapped.at(n).at(0).value<WordTap>().wordId, expected[n].section(u'/', 0, 0));
        QCOMPARE(panel.rowText(0)->toPlainText().startsWith(spans.first()), true);
    }

    void exampleClips_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("urls"); // empty: invalid
        QTest::addColumn<int>("seekTo");       // -1: none
        QTest::addColumn<int>("stopAt");
        const QString a = u"https://a.example/x.mp3"_s, b = u"https://b.example/y.mp3"_s;
        // In full mode the other fields are not looked at: the further address is not taken over
        // and the unusable time stamp does no harm.
        QTest::newRow("full ignores the rest")
            << u"{\"audio_url\":\"%1\",\"audioMode\":\"full\",\"audio_urls\":[\"%2\"],\"timeStamp\":\"x\"}"_s.arg(a, b)
            << QStringList{a} << -1 << -1;
        // Playback starts 0.7 seconds before the time stamp. Here 0.5 - 0.7 would be negative, so
        // it starts at 0.
        QTest::newRow("start clamped at 0") << u"{\"audio_url\":\"%1\",\"timeStamp\":0.5}"_s.arg(a) << QStringList{a} << 0
                                            << -1;
        // Both ends move forward by 0.7 seconds: 3.2 gives 2500 ms and 5.0 gives 4300 ms. Of the
        // further addresses, the repeat of the first and the number are dropped.
        QTest::newRow("window and fallbacks")
            << u"{\"audio_url\":\"%1\",\"audio_urls\":[\"%2\",\"%1\",3],\"timeStamp\":3.2,\"nextSentenceTimeStamp\":5.0}"_s.arg(a, b)
            << QStringList{a, b} << 2500 << 4300;
        // The window would have no length, so the reply is refused as a whole. The two zeros in
        // this and the following rows are not compared.
        QTest::newRow("next equal to start") << u"{\"audio_url\":\"%1\",\"timeStamp\":2,\"nextSentenceTimeStamp\":2}"_s.arg(a)
                                             << QStringList{} << 0 << 0;
        // Outside full mode a start time is required.
        QTest::newRow("no time stamp") << u"{\"audio_url\":\"%1\"}"_s.arg(a) << QStringList{} << 0 << 0;
        QTest::newRow("no url") << u"{\"audio_url\":\"\",\"audioMode\":\"full\"}"_s << QStringList{} << 0 << 0;
        QTest::newRow("not playable") << u"{\"audio_url\":\"ftp://x/y\",\"audioMode\":\"full\"}"_s << QStringList{} << 0 << 0;
    }
    void exampleClips()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, urls);
        QFETCH(int, seekTo);
        QFETCH(int, stopAt);
        const Json json = parseJson(reply.toUtf8());
        // An empty address list in the row stands for a reply that must be refused. Only a
        // StateError with the fixed text will do; another exception escapes and fails the test.
        if (urls.isEmpty()) {
            try {
                exampleClip(json);
                QFAIL("accepted");
            } catch (const StateError& e) {
                QCOMPARE(e.text(), u"例句录音数据无效。"_s);
            }
            return;
        }
        const ExampleClip clip = exampleClip(json);
        QCOMPARE(clip.urls, urls);
        // Turns a missing time into -1, so that "no seek" differs from "seek to 0".
        QCOMPARE(clip.seekTo ? int(clip.seekTo->count()) : -1, seekTo);
        QCOMPARE(clip.stopAt ? int(clip.stopAt->count()) : -1, stopAt);
    }

    // --- the word button's summary ---------------------------------------------------------------

    void wordSummary_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("summary");
        // The gender becomes the article. The empty ipa field is ignored.
        QTest::newRow("German noun") << u"{\"word\":\"Tisch\",\"language\":\"German\",\"gender\":\"masculine\",\"plural\":\"Tische\",\"ipa\":\"\"}"_s
                                     << u"der Tisch, Tische"_s;
        // The plural-only mark overrides the gender: the article is "die" although the record says
        // masculine.
        QTest::newRow("plural only") << u"{\"word\":\"Leute\",\"language\":\"German\",\"gender\":\"masculine\",\"plural\":\"nur Pl\"}"_s
                                     << u"die Leute, nur Pl"_s;
        // With two genders no single article is right, so none is shown.
        QTest::newRow("two genders") << u"{\"word\":\"Teil\",\"language\":\"German\",\"gender\":\"masculine/neuter\",\"plural\":\"Teile\"}"_s
                                     << u"Teil, Teile"_s;
        // The record names no language, so the one passed as second argument decides that an
        // article is due.
        QTest::newRow("card's language") << u"{\"word\":\"Haus\",\"gender\":\"neuter\",\"plural\":\"Häuser\"}"_s
                                         << u"das Haus, Häuser"_s;
        QTest::newRow("adjective") << u"{\"word\":\"gut\",\"language\":\"German\",\"comparativ\":\"besser\",\"superlativ\":\"am besten\"}"_s
                                   << u"gut, besser, am besten"_s;
        // For Arabic a filled ipa field replaces the whole line; the plural is not added.
        QTest::newRow("Arabic with ipa") << u"{\"word\":\"كتاب\",\"language\":\"Arabic\",\"ipa\":\"kitāb\",\"plural\":\"كتب\"}"_s
                                         << u"kitāb"_s;
        // Without ipa the line is put together from the forms, with Arabic commas and a mark
        // before the plural.
        QTest::newRow("Arabic forms") << u"{\"word\":\"كاتب\",\"language\":\"Arabic\",\"feminine\":\"كاتبة\",\"plural\":\"كتاب\"}"_s
                                      << u"كاتب، كاتبة، ج. كتاب"_s;
        QTest::newRow("French verb")
            << u"{\"word\":\"parler\",\"language\":\"French\",\"isRegularVerb\":true,\"auxiliaryVerb\":\"avoir\",\"pastParticiple\":\"parlé\"}"_s
            << u"单词 parler, avoir parlé"_s;
        // Without the regular flag the verb counts as irregular. The third-person entry is found
        // by its "er/sie/es" prefix, so "je viens" is passed over. Cutting off the prefix leaves
        // its space, hence the two spaces after the comma.
        QTest::newRow("French verb, third person")
            << u"{\"word\":\"venir\",\"language\":\"French\",\"auxiliaryVerb\":\"être\",\"pastParticiple\":\"venu\","
               u"\"presentTenseConjugation\":[\"je viens\",\"er/sie/es vient\"],\"pastTenseConjugation\":[\"er/sie/es vint\"]}"_s
            << u"不规则动词 venir,  vient, être venu,  vint"_s;
    }
    void wordSummary()
    {
        QFETCH(QString, record);
        QFETCH(QString, summary);
        QCOMPARE(formWordInfo(word(parseJson(record.toUtf8())), u"German"_s), summary);
    }

    // --- the translation state machine against the service -----------------------------------

    void translation_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<int>("secondPressMs"); // -1: none
        QTest::addColumn<int>("cardChangeMs");  // -1: none
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("requests");
        // The spaces around the text are deliberate; the blank row below has nothing but spaces
        // and must count as no translation.
        const FakeReply good = FakeReply::json({{"chineseTranslation", "  房子很旧。 "}});
        QTest::newRow("loaded") << good << -1 << -1 << u"隐藏翻译"_s << QString() << 1;
        // The second press comes at 20 ms, well before the reply at 150 ms. It must neither send a
        // second request nor hide the translation once it arrives.
        QTest::newRow("second press while loading") << good.withDelay(150ms) << 20 << -1 << u"隐藏翻译"_s << QString() << 1;
        QTest::newRow("blank") << FakeReply::json({{"chineseTranslation", "  "}}) << -1 << -1 << u"重试翻译"_s
                               << u"该例句暂无已有翻译。"_s << 1;
        QTest::newRow("server message") << FakeReply::error(500, u"例句不存在"_s) << -1 << -1 << u"重试翻译"_s
                                        << u"例句不存在"_s << 1;
        // The body is not JSON and holds no message, so a fixed text takes its place, whereas the
        // row above passes on the server's own words.
        QTest::newRow("error without message") << FakeReply::text("oops", 502) << -1 << -1 << u"重试翻译"_s
                                               << u"例句请求失败，请重试。"_s << 1;
        QTest::newRow("not an object") << FakeReply::json(Json::array({1})) << -1 << -1 << u"重试翻译"_s
                                       << u"翻译加载失败。"_s << 1;
        // The reply arrives about 170 ms after the card changed. The button is back at "show", and
        // the late text is discarded.
        QTest::newRow("card changed while loading") << good.withDelay(200ms) << -1 << 30 << u"显示翻译"_s << QString() << 1;
        // A late failure is dropped as quietly as a late success: the learner is not told about a
        // card that is gone.
        QTest::newRow("failure after the card changed")
            << FakeReply::error(500, u"例句不存在"_s).withDelay(200ms) << -1 << 30 << u"显示翻译"_s << QString() << 1;
    }
    void translation()
    {
        QFETCH(FakeReply, reply);
        QFETCH(int, secondPressMs);
        QFETCH(int, cardChangeMs);
        QFETCH(QString, button);
        QFETCH(QString, failure);
        QFETCH(int, requests);
        service->on("GET", kTranslationPath, reply);
        ExampleTranslations translations;
        QSignalSpy failed(&translations, &ExampleTranslations::failed);
        // Started without waiting, because the next line checks the label while the request is
        // still under way.
        fireAndForget(translations.toggle(kWordId, kExampleId));
        QCOMPARE(ExampleTranslations::label(translations.button(kExampleId)), u"翻译中..."_s);
        if (secondPressMs >= 0) {
            QTest::qWait(secondPressMs);
            fireAndForget(translations.toggle(kWordId, kExampleId));
        }
        if (cardChangeMs >= 0) {
            QTest::qWait(cardChangeMs);
            translations.cardChanged();
        }
        QTRY_VERIFY(service->count("GET", kTranslationPath) >= 1);
        // Longer than the longest delay in the table, so a late reply has arrived and had its
        // chance to do damage before the checks.
        QTest::qWait(300);
        QCOMPARE(ExampleTranslations::label(translations.button(kExampleId)), button);
        QCOMPARE(failed.isEmpty() ? QString() : failed.first().first().toString(), failure);
        QCOMPARE(service->count("GET", kTranslationPath), requests);
        // Can be dereferenced, since the wait above made sure that at least one request was
        // received.
        const FakeRequest sent = *service->lastRequest("GET", kTranslationPath);
        QCOMPARE(sent.header("Authorization"), "Bearer " + kToken.toUtf8());
        if (cardChangeMs >= 0)
            QCOMPARE(translations.text(kExampleId), QString());
    }

    // A loaded translation is hidden and shown again from memory, also on a later card.
    void translationFromMemory()
    {
        service->on("GET", kTranslationPath, FakeReply::json({{"chineseTranslation", "房子很旧。"}}));
        ExampleTranslations translations;
        resultOf(translations.toggle(kWordId, kExampleId));
        QCOMPARE(translations.text(kExampleId), u"房子很旧。"_s);
        resultOf(translations.toggle(kWordId, kExampleId));
        QVERIFY(!translations.shown(kExampleId));
        // A change of card hides translations but keeps those already loaded, so the next toggle
        // needs no request. The count of 1 at the end proves it.
        translations.cardChanged();
        resultOf(translations.toggle(kWordId, kExampleId));
        QVERIFY(translations.shown(kExampleId));
        QCOMPARE(service->count("GET", kTranslationPath), 1);
    }

    // Without a stored token the failure is reported before anything is sent, which is why the
    // request count stays at 0.
    void translationWithoutStoredToken()
    {
        resultOf(TokenStorage().deleteToken());
        ExampleTranslations translations;
        QSignalSpy failed(&translations, &ExampleTranslations::failed);
        resultOf(translations.toggle(kWordId, kExampleId));
        QCOMPARE(failed.first().first().toString(), u"请先在正式 App 登录，再启动离线测试页面。"_s);
        QCOMPARE(service->count("GET", kTranslationPath), 0);
    }

    // The debug lines of example requests never carry the Authorization header.
    void exampleLogsWithoutToken()
    {
        // Static because a message handler is a plain function pointer, so the lambda cannot
        // capture a local list.
        static QStringList lines;
        lines.clear();
        const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            lines << text;
        });
        service->on("GET", kTranslationPath, FakeReply::json({{"chineseTranslation", "好"}}));
        // A failing request is included because errors write log lines of their own, and those
        // must not show the token either.
        service->on("GET", PathMatch::prefix(u"/api/v1/examples/"_s + kWordId + u"/bad"_s),
                    FakeReply::error(400, u"坏了"_s));
        resultOf(cardPanelService::exampleRequest(kWordId, kExampleId, u"translation"_s, {}));
        QCOMPARE(failureOf(cardPanelService::exampleRequest(kWordId, u"bad"_s, u"audio"_s, {})), u"坏了"_s);
        // Restored before the checks, so that their failure messages go to the normal output and
        // not into the list.
        qInstallMessageHandler(previous);
        // Guards the loop below: with no lines logged, "no line contains the token" would hold
        // without proving anything.
        QVERIFY(lines.filter(u"Example"_s).size() >= 9);
        for (const QString& line : std::as_const(lines)) {
            QVERIFY2(!line.contains(u"Authorization"_s, Qt::CaseInsensitive), qPrintable(line));
            QVERIFY2(!line.contains(u"Bearer "_s + kToken), qPrintable(line));
        }
    }

    // --- notes: like and save -------------------------------------------------------------------

    void like_data()
    {
        QTest::addColumn<bool>("liked");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("applied");
        // The new state is taken from the reply, not counted locally: 2 likes become 7 here.
        QTest::newRow("like") << false << FakeReply::json({{"liked", true}, {"likes", 7}}) << true;
        QTest::newRow("take back") << true << FakeReply::json({{"liked", false}, {"likes", 1}}) << true;
        // A string is not converted, neither "true" nor "7" further down. Such a reply is treated
        // like a server error.
        QTest::newRow("liked not a boolean") << false << FakeReply::json({{"liked", "true"}, {"likes", 7}}) << false;
        QTest::newRow("likes missing") << false << FakeReply::json({{"liked", true}}) << false;
        QTest::newRow("likes not a number") << false << FakeReply::json({{"liked", true}, {"likes", "7"}}) << false;
        QTest::newRow("not an object") << false << FakeReply::json(Json::array()) << false;
        QTest::newRow("server error") << false << FakeReply::error(500, u"坏了"_s) << false;
    }
    void like()
    {
        QFETCH(bool, liked);
        QFETCH(FakeReply, reply);
        QFETCH(bool, applied);
        const QString id = u"note/1"_s; // one segment, slash encoded
        const QString path = u"/api/v1/examples/reports/note/note%2F1/like"_s;
        // The flag is sent as false so that notesAtTheEnd() is seen to follow the reply.
        service->on("GET", PathMatch::prefix(u"/api/v1/examples/reports/card/"_s),
                    FakeReply::json({{"reports", Json::array({note(id, liked)})}, {"showNotesAtTheEnd", false}}));
        service->on("POST", path, reply);
        CardNotes notes;
        QSignalSpy failed(&notes, &CardNotes::failed);
        // like() addresses a note by its position in the loaded list, so loading has to be
        // finished first.
        resultOf(notes.load(cardId(1)));
        QVERIFY(notes.loaded() && !notes.notesAtTheEnd());
        resultOf(notes.like(0));
        // The request carries the wanted state, the opposite of the present one, rather than a
        // bare "toggle".
        QCOMPARE(service->lastRequest("POST", path)->json(), Json({{"liked", !liked}}));
        const Json& shown = notes.notes().front();
        if (applied) {
            // Works because an applied reply holds a single boolean: the word "true" appears in
            // the body only if the note is now liked.
            QCOMPARE(shown["liked"], reply.body.contains("true"));
            QVERIFY(failed.isEmpty());
        } else {
            // The whole note is compared, so a half-valid reply, such as liked without likes, must
            // not be applied in part.
            QCOMPARE(shown, note(id, liked));
            QCOMPARE(failed.first().first().toString(), u"点赞操作失败，请重试。"_s);
        }
        // The note is released after success and failure alike; otherwise its buttons would stay
        // locked.
        QVERIFY(!notes.busy(id));
    }

    // A like and a save of one note never run together; a save loads the tags and opens the dialog.
    void likeAndSave()
    {
        auto s = screen();
        OpenedDialogs dialogs;
        s->panels()->setDialogs(dialogs.all());
        const QString id = u"6650b1a0c3d4e5f6070000aa"_s;
        service->on("GET", u"/api/v1/examples/reports/card/"_s + current(*s),
                    FakeReply::json({{"reports", Json::array({note(id)})}}));
        // The delay keeps the like under way long enough for the attempts to save during it.
        service->on("POST", u"/api/v1/examples/reports/note/"_s + id + u"/like"_s,
                    FakeReply::json({{"liked", true}, {"likes", 3}}).withDelay(200ms));
        // The 5 among the tags is not a string and has to be missing from the list the dialog
        // gets.
        service->on("GET", u"/api/v1/examples/reports/saved/tags"_s,
                    FakeReply::json({{"tags", Json::array({"语法", 5, "冠词"})}}));
        QTRY_VERIFY(!s->locked());
        answer(*s, u"falsch"_s);
        CardNotesPanel* panel = s->panels()->notesPanel();
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(panel->text()->toPlainText().contains(u"问题：为什么是 das？"_s));
        QVERIFY(panel->text()->toPlainText().contains(u"答：因为是中性。"_s));

        panel->activate(u"like-0"_s);
        // Checked without waiting: the note must be busy from the moment of the press, or a quick
        // second press would slip through.
        QVERIFY(s->panels()->notes().busy(id));
        panel->activate(u"save-0"_s); // disabled while the like runs
        fireAndForget(s->panels()->saveNote(0)); // and refused if reached anyway
        QTRY_VERIFY(!s->panels()->notes().busy(id));
        // Shows that both attempts to save were turned down and not merely put off until the like
        // was done.
        QCOMPARE(service->count("GET", u"/api/v1/examples/reports/saved/tags"_s), 0);
        QVERIFY(panel->text()->toPlainText().contains(u"(3)"_s));

        panel->activate(u"save-0"_s);
        // Waits, because the dialog opens only after the tags have been loaded.
        QTRY_COMPARE(dialogs.opened, QStringList{u"saveQuestion:"_s + id + u":语法,冠词"_s});
        panel->activate(u"like-0"_s); // busy while the dialog is open
        // Gives a wrongly sent like time to reach the service, so the count below means something.
        // The one counted is the first like.
        QTest::qWait(50);
        QCOMPARE(service->count("POST", u"/api/v1/examples/reports/note/"_s + id + u"/like"_s), 1);
        // Closing the dialog is what ends the save and releases the note.
        dialogs.dialogs.first()->reject();
        QTRY_VERIFY(!s->panels()->notes().busy(id));
    }

    void saveWithoutTags()
    {
        auto s = screen();
        OpenedDialogs dialogs;
        s->panels()->setDialogs(dialogs.all());
        service->on("GET", u"/api/v1/examples/reports/card/"_s + current(*s),
                    FakeReply::json({{"reports", Json::array({note(u"n1"_s)})}}));
        service->on("GET", u"/api/v1/examples/reports/saved/tags"_s, FakeReply::error(500, u"标签服务不可用"_s));
        QTRY_VERIFY(!s->locked());
        answer(*s, u"falsch"_s);
        QTRY_VERIFY(s->panels()->notesPanel()->isVisible());
        // Waits for the save to finish, so the snack text and the missing dialog are final. Unlike
        // a failed look-up, the server's own message is shown.
        resultOf(s->panels()->saveNote(0));
        QCOMPARE(snackText(*s), u"标签服务不可用"_s);
        QVERIFY(dialogs.opened.isEmpty());
    }

    // --- nothing of a previous card reaches the next one --------------------------------------

    void lateRepliesAfterTheCardChanged()
    {
        auto s = screen();
        OpenedDialogs dialogs;
        s->panels()->setDialogs(dialogs.all());
        QList<FakeResponder> pending;
        // Collects requests without answering them, which lets the test reply at a moment of its
        // choosing. The prefix covers notes, translations and look-ups. The list is captured by
        // reference and has to outlive the requests.
        service->onDeferred("GET", PathMatch::prefix(u"/api/v1/examples/"_s),
                            [&](const FakeRequest&, FakeResponder r) { pending << r; });
        QTRY_VERIFY(!s->locked());
        const QString first = current(*s);
        answer(*s, rightAnswer(*s));
        QTRY_COMPARE(pending.size(), 1); // the card's notes
        CardExamplesPanel* examples = s->panels()->examplesPanel();
        QVERIFY(examples->isVisible());
        // Two requests are started and left open. They may arrive in either order, hence the
        // sorting before they are used by position.
        examples->activate(0, u"translation"_s);
        examples->activate(0, u"word-0"_s);
        QTRY_COMPARE(pending.size(), 3);
        // The look-up asks for the tapped word.
        std::sort(pending.begin() + 1, pending.end(), [](const FakeResponder& a, const FakeResponder& b) {
            return a.request().path.endsWith(u"/translation"_s) && !b.request().path.endsWith(u"/translation"_s);
        });
        // After the sort, position 0 is the notes, 1 the translation and 2 the look-up.
        QCOMPARE(pending[2].request().path, u"/api/v1/examples/dictionary/6650b1a0c3d4e5f604d00009"_s);

        s->findChild<QPushButton*>(u"primary"_s)->click(); // learned: the next card
        QTRY_VERIFY(s->currentCard() && current(*s) != first);
        // The three replies are valid and would be shown if they were still for the current card,
        // so what is refused is their lateness, not their content.
        pending[0].reply(FakeReply::json({{"reports", Json::array({note(u"old"_s)})}}));
        pending[1].reply(FakeReply::json({{"chineseTranslation", "旧卡片的翻译"}}));
        pending[2].reply(FakeReply::json({{"word", {{"_id", "6650b1a0c3d4e5f604d00009"}, {"word", "Haus"}}}}));
        // Nothing is expected to happen, so there is no condition to wait for, just time for the
        // replies to be handled.
        QTest::qWait(200);
        QVERIFY(s->panels()->notes().notes().empty());
        QVERIFY(!s->panels()->notes().loaded());
        // Meaningful because both cards share this example id: a translation stored under it would
        // appear on the new card.
        QCOMPARE(s->panels()->translations().text(kExampleId), QString());
        QVERIFY(dialogs.opened.isEmpty());
        QCOMPARE(snackText(*s), QString());
        QVERIFY(!s->panels()->notesPanel()->isVisible());
        QVERIFY(!examples->isVisible()); // not answered yet

        // The new card loads its own notes after its answer.
        answer(*s, u"falsch"_s);
        // Exactly one more request: the new card asks for notes after its own answer, and not at
        // the moment it appears.
        QTRY_COMPARE(pending.size(), 4);
        QCOMPARE(pending[3].request().path, u"/api/v1/examples/reports/card/"_s + current(*s));
    }

    // --- the word button and the look-up ------------------------------------------------------

    void wordLookup()
    {
        auto s = screen();
        OpenedDialogs dialogs;
        s->panels()->setDialogs(dialogs.all());
        QTRY_VERIFY(!s->locked());
        answer(*s, u"falsch"_s);
        auto* wordButton = s->findChild<QPushButton*>(u"wordInfo"_s);
        QCOMPARE(wordButton->text(), u"显示"_s + rightAnswer(*s));
        wordButton->click();
        // Checked at once, since the card already holds its own word and needs no look-up.
        QCOMPARE(dialogs.opened.last(), u"word:"_s + kWordId);
        // The card's own word opens with both indices at 0. A tapped word brings its own, as
        // checked further down.
        QCOMPARE(dialogs.words.last().chineseIndex, std::optional<int>(0));
        QCOMPARE(dialogs.words.last().englishIndex, std::optional<int>(0));
        dialogs.dialogs.last()->reject();

        // A failed look-up shows the fixed text, not the server's; no dialog opens.
        service->on("GET", PathMatch::prefix(u"/api/v1/examples/dictionary/"_s), FakeReply::error(404, u"没有"_s));
        s->panels()->examplesPanel()->activate(0, u"word-0"_s);
        QTRY_COMPARE(snackText(*s), u"词条加载失败，请重试。"_s);
        QCOMPARE(dialogs.words.size(), 1);
        service->on("GET", PathMatch::prefix(u"/api/v1/examples/dictionary/"_s),
                    FakeReply::json({{"word", {{"_id", "6650b1a0c3d4e5f604d00009"}, {"word", "Haus"}}}}).withDelay(100ms));
        s->panels()->examplesPanel()->activate(0, u"word-0"_s);
        // Both presses fall within the 100 ms delay. The second one is ignored, so one dialog
        // opens, not two.
        s->panels()->examplesPanel()->activate(0, u"word-0"_s); // one look-up at a time
        QTRY_COMPARE(dialogs.words.size(), 2);
        QCOMPARE(dialogs.opened.last(), u"word:6650b1a0c3d4e5f604d00009"_s);
        // The id in the sentence ends in "_x_1_0": English index 1, Chinese index 0.
        QCOMPARE(dialogs.words.last().englishIndex, std::optional<int>(1));
        QCOMPARE(dialogs.words.last().chineseIndex, std::optional<int>(0));
        // Leaves room for a second dialog that must not come.
        QTest::qWait(150);
        QCOMPARE(dialogs.words.size(), 2);
        // A related entry inside the dialog opens a further one.
        dialogs.words.last().lookup(u"6650b1a0c3d4e5f604d00009"_s);
        QTRY_COMPARE(dialogs.words.size(), 3);
        // An entry reached from inside a dialog is known by id alone, so it has no index, which is
        // different from index 0.
        QCOMPARE(dialogs.words.last().chineseIndex, std::nullopt);

        // The text handed to the dialog is the plain sentence, without the markup around the
        // marked word.
        s->panels()->examplesPanel()->activate(0, u"save"_s);
        QCOMPARE(dialogs.opened.last(), u"saveExample:"_s + kWordId + u"/"_s + kExampleId + u":Das Haus ist alt."_s);
        s->panels()->examplesPanel()->activate(0, u"original"_s);
        QCOMPARE(dialogs.opened.last(), u"exampleOriginal:"_s + kWordId + u"/"_s + kExampleId);
    }

    // An example plays its window of the recording through the screen's audio; a reply that does
    // not describe a clip tells the learner so.
    void exampleAudio()
    {
        const QString path = u"/api/v1/examples/"_s + kWordId + u"/"_s + kExampleId + u"/audio"_s;
        QByteArray wav("RIFF");
        // The zero bytes are added as arrays with a given length, because a zero inside a string
        // literal would end it.
        wav.append(QByteArray(4, '\0')).append("WAVEfmt ").append(QByteArray(200, '\0'));
        service->on("GET", u"/audio/a.wav"_s, FakeReply::raw(200, wav, "audio/wav"));
        // The address points to the fake service, so the recording itself is also fetched from
        // there.
        service->on("GET", path,
                    FakeReply::json({{"audio_url", toStd(service->url(u"/audio/a.wav"_s).toString())},
                                     {"timeStamp", 3.2},
                                     {"nextSentenceTimeStamp", 5.0}}));
        auto s = screen();
        QTRY_VERIFY(!s->locked());
        answer(*s, u"falsch"_s);
        CardExamplesPanel* examples = s->panels()->examplesPanel();
        QVERIFY(examples->isVisible());
        examples->activate(0, u"play"_s);
        // Waits for a player first, as it is made only once the clip is known. 3.2 seconds less
        // the lead of 0.7 gives the seek to 2500 ms.
        QTRY_VERIFY(!players.isEmpty() && players.last()->calls.contains(u"seek 2500"_s));
        QTRY_VERIFY(players.last()->calls.contains(u"play"_s));
        QVERIFY(service->lastRequest("GET", path)->hasHeader("Authorization"));

        // A time stamp that is not a number makes the clip invalid, so the learner gets the fixed
        // message and no sound.
        service->on("GET", path, FakeReply::json({{"audio_url", "https://a.example/x.mp3"}, {"timeStamp", "late"}}));
        examples->activate(0, u"play"_s);
        QTRY_COMPARE(snackText(*s), u"例句语音播放失败，请重试。"_s);
    }

    // The notes selection is copied only on the card it was made on.
    // While the learner reads the notes, the answer field does not take the focus back when the
    // input opens again.
    void notesKeepTheFocus()
    {
        auto s = screen();
        // The helper has used up the first answer, so the input is open again while the notes are
        // on view.
        CardNotesPanel* panel = wrongWithANote(*s);
        QVERIFY(panel);
        // Keyboard focus is given only within the active window.
        s->activateWindow();
        panel->text()->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(panel->focused());
        // Locked and open again, each for longer than a tick of the screen.
        setActiveAuthToken(u"token-2"_s);
        // A token other than the screen's own locks the input, and putting the old one back opens
        // it again. That reopening is the moment when the answer field could grab the focus.
        QTRY_VERIFY(s->inputLocked());
        QTest::qWait(700);
        setActiveAuthToken(kToken);
        QTRY_VERIFY(!s->inputLocked());
        QTest::qWait(700);
        QVERIFY(panel->focused());
    }

    void copyNotes()
    {
        auto s = screen();
        CardNotesPanel* panel = wrongWithANote(*s);
        QVERIFY(panel);
        panel->text()->selectAll();
        // The action depends on a selection, so it is checked after selecting and before running
        // it.
        QVERIFY(s->actionEnabled(u"copyNotes"_s));
        s->runAction(u"copyNotes"_s);
        QVERIFY(QApplication::clipboard()->text().contains(u"为什么是 das？"_s));
        // This character is what Qt puts in a document's text in place of an embedded object such
        // as an icon; it must not end up in the copy.
        QVERIFY(!QApplication::clipboard()->text().contains(QChar(0xFFFC)));
        // Moves to the next card with the selection still made, so the action has to go off
        // because the card changed.
        learn(*s);
        QVERIFY(!s->actionEnabled(u"copyNotes"_s));
    }
};

// Widgets, focus and clipboard need a full QApplication, unlike the tests of the pure card
// functions. The moc file is included because the test class is defined in this source file.
QTEST_MAIN(CardPanelsTest)
#include "tst_card_panels.moc"
