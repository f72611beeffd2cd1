// Becoming the one running instance, or handing the URL over to it.
#pragma once

#include "app/SingleInstance.h"

#include <optional>
#include <string>

namespace halvorin::program {

// Hands `url` to a running instance: the exit status this launch ends
// with when the instance took it (0) or when it must not be sent again
// (1, said why); nothing when no instance listens and nothing was sent.
std::optional<int> handOverToRunning(const std::string& url);

// Makes `instance` the running one. Otherwise hands `url` over (waiting
// for an instance that is still starting) and gives the exit status this
// launch ends with; nothing when this launch is to run. Needs the Qt
// application.
std::optional<int> becomeInstanceOrHandOver(SingleInstance& instance, const std::optional<std::string>& url);

} // namespace halvorin::program
