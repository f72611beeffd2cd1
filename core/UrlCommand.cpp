// The table of URL commands besides the window actions.
#include "core/UrlCommand.h"

namespace halvorin {

namespace {

using enum UrlCommand;

// Row i must describe the enumerator of value i, because urlCommandInfo indexes by value. A row
// left out at the end would be zero-filled and read as `layout`, which the order check below
// rejects at build time.
constexpr std::array<UrlCommandInfo, urlCommandCount> kCommands{{
    {layout, "layout", "NAME", "restores the saved layout NAME (names match ignoring case)"},
    {saveLayout, "save-layout", "NAME", "saves the windows on screen as layout NAME, in place of one so named"},
    {deleteLayout, "delete-layout", "NAME", "deletes the saved layout NAME"},
    {settings, "settings", "", "opens the settings window"},
    {welcome, "welcome", "", "opens the welcome tour"},
    {undo, "undo", "", "undoes the last move"},
    {switchSide, "switch-side", "", "opens the picker to put another window in the focused window's place"},
    {picker, "picker", "ACTION", "opens the picker for window action ACTION's region (rightHalf when none)"},
}};

constexpr bool rowsInDeclarationOrder() {
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        if (static_cast<std::size_t>(kCommands[i].command) != i) {
            return false;
        }
    }
    return true;
}
static_assert(rowsInDeclarationOrder());
// Inserting an enumerator before `picker` stops the build until the count and the table grow with
// it.
static_assert(static_cast<std::size_t>(picker) + 1 == urlCommandCount);

// What a value cast from an unchecked integer reads as.
constexpr UrlCommandInfo kUnknown{picker, "", "", ""};

} // namespace

// Scans only the table, so the empty name of kUnknown is never matched.
std::optional<UrlCommand> urlCommandFromName(std::string_view name) {
    for (const UrlCommandInfo& row : kCommands) {
        if (row.name == name) {
            return row.command;
        }
    }
    return std::nullopt;
}

const UrlCommandInfo& urlCommandInfo(UrlCommand command) {
    const auto index = static_cast<std::size_t>(command);
    // A negative value turns into a huge index, so one comparison covers both ends. kUnknown
    // carries `picker` as its command; its empty name is what tells it apart.
    return index < kCommands.size() ? kCommands[index] : kUnknown;
}

const std::array<UrlCommandInfo, urlCommandCount>& allUrlCommands() { return kCommands; }

} // namespace halvorin
