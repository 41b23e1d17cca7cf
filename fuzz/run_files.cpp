// Fuzz target of what the next start reads of an earlier run: any bytes as a run marker, a crash
// record, diagnostics.json and a log file, read as the watchdog and the crash prompt read them;
// then as the marker and the fatal file of a run that ended unseen (check_stale_sessions, which
// classifies it and may write a crash report). What reads must write back and read the same.
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "diag/crash_record.h"
#include "diag/log.h"
#include "diag/markers.h"
#include "diag/settings.h"
#include "fuzz_support.h"

namespace {

using mf::fuzz::broken;

constexpr const char* kName = "run_files";

// A process id no live process has: the largest a marker may name.
constexpr const char* kDeadRun = "4294967295";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mf::fuzz::quiet_log();
    static const mf::fuzz::Scratch scratch(kName);
    static const bool home =
        (::unsetenv("LOCALAPPDATA"), ::setenv("XDG_DATA_HOME", scratch.folder().c_str(), 1), true);
    (void)home;
    const std::string_view text = mf::fuzz::text_of(data, size);

    if (const auto marker = mf::diag::parse_marker(text)) {
        const std::string out = mf::diag::marker_json(*marker);
        const auto again = mf::diag::parse_marker(out);
        if (!again || *again != *marker) broken(kName, "a written marker reads back different", out);
    }
    if (const auto record = mf::diag::parse_crash_record(text)) {
        const std::string out = mf::diag::crash_record_json(*record);
        const auto again = mf::diag::parse_crash_record(out);
        if (!again || *again != *record) broken(kName, "a written crash record reads back different", out);
    }
    if (const auto settings = mf::diag::read_diagnostics_json(text)) {
        const std::string out = mf::diag::diagnostics_json_text(*settings);
        const auto again = mf::diag::read_diagnostics_json(out);
        if (!again || *again != *settings) broken(kName, "written diagnostics read back different", out);
    }

    scratch.clear();
    scratch.put("run.log", text);
    const std::string tail = mf::diag::read_log_tail(scratch.folder() / "run.log", 256);
    if (tail.size() > 256 * 3) broken(kName, "a log tail is longer than asked");

    std::error_code ec;
    const std::filesystem::path sessions = scratch.folder() / "Tovalin" / "sessions";
    std::filesystem::create_directories(sessions, ec);
    scratch.put("Tovalin/sessions/session-" + std::string(kDeadRun) + ".json", text);
    scratch.put("Tovalin/sessions/fatal-" + std::string(kDeadRun) + ".txt", text);
    scratch.put("Tovalin/diagnostics.json", text);
    mf::diag::check_stale_sessions();
    (void)mf::diag::read_pending_report();
    (void)mf::diag::read_diagnostics_settings();
    return 0;
}
