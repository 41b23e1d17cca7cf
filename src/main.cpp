// The program's entry: command line, watchdog hand-off, diagnostics, the run, and the report of
// how it ended.
#include <cstdio>
#include <exception>
#include <span>
#include <variant>

#include "app/entry/args.h"
#include "app/entry/last_error.h"
#include "app/entry/run.h"
#include "app/entry/watchdog_ui.h"
#include "base/error.h"
#include "base/heap_trim.h"
#include "base/log.h"
#include "base/panic.h"
#include "base/switches.h"
#include "diag/alloc.h"
#include "diag/codes.h"
#include "diag/start.h"
#include "diag/watchdog.h"
#include "world/gen/maps/planet_bake.h"
#include "world/planets/body_relief.h"
#include "world/stream/cache/pregen.h"
#include "world/water/rivers.h"

namespace {

int run_entry(int argc, char** argv) {
    using namespace mf::app;
    mf::base::read_switches();

    // The command line first: a usage error, help or the version is no run of the game, so it
    // answers on the terminal and ends before the watchdog, the log and the run marker exist.
    const auto parsed = parse_args(std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
    if (const auto* exit = std::get_if<ArgsExit>(&parsed)) {
        std::fputs(exit->text.c_str(), exit->code == 0 ? stdout : stderr);
        return exit->code;
    }
    const Args& args = std::get<Args>(parsed);
    // Said once, by the process the player started, not again by the watchdog's child.
    if (const auto note = workers_note(args); note && !mf::diag::is_watched_child())
        std::fprintf(stderr, "Tovalin: %s\n", note->c_str());

    // A start the game refuses (a window size out of range, no display, a folder it cannot use)
    // is told and kept in last-error.txt, but is no run: nothing for the watchdog to call a crash.
    auto refused = check_start(args, display_named());
    if (refused) refused = check_start_folders(args);
    if (!refused) {
        report_refusal(args, refused.error());
        return 1;
    }

    // Watchdog hand-off: the watchdog parent ends here with its child's verdict.
    if (const auto code = hand_over_to_watchdog(argc, argv)) return *code;

    // Diagnostics start: log file, panic hook, crash handlers, run marker, log header.
    mf::diag::set_heap_counting(true);
    mf::diag::init_diagnostics();

    const mf::Result<void> outcome = run(args);
    // Pre-generation jobs and river plans started in the background read the generator's tables:
    // let them finish before the process takes those tables down.
    mf::world::close_pregen();
    mf::world::wait_for_river_builds();
    mf::world::stop_planet_bakes();
    mf::world::stop_body_relief_bakes();

    // Run classification: a clean end or a recorded error.
    mf::diag::finish_run_report(outcome);

    if (!outcome) {
        report_entry_error(args, outcome.error());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    mf::base::mark_main_thread();
    // One arena: what the renderer's driver threads and the world builders free is reused by the
    // others instead of staying resident in an arena of its own (some 35 MiB less at the peak and
    // in the steady state than with four, at the default view).
    mf::base::limit_heap_arenas(1);
    try {
        return run_entry(argc, argv);
    } catch (...) {
        mf::report_panic(std::current_exception());
        return static_cast<int>(mf::diag::panic_exit_code);
    }
}
