// The help text, built from the window actions' and URL commands' own tables
// so that it names exactly what the URL reader accepts.
#include "app/HelpText.h"

#include "core/UrlCommand.h"
#include "core/WindowAction.h"
#include "platform/Version.h"

#include <algorithm>
#include <string_view>

namespace halvorin::program {

namespace {

// "  left   right", the right-hand texts lined up at `column`.
void addRow(std::string& out, std::string left, std::string_view right, std::size_t column = 36) {
    left.insert(0, "  ");
    // Keeps at least two blanks between the columns. With column 36, "  -h, --help" grows from 12
    // characters to 36, while a left text of 40 grows to 42 and pushes its right text out of line.
    // The max also keeps resize from ever cutting the left text.
    left.resize(std::max(column, left.size() + 2), ' ');
    out += left;
    out += right;
    out += '\n';
}

std::string commandUrl(std::string_view name, std::string_view argument) {
    std::string url = "halvorin://" + std::string(name);
    if (!argument.empty()) url += "/" + std::string(argument);
    return url;
}

} // namespace

// Returns the text instead of printing it, leaving the stream to printUsage. The command rows
// follow their tables, but the options, exit statuses and file paths are written by hand and must
// be changed along with the code they describe, such as parseOptions for status 2 and
// handOverToRunning for status 1.
std::string helpText() {
    const std::string exe = info::kExecutable;
    const std::string name = info::kName;
    std::string out;
    out += "Usage: " + exe + " [--help] [--version] [halvorin://COMMAND[/ARGUMENT]]\n";
    out += "Arranges other applications' windows on an X11 desktop.\n\n";
    out += "Without a URL, starts " + name + " in the tray, unless it runs already.\n";
    out += "With a halvorin:// URL, hands it to the running " + name + " and exits;\n";
    out += "when none runs, starts " + name + " and carries it out once started.\n\n";
    addRow(out, "-h, --help", "print this help and exit");
    addRow(out, "    --version", "print the version and exit");

    out += "\nURL commands that move the focused window:\n";
    // A window action's raw value serves as its command name, and these commands take no argument.
    for (WindowAction action : allWindowActions()) addRow(out, commandUrl(rawValue(action), ""), title(action));
    out += "\nOther URL commands:\n";
    for (const UrlCommandInfo& row : allUrlCommands()) addRow(out, commandUrl(row.name, row.argument), row.summary);
    out += "Commands match exactly, case and all. Arguments are percent-encoded:\n";
    out += "halvorin://layout/My%20Work restores the layout \"My Work\".\n";

    out += "\nExit status:\n";
    // Column 5 is the two-blank indent, one digit and the two-blank gap, so the status texts line
    // up.
    addRow(out, "0", "done: started, already running, or the URL was handed over", 5);
    addRow(out, "1",
           "failed: no X display, the running " + name +
               " could not be reached, or a layout could not be saved or deleted",
           5);
    addRow(out, "2", "refused: an unknown option, or a URL that is no halvorin:// command (nothing is run)", 5);

    out += "\nFiles:\n";
    const auto addFile = [&out](const std::string& path, std::string_view what) {
        out += "  " + path + "\n      " + std::string(what) + "\n";
    };
    // The variables are printed as written, not expanded, so the text does not depend on the
    // user's environment.
    addFile("$XDG_CONFIG_HOME/halvorin/settings.json", "settings, shortcuts and launch rules");
    addFile("$XDG_DATA_HOME/halvorin/layouts.json", "saved layouts");
    addFile("$XDG_STATE_HOME/halvorin/crashes/", "crash reports");
    addFile("$XDG_CONFIG_HOME/autostart/" + std::string(info::kDesktopFile), "starts " + name + " at login");
    addFile("$XDG_RUNTIME_DIR/halvorin/", "the running instance's socket");
    out += "Unset, XDG_CONFIG_HOME is ~/.config, XDG_DATA_HOME ~/.local/share and\n";
    out += "XDG_STATE_HOME ~/.local/state.\n";
    return out;
}

} // namespace halvorin::program
