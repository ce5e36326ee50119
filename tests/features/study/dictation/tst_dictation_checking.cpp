/*
 * Pins down how a typed dictation answer is judged against its sentence, and how the controller
 * turns a study task into the day's progress. The static text helpers come first: table rows run
 * through normalize, spokenText, expectedForAnswer and isCorrect, so a rule seen alone in an early
 * table shows up again inside the later ones. The Arabic helpers follow, then controllers built
 * from a parsed reply or directly from a Setup. No state is shared between tests: a slot that
 * needs a controller makes its own.
 */
#include "core/errors.h"
#include "features/study/dictation/controllers/dictation_text.h"
#include "features/study/dictation/controllers/sentence_dictation_controller.h"
#include "features/study/page/models/study_task.h"

#include <QSignalSpy>
#include <QtTest>

using namespace qv;

namespace {

using Controller = SentenceDictationController;

// Takes UTF-8 bytes, so rows can hold umlauts, Arabic marks and emoji directly. This relies on the
// compiler keeping narrow string literals in UTF-8.
QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Builds a valid reply with two sentences, then lays the extra keys over it. The extra value has
// to be a JSON object, because the loop asks its iterators for keys.
Json dictationReply(Json extra)
{
    Json reply = {{"status", "success"},
                  {"type", "sentence_dictation"},
                  {"sentencesForDictation", Json::array({{{"sentenceStr", "Wir fahren morgen nach Berlin."}},
                                                         {{"sentenceStr", "Anna: Guten Morgen."}}})}};
    // An existing key is replaced as a whole, not merged: passing sentencesForDictation swaps out
    // both default sentences.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        reply[it.key()] = it.value();
    return reply;
}

// Goes through the general task parser, so the type field decides the class that comes back. The
// cast gives null if that is not a sentence dictation, which callers can check before use.
std::shared_ptr<const SentenceDictationTask> dictationTask(Json extra = Json::object())
{
    return std::dynamic_pointer_cast<const SentenceDictationTask>(StudyTask::fromJson(dictationReply(std::move(extra))));
}

} // namespace

