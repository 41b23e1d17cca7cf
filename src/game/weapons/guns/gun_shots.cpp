#include "game/weapons/guns/gun_shots.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/panic.h"
#include "game/core/events.h"
#include "game/destruction/blast.h"
#include "game/destruction/destruction_state.h"
#include "game/destruction/effect_particles.h"
#include "game/destruction/turns.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/tick_step.h"
#include "game/weapons/guns/gun_effects.h"
#include "world/core/block_impact.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

world::BlockPos shot_cell(glm::vec3 p) {
    return {static_cast<int32_t>(std::floor(p.x)), static_cast<int32_t>(std::floor(p.y)),
            static_cast<int32_t>(std::floor(p.z))};
}

std::array<float, 4> block_linear_colour(world::Block b) {
    return srgb_to_linear(world::block_color(b));
}

}  // namespace

const GunSpec& shot_gun(uint64_t index) {
    const GunCatalog& cat = gun_catalog();
    if (index >= cat.guns.size()) panic("shot of a gun outside the catalogue");
    return cat.guns[index];
}

uint16_t clamp_damage(float d) {
    const float r = std::round(d);
    return static_cast<uint16_t>(std::clamp(std::isfinite(r) ? r : 1.0f, 1.0f, 65535.0f));
}

float shot_blast_effects(EffectStore& fx, Events& events, const world::World& world, const ShotBlast& blast) {
    const GunSpec& gun = shot_gun(blast.gun);
    const glm::vec3 B = blast.point;
    const float R = std::max(gun.blast, 0.8f);
    const world::Block ground = world::block_at(world, shot_cell(B - glm::vec3(0.0f, 0.5f, 0.0f)));
    blast_burst(fx, B, R, block_linear_colour(ground));
    push_sound_at(events, "gun_explosion", B, std::min(0.6f + 0.12f * R, 1.0f),
                  1.1f - std::min(0.05f * R, 0.3f));
    return R;
}

bool step_stuck_shot(EffectStore& store, Shot& shot, const GunSpec& gun) {
    shot.stuck_time += kTick;
    if (gun.tracer == "flare") {
        const auto f = static_cast<uint64_t>(shot.age * 60.0f);
        if (f % 2 == 0) add_stuck_flare_ember(store, shot.position, gun.tracer_color);
        if (f % 7 == 0)
            spawn_smoke_puff(store, shot.position + glm::vec3(0.0f, 0.1f, 0.0f),
                             0.7f * glm::vec3(gun.smoke_color[0], gun.smoke_color[1], gun.smoke_color[2]),
                             0.08f, 2.5f);
        return shot.stuck_time < 9.0f;
    }
    return shot.stuck_time < 6.0f;
}

void impact_burst(EffectStore& store, std::string_view impact, glm::vec3 H, glm::vec3 normal,
                  std::array<float, 3> flash_colour, std::array<float, 4> block) {
    const float nl = glm::length(normal);
    const glm::vec3 n = nl > 0.0f && std::isfinite(nl) ? normal / nl : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 dust(block[0], block[1], block[2]);
    const auto signed3 = [&] {
        const float x = effect_signed(store), y = effect_signed(store);
        return glm::vec3(x, y, effect_signed(store));
    };
    // Puffs of the struck block's own colour.
    const auto puffs = [&](int count) {
        for (int i = 0; i < count; ++i)
            spawn_smoke_puff(store, H + 0.05f * n, dust, 0.08f, 1.2f);
    };
    if (impact == "flare") {
        spark_burst(n, H, {flash_colour[0], flash_colour[1], flash_colour[2], 1.0f}, store, 10, 2.5f, 0.02f);
    } else if (impact == "steam") {
        for (int i = 0; i < 6; ++i)
            emit_shot_effect(store, H + 0.05f * n, 1.2f * n + glm::vec3(0.0f, 0.6f, 0.0f) + 0.5f * signed3(),
                             0.06f, {0.85f, 0.87f, 0.9f}, 1.0f, 1.1f);
        puffs(2);
    } else if (impact == "splinter") {
        for (int i = 0; i < 6; ++i) {
            EffectParticle p;
            p.rotation = quat_from_euler(3.0f * signed3());
            p.color = block;
            p.position = H + 0.02f * n;
            const float speed = 2.0f + 2.0f * std::fabs(effect_signed(store));
            p.velocity = speed * (n + 0.6f * signed3());
            p.size = {0.008f, 0.008f, 0.05f};
            p.spin = 12.0f * signed3();
            p.life = 1.2f;
            p.gravity = 9.8f;
            p.collides = 1;
            add_tracer(store, p);
        }
    } else if (impact == "spark") {
        puffs(3);
        for (int i = 0; i < 7; ++i) {
            EffectParticle p;
            const glm::vec3 d = unit_or(n + 0.9f * signed3(), n);
            const float speed = 3.0f + 3.0f * std::fabs(effect_signed(store));
            p.color = {3.6f, 2.4f, 0.9f, 1.0f};
            p.position = H + 0.01f * n;
            p.velocity = speed * d;
            p.size = glm::vec3(0.012f);
            p.material = kGlowParticle;
            p.life = 0.18f + 0.15f * std::fabs(effect_signed(store));
            p.gravity = 9.8f;
            p.pinned = 1;
            add_tracer(store, p);
        }
    } else {
        puffs(6);
    }
    EffectParticle flash;
    flash.color = {2.4f, 1.9f, 1.2f, 1.0f};
    flash.position = H + 0.02f * n;
    flash.size = glm::vec3(0.05f);
    flash.material = kGlowParticle;
    flash.life = 0.04f;
    flash.pinned = 1;
    add_tracer(store, flash);
}

