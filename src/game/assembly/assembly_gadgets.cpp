// The gadgets' glue: the game's answer to what the gadgets reach (its creatures and beasts, the
// hands' loose blocks and thrown things, the beams among the weapons' effects), the held item's
// buttons that the gadgets share with the energy weapons, and what the gadgets' drawing reads of
// the game.
#include <algorithm>
#include <glm/geometric.hpp>
#include <optional>

#include "game/actions/actions_state.h"
#include "game/actions/aim.h"
#include "game/actions/blows/thrown_items.h"
#include "game/assembly.h"
#include "game/core/input.h"
#include "game/core/player_pose.h"
#include "game/core/reach/strike_services.h"
#include "game/creatures/beasts/hostile.h"
#include "game/creatures/creature_strikes.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_hits.h"
#include "game/creatures/species.h"
#include "game/gadgets/gadget_actions.h"
#include "game/gadgets/gadgets_draw.h"
#include "game/gadgets/grapple.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/items/slot.h"
#include "game/records/text.h"
#include "game/tick_rows.h"
#include "game/weapons/energy/energy_fire.h"
#include "game/weapons/energy/energy_shots.h"
#include "game/weapons/energy/energy_trigger.h"
#include "game/weapons/energy/energy_vfx.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/weapons_state.h"
#include "world/stream/world.h"

