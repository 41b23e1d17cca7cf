#include "game/weapons/energy/energy_shots.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/geometric.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "base/num.h"
#include "base/panic.h"
#include "game/core/events.h"
#include "game/core/reach/strike_services.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "game/weapons/energy/energy_fire.h"
#include "game/weapons/weapons_state.h"
#include "world/core/block.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using world::Block;

constexpr uint64_t kShotPhi = 0x9e3779b97f4a7c15ull;

// Three offsets in −1..1 from one SplitMix64 step of `state`.
glm::vec3 shot_jitter(uint64_t state) {
    const auto w = static_cast<uint32_t>(base::splitmix64(state + kShotPhi));
    return {static_cast<float>(w & 0x3FF) / 511.5f - 1.0f,
            static_cast<float>((w >> 10) & 0x3FF) / 511.5f - 1.0f,
            static_cast<float>((w >> 20) & 0x3FF) / 511.5f - 1.0f};
}

uint16_t damage_amount(float damage) {
    return static_cast<uint16_t>(std::clamp(std::round(damage), 1.0f, 65535.0f));
}

glm::vec3 as_vec(const std::array<int32_t, 3>& a) {
    return {static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2])};
}

glm::vec3 cell_centre(const std::array<int32_t, 3>& c) {
    return as_vec(c) + glm::vec3(0.5f);
}

Block block_of(const world::World& world, const std::array<int32_t, 3>& c) {
    return world::block_at(world, {c[0], c[1], c[2]});
}

// One hit on a body of the segment or area queries; a beast's push moves its feet.
void energy_strike_body(EnergyScene& s, const ShotTarget& t, float damage, glm::vec3 impulse, uint8_t style,
                        glm::vec3 beast_push) {
    const uint16_t n = damage_amount(damage);
    if (t.kind == 0) {
        s.creatures.strike_creature(t.id, n, impulse, damage >= 30.0f, style);
        return;
    }
    if (s.creatures.hurt_beast(static_cast<size_t>(t.id), n))
        s.creatures.nudge_beast(static_cast<size_t>(t.id), {beast_push.x, 0.0f, beast_push.z});
}

// The sizzle of a melted, frozen or erased block, or of a hit: a positioned cue.
void cue(EnergyScene& s, std::string_view name, glm::vec3 at, float volume, float pitch) {
    push_sound_at(s.events, name, at, volume, pitch);
}

}  // namespace

const EnergyWeapon& energy_weapon_at(uint64_t index) {
    const auto& weapons = energy_catalog().weapons;
    if (index >= weapons.size())
        panic("energy weapon index " + std::to_string(index) + " beyond the catalogue of " +
              std::to_string(weapons.size()));
    return weapons[index];
}

uint8_t energy_hit_kind(EnergyFamily family) {
    switch (family) {
        case EnergyFamily::Rail:
            return 2;
        case EnergyFamily::Charge:
        case EnergyFamily::Graviton:
            return 1;
        default:
            return 5;
    }
}

void act_energy_fields(WeaponsState& weapons, const world::World& world, CreatureStrikes& creatures) {
    for (const EnergyField& f : weapons.energy_fields) {
        const float s = 1.0f - f.age / f.life;
        const auto kind = static_cast<EnergyEffect>(f.kind);
        creatures.shove_bodies([&](glm::vec3 centre, glm::vec3 feet) -> std::optional<BodyShove> {
            const glm::vec3 d = f.centre - centre;
            const float r = glm::length(d);
            if (!(r >= 0.2f) || !(r <= f.radius)) return std::nullopt;
            const glm::vec3 in = d / r;
            const glm::vec3 dv = kind == EnergyEffect::Push   ? -in * (30.0f * s / 60.0f)
                                 : kind == EnergyEffect::Lift ? in * (6.0f * s / 60.0f)
                                                              : in * (24.0f * s / 60.0f);
            float rise = 0.0f;
            if (kind == EnergyEffect::Lift && !world::solid_at_point(world, feet.x, feet.y + 2.2f, feet.z))
                rise = 2.4f * s / 60.0f;
            return BodyShove{dv, rise};
        });
    }
}

