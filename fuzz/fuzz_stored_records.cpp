// The records the app keeps in the secure store: the remembered sign-in, the offline identity,
// the study outbox and the pending dictation result. The first byte picks the record.
#include "fuzz_support.h"

#include "features/auth/services/offline_identity.h"
#include "core/storage/remembered_login.h"
#include "features/study/dictation/services/sentence_dictation_save.h"
#include "features/study/page/services/study_save_queue.h"

using namespace qv;
using namespace qv::fuzz;

QV_FUZZ_APPLICATION

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto [text, token] = twoTexts(bytesOf(data + 1, size - 1));
    // None of these may fail: a damaged record reads as none.
    switch (data[0] % 4) {
    case 0:
        (void)RememberedLogin::fromStored(text);
        break;
    case 1:
        (void)OfflineIdentity::usableUser(text, token, 1767225600000);
        (void)OfflineIdentity::usableUser(text, std::nullopt, 0);
        break;
    case 2: {
        const auto outbox = StudySaveQueue::decodeStored(text);
        for (const Json& entry : outbox.entries) {
            if (!entry.is_object())
                __builtin_trap();
        }
        break;
    }
    case 3:
        if (const auto pending = SentenceDictationSave::decodeStored(text); pending && !pending->is_object())
            __builtin_trap();
        break;
    }
    return 0;
}
