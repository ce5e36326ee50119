#include "features/study/dictation/controllers/dictation_answer_difference.h"

#include <benchmark/benchmark.h>

#include <QString>

using namespace qv;

namespace {

// `sentence` repeated and cut to exactly `count` characters.
QString repeated(const QString& sentence, qsizetype count)
{
    QString out;
    while (out.size() < count)
        out += sentence;
    return out.left(count);
}

// A learner's attempt: every 37th letter replaced and every 53rd dropped.
QString withTypos(const QString& form)
{
    QString out;
    for (qsizetype i = 0; i < form.size(); ++i) {
        if (i % 53 == 0)
            continue;
        out += i % 37 == 0 && form[i].isLetter() ? QLatin1Char('x') : form[i];
    }
    return out;
}

void alignGerman(benchmark::State& state)
{
    // Letters and spaces only, so every character is significant.
    const QString form = repeated(QString::fromUtf8("Wir fahren morgen früh mit dem Zug nach München und besuchen Oma "),
                                  DictationAnswerDifference::maxCharacters);
    const QString answer = withTypos(form).leftJustified(DictationAnswerDifference::maxCharacters, QLatin1Char('e'));
    for (auto _ : state)
        benchmark::DoNotOptimize(DictationAnswerDifference::diff(answer, form, false));
}
BENCHMARK(alignGerman)->Unit(benchmark::kMillisecond);

void alignArabic(benchmark::State& state)
{
    // 2000 clusters of a letter with its vowel marks, against the same letters typed bare.
    const QString vowelled = QString::fromUtf8("دَرَّسَ المُعَلِّمُ الطُّلَّابَ ");
    QString form;
    QString answer;
    qsizetype clusters = 0;
    for (qsizetype i = 0; clusters < DictationAnswerDifference::maxCharacters; i = (i + 1) % vowelled.size()) {
        const QChar c = vowelled[i];
        form += c;
        const bool mark = (c.unicode() >= 0x064B && c.unicode() <= 0x0652);
        if (!mark) {
            ++clusters;
            answer += clusters % 41 == 0 ? QChar(0x0628) : c;
        } else if (c.unicode() == 0x0651) {
            answer += c;
        }
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(DictationAnswerDifference::diff(answer, form, true));
}
BENCHMARK(alignArabic)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
