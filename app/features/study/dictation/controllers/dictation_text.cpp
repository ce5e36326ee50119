/*
 * Brings texts into forms that can be compared, and cuts them into characters for the answer
 * difference. Work on single characters is done on code points, so that a surrogate pair is judged
 * as one character, and the result is turned back into a `QString`. Arabic takes two routes to the
 * same tolerance for omitted marks: a regular expression for a whole text, and a direct match for
 * one prepared cluster. Both depend on vowel marks having been sorted beforehand.
 */
#include "features/study/dictation/controllers/dictation_text.h"

#include <QChar>

#include <algorithm>

namespace qv::dictation_text {

namespace {

// Runs of characters that are not word characters become one space; no space at either end.
std::u32string collapseToWords(std::u32string_view text, bool arabic)
{
    std::u32string out;
    out.reserve(text.size());
    bool gap = false;
    for (const char32_t c : text) {
        if (!isWordCharacter(c, arabic)) {
            gap = true;
            continue;
        }
        // A gap is written only when another word character follows, so neither end gets a space:
        // ", Hallo,  Welt!" becomes "Hallo Welt".
        if (gap && !out.empty())
            out.push_back(U' ');
        gap = false;
        out.push_back(c == enDash ? U'-' : c);
    }
    return out;
}

// Deletes a leading and a trailing run of hyphens, then the white space this uncovers.
std::u32string stripHyphens(std::u32string text)
{
    const auto first = text.find_first_not_of(U'-');
    // Nothing but hyphens, or no text at all. Past this point a non-hyphen exists, so the search
    // from the end must find one.
    if (first == std::u32string::npos)
        return {};
    text.erase(0, first);
    text.erase(text.find_last_not_of(U'-') + 1);
    const auto start = text.find_first_not_of(U' ');
    if (start == std::u32string::npos)
        return {};
    // Only the outermost run goes at each end: "- a -" becomes "a", but "- - a" keeps its second
    // hyphen and becomes "- a".
    return text.substr(start, text.find_last_not_of(U' ') - start + 1);
}

template <class Pred> QString trimBy(QStringView text, Pred drop)
{
    const std::u32string points = toCodePoints(text);
    std::size_t begin = 0;
    std::size_t end = points.size();
    while (begin < end && drop(points[begin]))
        ++begin;
    while (end > begin && drop(points[end - 1]))
        --end;
    return fromCodePoints(std::u32string_view(points).substr(begin, end - begin));
}

} // namespace

bool isWhiteSpace(char32_t c)
{
    return QChar::isSpace(c);
}

bool isVowelMark(char32_t c)
{
    return (c >= 0x064B && c <= 0x0652) || c == 0x0670;
}

bool isOptionalMark(char32_t c)
{
    return isVowelMark(c) && c != shadda;
}

bool isWordCharacter(char32_t c, bool arabic)
{
    // Vowel marks are combining marks, neither letters nor numbers; without the Arabic flag they
    // count as punctuation and would split a word.
    return QChar::isLetterOrNumber(c) || c == U'-' || c == enDash || (arabic && isVowelMark(c));
}

bool isSignificant(char32_t c, bool arabic)
{
    return isWordCharacter(c, arabic) || isWhiteSpace(c);
}

bool isEdgeFiller(char32_t c)
{
    return isWhiteSpace(c) || c == U'-' || c == enDash || c == emDash;
}

std::u32string toCodePoints(QStringView text)
{
    std::u32string out;
    out.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        // An unpaired surrogate is kept as a code point of its own, and the bound is tested before
        // the next unit is read.
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.push_back(QChar::surrogateToUcs4(unit, text[i + 1]));
            ++i;
        } else {
            out.push_back(unit.unicode());
        }
    }
    return out;
}

QString fromCodePoints(std::u32string_view text)
{
    return QString::fromUcs4(text.data(), qsizetype(text.size()));
}

