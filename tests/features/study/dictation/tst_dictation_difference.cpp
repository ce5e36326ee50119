/*
 * Checks how a typed dictation answer is compared with the right sentence and split into plain,
 * wrong and missing segments. Fixed examples state the exact segments of
 * DictationAnswerDifference::diff, while random texts check that its marks cost no more than an
 * independently computed edit distance. A further test covers the size above which nothing is
 * aligned. The last one goes through DictationAnswerDifference::of, which first decides the
 * outcome and the form to compare with, and then has to carry the same segments as a direct call
 * of diff.
 */
#include "features/study/dictation/controllers/dictation_answer_difference.h"

#include "features/study/dictation/controllers/sentence_dictation_controller.h"

#include <QRandomGenerator>
#include <QtTest>

#include <vector>

using namespace qv;

namespace {

using Outcome = DictationAnswerDifference::Outcome;

// The expected strings hold umlauts, Arabic and Chinese, so the literals are read explicitly as
// UTF-8 and not as Latin-1.
QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// "=[plain]", "-[wrong]" and "+[missing]", segment after segment.
QString render(const QList<DictationSegment>& segments)
{
    // The brackets keep segment borders visible: two plain neighbours come out as "=[ ]=[an]" and
    // not as "=[ an]", so a row also fixes how the text is cut, not just how it is marked.
    QString out;
    for (const DictationSegment& segment : segments) {
        switch (segment.mark) {
        case DictationMark::plain:
            out += QLatin1Char('=');
            break;
        case DictationMark::wrong:
            out += QLatin1Char('-');
            break;
        case DictationMark::missing:
            out += QLatin1Char('+');
            break;
        }
        out += QLatin1Char('[') + segment.text + QLatin1Char(']');
    }
    return out;
}

// The textbook edit distance of two lists of letters of one alphabet, `same` telling which match.
int editDistance(const std::vector<int>& a, const std::vector<int>& e, const std::vector<std::vector<bool>>& same)
{
    std::vector<int> below(e.size() + 1);
    // With nothing left of a, the rest of e has to be added letter by letter: for three letters
    // the row is 3, 2, 1, 0.
    for (std::size_t j = 0; j <= e.size(); ++j)
        below[j] = int(e.size() - j);
    for (std::size_t i = a.size(); i-- > 0;) {
        std::vector<int> row(below.size());
        // With nothing left of e, the remaining letters of a are all in excess. This cell must be
        // set before the inner loop, which reads its right-hand neighbour.
        row.back() = int(a.size() - i);
        // A match takes the diagonal at no cost without looking at the other two ways, which is
        // enough because neighbouring cells differ by at most one. Otherwise the three choices are
        // leaving out a[i], adding e[j] or substituting one for the other. "morgan" against
        // "morgen" thus costs 1.
        for (std::size_t j = e.size(); j-- > 0;)
            row[j] = same[std::size_t(a[i])][std::size_t(e[j])] ? below[j + 1] : 1 + std::min({below[j], row[j + 1], below[j + 1]});
        below = std::move(row);
    }
    // After the last round the first cell compares the two whole lists. If a is empty the loop
    // never runs and this is the length of e.
    return below.front();
}

// Letters are indices from 0 to alphabet - 1, as the upper bound of bounded() is exclusive.
// Working with indices lets the same lists serve for spelling the texts and for looking up
// matches.
std::vector<int> randomLetters(QRandomGenerator& random, qsizetype alphabet, int length)
{
    std::vector<int> out;
    for (int k = 0; k < length; ++k)
        out.push_back(random.bounded(int(alphabet)));
    return out;
}

// An Arabic entry may be a base letter with one or two marks, so the text can be longer than the
// list. Each entry starts with its base letter, which keeps the clusters separable after joining.
QString spell(const std::vector<int>& letters, const QStringList& alphabet)
{
    QString out;
    for (const int letter : letters)
        out += alphabet[letter];
    return out;
}

} // namespace

