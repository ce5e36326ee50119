/*
 * Times the matching of typed answers against cards of several kinds, and the difference between
 * two strings of growing length. Inputs are fixed, so runs can be compared.
 */
#include "features/study/flashcard/answers/accepted_answers.h"
#include "features/study/flashcard/answers/answer_difference.h"
#include "features/study/flashcard/answers/answer_matching.h"
#include "features/study/flashcard/models/flashcard.h"
#include "features/study/flashcard/models/study_word.h"

#include <benchmark/benchmark.h>

using namespace qv;
using namespace qv::answers;
using namespace Qt::StringLiterals;

namespace {

// A linear congruential generator: the same seed gives the same text. It takes the upper 16 bits,
// as the low ones repeat quickly. Seed 1 becomes 1103527590, whose upper half is 16838; modulo 26
// that is 16, the letter q.
QString letters(int length, quint32 seed)
{
    QString text;
    for (int i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += QChar(u'a' + int((seed >> 16) % 26));
    }
    return text;
}

void matchCard(benchmark::State& state, const char* json, const QString& typed)
{
    const Flashcard card(parseJson(QByteArray(json)));
    // Parsing stays outside the timed loop. A card without a word gets an empty one.
    const StudyWord word = card.word().value_or(StudyWord(Json::object()));
    for (auto _ : state)
        benchmark::DoNotOptimize(matchesAnswer(&card, word, typed));
}

void BM_MatchHeadword(benchmark::State& state)
{
    matchCard(state, R"({"type":"word","language":"German","word":{"word":"Haus / Heim","partOfSpeech":"noun"}})",
              u"Heim"_s);
}
BENCHMARK(BM_MatchHeadword);

void BM_MatchSentence(benchmark::State& state)
{
    // The card has a straight apostrophe and a final question mark; the typed text has a curly one
    // and no mark.
    matchCard(state,
              R"({"type":"word","language":"French","word":{"word":"Qu\u0027est-ce que tu fais ce soir ?","partOfSpeech":"sentence"}})",
              u"Qu’est-ce que tu fais ce soir"_s);
}
BENCHMARK(BM_MatchSentence);

void BM_MatchChineseMeaning(benchmark::State& state)
{
    matchCard(state,
              R"({"type":"meaningChinese","word":{"partOfSpeech":"sentence","meaningChinese":["你好（问候）、朋友！","你好吗？"]}})",
              u"你好朋友"_s);
}
BENCHMARK(BM_MatchChineseMeaning);

void BM_MatchOwnAnswers(benchmark::State& state)
{
    // This card has its own answers and no word.
    matchCard(state, R"({"type":"word","language":"Spanish","answers":["¿Qué tal...?","¿Cómo estás?"]})",
              u"¿Cómo estás"_s);
}
BENCHMARK(BM_MatchOwnAnswers);

void BM_Difference(benchmark::State& state)
{
    const int length = int(state.range(0));
    const QString typed = letters(length, 1);
    // Another seed gives an unrelated text of the same length, not a near match.
    const QStringList answers{letters(length, 2)};
    for (auto _ : state)
        benchmark::DoNotOptimize(answerDifference(typed, answers, false));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Difference)->Arg(16)->Arg(128)->Arg(kDifferenceLimit)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
