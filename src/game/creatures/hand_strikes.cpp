#include "game/creatures/hand_strikes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/vec2.hpp>
#include <utility>

#include "base/hash.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/player_pose.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_cuts.h"
#include "game/creatures/living/creature_hits.h"
#include "game/creatures/player_blows.h"
#include "game/creatures/remains/remains.h"
#include "game/creatures/remains/severing.h"
#include "game/records/effects_state.h"
#include "game/records/headings.h"
#include "game/records/melee_strikes.h"
#include "models/animated.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr std::array<float, 4> kMeleeBeastHitDust{0.76f, 0.58f, 0.22f, 1.0f};
constexpr std::array<float, 4> kMeleeBeastDeathDust{0.83f, 0.68f, 0.26f, 1.0f};
constexpr std::array<float, 4> kFistImpactDust{0.7f, 0.62f, 0.5f, 1.0f};

void fist_impact(Events& events, EffectsState& effects, bool heavy, uint64_t id, glm::vec3 at) {
    if (heavy)
        push_sound_at(events, "punch_hit_heavy", at, 0.86f, 1.0f);
    else
        push_sound_at(events, "punch_hit", at, 0.74f, 0.94f + static_cast<float>(id % 5) * 0.03f);
    spawn_debris_burst(effects, at, id ^ 0x70, kFistImpactDust, heavy ? 6 : 3);
}

}  // namespace

BeastStrikes melee_strike_beasts(CreaturesState& creatures, Events& events, EffectsState& effects,
                                 const MeleeBlow& blow, std::span<const StruckBeast> beasts, glm::vec3 from,
                                 bool finish_on_kill) {
    BeastStrikes out;
    for (const StruckBeast& struck : beasts) {
        HostileCreature& beast = creatures.hostiles[struck.index];
        const bool rirarod = beast.kind == CreatureKind::Rirarod;
        const glm::vec3 aim = struck.at;
        const glm::vec3 d = aim - from;
        const float h = std::sqrt(d.x * d.x + d.z * d.z);
        out.hit = true;
        const uint16_t before = beast.health;
        beast.health = beast.health > blow.damage ? static_cast<uint16_t>(beast.health - blow.damage) : 0;
        beast.stun = blow.stagger;
        push_sound_at(events, hit_sound_name(blow.item), aim, blow.volume, blow.pitch);
        const glm::vec3 cue = aim + glm::vec3(0.0f, 0.2f, 0.0f);
        if (beast.health > 0) {
            push_sound_at(events, rirarod ? "rirarod_hurt" : "hound_hurt", cue, 0.77f, 1.0f);
            spawn_debris_burst(effects, aim, beast.id, kMeleeBeastHitDust, 5);
            continue;
        }
        if (finish_on_kill && !out.finish) {
            out.finish = FinishChance{beast.id,  static_cast<uint8_t>(rirarod ? 0 : 1),
                                      aim,       std::atan2(d.x, -d.z),
                                      beast.yaw, before,
                                      h,         rirarod ? 0.32f : 0.31f};
            // The partner lives on with its old health until the finish ends.
            beast.health = before;
            push_sound_at(events, rirarod ? "rirarod_hurt" : "hound_hurt", cue, 0.69f, 1.0f);
            continue;
        }
        start_death_fall(beast);
        if (blow.sweeping) beast.fall.side = blow.sweep;
        push_sound_at(events, rirarod ? "rirarod_death" : "hound_death", cue, 0.77f, 1.0f);
        push_sound_at(events, "death_slash", aim, blow.crushing ? 0.5f : 0.62f, blow.crushing ? 0.82f : 1.0f);
        spawn_debris_burst(effects, aim, beast.id, kMeleeBeastDeathDust, 9);
        out.defeated.push_back({beast.id, beast.kind});
    }
    return out;
}

