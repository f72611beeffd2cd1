// The stand-ins' shared trace.
#include "engine/StandInTrace.h"

namespace halvorin {

std::vector<std::string>& standInTrace() {
    static std::vector<std::string> trace;
    return trace;
}

} // namespace halvorin
