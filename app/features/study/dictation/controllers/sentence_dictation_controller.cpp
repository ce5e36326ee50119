/*
 * Holds the state that one dictation screen shows and judges typed answers. A task is reduced to a
 * Setup, from which the constructor clamps the target and derives the planned count; later calls
 * change a field and emit `changed`. Judging is static and needs no controller: the expected
 * sentence is expanded into forms without its speaker label and its line number, and answer and
 * forms are compared after normalising. Non-Arabic answers are first tested for equality through
 * expectedForAnswer, Arabic ones against a pattern, and both may then match a pattern whose
 * bracketed parts are optional.
 */
#include "features/study/dictation/controllers/sentence_dictation_controller.h"

#include "features/study/dictation/controllers/dictation_text.h"
#include "features/study/page/models/study_task.h"

#include <QChar>
#include <QtNumeric>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace qv {

using namespace dictation_text;

namespace {

// Counted in code points up to the colon, before the label is trimmed.
constexpr qsizetype maxLabelLength = 70;
constexpr qsizetype maxLabelWords = 3;

// The value when it is a JSON integer, else nothing; integers beyond 64 bits saturate.
std::optional<qint64> integerValue(const Json* value)
{
    if (!value || !value->is_number_integer())
        return std::nullopt;
    // is_number_integer() is true for unsigned values too. They are read separately because 2^63
    // taken as a signed number would turn negative.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        return number > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                           : qint64(number);
    }
    return value->get<std::int64_t>();
}

qint64 clampedTarget(qint64 target)
{
    return std::clamp(target, SentenceDictationController::minimumDailyTarget,
                      SentenceDictationController::maximumDailyTarget);
}

bool isLabelCharacter(char32_t c)
{
    return QChar::isLetter(c) || QChar::isMark(c) || isWhiteSpace(c) || c == U'.' || c == U'\'' || c == 0x2019
        || c == 0x2018 || c == U'-';
}

// A speaker's name: at most three words of letters, marks and the name punctuation.
bool isSpeakerLabel(const std::u32string& label)
{
    // Starting with a letter or mark keeps times and list dashes, such as "12:30" or "- Anna:",
    // from passing as names.
    if (label.empty() || !(QChar::isLetter(label.front()) || QChar::isMark(label.front())))
        return false;
    if (!std::all_of(label.begin(), label.end(), isLabelCharacter))
        return false;
    // Counts word starts, so a run of spaces separates only once: "Frau Dr. Anna Weber" has four
    // words and is refused.
    qsizetype words = 0;
    bool inWord = false;
    for (const char32_t c : label) {
        const bool space = isWhiteSpace(c);
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    return words <= maxLabelWords;
}

bool isAsciiDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

// The part after "12. " of a numbered line; nothing when the text is not one.
std::optional<QString> numberedRest(const QString& text)
{
    const std::u32string points = toCodePoints(text);
    std::size_t k = 0;
    while (k < points.size() && isAsciiDigit(points[k]))
        ++k;
    if (k == 0 || k >= points.size() || points[k] != U'.')
        return std::nullopt;
    std::size_t rest = k + 1;
    while (rest < points.size() && isWhiteSpace(points[rest]))
        ++rest;
    // White space after the dot is required, so "3.5 Liter" is no numbered line; "12. " alone is
    // refused because nothing follows. For "12. Guten Tag" k is 2 and rest is 4.
    if (rest == k + 1 || rest == points.size())
        return std::nullopt;
    return fromCodePoints(std::u32string_view(points).substr(rest));
}

// The expected sentence, its spoken text and, for a numbered line, its rest and the rest's spoken text.
QStringList candidateForms(const QString& expected)
{
    // Gives one to four distinct forms. "Anna: 2. Bob: Hallo" yields itself, "2. Bob: Hallo",
    // "Bob: Hallo" and "Hallo".
    QStringList forms;
    const auto add = [&forms](const QString& form) {
        if (!forms.contains(form))
            forms.append(form);
    };
    const QString whole = trimSpace(expected);
    const QString spoken = SentenceDictationController::spokenText(whole);
    add(whole);
    add(spoken);
    if (const auto rest = numberedRest(spoken)) {
        add(*rest);
        add(SentenceDictationController::spokenText(*rest));
    }
    return forms;
}

// match() searches anywhere in the text, so covering the whole answer depends on anchors inside
// the pattern; bracketPattern adds its own. An invalid pattern counts as no match.
bool matchesWhole(const QString& pattern, const QString& text)
{
    const QRegularExpression expression(pattern);
    return expression.isValid() && expression.match(text).hasMatch();
}

// The words of one piece as a pattern: each word followed by one space or the end of the text.
QString wordsPattern(const QString& piece, bool arabic)
{
    const QString form = arabic ? markedNormalize(piece) : SentenceDictationController::normalize(piece);
    QString pattern;
    for (const QString& word : form.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (arabic) {
            pattern += arabicPatternBody(word);
        } else {
            for (const char32_t c : toCodePoints(word))
                pattern += literal(c);
        }
        // Accepting the end as well as a space lets a word be last when the optional part after it
        // is left out: "hallo (anna)" matches both "hallo" and "hallo anna".
        pattern += QStringLiteral("(?: |\\z)");
    }
    return pattern;
}

// The whole-answer pattern of a form whose bracketed parts may be left out; nothing without brackets.
std::optional<QString> bracketPattern(const QString& form, bool arabic)
{
    // Each alternative excludes its own kind of bracket inside, so of nested ones, as in "(a
    // (b))", only the innermost pair becomes optional.
    static const QRegularExpression brackets(QStringLiteral("\\([^()]*\\)|（[^（）]*）|\\[[^\\[\\]]*\\]"));
    QString pattern = QStringLiteral("\\A");
    qsizetype from = 0;
    bool any = false;
    for (auto it = brackets.globalMatch(form); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        any = true;
        pattern += wordsPattern(form.mid(from, match.capturedStart() - from), arabic);
        const QString optional = wordsPattern(match.captured(), arabic);
        if (!optional.isEmpty())
            pattern += QStringLiteral("(?:") + optional + QStringLiteral(")?");
        from = match.capturedEnd();
    }
    // Without brackets the pattern would only repeat the whole-form comparison that isCorrect
    // makes first.
    if (!any)
        return std::nullopt;
    pattern += wordsPattern(form.mid(from), arabic);
    return pattern + QStringLiteral("\\z");
}

} // namespace

