// A trace of what the shell asked of components that are still stand-ins,
// so that start-up can be tested before the real components exist.
#pragma once

#include <string>
#include <vector>

namespace halvorin {

// Every call made to a stand-in, in order ("DragSnapper.start", …).
std::vector<std::string>& standInTrace();

} // namespace halvorin