bool melee_strike_creatures(CreaturesState& creatures, Events& events, EffectsState& effects,
                            const Player& player, const MeleeBlow& blow, std::span<const uint64_t> ids,
                            glm::vec3 from, glm::vec3 eye, glm::vec3 look, KillReach& rewards) {
    bool hit = false;
    for (const uint64_t id : ids) {
        const auto i = find_creature(creatures.creatures, id);
        if (!i) continue;
        const Creature& c = creatures.creatures[*i];
        const glm::vec3 centre = creature_centre(c);
        const glm::vec3 d = centre - from;
        const glm::vec2 n = flat_unit(d.x, d.z);
        const bool lethal = blow.damage >= c.health;
        if (lethal && can_sever_with(blow.item, blow.kind))
            sever_at_killing_blow(creatures, events, effects, player, c, eye, look);
        push_sound_at(events, hit_sound_name(blow.item), centre, blow.volume, blow.pitch);
        const float k = lethal ? 2.0f * blow.stagger + 1.5f : 3.0f * blow.stagger + 1.4f;
        const CreatureHit struck =
            hit_creature(creatures, events, effects, player, id, blow.damage, glm::vec3(n.x, 0.0f, n.y) * k,
                         blow.heavy, blow.heavy ? kDeathHeavy : kDeathSlash);
        if (struck.kill) rewards.creature(*struck.kill);
        if (struck.landed) hit = true;
    }
    return hit;
}

