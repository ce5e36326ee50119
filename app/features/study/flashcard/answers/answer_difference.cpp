/*
 * Aligns a typed answer with the closest accepted one and renders the differences as rich text.
 * answerDifference fills one DistanceTable per accepted answer, takes the distance from its last
 * cell and has walkBack trace a cheapest path from there to the start. The smallest distance wins,
 * and more matched characters break a tie. differenceHtml turns the chosen pieces into escaped
 * text with marked spans, which wrongAnswerFeedback puts behind its label. The one table is
 * refilled for each answer, so it must be walked before the next fill.
 */
#include "features/study/flashcard/answers/answer_difference.h"

#include "features/study/flashcard/answers/accepted_answers.h"
#include "features/study/flashcard/answers/answer_matching.h"
#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/flashcard/models/flashcard.h"
#include "features/study/flashcard/models/study_word.h"

#include <QColor>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv::answers {

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t kShownBlank = u'␣';

// The code points of a text and where each starts; a lone surrogate counts as one character.
struct CodePoints {
    std::vector<char32_t> points;
    std::vector<qsizetype> starts; // one more than points: the end of the text last

    explicit CodePoints(const QString& text)
    {
        const qsizetype size = text.size();
        points.reserve(std::size_t(size));
        starts.reserve(std::size_t(size) + 1);
        for (qsizetype i = 0; i < size;) {
            starts.push_back(i);
            const QChar c = text.at(i);
            if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
                points.push_back(QChar::surrogateToUcs4(c, text.at(i + 1)));
                i += 2;
            } else {
                points.push_back(c.unicode());
                ++i;
            }
        }
        starts.push_back(size);
    }
};

// Agrees with the size of CodePoints::points but builds no vectors, so the length limit can be
// tested first. A low surrogate goes uncounted only right after a high one.
qsizetype codePointCount(const QString& text)
{
    qsizetype count = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++count;
    }
    return count;
}

QString shownMarked(QString text, bool dark)
{
    if (dark)
        text.replace(u' ', QChar(kShownBlank));
    return text;
}

struct Alignment {
    QList<DifferencePiece> pieces;
    int distance = 0;
    int matched = 0;
};

// The edit-distance table D of one answer (rows i) against the typed text (columns j), kept as the
// differences between neighbouring cells: one bit-parallel pass per answer character over the
// whole typed text, so that the longest texts stay far below a frame. Bit j - 1 of a row's vectors
// stands for column j.
class DistanceTable {
public:
    // The word count comes first, as the later sizes depend on it. The extra word gives even an
    // empty typed text one word, and 64 characters take two. At the limit of 512 by 512 code
    // points each of the four tables holds 513 rows of 9 words.
    void fill(const std::vector<char32_t>& answer, const std::vector<char32_t>& typed)
    {
        m_words = typed.size() / 64 + 1;
        buildMatches(typed);
        const std::size_t cells = (answer.size() + 1) * m_words;
        m_leftPlus.assign(cells, 0);
        m_leftMinus.assign(cells, 0);
        m_upPlus.assign(cells, 0);
        m_upMinus.assign(cells, 0);
        // The first row counts up: every step to the right costs one.
        std::fill_n(m_leftPlus.begin(), m_words, ~std::uint64_t(0));
        for (std::size_t i = 1; i <= answer.size(); ++i)
            step(i, matchesOf(answer[i - 1]));
    }

    // Starts from D[i][0] = i and adds the steps to the right: the +1 bits less the -1 bits. For j
    // = 70 that is all of word 0 and the low 6 bits of word 1.
    int at(std::size_t i, std::size_t j) const
    {
        const std::uint64_t* plus = m_leftPlus.data() + i * m_words;
        const std::uint64_t* minus = m_leftMinus.data() + i * m_words;
        int value = int(i);
        const std::size_t full = j / 64;
        for (std::size_t w = 0; w < full; ++w)
            value += std::popcount(plus[w]) - std::popcount(minus[w]);
        if (const std::size_t rest = j % 64) {
            const std::uint64_t mask = (std::uint64_t(1) << rest) - 1;
            value += std::popcount(plus[full] & mask) - std::popcount(minus[full] & mask);
        }
        return value;
    }

    // D[i][j] - D[i][j - 1], for j >= 1.
    int leftStep(std::size_t i, std::size_t j) const { return delta(m_leftPlus, m_leftMinus, i, j); }
    // D[i][j] - D[i - 1][j], for i >= 1.
    int upStep(std::size_t i, std::size_t j) const { return j == 0 ? 1 : delta(m_upPlus, m_upMinus, i, j); }

private:
    int delta(const std::vector<std::uint64_t>& plus, const std::vector<std::uint64_t>& minus, std::size_t i,
              std::size_t j) const
    {
        // Column 65 is bit 0 of word 1. Column 0 has no bit and j - 1 would wrap around, so upStep
        // answers it without coming here.
        const std::size_t word = i * m_words + (j - 1) / 64;
        const unsigned bit = unsigned((j - 1) % 64);
        return int((plus[word] >> bit) & 1) - int((minus[word] >> bit) & 1);
    }

