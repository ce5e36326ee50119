/*
 * Decides how a card is laid out: whether its type is supported, which category label it carries,
 * which way its fields read and whether the character keyboard appears. It also defines the
 * keyboard's keys and their effect on a field. The key strings link the two halves: applyKey
 * treats "Delete", "Space" and "¨" as commands and inserts other strings literally. The functions
 * keep no state beyond constant tables and patterns built on first use, so the caller has to store
 * the field state that applyKey returns.
 */
#include "features/study/flashcard/answers/flashcard_layout_rules.h"

#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/flashcard/models/flashcard.h"
#include "features/study/page/models/study_task.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace qv::answers {

namespace {

// Holds the labels that depend on the type alone. "meaningChinese", "word" and "phrase" are absent
// because their labels also need the language letter, which reviewCategoryLabel adds.
const QHash<QString, QString>& categoryLabels()
{
    static const QHash<QString, QString> labels{
        {u"pluralWithMark"_s, u"复数"_s},
        {u"custom"_s, u"填空"_s},
        {u"single"_s, u"其他II"_s},
        {u"array"_s, u"多空"_s},
        {u"multi"_s, u"单选"_s},
        {u"recordWord"_s, u"发音练习"_s},
        {u"pastParticiple"_s, u"过去分词"_s},
        {u"isSeparable"_s, u"是否可分"_s},
        {u"imperativ"_s, u"命令式变位"_s},
        {u"auxiliaryVerb"_s, u"现在完成时助动词"_s},
        {u"gender"_s, u"阴阳中性"_s},
        {u"plural"_s, u"复数"_s},
        {u"dictation"_s, u"听写"_s},
        {u"dictationPlural"_s, u"听写复数"_s},
        {u"dictationThirdPersonPresentTense"_s, u"听写单数第三人称"_s},
        {u"dictationPastTense"_s, u"听写过去式"_s},
        {u"dictationPastParticiple"_s, u"听写过去分词"_s},
        {u"dictationPresentParticiple"_s, u"听写现在分词"_s},
        {u"dictationChinese"_s, u"听译"_s},
        {u"pastTense"_s, u"过去式"_s},
        {u"presentTenseConjugation"_s, u"一般现在时变位"_s},
        {u"pastTenseConjugation"_s, u"一般过去时变位"_s},
        {u"konjunktivI"_s, u"第一虚拟式变位"_s},
        {u"konjunktivII"_s, u"第二虚拟式变位"_s},
        {u"comparativ"_s, u"比较级"_s},
        {u"superlativ"_s, u"最高级"_s},
        {u"feminine"_s, u"阴性形式"_s},
        {u"pastTenseIndicativeConjugation"_s, u"过去时变位"_s},
        {u"presentTenseIndicativeConjugation"_s, u"主格现在时变位"_s},
        {u"presentTenseJussiveConjugation"_s, u"切格现在时变位"_s},
        {u"presentTenseSubjunctiveConjugation"_s, u"宾格现在时变位"_s},
        {u"imperativeConjugation"_s, u"命令式变位"_s},
        {u"activeParticiple"_s, u"主动名词"_s},
        {u"passiveParticiple"_s, u"被动名词"_s},
        {u"masdar"_s, u"动名词"_s},
        {u"meaningChineseFromPresentVerb"_s, u"现在时阿译汉"_s},
        {u"meaningChineseFromPastVerb"_s, u"过去时阿译汉"_s},
        {u"meaningChineseFromMasdar"_s, u"动名词阿译汉"_s},
        {u"wordPresentVerb"_s, u"现在时汉译阿"_s},
        {u"wordPastVerb"_s, u"过去时汉译阿"_s},
        {u"wordMasdar"_s, u"动名词汉译阿"_s},
        {u"Akk"_s, u"第四格"_s},
        {u"Dat"_s, u"第三格"_s},
        {u"Gen"_s, u"第二格"_s},
    };
    return labels;
}

// Looked up with value(), so a language missing here gives an empty string. Callers use that
// emptiness to choose their fallback text.
const QHash<QString, QString>& languageLetters()
{
    static const QHash<QString, QString> letters{{u"German"_s, u"德"_s},  {u"Arabic"_s, u"阿"_s},
                                                 {u"English"_s, u"英"_s}, {u"French"_s, u"法"_s},
                                                 {u"Spanish"_s, u"西"_s}, {u"Japanese"_s, u"日"_s},
                                                 {u"Uyghur"_s, u"维"_s}};
    return letters;
}

// Takes a braced list of any length and matches through typeIs, so a null card or one without a
// type matches nothing.
bool typeOneOf(const Flashcard* card, std::initializer_list<std::string_view> types)
{
    for (const std::string_view type : types) {
        if (typeIs(card, type))
            return true;
    }
    return false;
}

// Splits a row written as one string into its keys. The space is the separator and cannot be a key
// itself, which is why the space key is carried by the word "Space".
QStringList keys(const QString& row) { return row.split(u' ', Qt::SkipEmptyParts); }

} // namespace

