#include "features/study/dictation/controllers/dictation_answer_difference.h"

#include "features/study/dictation/controllers/dictation_text.h"
#include "features/study/dictation/controllers/sentence_dictation_controller.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace qv {

using namespace dictation_text;

namespace {

using Controller = SentenceDictationController;

// The characters of a text as spans of it, and which of them are significant.
struct Characters {
    QString text;
    std::vector<TextSpan> all;
    std::vector<std::size_t> significant; // indexes into `all`

    QStringView at(std::size_t index) const { return QStringView(text).mid(all[index].begin, all[index].length); }
    QStringView significantAt(std::size_t k) const { return at(significant[k]); }
};

Characters charactersOf(const QString& text, bool arabic)
{
    Characters chars{trimEdges(composed(text)), {}, {}};
    chars.all = characterSpans(chars.text, arabic);
    for (std::size_t k = 0; k < chars.all.size(); ++k) {
        const std::u32string points = toCodePoints(chars.at(k));
        if (std::any_of(points.begin(), points.end(), [arabic](char32_t c) { return isSignificant(c, arabic); }))
            chars.significant.push_back(k);
    }
    return chars;
}

// A key per significant character, equal for characters of equal `canonical` form, and the forms.
template <class Canonical>
std::vector<int> keysOf(const Characters& chars, QHash<QString, int>& ids, std::vector<QString>& forms,
                        Canonical canonical)
{
    QHash<QStringView, int> seen;
    std::vector<int> keys;
    keys.reserve(chars.significant.size());
    for (std::size_t k = 0; k < chars.significant.size(); ++k) {
        const QStringView view = chars.significantAt(k);
        auto known = seen.constFind(view);
        if (known == seen.constEnd()) {
            const QString form = canonical(view.toString());
            auto id = ids.constFind(form);
            if (id == ids.constEnd()) {
                id = ids.insert(form, int(forms.size()));
                forms.push_back(form);
            }
            known = seen.insert(view, *id);
        }
        keys.push_back(*known);
    }
    return keys;
}

bool isDash(QStringView c)
{
    return c == u"-" || c == u"\u2013";
}

bool isAllWhiteSpace(QStringView c)
{
    const std::u32string points = toCodePoints(c);
    return !points.empty() && std::all_of(points.begin(), points.end(), isWhiteSpace);
}

using Word = std::uint64_t;
constexpr std::size_t wordBits = 64;

std::size_t wordsFor(std::size_t bits)
{
    return (bits + wordBits - 1) / wordBits;
}

void setBit(Word* words, std::size_t bit)
{
    words[bit / wordBits] |= Word(1) << (bit % wordBits);
}

// Non-Arabic characters are equal when their keys are. Each key has the set of the form's
// reversed positions that hold it (bit m - 1 - j for position j).
struct KeyEquality {
    std::vector<int> answer;
    std::vector<int> form;
    std::size_t words = 0;
    std::vector<Word> positions;

    KeyEquality(std::vector<int> a, std::vector<int> e, std::size_t keyCount)
        : answer(std::move(a))
        , form(std::move(e))
        , words(wordsFor(form.size()))
        , positions(keyCount * words, 0)
    {
        for (std::size_t j = 0; j < form.size(); ++j)
            setBit(positions.data() + std::size_t(form[j]) * words, form.size() - 1 - j);
    }
    bool operator()(std::size_t i, std::size_t j) const { return answer[i] == form[j]; }
    const Word* matchesOf(std::size_t i) const { return positions.data() + std::size_t(answer[i]) * words; }
};

// Arabic characters match through a table of every pair of distinct answer and form characters:
// a letter typed without marks matches several different forms, so no key can stand for it.
struct TableEquality {
    std::vector<int> answer;
    std::vector<int> form;
    std::size_t columns = 0;
    std::vector<std::uint8_t> table;
    std::size_t words = 0;
    std::vector<Word> positions; // per distinct answer character

