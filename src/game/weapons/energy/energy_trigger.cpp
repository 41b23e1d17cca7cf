#include "game/weapons/energy/energy_trigger.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/hash.h"
#include "base/num.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/player_pose.h"
#include "game/records/tick_step.h"
#include "game/weapons/energy/energy_fire.h"
#include "game/weapons/energy/energy_shots.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/weapons_state.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr uint64_t kBoltPhi = 0x9e3779b97f4a7c15ull;

float frac(float x) {
    return x - std::floor(x);
}

float cooldown_of(const EnergyWeapon& w) {
    return 1.0f / std::max(w.rate, 0.1f);
}

std::string_view beam_sound(EnergyFamily f) {
    switch (f) {
        case EnergyFamily::Disintegrator:
            return "energy_disintegrator";
        case EnergyFamily::Cryo:
            return "energy_cryo";
        default:
            return "energy_beam";
    }
}

struct Shooter {
    EnergyScene& s;
    const Player& player;
    Slot held;
    float speed;
    const ShotOrigin& o;
    const EnergyWeapon& W;

    bool heat(float amount) const {
        return add_heat(s.weapons, s.events, player.mode, o.hand, W.index, amount);
    }
    void feedback(float loudness) const {
        energy_shot_feedback(s.weapons, s.events, player, held, speed, s.clock, W, loudness);
    }
};

void continuous_beam(const Shooter& sh, bool use_held) {
    EnergyScene& s = sh.s;
    WeaponsState& w = s.weapons;
    const EnergyWeapon& W = sh.W;
    if (!use_held) {
        w.burn.active = 0;
        w.beam_target.damage = 0.0f;
        return;
    }
    if (!sh.heat(W.heat / 60.0f)) return;
    const BeamHit ray = s.creatures.beam_on_ray(sh.o.eye, sh.o.aim, W.range);
    w.beam = {W.index, sh.o.muzzle, ray.end,
              static_cast<uint8_t>(ray.tag != 2 ? 1 : (ray.block.hit ? 1 : 0))};
    w.beam_idle = 0.0f;
    if (w.beam_sound_timer == 0.0f) {
        w.beam_sound_timer = 0.42f;
        push_sound_at(s.events, beam_sound(W.family), sh.o.muzzle, 0.42f, W.pitch);
    }
    const glm::vec3 push = 0.6f * glm::vec3(sh.o.aim.x, 0.0f, sh.o.aim.z);
    if (ray.tag == 2) {
        if (w.beam_target.kind != 2) w.beam_target = {2, ray.target, 0.0f};
    } else {
        const float step = W.damage / 60.0f;
        if (w.beam_target.kind == ray.tag && w.beam_target.id == ray.target)
            w.beam_target.damage += step;
        else
            w.beam_target = {ray.tag, ray.target, step};
        if (w.beam_target.damage >= 4.0f) {
            const float dealt = w.beam_target.damage;
            const auto amount = static_cast<uint16_t>(std::clamp(std::round(dealt), 1.0f, 65535.0f));
            w.beam_target.damage = 0.0f;
            if (ray.tag == 1) {
                if (s.creatures.hurt_beast(static_cast<size_t>(ray.target), amount))
                    s.creatures.nudge_beast(static_cast<size_t>(ray.target), 0.12f * push);
            } else {
                s.creatures.strike_creature(ray.target, amount, push, dealt >= 30.0f,
                                            W.family == EnergyFamily::Cryo ? 4 : 5);
            }
        }
        if (W.family == EnergyFamily::Cryo) s.creatures.chill(ray.tag, ray.target);
        if (frac(s.clock * 20.0f) < 0.34f) energy_sparks(w, s.clock, ray.end, -sh.o.aim, W.rgb, 2);
        w.burn.active = 0;
        return;
    }
    if (!ray.block.hit) {
        w.burn.active = 0;
        return;
    }
    const auto& cell = ray.block.cell;
    const auto& n = ray.block.normal;
    if (frac(s.clock * 12.0f) < 0.2f) {
        energy_scorch(w, cell, n, ray.end, W, W.width + 0.1f);
        energy_sparks(w, s.clock, ray.end, glm::vec3(n[0], n[1], n[2]), W.rgb, 1);
        const auto r = static_cast<uint32_t>(
            (base::splitmix64(uint64_t{std::bit_cast<uint32_t>(s.clock)} + kBoltPhi) >> 10) & 0x3FF);
        push_sound_at(s.events, "energy_sizzle", ray.end, 0.25f,
                      1.0f + 0.2f * (static_cast<float>(r) / 511.5f - 1.0f));
    }
    const float time = w.burn.active && w.burn.cell == cell ? w.burn.time + kTick : kTick;
    w.burn = {1, cell, time};
    float threshold = 1.1f;
    if (W.effect == EnergyEffect::Freeze) {
        threshold = 0.5f;
    } else if (W.effect == EnergyEffect::Erase) {
        const auto b = static_cast<uint8_t>(world::block_at(s.world, {cell[0], cell[1], cell[2]}));
        threshold = block_toughness(b) * 0.9f / (W.damage / 30.0f + 1.0f) + 0.35f;
    }
    if (time >= threshold && energy_block_hit(s, ray.block, W.effect, W)) w.burn.active = 0;
}

