// Reading the command line.
#include "app/CommandLine.h"

#include "app/HelpText.h"
#include "app/SingleInstance.h"
#include "core/CommandUrl.h"
#include "platform/Version.h"

#include <cstdio>
#include <string_view>

namespace halvorin::program {

namespace {

// Turns argv into an Options value, checking the arguments in order and stopping at the first one
// that settles the outcome. Help and version go to standard output with status 0; a refused
// argument is explained through say on standard error with status 2. A URL is kept only once both
// URL checks find nothing against it, and acting on it is left to the caller.
constexpr std::string_view kScheme = "halvorin:";

void printUsage() { std::fputs(helpText().c_str(), stdout); }

// Starts from fresh Options, so a URL accepted earlier on the line is dropped when a later
// argument ends the launch.
Options exitWith(int status) {
    Options options;
    options.exitNow = status;
    return options;
}

} // namespace

void say(const std::string& message) { std::fprintf(stderr, "%s: %s\n", info::kExecutable, message.c_str()); }

Options parseOptions(int argc, char** argv) {
    Options options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Only the first "--" is a marker. A second one falls through to the scheme check and is
        // refused there.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            printUsage();
            return exitWith(0);
        } else if (!optionsEnded && arg == "--version") {
            std::printf("%s %s\n", info::kName, info::kVersion);
            return exitWith(0);
        } else if (!optionsEnded && arg.starts_with("-")) {
            say("unknown option '" + std::string(arg) + "' (try --help)");
            return exitWith(2);
        } else if (!arg.starts_with(kScheme)) {
            say("'" + std::string(arg) + "' is not a halvorin:// URL (try --help)");
            return exitWith(2);
        } else if (options.url) {
            say("one URL at a time, please");
            return exitWith(2);
        } else if (auto why = SingleInstance::problemWith(arg)) {
            // Refused before anything runs: the URL could never be handed over.
            say("cannot carry out the URL: " + *why);
            return exitWith(2);
        } else if (auto problem = problemWithCommandUrl(arg)) {
            // Nor is anything started or handed over for a URL that is no command.
            say("cannot carry out the URL: " + *problem);
            return exitWith(2);
        } else {
            options.url = std::string(arg);
        }
    }
    return options;
}

} // namespace halvorin::program
