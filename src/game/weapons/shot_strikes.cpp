#include "game/weapons/shot_strikes.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <utility>

#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/reach/weapon_bearer.h"
#include "game/destruction/blast.h"
#include "game/destruction/effect_particles.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/tick_step.h"
#include "game/weapons/guns/gun_effects.h"
#include "game/weapons/guns/gun_shots.h"
#include "game/weapons/guns/gun_tail.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/shot_impacts.h"
#include "game/weapons/weapons_state.h"
#include "world/stream/world.h"

namespace mf::game {

namespace {

// The beast test samples a segment at eighths, which at a rifle's 12 m a step would step over a
// beast; long segments are tested in pieces of at most 1.6 m, so samples lie 0.2 m apart at most.
BodyRayHit beast_on_segment(CreatureStrikes& creatures, glm::vec3 a, glm::vec3 b) {
    const int pieces = std::max(1, static_cast<int>(std::ceil(glm::length(b - a) / 1.6f)));
    for (int k = 0; k < pieces; ++k) {
        const float f0 = static_cast<float>(k) / pieces, f1 = static_cast<float>(k + 1) / pieces;
        BodyRayHit hit = creatures.beast_on_ray(a + (b - a) * f0, a + (b - a) * f1);
        if (hit.hit) {
            hit.fraction = f0 + hit.fraction * (f1 - f0);
            return hit;
        }
    }
    return {};
}

void handle_blast(WeaponsState& weapons, Events& events, world::World& world, const Player& player,
                  const ShotBlast& blast, Services& services) {
    CreatureStrikes& creatures = services.creatures;
    const GunSpec& gun = shot_gun(blast.gun);
    const glm::vec3 B = blast.point;
    const float R = shot_blast_effects(weapons.gun_effects.list, events, world, blast);
    GunState& g = weapons.gun;
    // Creatures: the collected list, so creatures born meanwhile are not struck.
    for (const StrikeBody& c : creatures.living_creatures()) {
        const float dist = glm::length(c.centre - B);
        if (!(dist < 1.5f * R)) continue;
        const float f = 1.0f - dist / (1.5f * R);
        const glm::vec2 h = glm::vec2(c.centre.x - B.x, c.centre.z - B.z);
        const float hl = glm::length(h);
        const glm::vec2 hu = hl > 0.0f ? h / hl : glm::vec2(0.0f);
        if (creatures.blast_creature(c.id, clamp_damage((0.3f + 0.7f * f) * gun.damage),
                                     f * glm::vec3(3.0f * hu.x, 1.5f, 3.0f * hu.y)))
            g.hit_marker = 0.22f;
    }
    for (const StrikeBody& beast : creatures.living_beasts()) {
        const float dist = glm::length(beast.centre - B);
        if (!(dist < 1.5f * R)) continue;
        // The beast's wound sounds its own hit.
        creatures.hurt_beast(static_cast<size_t>(beast.id),
                             clamp_damage((1.0f - dist / (1.5f * R)) * gun.damage));
        g.hit_marker = 0.22f;
    }
    if (player.mode == GameMode::Normal) {
        const float dist = glm::length(player.position + glm::vec3(0.0f, 0.9f, 0.0f) - B);
        if (dist < R)
            services.avatar.hurt(std::min(gun.damage / 40.0f, 1.5f) * (1.0f - dist / R) * 0.45f,
                                 player.velocity);
    }
    if (gun.blast >= 1.4f) {
        const float k = 0.62f * R;
        explode_blocks(services.destruction, world, B, 110000.0f * k * k * k, true);
        services.aftermath.drain_destruction();
    }
}

bool step_shot(WeaponsState& weapons, Events& events, const world::World& world, Shot& shot,
               std::vector<ShotBlast>& blasts, std::vector<ShotImpact>& impacts, CreatureStrikes& creatures) {
    EffectStore& fx = weapons.gun_effects.list;
    const ShotFlight flight = fly_shot(fx, world, shot, blasts, impacts);
    if (!flight.flying) return flight.keep;
    const GunSpec& gun = shot_gun(shot.gun);
    const glm::vec3 P0 = flight.from, P1 = flight.to;
    const float s = flight.solid_at;
    const glm::vec3 dir = flight.direction;
    const auto sample = [&](float t) { return shot_point(flight, t); };
    const CreatureRayHit legion = creatures.creature_on_ray(P0, P1);
    const BodyRayHit beast = beast_on_segment(creatures, P0, P1);
    const bool legion_hit = legion.hit && legion.fraction < s;
    const bool beast_hit = beast.hit && beast.fraction < s;
    const uint16_t damage = pellet_damage(gun, shot.travelled);
    GunState& g = weapons.gun;
    bool go_on = true;
    if (legion_hit && !(beast_hit && beast.fraction < legion.fraction)) {
        if (gun.blast > 0.0f) {
            blasts.push_back({sample(legion.fraction), shot.gun});
            return false;
        }
        const glm::vec2 h = glm::vec2(shot.velocity.x, shot.velocity.z);
        const glm::vec2 hu = glm::length(h) > 0.0f ? glm::normalize(h) : glm::vec2(0.0f);
        const float push = 0.04f * gun.damage + 0.6f;
        if (creatures.shoot_creature(legion.id, damage, push * glm::vec3(hu.x, 0.0f, hu.y),
                                     gun.damage >= 30.0f)) {
            spawn_blood_spray(weapons.gun_effects.list, legion.point, -dir);
            g.hit_marker = 0.22f;
            return false;
        }
        go_on = false;  // no hittable creature after all: the block test decides
    }
    if (go_on && beast_hit) {
        const glm::vec3 at = sample(beast.fraction);
        if (gun.blast > 0.0f) {
            blasts.push_back({at, shot.gun});
            return false;
        }
        creatures.hurt_beast(beast.index, damage);
        spawn_blood_spray(weapons.gun_effects.list, at, -dir);
        g.hit_marker = 0.22f;
        return false;
    }
    return shot_meets_block(fx, events, shot, flight, blasts, impacts);
}

}  // namespace

// Birds within earshot take off and flee, neutral and passive creatures that have not noticed
// the player run off for a while; hostile ones and swimmers take no notice (the creatures' side).
void gunshot_noise(GunState& g, CreatureStrikes& creatures) {
    const bool fired = (g.gunshot_fired & 1u) != 0;
    const float L = g.gunshot_loudness;
    g.gunshot_fired = 0;
    g.gunshot_loudness = 0.0f;
    if (!fired || !(L > 0.05f)) return;
    const float R = std::min(L, 1.6f) * 46.0f + 14.0f;
    g.startled_count = creatures.startle(g.gunshot_origin, R, L);
    g.raised_count = creatures.raise_birds(g.gunshot_origin, R, L, g.raised_serial);
}

void handle_impact(WeaponsState& weapons, Events& events, DestructionState& destruction, world::World& world,
                   const ShotImpact& im, const std::function<void()>& drain_destruction) {
    const std::optional<ImpactHit> hit = impact_effects(weapons, events, world, im);
    if (!hit) return;
    const BlockDamage worn = damage_block(destruction, world, im.cell, hit->point, hit->normal, hit->energy);
    drain_destruction();
    impact_marks(weapons, im, *hit, worn);
}

GunInHand gun_in_hand(const WeaponsState& weapons, const Player& player, WeaponBearer& bearer) {
    const bool held = held_gun(player, bearer.held()) != nullptr;
    return {held, held ? eye_position(player, weapons, bearer) : glm::vec3(0.0f),
            held_gun_muzzle(weapons, player, bearer)};
}

void tick_shots(WeaponsState& weapons, Events& events, world::World& world, const Player& player, float clock,
                const GunInHand& in_hand, Services& services) {
    GunState& g = weapons.gun;
    take_muzzle_light(weapons);
    g.time_since_tail += kTick;
    g.tail_recheck -= kTick;
    if (in_hand.held && (g.tail_class == 255 || g.tail_recheck <= 0.0f)) {
        g.tail_class = static_cast<uint8_t>(classify_gun_tail(world, in_hand.eye));
        g.tail_recheck = 0.6f;
    }
    gunshot_noise(g, services.creatures);
    GunEffects& fx = weapons.gun_effects;
    fx.list.wind = gun_effects_wind(world::world_wave_strength(world), clock);
    barrel_smoke(fx, in_hand.muzzle);
    haze_puffs(weapons, player);
    age_decals(g, world);
    std::vector<Shot> shots = std::move(g.shots);
    g.shots.clear();
    std::vector<ShotBlast> blasts;
    std::vector<ShotImpact> impacts;
    std::vector<Shot> kept;
    kept.reserve(shots.size());
    for (Shot& shot : shots)
        if (step_shot(weapons, events, world, shot, blasts, impacts, services.creatures))
            kept.push_back(shot);
    for (Shot& later : g.shots)
        kept.push_back(later);
    g.shots = std::move(kept);
    for (const ShotBlast& b : blasts)
        handle_blast(weapons, events, world, player, b, services);
    for (const ShotImpact& im : impacts)
        handle_impact(weapons, events, services.destruction, world, im,
                      [&services] { services.aftermath.drain_destruction(); });
    g.hit_marker = std::max(g.hit_marker - kTick, 0.0f);
    update_gun_effects(weapons, events, world);
}

}  // namespace mf::game
