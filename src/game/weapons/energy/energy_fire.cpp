#include "game/weapons/energy/energy_fire.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/hash.h"
#include "base/num.h"
#include "game/core/events.h"
#include "game/core/glow.h"
#include "game/core/player.h"
#include "game/core/player_pose.h"
#include "game/core/sight/world_probes.h"
#include "game/records/catalogues/energy_catalogue.h"
#include "game/records/tick_step.h"
#include "game/weapons/guns/gun_effects.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/weapons_state.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr float kConeCosine = 0.978f;  // about 12 degrees round the aim

float squared(glm::vec3 v) {
    return glm::dot(v, v);
}

template <class T>
void age_records(std::vector<T>& list) {
    for (T& r : list)
        r.age += kTick;
    std::erase_if(list, [](const T& r) { return r.age >= r.life; });
}

constexpr float kChainReach = 6.5f;
constexpr float kChainFalloff = 0.8f;
constexpr float kHitScorch = 0.22f;  // the mark of an instant shot on a block

std::optional<ShotTarget> energy_target_of(CreatureStrikes& creatures, const BeamHit& beam) {
    if (beam.tag == 2) return std::nullopt;
    for (const ShotTarget& t : creatures.shot_targets())
        if (t.kind == beam.tag && t.id == beam.target) return t;
    return std::nullopt;
}

// Strikes one target with one leg of the shot.
void energy_strike(WeaponsState& weapons, float clock, const ShotTarget& t, glm::vec3 from, float damage,
                   const EnergyWeapon& weapon, uint32_t seed, CreatureStrikes& creatures) {
    add_energy_beam(weapons, from, t.centre, weapon, 0.16f, seed);
    const glm::vec3 d = t.centre - from;
    const float len = glm::length(d);
    const glm::vec3 u = (len > 0.0f ? d / len : glm::vec3(0.0f)) * 0.8f;
    const auto n = static_cast<uint16_t>(std::clamp(std::round(damage), 1.0f, 65535.0f));
    if (t.kind == 0)
        creatures.zap_creature(t.id, n, u, damage >= 30.0f);
    else
        creatures.zap_beast(static_cast<size_t>(t.id), n, u);
    energy_sparks(weapons, clock, t.centre, len > 0.0f ? -d / len : glm::vec3(0.0f, 1.0f, 0.0f), weapon.rgb,
                  4);
}

}  // namespace

void fire_energy_shot(WeaponsState& weapons, Events& events, const Player& player, const world::World& world,
                      Slot held, float speed, float clock, const EnergyWeapon& weapon,
                      CreatureStrikes& creatures) {
    const glm::vec3 eye = view_bob_offset(player);
    const float y = player.yaw, p = player.pitch;
    const glm::vec3 aim{std::cos(p) * std::sin(y), std::sin(p), -std::cos(p) * std::cos(y)};
    const glm::vec3 muzzle = energy_muzzle_point(weapons, player, held, speed);
    const float range = weapon.range;
    const uint32_t seed = base::saturating_cast<uint32_t>(clock * 977.0f);

    const BeamHit beam = creatures.beam_on_ray(eye, aim, range);
    std::optional<ShotTarget> target = energy_target_of(creatures, beam);
    if (!target) {
        const std::vector<ShotTarget> none;
        const ConeSearch cone{eye, aim, range, &none};
        // The aim assist does not reach through a wall: the creature must be in plain sight.
        for (const ShotTarget& t : creatures.shot_targets())
            if (line_is_clear(world, eye, t.centre)) target = nearest_in_cone(target, cone, t);
    }
    if (!target) {
        add_energy_beam(weapons, muzzle, beam.end, weapon, 0.12f, seed);
        if (beam.block.hit) {
            const auto& n = beam.block.normal;
            energy_sparks(weapons, clock, beam.end, glm::vec3(n[0], n[1], n[2]), weapon.rgb, 5);
            energy_scorch(weapons, beam.block.cell, n, beam.end, weapon, kHitScorch);
        }
        energy_shot_feedback(weapons, events, player, held, speed, clock, weapon, 0.55f);
        return;
    }
    std::vector<ShotTarget> struck;
    glm::vec3 from = muzzle;
    float damage = weapon.damage;
    for (uint32_t leg = 0; target; ++leg) {
        energy_strike(weapons, clock, *target, from, damage, weapon, seed + leg, creatures);
        struck.push_back(*target);
        from = target->centre;
        damage *= kChainFalloff;
        target.reset();
        if (struck.size() > weapon.chain) break;
        float best = 0.0f;
        for (const ShotTarget& t : creatures.shot_targets()) {
            if (std::find(struck.begin(), struck.end(), t) != struck.end()) continue;
            const float d = glm::length(t.centre - from);
            if (!(d < kChainReach) || (target && !(d < best))) continue;
            target = t;
            best = d;
        }
    }
    energy_shot_feedback(weapons, events, player, held, speed, clock, weapon, 0.55f);
}

