#pragma once
// The player's diagnostics choices, kept in "diagnostics.json" in the service data folder so that
// the watchdog and the launcher can read them before any game state exists.
#include <string>
#include <string_view>

#include "base/error.h"

namespace mf::diag {

struct Diagnostics {
    bool show_console = false;    // mirror the log in a console (watchdog parent only)
    bool auto_send = false;       // send crash reports without asking
    bool attach_account = false;  // attach the signed-in account to sent reports

    bool operator==(const Diagnostics&) const = default;
};

// Reads the text of diagnostics.json: an object whose three keys are optional booleans; unknown
// keys are skipped. A repeated key, a wrong type, bad JSON or anything but white space after
// the object is an error.
Result<Diagnostics> read_diagnostics_json(std::string_view text);

// The pretty-printed file text (two-space indent, keys in declaration order).
std::string diagnostics_json_text(const Diagnostics& settings);

// Never fails: any problem gives all three false.
Diagnostics read_diagnostics_settings();

// Writes through "diagnostics.tmp" and a rename; the first failing step's error is returned.
Result<void> write_diagnostics_settings(const Diagnostics& settings);

}  // namespace mf::diag
