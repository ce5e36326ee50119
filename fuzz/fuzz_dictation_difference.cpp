// The difference of a dictation answer from its sentence, plain and Arabic.
#include "fuzz_support.h"

#include "features/study/dictation/controllers/dictation_answer_difference.h"

using namespace qv;
using namespace qv::fuzz;

// Compares the input's first part, as the answer, with its second, as the sentence, under both
// settings of the arabic flag. Segments may accompany only the outcome "different". Nothing here
// runs under refusalsOnly, so an exception is a fault too.
QV_FUZZ_APPLICATION

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto [answer, sentence] = twoTexts(bytesOf(data, size));
    for (const bool arabic : {false, true}) {
        const DictationAnswerDifference difference = DictationAnswerDifference::of(answer, sentence, arabic);
        if (difference.outcome != DictationAnswerDifference::Outcome::different && !difference.segments.isEmpty())
            __builtin_trap();
        (void)DictationAnswerDifference::diff(answer, sentence, arabic);
    }
    return 0;
}
