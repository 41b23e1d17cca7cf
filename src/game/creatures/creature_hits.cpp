#include "game/creatures/creature_hits.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <limits>
#include <string>
#include <vector>

#include "base/hash.h"
#include "game/actions/loose_blocks.h"
#include "game/actions/pack_access.h"
#include "game/actions/pickups.h"
#include "game/actions/swings.h"
#include "game/avatar/world_probes.h"
#include "game/creatures/creature.h"
#include "game/creatures/creature_loot.h"
#include "game/creatures/hostile.h"
#include "game/creatures/remains.h"
#include "game/creatures/rig.h"
#include "game/creatures/species.h"
#include "game/game.h"
#include "game/records/energy_catalogue.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "game/weapons/guns.h"

namespace mf::game {
namespace {

constexpr std::array<float, 4> kCreatureHitDust{0.76f, 0.58f, 0.22f, 1.0f};
constexpr std::array<float, 4> kCreatureDeathDust{0.83f, 0.68f, 0.26f, 1.0f};

Creature* creature_with_id(Game& game, uint64_t id) {
    const auto i = find_creature(game.creatures.creatures, id);
    return i ? &game.creatures.creatures[*i] : nullptr;
}

}  // namespace

bool hit_creature(Game& game, uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy, uint8_t style) {
    Creature* c = creature_with_id(game, id);
    if (!c || c->health == 0 || c->state == kHeld) return false;
    const SpeciesRecord& sp = species_of(c->kind);
    const glm::vec3 centre = creature_centre(*c);
    const bool lethal = damage >= c->health;
    c->health = lethal ? 0 : static_cast<uint16_t>(c->health - damage);
    c->flinch = 0.18f;
    c->alarm = 24.0f;
    if (lethal) {
        kill_creature(game, id, style, impulse);
        return true;
    }
    if (sp.family != 5 && sp.family != 6) {
        const CreatureRig& rig = rig_of_kind(c->kind);
        const uint16_t hurt = heavy ? rig.heavy_hurt : rig.hurt;
        cross_fade(*c, hurt);
        c->state = kHurt;
        c->state_time = 0.0f;
        c->state_length = std::min(rig.length(hurt), heavy ? 1.2f : 0.5f);
        c->push = impulse / std::sqrt(std::clamp(4.0f * sp.half * sp.height, 0.3f, 3.0f));
    }
    if (const auto voice = species_sound(c->kind, 3))
        push_sound_at(game.events, voice->name, centre + glm::vec3(0.0f, 0.2f, 0.0f), voice->volume,
                      voice->pitch);
    spawn_debris_burst(game.effects, centre, id, kCreatureHitDust, 4);
    return true;
}

void segment_hits_creature(SegmentQuery& q, uint32_t kind, uint64_t target, glm::vec3 feet, float radius,
                           float height) {
    const glm::vec3 middle = feet + glm::vec3(0.0f, height * 0.5f, 0.0f);
    const float t = std::clamp(glm::dot(q.direction, middle - q.origin), 0.0f, q.length);
    const glm::vec3 p = q.origin + t * q.direction;
    if (p.y < feet.y - q.margin || p.y > feet.y + height + q.margin) return;
    if (std::hypot(p.x - feet.x, p.z - feet.z) >= radius + q.margin) return;
    q.hits.push_back({kind, target, p, q.length > 0.0f ? t / q.length : 0.0f});
}

std::vector<SegmentHit> creatures_near(const Game& game, glm::vec3 origin, glm::vec3 end, float margin) {
    const float length = std::max(glm::length(end - origin), 0.0001f);
    SegmentQuery q{origin, (end - origin) / length, length, margin, {}};
    for (const Creature& c : game.creatures.creatures) {
        if (c.health == 0) continue;
        const SpeciesRecord& sp = species_of(c.kind);
        segment_hits_creature(q, 0, c.id, c.position, std::max(sp.half * c.size, 0.15f) + 0.05f,
                              std::max(sp.height * c.size, 0.3f));
    }
    const auto& beasts = game.creatures.hostiles;
    for (size_t i = 0; i < beasts.size(); ++i) {
        if (beasts[i].health == 0) continue;
        const bool rirarod = beasts[i].kind == CreatureKind::Rirarod;
        segment_hits_creature(q, 1, i, beasts[i].position, rirarod ? 0.37f : 0.36f, rirarod ? 1.84f : 1.08f);
    }
    // The fractions are finite, so a plain comparison is the total order here.
    std::stable_sort(q.hits.begin(), q.hits.end(),
                     [](const SegmentHit& a, const SegmentHit& b) { return a.fraction < b.fraction; });
    return std::move(q.hits);
}

BeamResult trace_beam(const Game& game, const world::World& world, glm::vec3 origin, glm::vec3 direction,
                      float range) {
    const BlockRayHit ray = cast_block_ray(world, origin, direction, range);
    const float length = ray.hit ? ray.distance : range;
    const glm::vec3 end = origin + length * direction;
    const std::vector<SegmentHit> hits = creatures_near(game, origin, end, 0.0f);
    if (!hits.empty()) return {hits.front().kind, hits.front().target, {}, hits.front().point};
    return {2, 0, ray, end};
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

void kill_creature(Game& game, uint64_t id, uint8_t style, glm::vec3 impulse) {
    Creature* c = creature_with_id(game, id);
    if (!c || c->state == kHeld || c->state == kDying) return;
    const uint16_t kind = c->kind;
    creature_death_pose(*c, style, impulse);
    creature_death_sounds(game.events, kind, style, creature_centre(*c));
    if (Creature* again = creature_with_id(game, id))
        spawn_debris_burst(game.effects, creature_centre(*again), id, kCreatureDeathDust, 9);
    on_creature_killed(game, kind, id);
}

void creature_death_sounds(Events& events, uint16_t kind, uint8_t style, glm::vec3 c) {
    if (const auto cry = species_sound(kind, 4)) {
        const bool drowned = style == kDeathDrowned;
        push_sound_at(events, cry->name, c + glm::vec3(0.0f, 0.2f, 0.0f),
                      cry->volume * (drowned ? 0.4f : 1.0f), cry->pitch * (drowned ? 0.82f : 1.0f));
    }
    const SpeciesRecord& sp = species_of(kind);
    const float l = std::clamp(sp.height * sp.half, 0.05f, 0.9f);
    switch (style) {
        case kDeathHeavy:
            push_sound_at(events, "death_slash", c, 0.5f, 0.82f);
            break;
        case kDeathArrow:
            push_sound_at(events, "death_arrow", c, 0.66f, 1.0f);
            break;
        case kDeathFall:
            push_sound_at(events, "death_fall_thud", c + glm::vec3(0.0f, -0.4f, 0.0f), 0.5f + 0.45f * l,
                          1.1f - 0.3f * l);
            break;
        case kDeathDrowned:
            push_sound_at(events, "death_drown", c, 0.7f, 1.0f);
            break;
        case kDeathBurned:
            push_sound_at(events, "death_burn", c, 0.72f, 1.0f);
            break;
        default:
            push_sound_at(events, "death_slash", c, 0.62f, 1.0f);
            break;
    }
}

void on_creature_killed(Game& game, uint16_t kind, uint64_t id) {
    const SpeciesRecord& s = species_of(kind);
    if (game.hands.kills < std::numeric_limits<uint32_t>::max()) ++game.hands.kills;
    game.creatures.ready_pose_timer = 2.55f;
    const bool fish = s.family == 6;

    const Creature* c = creature_with_id(game, id);
    const float yaw = game.player.yaw;
    const glm::vec3 P =
        c ? creature_centre(*c)
          : game.player.position + glm::vec3(1.2f * std::sin(yaw), 0.5f, -1.2f * std::cos(yaw));
    float f = 1.0f;
    if (c) {
        const float g = std::clamp(c->growth, 0.0f, 1.0f);
        f = std::min((0.6f * g + 0.4f) * (0.6f * g + 0.4f) * c->adult_size, 1.5f);
    }
    const std::string plain = species_name(kind);
    std::string name = plain;
    if (c && !(c->growth >= 1.0f))
        name = c->growth >= 0.35f ? fill_key("creatures.age.young", {{"name", plain}})
                                  : fill_key("creatures.age.baby", {{"name", plain}});

    const std::span<const LootEntry> table = creature_loot(kind);
    std::string suffix;
    if (!fish) {
        if (game.player.mode == GameMode::Normal) {
            spawn_drops(game, P, table, id, f);
            for (const Slot w : weapon_loot(s.key, id))
                if (w != item::Empty)
                    drop_item_in_world(game, w, 1, P + glm::vec3(0.0f, 0.15f, 0.0f), {0.0f, 2.0f, 0.0f});
        }
    } else {
        for (const Stack& st : roll_drops(table, id, f)) {
            if (give_all_to_pack(game, st.item, st.amount))
                suffix +=
                    "  \u00b7  " + fill_key("chat.loot.gain", {{"n", std::to_string(st.amount)},
                                                               {"item", translated_item_name(st.item)}});
            else
                drop_item_in_world(game, st.item, st.amount, P, {0.0f, 1.0f, 0.0f});
        }
        if (!suffix.empty()) push_sound(game.events, "pickup");
    }
    const std::string line = fish            ? fill_key("chat.kill.caught", {{"name", name}})
                             : s.temper == 2 ? fill_key("chat.kill.hunted", {{"name", name}})
                                             : fill_key("chat.kill.defeated", {{"name", name}});
    push_chat_line(game.events, line + suffix);
}

StrikeTargets strike_targets(const Game& game, const world::World& world, const StrikeArc& arc) {
    StrikeTargets out;
    const glm::vec3 o = arc.origin;
    const auto flat_unit_to = [&](glm::vec3 to) {
        const glm::vec2 d{to.x - o.x, to.z - o.z};
        const float len = std::hypot(d.x, d.y);
        return len > 0.0f ? d / len : glm::vec2(0.0f);
    };
    const std::vector<HostileCreature>& beasts = game.creatures.hostiles;
    for (size_t i = 0; i < beasts.size(); ++i) {
        const HostileCreature& c = beasts[i];
        // A partner whose finish was cut short after its killing blow lies dying with its health.
        if (c.health == 0 || c.finish_mark == 1) continue;
        const glm::vec3 at = c.position + glm::vec3(0.0f, creature_chest_height(c.kind), 0.0f);
        const float dx = at.x - o.x, dz = at.z - o.z;
        if (dx * dx + dz * dz > arc.reach * arc.reach || std::fabs(at.y - o.y) > 1.22f) continue;
        if (glm::dot(flat_unit_to(at), arc.facing) < arc.arc) continue;
        if (!line_is_clear(world, o, at)) continue;
        out.beasts.push_back({i, at});
    }
    for (const Creature& c : game.creatures.creatures) {
        if (c.health == 0 || c.state == kHeld) continue;
        const SpeciesRecord& sp = species_of(c.kind);
        const float radius = sp.half * c.size;
        const glm::vec3 centre = creature_centre(c);
        const float g = std::hypot(centre.x - o.x, centre.z - o.z);
        if (g > arc.reach + radius || std::fabs(centre.y - o.y) > 0.3f * sp.height + 1.22f) continue;
        if (g > radius + 0.3f && glm::dot(flat_unit_to(centre), arc.facing) < arc.arc) continue;
        if (!line_is_clear(world, o, centre)) continue;
        out.creatures.push_back(c.id);
    }
    return out;
}

namespace {

// One punch of the chain, by its index (3 the heavy punch).
struct PunchRow {
    float whoosh_at, whoosh_pitch;
    float strike_at;
    uint16_t damage;
    float reach, facing, knockback;
    float follow_at, end_at;
    float chain_cost;
};

constexpr PunchRow kPunchRows[4] = {
    {0.03f, 1.12f, 0.1f, 2, 2.05f, 0.55f, 0.8f, 0.18f, 0.3f, 0.055f},
    {0.05f, 1.0f, 0.12f, 3, 2.15f, 0.55f, 1.0f, 0.2f, 0.34f, 0.065f},
    {0.09f, 0.92f, 0.16f, 3, 1.95f, 0.3f, 1.3f, 0.24f, 0.4f, 0.08f},
    {0.14f, 0.84f, 0.21f, 5, 2.0f, 0.45f, 4.6f, 0.29f, 0.5f, 0.11f},
};
constexpr std::array<float, 4> kPunchDust{0.7f, 0.62f, 0.5f, 1.0f};

bool punch_line_clear(const world::World& world, glm::vec3 from, glm::vec3 to) {
    return line_is_clear(world, from, to);
}

glm::vec2 punch_flat_unit(glm::vec3 from, glm::vec3 to, glm::vec2 otherwise) {
    const glm::vec2 d{to.x - from.x, to.z - from.z};
    const float len = std::hypot(d.x, d.y);
    return len > 0.0f ? d / len : otherwise;
}

void punch_impact(Game& game, bool heavy, uint64_t id, glm::vec3 at) {
    if (heavy)
        push_sound_at(game.events, "punch_hit_heavy", at, 0.86f, 1.0f);
    else
        push_sound_at(game.events, "punch_hit", at, 0.74f, 0.94f + static_cast<float>(id % 5) * 0.03f);
    spawn_debris_burst(game.effects, at, id ^ 0x70, kPunchDust, heavy ? 6 : 3);
}

void resolve_punch(Game& game, const world::World& world) {
    HandsState& h = game.hands;
    const PunchRow& row = kPunchRows[h.punch_index & 3];
    const bool heavy = h.punch_index == 3;
    h.strike_flag = 1;
    const float share = std::clamp(game.player.stamina / 0.35f, 0.0f, 1.0f) * 0.45f + 0.55f;
    const float raw = std::round(share * static_cast<float>(row.damage));
    uint16_t damage = static_cast<uint16_t>(std::clamp(raw, 0.0f, 65535.0f));
    if (damage == 0) damage = 1;
    const glm::vec3 origin = game.player.position + glm::vec3(0.0f, 0.95f, 0.0f);
    const glm::vec2 f{std::sin(h.punch_yaw), -std::cos(h.punch_yaw)};

    const StrikeTargets struck = strike_targets(game, world, {origin, f, row.reach, row.facing});

    // The beasts.
    for (const StruckBeast& hit : struck.beasts) {
        HostileCreature& c = game.creatures.hostiles[hit.index];
        const glm::vec3 at = hit.at;
        c.health = c.health > damage ? static_cast<uint16_t>(c.health - damage) : 0;
        c.hurt_flash = 0.18f;
        c.stun = std::max(c.stun, heavy ? 0.5f : 0.18f);
        const bool rirarod = c.kind == CreatureKind::Rirarod;
        const glm::vec3 cue = at + glm::vec3(0.0f, 0.2f, 0.0f);
        if (c.health > 0) {
            push_sound_at(game.events, rirarod ? "rirarod_hurt" : "hound_hurt", cue, 0.7f, 1.0f);
        } else {
            c.fall = BeastClip{0.0f, (h.punch_index & 1) == 0 ? 1.0f : -1.0f, 0, {}};
            push_sound_at(game.events, rirarod ? "rirarod_death" : "hound_death", cue, 0.77f, 1.0f);
            grant_loot(game, c.id, c.kind);
        }
        punch_impact(game, heavy, c.id, at);
    }

    // The creatures of the living world: all in reach first, then each hit by its id.
    for (const uint64_t id : struck.creatures) {
        const auto i = find_creature(game.creatures.creatures, id);
        if (!i) continue;
        const glm::vec3 centre = creature_centre(game.creatures.creatures[*i]);
        const glm::vec2 d = punch_flat_unit(origin, centre, f);
        const glm::vec3 impulse{d.x * row.knockback, 0.0f, d.y * row.knockback};
        if (hit_creature(game, id, damage, impulse, heavy, heavy ? kDeathHeavy : kDeathFall))
            punch_impact(game, heavy, id, centre);
    }

    // The remains: shoved, then each sounds by how dry it is.
    auto& bodies = game.creatures.remains.bodies;
    const auto ticks = static_cast<uint64_t>(game.clock * 60.0f);
    std::vector<size_t> pushed;
    for (size_t i = 0; i < bodies.size(); ++i) {
        Body& b = bodies[i];
        const glm::vec3 a = body_centre(b);
        const float half = std::min(body_radius(b), 1.2f) * 0.5f;
        const float g = std::hypot(a.x - origin.x, a.z - origin.z);
        if (std::fabs(a.y - origin.y) > 1.5f || g > row.reach + half) continue;
        if (g > half + 0.3f && glm::dot(punch_flat_unit(origin, a, glm::vec2(0.0f)), f) < row.facing)
            continue;
        if (!punch_line_clear(world, origin, a + glm::vec3(0.0f, 0.1f, 0.0f))) continue;
        const glm::vec2 d = punch_flat_unit(origin, a, f);
        const float k = row.knockback + 1.2f;
        push_body(b, {d.x * k, 0.8f, d.y * k}, static_cast<uint64_t>(i) ^ ticks);
        pushed.push_back(i);
    }
    for (const size_t i : pushed)
        push_sound_at(game.events, bodies[i].age / 1440.0f >= 0.9f ? "bone_crack" : "corpse_thud",
                      body_centre(bodies[i]), 0.7f, 1.05f);
}

}  // namespace

void tick_creature_hits(Game& game, const world::World& world) {
    HandsState& h = game.hands;
    if (h.punch_state == 2) {
        h.fist_raise += ((h.punch_cooldown > 0.0f ? 1.0f : 0.0f) - h.fist_raise) * 0.2f;
        if (h.fist_raise < 0.02f) h.fist_raise = 0.0f;
        h.punch_cooldown = std::max(0.0f, h.punch_cooldown - kTick);
        return;
    }
    h.fist_raise += (1.0f - h.fist_raise) * 0.2f;
    h.punch_time += kTick;
    const float t = h.punch_time;
    const PunchRow& row = kPunchRows[h.punch_index & 3];
    if (h.punch_state == 0 && t >= row.whoosh_at) {
        const float b = game.player.body_yaw;
        const glm::vec3 at = game.player.position + glm::vec3(0.4f * std::sin(b), 1.3f, -0.4f * std::cos(b));
        push_sound_at(game.events, "punch_whoosh", at, 0.5f, row.whoosh_pitch);
        h.punch_state = 1;
    }
    if (!h.punch_struck && t >= row.strike_at) {
        resolve_punch(game, world);
        h.punch_struck = 1;
    }
    const bool chained = h.punch_struck && h.punch_queued && t >= row.follow_at;
    if (!chained && t < row.end_at) return;
    h.punch_state = 2;
    h.punch_cooldown = 0.5f;
    if (!h.punch_queued) return;
    const uint8_t next = h.punch_combo & 3;
    if (game.player.mode == GameMode::Normal) {
        const float cost = kPunchRows[next].chain_cost;
        if (!(game.player.stamina + 0.0001f >= cost)) return;
        game.player.stamina = std::max(0.0f, game.player.stamina - cost);
        game.player.stamina_pause = 0.55f;
    }
    begin_punch(h, next, game.player.yaw);
}

}  // namespace mf::game
