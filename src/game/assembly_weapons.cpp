// The weapons' glue: the few steps of the weapons that read or move other systems (the hands'
// aim and swing, the avatar's body, the pack in use, the creatures and beasts a shot, an arrow or
// a blow strikes, the player an explosion hurts). The weapons' own logic stays in game/weapons and
// takes narrow parameters; these functions gather them from the Game and call it, in the order the
// steps always ran.
#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "base/num.h"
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
#include "game/core/finish_curves.h"
#include "game/avatar/view.h"
#include "game/commands/blast_commands.h"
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
#include "game/destruction/blast.h"
#include "game/destruction/effect_particles.h"
#include "game/destruction/turns.h"
#include "game/game.h"
#include "game/items/items.h"
#include "game/items/pack.h"
#include "game/records/energy_catalogue.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "game/records/weapon_catalogue.h"
#include "game/weapons/arrows.h"
#include "game/weapons/energy_fire.h"
#include "game/weapons/gun_effects.h"
#include "game/weapons/gun_hold.h"
#include "game/weapons/gun_shots.h"
#include "game/weapons/gun_tail.h"
#include "game/weapons/guns.h"
#include "game/weapons/melee.h"
#include "game/weapons/shot_impacts.h"
#include "models/animated.h"
#include "models/posing.h"
#include "world/stream/world.h"
#include "world/stream/world_sim.h"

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

// The gun stage's shots meeting creatures, beasts and the player.

struct CreatureRayHit {
    bool hit = false;
    size_t index = 0;  // in the creature list
    float fraction = 0.0f;
    glm::vec3 point{0.0f};
};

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
    const GunSpec& gun = shot_gun(blast.gun);
    const glm::vec3 B = blast.point;
    const float R = shot_blast_effects(game.weapons.gun_effects.list, game.events, world, blast);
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

// The first living creature of the creature list met along the segment, each an upright
// cylinder of its species' width and height.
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

bool step_shot(Game& game, world::World& world, Shot& shot, std::vector<ShotBlast>& blasts,
               std::vector<ShotImpact>& impacts) {
    EffectStore& fx = game.weapons.gun_effects.list;
    const ShotFlight flight = fly_shot(fx, world, shot, blasts, impacts);
    if (!flight.flying) return flight.keep;
    const GunSpec& gun = shot_gun(shot.gun);
    const glm::vec3 P0 = flight.from, P1 = flight.to;
    const float s = flight.solid_at;
    const glm::vec3 dir = flight.direction;
    const auto sample = [&](float t) { return shot_point(flight, t); };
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
    return shot_meets_block(fx, game.events, shot, flight, blasts, impacts);
}

// The arrows in flight.

// One tick of one arrow; false when it is gone.
bool step_arrow(Game& game, const world::World& world, ShotArrow& a) {
    const ArrowStep step =
        begin_arrow_step(a, world, game.player, pack_in_use(game.items, game.player.mode), game.events);
    if (step.outcome == ArrowOutcome::Falls) {
        LooseBlock piece;
        piece.position = a.position;
        piece.velocity = 0.6f;
        piece.item = item::Arrow;
        piece.amount = 1;
        piece.spin = fallen_arrow_spin(a.position);
        add_loose_block(game.hands.loose_blocks, piece);
    }
    if (step.outcome != ArrowOutcome::Flies) return step.outcome == ArrowOutcome::Stays;
    const float fb = step.block_at;
    const CreatureRayHit creature = raycast_creatures(game, step.from, step.to);
    const BeastRayHit beast = ray_hits_creature(game, step.from, step.to);
    const bool creature_counts = creature.hit && creature.fraction < fb;
    const bool beast_counts = beast.hit && beast.fraction < fb;
    if (creature_counts) {
        if (beast_counts && beast.fraction < creature.fraction) {
            hurt_creature(game, beast.index, a.damage);
            return false;
        }
        if (hit_creature(game, game.creatures.creatures[creature.index].id, a.damage, step.knock, false,
                         kDeathArrow)) {
            push_sound_at(game.events, "sword_hit_flesh", creature.point, 0.62f, 1.3f);
            return false;
        }
    } else if (beast_counts) {
        hurt_creature(game, beast.index, a.damage);
        return false;
    }
    end_arrow_flight(a, game.events, step);
    return true;
}