namespace mf::game {

// --- gadgets

// The hook and the drone are the gadgets'; the bodies they reach are the creatures', and the
// muzzle, the hand and the view they fire from are the weapons' and the items'.
namespace {

Creature* hooked_creature(CreaturesState& creatures, uint64_t id) {
    const auto i = find_creature(creatures.creatures, id);
    return i ? &creatures.creatures[*i] : nullptr;
}

glm::vec3 grapple_muzzle(const Game& game) {
    return energy_muzzle_point(game.weapons, game.player, held_item(game.items, game.player.mode),
                               game.avatar.speed);
}

// The hold takes the player's weight unless it is a creature the reel drags.
bool hold_bears(CreaturesState& creatures, GrappleAnchor kind, uint64_t id) {
    const Creature* body = kind == GrappleAnchor::Creature ? hooked_creature(creatures, id) : nullptr;
    return !(body && grapple_drags_creature(*body));
}

}  // namespace

GameGadgetReach::GameGadgetReach(Game& game, const world::World& world)
    : creatures(game.creatures),
      hands(game.hands),
      weapons(game.weapons),
      events(game.events),
      effects(game.effects),
      player(game.player),
      rewards(kill_rewards(game)),
      world(world) {}

HeldBody GameGadgetReach::held_body(GrappleAnchor kind, uint64_t id) {
    if (kind == GrappleAnchor::Beast) {
        const HostileCreature* beast = find_beast(creatures.hostiles, id);
        if (beast && beast->health != 0) return {true, beast_centre(*beast), true};
    } else if (kind == GrappleAnchor::Creature) {
        const Creature* creature = hooked_creature(creatures, id);
        if (creature && creature->health != 0)
            return {true, creature_centre(*creature), grapple_drags_creature(*creature)};
    }
    return {};
}

std::optional<HookedBody> GameGadgetReach::struck(glm::vec3 from, glm::vec3 to) {
    const std::vector<SegmentHit> hits = creatures_near(creatures, from, to, 0.05f);
    if (hits.empty()) return std::nullopt;
    const SegmentHit& hit = hits.front();
    HookedBody body{GrappleAnchor::Beast, hit.target, hit.point, hit.point, true};
    if (hit.kind == 0) {
        body.kind = GrappleAnchor::Creature;
        if (const Creature* c = hooked_creature(creatures, hit.target); c && c->health > 0)
            body.centre = creature_centre(*c);
    } else {
        // A beast comes as its place in the list; the line holds it by its id.
        const HostileCreature& b = creatures.hostiles[hit.target];
        body.id = b.id;
        body.centre = beast_centre(b);
    }
    body.bears = hold_bears(creatures, body.kind, body.id);
    return body;
}

void GameGadgetReach::drag(GrappleAnchor kind, uint64_t id, glm::vec3 by) {
    if (kind == GrappleAnchor::Beast) {
        if (HostileCreature* beast = find_beast(creatures.hostiles, id)) drag_hooked_beast(*beast, world, by);
    } else if (kind == GrappleAnchor::Creature) {
        if (Creature* creature = hooked_creature(creatures, id)) creature->push += by;
    }
}

std::vector<DroneTarget> GameGadgetReach::drone_targets() {
    std::vector<DroneTarget> out;
    for (const Creature& c : creatures.creatures) {
        if (c.health == 0) continue;
        const uint8_t temper = species_of(c.kind).temper;
        const bool roused = temper == 1 && c.growth >= 1.0f && c.alarm > 0.0f;
        if (temper == 0 || roused) out.push_back({0, c.id, creature_centre(c)});
    }
    const auto& beasts = creatures.hostiles;
    for (size_t i = 0; i < beasts.size(); ++i)
        if (beasts[i].health != 0 && beasts[i].engaged) out.push_back({1, i, beast_centre(beasts[i])});
    return out;
}

void GameGadgetReach::zap(const DroneTarget& t, glm::vec3 from) {
    beam(from, t.centre, {0.3f, 0.95f, 1.0f}, 0.025f, 0.12f);
    const glm::vec3 n = flat_toward(from, t.centre);
    if (t.kind == 0) {
        strike_creature(creatures, events, effects, player, t.target, 4, 0.12f * n, false, 5, rewards);
    } else {
        auto& beasts = creatures.hostiles;
        hurt_beast(creatures, events, t.target, 4, rewards);
        if (t.target < beasts.size() && beasts[t.target].health != 0) beasts[t.target].position += 0.12f * n;
    }
}

glm::vec3 GameGadgetReach::beam_end(glm::vec3 eye, glm::vec3 aim, float reach) {
    return trace_beam(creatures, world, eye, aim, reach).end;
}

std::vector<ScanBody> GameGadgetReach::scan_bodies() {
    std::vector<ScanBody> out;
    for (const Creature& c : creatures.creatures)
        if (c.health != 0) out.push_back({species_name(c.kind), c.position, creature_centre(c)});
    for (const HostileCreature& b : creatures.hostiles) {
        if (b.health == 0) continue;
        const bool rirarod = b.kind == CreatureKind::Rirarod;
        out.push_back(
            {rirarod ? creature_text("rirarod", "Rirarod") : creature_text("thornhound", "Thornhound"),
             b.position, beast_centre(b)});
    }
    return out;
}

void GameGadgetReach::pull(MagnetForce f, glm::vec3 eye, glm::vec3 aim) {
    const glm::vec3 me = player.position;
    for (Creature& c : creatures.creatures) {
        if (c.health == 0) continue;
        const glm::vec3 anchor = creature_centre(c);
        if (!magnet_catches(eye, aim, anchor)) continue;
        // A pull adds 0.5 m/s a tick toward the player; a push throws 7 m/s away at once.
        c.push += flat_toward(anchor, me) * f.sign * 30.0f * f.strength / 60.0f;
    }
    for (HostileCreature& b : creatures.hostiles) {
        if (b.health == 0) continue;
        const glm::vec3 anchor = beast_centre(b);
        if (!magnet_catches(eye, aim, anchor)) continue;
        const glm::vec3 step = flat_toward(anchor, me) * f.sign * 3.5f * std::min(f.strength, 4.0f) / 60.0f;
        const glm::vec3 to = b.position + step + glm::vec3(0.0f, 0.5f, 0.0f);
        const bool free = !world::solid_at_point(world, to.x, to.y, to.z);
        if (free && (f.sign < 0.0f || glm::length(anchor - me) > 1.6f)) b.position += step;
        b.stun = std::max(b.stun, 0.15f);
    }
    for (LooseBlock& l : hands.loose_blocks) {
        if (!magnet_catches(eye, aim, l.position) && !(glm::length(l.position - me) < 4.0f)) continue;
        l.position += unit_toward(l.position, me + glm::vec3(0.0f, 0.5f, 0.0f)) * 7.0f * f.sign / 60.0f;
    }
    for (ThrownItem& t : hands.thrown) {
        if (t.state != 0 || !magnet_catches(eye, aim, t.position)) continue;
        t.position += unit_toward(t.position, me + glm::vec3(0.0f, 0.8f, 0.0f)) * 7.0f * f.sign / 60.0f;
    }
}

void GameGadgetReach::beam(glm::vec3 from, glm::vec3 to, std::array<float, 3> colour, float width,
                           float life) {
    weapons.energy_beams.push_back({from, to, colour, width, 0.0f, life, 0, 0});
}

namespace {

// The held energy weapon's trigger for one tick, by its family. Seen from outside, the shots and
// the hook leave from the weapon in the avatar's fist. Without an energy weapon in a living hand
// the weapon is lowered, no beam burns and no charge goes on, and anything but a gadget lets go
// of the hook and ends the gadget effects.
void held_energy_trigger(Game& game, world::World& world, const TriggerButtons& buttons) {
    const Slot held = held_item(game.items, game.player.mode);
    const glm::vec3 hand = hand_point(game.player);
    game.weapons.figure_item_frame.reset();
    if (game.player.camera_mode != 0 && held >= kFirstEnergy && held <= kLastGadget)
        game.weapons.figure_item_frame = avatar_item_frame(game);
    const bool alive = game.player.health > 0.0f && !game.player.paired_finish;
    if (!alive || held < kFirstEnergy || held > kLastEnergy) {
        lower_energy_weapon(game.weapons);
        game.weapons.beam.hit = 2;
        game.weapons.charging = 0;
        if (!alive || held < kFirstGadget || held > kLastGadget)
            release_gadgets(game.gadgets, game.events, held, hand);
        return;
    }
    release_gadgets(game.gadgets, game.events, held, hand);
    with_stage_services(game, world, [&](Services& services) {
        EnergyScene scene{game.weapons, game.events, world, game.clock, services.creatures};
        energy_trigger(scene, game.player, held, game.avatar.speed, eye_position(game), buttons);
    });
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
        held_energy_trigger(game, world, {});
        rest_gadgets(game.gadgets, game.events, held, hand_point(game.player));
        return;
    }
    if (energy) {
        set_jetpack_thrust(game.gadgets, false);
        held_energy_trigger(game, world, {input.use_key != 0, input.use_held != 0, input.attack_held != 0});
    } else {
        held_energy_trigger(game, world, {});
        game.weapons.energy_aiming = input.attack_held && gadget_aims(held - kFirstGadget) ? 1 : 0;
        const GadgetUse use{held,
                            input.use_key != 0,
                            input.use_held != 0,
                            input.attack_key != 0,
                            hand_point(game.player),
                            eye_position(game),
                            look_direction(game.player),
                            grapple_muzzle(game),
                            game.player.mode};
        GameGadgetReach reach(game, world);
        use_held_gadget(game.gadgets, game.player, game.events, world,
                        pack_in_use(game.items, game.player.mode), use, reach);
    }
    input.use_key = input.use_held = input.attack_key = input.attack_held = input.place_key =
        input.mine_held = 0;
}

GadgetDrawView gadget_draw_view(const Game& game) {
    GadgetDrawView v;
    v.feet = game.player.position;
    v.body_yaw = game.player.body_yaw;
    v.view_yaw = game.player.yaw;
    v.view_pitch = game.player.pitch;
    v.clock = game.clock;
    v.view_mode = game.player.camera_mode;
    v.held = held_item(game.items, game.player.mode);
    // The rope leaves the hook launcher as drawn this frame.
    v.muzzle = energy_vfx_view(game).muzzle;
    v.eye = eye_position(game);
    v.gliding = game.avatar.gliding;
    return v;
}

}  // namespace mf::game