    TableEquality(std::vector<int> a, std::vector<int> e, const std::vector<QString>& answerForms,
                  const std::vector<QString>& formForms)
        : answer(std::move(a))
        , form(std::move(e))
        , columns(formForms.size())
        , table(answerForms.size() * columns, 0)
        , words(wordsFor(form.size()))
        , positions(answerForms.size() * words, 0)
    {
        std::vector<std::u32string> formPoints;
        formPoints.reserve(columns);
        for (const QString& f : formForms)
            formPoints.push_back(toCodePoints(f));
        for (std::size_t x = 0; x < answerForms.size(); ++x) {
            const std::u32string points = toCodePoints(answerForms[x]);
            for (std::size_t y = 0; y < columns; ++y) {
                // Neither first character is ever optional, so different ones never match.
                if (!points.empty() && !formPoints[y].empty() && points.front() != formPoints[y].front())
                    continue;
                table[x * columns + y] = clusterMatchesPrepared(points, formPoints[y]);
            }
            Word* bits = positions.data() + x * words; // no element when the form is empty
            for (std::size_t j = 0; j < form.size(); ++j) {
                if (table[x * columns + std::size_t(form[j])])
                    setBit(bits, form.size() - 1 - j);
            }
        }
    }
    bool operator()(std::size_t i, std::size_t j) const
    {
        return table[std::size_t(answer[i]) * columns + std::size_t(form[j])] != 0;
    }
    const Word* matchesOf(std::size_t i) const { return positions.data() + std::size_t(answer[i]) * words; }
};

// The edit distance D[i][j] between the answer from i and the form from j, and the walk through
// it into segments. D is computed bit-parallel, 64 form characters per machine word (Myers' block
// algorithm on the reversed texts), so that 2000 by 2000 characters take about a millisecond.
class Alignment {
public:
    Alignment(const Characters& answer, const Characters& form)
        : m_answer(answer)
        , m_form(form)
        , m_n(answer.significant.size())
        , m_m(form.significant.size())
        , m_words(wordsFor(m_m))
    {
    }

    template <class Equal> QList<DictationSegment> run(const Equal& equal)
    {
        fill(equal);
        walk(equal);
        return std::move(m_segments);
    }

private:
    // Column b holds C[a][b] for a = 0..m: the distance between the answer's last b characters and
    // the form's last a characters, so that D[i][j] = C[m - j][n - i]. A column is kept as its
    // vertical steps C[a][b] - C[a - 1][b], one bit each for +1 and -1 at bit a - 1. Column 0 is
    // C[a][0] = a, all +1; each row starts at C[0][b] = b, so one more answer character adds +1.
    template <class Equal> void fill(const Equal& equal)
    {
        m_plus.assign((m_n + 1) * m_words, ~Word(0));
        m_minus.assign((m_n + 1) * m_words, 0);
        m_before.assign((m_n + 1) * (m_words + 1), 0);
        sumSteps(0);
        for (std::size_t b = 1; b <= m_n; ++b) {
            const Word* matches = equal.matchesOf(m_n - b);
            // Pointers, not element references: with an empty form a column has no words at all.
            const Word* plusIn = m_plus.data() + (b - 1) * m_words;
            const Word* minusIn = m_minus.data() + (b - 1) * m_words;
            Word* plusOut = m_plus.data() + b * m_words;
            Word* minusOut = m_minus.data() + b * m_words;
            int carry = 1; // the horizontal step entering the word from below
            for (std::size_t w = 0; w < m_words; ++w) {
                const Word pv = plusIn[w];
                const Word mv = minusIn[w];
                const Word negative = carry < 0 ? 1 : 0;
                const Word positive = carry > 0 ? 1 : 0;
                const Word xv = matches[w] | mv;
                const Word eq = matches[w] | negative;
                const Word xh = (((eq & pv) + pv) ^ pv) | eq;
                const Word ph = mv | ~(xh | pv);
                const Word mh = pv & xh;
                carry = int(ph >> (wordBits - 1)) - int(mh >> (wordBits - 1));
                const Word phIn = (ph << 1) | positive;
                const Word mhIn = (mh << 1) | negative;
                plusOut[w] = mhIn | ~(xv | phIn);
                minusOut[w] = phIn & xv;
            }
            sumSteps(b);
        }
    }

    // The sum of the steps before each word of column b, for `d`.
    void sumSteps(std::size_t b)
    {
        std::int32_t sum = 0;
        for (std::size_t w = 0; w < m_words; ++w) {
            m_before[b * (m_words + 1) + w] = sum;
            sum += std::popcount(m_plus[b * m_words + w]) - std::popcount(m_minus[b * m_words + w]);
        }
        m_before[b * (m_words + 1) + m_words] = sum;
    }

    int d(std::size_t i, std::size_t j) const
    {
        const std::size_t b = m_n - i;
        const std::size_t a = m_m - j;
        const std::size_t w = a / wordBits;
        int value = int(b) + m_before[b * (m_words + 1) + w];
        if (const std::size_t bits = a % wordBits) {
            const Word mask = (Word(1) << bits) - 1;
            value += std::popcount(m_plus[b * m_words + w] & mask) - std::popcount(m_minus[b * m_words + w] & mask);
        }
        return value;
    }

    template <class Equal> void walk(const Equal& equal)
    {
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < m_n || j < m_m) {
            if (i < m_n && j < m_m && equal(i, j)) {
                take(i++, DictationMark::plain);
                ++j;
            } else if (i < m_n && j < m_m && substitutes(i, j)) {
                take(i++, DictationMark::wrong);
                m_pending += m_form.significantAt(j++);
            } else if (i < m_n && d(i, j) == d(i + 1, j) + 1) {
                take(i++, DictationMark::wrong);
            } else {
                if (i < m_n)
                    showAnswerUpTo(m_answer.significant[i]);
                m_pending += m_form.significantAt(j++);
            }
        }
        showAnswerUpTo(m_answer.all.size());
        flush();
    }

