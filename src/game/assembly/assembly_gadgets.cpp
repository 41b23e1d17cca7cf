// The gadgets' glue: the game's answer to what the gadgets reach (the creatures answer for their
// bodies; the hands' loose blocks and thrown things, the beams among the weapons' effects), the
// held item's buttons that the gadgets share with the energy weapons, and what the gadgets'
// drawing reads of the game.
#include <glm/geometric.hpp>
#include <optional>

#include "game/actions/actions_state.h"
#include "game/actions/aim.h"
#include "game/actions/blows/thrown_items.h"
#include "game/assembly.h"
#include "game/core/input.h"
#include "game/core/player_pose.h"
#include "game/core/reach/strike_services.h"
#include "game/creatures/gadget_bodies.h"
#include "game/creatures/living/creature_hits.h"
#include "game/gadgets/gadget_actions.h"
#include "game/gadgets/gadgets_draw.h"
#include "game/gadgets/grapple.h"
#include "game/game.h"
#include "game/items/pack.h"
#include "game/records/items/slot.h"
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

namespace {

glm::vec3 grapple_muzzle(const Game& game) {
    return energy_muzzle_point(game.weapons, game.player, held_item(game.items, game.player.mode),
                               game.avatar.speed);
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
    return hook_held_body(creatures, kind, id);
}

std::optional<HookedBody> GameGadgetReach::struck(glm::vec3 from, glm::vec3 to) {
    return hook_strikes_body(creatures, from, to);
}

void GameGadgetReach::drag(GrappleAnchor kind, uint64_t id, glm::vec3 by) {
    hook_drags_body(creatures, world, kind, id, by);
}

std::vector<DroneTarget> GameGadgetReach::drone_targets() {
    return drone_targets_among(creatures);
}

void GameGadgetReach::zap(const DroneTarget& t, glm::vec3 from) {
    beam(from, t.centre, {0.3f, 0.95f, 1.0f}, 0.025f, 0.12f);
    drone_zaps(creatures, events, effects, player, t, from, rewards);
}

glm::vec3 GameGadgetReach::beam_end(glm::vec3 eye, glm::vec3 aim, float reach) {
    return trace_beam(creatures, world, eye, aim, reach).end;
}

std::vector<ScanBody> GameGadgetReach::scan_bodies() {
    return scanned_bodies(creatures);
}

void GameGadgetReach::pull(MagnetForce f, glm::vec3 eye, glm::vec3 aim) {
    const glm::vec3 me = player.position;
    magnet_moves_bodies(creatures, world, f, eye, aim, me);
    // The hands' loose blocks near the player and the flying thrown things in the cone.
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
    if (fires_from_fist(game.player, held)) game.weapons.figure_item_frame = avatar_item_frame(game);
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