// Qt Test pairs slots by name: a slot ending in _data fills the table, and the slot without that
// ending runs once for each row. QFETCH looks columns up by name and type, so both must agree with
// addColumn.
class DictationDifferenceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void alignment_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QString>("segments");

        // A missing stretch stands in parentheses at the place where it belongs. The plain text
        // keeps the learner's small "i", and the full stop of the form is not reported as missing.
        QTest::newRow("letter missing") << text("ich gehe nach hase") << text("Ich gehe nach Hause.") << false
                                        << text("=[ich gehe nach ha]+[(u)]=[se]");
        // The space before a missing word is shown as a plain segment of its own, outside the
        // parentheses. Plain text can therefore hold a space that the answer lacks, here between
        // "Hallo" and the full stop.
        QTest::newRow("word missing at the end") << text("Hallo.") << text("Hallo Welt.") << false
                                                 << text("=[Hallo]=[ ]+[(Welt)]=[.]");
        // A hyphen inside a word does count as a character, unlike the full stops and commas of
        // other rows. A missing stretch that is nothing but a space is written out as the Chinese
        // word for it, since "( )" would be hard to see.
        QTest::newRow("hyphen for a space") << text("E-Mail") << text("E Mail") << false << text("=[E]-[-]+[(空格)]=[Mail]");
        QTest::newRow("space missing") << text("Ichkomme") << text("Ich komme") << false << text("=[Ich]+[(空格)]=[komme]");
        QTest::newRow("word missing inside") << text("Ich komme an") << text("Ich komme morgen an") << false
                                             << text("=[Ich komme ]+[(morgen)]=[ ]=[an]");
        QTest::newRow("substitution") << text("Er kommt morgan") << text("Er kommt morgen") << false
                                      << text("=[Er kommt morg]-[a]+[(e)]=[n]");
        // The comma and the exclamation mark are the answer's own and stay in the plain text,
        // although the form has neither of them.
        QTest::newRow("own punctuation stays plain") << text("Er kommt, morgan!") << text("Er kommt morgen.") << false
                                                     << text("=[Er kommt, morg]-[a]+[(e)]=[n!]");
        QTest::newRow("case is never marked") << text("ER KOMMT MORGAN") << text("Er kommt morgen") << false
                                              << text("=[ER KOMMT MORG]-[A]+[(e)]=[N]");
        QTest::newRow("en words in excess") << text("I am going to home") << text("I am going home.") << false
                                            << text("=[I am going ]-[to ]=[home]");
        QTest::newRow("fr accents") << text("Je suis alle a la gare") << text("Je suis allé à la gare.") << false
                                    << text("=[Je suis all]-[e]+[(é)]=[ ]-[a]+[(à)]=[ la gare]");
        QTest::newRow("es accents, form punctuation ignored") << text("Donde esta") << text("¿Dónde está?") << false
                                                              << text("=[D]-[o]+[(ó)]=[nde est]-[a]+[(á)]");
        QTest::newRow("quotes of the answer") << text("«Hallo», Welt") << text("Hallo Welt") << false
                                              << text("=[«Hallo», Welt]");
        // Here the output does not spell the whole answer: the outer dashes and the spaces beside
        // them are gone from it.
        QTest::newRow("dashes at the ends are dropped") << text("– Hallo Welt —") << text("- Hallo Welt") << false
                                                        << text("=[Hallo Welt]");
        QTest::newRow("empty answer") << QString() << text("Hallo") << false << text("+[(Hallo)]");
        QTest::newRow("decomposed accent") << text("Cafe\u0301") << text("Café") << false << text("=[Café]");

        // Arabic is compared by clusters, a letter with its marks. A vowel mark that was left out
        // still matches, a different one does not, and a missing shadda counts as an error. The
        // whole cluster is then marked, as in the two rows below.
        QTest::newRow("ar marks may be left out") << text("ذهب الولد إلى المدرسة") << text("ذَهَبَ الوَلَدُ إِلَى المَدْرَسَةِ.") << true
                                                  << text("=[ذهب الولد إلى المدرسة]");
        QTest::newRow("ar shadda left out") << text("درس") << text("دَرَّسَ") << true
                                            << text("=[د]-[ر]+[(رَّ)]=[س]");
        QTest::newRow("ar wrong mark") << text("دُرّس") << text("دَرَّسَ") << true
                                       << text("-[دُ]+[(دَ)]=[رّس]");
    }
    void alignment()
    {
        QFETCH(QString, answer);
        QFETCH(QString, form);
        QFETCH(bool, arabic);
        QFETCH(QString, segments);
        QCOMPARE(render(DictationAnswerDifference::diff(answer, form, arabic)), segments);
    }

    // The walk takes only optimal steps (a match, a strictly better substitution, an excess or a
    // missing character), so what it marks costs the edit distance; plain and wrong spell the answer.
    void alignmentIsMinimal_data()
    {
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QStringList>("alphabet");
        // "A" and "a" match although they are spelled differently, so this alphabet has five
        // letters but four classes of equal ones. Each letter is a single QChar, which the
        // counting in the test relies on.
        QTest::newRow("letters, with case") << false << QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"A"_qs, u"ß"_qs};
        QTest::newRow("arabic clusters") << true << QStringList{text("ب"), text("بَ"), text("بّ"),
                                                              text("بَّ"), text("ت"), text("تُ")};
    }
    void alignmentIsMinimal()
    {
        QFETCH(bool, arabic);
        QFETCH(QStringList, alphabet);
        // The fixed seed gives the same texts on each run, so a failing pair can be reproduced.
        QRandomGenerator random(20240611);
        std::vector<std::vector<bool>> same;
        // Rows stand for letters of the answer and columns for letters of the form, the order in
        // which editDistance looks them up. It matters for Arabic, where an answer's bare letter
        // may match a form's letter with a vowel mark.
        for (const QString& x : alphabet) {
            same.emplace_back();
            for (const QString& y : alphabet)
                same.back().push_back(arabic ? SentenceDictationController::arabicClusterMatches(x, y) : x.toLower() == y.toLower());
        }
        const auto count = [arabic](const QString& s) {
            return arabic ? SentenceDictationController::arabicClusters(s).size() : s.size();
        };
        // Lengths around the 64 characters of a machine word, and once the limit itself.
        std::vector<std::pair<int, int>> lengths{{0, 5}, {5, 0}, {63, 64}, {64, 65}, {129, 127}, {2000, 1990}};
        for (int round = 0; round < 150; ++round)
            lengths.emplace_back(random.bounded(200), random.bounded(200));
        for (const auto& [n, m] : lengths) {
            const std::vector<int> answer = randomLetters(random, alphabet.size(), n);
            // Mostly similar texts, as a learner's attempts are: edits at random places.
            std::vector<int> form = answer;
            // Cuts the copy when the form is shorter. When it is longer, the zeros are mere filler
            // that the next loop replaces with random letters.
            form.resize(std::size_t(m), 0);
            for (int k = std::min(n, m); k < m; ++k)
                form[std::size_t(k)] = random.bounded(int(alphabet.size()));
            // At most a quarter of the letters are drawn anew, and a draw may hit the same letter
            // again. The count of edits is thus no measure of the distance, which is why
            // editDistance computes it.
            for (int edit = random.bounded(1 + m / 4); edit > 0 && m > 0; --edit)
                form[std::size_t(random.bounded(m))] = random.bounded(int(alphabet.size()));
            const QString answerText = spell(answer, alphabet);
            const QList<DictationSegment> segments = DictationAnswerDifference::diff(answerText, spell(form, alphabet), arabic);
            // Between two right characters the walk either substitutes or adds or leaves out
            // characters, so a stretch of x wrong and y missing characters costs max(x, y).
            qsizetype cost = 0;
            qsizetype wrong = 0;
            qsizetype missing = 0;
            QString spelled;
            for (const DictationSegment& segment : segments) {
                if (segment.mark == DictationMark::plain) {
                    // A plain segment closes the stretch. With two wrong and one missing character
                    // before it, one substitution and one excess character add 2, not 3. Two plain
                    // segments in a row add nothing.
                    cost += std::max(wrong, missing);
                    wrong = missing = 0;
                } else if (segment.mark == DictationMark::wrong) {
                    wrong += count(segment.text);
                } else {
                    // Strips the parentheses before counting: "(bc)" has four characters, and
                    // mid(1, 2) leaves "bc".
                    missing += count(segment.text.mid(1, segment.text.size() - 2));
                }
                if (segment.mark != DictationMark::missing)
                    spelled += segment.text;
            }
            // A stretch at the very end has no plain segment after it and would otherwise not be
            // counted.
            cost += std::max(wrong, missing);
            // Compared with case, so the segments must return what was typed and not the form's
            // spelling. The alphabets have no space, so no plain space from the form can get in.
            QCOMPARE(spelled, answerText);
            QCOMPARE(int(cost), editDistance(answer, form, same));
        }
    }

    void limit_data()
    {
        const QString atLimit(DictationAnswerDifference::maxCharacters, QLatin1Char('a'));
        const QString overLimit = atLimit + QLatin1Char('a');
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("aligned");
        // The spaces and the exclamation mark around the letters are there to show that an
        // unaligned answer comes back exactly as typed.
        QTest::newRow("answer over the limit") << QStringLiteral(" ") + overLimit + QStringLiteral("! ") << QStringLiteral("a.") << false;
        QTest::newRow("form over the limit") << QStringLiteral("b") << overLimit << false;
        QTest::newRow("both at the limit") << atLimit << atLimit.left(atLimit.size() - 1) + QLatin1Char('b') << true;
        // The answer is three characters longer than the limit and the form one, yet both are
        // aligned, since the limit is applied to what is left without punctuation.
        QTest::newRow("punctuation does not count") << atLimit + QStringLiteral("!?…") << QStringLiteral("b.") + atLimit.left(atLimit.size() - 1) << true;
    }
    void limit()
    {
        QFETCH(QString, answer);
        QFETCH(QString, form);
        QFETCH(bool, aligned);
        const QList<DictationSegment> segments = DictationAnswerDifference::diff(answer, form, false);
        // Above the limit the whole answer is one wrong segment and the whole form one missing
        // segment. Unlike in aligned output, a space stands before the parenthesis.
        const QList<DictationSegment> unaligned{{DictationMark::wrong, answer},
                                                {DictationMark::missing, QStringLiteral(" (") + form + QLatin1Char(')')}};
        // Works in both directions: an oversized pair must give exactly these two segments, and a
        // pair within the limit must not.
        QCOMPARE(segments == unaligned, !aligned);
        if (aligned) {
            QString shown;
            for (const DictationSegment& segment : segments) {
                if (segment.mark != DictationMark::missing)
                    shown += segment.text;
            }
            QCOMPARE(shown, answer);
        }
    }

    void feedback_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("form");

        QTest::newRow("nothing typed") << QString() << text("Hallo Welt.") << false << Outcome::noAnswer << QString();
        // An answer without a single letter counts as not given, so it is not marked as wrong.
        QTest::newRow("punctuation only") << text("?! …") << text("Hallo Welt.") << false << Outcome::noAnswer << QString();
        QTest::newRow("right, other case and punctuation") << text("ja ICH komme") << text("Ja, ich komme.") << false
                                                           << Outcome::correct << QString();
        QTest::newRow("right without the full stop") << text("Hallo Welt") << text("Hallo Welt.") << false << Outcome::correct << QString();
        QTest::newRow("right without vowel marks") << text("درّس المعلّم الطّلّاب") << text("دَرَّسَ المُعَلِّمُ الطُّلَّابَ") << true
                                                   << Outcome::correct << QString();
        // The form to compare with depends on how the answer starts. In the labelled rows it is
        // the full sentence if the answer opens with the sentence's first word, and otherwise the
        // sentence without number and speaker. So "3 Guten Tag" gets the full form, but "Anna
        // Guten Tag" against "3. Anna: ..." the short one.
        QTest::newRow("wrong, label typed") << text("Anna: Guten Tag") << text("Anna: Guten Morgen.") << false
                                            << Outcome::different << text("Anna: Guten Morgen.");
        QTest::newRow("wrong, only the label") << text("Anna") << text("Anna: Guten Morgen.") << false << Outcome::different
                                               << text("Anna: Guten Morgen.");
        QTest::newRow("wrong, label left out") << text("Guten Tag") << text(" Anna: Guten Morgen. ") << false
                                               << Outcome::different << text("Guten Morgen.");
        QTest::newRow("wrong, number typed") << text("3 Guten Tag") << text("3. Anna: Guten Morgen.") << false
                                             << Outcome::different << text("3. Anna: Guten Morgen.");
        QTest::newRow("wrong, number left out") << text("Anna Guten Tag") << text("3. Anna: Guten Morgen.") << false
                                                << Outcome::different << text("Guten Morgen.");
        QTest::newRow("ar wrong, label typed") << text("أحمد صباح الخير ب") << text("أحمد: صَبَاحُ الخَيْرِ") << true
                                               << Outcome::different << text("أحمد: صَبَاحُ الخَيْرِ");
        QTest::newRow("ar shadda left out") << text("درس المعلم الطلاب") << text("دَرَّسَ المُعَلِّمُ الطُّلَّابَ") << true
                                            << Outcome::different << text("دَرَّسَ المُعَلِّمُ الطُّلَّابَ");
    }
    void feedback()
    {
        QFETCH(QString, answer);
        QFETCH(QString, sentence);
        QFETCH(bool, arabic);
        QFETCH(Outcome, outcome);
        QFETCH(QString, form);
        const DictationAnswerDifference result = DictationAnswerDifference::of(answer, sentence, arabic);
        QCOMPARE(result.outcome, outcome);
        QCOMPARE(result.form, form);
        // Segments exist just for a different answer, and they must be those of the chosen form,
        // not of the raw sentence with its label or outer spaces.
        if (outcome == Outcome::different)
            QCOMPARE(result.segments, DictationAnswerDifference::diff(answer, form, arabic));
        else
            QVERIFY(result.segments.isEmpty());
    }
};

QTEST_MAIN(DictationDifferenceTest)
#include "tst_dictation_difference.moc"
