#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <string>
#include <string_view>
#include <vector>

// The character classes and text operations behind dictation checking and the answer difference.
// Every rule about white space, punctuation and Arabic vowel marks is decided here and only here.
namespace qv::dictation_text {

inline constexpr char32_t shadda = 0x0651;
inline constexpr char32_t enDash = 0x2013;
inline constexpr char32_t emDash = 0x2014;

// Unicode White_Space: the separators (Z categories) and tab, line feed, vertical tab, form feed,
// carriage return and next line.
bool isWhiteSpace(char32_t c);
// Fathatan to sukun (U+064B..U+0652) and the superscript alef (U+0670).
bool isVowelMark(char32_t c);
// A vowel mark that the learner may leave out: every one but the shadda.
bool isOptionalMark(char32_t c);
// A character that takes part in a comparison: a letter (L), a number (N), "-", "–", and for
// Arabic a vowel mark. Everything else is punctuation.
bool isWordCharacter(char32_t c, bool arabic);
// A character of the answer difference counts when it holds a word character or white space.
bool isSignificant(char32_t c, bool arabic);
// What is cut from both ends of a text before it is compared: white space, "-", "–", "—".
bool isEdgeFiller(char32_t c);

std::u32string toCodePoints(QStringView text);
QString fromCodePoints(std::u32string_view text);

// Canonically composed (NFC), so that a decomposed accent or hamza compares like the composed one.
QString composed(const QString& text);
// Without leading and trailing white space.
QString trimSpace(QStringView text);
// Without the leading and trailing runs of white space and dashes.
QString trimEdges(QStringView text);
// Lower case (the language-independent full mapping) with the en dash made a hyphen.
QString foldCase(const QString& text);
// Runs of characters other than word characters made one space, then a leading and a trailing run
// of hyphens removed and the text trimmed.
QString wordForm(const QString& text, bool arabic);
// The text without its optional marks.
QString withoutOptionalMarks(const QString& text);

// Each run of vowel marks sorted by code value, so that marks typed in another order compare equal.
QString orderedMarks(const QString& text);
// The comparison form of Arabic text that keeps every vowel mark.
QString markedNormalize(const QString& text);
// The pattern of `text` without anchors: its marked comparison form, code point by code point,
// with every optional mark optional.
QString arabicPatternBody(const QString& text);
// `arabicPatternBody` anchored at both ends.
QString arabicPattern(const QString& text);
// A regular-expression literal of one code point.
QString literal(char32_t c);

// One character of a text, in UTF-16 units.
struct TextSpan {
    qsizetype begin = 0;
    qsizetype length = 0;
};
// The characters of `text`: code points, or with `arabic` clusters of a base character and the
// vowel marks that follow it (a leading run of marks is a cluster of its own).
std::vector<TextSpan> characterSpans(QStringView text, bool arabic);
QStringList arabicClusters(const QString& text);
// A cluster lower-cased, en dash made a hyphen and marks ordered, ready for `clusterMatchesPrepared`.
QString preparedCluster(const QString& cluster);
// True when `answer` equals `expected` with some of its optional marks left out (both prepared).
bool clusterMatchesPrepared(std::u32string_view answer, std::u32string_view expected);

} // namespace qv::dictation_text
