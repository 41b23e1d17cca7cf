#include "game/weapons/energy_fire.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/hash.h"
#include "base/num.h"
#include "game/actions/thrown.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/core/world_probes.h"
#include "game/creatures/creature.h"
#include "game/creatures/creature_hits.h"
#include "game/creatures/hostile.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/energy_catalogue.h"
#include "game/records/tick_step.h"
#include "game/weapons/guns.h"
#include "world/core/block.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr float kConeCosine = 0.978f;  // about 12 degrees round the aim
constexpr float kChainReach = 6.5f;
constexpr float kChainFalloff = 0.8f;
constexpr float kHitScorch = 0.22f;  // the mark of an instant shot on a block

float squared(glm::vec3 v) {
    return glm::dot(v, v);
}

// The living targets in search order: creatures in list order, then beasts.
std::vector<ShotTarget> living_targets(const Game& game) {
    std::vector<ShotTarget> out;
    for (const Creature& c : game.creatures.creatures)
        if (c.health != 0) out.push_back({0, c.id, creature_centre(c)});
    const auto& beasts = game.creatures.hostiles;
    for (size_t i = 0; i < beasts.size(); ++i)
        if (beasts[i].health != 0)
            out.push_back(
                {1, i, beasts[i].position + glm::vec3(0.0f, creature_chest_height(beasts[i].kind), 0.0f)});
    return out;
}

std::optional<ShotTarget> target_of(const Game& game, const BeamResult& beam) {
    if (beam.tag == 2) return std::nullopt;
    for (const ShotTarget& t : living_targets(game))
        if (t.kind == beam.tag && t.id == beam.target) return t;
    return std::nullopt;
}

void push_beam(Game& game, glm::vec3 from, glm::vec3 to, const EnergyWeapon& weapon, float life,
               uint32_t seed) {
    game.weapons.energy_beams.push_back({from, to, weapon.rgb, weapon.width, 0.0f, life, seed, 1});
}

// Strikes one target with one leg of the shot.
void strike(Game& game, const ShotTarget& t, glm::vec3 from, float damage, const EnergyWeapon& weapon,
            uint32_t seed) {
    push_beam(game, from, t.centre, weapon, 0.16f, seed);
    const glm::vec3 d = t.centre - from;
    const float len = glm::length(d);
    const glm::vec3 u = (len > 0.0f ? d / len : glm::vec3(0.0f)) * 0.8f;
    const auto n = static_cast<uint16_t>(std::clamp(std::round(damage), 1.0f, 65535.0f));
    if (t.kind == 0) {
        hit_creature(game, t.id, n, u, damage >= 30.0f, kDeathBurned);
        if (const auto i = find_creature(game.creatures.creatures, t.id)) {
            Creature& c = game.creatures.creatures[*i];
            if (c.health > 0 && c.state != kHeld) {
                c.state = kHurt;
                c.state_time = 0.0f;
                c.state_length = 0.15f;
                c.velocity = glm::vec3(0.0f);
                c.push *= 0.5f;
            }
        }
    } else {
        hurt_creature(game, t.id, n);
        HostileCreature& b = game.creatures.hostiles[t.id];
        if (b.health > 0) b.position += glm::vec3(0.12f * u.x, 0.0f, 0.12f * u.z);
        b.stun = std::max(b.stun, 0.15f);
    }
    energy_sparks(game, t.centre, len > 0.0f ? -d / len : glm::vec3(0.0f, 1.0f, 0.0f), weapon.rgb, 4);
}

bool continuous(const EnergyWeapon& w) {
    return w.family == EnergyFamily::Beam || w.family == EnergyFamily::Disintegrator ||
           w.family == EnergyFamily::Cryo;
}

template <class T>
void age_records(std::vector<T>& list) {
    for (T& r : list)
        r.age += kTick;
    std::erase_if(list, [](const T& r) { return r.age >= r.life; });
}

}  // namespace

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

void fire_energy_shot(Game& game, const world::World& world, const EnergyWeapon& weapon) {
    const glm::vec3 eye = view_bob_offset(game.player);
    const float y = game.player.yaw, p = game.player.pitch;
    const glm::vec3 aim{std::cos(p) * std::sin(y), std::sin(p), -std::cos(p) * std::cos(y)};
    const glm::vec3 muzzle = energy_muzzle_point(game);
    const float range = weapon.range;
    const uint32_t seed = base::saturating_cast<uint32_t>(game.clock * 977.0f);

    const BeamResult beam = trace_beam(game.creatures, world, eye, aim, range);
    std::optional<ShotTarget> target = target_of(game, beam);
    if (!target) {
        const std::vector<ShotTarget> none;
        const ConeSearch cone{eye, aim, range, &none};
        // The aim assist does not reach through a wall: the creature must be in plain sight.
        for (const ShotTarget& t : living_targets(game))
            if (line_is_clear(world, eye, t.centre)) target = nearest_in_cone(target, cone, t);
    }
    if (!target) {
        push_beam(game, muzzle, beam.end, weapon, 0.12f, seed);
        if (beam.block.hit) {
            const auto& n = beam.block.normal;
            energy_sparks(game, beam.end, glm::vec3(n[0], n[1], n[2]), weapon.rgb, 5);
            energy_scorch(game, beam.block.cell, n, beam.end, weapon, kHitScorch);
        }
        energy_shot_feedback(game, weapon, 0.55f);
        return;
    }
    std::vector<ShotTarget> struck;
    glm::vec3 from = muzzle;
    float damage = weapon.damage;
    for (uint32_t leg = 0; target; ++leg) {
        strike(game, *target, from, damage, weapon, seed + leg);
        struck.push_back(*target);
        from = target->centre;
        damage *= kChainFalloff;
        target.reset();
        if (struck.size() > weapon.chain) break;
        float best = 0.0f;
        for (const ShotTarget& t : living_targets(game)) {
            if (std::find(struck.begin(), struck.end(), t) != struck.end()) continue;
            const float d = glm::length(t.centre - from);
            if (!(d < kChainReach) || (target && !(d < best))) continue;
            target = t;
            best = d;
        }
    }
    energy_shot_feedback(game, weapon, 0.55f);
}

