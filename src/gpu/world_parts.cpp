#include "gpu/world_parts.h"

#include <bit>
#include <cmath>

#include "base/hash.h"
#include "models/instances.h"
#include "models/props.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::gpu {
namespace {

constexpr float kTau = 6.2831855f;

float unit(uint64_t h, int bit) {
    return float((h >> bit) & 0xFFFFFF) / 16777216.0f;
}

// Stand-in for the water code's gull site search of a 288-block tile: one tile in three has
// none, and a circle needs open sea (no surface above 0) under its centre and 16 points on it.
std::optional<models::GullSite> seaside_spawn(const world::World& w, uint64_t seed, int32_t tx, int32_t tz) {
    const uint64_t h = base::hash64(seed ^ 0x5a11, tx, tz);
    if (h % 3 == 0) return std::nullopt;
    models::GullSite s;
    s.x = float(tx) * 288.0f + 60.0f + 168.0f * unit(h, 8);
    s.z = float(tz) * 288.0f + 60.0f + 168.0f * unit(h, 32);
    s.r = 22.0f + 40.0f * unit(h, 16);
    const float speed = 2.0f + 1.6f * unit(h, 24);
    s.w = (h >> 63) != 0 ? -speed : speed;
    s.c = 6.28f * unit(h, 40);
    const auto open_sea = [&](float x, float z) {
        return world::world_height_at(w, int32_t(std::floor(x)), int32_t(std::floor(z))) <= 0;
    };
    if (!open_sea(s.x, s.z)) return std::nullopt;
    for (int i = 0; i < 16; ++i) {
        const float a = kTau * float(i) / 16.0f;
        if (!open_sea(s.x + s.r * std::cos(a), s.z + s.r * std::sin(a))) return std::nullopt;
    }
    return s;
}

// Stand-in for the water code's perch search of a 144-block tile: one tile in five has none;
// else the first of six hashed columns that stands at least 9 high with open water 12 blocks
// off on some side.
std::optional<models::GullPerch> seaside_perch(const world::World& w, uint64_t seed, int32_t px, int32_t pz) {
    const uint64_t h = base::hash64(seed ^ 0x5a12, px, pz);
    if (h % 5 == 0) return std::nullopt;
    for (uint64_t k = 0; k < 6; ++k) {
        const uint64_t c = base::splitmix64(h + k);
        const int32_t x = px * 144 + int32_t(c % 144), z = pz * 144 + int32_t((c >> 20) % 144);
        const int32_t top = world::world_height_at(w, x, z);
        if (top < 9) continue;
        const bool shore =
            world::world_height_at(w, x + 12, z) <= 0 || world::world_height_at(w, x - 12, z) <= 0 ||
            world::world_height_at(w, x, z + 12) <= 0 || world::world_height_at(w, x, z - 12) <= 0;
        if (!shore) continue;
        return models::GullPerch{c, glm::vec3(float(x) + 0.5f, float(top), float(z) + 0.5f),
                                 4 + uint32_t(c >> 60) % 4};
    }
    return std::nullopt;
}

// Stand-in for the Hell code's fire site of a 5 x 5-block cell: a hashed candidate column whose
// ground is Hellstone, Magma or Ash.
std::optional<models::HellFireSite> fire_site(const world::World& w, int32_t cx, int32_t cz) {
    const uint64_t h = base::hash64(w.seed ^ 0xEB93DAE7471A514ull, cx, cz);
    if (base::unit_float(h) > 0.16f) return std::nullopt;
    const int32_t x = 5 * cx + int32_t(std::rotl(h, 9) % 5), z = 5 * cz + int32_t(std::rotl(h, 29) % 5);
    const int32_t ground = world::world_height_at(w, x, z);
    const world::Block b = world::block_at(w, {x, ground - 1, z});
    if (b != world::Block::Hellstone && b != world::Block::Magma && b != world::Block::Ash)
        return std::nullopt;
    return models::HellFireSite{glm::vec3(float(x) + 0.5f, float(ground), float(z) + 0.5f), h};
}

}  // namespace

void gather_world_parts(const world::World& w, const glm::vec3& viewer, float t,
                        std::vector<models::PosedPart>& parts) {
    models::PropWorld props;
    props.seed = w.seed;
    props.kind = static_cast<uint8_t>(w.kind);
    props.for_each_edit = [&w](int32_t cx, int32_t cz,
                               const std::function<void(int32_t, int32_t, int32_t, world::Block)>& visit) {
        const auto it = w.edits.find(world::ChunkKey{cx, cz});
        if (it == w.edits.end()) return;
        for (const auto& [pos, block] : it->second)
            visit(pos.x, pos.y, pos.z, block);
    };
    props.seaside_spawn = [&w](uint64_t seed, int32_t tx, int32_t tz) {
        return seaside_spawn(w, seed, tx, tz);
    };
    props.seaside_perch = [&w](uint64_t seed, int32_t px, int32_t pz) {
        return seaside_perch(w, seed, px, pz);
    };
    models::draw_crops_and_gulls(props, viewer, t, parts);

    if (w.kind == world::WorldKind::Hell) {
        models::HellFireWorld hell;
        hell.fire_site = [&w](int32_t cx, int32_t cz) { return fire_site(w, cx, cz); };
        hell.is_air = [&w](int32_t x, int32_t y, int32_t z) {
            return world::block_at(w, {x, y, z}) == world::Block::Air;
        };
        models::draw_hell_fires(hell, viewer, t, parts);
    }
}

}  // namespace mf::gpu
