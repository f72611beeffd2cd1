// Reading a "halvorin:" URL into the command it names and its argument.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvorin {

inline constexpr std::string_view kCommandScheme = "halvorin";

struct CommandUrl {
    // The host, percent-decoded; empty when the URL has none.
    std::string command;
    // The path's non-empty segments, each percent-decoded, joined with "/":
    // "/Work/Left" and "/Work%2FLeft" both give "Work/Left", and no path,
    // "/" or "//" give the empty argument.
    std::string argument;
    friend bool operator==(const CommandUrl&, const CommandUrl&) = default;
};

// Nothing for a URL of another scheme (compared exactly: case matters), for
// text that is not a well-formed URI, and for a host or segment that does
// not decode to safe text (see uri::decodeText). Case is kept in the command
// and the argument.
std::optional<CommandUrl> parseCommandUrl(std::string_view url);

// Why `url` is no command this program carries out: not a well-formed
// "halvorin://COMMAND" URL, an escape that decodes to no safe text, or a
// command the program does not know. Nothing when it is one (its argument
// may still name nothing, as a layout that does not exist).
std::optional<std::string> problemWithCommandUrl(std::string_view url);

// What became of a URL command.
struct CommandOutcome {
    // 0 when it was carried out; else the exit status for the launch that
    // asked for it: 2 for a URL that is no command, 1 for one that failed.
    int status = 0;
    std::string message; // one sentence for the user, empty when carried out
    friend bool operator==(const CommandOutcome&, const CommandOutcome&) = default;
};

} // namespace halvorin