// Qt Test finds the private slots by name and runs a slot once per row of the table filled by its
// _data partner. Column names and types must match the QFETCH lines exactly, or the test aborts at
// run time.
class DictationCheckingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows give the raw text, the Arabic flag and the canonical form. In the first one, the comma
    // and exclamation mark turn into spaces, runs of spaces shrink to one, the ends are trimmed
    // and the letters are lower-cased.
    void normalizeForms_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QString>("expected");
        QTest::newRow("case, punctuation and spaces") << text(" Ja,  ich KOMME! ") << false << text("ja ich komme");
        // The two dashes are treated differently: an en dash becomes a hyphen and stays inside the
        // word, while an em dash separates words, giving two words in the row below the next.
        QTest::newRow("en dash is a hyphen") << text("E–Mail") << false << text("e-mail");
        QTest::newRow("hyphen kept") << text("E-Mail") << false << text("e-mail");
        QTest::newRow("em dash is punctuation") << text("E—Mail") << false << text("e mail");
        QTest::newRow("apostrophe") << text("l'homme") << false << text("l homme");
        QTest::newRow("guillemets and hyphenated word") << text("« Bonjour », dit-il.") << false << text("bonjour dit-il");
        QTest::newRow("spanish inverted marks") << text("¿Dónde está la estación?") << false << text("dónde está la estación");
        // Lower-casing must not fold ß into ss. STRASSE and Straße stay different words, so a
        // learner who mixes them up is marked wrong.
        QTest::newRow("german letters kept") << text("Die STRASSE ist Straße.") << false << text("die strasse ist straße");
        QTest::newRow("dashes at the ends") << text("– - Hallo — -") << false << text("hallo");
        // Order matters here: the hyphens touch the ends only once the question and exclamation
        // marks are gone, so hyphens at the ends must be dropped after punctuation, not before.
        QTest::newRow("hyphen uncovered by punctuation") << text("?-Hallo-!") << false << text("hallo");
        QTest::newRow("line breaks and tabs") << text("Guten\tTag\r\nAnna") << false << text("guten tag anna");
        QTest::newRow("no-break and ideographic spaces") << text("Hallo\u00A0Welt\u3000!") << false << text("hallo welt");
        QTest::newRow("digits stay") << text("Um 12:30 Uhr.") << false << text("um 12 30 uhr");
        QTest::newRow("punctuation only") << text("?! … «»") << false << QString();
        QTest::newRow("empty") << QString() << false << QString();
        // The accent is written as an escape so that an editor cannot silently compose it.
        // Composition has to come before punctuation is replaced, since a loose combining mark
        // counts as a separator outside Arabic.
        QTest::newRow("decomposed accent composes") << text("Cafe\u0301 au lait") << false << text("café au lait");
        // With the flag set, the short vowels and the final tanwin disappear but the shadda stays,
        // because a doubled consonant is part of the spelling that is checked.
        QTest::newRow("arabic keeps letters and shadda") << text("مُحَمَّدٌ") << true << text("محمّد");
        // Same word without the flag: the marks turn into spaces, and the two marks on the second
        // م collapse into one space, leaving four single letters.
        QTest::newRow("vowel marks split words outside arabic") << text("مُحَمَّدٌ") << false << text("م ح م د");
        QTest::newRow("arabic punctuation") << text("كَيْفَ حَالُكَ؟") << true << text("كيف حالك");
        QTest::newRow("decomposed hamza composes") << text("أحمد") << true << text("أحمد");
    }
    void normalizeForms()
    {
        QFETCH(QString, input);
        QFETCH(bool, arabic);
        QFETCH(QString, expected);
        QCOMPARE(Controller::normalize(input, arabic), expected);
    }

    // A speaker label is cut off along with its colon. The rows fix its limits: up to three words,
    // up to 70 characters, a letter at the start, no digit and no line break before the colon.
    // Text that fails a limit comes back whole, merely trimmed.
    void spokenText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("speaker") << text("  Anna: Guten Morgen.  ") << text("Guten Morgen.");
        QTest::newRow("title with full stop") << text("Dr. Müller: Bitte!") << text("Bitte!");
        QTest::newRow("full-width colon, no space") << text("Marie：Bonjour !") << text("Bonjour !");
        QTest::newRow("three words with apostrophe") << text("Ana O’Brien López: ¡Hola!") << text("¡Hola!");
        QTest::newRow("hyphenated name") << text("Jean-Luc: Salut, ça va ?") << text("Salut, ça va ?");
        QTest::newRow("arabic name") << text("أحمد: مرحبا") << text("مرحبا");
        // The cut is made at the first colon, so the one inside 12:30 survives.
        QTest::newRow("colon inside the spoken part") << text("Tom: It is 12:30.") << text("It is 12:30.");
        QTest::newRow("four words") << text("Der Mann mit Hut: Hallo") << text("Der Mann mit Hut: Hallo");
        QTest::newRow("digit in label") << text("Teil 1: Hallo") << text("Teil 1: Hallo");
        QTest::newRow("colon after a line break") << text("Hallo\nAnna: Tschüss") << text("Hallo\nAnna: Tschüss");
        // Nothing would be left after the cut, so the label itself is kept as the text. Otherwise
        // the sentence would turn into an empty one that no answer can match.
        QTest::newRow("nothing spoken") << text("Anna:   ") << text("Anna:");
        QTest::newRow("empty label") << text(": Hallo") << text(": Hallo");
        // The length limit counts the label without its colon: 70 letters are still a speaker, 71
        // are ordinary text.
        QTest::newRow("label of 70") << QString(70, QLatin1Char('a')) + text(": Hi") << text("Hi");
        QTest::newRow("label of 71") << QString(71, QLatin1Char('a')) + text(": Hi") << QString(71, QLatin1Char('a')) + text(": Hi");
        QTest::newRow("label starts with punctuation") << text("'Anna: Hallo") << text("'Anna: Hallo");
    }
    void spokenText()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(Controller::spokenText(input), expected);
    }

    // Chooses which form of the sentence an answer is held against: whole, without the leading
    // number, or without number and label. The result keeps the original case, punctuation and
    // vowel marks, as it is the form shown to the learner rather than the normalized one.
    void expectedForAnswer_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QString>("expected");
        QTest::newRow("label left out") << text("Guten Morgen") << text("Anna: Guten Morgen.") << false << text("Guten Morgen.");
        QTest::newRow("label typed") << text("anna guten morgen") << text("Anna: Guten Morgen.") << false << text("Anna: Guten Morgen.");
        // No form matches and the answer does not begin with the label, so the fallback is the
        // spoken part. The learner is not shown a missing label as a mistake.
        QTest::newRow("wrong without label") << text("Guten Tag") << text(" Anna: Guten Morgen. ") << false << text("Guten Morgen.");
        QTest::newRow("plain sentence trimmed") << text("falsch") << text("  Hallo Welt ") << false << text("Hallo Welt");
        QTest::newRow("numbered, whole") << text("3 anna guten morgen") << text("3. Anna: Guten Morgen.") << false << text("3. Anna: Guten Morgen.");
        // Traced: dropping "3. " leaves "Anna: Guten Morgen.", which normalizes to "anna guten
        // morgen", the same as the answer. That middle form is returned with its label.
        QTest::newRow("numbered, rest") << text("Anna Guten Morgen") << text("3. Anna: Guten Morgen.") << false << text("Anna: Guten Morgen.");
        QTest::newRow("numbered, spoken rest") << text("Guten Morgen") << text("3. Anna: Guten Morgen.") << false << text("Guten Morgen.");
        // For a wrong answer, the typed 3 is taken as a sign that the number was being written, so
        // the whole sentence is returned. The next row has no digit and falls back to the spoken
        // part.
        QTest::newRow("numbered, wrong with digit") << text("3 Tag") << text("3. Anna: Guten Morgen.") << false << text("3. Anna: Guten Morgen.");
        QTest::newRow("numbered, wrong without digit") << text("Tag") << text("3. Anna: Guten Morgen.") << false << text("Guten Morgen.");
        QTest::newRow("arabic label left out") << text("صباح الخير") << text("أحمد: صَبَاحُ الخَيْرِ") << true << text("صَبَاحُ الخَيْرِ");
    }
    void expectedForAnswer()
    {
        QFETCH(QString, answer);
        QFETCH(QString, sentence);
        QFETCH(bool, arabic);
        QFETCH(QString, expected);
        QCOMPARE(Controller::expectedForAnswer(answer, sentence, arabic), expected);
    }

    // Rows are grouped by rule: empty input, letters and punctuation, labels, numbers, brackets,
    // Arabic. Many come in pairs, one accepted and one refused, so loosening a rule tends to break
    // the partner row.
    void isCorrect_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<bool>("correct");

        QTest::newRow("empty") << QString() << text("Hallo") << false << false;
        QTest::newRow("punctuation only") << text("?!") << text("Hallo") << false << false;
        // Equality alone is not enough: both sides normalize to nothing here, yet an answer
        // without any letters or digits must not pass. The next two rows hold the same rule for
        // bare punctuation and a lone Arabic mark.
        QTest::newRow("empty against empty") << QString() << QString() << false << false;
        QTest::newRow("punctuation against punctuation") << text("...") << text("...") << false << false;
        QTest::newRow("arabic marks only") << text("َ") << text("ذَهَبَ الوَلَدُ إِلَى المَدْرَسَةِ.") << true << false;

        QTest::newRow("de case and punctuation") << text("Ja, ich KOMME!") << text("Ja, ich komme.") << false << true;
        QTest::newRow("de repeated spaces") << text("ja   ich\tkomme") << text("Ja, ich komme.") << false << true;
        QTest::newRow("de umlaut matters") << text("Ich mochte gehen") << text("Ich möchte gehen.") << false << false;
        QTest::newRow("de missing word") << text("Wir fahren nach Berlin") << text("Wir fahren morgen nach Berlin.") << false << false;
        // "e mail" and "e-mail" differ because a hyphen is kept as part of the word. The em dash
        // row below fails for the same reason, with the sides swapped.
        QTest::newRow("hyphen vs space") << text("E Mail") << text("E-Mail") << false << false;
        QTest::newRow("en dash vs hyphen") << text("E–Mail") << text("E-Mail") << false << true;
        QTest::newRow("hyphen vs em dash") << text("E-Mail") << text("E—Mail") << false << false;
        QTest::newRow("fr apostrophe as space") << text("l homme est là") << text("L'homme est là.") << false << true;
        QTest::newRow("fr apostrophe") << text("L’homme est là") << text("L'homme est là.") << false << true;
        // The sentence normalizes to "qu est-ce que c est": apostrophes become spaces, the
        // guillemets and question mark vanish, and the hyphen stays.
        QTest::newRow("fr quotes and hyphen") << text("qu est-ce que c est") << text("« Qu'est-ce que c'est ? »") << false << true;
        QTest::newRow("fr accent matters") << text("Ou est la gare") << text("Où est la gare ?") << false << false;
        QTest::newRow("en contraction") << text("I don’t know") << text("I don't know.") << false << true;
        // The apostrophe leaves a gap, so the sentence is "i don t know" and the joined "dont"
        // does not match. Typing a space in its place would.
        QTest::newRow("en contraction joined") << text("I dont know") << text("I don't know.") << false << false;
        QTest::newRow("es inverted marks") << text("dónde está la estación") << text("¿Dónde está la estación?") << false << true;
        QTest::newRow("es accent matters") << text("Donde está la estación") << text("¿Dónde está la estación?") << false << false;
        QTest::newRow("es exact") << text("¡hola, María!") << text("¡Hola, María!") << false << true;
        QTest::newRow("decomposed sentence") << text("Un café, s'il vous plaît") << text("Un cafe\u0301, s'il vous plai\u0302t.") << false << true;

        QTest::newRow("label left out") << text("Guten Morgen") << text("Anna: Guten Morgen.") << false << true;
        QTest::newRow("label typed") << text("Anna, guten Morgen") << text("Anna: Guten Morgen.") << false << true;
        // Four words are too many for a speaker label, so they belong to the text. The answer must
        // contain them, though the colon may be left out like other punctuation.
        QTest::newRow("four-word label typed") << text("Der Mann mit Hut Hallo") << text("Der Mann mit Hut: Hallo") << false << true;
        QTest::newRow("four-word label left out") << text("Hallo") << text("Der Mann mit Hut: Hallo") << false << false;
        QTest::newRow("label with digit left out") << text("Hallo") << text("Teil 1: Hallo") << false << false;
        QTest::newRow("label with digit typed") << text("Teil 1 Hallo") << text("Teil 1: Hallo") << false << true;

        QTest::newRow("number with label, spoken") << text("Guten Morgen") << text("3. Anna: Guten Morgen.") << false << true;
        QTest::newRow("number with label, rest") << text("Anna guten Morgen") << text("3. Anna: Guten Morgen.") << false << true;
        QTest::newRow("number with label, whole") << text("3 Anna Guten Morgen") << text("3. Anna: Guten Morgen.") << false << true;
        QTest::newRow("number with label, verbatim") << text("3. Anna: Guten Morgen.") << text("3. Anna: Guten Morgen.") << false << true;
        // The accepted forms are "3 anna guten morgen", "anna guten morgen" and "guten morgen".
        // Keeping the number while skipping the label gives none of them.
        QTest::newRow("number without label") << text("3 Guten Morgen") << text("3. Anna: Guten Morgen.") << false << false;
        QTest::newRow("number 12 left out") << text("Wir fahren morgen") << text("12. Wir fahren morgen.") << false << true;
        QTest::newRow("number 12 typed with space") << text("12 Wir fahren morgen") << text("12. Wir fahren morgen.") << false << true;
        // A leading number may be left out if a space follows its full stop. Here there is none,
        // so the sentence stays "12 wir fahren" and the 12 is required.
        QTest::newRow("number without space is text") << text("Wir fahren") << text("12.Wir fahren") << false << false;

        // Bracketed words are optional as a unit: typed completely or left out completely. This
        // sentence therefore accepts "ich komme an" and "ich komme morgen an", but not another
        // word in that place.
        QTest::newRow("bracket left out") << text("ich komme an") << text("Ich komme (morgen) an.") << false << true;
        QTest::newRow("bracket typed") << text("Ich komme morgen an") << text("Ich komme (morgen) an.") << false << true;
        QTest::newRow("bracket replaced") << text("ich komme heute an") << text("Ich komme (morgen) an.") << false << false;
        QTest::newRow("bracket with") << text("Er kommt vielleicht morgen") << text("Er kommt (vielleicht) morgen") << false << true;
        QTest::newRow("bracket without") << text("Er kommt morgen") << text("Er kommt (vielleicht) morgen") << false << true;
        QTest::newRow("bracket moved") << text("Er kommt morgen vielleicht") << text("Er kommt (vielleicht) morgen") << false << false;
        QTest::newRow("bracket of two words") << text("On part") << text("On part (tout de suite) !") << false << true;
        QTest::newRow("bracket partly typed") << text("On part tout") << text("On part (tout de suite) !") << false << false;
        // Brackets are decided independently of each other, so the accepted forms are
        // combinations. This answer skips "really" and "a lot"; the next one skips "really" alone.
        QTest::newRow("two brackets") << text("I like it") << text("I (really) like [it] (a lot)") << false << true;
        QTest::newRow("two brackets, one typed") << text("I like it a lot") << text("I (really) like [it] (a lot)") << false << true;
        // There are no spaces around the full-width brackets, so leaving the bracket out must
        // still separate its neighbours. Plain deletion would yield "viensce" and refuse a right
        // answer.
        QTest::newRow("full-width bracket") << text("Je viens ce soir") << text("Je viens（demain）ce soir") << false << true;
        // The bracket holds punctuation only and adds no words, so both readings come to "hallo
        // welt".
        QTest::newRow("punctuation bracket") << text("Hallo Welt") << text("Hallo (!) Welt") << false << true;
        QTest::newRow("punctuation bracket needs the words") << text("Hallo") << text("Hallo (!) Welt") << false << false;
        // Without a closing bracket nothing is optional: the bracket counts as punctuation and
        // "morgen" has to be typed.
        QTest::newRow("unclosed bracket is text") << text("ich komme an") << text("Ich komme (morgen an") << false << false;
        QTest::newRow("bracket in a speaker's line") << text("ich komme an") << text("Anna: Ich komme (morgen) an.") << false << true;
        QTest::newRow("bracket in a numbered line") << text("Ich komme an") << text("4. Ich komme (morgen) an.") << false << true;

        // Arabic needs more than comparing normalized strings. Vowel marks may be missing from the
        // answer, wholly or in part, but those that are typed have to agree with the sentence.
        QTest::newRow("ar bare letters") << text("ذهب الولد إلى المدرسة") << text("ذَهَبَ الوَلَدُ إِلَى المَدْرَسَةِ.") << true << true;
        QTest::newRow("ar fully vowelled") << text("ذَهَبَ الوَلَدُ إِلَى المَدْرَسَةِ.") << text("ذَهَبَ الوَلَدُ إِلَى المَدْرَسَةِ.") << true << true;
        QTest::newRow("ar partly vowelled") << text("ذَهَبَ الوَلد إلى المدرسة") << text("ذَهَبَ الوَلَدُ إِلَى المَدْرَسَةِ.") << true << true;
        // Both sides have the same bare letters, so normalize alone would call them equal. The
        // wrong vowel on the first letter must still fail the answer.
        QTest::newRow("ar damma for fatha") << text("ذُهب الولد إلى المدرسة") << text("ذَهَبَ الوَلَدُ إِلَى المَدْرَسَةِ.") << true << false;
        QTest::newRow("ar shadda kept") << text("درّس المعلّم الطّلّاب") << text("دَرَّسَ المُعَلِّمُ الطُّلَّابَ") << true << true;
        QTest::newRow("ar shadda left out") << text("درس المعلم الطلاب") << text("دَرَّسَ المُعَلِّمُ الطُّلَّابَ") << true << false;
        QTest::newRow("ar marks in the other order") << text("دَرَّسَ المُعَلِّمُ الطُّلَّابَ") << text("دَرَّسَ المُعَلِّمُ الطُّلَّابَ") << true << true;
        // Leniency runs one way: a mark may be dropped, but one that the sentence does not carry
        // counts as an error.
        QTest::newRow("ar mark the text lacks") << text("دَرّس") << text("درّس") << true << false;
        QTest::newRow("ar punctuation") << text("كيف حالك") << text("كَيْفَ حَالُكَ؟") << true << true;
        QTest::newRow("ar label left out") << text("صباح الخير") << text("أحمد: صَبَاحُ الخَيْرِ") << true << true;
        QTest::newRow("ar label typed") << text("أحمد صباح الخير") << text("أحمد: صَبَاحُ الخَيْرِ") << true << true;
        QTest::newRow("ar bracket left out") << text("ذهبت إلى السوق") << text("ذهبتُ (أمسِ) إلى السوق") << true << true;
        QTest::newRow("ar bracket typed") << text("ذهبت أمس إلى السوق") << text("ذهبتُ (أمسِ) إلى السوق") << true << true;
        // The same pair passes with the flag. Without it the vowel marks split the words, and the
        // sentence carries more of them than the answer, so the two fall into different pieces.
        QTest::newRow("ar marks are punctuation without the flag") << text("درّس المعلّم الطّلّاب") << text("دَرَّسَ المُعَلِّمُ الطُّلَّابَ") << false << false;
    }
    void isCorrect()
    {
        QFETCH(QString, answer);
        QFETCH(QString, sentence);
        QFETCH(bool, arabic);
        QFETCH(bool, correct);
        QCOMPARE(Controller::isCorrect(answer, sentence, arabic), correct);
    }

    // A cluster is one character with the marks that follow it, the unit in which Arabic answers
    // are compared. The doubled م shows that several marks stay on their letter.
    void arabicClusters()
    {
        QCOMPARE(Controller::arabicClusters(text("مُحَمَّدٌ")),
                 QStringList({text("مُ"), text("حَ"), text("مَّ"), text("دٌ")}));
        // Marks with no letter before them form a cluster of their own instead of being lost or
        // joined to the next letter.
        QCOMPARE(Controller::arabicClusters(text("ََب")), QStringList({text("ََ"), text("ب")}));
        // The emoji takes two UTF-16 units, so walking the string by QChar would tear it apart.
        // The space is a cluster too, which keeps word breaks visible in the comparison.
        QCOMPARE(Controller::arabicClusters(text("😀َ a")), QStringList({text("😀َ"), text(" "), text("a")}));
        QCOMPARE(Controller::arabicClusters(QString()), QStringList());
    }

    // The arguments are not interchangeable: the answer may lack a vowel mark that the expected
    // cluster has, but not the reverse. Shadda is exempt from that leniency, and the order of
    // marks does not count.
    void arabicClusterMatches_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("matches");
        QTest::newRow("marks left out") << text("رّ") << text("رَّ") << true;
        QTest::newRow("marks in the other order") << text("رَّ") << text("رَّ") << true;
        QTest::newRow("shadda left out") << text("رَ") << text("رَّ") << false;
        QTest::newRow("bare letter without shadda") << text("ر") << text("رَّ") << false;
        QTest::newRow("bare letter") << text("د") << text("دَ") << true;
        QTest::newRow("other mark") << text("رُ") << text("رَ") << false;
        QTest::newRow("added mark") << text("رَ") << text("ر") << false;
        QTest::newRow("other letter") << text("د") << text("ر") << false;
        // Clusters follow the same folding as normalize, here for case and below for the en dash,
        // so that mixed text inside an Arabic sentence is judged alike by both.
        QTest::newRow("case") << text("A") << text("a") << true;
        QTest::newRow("en dash") << text("–") << text("-") << true;
    }
    void arabicClusterMatches()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QFETCH(bool, matches);
        QCOMPARE(Controller::arabicClusterMatches(answer, expected), matches);
    }

    // With true, the vowel marks are taken out and the shadda stays, which gives exactly the bare
    // spelling that isCorrect accepts. With false, the text comes back unchanged.
    void arabicMarks()
    {
        QCOMPARE(Controller::arabicMarks(text("دَرَّسَ المُعَلِّمُ الطُّلَّابَ"), true), text("درّس المعلّم الطّلّاب"));
        QCOMPARE(Controller::arabicMarks(text("دَرَّسَ المُعَلِّمُ الطُّلَّابَ"), false), text("دَرَّسَ المُعَلِّمُ الطُّلَّابَ"));
    }

    // Extra fields are kept as raw JSON text so that the kind of number survives: 3 and 3.0 are
    // different to the parser, and the controller accepts integers alone. Anything else falls back
    // to 0 completed and a target of 20.
    void controllerReadsTheTask_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<qint64>("completed");
        QTest::addColumn<qint64>("target");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<bool>("hasCurrent");
        QTest::newRow("defaults") << QByteArray("{}") << qint64(0) << qint64(20) << false << true;
        QTest::newRow("counts and target") << QByteArray(R"({"numberOfSentenceDictationTasks": 7, "dailyDictationTarget": 30})")
                                           << qint64(7) << qint64(30) << false << true;
        QTest::newRow("target below the minimum") << QByteArray(R"({"dailyDictationTarget": 5})") << qint64(0) << qint64(20) << false << true;
        QTest::newRow("real numbers are not integers") << QByteArray(R"({"numberOfSentenceDictationTasks": 3.0, "dailyDictationTarget": 40.0})")
                                                       << qint64(0) << qint64(20) << false << true;
        QTest::newRow("texts are not integers") << QByteArray(R"({"numberOfSentenceDictationTasks": "3", "dailyDictationTarget": "40"})")
                                                << qint64(0) << qint64(20) << false << true;
        // The value is 2^64 - 1, which does not fit a qint64 and would turn into -1 in a plain
        // conversion. It has to be capped at the maximum rather than wrap and end up at the
        // minimum of 20.
        QTest::newRow("target above 2^53 - 1") << QByteArray(R"({"dailyDictationTarget": 18446744073709551615})") << qint64(0)
                                               << Controller::maximumDailyTarget << false << true;
        // Reaching the target ends the day: 20 of 20 leaves no current sentence, although the task
        // still brings two.
        QTest::newRow("day complete") << QByteArray(R"({"numberOfSentenceDictationTasks": 20})") << qint64(20) << qint64(20) << false << false;
        QTest::newRow("beyond the target") << QByteArray(R"({"numberOfSentenceDictationTasks": 31, "dailyDictationTarget": 30})")
                                           << qint64(31) << qint64(30) << false << false;
        QTest::newRow("arabic") << QByteArray(R"({"courseLanguage": "Arabic"})") << qint64(0) << qint64(20) << true << true;
        QTest::newRow("language compared exactly") << QByteArray(R"({"courseLanguage": "arabic"})") << qint64(0) << qint64(20) << false << true;
    }
    void controllerReadsTheTask()
    {
        QFETCH(QByteArray, extra);
        QFETCH(qint64, completed);
        QFETCH(qint64, target);
        QFETCH(bool, arabic);
        QFETCH(bool, hasCurrent);
        const auto task = dictationTask(parseJson(extra));
        QVERIFY(task);
        const Controller c(task);
        QVERIFY(c.task() == task);
        QCOMPARE(c.sentences().size(), 2);
        QCOMPARE(c.completedToday(), completed);
        // Planned means completed plus the sentences supplied, with no cap at the target: the
        // finished day with 20 done plans 22.
        QCOMPARE(c.plannedToday(), completed + 2);
        QCOMPARE(c.dailyTarget(), target);
        QCOMPARE(c.isArabic(), arabic);
        QCOMPARE(c.current().has_value(), hasCurrent);
        QCOMPARE(c.currentSentenceText(), hasCurrent ? text("Wir fahren morgen nach Berlin.") : QString());
        QVERIFY(!c.revealed());
        QCOMPARE(c.speed(), 1.0);
        QCOMPARE(c.startExtra(), 0.0);
        QCOMPARE(c.endExtra(), 0.0);
    }

    // Parsing the task must still succeed, since that call stands outside the exception check. The
    // refusal is expected from the controller's constructor.
    void controllerRefusesASentenceThatIsNotAnObject()
    {
        const auto task = dictationTask({{"sentencesForDictation", Json::array({"Hallo"})}});
        // The braces matter: as a statement, Controller(task) in parentheses would declare a new
        // variable called task instead of building a controller from this one.
        QVERIFY_THROWS_EXCEPTION(FormatError, Controller{task});
    }

    void controllerWithoutSentences()
    {
        const Controller c(Controller::Setup{});
        QVERIFY(!c.current());
        QCOMPARE(c.plannedToday(), qint64(0));
        // With no current sentence there is nothing to match, so typed text counts as different
        // rather than causing a failure.
        QCOMPARE(c.difference(text("Hallo")).outcome, DictationAnswerDifference::Outcome::different);
    }

    // Starts at 25 of 25, so the one sentence is withheld until the goal rises. The spy is made
    // after construction and counts just the changes made below.
    void operationsNotify()
    {
        Controller c(Controller::Setup{{DictationSentence(Json{{"sentenceStr", "Hallo"}})}, 25, 25, false});
        QVERIFY(!c.current());
        QSignalSpy changed(&c, &Notifier::changed);

        // A goal of 19 is ignored: the target stays at 25 and listeners hear nothing.
        c.setPreviewGoal(19);
        QCOMPARE(c.dailyTarget(), qint64(25));
        QCOMPARE(changed.size(), 0);

        // One more than the completed count reopens the day, since 25 is now below 26, and the
        // sentence becomes current without being loaded again.
        c.setPreviewGoal(26);
        QCOMPARE(c.dailyTarget(), qint64(26));
        QVERIFY(c.current());
        QCOMPARE(changed.size(), 1);

        // True widens the start and false the end, in steps of 0.5 seconds: two steps give 1.0 and
        // one gives 0.5.
        c.adjust(true);
        c.adjust(true);
        c.adjust(false);
        QCOMPARE(c.startExtra(), 1.0);
        QCOMPARE(c.endExtra(), 0.5);
        c.setSpeed(0.75);
        QCOMPARE(c.speed(), 0.75);
        c.reveal();
        QVERIFY(c.revealed());
        // One signal for the goal, three for the adjustments, one for the speed and one for
        // revealing make six.
        QCOMPARE(changed.size(), 6);
    }

    void differenceFollowsTheAnswer()
    {
        const Controller c(Controller::Setup{{DictationSentence(Json{{"sentenceStr", "Anna: Guten Morgen."}})}, 0, 20, false});
        QCOMPARE(c.difference(text("guten morgen")).outcome, DictationAnswerDifference::Outcome::correct);
        // The label is typed but the last word is wrong, so the comparison form keeps the label.
        // Falling back to the spoken part would mark the correctly typed "Anna" as surplus.
        const DictationAnswerDifference& wrong = c.difference(text("Anna: Guten Tag"));
        QCOMPARE(wrong.outcome, DictationAnswerDifference::Outcome::different);
        QCOMPARE(wrong.form, text("Anna: Guten Morgen."));
        QCOMPARE(c.difference(QString()).outcome, DictationAnswerDifference::Outcome::noAnswer);

        // JSON strings are std::string, hence the conversion. The last Setup value is the Arabic
        // flag, without which the vowel marks would split the words and the first answer would
        // fail.
        const Controller arabic(Controller::Setup{{DictationSentence(Json{{"sentenceStr", toStd(text("دَرَّسَ المُعَلِّمُ الطُّلَّابَ"))}})}, 0, 20, true});
        QCOMPARE(arabic.difference(text("درّس المعلّم الطّلّاب")).outcome, DictationAnswerDifference::Outcome::correct);
        QCOMPARE(arabic.difference(text("درس المعلم الطلاب")).outcome, DictationAnswerDifference::Outcome::different);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the generated .moc has to be included after it;
// without that the meta-object code is missing at link time.
QTEST_MAIN(DictationCheckingTest)
#include "tst_dictation_checking.moc"
