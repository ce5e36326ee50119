// The session's user record and the sign-in reply.
#include "fuzz_support.h"

#include "features/auth/models/auth_response.h"
#include "features/auth/models/user.h"

using namespace qv;
using namespace qv::fuzz;

QV_FUZZ_APPLICATION

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto json = tryParseJson(bytesOf(data, size));
    if (!json)
        return 0;
    refusalsOnly([&] {
        const AuthResponse reply = AuthResponse::fromJson(*json);
        // What was accepted survives its own round trip.
        if (User::fromJson(reply.user().toJson()) != reply.user())
            __builtin_trap();
    });
    if (const Json* user = jsonMember(*json, "user"))
        refusalsOnly([&] { (void)User::fromJson(*user).toJson(); });
    refusalsOnly([&] { (void)User::fromJson(*json); });
    return 0;
}