    // A hyphen typed for a space, or a substitution strictly better than both other steps.
    bool substitutes(std::size_t i, std::size_t j) const
    {
        if (isDash(m_answer.significantAt(i)) && isAllWhiteSpace(m_form.significantAt(j)))
            return true;
        const int diagonal = d(i + 1, j + 1);
        return d(i, j) == diagonal + 1 && diagonal < d(i + 1, j) && diagonal < d(i, j + 1);
    }

    void take(std::size_t i, DictationMark mark)
    {
        const std::size_t position = m_answer.significant[i];
        showAnswerUpTo(position);
        add(mark, m_answer.at(position));
        m_read = position + 1;
    }

    // The answer's punctuation before `position`, shown plain.
    void showAnswerUpTo(std::size_t position)
    {
        for (; m_read < position; ++m_read)
            add(DictationMark::plain, m_answer.at(m_read));
    }

    void add(DictationMark mark, QStringView text)
    {
        flush();
        if (m_extendable && m_segments.last().mark == mark) {
            m_segments.last().text += text;
            return;
        }
        m_segments.append({mark, text.toString()});
        m_extendable = true;
    }

    void flush()
    {
        if (m_pending.isEmpty())
            return;
        const QString trimmed = trimSpace(m_pending);
        if (trimmed.isEmpty()) {
            m_segments.append({DictationMark::missing, QStringLiteral("(空格)")});
        } else {
            const std::u32string points = toCodePoints(m_pending);
            if (isWhiteSpace(points.front()))
                m_segments.append({DictationMark::plain, QStringLiteral(" ")});
            m_segments.append({DictationMark::missing, QLatin1Char('(') + trimmed + QLatin1Char(')')});
            if (isWhiteSpace(points.back()))
                m_segments.append({DictationMark::plain, QStringLiteral(" ")});
        }
        m_pending.clear();
        m_extendable = false;
    }

    const Characters& m_answer;
    const Characters& m_form;
    const std::size_t m_n;
    const std::size_t m_m;
    const std::size_t m_words;
    std::vector<Word> m_plus;
    std::vector<Word> m_minus;
    std::vector<std::int32_t> m_before;
    QList<DictationSegment> m_segments;
    QString m_pending;
    std::size_t m_read = 0;
    bool m_extendable = false; // the last segment is a run of answer characters
};

} // namespace

DictationAnswerDifference DictationAnswerDifference::of(const QString& answer, const QString& sentence, bool arabic)
{
    const QString typed = Controller::normalize(answer, arabic);
    if (typed.isEmpty())
        return {Outcome::noAnswer, {}, {}};
    if (Controller::isCorrect(answer, sentence, arabic))
        return {Outcome::correct, {}, {}};
    QString form = Controller::expectedForAnswer(answer, sentence, arabic);
    const QString whole = trimSpace(sentence);
    // A learner who typed the label or the number is compared with the whole line.
    if (form != whole && whole.endsWith(form)) {
        const QString prefix = Controller::normalize(whole.left(whole.size() - form.size()), arabic);
        if (!prefix.isEmpty() && (typed == prefix || typed.startsWith(prefix + QLatin1Char(' '))))
            form = whole;
    }
    QList<DictationSegment> segments = diff(answer, form, arabic);
    return {Outcome::different, std::move(form), std::move(segments)};
}

QList<DictationSegment> DictationAnswerDifference::diff(const QString& answer, const QString& form, bool arabic)
{
    const Characters typed = charactersOf(answer, arabic);
    const Characters expected = charactersOf(form, arabic);
    if (qsizetype(typed.significant.size()) > maxCharacters || qsizetype(expected.significant.size()) > maxCharacters)
        return {{DictationMark::wrong, answer}, {DictationMark::missing, QStringLiteral(" (") + form + QLatin1Char(')')}};

    Alignment alignment(typed, expected);
    if (!arabic) {
        QHash<QString, int> ids;
        std::vector<QString> forms;
        std::vector<int> a = keysOf(typed, ids, forms, foldCase);
        std::vector<int> e = keysOf(expected, ids, forms, foldCase);
        return alignment.run(KeyEquality(std::move(a), std::move(e), forms.size()));
    }
    QHash<QString, int> answerIds;
    QHash<QString, int> formIds;
    std::vector<QString> answerForms;
    std::vector<QString> formForms;
    std::vector<int> a = keysOf(typed, answerIds, answerForms, preparedCluster);
    std::vector<int> e = keysOf(expected, formIds, formForms, preparedCluster);
    return alignment.run(TableEquality(std::move(a), std::move(e), answerForms, formForms));
}

} // namespace qv