    // For each character of the typed text, the columns that hold it.
    void buildMatches(const std::vector<char32_t>& typed)
    {
        m_characters = typed;
        std::sort(m_characters.begin(), m_characters.end());
        m_characters.erase(std::unique(m_characters.begin(), m_characters.end()), m_characters.end());
        m_matches.assign(m_characters.size() * m_words, 0);
        for (std::size_t j = 0; j < typed.size(); ++j) {
            const std::size_t k = std::size_t(
                std::lower_bound(m_characters.begin(), m_characters.end(), typed[j]) - m_characters.begin());
            m_matches[k * m_words + j / 64] |= std::uint64_t(1) << (j % 64);
        }
        m_none.assign(m_words, 0);
    }

    // A character the typed text lacks gets a row of zeros, so step needs no special case. The
    // pointer holds until the next fill.
    const std::uint64_t* matchesOf(char32_t c) const
    {
        const auto found = std::lower_bound(m_characters.begin(), m_characters.end(), c);
        if (found == m_characters.end() || *found != c)
            return m_none.data();
        return m_matches.data() + std::size_t(found - m_characters.begin()) * m_words;
    }

    // Row i from row i - 1, the vectors taken as one long number (carries and shifts cross words).
    void step(std::size_t i, const std::uint64_t* eq)
    {
        // For the answer "a" and the typed text "ab", row 0 is all plus bits and eq is binary 01.
        // The addition makes xh all ones, so both up steps are -1. The new left vectors get a
        // minus at column 1 and a plus at column 2, which gives D[1][1] = 0 and D[1][2] = 1.
        const std::uint64_t* pvIn = m_leftPlus.data() + (i - 1) * m_words;
        const std::uint64_t* mvIn = m_leftMinus.data() + (i - 1) * m_words;
        std::uint64_t* pvOut = m_leftPlus.data() + i * m_words;
        std::uint64_t* mvOut = m_leftMinus.data() + i * m_words;
        std::uint64_t* phOut = m_upPlus.data() + i * m_words;
        std::uint64_t* mhOut = m_upMinus.data() + i * m_words;
        std::uint64_t carry = 0;
        std::uint64_t plusIn = 1; // D[i][0] - D[i - 1][0] is one
        std::uint64_t minusIn = 0;
        for (std::size_t w = 0; w < m_words; ++w) {
            const std::uint64_t pv = pvIn[w];
            const std::uint64_t mv = mvIn[w];
            const std::uint64_t e = eq[w];
            const std::uint64_t xv = e | mv;
            const std::uint64_t masked = e & pv;
            // The addition carries a match upwards through a run of plus bits. A sum that wraps is
            // smaller than its operand, which reveals the carry for the next word; at most one of
            // the two additions can wrap.
            const std::uint64_t partial = masked + pv;
            const std::uint64_t sum = partial + carry;
            carry = std::uint64_t(partial < masked) | std::uint64_t(sum < partial);
            const std::uint64_t xh = (sum ^ pv) | e;
            std::uint64_t ph = mv | ~(xh | pv);
            std::uint64_t mh = pv & xh;
            // Stored before the shift, while bit j - 1 still stands for column j, as delta reads
            // it. The shift below sets the step of column j - 1 beside column j, with bit 63
            // passing into the next word.
            phOut[w] = ph;
            mhOut[w] = mh;
            const std::uint64_t plusOut = ph >> 63;
            const std::uint64_t minusOut = mh >> 63;
            ph = (ph << 1) | plusIn;
            mh = (mh << 1) | minusIn;
            plusIn = plusOut;
            minusIn = minusOut;
            pvOut[w] = mh | ~(xv | ph);
            mvOut[w] = ph & xv;
        }
    }

    std::size_t m_words = 1;
    std::vector<char32_t> m_characters;
    std::vector<std::uint64_t> m_matches;
    std::vector<std::uint64_t> m_none;
    std::vector<std::uint64_t> m_leftPlus, m_leftMinus; // D[i][j] - D[i][j - 1] is +1 or -1
    std::vector<std::uint64_t> m_upPlus, m_upMinus;     // D[i][j] - D[i - 1][j] is +1 or -1
};

