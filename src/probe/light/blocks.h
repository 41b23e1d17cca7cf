#pragma once
// The block-material and glass scene ("blocks"): a wall of the twelve newer block materials at
// the spawn with a 3 × 3 pane three blocks before it, seen open, as glass and as stone. Glass must
// keep the wall's depth (it writes none), tint most of what lies behind it and change the picture
// clearly less than stone does.
#include <cstdint>
#include <span>

#include "base/error.h"
#include "base/json.h"
#include "world/core/block.h"

namespace mf::probe {

struct ProbeContext;

// The wall block at column offset h (−5 … 5) and row offset g (−2 … 2).
world::Block blocks_wall_block(int32_t h, int32_t g);

// The comparison of the three frames (colour, then one 32-bit depth value a pixel) in the window
// at the image centre.
struct GlassComparison {
    uint64_t pixels = 0;      // covered by the stone pane
    uint64_t retained = 0;    // of those, glass kept the open frame's depth
    uint64_t tinted = 0;      // glass changed the colour by more than 0.5
    double tint_sum = 0.0;    // glass against open
    double opaque_sum = 0.0;  // stone against open
};
GlassComparison compare_glass_frames(std::span<const uint8_t> open, std::span<const uint8_t> glass,
                                     std::span<const uint8_t> stone, uint32_t width, uint32_t height);
// The scene's value, or its failure.
Result<base::json::Value> judge_glass(const GlassComparison& c);

Result<base::json::Value> run_blocks_probe(ProbeContext& ctx);

}  // namespace mf::probe
