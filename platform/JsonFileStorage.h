// Where the program keeps its files: the XDG folders, and a defaults store
// persisted as one JSON file that is written atomically.
#pragma once

#include "platform/Defaults.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace halvorin::platform {

// $XDG_CONFIG_HOME, else ~/.config: the user's configuration, shared by
// every program. A relative $XDG_CONFIG_HOME is ignored, as the XDG rules say.
std::filesystem::path configHome();
// The program's own folder in it: configHome()/halvorin.
std::filesystem::path configDir();
// $XDG_DATA_HOME/halvorin, else ~/.local/share/halvorin.
std::filesystem::path dataDir();
// $XDG_STATE_HOME/halvorin, else ~/.local/state/halvorin.
std::filesystem::path stateDir();

// Files larger than this are treated as unreadable.
inline constexpr std::uintmax_t kMaxSettingsFileSize = 16u << 20;

// load() gives the file's JSON object: a missing file gives an empty object;
// an unreadable or corrupt file (or one that is not an object, or not a
// regular file: a named pipe there is never waited on) gives an empty object
// too, is reported once on standard error and is moved aside to
// "<name>.corrupt-<UTC timestamp>" before the next save, so it is never
// silently overwritten; a file that reads again before then (the user fixed
// it) is not moved. reloadIfChanged() reads the file again when anyone but
// this store changed it. save() creates the folder (mode 0700) when needed
// and replaces the file atomically (temporary file in the same folder,
// flushed and synced, then renamed) with pretty-printed JSON, keys sorted;
// through a symbolic link it replaces the link's target and keeps the link.
// A save that fails is reported on standard error and leaves the old file
// intact.
std::unique_ptr<DefaultsStorage> makeJsonFileStorage(std::filesystem::path file);

} // namespace halvorin::platform