Alignment walkBack(const DistanceTable& d, const std::vector<char32_t>& answer, const CodePoints& typed,
                   const QString& text, bool dark)
{
    const std::size_t n = answer.size();
    const std::size_t m = typed.points.size();
    Alignment result;
    result.distance = d.at(n, m);
    result.pieces.reserve(qsizetype(n + m));
    const auto typedChar = [&](std::size_t j) {
        const qsizetype start = typed.starts[j - 1];
        return text.mid(start, typed.starts[j] - start);
    };
    // The walk keeps its cell value by single steps, so the full sum of at() is needed just once.
    // For the answer "rot" and the typed "rt", t matches, o is missing and r matches: distance 1,
    // 2 matched.
    std::size_t i = n;
    std::size_t j = m;
    int here = result.distance; // D[i][j]
    while (i > 0 || j > 0) {
        const int up = i > 0 ? here - d.upStep(i, j) : 0;                // D[i - 1][j]
        const int diagonal = i > 0 && j > 0 ? up - d.leftStep(i - 1, j) : 0; // D[i - 1][j - 1]
        // The order of the branches chooses between equally cheap paths: a match first, then a
        // wrong character, then a missing one, an extra one last.
        if (i > 0 && j > 0 && answer[i - 1] == typed.points[j - 1] && here == diagonal) {
            result.pieces.append({typedChar(j), false});
            ++result.matched;
            --i;
            --j;
            here = diagonal;
        } else if (i > 0 && j > 0 && here == diagonal + 1) {
            result.pieces.append({shownMarked(typedChar(j), dark), true});
            --i;
            --j;
            here = diagonal;
        } else if (i > 0 && here == up + 1) {
            // j == m holds until the walk has used a typed character, so in the light theme "cat"
            // for "cats" ends in a marked "…", while "rt" for "rot" gets a marked blank in the
            // middle.
            const QString placeholder = dark ? QString(QChar(kShownBlank)) : j == m ? u"…"_s : u" "_s;
            result.pieces.append({placeholder, true});
            --i;
            here = up;
        } else {
            // Here j is above 0, because in column 0 each cell is one more than the cell above and
            // the branch before takes it. The step must be read before j moves.
            result.pieces.append({shownMarked(typedChar(j), dark), true});
            here -= d.leftStep(i, j);
            --j;
        }
    }
    std::reverse(result.pieces.begin(), result.pieces.end());
    return result;
}

} // namespace

QList<DifferencePiece> answerDifference(const QString& typed, const QStringList& answers, bool dark)
{
    // The result when nothing can be aligned: the typed text is over the limit, or the list holds
    // no answer within it.
    QList<DifferencePiece> whole{{shownMarked(typed, dark), true}};
    if (codePointCount(typed) > kDifferenceLimit)
        return whole;
    const CodePoints typedPoints(typed);
    DistanceTable table;
    std::optional<Alignment> best;
    for (const QString& answer : answers) {
        if (codePointCount(answer) > kDifferenceLimit)
            continue;
        const CodePoints answerPoints(answer);
        table.fill(answerPoints.points, typedPoints.points);
        const int distance = table.at(answerPoints.points.size(), typedPoints.points.size());
        // A farther answer cannot win, so its walk is skipped; an equally close one needs the walk
        // for its matched count. On a full tie the earlier answer stays.
        if (best && distance > best->distance)
            continue;
        Alignment alignment = walkBack(table, answerPoints.points, typedPoints, typed, dark);
        if (!best || alignment.distance < best->distance
            || (alignment.distance == best->distance && alignment.matched > best->matched))
            best = std::move(alignment);
    }
    return best ? best->pieces : whole;
}

QString differenceHtml(const QList<DifferencePiece>& pieces, bool dark)
{
    const QString markedStyle = dark ? u"background-color:#fce4ec; color:#b71c1c; font-weight:bold;"_s
                                     : u"background-color:#f8bbd0;"_s;
    QString html;
    // The inner loop takes at least one piece, as the first one fits its own flag, so the outer
    // loop needs no step. A plain "a" with marked "b" and "c" gives "a" and a single span around
    // "bc".
    for (qsizetype k = 0; k < pieces.size();) {
        const bool marked = pieces.at(k).marked;
        QString run;
        for (; k < pieces.size() && pieces.at(k).marked == marked; ++k)
            run += pieces.at(k).text;
        if (marked)
            html += u"<span style=\""_s + markedStyle + u"\">"_s + run.toHtmlEscaped() + u"</span>"_s;
        else
            html += run.toHtmlEscaped();
    }
    return html;
}

QList<DifferencePiece> wrongAnswerDifference(const Flashcard* card, const StudyWord& word, const QString& answer,
                                             bool dark)
{
    // The frame goes on before aligning; otherwise "schnellst" against "am schnellsten" would show
    // five missing characters that the field itself supplies.
    return answerDifference(matchedForm(card, answer), answers(card, word), dark);
}

QString wrongAnswerFeedback(const Flashcard* card, const StudyWord& word, const QString& answer, const QColor& colour,
                            bool dark)
{
    const QString lineColour = dark ? u"#ffffff"_s : colour.name();
    // The pre-wrap style keeps runs of blanks and the blank placeholders from collapsing.
    return u"<span style=\"white-space:pre-wrap; color:"_s + lineColour + u"\">您的答案："_s
        + differenceHtml(wrongAnswerDifference(card, word, answer, dark), dark) + u"</span>"_s;
}

bool showsWrongAnswerFeedback(const Flashcard* card, bool answered, bool correct, bool hideAnswerFeedBack,
                              const QString& answer)
{
    return answered && !correct && !conjugation(card) && !genderCard(card) && !multiCard(card) && !hideAnswerFeedBack
        && !answer.trimmed().isEmpty();
}

} // namespace qv::answers
