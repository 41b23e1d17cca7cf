#pragma once
// The small living props around the viewer, derived afresh each frame from the seed, the block
// edits, the viewer and the time: planted wheat, distant gulls over open sea, gull flocks above
// seaside perches.
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "models/posed_part.h"
#include "world/core/block.h"

namespace mf::models {

struct GullSite {
    float x = 0.0f, z = 0.0f;
    float r = 0.0f;
    float w = 0.0f;  // signed speed
    float c = 0.0f;  // phase
};
struct GullPerch {
    uint64_t hash = 0;
    glm::vec3 position{0.0f};
    uint32_t count = 0;
};

// What the props read of the world.
struct PropWorld {
    uint64_t seed = 0;
    uint8_t kind = 0;  // 9: Biomes
    // Calls `visit` for every block edit (x, y, z, block) of chunk (cx, cz).
    std::function<void(int32_t cx, int32_t cz,
                       const std::function<void(int32_t, int32_t, int32_t, world::Block)>& visit)>
        for_each_edit;
    std::function<std::optional<GullSite>(uint64_t seed, int32_t tx, int32_t tz)> seaside_spawn;
    std::function<std::optional<GullPerch>(uint64_t seed, int32_t px, int32_t pz)> seaside_perch;
};

// Position hash of the wheat and its salted mix.
uint64_t prop_position_hash(int32_t a, int32_t b, int32_t c);
uint64_t prop_mix(uint64_t h, uint64_t salt);

void draw_crops_and_gulls(const PropWorld& world, const glm::vec3& viewer, float t,
                          std::vector<PosedPart>& parts);

}  // namespace mf::models
