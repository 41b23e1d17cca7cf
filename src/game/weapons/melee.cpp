#include "game/weapons/melee.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "base/hash.h"
#include "base/panic.h"
#include "game/actions/aim.h"
#include "game/actions/finish_open.h"
#include "game/actions/pack_access.h"
#include "game/actions/pickups.h"
#include "game/actions/swings.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/core/world_probes.h"
#include "game/creatures/creature.h"
#include "game/creatures/creature_cuts.h"
#include "game/creatures/creature_hits.h"
#include "game/creatures/remains.h"
#include "game/creatures/rig.h"
#include "game/creatures/severing.h"
#include "game/game.h"
#include "game/records/weapon_catalogue.h"
#include "game/weapons/guns.h"
#include "models/animated.h"

namespace mf::game {
namespace {

constexpr std::array<SwingRow, 9> kSwingTable{{
    {0.46f, 0.18f, 18, 0.38f, 2.25f, -1.0f, "swing_crosscut"},
    {0.46f, 0.18f, 18, 0.38f, 2.25f, 1.0f, "swing_backcut"},
    {0.44f, 0.19f, 21, 0.74f, 2.73f, 0.0f, "swing_thrust"},
    {0.58f, 0.25f, 28, 0.19f, 2.29f, 0.0f, "swing_rising"},
    {0.86f, 0.44f, 35, 0.57f, 2.4f, 0.0f, "swing_overhead"},
    {0.52f, 0.22f, 23, 0.57f, 2.83f, -1.0f, "swing_dash"},
    {0.62f, 0.26f, 28, 0.32f, 2.37f, 0.0f, "swing_air"},
    {0.42f, 0.14f, 32, 0.49f, 2.64f, 1.0f, "swing_riposte"},
    {0.28f, 0.12f, 0, 0.0f, 0.0f, 0.0f, ""},
}};

constexpr uint8_t kOverhead = 4;
constexpr uint8_t kWork = 8;

bool sweeping(uint8_t kind) {
    return kind < 8 && ((0xA3u >> kind) & 1u);
}

// The swing sound of a weapon: an arsenal weapon's class picks one where it has its own, the
// built-in weapons have theirs, the rest the kind's.
std::string_view swing_sound(Slot item, uint8_t kind) {
    if (const ArsenalWeapon* w = arsenal_weapon(item))
        if (const auto name = swing_sound_name(*w, kind)) return *name;
    if (item == item::Hatchet) return "hatchet_swing";
    if (item == item::Warhammer) return "hammer_swing";
    if (item == item::Spear) return "spear_thrust";
    return swing_row(kind).sound;
}

glm::vec3 strike_origin(const Game& game) {
    glm::vec3 p = game.player.position + glm::vec3(0.0f, 0.88f, 0.0f);
    if (game.avatar.quicksand.state != 2) p.y = std::max(p.y, game.avatar.quicksand.anchor.y + 0.45f);
    return p;
}

// The unit of a horizontal offset, zero when its inverse length is not a normal number.
glm::vec2 flat_unit(float dx, float dz) {
    const float inv = 1.0f / std::sqrt(dx * dx + dz * dz);
    return std::isnormal(inv) ? glm::vec2(dx * inv, dz * inv) : glm::vec2(0.0f);
}

constexpr std::array<float, 4> kHitDust{0.76f, 0.58f, 0.22f, 1.0f};
constexpr std::array<float, 4> kDeathDust{0.83f, 0.68f, 0.26f, 1.0f};

struct StrikeResult {
    bool hit = false;
    std::optional<Finish> opened;
};

void strike_beasts(Game& game, const MeleeSwing& swing, const Strike& s, const StrikeTargets& targets,
                   StrikeResult& out) {
    const auto item = static_cast<Slot>(swing.item);
    const SwingRow& row = swing_row(swing.kind);
    const WeaponTerms terms = weapon_terms(item);
    const glm::vec3 from = strike_origin(game);
    for (const StruckBeast& struck : targets.beasts) {
        HostileCreature& beast = game.creatures.hostiles[struck.index];
        const bool rirarod = beast.kind == CreatureKind::Rirarod;
        const glm::vec3 aim = struck.at;
        const glm::vec3 d = aim - from;
        const float h = std::sqrt(d.x * d.x + d.z * d.z);
        out.hit = true;
        const uint16_t before = beast.health;
        beast.health = beast.health > s.damage ? static_cast<uint16_t>(beast.health - s.damage) : 0;
        beast.stun = terms.stagger;
        push_sound_at(game.events, hit_sound_name(item), aim, s.volume, s.pitch);
        const glm::vec3 cue = aim + glm::vec3(0.0f, 0.2f, 0.0f);
        if (beast.health > 0) {
            push_sound_at(game.events, rirarod ? "rirarod_hurt" : "hound_hurt", cue, 0.77f, 1.0f);
            spawn_debris_burst(game.effects, aim, beast.id, kHitDust, 5);
            continue;
        }
        if (game.hands.finish_hold == 1 && !out.opened) {
            const uint8_t kind = rirarod ? 0 : 1;
            const uint32_t counter = game.hands.finish_counts[kind]++;
            out.opened = open_paired_finish(beast.id, kind, counter, static_cast<uint16_t>(item), aim,
                                            std::atan2(d.x, -d.z), beast.yaw, before, h,
                                            rirarod ? 0.32f : 0.31f, std::nullopt);
            // The partner lives on with its old health until the finish ends.
            beast.health = before;
            push_sound_at(game.events, rirarod ? "rirarod_hurt" : "hound_hurt", cue, 0.69f, 1.0f);
            continue;
        }
        start_death_fall(beast);
        if (sweeping(swing.kind)) beast.fall.side = row.sweep;
        push_sound_at(game.events, rirarod ? "rirarod_death" : "hound_death", cue, 0.77f, 1.0f);
        const bool crushing = item == item::Warhammer || swing.kind == kOverhead;
        push_sound_at(game.events, "death_slash", aim, crushing ? 0.5f : 0.62f, crushing ? 0.82f : 1.0f);
        spawn_debris_burst(game.effects, aim, beast.id, kDeathDust, 9);
        grant_loot(game, beast.id, beast.kind);
    }
}

// Creatures take the blow, stagger and are pushed back, or die; a killing blow of a cutting
// swing takes off the limb the view meets.
void strike_creatures(Game& game, const MeleeSwing& swing, const Strike& s, const StrikeTargets& targets,
                      StrikeResult& out) {
    const auto item = static_cast<Slot>(swing.item);
    const WeaponTerms terms = weapon_terms(item);
    const glm::vec3 from = strike_origin(game);
    for (const uint64_t id : targets.creatures) {
        const auto i = find_creature(game.creatures.creatures, id);
        if (!i) continue;
        const Creature& c = game.creatures.creatures[*i];
        const glm::vec3 centre = creature_centre(c);
        const glm::vec3 d = centre - from;
        const glm::vec2 n = flat_unit(d.x, d.z);
        const bool lethal = s.damage >= c.health;
        if (lethal && can_sever_with(item, swing.kind))
            sever_at_killing_blow(game.creatures, game.events, game.effects, game.player, c,
                                  eye_position(game), look_direction(game.player));
        push_sound_at(game.events, hit_sound_name(item), centre, s.volume, s.pitch);
        const float k = lethal ? 2.0f * terms.stagger + 1.5f : 3.0f * terms.stagger + 1.4f;
        if (hit_creature(game, id, s.damage, glm::vec3(n.x, 0.0f, n.y) * k, s.heavy,
                         s.heavy ? kDeathHeavy : kDeathSlash))
            out.hit = true;
    }
}

// Remains in the arc are shoved and thud or crack; a blade may cut a limb off a fresh body, a
// blade or the warhammer may break one off a dried body, where the view ray meets it.
void strike_remains(Game& game, const world::World& world, const MeleeSwing& swing, const Strike& s,
                    StrikeResult& out) {
    const auto item = static_cast<Slot>(swing.item);
    const SwingRow& row = swing_row(swing.kind);
    const float stagger = weapon_terms(item).stagger;
    const bool cuts = can_sever_with(item, swing.kind);
    const bool breaks = cuts || item == item::Warhammer;
    const glm::vec3 from = game.player.position + glm::vec3(0.0f, 0.88f, 0.0f);
    const glm::vec2 facing{std::sin(swing.yaw), -std::cos(swing.yaw)};
    const auto tick = static_cast<uint64_t>(game.clock * 60.0f);
    std::vector<Body>& bodies = game.creatures.remains.bodies;
    const std::vector<size_t> hit =
        bodies_hit_by_swing(game.creatures.remains, from, s.reach, facing, row.arc, world);
    if (!hit.empty()) out.hit = true;
    std::vector<Body> cut_off;
    const glm::vec3 eye = view_bob_offset(game.player);
    const float yaw = game.player.yaw, pitch = game.player.pitch;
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
        push_sound_at(game.events, dried ? "bone_crack" : "corpse_thud", p, 0.75f, 1.0f);
        const glm::vec3 along(n.x, 0.0f, n.y);
        if (!(dried ? breaks : cuts)) {
            spray_gore(game.effects, p, along, bleeding, tick ^ 0x51u, 6);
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
        const uint64_t k = ++game.creatures.next_body_id;
        std::optional<Body> part = sever_body(body, *bone, k);
        if (!part) continue;
        const uint64_t e = base::splitmix64(k + 0x9e3779b97f4a7c15ull) & 0xFFFFFFFFull;
        const auto u = [e](int j) { return float((e >> (10 * j)) & 0x3FFu) / 511.5f - 1.0f; };
        part->velocity = along * (std::fabs(u(0)) + 2.0f) + glm::vec3(0.0f, std::fabs(u(1)) + 2.2f, 0.0f);
        part->spin = 8.0f * glm::vec3(u(0), u(1), u(2));
        cut_off.push_back(std::move(*part));
        if (dried) {
            push_sound_at(game.events, "bone_crack", q, 0.9f, 0.9f);
            spawn_debris_burst(game.effects, q, k, {0.74f, 0.71f, 0.62f, 1.0f}, 6);
        } else {
            push_sound_at(game.events, "limb_sever", q, 0.9f, 1.0f);
            spray_gore(game.effects, q, along, bleeding, k, 12);
        }
    }
    // New parts join the list after the loop, so the indices of the bodies hit stay put.
    for (Body& part : cut_off)
        add_remains(game.creatures.remains, std::move(part), game.player.position);
}

}  // namespace

const SwingRow& swing_row(uint8_t kind) {
    if (kind >= kSwingTable.size()) panic("swing kind " + std::to_string(kind) + " beyond the swing table");
    return kSwingTable[kind];
}

WeaponTerms weapon_terms(Slot item) {
    // An arsenal weapon scales the arming sword's damage (18) and lengthens the base reach of its
    // rig (2.73 for spear-held weapons, else 2.25).
    if (const ArsenalWeapon* w = arsenal_weapon(item))
        return {w->speed, static_cast<float>(w->damage) / 18.0f,
                w->reach - (w->rig == Rig::Spear ? 2.73f : 2.25f), w->stagger};
    switch (item) {
        case item::Sword:
            return {1.0f, 1.0f, 0.2f, 0.24f};
        case item::Hatchet:
            return {1.19f, 0.92f, -0.27f, 0.22f};
        case item::Warhammer:
            return {0.78f, 1.55f, -0.08f, 0.55f};
        case item::Spear:
            return {1.04f, 0.94f, 0.91f, 0.19f};
        default:
            return {};
    }
}

Strike strike_numbers(Slot item, uint8_t kind, float stamina) {
    const SwingRow& row = swing_row(kind);
    const WeaponTerms terms = weapon_terms(item);
    const float full = std::clamp(stamina / 0.35f, 0.0f, 1.0f) * 0.45f + 0.55f;
    Strike s;
    // std::round takes halves away from zero.
    s.damage =
        static_cast<uint16_t>(std::clamp(std::round(full * row.damage * terms.damage), 0.0f, 65535.0f));
    s.reach = row.reach + terms.reach;
    s.heavy = terms.stagger >= 0.45f || kind == kOverhead;
    s.volume = std::min(0.52f + 0.009f * float(s.damage), 0.94f);
    s.pitch = item == item::Warhammer ? 0.8f : 1.0f;
    return s;
}

void melee_step(Game& game, const world::World& world) {
    HandsState& hands = game.hands;
    MeleeSwing swing = hands.melee_swing;
    const auto held = static_cast<Slot>(held_item_of(game));
    const bool melee_held = is_melee_weapon(held);
    // A recovery that is not a number counts as running.
    const bool recovered = hands.swing_cooldown == 0.0f;

    if (swing.item < 0) {
        if (!recovered || !melee_held) return;
        const uint8_t kind = std::exchange(hands.queued_swing, 255);
        if (kind != 255) start_swing(game, static_cast<SwingKind>(kind));
        return;
    }

    const float hs = swing.hold;
    if (hs > 0.0f) swing.hold -= kTick;
    const float step = hs > 0.0f ? 0.002f : kTick;
    const auto item = static_cast<Slot>(swing.item);
    const SwingRow& row = swing_row(swing.kind);
    bool chained = false;
    float u;
    if (swing.kind == kWork) {
        u = swing.time + step;
        if (u >= row.strike && !swing.hit) {
            swing.hit = 1;
            hands.strike_flag = 1;
        }
    } else {
        u = swing.time + step * weapon_terms(item).speed;
        const float ts = row.strike - std::min(0.1f, std::max(0.055f, 0.4f * row.strike));
        if (swing.time < ts && ts <= u) {
            const float b = game.player.body_yaw;
            const glm::vec3 at =
                game.player.position + glm::vec3(0.31f * std::sin(b) + 0.23f * std::cos(b), 1.02f,
                                                 -0.31f * std::cos(b) + 0.23f * std::sin(b));
            push_sound_at(game.events, swing_sound(item, swing.kind), at,
                          swing.kind == kOverhead ? 0.89f : 0.71f, 1.0f);
        }
        if (u >= row.strike) {
            if (!swing.hit) {
                hands.strike_flag = 1;
                swing.hit = 1;
                if (!game.player.paired_finish) {
                    const Strike s = strike_numbers(item, swing.kind, game.player.stamina);
                    StrikeResult r;
                    const StrikeTargets targets = strike_targets(game.creatures, world,
                                                                 {strike_origin(game),
                                                                  {std::sin(swing.yaw), -std::cos(swing.yaw)},
                                                                  s.reach,
                                                                  swing_row(swing.kind).arc});
                    strike_beasts(game, swing, s, targets, r);
                    strike_creatures(game, swing, s, targets, r);
                    strike_remains(game, world, swing, s, r);
                    if (r.hit) swing.hold = swing.kind == kOverhead ? 0.09f : 0.055f;
                    if (r.opened) {
                        game.player.velocity = glm::vec3(0.0f);
                        hands.use_target = -1;
                        hands.use_progress = 0;
                        hands.prop_hit.active = 0;
                        game.player.paired_finish = choose_finish_side(
                            world, *r.opened, game.player.position + glm::vec3(0.0f, 1.26f, 0.0f));
                    }
                }
                if (game.player.paired_finish) {
                    hands.melee_swing = MeleeSwing{};
                    hands.queued_swing = 255;
                    return;
                }
            }
            if (u >= row.strike + 0.44f * (row.duration - row.strike) && hands.queued_swing != 255 &&
                (recovered || hands.queued_swing == 7) && melee_held)
                chained = true;
        }
    }
    if (u < row.duration && !chained) {
        swing.time = u;
        hands.melee_swing = swing;
        return;
    }
    hands.melee_swing = MeleeSwing{};
    if (!melee_held) {
        hands.queued_swing = 255;
        return;
    }
    if (recovered || chained) {
        const uint8_t kind = std::exchange(hands.queued_swing, 255);
        if (kind == 255) return;
        start_swing(game, static_cast<SwingKind>(kind));
        if (chained && hands.melee_swing.item >= 0) {
            hands.melee_swing.prev_kind = swing.kind;
            hands.melee_swing.prev_time = u;
            hands.melee_swing.chained = 1;
        }
    }
}

}  // namespace mf::game
