#include "game/destruction/destruction.h"

#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/geometric.hpp>
#include <map>
#include <tuple>
#include <utility>

#include "base/num.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/destruction/blast.h"
#include "game/destruction/debris.h"
#include "game/destruction/effect_particles.h"
#include "game/destruction/integrity.h"
#include "game/destruction/turns.h"
#include "world/core/block_impact.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr size_t kMaxCollapse = 4096;
constexpr float kChunkLife = 20.0f;
constexpr float kWorldBottom = -64.0f;
constexpr size_t kMaxDust = 30;

struct ChunkLanding {
    FallingChunk chunk;
    glm::vec3 contact{0.0f};
    float energy = 0.0f;
};

int32_t floor_div(int32_t v, int32_t d) {
    return static_cast<int32_t>(std::floor(static_cast<double>(v) / d));
}

// Clears the unsupported cells of a finished check and turns them into falling chunks.
void collapse(DestructionState& state, world::World& world) {
    auto selected = step_integrity(state.integrity, world);
    if (!selected) return;
    state.checks_done += 1;
    std::vector<IntegrityChange> kept;
    for (const IntegrityChange& c : *selected) {
        if (kept.size() >= kMaxCollapse) break;
        if (world::block_at(world, {c.x, c.y, c.z}) == c.block) kept.push_back(c);
    }
    if (kept.empty()) return;
    std::sort(kept.begin(), kept.end(), [](const IntegrityChange& a, const IntegrityChange& b) {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    });
    glm::dvec3 sum(0.0);
    for (const IntegrityChange& c : kept) {
        world::set_block_by_game(world, {c.x, c.y, c.z}, world::Block::Air);
        world::wake_fluids_around(world, {c.x, c.y, c.z});
        sum += glm::dvec3(c.x + 0.5, c.y + 0.5, c.z + 0.5);
    }
    const size_t n = kept.size();
    const glm::vec3 centroid = glm::vec3(sum / static_cast<double>(n));

    // Connected groups in sorted order, each cut into pieces of 5 × 6 × 5 cells.
    absl::flat_hash_set<world::BlockPos> remaining;
    for (const IntegrityChange& c : kept)
        remaining.insert({c.x, c.y, c.z});
    std::map<world::BlockPos, world::Block> block_of;
    for (const IntegrityChange& c : kept)
        block_of[{c.x, c.y, c.z}] = c.block;
    for (const IntegrityChange& start : kept) {
        const world::BlockPos s{start.x, start.y, start.z};
        if (!remaining.erase(s)) continue;
        std::vector<world::BlockPos> group{s};
        std::vector<world::BlockPos> stack{s};
        while (!stack.empty()) {
            const world::BlockPos p = stack.back();
            stack.pop_back();
            for (const world::BlockPos& q :
                 {world::BlockPos{p.x + 1, p.y, p.z}, world::BlockPos{p.x - 1, p.y, p.z},
                  world::BlockPos{p.x, p.y + 1, p.z}, world::BlockPos{p.x, p.y - 1, p.z},
                  world::BlockPos{p.x, p.y, p.z + 1}, world::BlockPos{p.x, p.y, p.z - 1}}) {
                if (remaining.erase(q)) {
                    group.push_back(q);
                    stack.push_back(q);
                }
            }
        }
        std::map<std::tuple<int32_t, int32_t, int32_t>, std::vector<ChunkCell>> pieces;
        for (const world::BlockPos& p : group)
            pieces[{floor_div(p.x, 5), floor_div(p.y, 6), floor_div(p.z, 5)}].push_back(
                {{p.x, p.y, p.z}, block_of[p]});
        for (auto& [key, cells] : pieces) {
            std::sort(cells.begin(), cells.end(),
                      [](const ChunkCell& a, const ChunkCell& b) { return a.cell < b.cell; });
            const DestructionDraw d = destruction_rng(state.rng);
            const glm::vec3 v{d.signed_value(0) * 0.4f, 0.0f, d.signed_value(2) * 0.4f};
            if (auto chunk = make_falling_chunk(cells, v, d.state)) {
                state.falling.push_back(std::move(*chunk));
                state.chunks_made += 1;
            }
        }
    }
    state.cells_collapsed += n;
    state.sounds.push_back({"destr_collapse", centroid, std::min(static_cast<float>(n) / 120.0f + 0.5f, 1.2f),
                            n <= 60 ? 1.0f : 0.85f});
    for (const IntegrityChange& c : kept)
        state.cleared.push_back({c.x, c.y, c.z, c.block});
}

