#include "game/core/sight/body_box.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "base/panic.h"
#include "game/core/cells.h"
#include "world/biomes/ground_props.h"
#include "world/gen/trees/tree_layout.h"
#include "world/gen/trees/tree_pose.h"
#include "world/gen/waters/sea_decor.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/feeds/ground_prop_cells.h"
#include "world/stream/feeds/sea_decor_feed.h"
#include "world/stream/feeds/tree_feed.h"
#include "world/stream/world.h"
#include "world/towns/block_shape.h"
#include "world/trees/tree_models.h"
#include "world/trees/tree_size.h"

namespace mf::game {
namespace {

constexpr float kMargin = 0.0005f;

// Whether a standing cave prop blocks the box: only floor props taller than 0.7 and wider than
// 0.22 on their narrow side do, over 0.8 of their footprint turned by their yaw, from 0.02 above
// their base to 0.92 of their height.
bool cave_prop_blocks_box(const world::World& world, std::array<float, 3> lo, std::array<float, 3> hi) {
    for (const auto& [cell, p] : world::cave_prop_store(world).cells) {
        if (!p.present || p.ceiling || !(p.height > 0.7f) || !(std::min(p.half_x, p.half_z) > 0.22f))
            continue;
        const float a = p.scale * p.half_x * 0.8f, b = p.scale * p.half_z * 0.8f;
        const float c = std::abs(std::cos(p.yaw)), s = std::abs(std::sin(p.yaw));
        const float ex = a * c + b * s, ez = a * s + b * c;
        const float y = p.position[1];
        if (hi[1] > y + 0.02f && lo[1] < y + 0.92f * p.scale * p.height && hi[0] > p.position[0] - ex &&
            lo[0] < p.position[0] + ex && hi[2] > p.position[2] - ez && lo[2] < p.position[2] + ez)
            return true;
    }
    return false;
}

// Whether the two rectangles are apart along the unit axis (ax, az): the distance between their
// projected centres is at least the sum of their projected half widths.
bool apart_along(float ax, float az, float dx, float dz, float hx, float hz,
                 const std::array<float, 4>& prop) {
    const auto [c, s, ex, ez] = prop;
    const float box_half = hx * std::abs(ax) + hz * std::abs(az);
    const float prop_half = ex * std::abs(c * ax - s * az) + ez * std::abs(s * ax + c * az);
    return std::abs(dx * ax + dz * az) >= box_half + prop_half;
}

}  // namespace

bool box_hits_props_or_trees(const world::World& world, std::array<float, 3> lo, std::array<float, 3> hi) {
    const float cx = (lo[0] + hi[0]) / 2.0f, cz = (lo[2] + hi[2]) / 2.0f;
    const float hx = (hi[0] - lo[0]) / 2.0f, hz = (hi[2] - lo[2]) / 2.0f;
    // Ground props: their footprint turned by their yaw, at 0.85 of its size and 0.92 of its height.
    const auto& sizes = world::ground_prop_sizes();
    for (const world::GroundProp& p : world::ground_prop_cells_of(world).solid_props) {
        if (p.kind >= sizes.size()) panic("index out of range: a ground prop kind past the size table");
        const world::GroundPropSize& size = sizes[p.kind];
        if (p.y + 0.02f >= hi[1] || lo[1] >= p.y + size.top * p.scale * 0.92f) continue;
        const std::array<float, 4> prop{std::cos(p.yaw), std::sin(p.yaw), size.half_x * p.scale * 0.85f,
                                        size.half_z * p.scale * 0.85f};
        const float dx = p.x - cx, dz = p.z - cz;
        if (apart_along(1.0f, 0.0f, dx, dz, hx, hz, prop) || apart_along(0.0f, 1.0f, dx, dz, hx, hz, prop) ||
            apart_along(prop[0], -prop[1], dx, dz, hx, hz, prop) ||
            apart_along(prop[1], prop[0], dx, dz, hx, hz, prop))
            continue;
        return true;
    }
    // Tree trunks: an upright cylinder from 0.2 below the foot to the trunk's height.
    for (const world::PlacedTree& t : world::tree_feed_of(world).standing) {
        const world::TreeModel& row = world::tree_model(t.species);
        const world::TreeSizeRow& size = world::tree_size_row(t.size_class);
        if (t.y - 0.2f >= hi[1] || lo[1] >= t.y + row.trunk_height * t.scale * size.height) continue;
        const float r = world::trunk_half_width(t);
        const float dx = t.x - std::clamp(t.x, lo[0], hi[0]), dz = t.z - std::clamp(t.z, lo[2], hi[2]);
        if (dx * dx + dz * dz < r * r) return true;
    }
    if (cave_prop_blocks_box(world, lo, hi)) return true;
    // Sea props: the bounding square of their turned footprint at 0.75, up to 0.9 of their height.
    const auto& catalogue = world::sea_decor_catalogue();
    for (const world::SeaDecor& p : world::sea_decor_of(world).solid_props) {
        if (p.entry >= catalogue.size()) panic("index out of range: a sea prop entry past the catalogue");
        const world::SeaDecorEntry& entry = catalogue[p.entry];
        if (p.y + 0.02f >= hi[1] || lo[1] >= p.y + entry.top * 0.9f * p.scale) continue;
        const float ex = entry.half_x * p.scale * 0.75f, ez = entry.half_z * p.scale * 0.75f;
        const float c = std::abs(std::cos(p.yaw)), s = std::abs(std::sin(p.yaw));
        const float ax = ex * c + ez * s, az = ex * s + ez * c;
        if (p.x + ax > lo[0] && p.z + az > lo[2] && p.x - ax < hi[0] && p.z - az < hi[2]) return true;
    }
    for (const world::FloraProp& p : world::flora_feed_of(world).solid_props)
        if (world::flora_prop_overlaps_box(p, lo, hi, 0.8f)) return true;
    return false;
}

bool box_hits_solid(float half_width, float height, const world::World& world, glm::vec3 feet) {
    const std::array<float, 3> lo{feet.x - half_width + kMargin, feet.y + kMargin,
                                  feet.z - half_width + kMargin};
    const std::array<float, 3> hi{feet.x + half_width - kMargin, feet.y + height - kMargin,
                                  feet.z + half_width - kMargin};
    const int32_t x0 = block_cell(lo[0]), x1 = block_cell(hi[0]);
    const int32_t y0 = block_cell(lo[1]), y1 = block_cell(hi[1]);
    const int32_t z0 = block_cell(lo[2]), z1 = block_cell(hi[2]);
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
    return box_hits_props_or_trees(world, box_lo, box_hi);
}

bool path_is_free(const world::World& world, float half_width, float height, glm::vec3 a, glm::vec3 b) {
    const float len = glm::length(b - a);
    const int n = std::max(1, static_cast<int>(std::lround(len / 0.16f)));
    for (int i = 1; i <= n; ++i)
        if (box_hits_solid(half_width, height, world,
                           a + (b - a) * (static_cast<float>(i) / static_cast<float>(n))))
            return false;
    return true;
}

bool box_hits_unloaded_terrain(const world::World& world, glm::vec3 feet, float half_width, float height) {
    const float w = half_width - kMargin;
    const int32_t y0 = block_cell(feet.y - 4.0f);
    const int32_t y1 = block_cell(feet.y + height - kMargin);
    const bool skips_deep_ground = world::is_overworld(world.kind());
    for (const float dx : {-w, w})
        for (const float dz : {-w, w}) {
            const int32_t x = block_cell(feet.x + dx);
            const int32_t z = block_cell(feet.z + dz);
            if (world.is_chunk_loaded(x, z)) continue;
            if (skips_deep_ground && static_cast<float>(world::world_height_at(world, x, z)) < feet.y - 64.0f)
                continue;
            const world::ChunkKey key = world::chunk_key_of(x, z);
            for (int32_t y = y0; y <= y1; ++y)
                if (world::is_solid(world::chunk_block_at(world, key.cx, key.cz, {x, y, z}))) return true;
        }
    return false;
}

bool stands_on_ground(float half_width, float height, const world::World& world, glm::vec3 feet) {
    return box_hits_solid(half_width, height, world, feet - glm::vec3(0.0f, 0.025f, 0.0f));
}

std::optional<glm::vec3> find_free_cell_near(const world::World& world, float half_width, float height,
                                             int32_t x, int32_t z) {
    for (int32_t r = 0; r <= 6; ++r)
        for (int32_t dz = -r; dz <= r; ++dz)
            for (int32_t dx = -r; dx <= r; ++dx) {
                if (std::max(std::abs(dx), std::abs(dz)) != r) continue;
                const int32_t cx = x + dx;
                const int32_t cz = z + dz;
                const float h = static_cast<float>(world::world_height_at(world, cx, cz));
                const glm::vec3 spot{static_cast<float>(cx) + 0.5f, h, static_cast<float>(cz) + 0.5f};
                if (!box_hits_solid(half_width, height, world, spot - glm::vec3(0.0f, 0.025f, 0.0f)))
                    continue;
                if (box_hits_solid(half_width, height, world, spot)) continue;
                const world::Block b = world::block_at(world, {cx, base::floor_to<int32_t>(h), cz});
                if (b == world::Block::Water || b == world::Block::Lava) continue;
                return spot;
            }
    return std::nullopt;
}

}  // namespace mf::game
