// The program's own folders: made private to this user, and refused when a
// link, another user's folder or anything but a folder stands there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace halvorin::platform {

struct PrivateFolder {
    std::filesystem::path path;
    // How many of the path's last components are the program's own (for
    // ".../state/halvorin/crashes", 2): each must be a real folder, not a
    // link, that this user owns. The folders above them may be shared (an
    // XDG folder in /tmp) and are only made when missing.
    int ownLevels = 1;
    // Open to group or others: refused (for the socket folder, which keeps
    // others out by its mode alone), else closed to them (mode 0700).
    bool refuseOpenModes = false;
    // The folder as messages name it: "the socket folder".
    std::string noun = "the folder";
};

// Makes the folder when missing (each missing folder on the way with mode
// 0700) and checks the program's own levels. Nothing when the folder is
// ready for use; otherwise one sentence saying why it is not, and nothing
// was made inside a refused folder.
std::optional<std::string> makePrivateFolder(const PrivateFolder& folder);

// The same checks without making anything: nothing when the folder is ours
// and private, or does not exist.
std::optional<std::string> checkPrivateFolder(const PrivateFolder& folder);

} // namespace halvorin::platform