SentenceDictationController::Setup SentenceDictationController::setupFor(const SentenceDictationTask& task)
{
    Setup setup;
    setup.sentences = task.sentences();
    // A missing or non-integer count reads as 0 and such a target as the minimum, so a malformed
    // task still gives a usable Setup.
    setup.completedToday = integerValue(task.value("numberOfSentenceDictationTasks")).value_or(0);
    setup.dailyTarget = integerValue(task.value("dailyDictationTarget")).value_or(minimumDailyTarget);
    setup.arabic = jsonOptionalString(task.json(), "courseLanguage") == QStringLiteral("Arabic");
    return setup;
}

SentenceDictationController::SentenceDictationController(Setup setup, QObject* parent)
    : Notifier(parent)
    , m_sentences(std::move(setup.sentences))
    , m_completedToday(setup.completedToday)
    , m_dailyTarget(clampedTarget(setup.dailyTarget))
    , m_arabic(setup.arabic)
{
    qint64 planned = 0;
    // The count may already be saturated at the 64-bit maximum, where adding the number of
    // sentences would overflow; the sum then saturates too.
    if (qAddOverflow(m_completedToday, qint64(m_sentences.size()), &planned))
        planned = std::numeric_limits<qint64>::max();
    m_plannedToday = planned;
}

SentenceDictationController::SentenceDictationController(std::shared_ptr<const SentenceDictationTask> task,
                                                         QObject* parent)
    : SentenceDictationController(task ? setupFor(*task) : Setup{}, parent)
{
    m_task = std::move(task);
}

SentenceDictationController::~SentenceDictationController() = default;

std::optional<DictationSentence> SentenceDictationController::current() const
{
    // Depends on the live target: with 20 done and a target of 20 there is no sentence, and
    // raising the goal to 25 brings the first one back.
    if (m_sentences.isEmpty() || m_completedToday >= m_dailyTarget)
        return std::nullopt;
    return m_sentences.first();
}

QString SentenceDictationController::currentSentenceText() const
{
    const auto sentence = current();
    return sentence ? sentence->sentenceStr().value_or(QString()) : QString();
}

const DictationAnswerDifference& SentenceDictationController::difference(const QString& revealedAnswer) const
{
    // The key starts without a value, so even an empty first answer is computed. The returned
    // reference points into this cache, and a call with another answer overwrites what it shows.
    if (m_differenceAnswer != revealedAnswer) {
        m_difference = DictationAnswerDifference::of(revealedAnswer, currentSentenceText(), m_arabic);
        m_differenceAnswer = revealedAnswer;
    }
    return m_difference;
}

void SentenceDictationController::reveal()
{
    m_revealed = true;
    Q_EMIT changed();
}

void SentenceDictationController::setSpeed(double value)
{
    m_speed = value;
    Q_EMIT changed();
}

void SentenceDictationController::adjust(bool start)
{
    (start ? m_startExtra : m_endExtra) += 0.5;
    Q_EMIT changed();
}

