#include <algorithm>
#include <glm/geometric.hpp>
#include <optional>

#include "game/actions/actions_state.h"
#include "game/actions/aim.h"
#include "game/actions/blows/thrown_items.h"
#include "game/assembly.h"
#include "game/core/input.h"
#include "game/core/player_pose.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_hits.h"
#include "game/creatures/species.h"
#include "game/gadgets/gadget_actions.h"
#include "game/gadgets/gadgets_draw.h"
#include "game/gadgets/gadgets_stage.h"
#include "game/gadgets/grapple.h"
#include "game/gadgets/scanner.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/items/slot.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "game/tick_rows.h"
#include "game/weapons/energy/energy_vfx.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/weapons_state.h"
#include "world/stream/world.h"

namespace mf::game {

// --- gadgets

// The hook is the gadgets'; the bodies it holds are the creatures', and the muzzle, the hand and
// the view it fires from are the weapons' and the items'.
namespace {

Creature* hooked_creature(Game& game, uint64_t id) {
    const auto i = find_creature(game.creatures.creatures, id);
    return i ? &game.creatures.creatures[*i] : nullptr;
}

glm::vec3 grapple_muzzle(const Game& game) {
    return energy_muzzle_point(game.weapons, game.player, held_item(game.items, game.player.mode),
                               game.avatar.speed);
}

// The hold takes the player's weight unless it is a creature the reel drags.
bool hold_bears(Game& game, GrappleAnchor kind, uint64_t id) {
    const Creature* body = kind == GrappleAnchor::Creature ? hooked_creature(game, id) : nullptr;
    return !(body && grapple_drags_creature(*body));
}

}  // namespace

void attach_grapple(Game& game, GrappleAnchor kind, uint64_t id, glm::vec3 anchor) {
    attach_grapple(game.avatar.grapple, game.player, game.events, kind, id, anchor,
                   hold_bears(game, kind, id));
}

void end_grapple(Game& game) {
    end_grapple(game.avatar.grapple, game.events, hand_point(game.player));
}

void release_grapple(Game& game) {
    release_grapple(game.avatar.grapple, game.events, held_item(game.items, game.player.mode),
                    hand_point(game.player));
    game.avatar.jetpack_thrust = 0;
    game.hands.magnet_active = 0;
    game.hands.teleport_target_ok = 0;
}

bool use_grapple_hook(Game& game, const world::World& world) {
    const glm::vec3 aim = look_direction(game.player);
    const glm::vec3 target = trace_beam(game.creatures, world, eye_position(game), aim, 38.0f).end;
    return use_grapple_hook(game.avatar.grapple, game.events, held_item(game.items, game.player.mode),
                            grapple_muzzle(game), target, aim, hand_point(game.player));
}

void teleport_gadget(Game& game, glm::vec3 to, std::array<float, 3> colour) {
    teleport_gadget(game.gadgets, game.player, game.events, to, colour);
    end_grapple(game);
}

void advance_grapple(Game& game, const world::World& world, bool reel_held) {
    const GrappleLine& line = game.avatar.grapple;
    HostileCreature* beast = nullptr;
    Creature* creature = nullptr;
    HeldBody held;
    if (line.state == static_cast<int32_t>(GrappleAnchor::Beast)) {
        beast = find_beast(game.creatures.hostiles, line.creature_id);
        if (beast && beast->health != 0) held = {true, beast_centre(*beast), true};
    } else if (line.state == static_cast<int32_t>(GrappleAnchor::Creature)) {
        creature = hooked_creature(game, line.creature_id);
        if (creature && creature->health != 0)
            held = {true, creature_centre(*creature), grapple_drags_creature(*creature)};
    }
    const GrappleBodies bodies{
        [&](glm::vec3 from, glm::vec3 to) -> std::optional<HookedBody> {
            const std::vector<SegmentHit> hits = creatures_near(game.creatures, from, to, 0.05f);
            if (hits.empty()) return std::nullopt;
            const SegmentHit& hit = hits.front();
            HookedBody body{GrappleAnchor::Beast, hit.target, hit.point, hit.point, true};
            if (hit.kind == 0) {
                body.kind = GrappleAnchor::Creature;
                if (const Creature* c = hooked_creature(game, hit.target); c && c->health > 0)
                    body.centre = creature_centre(*c);
            } else {
                // A beast comes as its place in the list; the line holds it by its id.
                const HostileCreature& b = game.creatures.hostiles[hit.target];
                body.id = b.id;
                body.centre = beast_centre(b);
            }
            body.bears = hold_bears(game, body.kind, body.id);
            return body;
        },
        [&](glm::vec3 by) {
            if (beast)
                drag_hooked_beast(*beast, world, by);
            else if (creature)
                creature->push += by;
        }};
    advance_grapple(game.avatar.grapple, game.player, game.events, world, reel_held, grapple_muzzle(game),
                    hand_point(game.player), game.avatar.gadget_sound_timer, held, bodies);
}

namespace {

// What the drone may zap: hostile creatures, neutral ones while roused, and beasts on the hunt.
std::vector<DroneTarget> drone_targets(const Game& game) {
    std::vector<DroneTarget> out;
    for (const Creature& c : game.creatures.creatures) {
        if (c.health == 0) continue;
        const uint8_t temper = species_of(c.kind).temper;
        const bool roused = temper == 1 && c.growth >= 1.0f && c.alarm > 0.0f;
        if (temper == 0 || roused) out.push_back({0, c.id, creature_centre(c)});
    }
    const auto& beasts = game.creatures.hostiles;
    for (size_t i = 0; i < beasts.size(); ++i)
        if (beasts[i].health != 0 && beasts[i].engaged) out.push_back({1, i, beast_centre(beasts[i])});
    return out;
}

void zap_from_drone(Game& game, const DroneTarget& t) {
    Drone& d = game.gadgets.drone;
    game.weapons.energy_beams.push_back(
        {d.position, t.centre, {0.3f, 0.95f, 1.0f}, 0.025f, 0.0f, 0.12f, 0, 0});
    const glm::vec3 n = flat_toward(d.position, t.centre);
    if (t.kind == 0) {
        hit_creature(game, t.target, 4, 0.12f * n, false, 5);
    } else {
        auto& beasts = game.creatures.hostiles;
        hurt_creature(game, t.target, 4);
        if (t.target < beasts.size() && beasts[t.target].health != 0) beasts[t.target].position += 0.12f * n;
    }
    push_sound_at(game.events, "gadget_drone_zap", d.position, 0.55f, 1.0f);
}

}  // namespace

void advance_drone(Game& game, const world::World& world) {
    Drone& d = game.gadgets.drone;
    if (!(d.active & 0xFF)) return;
    fly_drone(d, game.player, world, game.clock);
    count_down(d.zap_timer);
    if (d.zap_timer == 0.0f) {
        const std::vector<DroneTarget> targets = drone_targets(game);
        if (const std::optional<size_t> i = drone_target(d.position, targets, world)) {
            zap_from_drone(game, targets[*i]);
            d.zap_timer = 0.7f;
        } else {
            d.zap_timer = 0.25f;
        }
    }
    if (game.avatar.gadget_sound_timer == 0.0f && held_item(game.items, game.player.mode) != item::Jetpack) {
        game.avatar.gadget_sound_timer = 0.9f;
        push_sound_at(game.events, "gadget_drone_hum", d.position, 0.25f, 1.0f);
    }
}

void advance_gadgets(Game& game, const world::World& world, bool use_held) {
    GadgetsState& g = game.gadgets;
    count_down_gadgets(g);
    count_down(game.avatar.gadget_sound_timer);
    game.hands.shield_hit_flash = std::max(0.0f, game.hands.shield_hit_flash - kTick);

    if (game.avatar.boots_on &&
        pack_count(pack_in_use(game.items, game.player.mode), item::GravityBoots) == 0)
        game.avatar.boots_on = 0;

    advance_grapple(game, world, use_held && held_item(game.items, game.player.mode) == item::GrappleHook);

    if (g.pad_cooldown == 0.0f && game.player.health > 0.0f) {
        if (const std::optional<GadgetPass> pass = gadget_pass(g, game.player, world)) {
            teleport_gadget(game, pass->to, pass->colour);
            finish_gadget_pass(g, game.player, game.events, *pass);
        }
    }

    charge_shield(game.hands.shield_up, game.hands.shield_charge);
    advance_drone(game, world);
    const uint8_t thrusting = game.avatar.jetpack_thrust;
    fuel_jetpack(game.player, game.avatar.jetpack_thrust, game.avatar.jetpack_fuel);
    if (thrusting && !game.avatar.jetpack_thrust) game.avatar.jetpack_on = 0;
    g.input_flag = 0;
}

namespace {

// The jetpack's thrust, and the movement's flag with it; a flag raised by something else is left
// alone while the jetpack never thrusted.
void set_jetpack_thrust(Game& game, bool on) {
    if (game.avatar.jetpack_thrust || on) game.avatar.jetpack_on = on ? 1 : 0;
    game.avatar.jetpack_thrust = on ? 1 : 0;
}

// The bodies the scanner counts: the creatures by their species' names, the beasts by theirs.
std::vector<ScanBody> scan_bodies(const Game& game) {
    std::vector<ScanBody> out;
    for (const Creature& c : game.creatures.creatures)
        if (c.health != 0) out.push_back({species_name(c.kind), c.position, creature_centre(c)});
    for (const HostileCreature& b : game.creatures.hostiles) {
        if (b.health == 0) continue;
        const bool rirarod = b.kind == CreatureKind::Rirarod;
        out.push_back(
            {rirarod ? creature_text("rirarod", "Rirarod") : creature_text("thornhound", "Thornhound"),
             b.position, beast_centre(b)});
    }
    return out;
}

// The magnet's pull (or push) on the creatures, beasts, loose blocks and thrown items it holds.
void pull_with_magnet(Game& game, const world::World& world, MagnetForce f) {
    const glm::vec3 eye = eye_position(game);
    const glm::vec3 aim = look_direction(game.player);
    const glm::vec3 me = game.player.position;
    for (Creature& c : game.creatures.creatures) {
        if (c.health == 0) continue;
        const glm::vec3 anchor = creature_centre(c);
        if (!magnet_catches(eye, aim, anchor)) continue;
        // A pull adds 0.5 m/s a tick toward the player; a push throws 7 m/s away at once.
        c.push += flat_toward(anchor, me) * f.sign * 30.0f * f.strength / 60.0f;
    }
    for (HostileCreature& b : game.creatures.hostiles) {
        if (b.health == 0) continue;
        const glm::vec3 anchor = beast_centre(b);
        if (!magnet_catches(eye, aim, anchor)) continue;
        const glm::vec3 step = flat_toward(anchor, me) * f.sign * 3.5f * std::min(f.strength, 4.0f) / 60.0f;
        const glm::vec3 to = b.position + step + glm::vec3(0.0f, 0.5f, 0.0f);
        const bool free = !world::solid_at_point(world, to.x, to.y, to.z);
        if (free && (f.sign < 0.0f || glm::length(anchor - me) > 1.6f)) b.position += step;
        b.stun = std::max(b.stun, 0.15f);
    }
    for (LooseBlock& l : game.hands.loose_blocks) {
        if (!magnet_catches(eye, aim, l.position) && !(glm::length(l.position - me) < 4.0f)) continue;
        l.position += unit_toward(l.position, me + glm::vec3(0.0f, 0.5f, 0.0f)) * 7.0f * f.sign / 60.0f;
    }
    for (ThrownItem& t : game.hands.thrown) {
        if (t.state != 0 || !magnet_catches(eye, aim, t.position)) continue;
        t.position += unit_toward(t.position, me + glm::vec3(0.0f, 0.8f, 0.0f)) * 7.0f * f.sign / 60.0f;
    }
}

// The held gadget's action of this tick.
void gadget_action(Game& game, const world::World& world, const FrameInput& input, Slot held) {
    const glm::vec3 hand = hand_point(game.player);
    const glm::vec3 eye = eye_position(game);
    const glm::vec3 aim = look_direction(game.player);
    const bool pressed = input.use_key != 0;
    GadgetsState& g = game.gadgets;
    switch (held) {
        case item::GrappleHook:
            if (pressed) {
                use_grapple_hook(game, world);
            } else if (game.avatar.grapple.state != -2) {
                game.avatar.grapple.reel = input.use_held && game.avatar.grapple.state != -1 ? 1 : 0;
            }
            break;
        case item::Teleporter:
            aim_blink(g, game.hands.teleport_target_ok, world, eye, aim);
            if (pressed) {
                if (const std::optional<glm::vec3> to =
                        press_blink(g, game.hands.teleport_target_ok, game.events, hand))
                    teleport_gadget(game, *to, {0.55f, 0.15f, 1.0f});
            }
            break;
        case item::TeleportPad:
            if (pressed)
                use_teleport_pad(g, pack_in_use(game.items, game.player.mode), game.player.mode, game.events,
                                 world, eye, aim);
            break;
        case item::Jetpack:
            set_jetpack_thrust(game, input.use_held && game.avatar.jetpack_fuel > 0.02f);
            break;
        case item::Glider:
            if (pressed) toggle_glider(game.avatar.glider_folded, game.events, hand);
            break;
        case item::GravityBoots:
            if (pressed) toggle_boots(game.avatar.boots_on, game.events, hand);
            break;
        case item::ShieldGenerator:
            if (pressed) toggle_shield(game.hands.shield_up, game.hands.shield_charge, game.events, hand);
            break;
        case item::Scanner:
            if (pressed) {
                const std::vector<ScanBody> bodies = scan_bodies(game);
                scan_pulse(g, game.events, world, game.player.position + glm::vec3(0.0f, 1.0f, 0.0f), bodies,
                           hand);
            }
            break;
        case item::MagnetGun:
            if (input.use_held) {
                float pull = 0.0f;
                const MagnetForce f = hold_magnet(pull, game.avatar.gadget_sound_timer, input.attack_key != 0,
                                                  game.events, hand);
                game.hands.magnet_active = pull > 0.0f ? 1 : 0;
                pull_with_magnet(game, world, f);
            }
            break;
        case item::PortalGun:
            if (pressed) {
                if (const std::optional<PortalShot> shot =
                        shoot_portal(g, game.events, world, eye, aim, hand))
                    game.weapons.energy_beams.push_back(
                        {grapple_muzzle(game), shot->point, shot->colour, 0.04f, 0.0f, 0.2f, 0, 0});
            }
            break;
        default:
            if (pressed) use_drone(g.drone, game.events, grapple_muzzle(game), hand);
            break;
    }
}

}  // namespace

void tick_gadgets(Game& game, world::World& world, FrameInput& input) {
    const Slot held = held_item(game.items, game.player.mode);
    const bool alive = game.player.health > 0.0f && !game.player.paired_finish;
    const bool energy = held >= kFirstEnergy && held <= kLastEnergy;
    const bool gadget = held >= kFirstGadget && held <= kLastGadget;
    if (!alive || !(energy || gadget)) {
        // The weapon lowered, no beam nor charge, the hook let go, the gadgets' effects ended;
        // the buttons stay for whatever else is in hand.
        energy_trigger(game, world, false, false, false);
        end_grapple(game);
        set_jetpack_thrust(game, false);
        release_grapple(game);
        return;
    }
    if (energy) {
        set_jetpack_thrust(game, false);
        energy_trigger(game, world, input.use_key != 0, input.use_held != 0, input.attack_held != 0);
    } else {
        energy_trigger(game, world, false, false, false);
        game.weapons.energy_aiming = input.attack_held && gadget_aims(held - kFirstGadget) ? 1 : 0;
        if (held != item::GrappleHook) end_grapple(game);
        set_jetpack_thrust(game, false);
        game.hands.magnet_active = 0;
        gadget_action(game, world, input, held);
    }
    input.use_key = input.use_held = input.attack_key = input.attack_held = input.place_key =
        input.mine_held = 0;
}

void gadget_parts(const Game& game, std::vector<models::PosedPart>& parts,
                  std::vector<world::ShapeInstance>& instances) {
    const Slot held = held_item(game.items, game.player.mode);
    GadgetDrawView v;
    v.feet = game.player.position;
    v.body_yaw = game.player.body_yaw;
    v.view_yaw = game.player.yaw;
    v.view_pitch = game.player.pitch;
    v.clock = game.clock;
    v.view_mode = game.player.camera_mode;
    v.held = held;
    // The rope leaves the hook launcher as drawn this frame.
    v.muzzle = energy_vfx_view(game).muzzle;
    v.eye = eye_position(game);
    v.hook = game.avatar.grapple;
    v.blink_marker_valid = game.hands.teleport_target_ok;
    v.shield_up = game.hands.shield_up;
    v.shield_hit_flash = game.hands.shield_hit_flash;
    v.jetpack_thrust = game.avatar.jetpack_thrust;
    v.gliding = game.avatar.gliding;
    v.boots_on = game.avatar.boots_on;
    std::vector<models::PosedPart> pieces;
    gadget_draw_instances(game.gadgets, v, pieces, parts);
    energy_vfx_draw(pieces, parts, instances);
}

// The gadgets' rows of the tick.

namespace {

Flow gadgets_stage(Game& game, world::World& world, FrameInput& input) {
    advance_gadgets(game, world, input.use_held != 0);
    return Flow::Next;
}

constexpr TickRow kGadgetsRows[] = {
    glue_row<gadgets_stage>("advance_gadgets", "advance_energy"),
};

}  // namespace

std::span<const TickRow> gadgets_glue_rows() {
    return kGadgetsRows;
}

}  // namespace mf::game