bool melee_strike_remains(CreaturesState& creatures, Events& events, EffectsState& effects,
                          const Player& player, const world::World& world, const MeleeBlow& blow,
                          float clock) {
    const float stagger = blow.stagger;
    const bool cuts = can_sever_with(blow.item, blow.kind);
    const bool breaks = cuts || blow.item == item::Warhammer;
    const glm::vec3 from = player.position + glm::vec3(0.0f, 0.88f, 0.0f);
    const glm::vec2 facing{std::sin(blow.yaw), -std::cos(blow.yaw)};
    const auto tick = static_cast<uint64_t>(clock * 60.0f);
    std::vector<Body>& bodies = creatures.remains.bodies;
    const std::vector<size_t> hit =
        bodies_hit_by_swing(creatures.remains, from, blow.reach, facing, blow.arc, world);
    std::vector<Body> cut_off;
    const glm::vec3 eye = view_bob_offset(player);
    const float yaw = player.yaw, pitch = player.pitch;
    const glm::vec3 look{std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
    for (const size_t i : hit) {
        Body& body = bodies[i];
        const glm::vec3 p = body_centre(body);
        glm::vec2 n = flat_unit(p.x - from.x, p.z - from.z);
        if (n == glm::vec2(0.0f)) n = facing;
        push_body(body, {n.x * (3.0f * stagger + 1.6f), 1.6f * stagger + 0.6f, n.y * (3.0f * stagger + 1.6f)},
                  uint64_t(i) ^ tick);
        const bool dried = body.age / kFleshSpan >= 0.9f;
        const bool bleeding = !dried && body.bleeds;
        push_sound_at(events, dried ? "bone_crack" : "corpse_thud", p, 0.75f, 1.0f);
        const glm::vec3 along(n.x, 0.0f, n.y);
        if (!(dried ? breaks : cuts)) {
            spray_gore(effects, p, along, bleeding, tick ^ 0x51u, 6);
            continue;
        }
        const models::Model* model = body_model(body);
        if (!model) continue;
        const std::vector<BonePose> bones = remains_world_bones(body);
        const auto bone =
            pick_sever_bone(*model, bones, eye, look, std::min(body_radius(body), 1.6f) * 0.25f + 0.35f);
        if (!bone) continue;
        if (body.limb) {
            // A cut-off part is not cut again where the hit bone holds all that is left of it.
            const models::BoneMask below = models::bone_subtree_mask(*model, *bone);
            bool all_below = true;
            for (size_t b = 0; b < body.bones.size(); ++b)
                if (body.bones[b] && (b >= below.size() || !below[b])) all_below = false;
            if (all_below) continue;
        }
        const glm::vec3 q = glm::vec3((*bones[*bone])[12], (*bones[*bone])[13], (*bones[*bone])[14]);
        const uint64_t k = ++creatures.next_body_id;
        std::optional<Body> part = sever_body(body, *bone, k);
        if (!part) continue;
        const uint64_t e = base::splitmix64(k + 0x9e3779b97f4a7c15ull) & 0xFFFFFFFFull;
        const auto u = [e](int j) { return float((e >> (10 * j)) & 0x3FFu) / 511.5f - 1.0f; };
        part->velocity = along * (std::fabs(u(0)) + 2.0f) + glm::vec3(0.0f, std::fabs(u(1)) + 2.2f, 0.0f);
        part->spin = 8.0f * glm::vec3(u(0), u(1), u(2));
        cut_off.push_back(std::move(*part));
        if (dried) {
            push_sound_at(events, "bone_crack", q, 0.9f, 0.9f);
            spawn_debris_burst(effects, q, k, {0.74f, 0.71f, 0.62f, 1.0f}, 6);
        } else {
            push_sound_at(events, "limb_sever", q, 0.9f, 1.0f);
            spray_gore(effects, q, along, bleeding, k, 12);
        }
    }
    // New parts join the list after the loop, so the indices of the bodies hit stay put.
    for (Body& part : cut_off)
        add_remains(creatures.remains, std::move(part), player.position);
    return !hit.empty();
}

std::vector<BeastDefeat> punch_beasts(CreaturesState& creatures, Events& events, EffectsState& effects,
                                      const FistBlow& blow, std::span<const StruckBeast> beasts) {
    std::vector<BeastDefeat> defeated;
    for (const StruckBeast& hit : beasts) {
        HostileCreature& c = creatures.hostiles[hit.index];
        if (punch_beast(c, events, blow.damage, blow.heavy, blow.side, hit.at))
            defeated.push_back({c.id, c.kind});
        fist_impact(events, effects, blow.heavy, c.id, hit.at);
    }
    return defeated;
}

void punch_creatures(CreaturesState& creatures, Events& events, EffectsState& effects, const Player& player,
                     const FistBlow& blow, std::span<const uint64_t> ids, KillReach& rewards) {
    // All in reach were found first; each is hit by its id.
    for (const uint64_t id : ids) {
        const auto i = find_creature(creatures.creatures, id);
        if (!i) continue;
        const glm::vec3 centre = creature_centre(creatures.creatures[*i]);
        const glm::vec2 d = flat_unit_toward(blow.origin, centre, blow.facing);
        const glm::vec3 impulse{d.x * blow.knockback, 0.0f, d.y * blow.knockback};
        const CreatureHit struck = hit_creature(creatures, events, effects, player, id, blow.damage, impulse,
                                                blow.heavy, blow.heavy ? kDeathHeavy : kDeathFall);
        if (struck.kill) rewards.creature(*struck.kill);
        if (struck.landed) fist_impact(events, effects, blow.heavy, id, centre);
    }
}

MeleeStrike melee_strike_in_front(CreaturesState& creatures, Events& events, EffectsState& effects,
                                  const Player& player, const world::World& world, const MeleeBlow& blow,
                                  glm::vec3 from, glm::vec3 eye, glm::vec3 look, bool finish_on_kill,
                                  float clock, KillReach& rewards) {
    const StrikeTargets targets = strike_targets(
        creatures, world, {from, {std::sin(blow.yaw), -std::cos(blow.yaw)}, blow.reach, blow.arc});
    const BeastStrikes beasts =
        melee_strike_beasts(creatures, events, effects, blow, targets.beasts, from, finish_on_kill);
    for (const BeastDefeat& d : beasts.defeated)
        rewards.beast(d.id, d.kind);
    const bool struck = melee_strike_creatures(creatures, events, effects, player, blow, targets.creatures,
                                               from, eye, look, rewards);
    const bool remains = melee_strike_remains(creatures, events, effects, player, world, blow, clock);
    return {beasts.hit || struck || remains, beasts.finish};
}

void punch_in_front(CreaturesState& creatures, Events& events, EffectsState& effects, const Player& player,
                    const world::World& world, const FistBlow& blow, float clock, KillReach& rewards) {
    const StrikeTargets struck =
        strike_targets(creatures, world, {blow.origin, blow.facing, blow.reach, blow.arc});
    for (const BeastDefeat& d : punch_beasts(creatures, events, effects, blow, struck.beasts))
        rewards.beast(d.id, d.kind);
    punch_creatures(creatures, events, effects, player, blow, struck.creatures, rewards);
    shove_bodies_by_blow(creatures, events, world, blow.origin, blow.facing, blow.reach, blow.arc,
                         blow.knockback, clock);
}

}  // namespace mf::game