void charge_cycle(const Shooter& sh, const TriggerButtons& in) {
    WeaponsState& w = sh.s.weapons;
    const EnergyWeapon& W = sh.W;
    if (!w.charging) {
        if (in.use_held && w.energy_cooldown == 0.0f) {
            w.charging = 1;
            w.charge_time = 0.0f;
            push_sound_at(sh.s.events, "energy_charge", sh.o.hand, 0.55f, 1.0f);
        }
        return;
    }
    if (in.use_held) {
        const float before = w.charge_time;
        w.charge_time += kTick;
        // Held past a full charge, the weapon heats.
        if (before > W.charge && !sh.heat(0.25f / 60.0f)) w.charging = 0;
        return;
    }
    w.charging = 0;
    const float ratio = std::clamp(w.charge_time / std::max(W.charge, 0.1f), 0.2f, 1.0f);
    if (!sh.heat((0.6f * ratio + 0.4f) * W.heat)) return;
    fire_energy_projectile(sh.s, sh.o, W, ratio);
    sh.feedback(0.6f + 0.4f * ratio);
    w.energy_cooldown = cooldown_of(W);
}

}  // namespace

ShotOrigin energy_shot_origin(const EnergyScene& s, const Player& player, Slot held, float speed,
                              glm::vec3 eye) {
    return {eye, look_direction(player), energy_muzzle_point(s.weapons, player, held, speed),
            hand_point(player), player.grounded != 0};
}

void energy_trigger(EnergyScene& s, const Player& player, Slot held, float speed, glm::vec3 eye,
                    const TriggerButtons& in) {
    WeaponsState& w = s.weapons;
    ensure_heat_lists(w);
    const EnergyWeapon& W = energy_weapon(held);
    if (!w.energy_weapon.tag || w.energy_weapon.index != W.index) {
        w.charging = 0;
        w.energy_cooldown = std::max(w.energy_cooldown, 0.25f);
        w.energy_equip_time = 0.0f;
        w.energy_weapon = {1, static_cast<uint32_t>(W.index)};
    }
    w.energy_aiming = in.alternate_held ? 1 : 0;
    w.beam.hit = 2;
    const ShotOrigin o = energy_shot_origin(s, player, held, speed, eye);
    if (w.energy_overheated[W.index]) {
        if (in.use_pressed && w.empty_click_timer > 0.4f) {
            w.empty_click_timer = 0.0f;
            push_sound_at(s.events, "energy_empty", o.hand, 0.5f, 1.0f);
        }
        w.charging = 0;
        return;
    }
    const Shooter sh{s, player, held, speed, o, W};
    const bool ready = w.energy_cooldown == 0.0f;
    switch (W.family) {
        case EnergyFamily::Beam:
        case EnergyFamily::Disintegrator:
        case EnergyFamily::Cryo:
            continuous_beam(sh, in.use_held);
            return;
        case EnergyFamily::Rail:
            if (ready && (in.use_pressed || (in.use_held && W.rate > 1.0f)) && sh.heat(W.heat)) {
                w.energy_cooldown = cooldown_of(W);
                fire_rail(s, o, W);
                sh.feedback(0.85f);
            }
            return;
        case EnergyFamily::Arc:
            if (ready && in.use_held && sh.heat(W.heat)) {
                w.energy_cooldown = cooldown_of(W);
                fire_energy_shot(w, s.events, player, s.world, held, speed, s.clock, W, s.creatures);
            }
            return;
        case EnergyFamily::Charge:
            charge_cycle(sh, in);
            return;
        default: {
            const bool wants = in.use_held || (W.family == EnergyFamily::Scatter && in.use_pressed);
            if (ready && wants && sh.heat(W.heat)) {
                w.energy_cooldown = cooldown_of(W);
                fire_energy_projectile(s, o, W, 1.0f);
                sh.feedback(0.6f);
            }
            return;
        }
    }
}

void fire_energy_projectile(EnergyScene& s, const ShotOrigin& o, const EnergyWeapon& W, float power) {
    const float e = 0.2f * power + 0.9f;
    const float damage = W.damage * power;
    const float size = 0.8f * power + 0.6f;
    const uint32_t pellets = std::max<uint32_t>(W.pellets, 1);
    const float spread = (1.0f - 0.75f * s.weapons.energy_aim) * W.spread + (o.grounded ? 0.0f : 0.01f);
    const uint64_t t = base::saturating_cast<uint64_t>(s.clock * 1000.0f);
    auto& bolts = s.weapons.energy_bolts;
    for (uint64_t k = 0; k < pellets; ++k) {
        const uint64_t seed = 0x538454127b096493ull + k * kBoltPhi;
        const auto wbits = static_cast<uint32_t>(base::splitmix64((t ^ seed) + kBoltPhi));
        const glm::vec3 j{static_cast<float>(wbits & 0x3FF) / 511.5f - 1.0f,
                          static_cast<float>((wbits >> 10) & 0x3FF) / 511.5f - 1.0f,
                          static_cast<float>((wbits >> 20) & 0x3FF) / 511.5f - 1.0f};
        const glm::vec3 D = glm::normalize(o.aim + spread * j);
        const glm::vec3 toward = o.eye + 30.0f * D - o.muzzle;
        const float len = glm::length(toward);
        const glm::vec3 dir = std::isfinite(1.0f / len) && len > 0.0f ? toward / len : D;
        bolts.push_back({W.index, o.muzzle, dir * W.speed * e, 0.0f, damage, size});
    }
    if (bolts.size() > kMaxEnergyBolts)
        bolts.erase(bolts.begin(),
                    bolts.begin() + static_cast<std::ptrdiff_t>(bolts.size() - kMaxEnergyBolts));
}

}  // namespace mf::game
