#include "game/destruction/blast.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <span>
#include <vector>

#include "base/num.h"
#include "game/destruction/debris.h"
#include "game/destruction/effect_particles.h"
#include "game/destruction/integrity.h"
#include "game/destruction/turns.h"
#include "world/core/srgb.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr float kBlastUnit = 110000.0f;
constexpr float kMaxBlastRadius = 12.0f;
constexpr float kMinBlastRadius = 0.5f;
constexpr float kRamDepthUnit = 40000.0f;
constexpr float kMaxRamDepth = 10.0f;
constexpr float kLandingDepth = 2.5f;

struct Candidate {
    world::BlockBreakEntry entry;
    float score = 0.0f;
};

std::vector<world::BlockBreakEntry> in_order(std::vector<Candidate>& kept) {
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
    std::vector<world::BlockBreakEntry> entries;
    entries.reserve(kept.size());
    for (const Candidate& c : kept)
        entries.push_back(c.entry);
    return entries;
}

glm::vec3 centre_of(const world::BrokenBlock& b) {
    return {static_cast<float>(b.x) + 0.5f, static_cast<float>(b.y) + 0.5f, static_cast<float>(b.z) + 0.5f};
}

// The colour of a broken block's dust, by its material's class (linear light).
glm::vec3 class_colour(world::ImpactClass c) {
    switch (c) {
        case world::ImpactClass::Glass:
            return {0.64f, 0.89f, 0.94f};
        case world::ImpactClass::Foliage:
            return {0.20f, 0.36f, 0.10f};
        case world::ImpactClass::Wood:
            return {0.42f, 0.27f, 0.13f};
        case world::ImpactClass::Earth:
            return {0.33f, 0.22f, 0.12f};
        case world::ImpactClass::Stone:
            return {0.46f, 0.45f, 0.42f};
        default:
            return {0.36f, 0.34f, 0.33f};
    }
}

uint64_t rotl(uint64_t v, int k) {
    return (v << k) | (v >> (64 - k));
}

glm::vec3 scatter(uint64_t n) {
    const DestructionDraw d = destruction_hash(n);
    return {d.signed_value(0), d.signed_value(1), d.signed_value(2)};
}

// One flying piece of a burst: glass shard, leaf or dust, turned at random by its draw.
EffectParticle burst_piece(glm::vec3 s, glm::vec3 at, glm::vec3 velocity, glm::vec3 colour) {
    EffectParticle p;
    p.rotation = quat_from_euler(3.0f * s);
    p.color = {colour.x, colour.y, colour.z, 1.0f};
    p.position = at + 0.4f * s;
    p.velocity = velocity;
    return p;
}

constexpr size_t kBurstChunks = 140;
constexpr size_t kBurstDust = 90;
constexpr float kSecondChunkToughness = 20000.0f;

