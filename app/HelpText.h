// What `halvorin --help` prints: the options, every URL command from the
// tables the URL reader follows, the exit statuses and the files.
#pragma once

#include <string>

namespace halvorin::program {

std::string helpText();

} // namespace halvorin::program
