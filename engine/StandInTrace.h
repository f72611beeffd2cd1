// The one record of what the program asked of its stand-ins: the components
// and services that are not built yet. Each stand-in lives in its own file,
// behind the interface the real one will have, and its header opens with
// "STAND-IN" (grep for it to list them); building the real one replaces
// exactly that file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace halvorin {

// The newest calls made to stand-ins, oldest first ("ModifierDrag.start",
// …). Tests read and clear it.
std::vector<std::string>& standInTrace();

// Appends one call. The trace keeps at most the newest kStandInTraceLimit
// calls (dropping the older half when full), so
// a long-running program does not grow it without bound.
inline constexpr std::size_t kStandInTraceLimit = 1000;
void recordStandIn(std::string call);

} // namespace halvorin
