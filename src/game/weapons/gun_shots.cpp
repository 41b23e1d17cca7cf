#include "game/weapons/gun_shots.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/panic.h"
#include "game/actions/thrown.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/commands/blast_commands.h"
#include "game/creatures/creature.h"
#include "game/creatures/creature_hits.h"
#include "game/creatures/rig.h"
#include "game/creatures/species.h"
#include "game/creatures/species_traits.h"
#include "game/destruction/blast.h"
#include "game/destruction/effect_particles.h"
#include "game/destruction/turns.h"
#include "game/game.h"
#include "game/records/weapon_catalogue.h"
#include "game/weapons/gun_effects.h"
#include "game/weapons/gun_tail.h"
#include "game/weapons/guns.h"
#include "game/weapons/shot_impacts.h"
#include "world/core/block_impact.h"
#include "world/stream/world.h"
#include "world/stream/world_sim.h"

namespace mf::game {
namespace {

constexpr float kShotDt = kTick;

const GunSpec& spec_at(uint64_t index) {
    const GunCatalog& cat = gun_catalog();
    if (index >= cat.guns.size()) panic("shot of a gun outside the catalogue");
    return cat.guns[index];
}

world::BlockPos shot_cell(glm::vec3 p) {
    return {static_cast<int32_t>(std::floor(p.x)), static_cast<int32_t>(std::floor(p.y)),
            static_cast<int32_t>(std::floor(p.z))};
}

uint16_t clamp_damage(float d) {
    const float r = std::round(d);
    return static_cast<uint16_t>(std::clamp(std::isfinite(r) ? r : 1.0f, 1.0f, 65535.0f));
}

std::array<float, 4> block_linear_colour(world::Block b) {
    return srgb_to_linear(world::block_color(b));
}

// The beast test samples a segment at eighths, which at a rifle's 12 m a step would step over a
// beast; long segments are tested in pieces of at most 1.6 m, so samples lie 0.2 m apart at most.
BeastRayHit beast_on_segment(const Game& game, glm::vec3 a, glm::vec3 b) {
    const int pieces = std::max(1, static_cast<int>(std::ceil(glm::length(b - a) / 1.6f)));
    for (int k = 0; k < pieces; ++k) {
        const float f0 = static_cast<float>(k) / pieces, f1 = static_cast<float>(k + 1) / pieces;
        BeastRayHit hit = ray_hits_creature(game, a + (b - a) * f0, a + (b - a) * f1);
        if (hit.hit) {
            hit.fraction = f0 + hit.fraction * (f1 - f0);
            return hit;
        }
    }
    return {};
}

void handle_blast(Game& game, world::World& world, const ShotBlast& blast) {
    const GunSpec& gun = spec_at(blast.gun);
    const glm::vec3 B = blast.point;
    const float R = std::max(gun.blast, 0.8f);
    const world::Block ground = world::block_at(world, shot_cell(B - glm::vec3(0.0f, 0.5f, 0.0f)));
    blast_burst(game.weapons.gun_effects.list, B, R, block_linear_colour(ground));
    push_sound_at(game.events, "gun_explosion", B, std::min(0.6f + 0.12f * R, 1.0f),
                  1.1f - std::min(0.05f * R, 0.3f));
    GunState& g = game.weapons.gun;
    // Creatures: the collected list, so creatures born meanwhile are not struck.
    std::vector<std::pair<uint64_t, glm::vec3>> living;
    for (const Creature& c : game.creatures.creatures)
        if (c.health != 0) living.emplace_back(c.id, creature_centre(c));
    for (const auto& [id, centre] : living) {
        const float dist = glm::length(centre - B);
        if (!(dist < 1.5f * R)) continue;
        const float f = 1.0f - dist / (1.5f * R);
        const glm::vec2 h = glm::vec2(centre.x - B.x, centre.z - B.z);
        const float hl = glm::length(h);
        const glm::vec2 hu = hl > 0.0f ? h / hl : glm::vec2(0.0f);
        const auto index = find_creature(game.creatures.creatures, id);
        if (index && hit_creature(game, id, clamp_damage((0.3f + 0.7f * f) * gun.damage),
                                  f * glm::vec3(3.0f * hu.x, 1.5f, 3.0f * hu.y), true, kDeathHeavy))
            g.hit_marker = 0.22f;
    }
    for (size_t i = 0; i < game.creatures.hostiles.size(); ++i) {
        const HostileCreature& beast = game.creatures.hostiles[i];
        if (beast.health == 0) continue;
        const glm::vec3 centre =
            beast.position + glm::vec3(0.0f, beast.kind == CreatureKind::Thornhound ? 0.594f : 1.012f, 0.0f);
        const float dist = glm::length(centre - B);
        if (!(dist < 1.5f * R)) continue;
        push_sound_at(game.events, "sword_hit_flesh", centre, 0.62f, 1.3f);
        hurt_creature(game, i, clamp_damage((1.0f - dist / (1.5f * R)) * gun.damage));
        g.hit_marker = 0.22f;
    }
    if (game.player.mode == GameMode::Normal) {
        const float dist = glm::length(game.player.position + glm::vec3(0.0f, 0.9f, 0.0f) - B);
        if (dist < R)
            hurt_player(game, std::min(gun.damage / 40.0f, 1.5f) * (1.0f - dist / R) * 0.45f,
                        game.player.velocity);
    }
    if (gun.blast >= 1.4f) {
        const float k = 0.62f * R;
        explode_blocks(game.destruction, world, B, 110000.0f * k * k * k, true);
        apply_queued_damage(game);
    }
}

void step_stuck(Game& game, Shot& shot, const GunSpec& gun, bool& keep) {
    shot.stuck_time += kShotDt;
    if (gun.tracer == "flare") {
        const auto f = static_cast<uint64_t>(shot.age * 60.0f);
        EffectStore& store = game.weapons.gun_effects.list;
        if (f % 2 == 0) add_stuck_flare_ember(store, shot.position, gun.tracer_color);
        if (f % 7 == 0)
            spawn_smoke_puff(store, shot.position + glm::vec3(0.0f, 0.1f, 0.0f),
                             0.7f * glm::vec3(gun.smoke_color[0], gun.smoke_color[1], gun.smoke_color[2]),
                             0.08f, 2.5f);
        keep = shot.stuck_time < 9.0f;
        return;
    }
    keep = shot.stuck_time < 6.0f;
}

// The noise of the tick's loudest shot: birds within earshot take off and flee, neutral and
// passive creatures that have not noticed the player run off for a while; hostile ones and
// swimmers take no notice.
void gunshot_noise(Game& game) {
    GunState& g = game.weapons.gun;
    const bool fired = (g.gunshot_fired & 1u) != 0;
    const float L = g.gunshot_loudness;
    g.gunshot_fired = 0;
    g.gunshot_loudness = 0.0f;
    if (!fired || !(L > 0.05f)) return;
    const glm::vec3 O = g.gunshot_origin;
    const float R = std::min(L, 1.6f) * 46.0f + 14.0f;
    uint64_t startled = 0;
    for (Creature& c : game.creatures.creatures) {
        if (c.health == 0 || !(glm::length(c.position - O) <= R)) continue;
        const SpeciesRecord& sp = species_of(c.kind);
        if (sp.family == 5) {
            glm::vec2 h(c.position.x - O.x, c.position.z - O.z);
            h = glm::length(h) > 0.0f ? glm::normalize(h) : glm::vec2(1.0f, 0.0f);
            c.speed = std::max(c.speed, 8.0f);
            c.goal = {O.x + 95.0f * h.x, O.y, O.z + 95.0f * h.y};
            const uint8_t st = c.state;
            if (st == kIdle || st == kIdleVariant || st == kWalk || st == kHurt || st == kPerched ||
                st == kLanding) {
                c.yaw = std::atan2(h.x, -h.y);
                if (const auto takeoff = rig_of_kind(c.kind).takeoff) cross_fade(c, *takeoff);
                c.state = kTakeOff;
                c.state_time = 0.0f;
                c.stuck_time = 0.0f;
            }
            startled += 1;
        } else if (sp.family != 6 && (sp.temper == 1 || sp.temper == 2) && !c.engaged) {
            c.state = kFlee;
            c.state_time = game.clock + 3.0f + 4.0f * L;
            if (sp.temper == 2) c.speed = std::max(c.speed, 3.0f * L + 4.0f);
            startled += 1;
        }
    }
    g.startled_count = startled;
    g.raised_count = 0;
}

// The extra burst of flare and steam rounds at the struck face: sparks of the tracer's colour, or
// a white cloud.
void spawn_special_impact(EffectStore& store, std::string_view impact, glm::vec3 H, glm::vec3 n,
                          std::array<float, 3> tracer) {
    if (impact == "flare") {
        for (int i = 0; i < 8; ++i)
            add_flying_ember(store, H + 0.05f * n, tracer);
    } else if (impact == "steam") {
        for (int i = 0; i < 5; ++i)
            spawn_smoke_puff(store, H + 0.1f * n, glm::vec3(0.85f), 0.12f, 1.6f);
    }
}

}  // namespace

CreatureRayHit raycast_creatures(const Game& game, glm::vec3 a, glm::vec3 b) {
    CreatureRayHit best;
    constexpr int kSamples = 16;
    for (size_t i = 0; i < game.creatures.creatures.size(); ++i) {
        const Creature& c = game.creatures.creatures[i];
        if (c.health == 0 || c.state == kHeld || c.state == kDying) continue;
        const SpeciesRecord& sp = species_of(c.kind);
        const float radius = sp.half * c.size, height = sp.height * c.size;
        for (int k = 1; k <= kSamples; ++k) {
            const float t = static_cast<float>(k) / kSamples;
            if (best.hit && t >= best.fraction) break;
            const glm::vec3 p = a + (b - a) * t;
            if (std::hypot(p.x - c.position.x, p.z - c.position.z) <= radius && p.y >= c.position.y &&
                p.y <= c.position.y + height) {
                best = {true, i, t, p};
                break;
            }
        }
    }
    return best;
}

float shot_lifetime(const Shot& shot) {
    const std::string& t = spec_at(shot.gun).tracer;
    return t == "flare" || t == "rocket" || t == "harpoon" || t == "smoke_trail" ? 8.0f : 2.5f;
}

uint16_t pellet_damage(const GunSpec& gun, float travelled) {
    const float g =
        gun.pellets <= 1 ? 1.0f : std::max(1.0f - std::max(travelled - 12.0f, 0.0f) / 30.0f, 0.25f);
    return clamp_damage(g * gun.damage);
}

BlockDamage damage_block(Game& game, world::World& world, std::array<int32_t, 3> cell, glm::vec3 sound_at,
                         glm::vec3 normal, float damage) {
    BlockDamage out;
    const world::BlockPos pos{cell[0], cell[1], cell[2]};
    const world::Block b = world::block_at(world, pos);
    const world::BlockImpactProps props = world::block_impact_props(b);
    if (props.material_class == world::ImpactClass::None || !(damage > 0.0f) || !std::isfinite(damage) ||
        cell[1] < -59)
        return out;
    world::BlockDamageMap& worn = game.destruction.damage;
    const auto it = worn.find(pos);
    const float prior = it == worn.end() ? 0.0f : it->second;
    const float total = prior + damage;
    const float energy = props.toughness;
    if (total < energy) {
        if (worn.size() > 4095) worn.clear();
        worn[pos] = total;
        out.stages = static_cast<uint64_t>(
            std::max(std::floor(8.0f * (total / energy)) - std::floor(8.0f * (prior / energy)), 0.0f));
        out.fraction = total / energy;
        return out;
    }
    // The block breaks: the shared break path pays exactly what is left of its toughness, clears
    // its wear and wakes the fluids around it.
    const world::BlockBreakReport report =
        world::break_block_list(world, {{cell[0], cell[1], cell[2], false}},
                                {sound_at.x, sound_at.y, sound_at.z}, energy - prior + 1.0f, worn);
    if (report.broken.empty()) return out;
    out.fraction = 1.0f;
    out.broken = true;
    const glm::vec3 v = -1.5f * unit_or(normal, {0.0f, 1.0f, 0.0f});
    spawn_ram_effects(game.destruction, report.broken, sound_at, v);
    return out;
}

bool step_shot(Game& game, world::World& world, Shot& shot, std::vector<ShotBlast>& blasts,
               std::vector<ShotImpact>& impacts) {
    const GunSpec& gun = spec_at(shot.gun);
    shot.age += kShotDt;
    if (shot.state == 1) {
        bool keep = false;
        step_stuck(game, shot, gun, keep);
        return keep;
    }
    if (shot.age > shot_lifetime(shot)) {
        if (gun.blast > 0.0f) blasts.push_back({shot.position, shot.gun});
        return false;
    }
    shot.velocity.y += gun.drop * -9.8f * kShotDt;
    const glm::vec3 P0 = shot.position;
    const glm::vec3 P1 = P0 + shot.velocity * kShotDt;
    const float d = glm::length(P1 - P0);
    // Trails along the step, from the drawn point (which slides from the muzzle onto the path).
    EffectStore& fx = game.weapons.gun_effects.list;
    const glm::vec3 drawn_offset = shot.muzzle_offset * std::exp(-0.25f * shot.travelled);
    if (gun.tracer == "flare" || gun.tracer == "spark")
        add_flying_ember(fx, P0 + drawn_offset, gun.tracer_color);
    if (gun.tracer == "rocket" || gun.tracer == "smoke_trail") {
        const int n = gun.tracer == "rocket" ? 3 : 1;
        for (int i = 0; i < n; ++i) {
            const glm::vec3 p = P0 + (P1 - P0) * (static_cast<float>(i) / n) + drawn_offset;
            spawn_smoke_puff(fx, p,
                             0.55f * glm::vec3(gun.smoke_color[0], gun.smoke_color[1], gun.smoke_color[2]),
                             0.07f, 1.4f);
        }
    }
    const int N = std::max(static_cast<int>(std::ceil(d / 0.2f)), 1);
    auto sample = [&](float t) { return P0 + (P1 - P0) * t; };
    int solid = 0, water = 0;
    for (int i = 1; i <= N && (!solid || !water); ++i) {
        const world::Block b = world::block_at(world, shot_cell(sample(static_cast<float>(i) / N)));
        if (!solid && world::is_solid(b)) solid = i;
        if (!water && b == world::Block::Water) water = i;
    }
    const float s = solid ? static_cast<float>(solid) / N : 2.0f;
    const glm::vec3 dir = unit_or(shot.velocity, {0.0f, -1.0f, 0.0f});
    if (water && (!solid || water < solid) && gun.blast <= 0.0f) {
        const float w = static_cast<float>(water) / N;
        const world::BlockPos wc = shot_cell(sample(w));
        glm::vec3 point = sample(w);
        if (world::block_at(world, {wc.x, wc.y + 1, wc.z}) != world::Block::Water)
            point.y = static_cast<float>(wc.y + 1);
        impacts.push_back({shot.gun, {wc.x, wc.y, wc.z}, point, {0.0f, 1.0f, 0.0f}, dir, 1});
        return false;
    }
    const CreatureRayHit legion = raycast_creatures(game, P0, P1);
    const BeastRayHit beast = beast_on_segment(game, P0, P1);
    const bool legion_hit = legion.hit && legion.fraction < s;
    const bool beast_hit = beast.hit && beast.fraction < s;
    const uint16_t damage = pellet_damage(gun, shot.travelled);
    GunState& g = game.weapons.gun;
    bool go_on = true;
    if (legion_hit && !(beast_hit && beast.fraction < legion.fraction)) {
        if (gun.blast > 0.0f) {
            blasts.push_back({sample(legion.fraction), shot.gun});
            return false;
        }
        const glm::vec2 h = glm::vec2(shot.velocity.x, shot.velocity.z);
        const glm::vec2 hu = glm::length(h) > 0.0f ? glm::normalize(h) : glm::vec2(0.0f);
        const float push = 0.04f * gun.damage + 0.6f;
        if (hit_creature(game, game.creatures.creatures[legion.index].id, damage,
                         push * glm::vec3(hu.x, 0.0f, hu.y), gun.damage >= 30.0f, kDeathArrow)) {
            spawn_blood_spray(game.weapons.gun_effects.list, legion.point, -dir);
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
        hurt_creature(game, beast.index, damage);
        spawn_blood_spray(game.weapons.gun_effects.list, at, -dir);
        g.hit_marker = 0.22f;
        return false;
    }
    if (solid) {
        const glm::vec3 H = sample(s);
        const world::BlockPos hc = shot_cell(H);
        const world::BlockPos pc = shot_cell(sample(std::max(s - 1.0f / N, 0.0f)));
        glm::vec3 normal = glm::vec3(pc.x - hc.x, pc.y - hc.y, pc.z - hc.z);
        normal = glm::length(normal) > 0.0f ? glm::normalize(normal) : -dir;
        if (gun.blast > 0.0f) {
            blasts.push_back({H + 0.3f * normal, shot.gun});
            return false;
        }
        if (gun.impact == "flare" || gun.impact == "steam")
            spawn_special_impact(fx, gun.impact, H, normal, gun.tracer_color);
        impacts.push_back({shot.gun, {hc.x, hc.y, hc.z}, H, normal, dir, 0});
        if (gun.tracer == "nail" || gun.tracer == "harpoon" || gun.tracer == "flare") {
            shot.position = H + 0.06f * normal;
            shot.state = 1;
            shot.stuck_time = 0.0f;
            if (gun.tracer == "flare") push_sound_at(game.events, "gun_flare_burn", H, 0.6f, 1.0f);
            return true;
        }
        return false;
    }
    shot.position = P1;
    shot.travelled += d;
    return true;
}

void handle_impact(Game& game, world::World& world, const ShotImpact& im) {
    const std::optional<ImpactHit> hit = impact_effects(game.weapons, game.events, world, im);
    if (!hit) return;
    const BlockDamage worn = damage_block(game, world, im.cell, hit->point, hit->normal, hit->energy);
    apply_queued_damage(game);
    impact_marks(game.weapons, im, *hit, worn);
}

void tick_shots(Game& game, world::World& world) {
    GunState& g = game.weapons.gun;
    g.time_since_tail += kShotDt;
    g.tail_recheck -= kShotDt;
    if (held_gun(game) && (g.tail_class == 255 || g.tail_recheck <= 0.0f)) {
        g.tail_class = static_cast<uint8_t>(classify_gun_tail(world, eye_position(game)));
        g.tail_recheck = 0.6f;
    }
    gunshot_noise(game);
    GunEffects& fx = game.weapons.gun_effects;
    fx.list.wind = gun_effects_wind(world::world_wave_strength(world), game.clock);
    barrel_smoke(fx, held_gun_muzzle(game));
    haze_puffs(game.weapons, game.player);
    age_decals(g, world);
    std::vector<Shot> shots = std::move(g.shots);
    g.shots.clear();
    std::vector<ShotBlast> blasts;
    std::vector<ShotImpact> impacts;
    std::vector<Shot> kept;
    kept.reserve(shots.size());
    for (Shot& shot : shots)
        if (step_shot(game, world, shot, blasts, impacts)) kept.push_back(shot);
    for (Shot& later : g.shots)
        kept.push_back(later);
    g.shots = std::move(kept);
    for (const ShotBlast& b : blasts)
        handle_blast(game, world, b);
    for (const ShotImpact& im : impacts)
        handle_impact(game, world, im);
    g.hit_marker = std::max(g.hit_marker - kShotDt, 0.0f);
    update_gun_effects(game.weapons, game.events, world);
}

}  // namespace mf::game