// What a landing chunk leaves: a crushing ram, a crush zone, rubble, class sounds and dust.
void land(DestructionState& state, world::World& world, const ChunkLanding& landing) {
    const FallingChunk& chunk = landing.chunk;
    const size_t n = chunk.blocks.size();
    const glm::vec3 p = landing.contact;
    const glm::vec3 v = chunk.velocity;
    state.chunks_landed += 1;
    const float r = std::min(0.5f + 0.5f * std::sqrt(static_cast<float>(n)), 3.5f);
    if (landing.energy > 1.0f) {
        ram_blocks(state, world, {p.x, p.y + 0.5f, p.z}, {0.0f, 1.0f, 0.0f}, 0.3f * landing.energy, r,
                   RamKind::Landing);
        state.crush_zones.push_back({p, r + 0.8f, landing.energy});
    }
    const size_t every = std::max<size_t>(1, n / 90);
    std::array<uint32_t, 6> counts{};
    for (size_t i = 0; i < n; ++i) {
        const ChunkBlock& b = chunk.blocks[i];
        const world::ImpactClass cls = world::block_impact_props(b.block).material_class;
        if (cls == world::ImpactClass::None) continue;
        counts[static_cast<size_t>(cls)] += 1;
        if (i % every != 0) continue;
        const DestructionDraw d = destruction_rng(state.rng);
        const glm::vec3 o{d.signed_value(0), d.signed_value(1), d.signed_value(2)};
        if (cls == world::ImpactClass::Glass || cls == world::ImpactClass::Foliage) continue;
        const glm::vec3 w = chunk.position + rotate_by(chunk.orientation, b.offset);
        RubblePiece piece = make_rubble_piece(
            w + glm::vec3(0.0f, 0.3f, 0.0f),
            {2.2f * o.x + 0.4f * v.x, 2.2f * o.y + 0.1f * std::abs(v.y) + 1.5f, 2.2f * o.z + 0.4f * v.z},
            0.3f + 0.18f * std::abs(o.x), b.block, d.state);
        piece.becomes_drop = d.state % 3 == 0 ? 1 : 0;
        push_rubble(state.rubble, piece);
        if (i % (3 * every) == 0) {
            push_rubble(state.rubble,
                        make_rubble_piece(w + glm::vec3(0.3f * o.x, 0.4f + 0.3f * o.y, 0.3f * o.z),
                                          {3.0f * o.x + 0.4f * v.x, 3.0f * o.y + 0.1f * std::abs(v.y) + 2.2f,
                                           3.0f * o.z + 0.4f * v.z},
                                          0.14f, b.block, d.state ^ 1));
        }
    }
    for (size_t c = 0; c < counts.size(); ++c) {
        if (counts[c] == 0) continue;
        state.sounds.push_back({class_sound(static_cast<world::ImpactClass>(c)), p,
                                std::min(0.4f + 0.04f * static_cast<float>(counts[c]), 1.1f), 0.9f});
    }
    state.sounds.push_back({"destr_rubble", p, std::min(0.5f + static_cast<float>(n) / 60.0f, 1.0f), 0.85f});
    const size_t dust = std::min(n, kMaxDust);
    for (size_t l = 0; l < dust; ++l) {
        const DestructionDraw d = destruction_rng(state.rng, l);
        const glm::vec3 o{d.signed_value(0), d.signed_value(1), d.signed_value(2)};
        EffectParticle e;
        e.rotation = quat_from_euler(3.0f * o);
        e.color = {0.42f, 0.40f, 0.37f, 1.0f};
        e.position = p + r * o + glm::vec3(0.0f, 0.3f, 0.0f);
        e.velocity = {1.5f * o.x, 1.5f * o.y + 0.8f, 1.5f * o.z};
        e.size = glm::vec3(0.4f + 0.3f * std::abs(o.y));
        e.growth = 1.3f;
        e.spin = o;
        e.life = 2.0f + std::abs(o.z);
        e.gravity = -0.2f;
        e.drag = 1.6f;
        add_tracer(state.effects, e);
    }
}

}  // namespace

std::vector<glm::vec3> piece_support_points(std::span<const world::BlockPos> blocks,
                                            const absl::flat_hash_set<world::BlockPos>& cells,
                                            glm::vec3 centre) {
    std::vector<glm::vec3> points;
    for (const world::BlockPos& b : blocks)
        if (!cells.contains({b.x, b.y - 1, b.z}))
            points.push_back(glm::vec3(b.x + 0.5f, b.y + 0.06f, b.z + 0.5f) - centre);
    return points;
}

