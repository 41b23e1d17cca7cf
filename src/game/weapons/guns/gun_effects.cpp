#include "game/weapons/guns/gun_effects.h"

#include <algorithm>
#include <cmath>

#include "game/core/events.h"
#include "game/core/player.h"
#include "game/destruction/effect_particles.h"
#include "game/records/tick_step.h"
#include "game/weapons/weapons_state.h"
#include "world/stream/world.h"

namespace mf::game {

void light_muzzle(WeaponsState& weapons, glm::vec3 position, float loudness, uint8_t kind) {
    const float strength = std::min(0.35f * loudness + 0.25f, 0.8f);
    if (!(strength > 0.0f)) return;  // a silent (or not a number) shot throws no light
    if (weapons.muzzle_light && !(strength > weapons.muzzle_light->strength)) return;
    weapons.muzzle_light = MuzzleLight{position, strength, kind};
}

void take_muzzle_light(WeaponsState& weapons) {
    constexpr float kShine = 0.05f;
    if (weapons.muzzle_light) {
        weapons.shining_muzzle = weapons.muzzle_light;
        weapons.muzzle_shine_age = 0.0f;
        weapons.muzzle_light.reset();
        return;
    }
    if (!weapons.shining_muzzle) return;
    weapons.muzzle_shine_age += kTick;
    // Three ticks: half a tick of slack keeps the sum of float ticks from deciding it.
    if (weapons.muzzle_shine_age + 0.5f * kTick > kShine) weapons.shining_muzzle.reset();
}

void barrel_smoke(GunEffects& fx, std::optional<glm::vec3> muzzle) {
    if (!muzzle) {
        fx.barrel_heat = 0.0f;
        return;
    }
    const glm::vec3 M = *muzzle;
    fx.barrel_heat = std::max(fx.barrel_heat - 0.01f, 0.0f);
    if (fx.barrel_heat < 0.6f) return;
    EffectStore& s = fx.list;
    const float c = std::min((fx.barrel_heat - 0.6f) * 0.18f, 0.35f);
    if (!(c > std::fabs(effect_signed(s)))) return;
    const float rise = 0.2f * std::fabs(effect_signed(s));
    const float x = effect_signed(s), y = effect_signed(s), z = effect_signed(s);
    emit_shot_effect(s, M, {0.05f * x, 0.25f + rise + 0.05f * y, 0.05f * z}, 0.012f, glm::vec3(0.72f),
                     std::clamp(0.25f * fx.barrel_heat, 0.4f, 1.0f) * 0.35f, 2.2f);
}

void haze_puffs(WeaponsState& weapons, const Player& player) {
    GunState& g = weapons.gun;
    g.gun_haze = std::max(g.gun_haze - 0.01f, 0.0f);
    if (g.gun_haze < 0.6f) return;
    EffectStore& s = weapons.gun_effects.list;
    const float chance = std::min((g.gun_haze - 0.6f) * 0.1f, 0.3f);
    if (!(chance > std::fabs(effect_signed(s)))) return;
    const float x = effect_signed(s), z = effect_signed(s), up = std::fabs(effect_signed(s));
    const glm::vec3 at = player.position + glm::vec3(0.4f * x, 1.1f + 0.4f * up, 0.4f * z);
    emit_shot_effect(s, at, {0.0f, 0.1f, 0.0f}, 0.05f, glm::vec3(0.7f), 0.15f * std::min(g.gun_haze, 1.0f),
                     2.5f);
}

namespace {

EffectParticle ember(std::array<float, 3> colour) {
    EffectParticle p;
    p.color = {colour[0], colour[1], colour[2], 1.0f};
    p.size = glm::vec3(0.014f);
    p.material = kGlowParticle;
    p.gravity = 5.0f;
    p.pinned = 1;
    return p;
}

}  // namespace

void add_flying_ember(EffectStore& store, glm::vec3 at, std::array<float, 3> colour) {
    EffectParticle p = ember(colour);
    p.position = at;
    const float x = effect_signed(store), y = effect_signed(store), z = effect_signed(store);
    p.velocity = {0.8f * x, 0.24f + 0.8f * y, 0.8f * z};
    p.life = 0.25f + 0.2f * std::fabs(effect_signed(store));
    add_tracer(store, p);
}

void add_stuck_flare_ember(EffectStore& store, glm::vec3 flare, std::array<float, 3> colour) {
    EffectParticle p = ember(colour);
    p.position = flare + glm::vec3(0.0f, 0.05f, 0.0f);
    const float x = effect_signed(store), y = effect_signed(store), z = effect_signed(store);
    p.velocity = {1.6f * x, 0.48f + 1.6f * y, 1.6f * z};
    p.life = 0.25f + 0.2f * std::fabs(effect_signed(store));
    add_tracer(store, p);
}

void update_gun_effects(WeaponsState& weapons, Events& events, const world::World& world) {
    EffectStore& list = weapons.gun_effects.list;
    const std::vector<Landing> landings = step_effect_particles(list, world, kTick);
    for (const Landing& l : landings) {
        if (!sound_room(events)) break;
        const float p = 13.1f * l.point.x;
        const float m = std::fabs(p - std::trunc(p));
        if (l.kind == 1)
            push_sound_at(events, "gun_r_mag_drop", l.point, 0.5f, 0.92f + 0.16f * m);
        else
            push_sound_at(events, "gun_shell", l.point, 0.3f, 0.9f + 0.2f * m);
    }
}

}  // namespace mf::game
