// Which audio belongs to a card: the right answer's audio, what is prepared when a card is shown,
// which typed answers may be spoken, row feedback and the option clips.
#include "core/config.h"
#include "core/json.h"
#include "features/study/flashcard/controllers/card_audio_rules.h"
#include "features/study/flashcard/models/flashcard.h"
#include "features/study/flashcard/models/study_word.h"

#include <QtTest>

using namespace qv;
using namespace qv::cardaudio;
using namespace Qt::StringLiterals;
using Kind = AnswerAudio::Kind;

namespace {

// Serves both as the `_id` of the built cards and as the prefix the generated-audio keys are
// compared with, so the two stay in step.
const char* kId = "6650b1a0c3d4e5f603c00001";
const char* kRecording = "https://cdn.example.com/form.mp3";
const char* kWordAudio = "https://cdn.example.com/word.mp3";

// Only the keys that differ between rows are parameters. An empty `answers` array stands for a
// card without explicit answers; the answer audio rows depend on that default.
Flashcard cardOf(const char* type, const char* language = "German", Json answers = Json::array())
{
    return Flashcard(Json{{"_id", kId}, {"type", type}, {"language", language}, {"answers", answers}});
}

// Each word gets a word recording on top of the row's own keys. A row that expects an empty url
// therefore shows that the rule declined the word's audio, not that the record had none to give.
// `fields` is a by-value copy, so the row's JSON stays unchanged.
StudyWord wordWith(Json fields)
{
    fields["audioFileAlibabaOss"] = kWordAudio;
    return StudyWord(fields);
}

} // namespace

// Lets the `Kind` column be stored and fetched by the data table like the built-in types.
Q_DECLARE_METATYPE(qv::cardaudio::AnswerAudio::Kind)

class CardAudioRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The url column is filled only where the kind is `recording`. For `word` it stays empty
    // although the word has a recording, so a caller must take the address from the word itself.
    void answerAudio_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("fields"); // the word record's other keys, as JSON
        QTest::addColumn<bool>("explicitAnswers");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("url");

        QTest::newRow("gender card with its recording") << "gender" << "German" << R"({"genderedAudio": "https://cdn.example.com/form.mp3"})" << false << Kind::recording << kRecording;
        // A present field is not enough: "form.mp3" has no web scheme, so the card falls to
        // generated audio with an empty url and the unusable text is not passed on.
        QTest::newRow("a recording that is no web address is generated") << "gender" << "German" << R"({"genderedAudio": "form.mp3"})" << false << Kind::generated << "";
        // The recording here is valid, yet the one-element answer list outranks it. Without that
        // list the same field would be a candidate, as the gender row above shows for its own
        // field.
        QTest::newRow("explicit answers: generated") << "plural" << "German" << R"({"pluralAudio": "https://cdn.example.com/form.mp3"})" << true << Kind::generated << "";
        QTest::newRow("plural without recording: generated") << "plural" << "German" << "{}" << false << Kind::generated << "";
        QTest::newRow("custom card: from the answer") << "custom" << "German" << "{}" << false << Kind::generated << "";
        QTest::newRow("case card: from the answer") << "Akk" << "German" << "{}" << false << Kind::generated << "";
        QTest::newRow("grammar choice plays the word") << "isSeparable" << "German" << "{}" << false << Kind::word << "";
        QTest::newRow("grammar text with its field") << "presentParticiple" << "German" << R"({"presentParticipleAudio": "https://cdn.example.com/form.mp3"})" << false << Kind::recording << kRecording;
        // Unlike a plural without its recording, this type does not fall back to generation: it
        // ends at `none`, and the word's own recording is not used either.
        QTest::newRow("grammar text without it: nothing") << "presentParticiple" << "German" << "{}" << false << Kind::none << "";
        // The language changes the outcome: the same type with the same empty record is
        // `generated` for German and `word` for Arabic.
        QTest::newRow("Arabic plural plays the word") << "plural" << "Arabic" << "{}" << false << Kind::word << "";
        QTest::newRow("Arabic additional form is generated") << "pluralFeminine" << "Arabic" << "{}" << false << Kind::generated << "";
        // The matching audio field is filled with a good address and still ignored, which guards
        // against a lookup that simply appends "Audio" to the type.
        QTest::newRow("verb form to infinitive: generated") << "pastTenseToInfinite" << "German" << R"({"pastTenseToInfiniteAudio": "https://cdn.example.com/form.mp3"})" << false << Kind::generated << "";
        QTest::newRow("meaning card plays the word") << "meaningChinese" << "German" << "{}" << false << Kind::word << "";
    }
    void answerAudio()
    {
        QFETCH(QString, type);
        QFETCH(QString, language);
        QFETCH(QString, fields);
        QFETCH(bool, explicitAnswers);
        QFETCH(Kind, kind);
        QFETCH(QString, url);
        // The temporaries behind both `c_str()` calls live until the end of this full statement,
        // and the card is built from JSON that has copied the text by then.
        const Flashcard card = cardOf(toStd(type).c_str(), toStd(language).c_str(),
                                      explicitAnswers ? Json::array({"Bücher"}) : Json::array());
        // The namespace must be spelled out: inside the class the plain name finds the test slot
        // of the same name and hides the rule. The other tests named after their rule do the same.
        const AnswerAudio audio = cardaudio::answerAudio(&card, wordWith(parseJson(fields.toUtf8())));
        QCOMPARE(audio.kind, kind);
        QCOMPARE(audio.url, url);
    }

    // Region matters only where the word's own recording is wanted. A card that has a form
    // recording gets it with the region unknown, while a listening card gets nothing until the
    // region is known.
    void preparation_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<bool>("regionKnown");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("generated");

        QTest::newRow("gender recording") << "gender" << "German" << R"({"genderedAudio": "https://cdn.example.com/form.mp3"})" << true << kRecording << false;
        // The same lack of a recording that makes the answer audio `generated` is reported here
        // through the flag, with no url, so generation can start before the answer is given.
        QTest::newRow("gender without recording: generated ahead") << "gender" << "German" << "{}" << true << "" << true;
        QTest::newRow("listening card: the word, once the region is known") << "dictation" << "German" << "{}" << true << kWordAudio << false;
        QTest::newRow("listening card before the region is known: nothing") << "dictation" << "German" << "{}" << false << "" << false;
        QTest::newRow("form dictation: the form's recording") << "dictationPlural" << "German" << R"({"pluralAudio": "https://cdn.example.com/form.mp3"})" << false << kRecording << false;
        QTest::newRow("multiple choice: nothing") << "multi" << "German" << "{}" << true << "" << false;
        QTest::newRow("conjugation: nothing") << "presentTenseConjugation" << "German" << "{}" << true << "" << false;
        // Its audio is generated from the answer, and the preparation rule receives no answer, so
        // there is nothing it could request ahead.
        QTest::newRow("answer card: nothing ahead") << "custom" << "German" << "{}" << true << "" << false;
        QTest::newRow("Arabic plural: the word") << "plural" << "Arabic" << "{}" << true << kWordAudio << false;
        // The missing region must not be mistaken for a missing recording: both results stay empty
        // instead of switching to generation.
        QTest::newRow("Arabic plural unknown region: not generated") << "plural" << "Arabic" << "{}" << false << "" << false;
    }
    void preparation()
    {
        QFETCH(QString, type);
        QFETCH(QString, language);
        QFETCH(QString, fields);
        QFETCH(bool, regionKnown);
        QFETCH(QString, url);
        QFETCH(bool, generated);
        const Flashcard card = cardOf(toStd(type).c_str(), toStd(language).c_str());
        const Preparation plan = cardaudio::preparation(&card, wordWith(parseJson(fields.toUtf8())), regionKnown);
        QCOMPARE(plan.url, url);
        QCOMPARE(plan.generated, generated);
    }

    // The rows mark the edges of the accepted text: spaces, "!" and German letters pass, but "é"
    // does not, a leading digit spoils an otherwise good word, and marks without a letter are
    // refused.
    void speakableAnswer_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("speakable");
        QTest::newRow("two words and a mark") << "Guten Tag!" << true;
        QTest::newRow("umlaut and ß") << "Straße über" << true;
        QTest::newRow("begins with a digit") << "1 Apfel" << false;
        QTest::newRow("other letters") << "café" << false;
        QTest::newRow("only punctuation") << "?!" << false;
    }
    void speakableAnswer()
    {
        QFETCH(QString, answer);
        QFETCH(bool, speakable);
        QCOMPARE(cardaudio::speakableAnswer(answer), speakable);
    }

    void generatedKeyAndRows()
    {
        const Flashcard custom = cardOf("custom");
        const Flashcard plural = cardOf("plural");
        // The typed answer is part of the key for a custom card, so two different answers do not
        // share one clip. For the plural card the answer "x" is dropped and the bare id is the
        // key.
        QCOMPARE(generatedAudioKey(&custom, QString::fromLatin1(kId), QStringLiteral("Guten Tag!")),
                 QString::fromLatin1(kId) + QStringLiteral(":Guten Tag!"));
        QCOMPARE(generatedAudioKey(&plural, QString::fromLatin1(kId), QStringLiteral("x")), QString::fromLatin1(kId));

        const Flashcard array = cardOf("array", "German");
        const Flashcard arrayOther = cardOf("array", "Italian");
        const Flashcard table = cardOf("presentTenseConjugation");
        // With two results, row 0 is right and may sound, row 1 is wrong and may not, and row 2
        // lies past the end and must give false rather than read outside the list.
        const QList<bool> results{true, false};
        QVERIFY(hasRowFeedbackAudio(&array, results, 0));
        QVERIFY(!hasRowFeedbackAudio(&array, results, 1));
        QVERIFY(!hasRowFeedbackAudio(&array, results, 2));
        // Same type and same right row as the first check, so only the language can turn this one
        // down.
        QVERIFY(!hasRowFeedbackAudio(&arrayOther, results, 0));
        // The conjugation table answers yes for row 3 with an empty list, so its rows do not
        // depend on results being present.
        QVERIFY(hasRowFeedbackAudio(&table, {}, 3));
    }

    void multiAudioUrl_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("url");
        // Both bases are read from the live configuration, so the expected addresses follow it
        // when the storage changes.
        const QString host = config().cardAudio.pronunciationStorage;
        const QString french = config().cardAudio.frenchPronunciationStorage;
        QTest::newRow("plain") << "German" << "Tage" << host + u"/Tage.mp3"_s;
        // Encoding as one component matters: a bare "/" would open another path segment and a bare
        // "?" would start a query. The space becomes %20, not "+".
        QTest::newRow("encoded as a component") << "German" << "a b/c?" << host + u"/a%20b%2Fc%3F.mp3"_s;
        // A special spelling: the clip is stored under "Cafee", so percent-encoding the "é" would
        // give a different name.
        QTest::newRow("Café") << "German" << "Café" << host + u"/Cafee.mp3"_s;
        // The expected name spells the umlaut as "o" followed by CC 88, the UTF-8 bytes of the
        // combining diaeresis U+0308, not as the single letter C3 B6.
        QTest::newRow("mögen with a combining mark") << "German" << "mögen" << host + u"/mo%CC%88gen.mp3"_s;
        QTest::newRow("French host") << "French" << "été" << french + u"/%C3%A9t%C3%A9.mp3"_s;
    }
    void multiAudioUrl()
    {
        QFETCH(QString, language);
        QFETCH(QString, option);
        QFETCH(QString, url);
        const Flashcard card = cardOf("multi", toStd(language).c_str());
        QCOMPARE(cardaudio::multiAudioUrl(&card, option), url);
    }
};

// The rules are plain synchronous functions, so no application object or event loop is needed.
QTEST_APPLESS_MAIN(CardAudioRulesTest)
#include "tst_card_audio_rules.moc"
