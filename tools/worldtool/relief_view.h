#pragma once
// A shaded map of the overworld relief height field of a seed, and the home world's globe map.
#include <cstdint>
#include <string>

namespace mf::tools {

struct ReliefViewRequest {
    uint64_t seed = 0;
    int32_t x0 = 0;
    int32_t z0 = 0;
    int32_t size = 1024;  // pixels per side
    int32_t step = 2;     // blocks per pixel
};

// Writes the PNG and prints a summary; the exit status of the subcommand.
int run_relief_view(const ReliefViewRequest& request, const std::string& out);

// The home world's map as its globes wear it (512 × 512, 32 blocks a texel), water opaque, with
// its shares of land, water and snow.
int run_planet_view(uint64_t seed, const std::string& out);

}  // namespace mf::tools