// The pieces broken cells leave: glass makes shards, foliage leaves, anything else chunks of
// itself (rubble) and dust in its material's colour; `push` gives each cell's push velocity. Each
// cell draws from a seed of its own, so the same cells always scatter alike.
template <class Push>
void burst_cells(DestructionState& state, std::span<const world::BrokenBlock> broken, Push push) {
    size_t chunks = 0, dust = 0;
    for (const world::BrokenBlock& b : broken) {
        const world::BlockImpactProps props = world::block_impact_props(b.block);
        if (props.material_class == world::ImpactClass::None) continue;
        state.fx_seed += 0x9E3779B97F4A7C15ull;
        const uint64_t k = state.fx_seed ^ rotl(static_cast<uint64_t>(static_cast<int64_t>(b.z)), 41) ^
                           rotl(static_cast<uint64_t>(static_cast<int64_t>(b.x)), 17);
        const glm::vec3 c = centre_of(b);
        const glm::vec3 u = push(c);
        switch (props.material_class) {
            case world::ImpactClass::Glass:
                for (uint64_t i = 0; i < 8; ++i) {
                    const glm::vec3 s = scatter(k + 7 * i);
                    EffectParticle p = burst_piece(s, c, 2.4f * s + 0.8f * u + glm::vec3(0.0f, 1.2f, 0.0f),
                                                   class_colour(props.material_class));
                    const float a = 0.03f + 0.05f * std::abs(s.x);
                    p.size = {0.5f * a, 1.6f * a, 0.18f * a};
                    p.spin = 12.0f * s;
                    p.life = 1.4f + std::abs(s.z);
                    p.gravity = 9.8f;
                    p.drag = 0.2f;
                    p.collides = 1;
                    add_tracer(state.effects, p);
                }
                continue;
            case world::ImpactClass::Foliage:
                for (uint64_t i = 0; i < 4; ++i) {
                    const glm::vec3 s = scatter(k + 5 * i);
                    EffectParticle p = burst_piece(s, c, 1.5f * s + 0.4f * u + glm::vec3(0.0f, 1.0f, 0.0f),
                                                   class_colour(props.material_class));
                    p.size = {0.09f, 0.02f, 0.07f};
                    p.spin = 5.0f * s;
                    p.life = 1.6f;
                    p.gravity = 2.5f;
                    p.drag = 1.5f;
                    p.collides = 1;
                    add_tracer(state.effects, p);
                }
                continue;
            default:
                break;
        }
        if (chunks < kBurstChunks) {
            const int pieces = props.toughness >= kSecondChunkToughness ? 2 : 1;
            for (int i = 0; i < pieces; ++i) {
                const glm::vec3 s = scatter(k + 13 * static_cast<uint64_t>(i) + 1);
                const glm::vec3 v =
                    2.0f * s + (0.6f + 0.4f * std::abs(s.z)) * u + glm::vec3(0.0f, 1.4f, 0.0f);
                const float size = i == 0 ? 0.26f + 0.16f * std::abs(s.x) : 0.12f + 0.10f * std::abs(s.y);
                RubblePiece piece =
                    make_rubble_piece(c + 0.25f * s, v, size, b.block, k + static_cast<uint64_t>(i));
                piece.becomes_drop = i == 0 && (k >> 7) % 3 == 0 ? 1 : 0;
                push_rubble(state.rubble, piece);
                ++chunks;
            }
        }
        if (dust < kBurstDust) {
            for (uint64_t i = 0; i < 3; ++i) {
                const glm::vec3 s = scatter(k + 100 + i);
                EffectParticle p = burst_piece(s, c, 0.8f * s + 0.15f * u + glm::vec3(0.0f, 0.6f, 0.0f),
                                               class_colour(props.material_class));
                p.size = glm::vec3(0.3f + 0.25f * std::abs(s.x));
                p.growth = 1.4f;
                p.spin = s;
                p.life = 1.6f + 0.8f * std::abs(s.y);
                p.gravity = -0.2f;
                p.drag = 1.8f;
                add_tracer(state.effects, p);
            }
            dust += 3;
        }
    }
}

}  // namespace

std::string_view class_sound(world::ImpactClass c) {
    switch (c) {
        case world::ImpactClass::Glass:
            return "destr_glass_shatter";
        case world::ImpactClass::Foliage:
            return "break_foliage";
        case world::ImpactClass::Wood:
            return "destr_wood_crack";
        case world::ImpactClass::Earth:
            return "break_earth";
        case world::ImpactClass::Stone:
            return "destr_stone_crumble";
        case world::ImpactClass::Metal:
            return "destr_metal_crash";
        default:
            return {};
    }
}

std::array<float, 4> srgb_to_linear(uint32_t packed) {
    const auto& linear = world::srgb_to_linear();
    return {linear[packed & 0xFFu], linear[(packed >> 8) & 0xFFu], linear[(packed >> 16) & 0xFFu], 1.0f};
}

float blast_size(float energy) {
    return std::cbrt(energy / kBlastUnit) * 1.15f;
}

void record_broken_cells(DestructionState& state, std::span<const world::BrokenBlock> broken,
                         glm::vec3 position) {
    if (broken.empty()) return;
    std::array<uint32_t, 6> counts{};
    std::vector<IntegrityChange> changes;
    changes.reserve(broken.size());
    for (const world::BrokenBlock& b : broken) {
        state.cleared.push_back({b.x, b.y, b.z, b.block});
        changes.push_back({b.x, b.y, b.z, b.block});
        const auto c = static_cast<uint8_t>(world::block_impact_props(b.block).material_class);
        if (c < counts.size()) counts[c] += 1;
    }
    for (uint8_t c = 0; c < counts.size(); ++c) {
        if (counts[c] == 0) continue;
        // One sound per material, louder and deeper the more of it broke.
        const float n = static_cast<float>(counts[c]);
        state.sounds.push_back({class_sound(static_cast<world::ImpactClass>(c)), position,
                                std::min(0.45f + 0.06f * n, 1.15f),
                                std::min(std::max(1.08f - 0.05f * std::log(n), 0.75f), 1.1f)});
    }
    state.blocks_broken += broken.size();
    queue_integrity_check(state.integrity, changes);
}

void spawn_ram_effects(DestructionState& state, std::span<const world::BrokenBlock> broken,
                       glm::vec3 position, glm::vec3 velocity) {
    burst_cells(state, broken, [velocity](glm::vec3) { return velocity; });
    record_broken_cells(state, broken, position);
}