std::optional<ShotTarget> nearest_in_cone(std::optional<ShotTarget> best, const ConeSearch& search,
                                          const ShotTarget& candidate) {
    if (search.struck &&
        std::find(search.struck->begin(), search.struck->end(), candidate) != search.struck->end())
        return best;
    const glm::vec3 d = candidate.centre - search.origin;
    const float dist = glm::length(d);
    if (!(dist < search.limit) || !(dist > 0.0f)) return best;
    if (!(glm::dot(search.direction, d / dist) > kConeCosine)) return best;
    if (best && !(squared(d) < squared(best->centre - search.origin))) return best;
    return candidate;
}

void add_energy_beam(WeaponsState& weapons, glm::vec3 from, glm::vec3 to, const EnergyWeapon& weapon,
                     float life, uint32_t seed) {
    weapons.energy_beams.push_back({from, to, weapon.rgb, weapon.width, 0.0f, life, seed, 1});
}

void add_light_beam(WeaponsState& weapons, glm::vec3 from, glm::vec3 to, std::array<float, 3> colour,
                    float width, float life) {
    weapons.energy_beams.push_back({from, to, colour, width, 0.0f, life, 0, 0});
}

void energy_sparks(WeaponsState& weapons, float clock, glm::vec3 point, glm::vec3 normal,
                   std::array<float, 3> rgb, uint32_t count) {
    auto& sparks = weapons.energy_sparks;
    const uint64_t clock_bits = base::saturating_cast<uint64_t>(static_cast<double>(clock) * 7919.0);
    for (uint32_t k = 0; k < count; ++k) {
        const uint64_t state = (uint64_t{std::bit_cast<uint32_t>(point.x)} + 31ull * k) ^ clock_bits;
        const auto w = static_cast<uint32_t>(base::splitmix64(state + 0x9e3779b97f4a7c15ull));
        const float u = static_cast<float>(w & 0x3FF) / 511.5f - 1.0f;
        const float v = static_cast<float>((w >> 10) & 0x3FF) / 511.5f - 1.0f;
        const float q = static_cast<float>((w >> 20) & 0x3FF) / 511.5f - 1.0f;
        sparks.push_back(
            {point + 0.03f * normal,
             {2.4f * u + 2.2f * normal.x, 2.4f * v + 2.2f * normal.y + 0.8f, 2.4f * q + 2.2f * normal.z},
             rgb,
             0.0f,
             0.25f + 0.25f * std::abs(u),
             0.035f});
    }
    if (sparks.size() > kMaxEnergySparks)
        sparks.erase(sparks.begin(),
                     sparks.begin() + static_cast<std::ptrdiff_t>(sparks.size() - kMaxEnergySparks));
}

void energy_scorch(WeaponsState& weapons, std::array<int32_t, 3> cell, std::array<int32_t, 3> normal,
                   glm::vec3 point, const EnergyWeapon& weapon, float size) {
    const glm::vec3 n(normal[0], normal[1], normal[2]);
    const glm::vec3 face = glm::vec3(cell[0], cell[1], cell[2]) + glm::vec3(0.5f) + 0.5f * n;
    const glm::vec3 at = point - glm::dot(point - face, n) * n;
    auto& marks = weapons.energy_scorches;
    for (ScorchMark& m : marks)
        if (m.cell == cell && m.normal == normal && glm::length(m.position - at) < 0.4f * size) {
            m.size = std::min(m.size + 0.02f, 1.8f * size);
            m.age = std::min(m.age, 0.2f);
            return;
        }
    const auto [r, g, b] = weapon.rgb;
    ScorchMark m{
        at,   normal, cell, {0.025f, 0.02f, 0.018f}, {1.5f * r + 0.9f, 1.5f * g + 0.35f, 1.5f * b + 0.05f},
        size, 0.0f,   24.0f};
    switch (weapon.effect) {
        case EnergyEffect::Acid:
            m.base = {0.05f, 0.08f, 0.02f};
            m.glow = {0.4f, 1.6f, 0.2f};
            break;
        case EnergyEffect::Erase:
            m.base = {0.03f, 0.03f, 0.04f};
            m.glow = {1.8f * r, 1.8f * g, 1.8f * b};
            break;
        case EnergyEffect::Freeze:
            m.base = {0.55f, 0.75f, 0.95f};
            m.glow = {0.75f, 0.92f, 1.2f};
            m.life = 14.0f;
            break;
        default:
            break;
    }
    marks.push_back(m);
    if (marks.size() > kMaxScorches) marks.erase(marks.begin());
}

