// The "halvorin:" URL commands besides the window actions: their names, the
// argument each takes and what each does, in one table that the URL reader,
// --help and the manual all follow.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace halvorin {

// Declaration order is the order the URL reader tries them and help lists them.
enum class UrlCommand {
    layout,
    saveLayout,
    deleteLayout,
    settings,
    welcome,
    undo,
    switchSide,
    picker,
};

inline constexpr std::size_t urlCommandCount = 8;

struct UrlCommandInfo {
    UrlCommand command;
    // The URL's host that names it, matched exactly, case and all.
    std::string_view name;
    // What the path carries, as help shows it ("NAME"); empty for none.
    std::string_view argument;
    // One line on what it does, for --help and the manual.
    std::string_view summary;
};

// Exact, case-sensitive match of a command name; nothing for any other string
// (the window actions' names included).
std::optional<UrlCommand> urlCommandFromName(std::string_view name);
// The command's row.
const UrlCommandInfo& urlCommandInfo(UrlCommand command);
// Every command's row, in declaration order.
const std::array<UrlCommandInfo, urlCommandCount>& allUrlCommands();

} // namespace halvorin
