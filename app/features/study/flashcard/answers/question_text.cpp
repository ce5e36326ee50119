/*
 * Produces the question shown for a card, mostly Chinese sentences built around the headword, a
 * meaning, the part of speech and the register of the word record. The main function tests the
 * card's kind in a fixed order and hands over to one builder per kind; on many kinds a question
 * stored on the card takes precedence over the built one. Separate helpers supply the German
 * article, mark the options in an underline sentence, recognise markup and recolour red text for a
 * dark background. Apart from constant tables and patterns, no state is kept.
 */
#include "features/study/flashcard/answers/question_text.h"

#include "core/html/html_node.h"
#include "core/json.h"
#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/flashcard/models/conjugation_spec.h"
#include "features/study/flashcard/models/flashcard.h"
#include "features/study/flashcard/models/study_word.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace qv::answers {

namespace {

// The keys are the ten types accepted by grammarText. A type added there needs an entry here,
// otherwise its question is built with an empty form name.
const QHash<QString, QString>& grammarFormLabels()
{
    static const QHash<QString, QString> labels{
        {u"comparativ"_s, u"比较级"_s},         {u"superlativ"_s, u"最高级"_s},
        {u"pastTense"_s, u"过去式"_s},          {u"pastParticiple"_s, u"过去分词"_s},
        {u"presentParticiple"_s, u"现在分词"_s}, {u"Akk"_s, u"第四格"_s},
        {u"Dat"_s, u"第三格"_s},                {u"pluralFeminine"_s, u"阴性复数"_s},
        {u"activeParticiple"_s, u"主动名词"_s},  {u"passiveParticiple"_s, u"被动名词"_s}};
    return labels;
}

// The keys are the five types for which formDictationField returns a value, and the two have to be
// kept in step for the same reason.
const QHash<QString, QString>& formDictationLabels()
{
    static const QHash<QString, QString> labels{{u"dictationPlural"_s, u"复数名词"_s},
                                                {u"dictationThirdPersonPresentTense"_s, u"动词的单数第三人称形式"_s},
                                                {u"dictationPastTense"_s, u"动词的过去式"_s},
                                                {u"dictationPastParticiple"_s, u"动词的过去分词"_s},
                                                {u"dictationPresentParticiple"_s, u"动词的现在分词"_s}};
    return labels;
}

const QHash<QString, QString>& partOfSpeechLabels()
{
    static const QHash<QString, QString> labels{
        {u"noun"_s, u"名词"_s},        {u"verb"_s, u"动词"_s},          {u"adjective"_s, u"形容词"_s},
        {u"adverb"_s, u"副词"_s},      {u"pronoun"_s, u"代词"_s},       {u"article"_s, u"冠词"_s},
        {u"numeral"_s, u"数词"_s},     {u"preposition"_s, u"介词"_s},   {u"conjunction"_s, u"连词"_s},
        {u"phrase"_s, u"短语"_s},      {u"sentence"_s, u"句子"_s},      {u"abbreviation"_s, u"缩写"_s},
        {u"prefix"_s, u"前缀"_s},      {u"suffix"_s, u"后缀"_s},        {u"interjection"_s, u"感叹词"_s},
        {u"letter"_s, u"字母"_s}};
    return labels;
}

// The gender label; the four-entry form also names "plural".
QString genderName(const std::optional<QString>& gender, bool withPlural)
{
    if (!gender)
        return {};
    if (*gender == u"masculine"_s)
        return u"阳性"_s;
    if (*gender == u"feminine"_s)
        return u"阴性"_s;
    if (*gender == u"neuter"_s)
        return u"中性"_s;
    if (withPlural && *gender == u"plural"_s)
        return u"复数"_s;
    return {};
}

QString languageName(const QString& language)
{
    static const QHash<QString, QString> names{{u"German"_s, u"德语"_s},   {u"Arabic"_s, u"阿拉伯语"_s},
                                               {u"English"_s, u"英语"_s},  {u"French"_s, u"法语"_s},
                                               {u"Spanish"_s, u"西班牙语"_s}, {u"Japanese"_s, u"日语"_s},
                                               {u"Uyghur"_s, u"维吾尔语"_s}};
    // A language without a Chinese name is shown as it is stored.
    return names.value(language, language);
}

std::optional<QString> wordText(const StudyWord& word, std::string_view key)
{
    return jsonOptionalString(word.json(), key);
}

// A value "present and not empty as text": strings as they are, numbers and truth values written out.
QString valueAsText(const StudyWord& word, std::string_view key)
{
    const Json* value = word.value(key);
    if (!value || value->is_null())
        return {};
    if (value->is_string())
        return fromStd(value->get<std::string>());
    // dump writes the JSON form, so the number 2 becomes "2" and a truth value becomes "true".
    // Arrays and objects count as having no text.
    if (value->is_number() || value->is_boolean())
        return fromStd(value->dump());
    return {};
}

// Only a JSON true counts; a missing value, null, a number or the string "true" reads as false.
bool wordFlag(const StudyWord& word, std::string_view key)
{
    const Json* value = word.value(key);
    return value && value->is_boolean() && value->get<bool>();
}

// The Chinese meanings that are strings (a malformed item is left out rather than failing the view).
QStringList meanings(const StudyWord& word)
{
    QStringList list;
    const Json* value = word.value("meaningChinese");
    if (!value || !value->is_array())
        return list;
    for (const Json& item : *value) {
        if (item.is_string())
            list << fromStd(item.get<std::string>());
    }
    return list;
}

// Needs a card, which holds because question returns early without one.
QString indexedMeaning(const Flashcard* card, const StudyWord& word)
{
    const QStringList list = meanings(word);
    if (list.isEmpty())
        return {};
    const Json* index = card->value("meaningIndex");
    if (index && index->is_number_integer()) {
        const auto i = index->get<qint64>();
        // The index counts from 0 and is checked at both ends before use. With two meanings, an
        // index of 2 or -1 falls back to the first meaning, as does a missing or non-integer
        // index.
        if (i >= 0 && i < list.size())
            return list.at(qsizetype(i));
    }
    return list.front();
}

// Ignores the card's meaningIndex, unlike indexedMeaning, so it needs no card.
QString firstMeaning(const StudyWord& word)
{
    const QStringList list = meanings(word);
    return list.isEmpty() ? QString() : list.front();
}

QString headword(const StudyWord& word) { return word.word().value_or(QString()); }

// Returns the text before the first occurrence of the mark, without the mark, or the whole text
// when the mark does not occur. It does not trim, so callers do that where spaces may remain.
QString upTo(const QString& text, QStringView mark)
{
    const qsizetype at = text.indexOf(mark);
    return at < 0 ? text : text.left(at);
}

QString partOfSpeech(const StudyWord& word)
{
    const QString pos = word.partOfSpeech().value_or(QString());
    // A noun whose plural field is "nur Pl" exists in the plural alone and gets its own label.
    // Callers that compare the result with "名词" therefore do not match such nouns.
    if (pos == u"noun"_s && word.plural() == u"nur Pl"_s)
        return u"复数名词"_s;
    QString label = partOfSpeechLabels().value(pos, u"单词"_s);
    if (label == u"动词"_s) {
        const Json* separable = word.value("isSeparable");
        const Json* forms = word.value("infiniteForm");
        // Separability is named just for verbs with more than one infinitive form: two forms and
        // isSeparable true give "可分动词", while a single form stays "动词". A missing or non-boolean
        // flag also leaves the plain label.
        if (separable && separable->is_boolean() && forms && forms->is_array() && forms->size() > 1)
            label = (separable->get<bool>() ? u"可分"_s : u"不可分"_s) + label;
    }
    return label;
}

// The register comes in three shapes: here in full-width parentheses, in registerPlain in ASCII
// ones, and in registerText bare for sentences that write their own parentheses. The first two
// vanish entirely when there is no register.
QString registerFull(const StudyWord& word)
{
    const auto value = wordText(word, "register");
    return value && !value->isEmpty() ? u"（"_s + *value + u"）"_s : QString();
}

QString registerPlain(const StudyWord& word)
{
    const auto value = wordText(word, "register");
    return value && !value->isEmpty() ? u"("_s + *value + u")"_s : QString();
}

QString registerText(const StudyWord& word) { return wordText(word, "register").value_or(QString()); }

QString pluralMarkerCut(const QString& text)
{
    // Without this letter there can be no plural marker, and the text is returned untouched,
    // commas included.
    if (!text.contains(u"ج"_s))
        return text;
    // The marker is the letter followed by a full stop, so a word that merely contains the letter
    // is not cut at it. What remains is then cut at the first Arabic comma, leaving the first
    // form: "كتاب ج. كتب" gives "كتاب".
    return upTo(upTo(text, u"ج."_s).trimmed(), u"،"_s).trimmed();
}

// A stored question made of blanks counts as absent, so the caller builds one. A usable question
// is returned as stored, without trimming.
std::optional<QString> ownQuestion(const Flashcard* card)
{
    const auto text = card->question();
    if (text && !text->trimmed().isEmpty())
        return text;
    return std::nullopt;
}

// The headword, with the meaning in parentheses for a homonym, else (when asked) cut at the plural marker.
QString askedWord(const Flashcard* card, const StudyWord& word, bool cutPlural)
{
    const QString h = headword(word);
    // The meaning tells homonyms apart, as in "Bank(银行)". This case comes first, so a homonym's
    // headword is not cut at the plural marker even when that was asked for.
    if (wordFlag(word, "hasHomonyms"))
        return h + u'(' + indexedMeaning(card, word) + u')';
    return cutPlural ? pluralMarkerCut(h) : h;
}

QString verbMeaningQuestion(const Flashcard* card, const StudyWord& word)
{
    const bool masdar = typeIs(card, "meaningChineseFromMasdar");
    // Position of the wanted form in the comma-separated "ipa" text: 0 for the past verb, 1 for
    // the present verb, 2 for the verbal noun.
    const int i = masdar ? 2 : typeIs(card, "meaningChineseFromPresentVerb") ? 1 : 0;
    QString h = headword(word);
    const auto ipa = wordText(word, "ipa");
    // The transcription is split only when the headword itself lists several forms. With "ipa"
    // holding "a، b، c", a present-verb card asks about "b".
    if (word.partOfSpeech() == u"verb"_s && h.contains(u"،"_s) && ipa) {
        const QStringList parts = ipa->split(u"،"_s);
        // With too few parts, or a blank one, the whole headword stays in the question.
        if (parts.size() > i && !parts.at(i).trimmed().isEmpty())
            h = parts.at(i).trimmed();
    }
    return (masdar ? u"动名词"_s : u"动词"_s) + u"“"_s + h + u"”是什么意思（"_s + registerText(word) + u"）？"_s;
}

QString arabicVerbQuestion(const Flashcard* card, const StudyWord& word)
{
    const bool present = typeIs(card, "wordPresentVerb");
    QStringList pieces = indexedMeaning(card, word).split(u"、"_s);
    // Each meaning is phrased separately, so that the tense applies to every one. "写、记" becomes
    // "他写了、他记了" for the past and "他（正在）写、他（正在）记" for the present.
    for (QString& piece : pieces)
        piece = present ? u"他（正在）"_s + piece : u"他"_s + piece + u"了"_s;
    QString text = u"动词“"_s + pieces.join(u"、"_s);
    // Read through valueAsText so that a form stored as a number works like one stored as a
    // string: 2 gives "（第2组动词）". The closing quotation mark is added after this part, so the form
    // stands inside the quotation.
    const QString form = valueAsText(word, "verbForm");
    if (!form.isEmpty())
        text += u"（第"_s + form + u"组动词）"_s;
    text += u"”用阿拉伯语"_s;
    const QString reg = valueAsText(word, "register");
    if (!reg.isEmpty())
        text += u"（"_s + reg + u"）"_s;
    return text + u"怎么拼写？请标出除了动词现在时的尾符、名词的尾符之外的所有元音音符。"_s;
}

QString reverseOrDictationQuestion(const Flashcard* card, const StudyWord& word)
{
    if (const auto field = formDictationField(card))
        return u"请播放音频，并拼写出您听到的"_s + formDictationLabels().value(cardType(card)) + u"。"_s;
    const bool past = typeIs(card, "pastTenseToInfinite");
    if (past) {
        const Json* forms = word.value("pastTenseConjugation");
        // The third entry, index 2, is the one used. The size is checked before the entry is read,
        // and a table that is too short or holds something else there leads to the fallback below.
        if (forms && forms->is_array() && forms->size() >= 3 && (*forms)[2].is_string()) {
            QString item = fromStd((*forms)[2].get<std::string>());
            const qsizetype at = item.indexOf(u"er/sie/es "_s);
            // Removes the pronouns, whose ten characters include the trailing space, so "er/sie/es
            // ging" is asked as "ging". An entry without them is used whole.
            if (at >= 0)
                item.remove(at, 10);
            return u"过去式（Präteritum）“"_s + item + u"”的动词原形怎么拼写？"_s;
        }
    }
    // Reached by past-participle cards and by past-tense cards without a usable table. Both then
    // take the form from the word's own field.
    return (past ? u"过去式（Präteritum）"_s : u"过去分词（Partizip II）"_s) + u"“"_s +
           valueAsText(word, past ? "pastTense" : "pastParticiple") + u"”的动词原形怎么拼写？"_s;
}

QString grammarQuestion(const Flashcard* card, const StudyWord& word)
{
    const QString h = headword(word);
    // Empty for "isSeparable" and "auxiliaryVerb", which are not in the table; their branches
    // below return without using it.
    const QString label = grammarFormLabels().value(cardType(card));
    if (arabicParticipleCard(card)) {
        QString text = u"动词“"_s + h + u"”的"_s + label + u"是什么？"_s;
        if (languageIs(card, "Arabic"))
            text += u"请标出除了尾符（不包括鼻音符和叠音符）之外的所有元音音符。"_s;
        return text;
    }
    if (typeIs(card, "isSeparable"))
        return u"动词“"_s + h + u"”是可分动词吗？"_s;
    if (typeIs(card, "auxiliaryVerb"))
        return u"动词“"_s + h + u"”的"_s + (languageIs(card, "French") ? u"复合过去时"_s : u"现在完成时"_s) +
               u"的助动词是什么？"_s;
    // For the two case cards the first meaning is quoted before the headword. The other forms are
    // asked with the headword alone.
    const QString prefix = typeIs(card, "Akk") || typeIs(card, "Dat") ? u"“"_s + firstMeaning(word) + u"”"_s : QString();
    return prefix + u"“"_s + h + u"”的"_s + label + u"怎么拼写？"_s;
}

QString feminineQuestion(const Flashcard* card, const StudyWord& word)
{
    // Just the first of several synonyms is kept, since it is joined to "女" in the German
    // question: "老师、教师" yields "女老师".
    const QString m = upTo(firstMeaning(word), u"、"_s);
    if (languageIs(card, "Arabic"))
        return u"“"_s + upTo(headword(word), u"،"_s).trimmed() + u"”的阴性形式是什么（"_s + registerText(word) +
               u"）？请写出除了尾符外的所有元音音符。"_s;
    if (languageIs(card, "French") || languageIs(card, "Spanish"))
        return partOfSpeech(word) + u"“"_s + headword(word) + u"”的阴性形式怎么拼写？"_s;
    // A German word without a meaning cannot be asked this way and drops to the general question
    // about the headword.
    if (languageIs(card, "German") && !m.isEmpty())
        return u"“女"_s + m + u"”用德语怎么拼写？"_s;
    return u"“"_s + headword(word) + u"”的阴性形式怎么拼写？"_s;
}

QString wordQuestion(const Flashcard* card, const StudyWord& word)
{
    const QString h = headword(word);
    const QString P = partOfSpeech(word);
    const bool arabic = languageIs(card, "Arabic");
    // A verb counts as pronominal by its spelling: French "se laver" or "s'appeler" by the
    // beginning, Spanish "llamarse" by the ending. The part of speech is tested too, so a noun
    // with such letters is not affected.
    const bool reflexive = word.partOfSpeech() == u"verb"_s &&
                           ((languageIs(card, "French") && (h.startsWith(u"se "_s) || h.startsWith(u"s'"_s))) ||
                            (languageIs(card, "Spanish") && h.endsWith(u"se"_s)));
    QString text = reflexive ? u"代词式"_s : arabic ? QString() : genderName(word.gender(), true);
    // The gender name may already be "复数", so the plural-noun label is shortened to "名词".
    // Otherwise the sentence would say "复数复数名词".
    text += P == u"复数名词"_s ? u"名词"_s : P;
    text += u"“"_s + indexedMeaning(card, word).trimmed() + u"”用"_s + languageName(cardLanguage(card)) +
            registerFull(word) + u"怎么拼写？"_s;
    if (arabic)
        text += u"请标出所需元音音符。"_s;
    return text;
}

QString meaningQuestion(const Flashcard* card, const StudyWord& word)
{
    if (const auto own = card->question())
        return *own;
    QString shown = headword(word);
    // An Arabic card shows the "ipa" text in place of the headword when the word has one.
    if (languageIs(card, "Arabic")) {
        if (const auto ipa = wordText(word, "ipa"))
            shown = *ipa;
    }
    // The article brings its own trailing space, so it can be placed directly before the headword,
    // as in "der Tisch". For other languages the prefix is empty.
    const QString prefix = languageIs(card, "German") ? article(word, card->language()) : QString();
    return partOfSpeech(word) + u"“"_s + prefix + shown + u"”是什么意思"_s + registerFull(word) + u"？"_s;
}

} // namespace

