#include "game/avatar/body_box.h"

#include <algorithm>
#include <array>

#include "base/num.h"
#include "world/stream/game_edits.h"
#include "world/stream/tree_feed.h"
#include "world/stream/world.h"
#include "world/towns/block_shape.h"
#include "world/trees/tree_models.h"
#include "world/trees/tree_size.h"

namespace mf::game {
namespace {

constexpr float kMargin = 0.0005f;

int32_t cell(float v) {
    return base::floor_to<int32_t>(v);
}

// Whether a standing cave prop blocks the box: only floor props taller than 0.7 and wider than
// 0.22 on their narrow side do, over 0.8 of their width, from 0.02 above their base to 0.92 of
// their height.
bool cave_prop_blocks_box(const world::World& world, std::array<float, 3> lo, std::array<float, 3> hi) {
    for (const auto& [cell, p] : world::cave_prop_store(world).cells) {
        if (!p.present || p.ceiling || !(p.height > 0.7f) || !(p.half_width > 0.22f)) continue;
        const float e = p.half_width * p.scale * 0.8f;
        const float y = p.position[1];
        if (hi[1] > y + 0.02f && lo[1] < y + 0.92f * p.scale * p.height && hi[0] > p.position[0] - e &&
            lo[0] < p.position[0] + e && hi[2] > p.position[2] - e && lo[2] < p.position[2] + e)
            return true;
    }
    return false;
}

// Whether a standing tree's trunk meets the box: an upright cylinder from 0.2 below the foot to the
// trunk's height, as wide as the trunk.
bool tree_trunk_blocks_box(const world::World& world, std::array<float, 3> lo, std::array<float, 3> hi) {
    for (const world::PlacedTree& t : world::tree_feed_of(world).standing) {
        const world::TreeModel& row = world::tree_model(t.species);
        const world::TreeSizeRow& size = world::tree_size_row(t.size_class);
        if (t.y - 0.2f >= hi[1] || lo[1] >= t.y + row.trunk_height * t.scale * size.height) continue;
        const float r = row.trunk_half * t.scale * size.width;
        const float dx = t.x - std::clamp(t.x, lo[0], hi[0]), dz = t.z - std::clamp(t.z, lo[2], hi[2]);
        if (dx * dx + dz * dz < r * r) return true;
    }
    return false;
}

}  // namespace

bool box_hits_solid(float half_width, float height, const world::World& world, glm::vec3 feet) {
    const std::array<float, 3> lo{feet.x - half_width + kMargin, feet.y + kMargin,
                                  feet.z - half_width + kMargin};
    const std::array<float, 3> hi{feet.x + half_width - kMargin, feet.y + height - kMargin,
                                  feet.z + half_width - kMargin};
    const int32_t x0 = cell(lo[0]), x1 = cell(hi[0]);
    const int32_t y0 = cell(lo[1]), y1 = cell(hi[1]);
    const int32_t z0 = cell(lo[2]), z1 = cell(hi[2]);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t z = z0; z <= z1; ++z)
            for (int32_t x = x0; x <= x1; ++x) {
                const world::BlockPos pos{x, y, z};
                if (!world::is_solid(world::block_at(world, pos))) continue;
                if (!world::is_edited(world, pos)) return true;
                // An edited cell blocks by its shape's boxes; a plain edit is a full cube.
                const uint8_t code = world.aux_at(pos);
                if (world::block_shape(code).count == 0) return true;
                bool hit = false;
                world::block_shape_overlaps(
                    code, {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}, lo, hi, hit);
                if (hit) return true;
            }
    const std::array<float, 3> box_lo{feet.x - half_width, feet.y, feet.z - half_width};
    const std::array<float, 3> box_hi{feet.x + half_width, feet.y + height, feet.z + half_width};
    return tree_trunk_blocks_box(world, box_lo, box_hi) || cave_prop_blocks_box(world, box_lo, box_hi);
}

bool stands_on_ground(float half_width, float height, const world::World& world, glm::vec3 feet) {
    return box_hits_solid(half_width, height, world, feet - glm::vec3(0.0f, 0.025f, 0.0f));
}

}  // namespace mf::game
