#pragma once
// The end of a run that failed: the error is kept in "last-error.txt" in the settings folder and
// shown to the player.
#include <filesystem>

#include "app/entry/args.h"
#include "base/error.h"

namespace mf::app {

// Writes the error's whole chain, outermost first, to "last-error.txt" in `folder`, atomically.
Result<void> write_last_error(const std::filesystem::path& folder, const Error& error);

// What the entry does with an error that reached it: last-error.txt (when the settings folder
// exists), a log line and an error message box. A failure to write the file is logged only.
void report_entry_error(const Args& args, const Error& error);

// A start the game refused (check_start): last-error.txt and the message box (standard error
// without a display), but no log, since no run began.
void report_refusal(const Args& args, const Error& error);

}  // namespace mf::app