// Returns the article with a trailing space, or an empty string when the word is not German or its
// gender is unknown, so callers can prepend the result without a test.
QString article(const StudyWord& word, const std::optional<QString>& fallbackLanguage)
{
    // The word's own language decides when it has one; the fallback is consulted only when it has
    // none. A French word on a German card therefore gets no article.
    if (word.language().has_value() ? word.language() != u"German"_s : fallbackLanguage != u"German"_s)
        return {};
    // Tested before the gender, since a noun used in the plural alone takes "die" whatever gender
    // is recorded.
    if (word.plural() == u"nur Pl"_s)
        return u"die "_s;
    const QString gender = word.gender().value_or(QString());
    if (gender == u"masculine"_s)
        return u"der "_s;
    if (gender == u"feminine"_s)
        return u"die "_s;
    if (gender == u"neuter"_s)
        return u"das "_s;
    return {};
}

// The order of the tests is part of the rules because kinds overlap. Types that no branch claims,
// such as "meaningChinese" or "multi", end in meaningQuestion, which returns the card's own
// question if it has one.
QString question(const Flashcard* card, const StudyWord& word)
{
    if (!card)
        return {};
    if (verbMeaning(card))
        return verbMeaningQuestion(card, word);
    // value_or evaluates its argument first, so the built question is computed even when the
    // stored one is used. The builders called this way must therefore cope with a word whose
    // fields are missing.
    if (arabicVerbCard(card))
        return ownQuestion(card).value_or(arabicVerbQuestion(card, word));
    // Must precede the conjugation test, which also accepts this type through arrayCard. The
    // headword is cut at the first Arabic comma and then at the first space, leaving the first
    // form: "كتب، يكتب" gives "كتب".
    if (typeIs(card, "wordMasdar")) {
        const QString f = upTo(upTo(headword(word), u"،"_s), u" "_s);
        return u"动词“"_s + f + u"”的مصدر怎么拼写？请标出除了尾符和定冠词的音符之外的所有元音音符"_s + registerFull(word) +
               u"。"_s;
    }
    if (conjugation(card)) {
        const auto own = card->question();
        if (own && !own->isEmpty())
            return *own;
        QString text = u"请填写动词“"_s + upTo(headword(word), u"،"_s).trimmed() + u"”的"_s +
                       ConjugationSpec::labels().value(cardType(card)) + u"动词变位表"_s;
        if (languageIs(card, "Arabic"))
            text += u"（"_s + registerText(word) + u"）并标出元音符号"_s;
        return text;
    }
    if (formDictationField(card) || reverseVerb(card))
        return ownQuestion(card).value_or(reverseOrDictationQuestion(card, word));
    if (markedPlural(card)) {
        if (const auto own = ownQuestion(card))
            return *own;
        return u"请拼写出名词“"_s + askedWord(card, word, true) + u"”的复数形式"_s + registerPlain(word) +
               u"，并标出除了尾符外的所有元音音符。"_s;
    }
    if (customCard(card))
        return card->question().value_or(QString());
    // Also handles "pluralFeminine", which is both a plural and a grammar-form card; the "plural"
    // test further down compares the exact type and does not see it.
    if (grammarText(card) || grammarChoice(card))
        return ownQuestion(card).value_or(grammarQuestion(card, word));
    if (typeIs(card, "feminine"))
        return ownQuestion(card).value_or(feminineQuestion(card, word));
    if (typeIs(card, "gender") || typeIs(card, "plural")) {
        if (const auto own = ownQuestion(card))
            return *own;
        const bool plural = typeIs(card, "plural");
        // The cut at the plural marker is requested for plural cards alone, where the text after
        // the marker would give the answer away.
        const QString asked = askedWord(card, word, plural);
        if (!plural)
            return u"请选择单词“"_s + asked + u"”的性"_s;
        return u"请拼写出"_s + partOfSpeech(word) + u"“"_s + asked + u"”的复数形式"_s + registerPlain(word) + u"。"_s;
    }
    const QString P = partOfSpeech(word);
    if (typeIs(card, "dictationChinese")) {
        if (const auto own = ownQuestion(card))
            return *own;
        // The gender is named just for the plain noun label. A plural-only noun already carries
        // its number in its label and gets no prefix; the dictation question below follows the
        // same rule.
        return u"请播放音频，并提交您听到的"_s + (P == u"名词"_s ? genderName(word.gender(), false) : QString()) + P +
               u"的中文意思"_s + registerFull(word) + u"。"_s;
    }
    if (typeIs(card, "dictation")) {
        if (const auto own = ownQuestion(card))
            return *own;
        return u"请播放音频，并拼写出您听到的"_s + (P == u"名词"_s ? genderName(word.gender(), true) : QString()) + P +
               (word.partOfSpeech() == u"letter"_s ? u"（这是一道填空题，不是选择题）"_s : QString()) +
               registerPlain(word) + u"。"_s;
    }
    if (typeIs(card, "word"))
        return ownQuestion(card).value_or(wordQuestion(card, word));
    return meaningQuestion(card, word);
}

