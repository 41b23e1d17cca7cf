// The weapons' glue: the weapons' steps read and move other systems (the hands' aim and swing,
// the avatar's body, the pack in use, the creatures and beasts a shot, an arrow or a blow strikes,
// the player an explosion hurts). Their logic is in game/weapons with narrow parameters; these
// functions gather the arguments from the Game, fill the hooks through which the steps strike,
// call, and apply what comes back, in the order the steps always ran. The melee strike itself
// (beasts, creatures, remains) moves the creatures' own records and stays here.
#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "game/actions/aim.h"
#include "game/actions/finish_open.h"
#include "game/actions/loose_blocks.h"
#include "game/actions/pack_access.h"
#include "game/actions/pickups.h"
#include "game/actions/swings.h"
#include "game/actions/thrown.h"
#include "game/assembly.h"
#include "game/avatar/avatar.h"
#include "game/avatar/figure.h"
#include "game/avatar/view.h"
#include "game/commands/blast_commands.h"
#include "game/core/finish_curves.h"
#include "game/core/world_probes.h"
#include "game/creatures/creature.h"
#include "game/creatures/creature_cuts.h"
#include "game/creatures/creature_hits.h"
#include "game/creatures/hostile.h"
#include "game/creatures/remains.h"
#include "game/creatures/rig.h"
#include "game/creatures/severing.h"
#include "game/creatures/species.h"
#include "game/creatures/species_traits.h"
#include "game/destruction/turns.h"
#include "game/game.h"
#include "game/items/items.h"
#include "game/items/pack.h"
#include "game/records/energy_catalogue.h"
#include "game/records/text.h"
#include "game/records/weapon_catalogue.h"
#include "game/weapons/arrows.h"
#include "game/weapons/energy_fire.h"
#include "game/weapons/gun_hold.h"
#include "game/weapons/guns.h"
#include "game/weapons/melee.h"
#include "game/weapons/shot_impacts.h"
#include "game/weapons/shot_strikes.h"
#include "models/animated.h"
#include "models/posing.h"
#include "world/stream/world.h"

