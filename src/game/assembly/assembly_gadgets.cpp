// The gadgets' glue: the game's answer to what the gadgets reach (the creatures answer for their
// bodies; the hands' loose blocks and thrown things, the beams among the weapons' effects) and
// what the gadgets' drawing reads of the game.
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

GameGadgetReach::GameGadgetReach(Game& game, const world::World& world)
    : creatures(game.creatures),
      hands(game.hands),
      weapons(game.weapons),
      events(game.events),
      effects(game.effects),
      player(game.player),
      rewards(game.hands, game.items, game.creatures, game.events, game.player),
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