QString underlineQuestion(const Flashcard* card, const QString& text)
{
    const QStringList pieces = text.split(u"xxxx"_s);
    const QStringList options = choiceAnswers(card);
    // Splitting at n placeholders gives n + 1 pieces, so two options need exactly three pieces. On
    // a mismatch the text is returned unchanged, which also keeps at(k) in the loop within range.
    if (pieces.size() != options.size() + 1)
        return text;
    QString result = u"请选出下面这句话中错误的成分："_s;
    // Options fill the placeholders in stored order, each inside an underline element. The piece
    // after the last placeholder is added at the end, so the successful result is markup even if
    // the input was plain text.
    for (qsizetype k = 0; k < options.size(); ++k)
        result += pieces.at(k) + u"<u>"_s + options.at(k) + u"</u>"_s;
    return result + pieces.back();
}

bool looksLikeHtml(const QString& text)
{
    // A tag needs a letter right after the bracket or slash, and an entity needs its closing
    // semicolon. Plain text such as "3 < 5" or "R&D" is therefore not taken for markup.
    static const QRegularExpression markup(u"<\\/?[a-zA-Z][^>]*>|&(?:#\\d+|#x[0-9a-fA-F]+|[a-zA-Z]+);"_s);
    return markup.match(text).hasMatch();
}