bool supportedCardType(const Flashcard* card)
{
    if (!card)
        return false;
    // A union of the kind tests plus the types they leave out. A new card type has to be reached
    // by one of these terms before it counts as supported.
    return customCard(card) || multiCard(card) || conjugation(card) || markedPlural(card) || arabicVerbCard(card) ||
           verbMeaning(card) || arabicParticipleCard(card) || formDictationField(card) || reverseVerb(card) ||
           grammarText(card) || grammarChoice(card) ||
           typeOneOf(card, {"meaningChinese", "word", "dictation", "dictationChinese", "gender", "plural",
                            "pluralFeminine", "feminine"});
}

QString reviewCategoryLabel(const ReviewFlashcardTask& task)
{
    const Flashcard card = task.card();
    const QString letter = languageLetters().value(card.language().value_or(QString()));
    const QString type = card.type().value_or(QString());
    QString label;
    // The direction of translation decides where the letter goes: a German "meaningChinese" card
    // gives "德译汉" and a German "word" card gives "汉译德". If the language has no letter, these types
    // fall through to the table, which has no entry for them, and the result is "当前类型".
    if (type == u"meaningChinese"_s && !letter.isEmpty())
        label = letter + u"译汉"_s;
    else if ((type == u"word"_s || type == u"phrase"_s) && !letter.isEmpty())
        label = u"汉译"_s + letter;
    else
        label = categoryLabels().value(type);
    return label.isEmpty() ? u"当前类型"_s : u"“"_s + label + u"”类"_s;
}

QString languageAbbreviation(const std::optional<QString>& language)
{
    const QString letter = languageLetters().value(language.value_or(QString()));
    return letter.isEmpty() ? u"外语"_s : letter;
}

bool answerRightToLeft(const Flashcard* card)
{
    // The excluded types are the ones that ask for a meaning in Chinese, so their answers read
    // left to right although the card's language is Arabic.
    return languageIs(card, "Arabic") && !typeIs(card, "dictationChinese") && !verbMeaning(card) &&
           !typeIs(card, "meaningChinese");
}

bool rowRightToLeft(const Flashcard* card, const QStringList& rowAnswers)
{
    if (arrayCard(card)) {
        // The pattern is compiled once and matches a character from U+0600 to U+06FF anywhere in
        // the answer, not just at its start.
        static const QRegularExpression arabic(u"[\\x{0600}-\\x{06FF}]"_s);
        // The emptiness test must come first because front() needs an element. A row without
        // answers reads left to right.
        return !rowAnswers.isEmpty() && arabic.match(rowAnswers.front()).hasMatch();
    }
    return languageIs(card, "Arabic");
}

bool multiLineAnswer(const Flashcard* card) { return customCard(card); }

bool wordFormFeedbackAudio(const Flashcard* card)
{
    return typeOneOf(card, {"plural", "feminine", "pluralFeminine", "pastParticiple", "pastTense", "comparativ",
                            "superlativ"});
}

bool multiPronunciation(const Flashcard* card)
{
    // Underline cards do not qualify, since the exact type "multi" is required. A null card also
    // leaves here because typeIs is false for it, which makes the use of card below valid.
    if (!typeIs(card, "multi") || !(languageIs(card, "German") || languageIs(card, "French")))
        return false;
    // The question counts as one about sound when it mentions a vowel, pronunciation or a
    // consonant in Chinese.
    static const QRegularExpression asks(u"元音|发音|辅音"_s);
    return asks.match(card->question().value_or(QString())).hasMatch();
}

