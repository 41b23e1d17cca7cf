// Stand-in for the game actions' helpers: plain block-stepping rays, axis moves against full
// blocks, the water probe without waves, and debris and splashes without their own motion rules.
#include "game/actions/world_probes.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/hash.h"
#include "game/body.h"
#include "game/game.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

int32_t cell(float v) {
    return static_cast<int32_t>(std::floor(v));
}

bool solid_point(const world::World& world, glm::vec3 p) {
    return world::is_solid(world::block_at(world, {cell(p.x), cell(p.y), cell(p.z)}));
}

uint64_t mix(uint64_t z) {
    z ^= z >> 30;
    z *= 0xbf58476d1ce4e5b9ull;
    z ^= z >> 27;
    z *= 0x94d049bb133111ebull;
    z ^= z >> 31;
    return z;
}

// A value in [-1, 1] from a 10-bit field.
float signed_unit(uint64_t v, int shift) {
    return static_cast<float>((v >> shift) & 1023) / 511.5f - 1.0f;
}

}  // namespace

RayHit cast_ray(const world::World& world, glm::vec3 origin, glm::vec3 direction, float length) {
    constexpr float kStep = 0.05f;
    for (float t = 0.0f; t <= length; t += kStep)
        if (solid_point(world, origin + direction * t)) return {true, t};
    if (length > 0.0f && solid_point(world, origin + direction * length)) return {true, length};
    return {};
}

glm::vec3 approach_point(const world::World& world, glm::vec3 from, glm::vec3 to) {
    const glm::vec3 d = to - from;
    const float len = glm::length(d);
    if (len < 0.01f) return to;
    const glm::vec3 dir = d / len;
    glm::vec3 side = glm::cross(dir, glm::vec3(0.0f, 1.0f, 0.0f));
    if (glm::length(side) < 1e-4f) side = glm::vec3(1.0f, 0.0f, 0.0f);
    side = glm::normalize(side);
    const glm::vec3 up = glm::normalize(glm::cross(side, dir));
    float nearest = len;
    bool hit = false;
    for (const glm::vec3 offset : {glm::vec3(0.0f), side * 0.13f, -side * 0.13f, up * 0.13f, -up * 0.13f}) {
        const RayHit r = cast_ray(world, from + offset, dir, len);
        if (r.hit && r.distance < nearest) {
            nearest = r.distance;
            hit = true;
        }
    }
    if (!hit) return to;
    return from + dir * std::max(nearest - 0.12f, 0.035f);
}

bool move_body_axis(float half_width, float height, const world::World& world, glm::vec3& position, int axis,
                    float delta) {
    if (delta == 0.0f || !std::isfinite(delta)) return false;
    // Steps short enough that a body never passes through a whole block.
    const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / 0.45f)));
    const float step = delta / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) {
        glm::vec3 next = position;
        next[axis] += step;
        if (!box_hits_solid(half_width, height, world, next)) {
            position = next;
            continue;
        }
        // Stop flush against the block face that was met.
        glm::vec3 flush = position;
        if (axis == 1) {
            flush.y = step < 0.0f ? std::floor(next.y) + 1.0f : std::floor(next.y + height) - height;
        } else {
            flush[axis] = step < 0.0f ? std::floor(next[axis] - half_width) + 1.0f + half_width
                                      : std::floor(next[axis] + half_width) - half_width;
        }
        if ((step < 0.0f ? flush[axis] <= position[axis] + 1e-4f : flush[axis] >= position[axis] - 1e-4f) &&
            !box_hits_solid(half_width, height, world, flush))
            position = flush;
        return true;
    }
    return false;
}

WaterProbe water_at_feet(const world::World& world, glm::vec3 position) {
    WaterProbe probe;
    const int32_t x = cell(position.x);
    const int32_t z = cell(position.z);
    const int32_t y = cell(position.y + 0.075f);
    if (world::block_at(world, {x, y, z}) != world::Block::Water) return probe;
    probe.in_water = true;
    for (int32_t up = 1; up <= 3; ++up) {
        const world::Block b = world::block_at(world, {x, y + up, z});
        if (b != world::Block::Water && !world::is_fluid(b)) {
            probe.surface_found = true;
            probe.surface = static_cast<float>(y + up);
            break;
        }
    }
    return probe;
}

void prepare_fall_room(PlayerFall& fall, const world::World&, glm::vec3) {
    fall.prepared = 1;
}

void populate_player_cell(Game& game, const world::World& world) {
    const int32_t cx = static_cast<int32_t>(std::floor(game.position.x / 48.0f));
    const int32_t cz = static_cast<int32_t>(std::floor(game.position.z / 48.0f));
    if (game.populated_cell_set && game.populated_cell_x == cx && game.populated_cell_z == cz) return;
    if (game.wait_for_chunks) {
        const world::ChunkKey key = world::chunk_key_of(cell(game.position.x), cell(game.position.z));
        if (!world.is_chunk_loaded(key.cx, key.cz)) return;
    }
    game.populated_cell_set = true;
    game.populated_cell_x = cx;
    game.populated_cell_z = cz;
    // The creatures of the cell arrive with the creature spawning rules.
}