QString darkQuestionHtml(const QString& html)
{
    // The property must follow the start of the style or a semicolon, so "background-color:red" is
    // left alone. The lookahead requires the value to end there and leaves the next semicolon in
    // place.
    static const QRegularExpression red(
        u"(^|;)\\s*color\\s*:\\s*(?:red|#ff0000|#f00|rgb\\(\\s*255\\s*,\\s*0\\s*,\\s*0\\s*\\))\\s*(?:!important\\s*)?(?=;|$)"_s,
        QRegularExpression::CaseInsensitiveOption);
    const auto document = html::parseDocument(html);
    for (html::Node* node : document->querySelectorAll(u"[style], font[color]"_s)) {
        if (const auto style = node->attribute(u"style"_s)) {
            QString rewritten = *style;
            // The captured separator is put back before the new colour: "margin:0; color: red;
            // top:0" becomes "margin:0;color:#d88b78; top:0". An "!important" after the red is
            // part of the match and is dropped.
            rewritten.replace(red, u"\\1color:#d88b78"_s);
            node->setAttribute(u"style"_s, rewritten);
        }
        // A font element can carry its colour in an attribute as well as in a style, so both are
        // examined independently. The attribute is compared as a whole value after trimming and
        // lower-casing.
        if (node->name() == u"font"_s) {
            if (const auto colour = node->attribute(u"color"_s)) {
                const QString value = colour->trimmed().toLower();
                if (value == u"red"_s || value == u"#ff0000"_s || value == u"#f00"_s)
                    node->setAttribute(u"color"_s, u"#d88b78"_s);
            }
        }
    }
    return document->outerHtml();
}

} // namespace qv::answers
