#pragma once
// The player's way into a ship: launching one ahead, finding the ship looked at, boarding at the
// point of the hull looked at, taking and holding the helm, the helm camera, and the hull's
// inside.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <span>

#include "game/core/camera/chase_camera.h"
#include "game/core/core_fwd.h"
#include "game/core/sight/view_ray.h"
#include "game/records/saved/world_objects.h"
#include "game/ships/sailing/hull.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct Ship;
struct ShipsState;
struct SplashState;

// The ship the view ray meets: its index, the hit point in its hull frame, the distance.
struct ShipPick {
    bool found = false;
    uint32_t index = 0;
    glm::vec3 local{0.0f};
    float distance = 0.0f;
};

// The nearest entry of the ray into the boxes within `reach` (an earlier box keeps a tie).
std::optional<float> ray_hits_boxes(std::span<const HullBox> boxes, glm::vec3 origin, glm::vec3 direction,
                                    float reach);
// The hull the view ray meets within reach; a block (`block_distance`, when the aim rests on one)
// more than 0.05 nearer hides it.
ShipPick pick_aimed_ship(const ShipsState& ships, const ViewRay& ray, std::optional<float> block_distance);

// Puts a new ship of the kind on the water ahead of the view; false (with "chat.ship.no_room" and
// "ui_error") when no place along the heading takes it.
bool launch_ship(ShipsState& ships, Events& events, SplashState& splash, const ViewRay& ray, float yaw,
                 glm::vec3 feet, saved::ShipKind kind, const world::World& world);
// Steps aboard ship `index` near the hull-frame point (x, z), or says there is no footing.
void board_ship(ShipsState& ships, Player& player, Events& events, uint32_t index, float x, float z);
// Whether the player may act on the ships: alive, outside the depths (no ship floats on lava),
// neither rowing nor at a helm, and `seated` neither in a vehicle's seat nor at a craft's
// controls.
bool may_act_on_ships(const ShipsState& ships, const Player& player, const world::World& world, bool seated);
// Takes the helm of the afloat ship whose wheel the view ray passes within reach; true when it did.
bool take_helm(ShipsState& ships, Player& player, Events& events, const ViewRay& ray);
// The player at the helm of ship `index` (a valid index), or told the ship is not afloat.
void ship_helm_notice(ShipsState& ships, Player& player, Events& events, uint32_t index);
// The player's use of the ship looked at with an empty or ordinary hand: aboard another ship's
// hull it boards; on the own deck nothing happens. False when no hull is looked at.
bool use_aimed_ship(ShipsState& ships, Player& player, Events& events, const ShipPick& pick);

// The helm controls of one tick: forward and back step the sail notch, strafe sets the rudder,
// `thrust` toggles the anchor.
struct HelmKeys {
    float forward = 0.0f;
    float strafe = 0.0f;
    bool leave = false;   // sprint or use: let go of the wheel
    bool thrust = false;  // held this tick
    glm::vec2 look{0.0f};
};
// What the helm step did: whether the tick ends here (the player stays at the helm, or has just
// let go).
enum class HelmOutcome : uint8_t { NotAtHelm, Steered, Left };
HelmOutcome steer_at_helm(ShipsState& ships, Player& player, Events& events, const HelmKeys& keys,
                          float clock);
// The helm's keys in the frame's input: the move axes, sprint or use to leave, thrust, the look.
HelmKeys helm_keys(const FrameInput& input);

// The helm camera: eye, look-at point and vertical field of view.
struct HelmView {
    glm::vec3 eye{0.0f};
    glm::vec3 target{0.0f};
    float fov = 1.0821041f;
};
// The wanted eye before blocks are met: orbiting the anchor behind and above by the kind's offset,
// raised by the view's pitch and scaled by `zoom`; with the anchor.
struct HelmOrbit {
    glm::vec3 anchor{0.0f};
    glm::vec3 wanted{0.0f};
};
std::optional<HelmOrbit> helm_orbit(const ShipsState& ships, float yaw, float pitch, float zoom);
// The view at the helm: `clear` carries the anchor toward the wanted eye short of the first
// blocks.
template <class Clear>
std::optional<HelmView> helm_camera(const ShipsState& ships, float yaw, float pitch, float zoom,
                                    Clear&& clear) {
    const auto orbit = helm_orbit(ships, yaw, pitch, zoom);
    if (!orbit) return std::nullopt;
    HelmView v;
    v.eye = clear(orbit->anchor, orbit->wanted);
    v.target = chase_look_at(orbit->anchor, yaw);
    return v;
}
// The chase view of the ship whose helm the player holds, the eye kept short of the blocks; none
// while the player rows a boat or holds no helm.
std::optional<HelmView> helm_view(const ShipsState& ships, const Player& player, const world::World& world);
// Whether a world point lies inside the hull below its deck.
bool point_in_hull(const saved::Ship& ship, glm::vec3 point);

// The nearest afloat ship to `me` (an earlier one on a tie) catches fire amidships; false when none
// is afloat.
bool ignite_nearest_ship(ShipsState& ships, Events& events, glm::vec3 me);

}  // namespace mf::game
