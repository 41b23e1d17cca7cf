#pragma once
// Probe mode's entry: builds the probe world, the offscreen GPU objects and the game, runs the
// scenes and tears everything down.
#include <filesystem>
#include <optional>

#include "base/error.h"
#include "probe/shared/context.h"
#include "world/seeds/world_kind.h"

namespace mf::probe {

// Default seed of the probe world without a seed option.
inline constexpr uint64_t kProbeSeed = 0x4D4F52524F;

// The options the probe world is registered with before it is built, read from the scene switch:
// a finite map (kFarEdgeMapLimit) for the far edge scene, none (an endless world) for the rest.
std::optional<world::GeneratorOptions> probe_world_options();

// Makes `out_dir`, then runs the scenes (probe/scenes.h) on a freshly generated Biomes world.
Result<void> run_probes(const std::filesystem::path& out_dir, const ProbeOptions& options);

}  // namespace mf::probe