void SentenceDictationController::setPreviewGoal(qint64 goal)
{
    // Checked before clamping, which would otherwise turn a goal of 5 into 20 and overwrite the
    // current target. Only the upper bound still matters below.
    if (goal < minimumDailyTarget)
        return;
    m_dailyTarget = clampedTarget(goal);
    Q_EMIT changed();
}

QString SentenceDictationController::normalize(const QString& text, bool arabic)
{
    // Both sides of a comparison must pass through here with the same `arabic` value. Callers
    // treat an empty result as no answer.
    QString form = composed(text);
    if (arabic)
        form = withoutOptionalMarks(form);
    return wordForm(foldCase(trimEdges(form)), arabic);
}

QString SentenceDictationController::arabicMarks(const QString& text, bool arabic)
{
    return arabic ? withoutOptionalMarks(text) : text;
}

QString SentenceDictationController::spokenText(const QString& text)
{
    const QString trimmed = trimSpace(text);
    const std::u32string points = toCodePoints(trimmed);
    std::size_t colon = 0;
    // Stops at the first ASCII or full-width colon or line break, so a label has to stand on the
    // first line.
    while (colon < points.size() && points[colon] != U':' && points[colon] != 0xFF1A && points[colon] != U'\r'
           && points[colon] != U'\n')
        ++colon;
    if (colon == points.size() || points[colon] == U'\r' || points[colon] == U'\n')
        return trimmed;
    if (colon < 1 || qsizetype(colon) > maxLabelLength)
        return trimmed;
    std::size_t spoken = colon + 1;
    while (spoken < points.size() && isWhiteSpace(points[spoken]))
        ++spoken;
    // A label with nothing after it stays as it is; otherwise "Anna:" would give an empty
    // sentence.
    if (spoken == points.size())
        return trimmed;
    const QString label = trimSpace(fromCodePoints(std::u32string_view(points).substr(0, colon)));
    // "Um 12:30 Uhr" stays whole here, because the digits in "Um 12" are no label characters.
    if (!isSpeakerLabel(toCodePoints(label)))
        return trimmed;
    return trimSpace(fromCodePoints(std::u32string_view(points).substr(spoken)));
}

QString SentenceDictationController::expectedForAnswer(const QString& answer, const QString& expected, bool arabic)
{
    const QString whole = trimSpace(expected);
    const QString spoken = spokenText(whole);
    const QString typed = normalize(answer, arabic);
    // Exact matches are tried from the fullest form to the shortest; what follows them picks a
    // form for an answer that matches none.
    if (typed == normalize(whole, arabic))
        return whole;
    if (typed == normalize(spoken, arabic))
        return spoken;
    const auto rest = numberedRest(spoken);
    if (!rest)
        return spoken;
    const QString restText = trimSpace(*rest);
    const QString restSpoken = spokenText(restText);
    if (typed == normalize(restText, arabic))
        return restText;
    if (typed == normalize(restSpoken, arabic))
        return restSpoken;
    // A wrong answer keeps the number if it starts with a digit: for "3. Guten Tag", "3 guten tak"
    // gets the numbered form and "guten tak" gets "Guten Tag".
    return !typed.isEmpty() && isAsciiDigit(typed.front().unicode()) ? spoken : restSpoken;
}

bool SentenceDictationController::isCorrect(const QString& answer, const QString& expected, bool arabic)
{
    const QString typed = normalize(answer, arabic);
    // Must come first: a sentence that is wholly bracketed has a pattern that also matches empty
    // text.
    if (typed.isEmpty())
        return false;
    if (!arabic && typed == normalize(expectedForAnswer(answer, expected, false)))
        return true;
    // Arabic patterns are matched against the form that markedNormalize gives, not against
    // `typed`, from which the optional marks were removed.
    const QString compared = arabic ? markedNormalize(answer) : typed;
    for (const QString& form : candidateForms(expected)) {
        if (arabic && matchesWhole(arabicPattern(form), compared))
            return true;
        if (const auto pattern = bracketPattern(form, arabic); pattern && matchesWhole(*pattern, compared))
            return true;
    }
    return false;
}

QStringList SentenceDictationController::arabicClusters(const QString& text)
{
    return dictation_text::arabicClusters(text);
}

bool SentenceDictationController::arabicClusterMatches(const QString& answerCluster, const QString& expectedCluster)
{
    // The arguments are not interchangeable: the answer comes first, and only its optional marks
    // may be lacking.
    return clusterMatchesPrepared(toCodePoints(preparedCluster(answerCluster)),
                                  toCodePoints(preparedCluster(expectedCluster)));
}

} // namespace qv