void spawn_special_impact(EffectStore& store, std::string_view impact, glm::vec3 H, glm::vec3 normal,
                          std::array<float, 4> block, std::array<float, 3> tracer) {
    if (impact == "flare" || impact == "steam") impact_burst(store, impact, H, normal, tracer, block);
}

float shot_lifetime(const Shot& shot) {
    const std::string& t = shot_gun(shot.gun).tracer;
    return t == "flare" || t == "rocket" || t == "harpoon" || t == "smoke_trail" ? 8.0f : 2.5f;
}

uint16_t pellet_damage(const GunSpec& gun, float travelled) {
    const float g =
        gun.pellets <= 1 ? 1.0f : std::max(1.0f - std::max(travelled - 12.0f, 0.0f) / 30.0f, 0.25f);
    return clamp_damage(g * gun.damage);
}

glm::vec3 shot_point(const ShotFlight& flight, float t) {
    return flight.from + (flight.to - flight.from) * t;
}

ShotFlight fly_shot(EffectStore& fx, const world::World& world, Shot& shot, std::vector<ShotBlast>& blasts,
                    std::vector<ShotImpact>& impacts) {
    const GunSpec& gun = shot_gun(shot.gun);
    ShotFlight out;
    shot.age += kTick;
    if (shot.state == 1) {
        out.keep = step_stuck_shot(fx, shot, gun);
        return out;
    }
    if (shot.age > shot_lifetime(shot)) {
        if (gun.blast > 0.0f) blasts.push_back({shot.position, shot.gun});
        return out;
    }
    shot.velocity.y += gun.drop * -9.8f * kTick;
    const glm::vec3 P0 = shot.position;
    const glm::vec3 P1 = P0 + shot.velocity * kTick;
    const float d = glm::length(P1 - P0);
    // Trails along the step, from the drawn point (which slides from the muzzle onto the path).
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
        if (!solid && world::is_solid(b)) {
            solid = i;
            out.solid_block = b;
        }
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
        return out;
    }
    out.flying = true;
    out.from = P0;
    out.to = P1;
    out.length = d;
    out.samples = N;
    out.solid = solid;
    out.solid_at = s;
    out.direction = dir;
    return out;
}

bool shot_meets_block(EffectStore& fx, Events& events, Shot& shot, const ShotFlight& flight,
                      std::vector<ShotBlast>& blasts, std::vector<ShotImpact>& impacts) {
    const GunSpec& gun = shot_gun(shot.gun);
    const float s = flight.solid_at;
    const int N = flight.samples;
    const glm::vec3 dir = flight.direction;
    if (flight.solid) {
        const glm::vec3 H = shot_point(flight, s);
        const world::BlockPos hc = shot_cell(H);
        const world::BlockPos pc = shot_cell(shot_point(flight, std::max(s - 1.0f / N, 0.0f)));
        glm::vec3 normal = glm::vec3(pc.x - hc.x, pc.y - hc.y, pc.z - hc.z);
        normal = glm::length(normal) > 0.0f ? glm::normalize(normal) : -dir;
        if (gun.blast > 0.0f) {
            blasts.push_back({H + 0.3f * normal, shot.gun});
            return false;
        }
        if (gun.impact == "flare" || gun.impact == "steam")
            spawn_special_impact(fx, gun.impact, H, normal, block_linear_colour(flight.solid_block),
                                 gun.tracer_color);
        impacts.push_back({shot.gun, {hc.x, hc.y, hc.z}, H, normal, dir, 0});
        if (gun.tracer == "nail" || gun.tracer == "harpoon" || gun.tracer == "flare") {
            shot.position = H + 0.06f * normal;
            shot.state = 1;
            shot.stuck_time = 0.0f;
            if (gun.tracer == "flare") push_sound_at(events, "gun_flare_burn", H, 0.6f, 1.0f);
            return true;
        }
        return false;
    }
    shot.position = flight.to;
    shot.travelled += flight.length;
    return true;
}

BlockDamage damage_block(DestructionState& destruction, world::World& world, std::array<int32_t, 3> cell,
                         glm::vec3 sound_at, glm::vec3 normal, float damage) {
    BlockDamage out;
    const world::BlockPos pos{cell[0], cell[1], cell[2]};
    const world::Block b = world::block_at(world, pos);
    const world::BlockImpactProps props = world::block_impact_props(b);
    if (props.material_class == world::ImpactClass::None || !(damage > 0.0f) || !std::isfinite(damage) ||
        cell[1] < -59)
        return out;
    world::BlockDamageMap& worn = destruction.damage;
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
    spawn_ram_effects(destruction, report.broken, sound_at, v);
    return out;
}

}  // namespace mf::game
