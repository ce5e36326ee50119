#pragma once

#include <cstddef>

namespace qv {

// A reply may list any number of items; a page keeps and shows this many at most, so that a
// reply of a million items ends in a long but bounded list instead of a frozen window.
inline constexpr std::size_t kMaxListRows = 10000;

} // namespace qv