void advance_energy_stage(WeaponsState& w, Events& events, world::World& world, float clock, Slot held,
                          CreatureStrikes& creatures) {
    ensure_heat_lists(w);
    advance_energy_motion(w);
    const int64_t held_index =
        held >= kFirstEnergy && held <= kLastEnergy ? int64_t{held - kFirstEnergy} : -1;
    cool_energy_weapons(w, events, held_index);
    // The beam is drawn only on ticks it fires: one that stopped with the hand (a death, a seat)
    // goes now.
    w.beam.hit = 2;
    if (!w.energy_bolts.empty()) {
        EnergyScene scene{w, events, world, clock, creatures};
        std::vector<EnergyBolt> flying = std::move(w.energy_bolts);
        w.energy_bolts.clear();
        std::vector<EnergyBolt> kept;
        kept.reserve(flying.size());
        for (EnergyBolt& bolt : flying)
            if (energy_impact_effects(scene, bolt)) kept.push_back(bolt);
        // Bolts launched during the pass follow the survivors.
        kept.insert(kept.end(), w.energy_bolts.begin(), w.energy_bolts.end());
        w.energy_bolts = std::move(kept);
    }
    act_energy_fields(w, world, creatures);
    age_energy_effects(w, world);
}

float block_toughness(uint8_t block) {
    switch (static_cast<Block>(block)) {
        case Block::Air:
        case Block::Water:
        case Block::Lava:
            return 9.0f;
        case Block::Grass:
        case Block::Dirt:
        case Block::Sand:
        case Block::Leaves:
        case Block::Glass:
        case Block::GoldLeaves:
        case Block::Gravel:
        case Block::Snow:
        case Block::RedSand:
        case Block::Mud:
            return 0.3f;
        case Block::Log:
        case Block::Planks:
        case Block::Timber:
        case Block::Birch:
        case Block::Crimson:
            return 0.8f;
        case Block::Rimstone:
        case Block::Obsidian:
            return 4.0f;
        default:
            return 1.4f;
    }
}

void ensure_heat_lists(WeaponsState& w) {
    const size_t n = energy_catalog().weapons.size();
    if (w.energy_charge.size() == n && w.energy_overheated.size() == n) return;
    w.energy_charge.assign(n, 0.0f);
    w.energy_overheated.assign(n, 0);
}

bool add_heat(WeaponsState& w, Events& events, GameMode mode, glm::vec3 hand, uint64_t index, float amount) {
    if (index >= w.energy_charge.size() || index >= w.energy_overheated.size())
        panic("energy weapon index " + std::to_string(index) + " beyond the heat lists");
    float& heat = w.energy_charge[index];
    if (mode == GameMode::Dreamer) {
        heat = std::min(heat + 0.5f * amount, 0.95f);
        return true;
    }
    heat = std::min(heat + amount, 1.0f);
    if (heat < 1.0f) return true;
    w.energy_overheated[index] = 1;
    w.beam.hit = 2;
    w.charging = 0;
    push_sound_at(events, "energy_overheat", hand, 0.7f, 1.0f);
    push_chat_line(events, translate_key("chat.energy.overheated"));
    return false;
}

void cool_energy_weapons(WeaponsState& w, Events& events, int64_t held) {
    const auto& weapons = energy_catalog().weapons;
    for (size_t i = 0; i < weapons.size() && i < w.energy_charge.size(); ++i) {
        const bool is_held = held >= 0 && static_cast<uint64_t>(held) == i;
        if (w.beam.hit != 2 && w.beam.weapon == i) continue;
        if (is_held && (w.charging || w.beam_idle < 0.6f)) continue;
        const bool hot = w.energy_overheated[i] != 0;
        float& heat = w.energy_charge[i];
        heat = std::max(0.0f, heat - weapons[i].cool * (hot ? 1.25f : 1.0f) / 60.0f);
        if (hot && heat < 0.35f) {
            w.energy_overheated[i] = 0;
            if (is_held) push_sound(events, "energy_ready");
        }
    }
}

void add_graviton_field(EnergyScene& s, glm::vec3 centre, const EnergyWeapon& weapon) {
    auto& fields = s.weapons.energy_fields;
    fields.push_back(
        {centre, std::max(weapon.splash, 3.0f), weapon.rgb, 0.0f, 1.6f, static_cast<uint8_t>(weapon.effect)});
    if (fields.size() > kMaxEnergyFields) fields.erase(fields.begin());
    cue(s, "energy_graviton", centre, 0.7f, weapon.pitch);
}