std::optional<glm::vec3> prickly_plant_in_box(const world::World&, glm::vec3, glm::vec3) {
    return std::nullopt;
}

std::optional<float> space_cell_at(glm::vec3) {
    return std::nullopt;
}

std::optional<glm::vec3> quicksand_exit(const world::World& world, glm::vec3 anchor) {
    for (int32_t r = 1; r <= 3; ++r)
        for (int32_t dz = -r; dz <= r; ++dz)
            for (int32_t dx = -r; dx <= r; ++dx) {
                for (int32_t dy = 1; dy >= -1; --dy) {
                    const glm::vec3 spot{std::floor(anchor.x) + dx + 0.5f, std::floor(anchor.y) + dy,
                                         std::floor(anchor.z) + dz + 0.5f};
                    const world::Block ground =
                        world::block_at(world, {cell(spot.x), cell(spot.y) - 1, cell(spot.z)});
                    if (ground == world::Block::Quicksand || !world::is_solid(ground)) continue;
                    if (!box_hits_solid(kPlayerHalfWidth, kPlayerHeight, world, spot)) return spot;
                }
            }
    return std::nullopt;
}

void spawn_debris_piece(Game& game, glm::vec3 position, glm::vec3 velocity, glm::vec3 size,
                        const std::array<float, 4>& color, uint8_t kind, float life) {
    if (game.debris.size() >= kMaxDebris) game.debris.erase(game.debris.begin());
    const uint64_t r = mix(game.debris.size());
    DebrisPiece piece;
    piece.color = color;
    piece.position = position;
    piece.velocity = velocity;
    piece.spin = 9.0f * glm::vec3(signed_unit(r, 0), signed_unit(r, 10), signed_unit(r, 20));
    piece.size = size;
    piece.life = piece.initial_life = life;
    piece.kind = kind;
    game.debris.push_back(piece);
}

void spawn_debris_burst(Game& game, glm::vec3 point, uint64_t seed, const std::array<float, 4>& color,
                        uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t r = mix(seed * 0x9e3779b97f4a7c15ull + i);
        const glm::vec3 v{2.0f * signed_unit(r, 0), 2.0f + 1.5f * signed_unit(r, 10),
                          2.0f * signed_unit(r, 20)};
        const float s = 0.05f + 0.03f * signed_unit(r, 30);
        spawn_debris_piece(game, point, v, glm::vec3(s), color, 1, 0.9f);
    }
}

void spark_burst(Game& game, glm::vec3 point, uint64_t seed, const std::array<float, 4>& color,
                 uint32_t count) {
    const uint64_t base = seed ^ static_cast<uint64_t>(game.clock * 60.0f);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t r = mix(base + i);
        const float u1 = signed_unit(r, 0);
        const float u2 = signed_unit(r, 10);
        const float u3 = signed_unit(r, 20);
        const glm::vec3 offset{0.14f * signed_unit(r, 30), 0.14f * signed_unit(r, 40),
                               0.14f * signed_unit(r, 50)};
        spawn_debris_piece(game, point + offset, {2.2f * u1, 1.1f * u2 + 2.0f, 2.2f * u3},
                           glm::vec3(0.035f + 0.042f * std::fabs(u3)), color, 0, 0.4f);
    }
}

void spawn_splash(SplashState& state, const world::World& world, glm::vec3 position, float drift_x,
                  float drift_z, float intensity, uint64_t count) {
    ++state.counter;
    const uint64_t seed = mix(state.counter);
    for (uint64_t i = 0; i < count && state.droplets.size() < kMaxSplashDroplets; ++i) {
        const uint64_t r = mix(seed + i);
        const float angle =
            6.2831855f * static_cast<float>(i) / static_cast<float>(std::max<uint64_t>(count, 1));
        const glm::vec3 start = position + glm::vec3(0.3f * std::cos(angle) + 0.1f * signed_unit(r, 0), 0.05f,
                                                     0.3f * std::sin(angle) + 0.1f * signed_unit(r, 10));
        if (solid_point(world, start)) continue;
        SplashDroplet d;
        d.position = start;
        d.velocity = {drift_x + std::cos(angle) * 1.2f * intensity, 2.0f + 2.0f * intensity,
                      drift_z + std::sin(angle) * 1.2f * intensity};
        d.size = 0.04f + 0.02f * intensity;
        d.life = 0.6f;
        state.droplets.push_back(d);
    }
}

std::optional<WaterCue> player_water_cues(SplashState&, const world::World& world, glm::vec3 position,
                                          uint8_t head_under, glm::vec3 moved, float, float) {
    const bool in_now = water_at_feet(world, position).in_water;
    const bool in_before = water_at_feet(world, position - moved).in_water;
    if (in_now && !in_before) return WaterCue{head_under ? "water_dive" : "water_enter", position, 0.7f};
    if (!in_now && in_before) return WaterCue{"water_exit", position, 0.5f};
    return std::nullopt;
}

}  // namespace mf::game
