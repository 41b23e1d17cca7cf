#pragma once
// What the gadgets in hand do on the player's buttons: the blink teleporter's landing and jump,
// the teleport pads placed and picked up, the glider, boots and shield switched, the portal gun's
// shots, the drone launched and recalled, and the magnet's pull. The scanner's pulse is in
// scanner.h, the hook's shot in grapple.h. Every sound starts at the hand unless said otherwise.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

#include "game/core/core_fwd.h"
#include "game/core/reach/gadget_reach.h"
#include "game/core/reach/walk_reach.h"
#include "game/records/items/slot.h"
#include "game/records/saved/player_values.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct Drone;
struct GadgetsState;
struct Pockets;

// What the held gadget's action of a tick reads: the item, the buttons, where the hand, the eye
// and the muzzle are, the view's aim and the player's mode.
struct GadgetUse {
    Slot held = kEmptyHand;
    bool pressed = false;       // the use key, this tick
    bool use_held = false;      // the use button, held
    bool push_pressed = false;  // the attack key, this tick
    glm::vec3 hand{0.0f};
    glm::vec3 eye{0.0f};
    glm::vec3 aim{0.0f};
    glm::vec3 muzzle{0.0f};  // of the gadget in hand, as the hook, the portal's beam and the drone leave it
    GameMode mode = GameMode::Normal;
};
// The held gadget's action of this tick: first the hook lets go unless it is in hand, and the
// jetpack's thrust and the magnet's pull end; then the hook fired or let go on a press (reeled
// while use is held), the blink aimed and taken, a pad placed or picked up in `pack` (the pack in use), the
// jetpack's thrust while use is held with fuel above 0.02, the glider, boots and shield switched,
// the scanner's pulse, the magnet's pull or push while use is held, a portal shot with its beam,
// and otherwise (the drone) the drone launched or recalled.
void use_held_gadget(GadgetsState& gadgets, Player& player, Events& events, const world::World& world,
                     Pockets& pack, const GadgetUse& in, GadgetReach& reach);

// Whether the gadget of row 0–10 takes the left button as an aim (the hook, the teleporter, the
// scanner, the magnet and the portal gun).
bool gadget_aims(uint64_t row);

// The blink teleporter's landing this tick, along the view from `eye` for 40: on top of a block
// struck from above, in front of a face struck from the side, else at the ray's end 1.6 down;
// taken there or 1 or 2 higher where the player's body fits. Sets `marker_valid` and, when it is
// set, the gadgets' marker.
void aim_blink(GadgetsState& gadgets, uint8_t& marker_valid, const world::World& world, glm::vec3 eye,
               glm::vec3 aim);
// A blink press: the landing to teleport to (the 3 s cooldown started), or none with the empty
// click when it cools down or has no landing.
std::optional<glm::vec3> press_blink(GadgetsState& gadgets, uint8_t marker_valid, Events& events,
                                     glm::vec3 hand);

// A teleport pad press along the view from `eye` (reach 6): a pad on the struck cell or on the
// floor above it is picked up (a Normal-mode player gets it back when the pack has room), else a
// pad goes on the floor above a top face (taken from the pack's last slot holding one in Normal
// mode, none there: nothing), linked to the one before it when it completes a pair.
void use_teleport_pad(GadgetsState& gadgets, Pockets& pack, GameMode mode, Events& events,
                      const world::World& world, glm::vec3 eye, glm::vec3 aim);

// The jetpack's thrust, and the movement's flag with it; a flag raised by something else is left
// alone while the jetpack never thrusted.
void set_jetpack_thrust(GadgetsState& gadgets, bool on);
// With the item `held` in hand: the hook lets go unless it is the hook (its sound at `hand` where
// it held), and the jetpack's thrust, the magnet's pull and the blink's landing end.
void release_gadgets(GadgetsState& gadgets, Events& events, Slot held, glm::vec3 hand);

// The body falls or comes back: the hook's line goes without a sound and the jetpack's flag drops.
void drop_from_body(GadgetsState& gadgets);
// The body's jump from the rope: the hook's line goes at once (the movement sounds it).
void jump_off_line(GadgetsState& gadgets);
// The glide's wind and the jetpack's roar take their turn on the gadgets' sound timer: true, and
// the timer set to `wait`, when it has run out.
bool take_sound_turn(GadgetsState& gadgets, float wait);
// What the body's movement reads of the gadgets it wears, and does to them through the two above.
GadgetsReading worn_gadgets(GadgetsState& gadgets);

// No living hand, or neither a gadget nor an energy weapon in it: the hook lets go (its sound at
// `hand` where it held), and the jetpack's thrust and flag, the magnet's pull and the blink's
// landing end.
void rest_gadgets(GadgetsState& gadgets, Events& events, Slot held, glm::vec3 hand);

// Folds or opens the glider.
void toggle_glider(uint8_t& folded, Events& events, glm::vec3 hand);
// Switches the gravity boots, with a chat line either way.
void toggle_boots(uint8_t& on, Events& events, glm::vec3 hand);
// Drops a raised shield, or raises it when its charge is above 0.15 (else the empty click and a
// chat line saying it recharges).
void toggle_shield(uint8_t& up, float charge, Events& events, glm::vec3 hand);

// Where a portal shot opened its portal: the face point and the portal's colour.
struct PortalShot {
    glm::vec3 point{0.0f};
    std::array<float, 3> colour{};
};
// The colour of portal slot 0 (blue) or 1 (orange); another slot is a broken invariant.
std::array<float, 3> portal_colour(uint64_t slot);
// A portal gun press along the view for 60: the struck face opens the next portal (blue and
// orange by turns), with a flash and its sound; none with the empty click when nothing is struck,
// and silently when the cell before the face is solid.
std::optional<PortalShot> shoot_portal(GadgetsState& gadgets, Events& events, const world::World& world,
                                       glm::vec3 eye, glm::vec3 aim, glm::vec3 hand);

// Recalls the drone when it is out, else launches it from `muzzle`.
void use_drone(Drone& drone, Events& events, glm::vec3 muzzle, glm::vec3 hand);

// The magnet held on use: its pull flag and hum; a left press this tick pushes (sign −1, strength
// 14), else it pulls (sign 1, strength 1).
MagnetForce hold_magnet(float& pull, float& sound_timer, bool push_pressed, Events& events, glm::vec3 hand);

}  // namespace mf::game