std::optional<FallingChunk> make_falling_chunk(std::span<const ChunkCell> blocks, glm::vec3 velocity,
                                               uint64_t seed) {
    if (blocks.empty()) return std::nullopt;
    FallingChunk chunk;
    float mass = 0.0f;
    glm::vec3 weighted(0.0f);
    for (const ChunkCell& b : blocks) {
        const world::BlockImpactProps props = world::block_impact_props(b.block);
        const float m = props.material_class == world::ImpactClass::None ? 100.0f : props.density;
        mass += m;
        weighted += m * (glm::vec3(b.cell[0], b.cell[1], b.cell[2]) + 0.5f);
    }
    const glm::vec3 centre = weighted / std::max(mass, 1.0f);
    std::vector<world::BlockPos> positions;
    positions.reserve(blocks.size());
    for (const ChunkCell& b : blocks) {
        positions.push_back({b.cell[0], b.cell[1], b.cell[2]});
        chunk.blocks.push_back({glm::vec3(b.cell[0], b.cell[1], b.cell[2]) + 0.5f - centre, b.block});
    }
    const absl::flat_hash_set<world::BlockPos> cells(positions.begin(), positions.end());
    const std::vector<glm::vec3> underside = piece_support_points(positions, cells, centre);
    const size_t step = std::max<size_t>(1, underside.size() / 48);
    for (size_t i = 0; i < underside.size(); i += step)
        chunk.contacts.push_back(underside[i]);
    chunk.position = centre;
    chunk.velocity = velocity;
    chunk.mass = mass;
    const float t = 0.9f / std::cbrt(static_cast<float>(blocks.size()));
    const DestructionDraw k = destruction_hash(seed);
    chunk.spin = {0.15f * velocity.z + t * k.signed_value(0), 0.3f * t * k.signed_value(1),
                  t * k.signed_value(2) - 0.15f * velocity.x};
    return chunk;
}

ChunkStep step_falling_chunk(FallingChunk& chunk, const world::World& world, float dt) {
    chunk.age += dt;
    chunk.velocity.y -= 9.81f * dt;
    chunk.velocity *= 1.0f - 0.02f * dt;
    const glm::vec3 next = chunk.position + chunk.velocity * dt;
    const Quat turned = turn_by_spin(chunk.orientation, chunk.spin, dt);
    const float energy = 0.5f * chunk.mass * glm::dot(chunk.velocity, chunk.velocity);
    for (const glm::vec3& contact : chunk.contacts) {
        const glm::vec3 w = next + rotate_by(turned, contact);
        const world::BlockPos cell{base::floor_to<int32_t>(w.x), base::floor_to<int32_t>(w.y),
                                   base::floor_to<int32_t>(w.z)};
        if (w.y < kWorldBottom || world::is_solid(world::block_at(world, cell))) return {true, w, energy};
    }
    if (chunk.age > kChunkLife || !finite_vec(next)) return {true, chunk.position, 0.0f};
    chunk.position = next;
    chunk.orientation = turned;
    return {};
}

void advance_destruction(DestructionState& state, world::World& world, float dt) {
    if (state.rubble.empty() && state.integrity.empty() && state.falling.empty() &&
        state.effects.particles.empty()) {
        state.step_micros = 0.0f;
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    collapse(state, world);
    std::vector<ChunkLanding> landings;
    std::erase_if(state.falling, [&](FallingChunk& chunk) {
        const ChunkStep step = step_falling_chunk(chunk, world, dt);
        if (!step.landed) return false;
        landings.push_back({std::move(chunk), step.contact, step.energy});
        return true;
    });
    for (const ChunkLanding& landing : landings)
        land(state, world, landing);
    step_rubble(state, world, dt);
    step_effect_particles(state.effects, world, dt);
    state.step_micros =
        std::chrono::duration<float, std::micro>(std::chrono::steady_clock::now() - start).count();
}

DestructionDrained drain_destruction(DestructionState& state, Events& events) {
    for (const SoundRequest& s : std::exchange(state.sounds, {}))
        push_sound_at(events, s.name, s.position, s.volume, s.pitch);
    return {std::exchange(state.cleared, {}), std::exchange(state.drops, {}),
            std::exchange(state.crush_zones, {})};
}

std::optional<float> crush_damage(const CrushZone& zone, const Player& player) {
    if (player.mode != GameMode::Normal || !(player.health > 0.0f)) return std::nullopt;
    const glm::vec3 chest = player.position + glm::vec3(0.0f, 0.9f, 0.0f);
    if (chest.y < zone.centre.y - 0.5f || !(glm::length(chest - zone.centre) < zone.radius + 0.6f))
        return std::nullopt;
    return std::clamp(zone.energy / 60000.0f, 0.1f, 1.0f);
}

}  // namespace mf::game