void spawn_impact_effects(DestructionState& state, std::span<const world::BrokenBlock> broken,
                          glm::vec3 centre, float size) {
    // Faster near the centre (8 a second) than at the rim (3), with an upward kick.
    const float reach = std::max(size, 0.5f);
    burst_cells(state, broken, [centre, reach](glm::vec3 c) {
        const glm::vec3 d = c - centre;
        const float dist = glm::length(d);
        const float inverse = 1.0f / dist;
        const glm::vec3 n =
            std::isfinite(inverse) && inverse > 0.0f ? d * inverse : glm::vec3(0.0f, 1.0f, 0.0f);
        return (std::max(1.0f - dist / reach, 0.0f) * 5.0f + 3.0f) * n + glm::vec3(0.0f, 2.5f, 0.0f);
    });
    record_broken_cells(state, broken, centre);
}

RamResult ram_blocks(DestructionState& state, world::World& world, glm::vec3 position, glm::vec3 direction,
                     float energy, float radius, RamKind kind) {
    RamResult result{0, energy, 0.0f, 0.0f, 0};
    if (!std::isfinite(energy) || !(energy > 0.0f) || !finite_vec(position) || !finite_vec(direction))
        return result;
    const float length = glm::length(direction);
    const glm::vec3 n =
        length > 0.0f && std::isfinite(1.0f / length) ? direction / length : glm::vec3(0, 1, 0);
    float depth = std::sqrt(energy / kRamDepthUnit) + 1.5f;
    if (kind == RamKind::Landing) depth = std::min(depth, kLandingDepth);
    depth = std::max(std::min(depth, kMaxRamDepth), 1.0f);
    const float w = std::clamp(radius, 0.3f, 6.0f);
    const int32_t reach = static_cast<int32_t>(std::ceil(0.25f * depth + w + depth)) + 1;
    const world::BlockPos b{base::floor_to<int32_t>(position.x), base::floor_to<int32_t>(position.y),
                            base::floor_to<int32_t>(position.z)};
    std::vector<Candidate> kept;
    for (int32_t oz = -reach; oz <= reach; ++oz)
        for (int32_t oy = -reach; oy <= reach; ++oy)
            for (int32_t ox = -reach; ox <= reach; ++ox) {
                const world::BlockPos c{b.x + ox, b.y + oy, b.z + oz};
                const glm::vec3 d = glm::vec3(c.x, c.y, c.z) + 0.5f - position;
                const float u = -glm::dot(d, n);
                if (u < -0.5f || u > depth) continue;
                const float o = glm::length(d + u * n);
                if (o > 0.25f * std::max(u, 0.0f) + w) continue;
                if (d.y < -0.7f * w && std::abs(n.y) < 0.5f) continue;
                kept.push_back({{c.x, c.y, c.z, u > 0.0f && u <= 1.0f}, std::max(u, 0.0f) + 0.35f * o});
            }
    const auto entries = in_order(kept);
    const glm::vec3 shield = position + 0.6f * n;
    world::BlockBreakReport report =
        world::break_block_list(world, entries, {shield.x, shield.y, shield.z}, energy, state.damage);
    result.broken = report.broken.size();
    result.spent = report.spent;
    result.resisting =
        report.counted == 0 ? 0.0f : static_cast<float>(report.held) / static_cast<float>(report.counted);
    result.blocked = report.hard_stop ? 1 : 0;
    const float v = std::min(std::sqrt(2.0f * energy / 1500.0f), 30.0f);
    spawn_ram_effects(state, report.broken, position, -0.35f * v * n);
    const auto k = static_cast<uint8_t>(kind);
    if (k != 1 && k != 2 && k != 3)
        state.sounds.push_back({"destr_ram", position, std::min(energy / 400000.0f + 0.5f, 1.1f), 1.0f});
    return result;
}