// The strings are both the key captions and the values applyKey understands, so renaming "Delete",
// "Space" or "¨" here must be matched there. The language is compared exactly, and an empty result
// also keeps showCharacterKeyboard from showing the keyboard.
QList<QStringList> keyboardLayout(const QString& language)
{
    if (language == u"German"_s)
        return {keys(u"¨ ä ö ü à é ê"_s), keys(u"ß Ä Ö Ü À É Ê"_s)};
    if (language == u"Spanish"_s)
        return {keys(u"¿ á é í ó ú ü ñ"_s), keys(u"¡ Á É Í Ó Ú Ü Ñ"_s)};
    if (language == u"French"_s)
        return {keys(u"ç à â é ê è ë î ï œ ô û ù"_s), keys(u"Ç À Â É Ê È Ë Î Ï Œ Ô Û Ù"_s)};
    if (language == u"English"_s)
        return {keys(u"É é ï"_s)};
    // The last row is built as a list instead of a split string. Its first eight keys are single
    // combining marks given by code point, followed by punctuation and the two named command keys.
    if (language == u"Arabic"_s)
        return {keys(u"ذ ض ص ث ق ف غ ع ه خ ح ج د"_s), keys(u"ش س ي ب ل ا ت ن م ك ط"_s),
                keys(u"ئ ء ؤ ر ى آ أ إ ة و ز ظ"_s),
                {QString(QChar(0x0651)), QString(QChar(0x064E)), QString(QChar(0x064B)), QString(QChar(0x064F)),
                 QString(QChar(0x064C)), QString(QChar(0x0650)), QString(QChar(0x064D)), QString(QChar(0x0652)),
                 u"،"_s, u"."_s, u"!"_s, u"؟"_s, u"Space"_s, u"Delete"_s}};
    return {};
}

bool showCharacterKeyboard(const Flashcard* card, bool keyboardReady, bool showKeyboard)
{
    // The card's own language must have a layout; without one the keyboard stays hidden whatever
    // the card type. The null test comes first and short-circuits the rest.
    if (!card || !keyboardReady || !showKeyboard || keyboardLayout(cardLanguage(card)).isEmpty())
        return false;
    return conjugation(card) || formDictationField(card) || reverseVerb(card) || grammarText(card) ||
           markedPlural(card) || arabicVerbCard(card) ||
           typeOneOf(card, {"word", "dictation", "plural", "pluralFeminine", "feminine", "custom"});
}

// Some results are keys themselves, so repeated presses step through variants: "a" becomes "ä",
// then "à"; "e" becomes "é", then "ê". The last letter of a chain has no entry and yields nothing,
// so applyKey leaves the field alone.
std::optional<QString> diaeresisOf(QChar letter)
{
    static const QHash<QChar, QString> map{
        {u'a', u"ä"_s}, {u'ä', u"à"_s}, {u'o', u"ö"_s}, {u'u', u"ü"_s}, {u's', u"ß"_s},  {u'e', u"é"_s},
        {u'é', u"ê"_s}, {u'A', u"Ä"_s}, {u'Ä', u"À"_s}, {u'O', u"Ö"_s}, {u'U', u"Ü"_s}, {u'S', u"ẞ"_s},
        {u'E', u"É"_s}, {u'É', u"Ê"_s}};
    const auto it = map.constFind(letter);
    if (it == map.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<KeyTarget> applyKey(const KeyTarget& target, const QString& key)
{
    // While an input method is composing, the visible text is provisional, so the key is refused
    // instead of editing under it.
    if (target.composing)
        return std::nullopt;
    const int length = int(target.text.size());
    int start = target.selectionStart;
    int end = target.selectionEnd;
    // A missing selection is read as a caret at the end of the text, so the key then appends.
    if (start < 0 || end < 0)
        start = end = length;
    // A selection made backwards has its start after its end; the slicing below needs them in
    // order.
    if (start > end)
        std::swap(start, end);
    // A selection that reaches past the text is refused, not clipped: an end of 5 on a text of 3
    // characters gives no result.
    if (start < 0 || end > length)
        return std::nullopt;
    QString replacement;
    if (key == u"Delete"_s) {
        // With a selection, Delete removes just that. With a bare caret it widens the range by one
        // position to the left, as a backspace does; at position 0 there is nothing to take.
        if (start == end && start > 0)
            --start;
    } else if (key == u"¨"_s) {
        // The key alters the letter before the caret, so at the start of the text there is no
        // letter to read and at(start - 1) would be out of range.
        if (start == 0)
            return std::nullopt;
        const auto mapped = diaeresisOf(target.text.at(start - 1));
        if (!mapped)
            return std::nullopt;
        // Moving the start back puts the old letter inside the range that is cut out. In "schon"
        // with the caret at 4, the "o" at 3 is replaced, giving "schön" with the caret again at 4.
        --start;
        replacement = *mapped;
    } else if (key == u"Space"_s) {
        replacement = u" "_s;
    } else {
        replacement = key;
    }
    KeyTarget result;
    // One expression serves each key: the text from start to end is dropped and the replacement
    // put in its place. For Delete the replacement is empty, so the caret lands at start.
    result.text = target.text.left(start) + replacement + target.text.mid(end);
    result.selectionStart = result.selectionEnd = start + int(replacement.size());
    return result;
}

} // namespace qv::answers
