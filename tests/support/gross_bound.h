#pragma once

#include <QtGlobal>

namespace qv::test {

// The sanitizers slow every allocation and memory access several times (about seven times for the
// HTML passes, more on a loaded machine). A gross bound that a test puts on a time it measures is
// written for a build without them and is this many times looser under them.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr qint64 sanitizerSlowdown = 10;
#else
inline constexpr qint64 sanitizerSlowdown = 1;
#endif

// `ms`, a bound for a build without the sanitizers, as it holds in this build.
constexpr qint64 grossBoundMs(qint64 ms)
{
    return ms * sanitizerSlowdown;
}

} // namespace qv::test
