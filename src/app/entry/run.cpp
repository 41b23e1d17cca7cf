#include "app/entry/run.h"

#include <filesystem>

#include "app/probes/space_probes.h"
#include "app/probes/space_round_trip.h"
#include "app/probes/space_scenes.h"
#include "app/probes/space_trip.h"
#include "app/probes/worlds_probe.h"
#include "app/scene/cosmetic_parts.h"
#include "app/scene/scene.h"
#include "app/window/window.h"
#include "base/switches.h"
#include "cosmetics/worn.h"
#include "platform/folders.h"
#include "probe/figures/cosmetics_probe.h"
#include "probe/runner/entry.h"
#include "probe/space/moon_world.h"
#include "probe/space/space_sky.h"

namespace mf::app {

Result<void> check_window_size(std::uint32_t width, std::uint32_t height) {
    if (width < 320 || height < 200 || width > 3840 || height > 2160) {
        return fail("Window dimensions must be between 320×200 and 3840×2160");
    }
    return {};
}

Result<void> check_start(const Args& args, bool display) {
    if (auto size = check_window_size(args.width, args.height); !size) return size;
    if (!args.probe && !display) return fail(no_display_text());
    return {};
}

Result<void> check_start_folders(const Args& args) {
    if (args.probe) {
        std::error_code ec;
        std::filesystem::create_directories(*args.probe, ec);
        if (ec)
            return fail(Error::from_errno(ec.value(), "creating the probe folder " + args.probe->string()));
    } else if (auto folder = platform::settings_dir(args.save_dir); !folder) {
        return fail(std::move(folder.error()));
    }
    if (args.trace) {
        if (auto place = platform::check_file_place(*args.trace); !place)
            return fail(
                std::move(place.error()).context("cannot write the trace file " + args.trace->string()));
    }
    return {};
}

bool display_named() {
    for (const base::Switch name :
         {base::Switch::Display, base::Switch::WaylandDisplay, base::Switch::SdlVideoDriver}) {
        const auto value = base::switch_now(name);
        if (value && !value->empty()) return true;
    }
    return false;
}

std::string no_display_text() {
    return "No display to open the game window on (DISPLAY and WAYLAND_DISPLAY are not set). To run "
           "without a screen, start it under a virtual X server: xvfb-run -a build/src/morrowfen "
           "(scripts/run.sh does that by itself)";
}

Result<void> run(const Args& args) {
    if (auto size = check_window_size(args.width, args.height); !size) return size;
    if (args.probe) return run_probe_mode(args);
    return app_run_loop(args);
}

Result<void> run_probe_mode(const Args& args) {
    probe::ProbeOptions options;
    options.seed = args.seed;
    options.workers = args.workers;
    options.software = args.software;
    options.width = args.width;
    options.height = args.height;
    options.worker_count = default_worker_count(args);
    // The run's player: what it wears and what its worn trail and pet keep, for every scene that
    // draws it.
    cosmetics::Equipped worn;
    CosmeticsState trail_pet;
    options.worn = &worn;
    options.player_actors = [&worn, &trail_pet](const game::Game& game, const world::World& world) {
        return probe_player_actors(game, world, worn, trail_pet);
    };
    const probe::CosmeticsHooks cosmetics_hooks = probe_cosmetics_hooks(worn, trail_pet);
    options.cosmetics = &cosmetics_hooks;
    options.worlds = run_worlds_probe;
    options.lune = run_lune_probe;
    options.space = probe::run_space_probe;
    options.moon = probe::run_moon_probe;
    // The space scenes.
    options.planets = run_planets_probe;
    options.espace3 = run_espace3_probe;
    options.space_trip = run_space_trip_probe;
    return probe::run_probes(*args.probe, options);
}

}  // namespace mf::app