bool energy_impact_effects(EnergyScene& s, EnergyBolt& bolt) {
    const EnergyWeapon& W = energy_weapon_at(bolt.weapon);
    bolt.age += kTick;
    if (bolt.age > 5.0f || std::max(W.speed, 1.0f) * bolt.age > 1.2f * W.range) {
        if (W.family == EnergyFamily::Graviton) add_graviton_field(s, bolt.position, W);
        return false;
    }
    if (W.family == EnergyFamily::Plasma) bolt.velocity.y -= 1.0f / 24.0f;
    const glm::vec3 next = bolt.position + bolt.velocity / 60.0f;
    const glm::vec3 step = next - bolt.position;
    const float L = glm::length(step);
    const float inv = 1.0f / L;
    const glm::vec3 d = std::isfinite(inv) && inv > 0.0f ? step * inv : glm::vec3(0.0f, 0.0f, -1.0f);
    const BlockRayHit block = cast_block_ray(s.world, bolt.position, d, L);
    const glm::vec3 E = block.hit ? bolt.position + d * block.distance : next;
    const std::vector<ShotTarget> met = s.creatures.bodies_on_segment(bolt.position, E, 0.03f * bolt.scale);
    if (!met.empty()) {
        const ShotTarget& t = met.front();
        const glm::vec3 impulse = d * (bolt.damage / 20.0f + 1.5f);
        energy_strike_body(s, t, bolt.damage, impulse, energy_hit_kind(W.family), 0.12f * impulse);
        energy_sparks(s.weapons, s.clock, t.centre, -d, W.rgb, 4);
        cue(s, "energy_impact", t.centre, 0.4f, 1.1f);
        energy_area_effects(s, t.centre, {}, W, bolt.damage, bolt.scale);
        return false;
    }
    if (!block.hit) {
        bolt.position = next;
        return true;
    }
    energy_scorch(s.weapons, block.cell, block.normal, E, W, W.width * bolt.scale + 0.12f);
    energy_sparks(s.weapons, s.clock, E, as_vec(block.normal), W.rgb, 5);
    const float a = 13.0f * bolt.age;
    cue(s, "energy_impact", E, 0.42f, 0.9f + 0.2f * (a - std::trunc(a)));
    energy_area_effects(s, E, block, W, bolt.damage, bolt.scale);
    return false;
}

void fire_rail(EnergyScene& s, const ShotOrigin& o, const EnergyWeapon& W) {
    const float spread = W.spread * (1.0f - 0.75f * s.weapons.energy_aim) + (o.grounded ? 0.0f : 0.01f);
    const uint64_t t = base::saturating_cast<uint64_t>(s.clock * 1000.0f);
    const glm::vec3 D = glm::normalize(o.aim + spread * shot_jitter(t ^ kShotPhi));
    const BlockRayHit block = cast_block_ray(s.world, o.eye, D, W.range);
    const glm::vec3 E = o.eye + D * (block.hit ? block.distance : W.range);
    float h = W.damage;
    for (const ShotTarget& target : s.creatures.bodies_on_segment(o.eye, E, 0.05f)) {
        energy_strike_body(s, target, h, 3.0f * D, 2, 0.36f * D);
        energy_sparks(s.weapons, s.clock, target.centre, -D, W.rgb, 4);
        h *= 0.75f;
    }
    s.weapons.energy_beams.push_back({o.muzzle, E, W.rgb, 1.6f * W.width, 0.0f, 0.55f, 0, 0});
    if (block.hit) {
        energy_scorch(s.weapons, block.cell, block.normal, E, W, 0.22f);
        energy_sparks(s.weapons, s.clock, E, as_vec(block.normal), W.rgb, 6);
        cue(s, "energy_impact", E, 0.5f, 1.2f);
    }
}