QString composed(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

QString trimSpace(QStringView text)
{
    return trimBy(text, isWhiteSpace);
}

QString trimEdges(QStringView text)
{
    return trimBy(text, isEdgeFiller);
}

QString foldCase(const QString& text)
{
    QString lower = text.toLower();
    lower.replace(QChar(enDash), QLatin1Char('-'));
    return lower;
}

QString wordForm(const QString& text, bool arabic)
{
    return fromCodePoints(stripHyphens(collapseToWords(toCodePoints(text), arabic)));
}

QString withoutOptionalMarks(const QString& text)
{
    std::u32string points = toCodePoints(text);
    // The shadda stays, since it is not an optional mark.
    std::erase_if(points, isOptionalMark);
    return fromCodePoints(points);
}

QString orderedMarks(const QString& text)
{
    std::u32string points = toCodePoints(text);
    auto it = points.begin();
    while (it != points.end()) {
        const auto run = std::find_if_not(it, points.end(), isVowelMark);
        // Fatha and shadda typed in either order come out as U+064E, U+0651. Base characters keep
        // their places, because each run ends at the first character that is not a mark.
        std::sort(it, run);
        it = run == points.end() ? run : run + 1;
    }
    return fromCodePoints(points);
}

QString markedNormalize(const QString& text)
{
    // Composing comes first because it can merge or reorder code points. The flag is always true
    // here, or the marks would be turned into spaces.
    return wordForm(foldCase(orderedMarks(composed(text))), true);
}

QString literal(char32_t c)
{
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9'))
        return QString(QChar(char16_t(c)));
    // Escaping everything but ASCII letters and digits keeps punctuation from acting as pattern
    // syntax; a hyphen becomes \x{2d}.
    return QStringLiteral("\\x{%1}").arg(uint(c), 0, 16);
}

QString arabicPatternBody(const QString& text)
{
    QString pattern;
    // The pattern is lower-cased with sorted marks, so a text matched against it needs
    // `markedNormalize` too. A ba with fatha gives \x{628}\x{64e}?, while a shadda gets no "?" and
    // must be present.
    for (const char32_t c : toCodePoints(markedNormalize(text))) {
        pattern += literal(c);
        if (isOptionalMark(c))
            pattern += QLatin1Char('?');
    }
    return pattern;
}

QString arabicPattern(const QString& text)
{
    return QStringLiteral("\\A") + arabicPatternBody(text) + QStringLiteral("\\z");
}

// The spans cover the text without holes, and their offsets are valid only for the very text
// passed in. Ba, fatha, shadda, ta gives {0, 3} and {3, 1}. A mark at the very start opens a span,
// and marks right after it join that one.
std::vector<TextSpan> characterSpans(QStringView text, bool arabic)
{
    std::vector<TextSpan> spans;
    spans.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const qsizetype width = pair ? 2 : 1;
        // Vowel marks are in the BMP, so one unit tells them apart.
        if (arabic && !spans.empty() && isVowelMark(text[i].unicode()))
            spans.back().length += width;
        else
            spans.push_back({i, width});
        i += width;
    }
    return spans;
}

QStringList arabicClusters(const QString& text)
{
    QStringList clusters;
    for (const TextSpan& span : characterSpans(text, true))
        clusters.append(text.mid(span.begin, span.length));
    return clusters;
}

QString preparedCluster(const QString& cluster)
{
    // Marks are sorted because the match walks both clusters in order.
    return orderedMarks(foldCase(cluster));
}

bool clusterMatchesPrepared(std::u32string_view a, std::u32string_view e)
{
    // Greedy is exact here: optionality depends on the code point alone, so matching an equal
    // code point as early as possible never loses a match that skipping it would find.
    std::size_t i = 0;
    // For the answer ba, shadda against ba, fatha, shadda, the fatha is skipped as optional and
    // the shadda then matches. With the shadda missing from the answer the result is false.
    for (const char32_t c : e) {
        if (i < a.size() && a[i] == c)
            ++i;
        else if (!isOptionalMark(c))
            return false;
    }
    // Anything left over in the answer, such as a mark that the expected cluster lacks, makes the
    // match fail.
    return i == a.size();
}

} // namespace qv::dictation_text
