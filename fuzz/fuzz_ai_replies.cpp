// The replies of the AI tutor and the home assistant: the answer and the questions left, then the
// answer as shown and as stored.
#include "fuzz_support.h"

#include "core/html/answer_document.h"
#include "core/network/ai_question.h"

using namespace qv;
using namespace qv::fuzz;

QV_FUZZ_APPLICATION

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto json = tryParseJson(bytesOf(data, size));
    if (!json)
        return 0;
    refusalsOnly([&] {
        const AiAnswer answer = aiAnswerFromReply(json->is_object() ? &*json : nullptr);
        if (answer.answer.trimmed().isEmpty())
            __builtin_trap();
        (void)html::answerDocument(answer.answer)->outerHtml();
        (void)html::cleanAnswer(answer.answer);
    });
    return 0;
}
