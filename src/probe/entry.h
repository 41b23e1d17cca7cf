#pragma once
// Probe mode's entry: builds the probe world, the offscreen GPU objects and the game, runs the
// scenes and tears everything down.
#include <filesystem>

#include "base/error.h"
#include "probe/context.h"

namespace mf::probe {

// Default seed of the probe world without a seed option.
inline constexpr uint64_t kProbeSeed = 0x4D4F52524F;

// Makes `out_dir`, then runs the scenes (probe/scenes.h) on a freshly generated Biomes world.
Result<void> run_probes(const std::filesystem::path& out_dir, const ProbeOptions& options);

}  // namespace mf::probe