void lower_energy_weapon(WeaponsState& w) {
    w.energy_weapon.tag = 0;
    w.energy_aiming = 0;
}

void advance_energy_motion(WeaponsState& w) {
    w.energy_kick *= 0.82f;
    w.energy_kick_smooth += (w.energy_kick - w.energy_kick_smooth) *
                            (w.energy_kick > w.energy_kick_smooth ? 0.27777779f : 0.083333336f);
    w.energy_aim += ((w.energy_aiming ? 1.0f : 0.0f) - w.energy_aim) * 0.22f;
    count_down(w.energy_timer_a);
    count_down(w.energy_timer_b);
    count_down(w.energy_cooldown);
    count_down(w.beam_sound_timer);
    w.empty_click_timer += kTick;
    w.beam_idle += kTick;
    w.energy_time += kTick;
    w.energy_equip_time += kTick;
    // The weapon comes up as it is taken in hand and stays up while aimed or charging.
    const bool up = w.energy_equip_time < 0.9f || w.energy_aiming != 0 || w.charging != 0;
    w.energy_raise += ((up ? 1.0f : 0.0f) - w.energy_raise) * 0.2f;
}

void age_energy_effects(WeaponsState& w, const world::World& world) {
    for (EnergySpark& s : w.energy_sparks) {
        s.age += kTick;
        s.velocity.y -= 0.16333334f;
        s.position += s.velocity / 60.0f;
    }
    std::erase_if(w.energy_sparks, [](const EnergySpark& s) { return s.age >= s.life; });
    age_records(w.energy_beams);
    age_records(w.energy_scorches);
    // A mark does not outlive the block it was burned on (one in an unloaded chunk stays).
    std::erase_if(w.energy_scorches, [&](const ScorchMark& m) {
        const uint8_t b = world::world_cell_block(world, {m.cell[0], m.cell[1], m.cell[2]});
        return b != world::kNotLoaded && !world::is_solid(static_cast<world::Block>(b));
    });
    age_records(w.energy_rings);
    age_records(w.energy_fields);
}

void advance_energy(WeaponsState& w, const world::World& world) {
    advance_energy_motion(w);
    age_energy_effects(w, world);
}

void energy_shot_feedback(WeaponsState& w, Events& events, const Player& player, Slot held, float speed,
                          float clock, const EnergyWeapon& weapon, float volume) {
    using namespace std::string_view_literals;
    static constexpr std::array kShotSounds = {
        "energy_beam"sv,          "energy_pulse"sv,       "energy_plasma"sv,        "energy_rail"sv,
        "energy_arc"sv,           "energy_charge_shot"sv, "energy_disintegrator"sv, "energy_cryo"sv,
        "energy_graviton_shot"sv, "energy_scatter"sv};
    w.energy_timer_a = 0.06f;  // the muzzle flash
    w.energy_timer_b = 0.0f;   // the recoil phase
    w.beam_idle = 0.0f;
    w.energy_kick = std::min(w.energy_kick + 0.35f + std::min(weapon.damage, 60.0f) * 0.1f / 20.0f, 1.0f);
    const glm::vec3 muzzle = energy_muzzle_point(w, player, held, speed);
    // The tick count stands for the game's step counter: the clock grows by one tick each step.
    const auto steps = static_cast<uint64_t>(std::llround(static_cast<double>(clock) * 60.0));
    const uint64_t h = base::splitmix64(steps + 0x9e3779b97f4a7c15ull);
    const float wobble = std::abs(static_cast<float>(h & 0x3FF) / 511.5f - 1.0f);
    const auto family = static_cast<size_t>(weapon.family);
    push_sound_at(events, kShotSounds[family < kShotSounds.size() ? family : 0], muzzle, volume,
                  (wobble * 0.06f + 0.97f) * weapon.pitch);
    light_muzzle(w, muzzle, std::isfinite(volume) ? std::clamp(volume, 0.0f, 2.0f) : 0.0f,
                 lamp_kind_for_colour(weapon.rgb[0], weapon.rgb[1], weapon.rgb[2]));
}

}  // namespace mf::game