void energy_area_effects(EnergyScene& s, glm::vec3 P, const BlockRayHit& B, const EnergyWeapon& W, float g,
                         float k) {
    if (W.family == EnergyFamily::Graviton) {
        add_graviton_field(s, P, W);
        return;
    }
    if (B.hit && (W.effect == EnergyEffect::Melt || W.effect == EnergyEffect::Acid))
        energy_block_hit(s, B, W.effect, W);
    if (W.splash <= 0.0f) return;
    const float R = std::max(k, 0.6f) * W.splash;
    for (const ShotTarget& t : s.creatures.bodies_within(P, R)) {
        const glm::vec3 off = t.centre - P;
        const float r = glm::length(off);
        const float f = 1.0f - r / R;
        const glm::vec3 impulse =
            std::isfinite(1.0f / r) ? f * 4.0f * off / r : glm::vec3(0.0f, 4.0f * f, 0.0f);
        energy_strike_body(s, t, 0.5f * g * f, impulse, energy_hit_kind(W.family), 0.12f * impulse);
    }
    if (W.family != EnergyFamily::Charge || !(k > 1.0f)) return;
    cue(s, "energy_blast", P, 0.8f, 1.0f);
    const uint32_t px = std::bit_cast<uint32_t>(P.x);
    for (uint32_t j = 0; j < 10; ++j) {
        const glm::vec3 r = shot_jitter(uint64_t{j ^ px});
        s.weapons.energy_sparks.push_back(
            {P, {6.0f * r.x, 6.0f * r.y + 2.0f, 6.0f * r.z}, W.rgb, 0.0f, 0.5f, 0.1f});
    }
    if (!B.hit) return;
    const glm::vec3 N = as_vec(B.normal);
    static constexpr std::array<std::array<int32_t, 3>, 6> kAxes{
        {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};
    for (const auto& K : kAxes) {
        if (K == B.normal || (K[0] == -B.normal[0] && K[1] == -B.normal[1] && K[2] == -B.normal[2])) continue;
        const std::array<int32_t, 3> S{B.cell[0] + K[0], B.cell[1] + K[1], B.cell[2] + K[2]};
        const std::array<int32_t, 3> front{S[0] + B.normal[0], S[1] + B.normal[1], S[2] + B.normal[2]};
        if (world::is_solid(block_of(s.world, S)) && !world::is_solid(block_of(s.world, front)))
            energy_scorch(s.weapons, S, B.normal, cell_centre(S) + 0.5f * N, W, 0.4f);
    }
}

bool energy_block_hit(EnergyScene& s, const BlockRayHit& B, EnergyEffect e, const EnergyWeapon& W) {
    const std::array<int32_t, 3>& C = B.cell;
    const Block c = block_of(s.world, C);
    if ((C[1] < -59 && c != Block::Air) || c == Block::Furnace || c == Block::Workbench) return false;
    bool removed = false;
    Block m = c;
    switch (e) {
        case EnergyEffect::Melt:
        case EnergyEffect::Acid:
        case EnergyEffect::Blast:
            switch (c) {
                case Block::Grass:
                    if (e == EnergyEffect::Blast) return false;
                    m = Block::Dirt;
                    break;
                case Block::Dirt:
                case Block::Gravel:
                case Block::Mud:
                case Block::CoarseDirt:
                    if (e != EnergyEffect::Acid) return false;
                    removed = true;
                    break;
                case Block::Sand:
                case Block::RedSand:
                    m = Block::Glass;
                    break;
                case Block::Leaves:
                case Block::GoldLeaves:
                case Block::Snow:
                case Block::PackedIce:
                    removed = true;
                    break;
                default:
                    return false;
            }
            break;
        case EnergyEffect::Erase:
            if (!(block_toughness(static_cast<uint8_t>(c)) < 9.0f)) return false;
            removed = true;
            break;
        case EnergyEffect::Freeze: {
            const std::array<int32_t, 3> F{C[0] + B.normal[0], C[1] + B.normal[1], C[2] + B.normal[2]};
            if (block_of(s.world, F) == Block::Water) {
                if (!world::set_block_by_game(s.world, {F[0], F[1], F[2]}, Block::PackedIce)) return false;
                cue(s, "energy_freeze", cell_centre(F), 0.55f, 1.0f);
                return true;
            }
            if (c == Block::Water)
                m = Block::PackedIce;
            else if (c == Block::Lava)
                m = Block::Obsidian;
            else
                return false;
            break;
        }
        default:
            return false;
    }
    if (removed) m = Block::Air;
    if (c == m) return false;
    if (!world::set_block_by_game(s.world, {C[0], C[1], C[2]}, m)) return false;
    const glm::vec3 centre = cell_centre(C);
    if (!removed) {
        cue(s, "energy_sizzle", centre, 0.55f, 0.8f);
        return true;
    }
    world::wake_fluids_around(s.world, {C[0], C[1], C[2]});
    const uint64_t base_state =
        static_cast<uint64_t>(static_cast<int64_t>(C[0]) * 73 ^ static_cast<int64_t>(C[2]) * 31);
    for (uint64_t j = 0; j < 8; ++j) {
        const glm::vec3 r = shot_jitter(base_state ^ j);
        s.weapons.energy_sparks.push_back(
            {centre + 0.4f * r, {1.2f * r.x, 1.2f * r.y + 0.6f, 1.2f * r.z}, W.rgb, 0.0f, 0.6f, 0.07f});
    }
    std::erase_if(s.weapons.energy_scorches, [&](const ScorchMark& mark) { return mark.cell == C; });
    cue(s, e == EnergyEffect::Erase ? "energy_erase" : "energy_sizzle", centre, 0.6f, 1.0f);
    return true;
}

}  // namespace mf::game