// The energy shots striking creatures and beasts.

constexpr float kChainReach = 6.5f;
constexpr float kChainFalloff = 0.8f;
constexpr float kHitScorch = 0.22f;  // the mark of an instant shot on a block

// The living targets in search order: creatures in list order, then beasts.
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

std::optional<ShotTarget> energy_target_of(const Game& game, const BeamResult& beam) {
    if (beam.tag == 2) return std::nullopt;
    for (const ShotTarget& t : energy_targets(game))
        if (t.kind == beam.tag && t.id == beam.target) return t;
    return std::nullopt;
}

// Strikes one target with one leg of the shot.
void energy_strike(Game& game, const ShotTarget& t, glm::vec3 from, float damage, const EnergyWeapon& weapon,
                   uint32_t seed) {
    add_energy_beam(game.weapons, from, t.centre, weapon, 0.16f, seed);
    const glm::vec3 d = t.centre - from;
    const float len = glm::length(d);
    const glm::vec3 u = (len > 0.0f ? d / len : glm::vec3(0.0f)) * 0.8f;
    const auto n = static_cast<uint16_t>(std::clamp(std::round(damage), 1.0f, 65535.0f));
    if (t.kind == 0) {
        hit_creature(game, t.id, n, u, damage >= 30.0f, kDeathBurned);
        if (const auto i = find_creature(game.creatures.creatures, t.id)) {
            Creature& c = game.creatures.creatures[*i];
            if (c.health > 0 && c.state != kHeld) {
                c.state = kHurt;
                c.state_time = 0.0f;
                c.state_length = 0.15f;
                c.velocity = glm::vec3(0.0f);
                c.push *= 0.5f;
            }
        }
    } else {
        hurt_creature(game, t.id, n);
        HostileCreature& b = game.creatures.hostiles[t.id];
        if (b.health > 0) b.position += glm::vec3(0.12f * u.x, 0.0f, 0.12f * u.z);
        b.stun = std::max(b.stun, 0.15f);
    }
    energy_sparks(game.weapons, game.clock, t.centre, len > 0.0f ? -d / len : glm::vec3(0.0f, 1.0f, 0.0f),
                  weapon.rgb, 4);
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

// The unit of a horizontal offset, zero when its inverse length is not a normal number.
glm::vec2 melee_flat_unit(float dx, float dz) {
    const float inv = 1.0f / std::sqrt(dx * dx + dz * dz);
    return std::isnormal(inv) ? glm::vec2(dx * inv, dz * inv) : glm::vec2(0.0f);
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
    WeaponsState& w = game.weapons;
    w.bow_notice_time += kTick;
    if (w.bow_release) w.bow_release_time += kTick;
    std::vector<ShotArrow> arrows = std::move(w.arrows);
    w.arrows.clear();
    std::vector<ShotArrow> kept;
    for (ShotArrow& a : arrows)
        if (step_arrow(game, world, a)) kept.push_back(a);
    for (ShotArrow& later : w.arrows)
        kept.push_back(later);
    w.arrows = std::move(kept);
}

void fire_energy_shot(Game& game, const world::World& world, const EnergyWeapon& weapon) {
    const glm::vec3 eye = view_bob_offset(game.player);
    const float y = game.player.yaw, p = game.player.pitch;
    const glm::vec3 aim{std::cos(p) * std::sin(y), std::sin(p), -std::cos(p) * std::cos(y)};
    const glm::vec3 muzzle = energy_muzzle_point(game.weapons, game.player,
                                                 held_item(game.items, game.player.mode), game.avatar.speed);
    const float range = weapon.range;
    const uint32_t seed = base::saturating_cast<uint32_t>(game.clock * 977.0f);

    const BeamResult beam = trace_beam(game.creatures, world, eye, aim, range);
    std::optional<ShotTarget> target = energy_target_of(game, beam);
    if (!target) {
        const std::vector<ShotTarget> none;
        const ConeSearch cone{eye, aim, range, &none};
        // The aim assist does not reach through a wall: the creature must be in plain sight.
        for (const ShotTarget& t : energy_targets(game))
            if (line_is_clear(world, eye, t.centre)) target = nearest_in_cone(target, cone, t);
    }
    if (!target) {
        add_energy_beam(game.weapons, muzzle, beam.end, weapon, 0.12f, seed);
        if (beam.block.hit) {
            const auto& n = beam.block.normal;
            energy_sparks(game.weapons, game.clock, beam.end, glm::vec3(n[0], n[1], n[2]), weapon.rgb, 5);
            energy_scorch(game.weapons, beam.block.cell, n, beam.end, weapon, kHitScorch);
        }
        energy_shot_feedback(game.weapons, game.events, game.player, held_item(game.items, game.player.mode),
                             game.avatar.speed, game.clock, weapon, 0.55f);
        return;
    }
    std::vector<ShotTarget> struck;
    glm::vec3 from = muzzle;
    float damage = weapon.damage;
    for (uint32_t leg = 0; target; ++leg) {
        energy_strike(game, *target, from, damage, weapon, seed + leg);
        struck.push_back(*target);
        from = target->centre;
        damage *= kChainFalloff;
        target.reset();
        if (struck.size() > weapon.chain) break;
        float best = 0.0f;
        for (const ShotTarget& t : energy_targets(game)) {
            if (std::find(struck.begin(), struck.end(), t) != struck.end()) continue;
            const float d = glm::length(t.centre - from);
            if (!(d < kChainReach) || (target && !(d < best))) continue;
            target = t;
            best = d;
        }
    }
    energy_shot_feedback(game.weapons, game.events, game.player, held_item(game.items, game.player.mode),
                         game.avatar.speed, game.clock, weapon, 0.55f);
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
    const std::optional<ImpactHit> hit = impact_effects(game.weapons, game.events, world, im);
    if (!hit) return;
    const BlockDamage worn =
        damage_block(game.destruction, world, im.cell, hit->point, hit->normal, hit->energy);
    apply_queued_damage(game);
    impact_marks(game.weapons, im, *hit, worn);
}

void tick_shots(Game& game, world::World& world) {
    GunState& g = game.weapons.gun;
    g.time_since_tail += kTick;
    g.tail_recheck -= kTick;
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
    g.hit_marker = std::max(g.hit_marker - kTick, 0.0f);
    update_gun_effects(game.weapons, game.events, world);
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
    if (swing.kind == kWorkStroke) {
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
            push_sound_at(game.events, melee_swing_sound(item, swing.kind), at,
                          swing.kind == kOverheadSwing ? 0.89f : 0.71f, 1.0f);
        }
        if (u >= row.strike) {
            if (!swing.hit) {
                hands.strike_flag = 1;
                swing.hit = 1;
                if (!game.player.paired_finish) {
                    const Strike s = strike_numbers(item, swing.kind, game.player.stamina);
                    MeleeStrikeResult r;
                    const StrikeTargets targets = strike_targets(game.creatures, world,
                                                                 {melee_strike_origin(game),
                                                                  {std::sin(swing.yaw), -std::cos(swing.yaw)},
                                                                  s.reach,
                                                                  swing_row(swing.kind).arc});
                    strike_beasts(game, swing, s, targets, r);
                    strike_creatures(game, swing, s, targets, r);
                    strike_remains(game, world, swing, s, r);
                    if (r.hit) swing.hold = swing.kind == kOverheadSwing ? 0.09f : 0.055f;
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