namespace mf::game {

// --- weapons

Camera frame_camera(const Game& game, const world::World& world, float base_fov) {
    const PlayerView view = player_view(game.player, game.avatar, world);
    Camera cam{
        view.eye, view.target,
        zoomed_fov(game.weapons, held_item(game.items, game.player.mode), gun_zoom_scale(game), base_fov)};
    const auto& finish = game.player.paired_finish;
    if (!finish || game.avatar.fallen || !(game.player.health > 0.0f)) return cam;
    const FinishCamera wanted = finish_camera(*finish, game.player.position);
    const glm::vec3 o = game.player.position + glm::vec3(0.0f, 1.26f, 0.0f);
    const glm::vec3 c = approach_point(world, o, wanted.eye);
    // Too little room beside the pair: the finish stays in the player's own eyes.
    if (glm::dot(c - o, c - o) < 0.6889f) return cam;
    const float b = finish_camera_weight(*finish);
    const glm::vec3 lead = view.target - view.eye;
    const float length = glm::length(lead);
    const glm::vec3 ahead =
        std::isfinite(length) && length > 0.0f ? view.eye + lead * (5.3f / length) : view.eye;
    cam.eye = approach_point(world, o, view.eye + (wanted.eye - view.eye) * b);
    cam.target = (1.0f - b) * ahead + b * wanted.look_at;
    cam.fov = cam.fov + (0.9250245f - cam.fov) * b;
    // Once the camera is well out of the head the body is drawn and the first-person arms are not.
    cam.outside_body = b > 0.3f;
    return cam;
}

GunCarry gun_carry(const Game& game) {
    return {held_item(game.items, game.player.mode),
            game.hands.gun_aim,
            game.avatar.speed,
            game.avatar.gait_phase,
            game.avatar.gait_weight,
            game.clock};
}

glm::mat4 game_body_frame(const Game& game) {
    return models::body_frame(player_motion_of(game.player, game.avatar, game.clock),
                              posture_state_of(game.avatar, game.clock));
}

namespace {

float avatar_climb_dip(const AvatarState& a) {
    if (!a.climb) return 0.0f;
    return climb_eye_dip(a.climb->end.y - a.climb->start.y, a.climb->kind, a.climb->time);
}

}  // namespace

glm::vec3 eye_position(const Game& game) {
    return eye_position(game.player, game.weapons, gun_carry(game), avatar_climb_dip(game.avatar));
}

const GunSpec* held_gun(const Game& game) {
    return held_gun(game.player, held_item(game.items, game.player.mode));
}

float gun_zoom_scale(const Game& game) {
    return gun_zoom_scale(game.player, held_item(game.items, game.player.mode), game.hands.gun_aim);
}

std::optional<glm::vec3> held_gun_muzzle(const Game& game) {
    if (!held_gun(game)) return std::nullopt;
    return held_gun_muzzle(game.weapons.gun, game.player, gun_carry(game), game_body_frame(game));
}

std::optional<uint16_t> pack_ammo_count(const Game& game, const GunSpec& gun) {
    return pack_ammo_count(pack_in_use(game.items, game.player.mode), game.player.mode, gun);
}

std::pair<std::string, bool> give_gun_command(Game& game, Slot item) {
    const GunSpec* gun = gun_spec(item);
    if (!gun) return {translate_key("chat.gun.not_firearm"), true};
    if (game.player.mode == GameMode::Normal && !pack_gun(game.items.pocket_sets.pockets[0], *gun, item))
        return {translate_key("chat.gun.pack_full"), true};
    set_bar_slot(game.items, game.player, item, game.items.selected);
    return {gun_given_line(*gun, item), false};
}

void update_held_gun(Game& game, const GunTrigger& in) {
    const GunCarry carry = gun_carry(game);
    // The body frame is read only with a gun to hold.
    const bool holds = in.present && held_gun(game.player, carry.held);
    const glm::mat4 body = holds ? game_body_frame(game) : glm::mat4(1.0f);
    step_held_gun(game.weapons, game.player, game.events, pack_in_use(game.items, game.player.mode),
                  game.hands.gun_aim, game.hands.gun_spin, carry,
                  {game.avatar.on_deck != 0, game.avatar.swim_weight, avatar_climb_dip(game.avatar)}, body,
                  in.present, in.attack_held, in.use_held, in.use_key, in.unflip_key, in.mode_key);
}

bool update_bow(Game& game, bool right_held) {
    return update_bow(game.weapons, game.events, game.player, pack_in_use(game.items, game.player.mode),
                      held_item(game.items, game.player.mode), eye_position(game), right_held);
}

namespace {

// The hooks of the shots and arrows: what they meet and strike of the creatures and beasts, the
// player's hurt, the destruction's drain, the startle of a shot's noise and a fallen arrow.
ShotHooks shot_hooks(Game& game) {
    ShotHooks h;
    h.creature_bodies = [&game] {
        std::vector<CreatureBody> out;
        for (const Creature& c : game.creatures.creatures) {
            if (c.health == 0 || c.state == kHeld || c.state == kDying) continue;
            const SpeciesRecord& sp = species_of(c.kind);
            out.push_back({c.id, c.position, sp.half * c.size, sp.height * c.size});
        }
        return out;
    };
    h.beast_on_ray = [&game](glm::vec3 a, glm::vec3 b) {
        const BeastRayHit hit = ray_hits_creature(game, a, b);
        return BodyRayHit{hit.hit, hit.index, hit.fraction, glm::vec3(0.0f)};
    };
    h.shoot_creature = [&game](uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy) {
        return hit_creature(game, id, damage, impulse, heavy, kDeathArrow);
    };
    h.blast_creature = [&game](uint64_t id, uint16_t damage, glm::vec3 impulse) {
        return find_creature(game.creatures.creatures, id) &&
               hit_creature(game, id, damage, impulse, true, kDeathHeavy);
    };
    h.hurt_beast = [&game](size_t index, uint16_t damage) { hurt_creature(game, index, damage); };
    h.living_creatures = [&game] {
        std::vector<StrikeBody> out;
        for (const Creature& c : game.creatures.creatures)
            if (c.health != 0) out.push_back({c.id, creature_centre(c)});
        return out;
    };
    h.living_beasts = [&game] {
        std::vector<StrikeBody> out;
        const auto& beasts = game.creatures.hostiles;
        for (size_t i = 0; i < beasts.size(); ++i) {
            const HostileCreature& beast = beasts[i];
            if (beast.health == 0) continue;
            out.push_back(
                {i, beast.position +
                        glm::vec3(0.0f, beast.kind == CreatureKind::Thornhound ? 0.594f : 1.012f, 0.0f)});
        }
        return out;
    };
    h.hurt_player = [&game](float damage, glm::vec3 direction) { hurt_player(game, damage, direction); };
    h.drain_destruction = [&game] { apply_queued_damage(game); };
    // Birds take off and flee; neutral and passive creatures that have not noticed the player run
    // off for a while; hostile ones and swimmers take no notice.
    h.startle = [&game](glm::vec3 O, float R, float L) {
        uint64_t startled = 0;
        for (Creature& c : game.creatures.creatures) {
            if (c.health == 0 || !(glm::length(c.position - O) <= R)) continue;
            const SpeciesRecord& sp = species_of(c.kind);
            if (sp.family == 5) {
                glm::vec2 away(c.position.x - O.x, c.position.z - O.z);
                away = glm::length(away) > 0.0f ? glm::normalize(away) : glm::vec2(1.0f, 0.0f);
                c.speed = std::max(c.speed, 8.0f);
                c.goal = {O.x + 95.0f * away.x, O.y, O.z + 95.0f * away.y};
                const uint8_t st = c.state;
                if (st == kIdle || st == kIdleVariant || st == kWalk || st == kHurt || st == kPerched ||
                    st == kLanding) {
                    c.yaw = std::atan2(away.x, -away.y);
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
        return startled;
    };
    h.drop_arrow = [&game](glm::vec3 at, float spin) {
        LooseBlock piece;
        piece.position = at;
        piece.velocity = 0.6f;
        piece.item = item::Arrow;
        piece.amount = 1;
        piece.spin = spin;
        add_loose_block(game.hands.loose_blocks, piece);
    };
    return h;
}

// The living targets of an energy shot in search order: creatures in list order, then beasts.
std::vector<ShotTarget> energy_targets(const Game& game) {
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

EnergyHooks energy_hooks(Game& game, const world::World& world) {
    EnergyHooks h;
    h.trace_beam = [&game, &world](glm::vec3 origin, glm::vec3 direction, float range) {
        const BeamResult b = trace_beam(game.creatures, world, origin, direction, range);
        return BeamHit{b.tag, b.target, b.block, b.end};
    };
    h.targets = [&game] { return energy_targets(game); };
    h.zap_creature = [&game](uint64_t id, uint16_t damage, glm::vec3 impulse, bool heavy) {
        hit_creature(game, id, damage, impulse, heavy, kDeathBurned);
        if (const auto i = find_creature(game.creatures.creatures, id)) {
            Creature& c = game.creatures.creatures[*i];
            if (c.health > 0 && c.state != kHeld) {
                c.state = kHurt;
                c.state_time = 0.0f;
                c.state_length = 0.15f;
                c.velocity = glm::vec3(0.0f);
                c.push *= 0.5f;
            }
        }
    };
    h.zap_beast = [&game](size_t index, uint16_t damage, glm::vec3 u) {
        hurt_creature(game, index, damage);
        HostileCreature& b = game.creatures.hostiles[index];
        if (b.health > 0) b.position += glm::vec3(0.12f * u.x, 0.0f, 0.12f * u.z);
        b.stun = std::max(b.stun, 0.15f);
    };
    return h;
}

// The melee strike on beasts, creatures and remains.

// The swing sound of a weapon: an arsenal weapon's class picks one where it has its own, the
// built-in weapons have theirs, the rest the kind's.
std::string_view melee_swing_sound(Slot item, uint8_t kind) {
    if (const ArsenalWeapon* w = arsenal_weapon(item))
        if (const auto name = swing_sound_name(*w, kind)) return *name;
    if (item == item::Hatchet) return "hatchet_swing";
    if (item == item::Warhammer) return "hammer_swing";
    if (item == item::Spear) return "spear_thrust";
    return swing_row(kind).sound;
}

glm::vec3 melee_strike_origin(const Game& game) {
    glm::vec3 p = game.player.position + glm::vec3(0.0f, 0.88f, 0.0f);
    if (game.avatar.quicksand.state != 2) p.y = std::max(p.y, game.avatar.quicksand.anchor.y + 0.45f);
    return p;
}

constexpr std::array<float, 4> kMeleeHitDust{0.76f, 0.58f, 0.22f, 1.0f};
constexpr std::array<float, 4> kMeleeDeathDust{0.83f, 0.68f, 0.26f, 1.0f};

struct MeleeStrikeResult {
    bool hit = false;
    std::optional<Finish> opened;
};

void strike_beasts(Game& game, const MeleeSwing& swing, const Strike& s, const StrikeTargets& targets,
                   MeleeStrikeResult& out) {
    const auto item = static_cast<Slot>(swing.item);
    const SwingRow& row = swing_row(swing.kind);
    const WeaponTerms terms = weapon_terms(item);
    const glm::vec3 from = melee_strike_origin(game);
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
            spawn_debris_burst(game.effects, aim, beast.id, kMeleeHitDust, 5);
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
        if (sweeping_swing(swing.kind)) beast.fall.side = row.sweep;
        push_sound_at(game.events, rirarod ? "rirarod_death" : "hound_death", cue, 0.77f, 1.0f);
        const bool crushing = item == item::Warhammer || swing.kind == kOverheadSwing;
        push_sound_at(game.events, "death_slash", aim, crushing ? 0.5f : 0.62f, crushing ? 0.82f : 1.0f);
        spawn_debris_burst(game.effects, aim, beast.id, kMeleeDeathDust, 9);
        grant_loot(game, beast.id, beast.kind);
    }
}

// Creatures take the blow, stagger and are pushed back, or die; a killing blow of a cutting
// swing takes off the limb the view meets.
void strike_creatures(Game& game, const MeleeSwing& swing, const Strike& s, const StrikeTargets& targets,
                      MeleeStrikeResult& out) {
    const auto item = static_cast<Slot>(swing.item);
    const WeaponTerms terms = weapon_terms(item);
    const glm::vec3 from = melee_strike_origin(game);
    for (const uint64_t id : targets.creatures) {
        const auto i = find_creature(game.creatures.creatures, id);
        if (!i) continue;
        const Creature& c = game.creatures.creatures[*i];
        const glm::vec3 centre = creature_centre(c);
        const glm::vec3 d = centre - from;
        const glm::vec2 n = melee_flat_unit(d.x, d.z);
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
                    MeleeStrikeResult& out) {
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
        glm::vec2 n = melee_flat_unit(p.x - from.x, p.z - from.z);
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

void advance_archery(Game& game, const world::World& world) {
    advance_archery(game.weapons, game.events, game.player, pack_in_use(game.items, game.player.mode), world,
                    shot_hooks(game));
}

void fire_energy_shot(Game& game, const world::World& world, const EnergyWeapon& weapon) {
    fire_energy_shot(game.weapons, game.events, game.player, world, held_item(game.items, game.player.mode),
                     game.avatar.speed, game.clock, weapon, energy_hooks(game, world));
}

bool energy_trigger(Game& game, const world::World& world, bool fire_pressed, bool fire_held, bool aim_held) {
    const Slot held = held_item(game.items, game.player.mode);
    const bool alive = game.player.health > 0.0f && !game.player.paired_finish;
    if (!alive || held < kFirstEnergy || held > kLastEnergy) {
        lower_energy_weapon(game.weapons);
        // Anything but a gadget in a living hand lets go of the hook and ends the gadget effects.
        if (!alive || held < kFirstGadget || held > kLastGadget) release_grapple(game);
        return false;
    }
    release_grapple(game);
    if (const std::optional<EnergyWeapon> shot =
            pull_energy_trigger(game.weapons, held, fire_pressed, fire_held, aim_held))
        fire_energy_shot(game, world, *shot);
    return true;
}

void handle_impact(Game& game, world::World& world, const ShotImpact& im) {
    handle_impact(game.weapons, game.events, game.destruction, world, im,
                  [&game] { apply_queued_damage(game); });
}

void tick_shots(Game& game, world::World& world) {
    const bool held = held_gun(game) != nullptr;
    const GunInHand in_hand{held, held ? eye_position(game) : glm::vec3(0.0f), held_gun_muzzle(game)};
    tick_shots(game.weapons, game.events, game.destruction, world, game.player, game.clock, in_hand,
               shot_hooks(game));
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

    const auto item = static_cast<Slot>(swing.item);
    SwingClock clock{item, swing.kind, swing.time, swing.hold, swing.hit};
    const SwingHands around{
        hands.queued_swing, recovered, melee_held,
        swing.kind == kWorkStroke ? std::string_view{} : melee_swing_sound(item, swing.kind)};
    // The strike on the beasts, creatures and remains in the arc; a killing blow may open a
    // paired finish.
    const auto strike = [&](const Strike& s) {
        MeleeStrikeResult r;
        const StrikeTargets targets = strike_targets(game.creatures, world,
                                                     {melee_strike_origin(game),
                                                      {std::sin(swing.yaw), -std::cos(swing.yaw)},
                                                      s.reach,
                                                      swing_row(swing.kind).arc});
        strike_beasts(game, swing, s, targets, r);
        strike_creatures(game, swing, s, targets, r);
        strike_remains(game, world, swing, s, r);
        if (r.opened) {
            game.player.velocity = glm::vec3(0.0f);
            hands.use_target = -1;
            hands.use_progress = 0;
            hands.prop_hit.active = 0;
            game.player.paired_finish =
                choose_finish_side(world, *r.opened, game.player.position + glm::vec3(0.0f, 1.26f, 0.0f));
        }
        return r.hit;
    };
    const SwingTick tick =
        step_swing_clock(clock, game.player, game.events, hands.strike_flag, around, strike);
    swing.time = clock.time;
    swing.hold = clock.hold;
    swing.hit = clock.hit;
    if (tick.end == SwingEnd::Finish) {
        hands.melee_swing = MeleeSwing{};
        hands.queued_swing = 255;
        return;
    }
    if (tick.end == SwingEnd::Runs) {
        hands.melee_swing = swing;
        return;
    }
    hands.melee_swing = MeleeSwing{};
    if (!melee_held) {
        hands.queued_swing = 255;
        return;
    }
    if (recovered || tick.chained) {
        const uint8_t kind = std::exchange(hands.queued_swing, 255);
        if (kind == 255) return;
        start_swing(game, static_cast<SwingKind>(kind));
        if (tick.chained && hands.melee_swing.item >= 0) {
            hands.melee_swing.prev_kind = swing.kind;
            hands.melee_swing.prev_time = tick.time;
            hands.melee_swing.chained = 1;
        }
    }
}

}  // namespace mf::game

// --- the weapons' rows of the tick

#include "game/assembly.h"
#include "game/game.h"
#include "game/tick_rows.h"
#include "game/weapons/energy_fire.h"

namespace mf::game {
namespace {

Flow archery_stage(Game& game, world::World& world, FrameInput&) {
    advance_archery(game, world);
    return Flow::Next;
}

Flow guns_stage(Game& game, world::World& world, FrameInput&) {
    tick_shots(game, world);
    return Flow::Next;
}

Flow energy_stage(Game& game, world::World& world, FrameInput&) {
    advance_energy(game.weapons, world);
    return Flow::Next;
}

constexpr TickRow kWeaponsRows[] = {
    {"advance_archery", archery_stage},
    {"advance_guns", guns_stage},
    {"advance_energy", energy_stage},
};

}  // namespace

std::span<const TickRow> weapons_rows() {
    return kWeaponsRows;
}

}  // namespace mf::game
