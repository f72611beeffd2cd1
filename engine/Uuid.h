// Fresh random identifiers (RFC 9562 version 4) for things that need a
// stable name while they live.
#pragma once

#include <string>

namespace halvorin {

// A new version-4 UUID in its upper-case text form
// ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
std::string makeUuid();

} // namespace halvorin
