#pragma once
// Putting a new executable in place of the running one, and the record of the installed version.
// The running file is moved aside under a sibling name and the new one takes its name; the
// process goes on from the moved file until the new one is started.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace mf::launcher {

// stem + "." + tag + extension in the same folder: Game.exe with "new" gives Game.new.exe, game
// gives game.new, .config gives .config.new. A path without a file name uses the stem "Tovalin".
std::filesystem::path sibling_path(const std::filesystem::path& path, std::string_view tag);

// Moves exe aside to its "old" sibling (an old one that resists deletion goes to "old" + pid)
// and renames new over exe; on failure nothing the player runs is lost: "cannot move the previous
// old exe aside", "cannot move the running exe aside" or "cannot put the new exe in place" (the
// running exe is moved back), each with the system's error as cause.
Result<void> swap_running_exe(const std::filesystem::path& exe, const std::filesystem::path& fresh);

// The record of the installed version: "installed-version.txt" in the brand data folder, holding
// the version text. Failures are ignored; the old record stays.
void write_uninstall_entry(std::string_view version);
std::optional<std::string> read_installed_version();

// Whether the executable and its folder belong to this user and may be written: only then does
// an update replace it. Otherwise the new version is put in the brand data folder's "update".
bool can_replace_executable(const std::filesystem::path& exe);

// What the start of the launcher removes beside the executable: its "old" and "new" siblings.
// Every failure is ignored.
void remove_update_leftovers(const std::filesystem::path& exe);

}  // namespace mf::launcher