void energy_sparks(Game& game, glm::vec3 point, glm::vec3 normal, std::array<float, 3> rgb, uint32_t count) {
    auto& sparks = game.weapons.energy_sparks;
    const uint64_t clock_bits = base::saturating_cast<uint64_t>(static_cast<double>(game.clock) * 7919.0);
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

void energy_scorch(Game& game, std::array<int32_t, 3> cell, std::array<int32_t, 3> normal, glm::vec3 point,
                   const EnergyWeapon& weapon, float size) {
    const glm::vec3 n(normal[0], normal[1], normal[2]);
    const glm::vec3 face = glm::vec3(cell[0], cell[1], cell[2]) + glm::vec3(0.5f) + 0.5f * n;
    const glm::vec3 at = point - glm::dot(point - face, n) * n;
    auto& marks = game.weapons.energy_scorches;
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

bool energy_trigger(Game& game, const world::World& world, bool fire_pressed, bool fire_held, bool aim_held) {
    WeaponsState& w = game.weapons;
    const Slot held = held_item(game.items, game.player.mode);
    const bool alive = game.player.health > 0.0f && !game.player.paired_finish;
    if (!alive || held < kFirstEnergy || held > kLastEnergy) {
        w.energy_weapon.tag = 0;
        w.energy_aiming = 0;
        // Anything but a gadget in a living hand lets go of the hook and ends the gadget effects.
        if (!alive || held < kFirstGadget || held > kLastGadget) release_grapple(game);
        return false;
    }
    release_grapple(game);
    const EnergyWeapon& weapon = energy_weapon(held);
    if (!w.energy_weapon.tag || w.energy_weapon.index != weapon.index) {
        w.energy_cooldown = std::max(w.energy_cooldown, 0.25f);
        w.energy_equip_time = 0.0f;
        w.energy_weapon = {1, static_cast<uint32_t>(weapon.index)};
    }
    w.energy_aiming = aim_held ? 1 : 0;
    // A slow rail waits for a fresh press; every other weapon fires while the button is held.
    const bool wants = weapon.family == EnergyFamily::Rail && weapon.rate <= 1.0f ? fire_pressed : fire_held;
    if (!wants || w.energy_cooldown != 0.0f) return true;
    if (continuous(weapon)) {
        // A continuous weapon's numbers are per second: it fires a quarter second's worth four
        // times a second. Fifteen float steps of 1/60 leave a sliver of 0.25 that costs a
        // sixteenth tick, so the wait stops half a tick short.
        EnergyWeapon pulse = weapon;
        pulse.damage = weapon.damage * 0.25f;
        w.energy_cooldown = 0.25f - 0.5f * kTick;
        fire_energy_shot(game, world, pulse);
        return true;
    }
    w.energy_cooldown = 1.0f / std::max(weapon.rate, 0.1f);
    fire_energy_shot(game, world, weapon);
    return true;
}

void advance_energy(Game& game, const world::World& world) {
    WeaponsState& w = game.weapons;
    w.energy_aim += ((w.energy_aiming ? 1.0f : 0.0f) - w.energy_aim) * 0.22f;
    count_down(w.energy_timer_a);
    count_down(w.energy_timer_b);
    count_down(w.energy_cooldown);
    w.energy_kick *= 0.82f;
    w.energy_kick_smooth += (w.energy_kick - w.energy_kick_smooth) *
                            (w.energy_kick > w.energy_kick_smooth ? 0.27777779f : 0.083333336f);
    w.energy_time += kTick;
    w.energy_equip_time += kTick;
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

void energy_shot_feedback(Game& game, const EnergyWeapon& weapon, float volume) {
    using namespace std::string_view_literals;
    static constexpr std::array kShotSounds = {
        "energy_beam"sv,          "energy_pulse"sv,       "energy_plasma"sv,        "energy_rail"sv,
        "energy_arc"sv,           "energy_charge_shot"sv, "energy_disintegrator"sv, "energy_cryo"sv,
        "energy_graviton_shot"sv, "energy_scatter"sv};
    WeaponsState& w = game.weapons;
    w.energy_timer_a = 0.06f;  // the recoil timer
    w.energy_timer_b = 0.0f;   // the recoil phase
    w.energy_kick = std::min(w.energy_kick + 0.35f + std::min(weapon.damage, 60.0f) * 0.1f / 20.0f, 1.0f);
    const glm::vec3 muzzle = energy_muzzle_point(game);
    // The tick count stands for the game's step counter: the clock grows by one tick each step.
    const auto steps = static_cast<uint64_t>(std::llround(static_cast<double>(game.clock) * 60.0));
    const uint64_t h = base::splitmix64(steps + 0x9e3779b97f4a7c15ull);
    const float wobble = std::abs(static_cast<float>(h & 0x3FF) / 511.5f - 1.0f);
    const auto family = static_cast<size_t>(weapon.family);
    push_sound_at(game.events, kShotSounds[family < kShotSounds.size() ? family : 0], muzzle, volume,
                  (wobble * 0.06f + 0.97f) * weapon.pitch);
}

}  // namespace mf::game
