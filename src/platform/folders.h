#pragma once
// Per-user folders: the game's settings folder and the service's data folder.
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "base/switches.h"

namespace mf::platform {

// The game's settings folder: `save_dir_option` when given, else $LOCALAPPDATA/Morrowfen when
// LOCALAPPDATA is set, else the XDG data folder ($XDG_DATA_HOME or ~/.local/share)/Morrowfen.
// Missing folders are created with mode 0700. Failure: "Tovalin needs a local settings folder"
// with the cause attached. The environment is read at each call.
Result<std::filesystem::path> settings_dir(const std::optional<std::filesystem::path>& save_dir_option);

// Whether a file can be written at `file`: its folder exists, is a folder and takes new files,
// and `file` is no folder. Nothing is made. Errors name the path at fault.
Result<void> check_file_place(const std::filesystem::path& file);

// The service's data folder: the same rule with "Tovalin" and no override. Private to the user
// (0700 when created), never a shared temporary folder. Failure: "Tovalin needs a local data
// folder" with the cause, which names the path.
Result<std::filesystem::path> service_data_dir();

// A disk cache's folder: the switch's value when set and not empty; none when set and empty
// (which turns the cache off); else `folder` in the settings folder (none without one).
std::optional<std::filesystem::path> cache_dir(base::Switch folder_switch, std::string_view folder);

}  // namespace mf::platform