RamResult explode_blocks(DestructionState& state, world::World& world, glm::vec3 centre, float energy,
                         bool burst) {
    RamResult result{0, energy, 0.0f, 0.0f, 0};
    if (!std::isfinite(energy) || !(energy > 0.0f) || !finite_vec(centre)) return result;
    const float f = blast_size(energy);
    const float radius = std::clamp(f, kMinBlastRadius, kMaxBlastRadius);
    const int32_t reach = static_cast<int32_t>(std::ceil(radius)) + 1;
    const world::BlockPos b{base::floor_to<int32_t>(centre.x), base::floor_to<int32_t>(centre.y),
                            base::floor_to<int32_t>(centre.z)};
    std::vector<Candidate> kept;
    for (int32_t oz = -reach; oz <= reach; ++oz)
        for (int32_t oy = -reach; oy <= reach; ++oy)
            for (int32_t ox = -reach; ox <= reach; ++ox) {
                const world::BlockPos c{b.x + ox, b.y + oy, b.z + oz};
                const float j = glm::length(glm::vec3(c.x, c.y, c.z) + 0.5f - centre);
                const int64_t mix = 73 * int64_t(c.x) + 31 * int64_t(c.y) + 17 * int64_t(c.z);
                const int64_t h = ((mix % 7) + 7) % 7;
                if ((0.82f + 0.18f * static_cast<float>(h) / 7.0f) * radius >= j)
                    kept.push_back({{c.x, c.y, c.z, j <= 1.0f}, j});
            }
    const auto entries = in_order(kept);
    // The clods are the ground's colour as it was: read after the blast, the cell is mostly air.
    const world::Block ground = world::block_at(world, {b.x, base::floor_to<int32_t>(centre.y - 1.0f), b.z});
    world::BlockBreakReport report =
        world::break_block_list(world, entries, {centre.x, centre.y, centre.z}, energy, state.damage);
    result.broken = report.broken.size();
    result.spent = report.spent;
    result.blocked = report.hard_stop ? 1 : 0;
    if (burst) {
        blast_burst(state.effects, centre, 0.7f * f, srgb_to_linear(world::block_color(ground)));
        state.sounds.push_back({"gun_explosion", centre, 1.0f, std::max(1.05f - 0.03f * f, 0.7f)});
    }
    spawn_impact_effects(state, report.broken, centre, f);
    return result;
}

void blast_burst(EffectStore& effects, glm::vec3 centre, float size, std::array<float, 4> ground) {
    const float c = std::max(size, 0.6f);
    auto sgn = [&] { return effect_signed(effects); };
    auto euler = [&] { return quat_from_euler({sgn(), sgn(), sgn()}); };
    for (int i = 0; i < 12; ++i) {
        EffectParticle p;
        const glm::vec3 o = 0.35f * c * glm::vec3(sgn(), sgn(), sgn());
        p.position = centre + o;
        p.velocity = {2.0f * o.x, 2.0f * o.y + 1.5f, 2.0f * o.z};
        p.color = i % 3 == 0 ? std::array{4.0f, 3.0f, 1.4f, 1.0f} : std::array{4.0f, 1.5f, 0.3f, 1.0f};
        p.size = glm::vec3(0.25f * c);
        p.growth = 4.0f;
        p.life = 0.32f + 0.15f * std::abs(sgn());
        p.rotation = euler();
        p.material = kGlowParticle;
        p.pinned = true;
        add_tracer(effects, p);
    }
    for (int i = 0; i < 16; ++i) {
        const glm::vec3 r = 0.4f * c * glm::vec3(sgn(), sgn(), sgn());
        const float rise = 1.5f + 2.0f * effect_uniform(effects);
        emit_shot_effect(effects, centre + r, {1.5f * r.x, rise + 1.5f * r.y, 1.5f * r.z}, 0.16f * c,
                         {0.16f, 0.15f, 0.14f}, 0.92f, 2.6f + 2.0f * effect_uniform(effects));
    }
    for (int i = 0; i < 14; ++i) {
        EffectParticle p;
        p.position = centre;
        const float out = 2.0f + 3.0f * effect_uniform(effects);
        const float angle = base::kTwoPi * effect_uniform(effects);
        p.velocity = {out * std::cos(angle), 3.0f + 4.0f * effect_uniform(effects), out * std::sin(angle)};
        p.color = ground;
        p.size = glm::vec3(0.08f + 0.1f * effect_uniform(effects));
        p.spin = 10.0f * glm::vec3(sgn(), sgn(), sgn());
        p.rotation = euler();
        p.life = 2.0f;
        p.gravity = 9.8f;
        p.collides = true;
        add_tracer(effects, p);
    }
    for (int i = 0; i < 16; ++i) {
        EffectParticle p;
        const float theta = static_cast<float>(i) * base::kTwoPi / 16.0f;
        p.position = centre;
        p.velocity = {5.0f * c * std::cos(theta), 0.25f * c, 5.0f * c * std::sin(theta)};
        p.color = {2.6f, 1.6f, 0.8f, 1.0f};
        p.size = {0.15f, 0.06f, 0.15f};
        p.life = 0.22f;
        p.drag = 5.0f;
        p.material = kGlowParticle;
        p.pinned = true;
        add_tracer(effects, p);
    }
}

}  // namespace mf::game
