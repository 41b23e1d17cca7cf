#pragma once
// The Moon trip scene of probe mode ("lune"): the Moon world of a seed, stood on and looked at,
// its far view measured, then left for space, landed on again and left once more at a spaceship's
// controls; every frame runs the game's arrival check, trip, streaming, tick and offscreen render.
// It lives in the shell, which owns the trips between worlds; probe mode reaches it through its
// options' hook and runs it alone (MORROWFEN_PROBE_ONLY=lune).
#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/error.h"

namespace mf::probe {
struct ProbeOptions;
}

namespace mf::app {

// Writes "lune.json" and "lune-user-view.png" into `out_dir`, then fails when the report shows
// panics, creatures or water on the Moon, or trips in space that had to wait.
Result<void> run_lune_probe(const std::filesystem::path& out_dir, const probe::ProbeOptions& options);

}  // namespace mf::app
