// The program's command line: options, the URL to carry out, and our own
// lines on standard error.
#pragma once

#include <optional>
#include <string>

namespace halvorin::program {

struct Options {
    std::optional<std::string> url;
    std::optional<int> exitNow; // set when the options alone decide the outcome
};

// Reads argv; --help and --version print and set exitNow to 0, anything
// malformed says why and sets it to 2.
Options parseOptions(int argc, char** argv);

// One line on standard error, prefixed with the program's name.
void say(const std::string& message);

} // namespace halvorin::program
